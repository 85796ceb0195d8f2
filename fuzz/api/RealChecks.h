// Reading the module's state back and holding it against the model: field
// values through every getter, the cursor questions, and the full walk that
// re-anchors the model after a fault made an outcome uncertain.
#ifndef KTRAN_FUZZ_REALCHECKS_H
#define KTRAN_FUZZ_REALCHECKS_H

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KTranDB.h"
#include "ModelDb.h"

// The getters and setters the fuzzer drives, one per overload.
enum EGetter { kGetGeneric, kGetInt, kGetDouble, kGetBool, kGetDate, kGetSpan, kGetText, kGetBlock, kGetterCount };
enum ESetter { kSetInt, kSetDouble, kSetBool, kSetDate, kSetSpan, kSetText, kSetBlock, kSetGeneric, kSetterCount };

// Calls the getter and compares result, last-error code and value with the
// model's record. Any field number, the unknown one included.
void CheckGetter(CKTranRec& real, const SModelRec& model, std::size_t nField, EGetter eGetter);
// Every field through the generic getter and the getter of its own type.
void CheckRecordValues(CKTranRec& real, const SModelRec& model);
// The field's value through the generic getter, as the model would hold it;
// fails the run when the getter errs.
OptValue ReadValue(CKTranRec& real, std::size_t nField);

// Calls the setter; the value is given as the caller holds it.
KRETURNCODE CallSetter(CKTranRec& real, std::size_t nField, ESetter eSetter, KFIELDTYPE eTypeArg,
                       const SArgValue& arg);

// IsEof, IsBof and GetRecordCount against the model.
void CheckCursorQuestions(CKTranDB& real, const CModelDb& model, const char* pszAfter);

// The records as a walk from MoveFirst (or MoveLast) meets them; fails the
// run when the walk meets more records than the count, which means its
// links go round in a circle.
std::vector<CKTranRec*> Walk(CKTranDB& real, bool bForwards);

// What an uncertain operation may have changed in the record list.
enum class EChange { kNone, kAddOne, kRemoveCurrent, kRemoveAll };

struct SUncertain {
    EChange eChange = EChange::kNone;
    SModelRec* pTouched = nullptr;     // a record whose field may have changed
    std::size_t nField = 0;
    OptValue attempted;                // the value the setter was given
    const SModelRec* pCopySource = nullptr;  // the source of a copy being added
    bool bIdTouched = false;           // pTouched was being renamed to strNewId
    std::string strNewId;
    std::set<std::string> extraIds;    // further ids whose index entries to read back
};

inline SUncertain MayChange(EChange eChange)
{
    SUncertain uncertain;
    uncertain.eChange = eChange;
    return uncertain;
}

// Walks the database both ways, reads the id index back for every id the
// model knows of (and extraIds), checks that what changed is what the
// operation may change, checks every id and value, and re-anchors the model
// on what the module now holds. New model records go into pool.
void ResyncDb(CKTranDB& real, CModelDb& model, const SUncertain& uncertain,
              std::vector<std::unique_ptr<SModelRec>>& pool);

#endif

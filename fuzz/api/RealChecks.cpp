/*
 * Holds the real module against the reference model: getters are called with marked arguments so
 * that both the answer and any stray write show, and differences fail the run through FUZZ_CHECK.
 * Single reads go from CheckGetter through CallGetter to ReadMatches, while CallSetter passes a
 * model value to one of the module's setters. After an uncertain operation ResyncDb walks the list
 * forwards, matches records by pReal, adopts only the changes that SUncertain permits, probes the
 * id index and walks backwards. Only then does it hand records and index to the model, so until
 * that point the model's list still shows the state before the operation.
 */
#include "RealChecks.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "kvUtil.h"

namespace {

// The type a typed getter reads, and whether it accepts a field of type eField.
KFIELDTYPE GetterType(EGetter eGetter)
{
    // The entries stand in the order of EGetter, so a getter added to the enum needs its type at
    // the same position here. kGetterCount has no entry and must not be passed.
    static const KFIELDTYPE aTypes[] = {KFT_INTEGER, KFT_INTEGER, KFT_FLOAT, KFT_BOOLEAN, KFT_DATETIME,
                                        KFT_TIMESPAN, KFT_STRING, KFT_BINARY};
    return aTypes[eGetter];
}

bool GetterAccepts(EGetter eGetter, KFIELDTYPE eField)
{
    if (eGetter == kGetGeneric)
        return true;
    // The date getter serves a run of neighbouring types, so this test relies on the date types
    // being numbered without a foreign type between KFT_DATE and KFT_DATETIME.
    if (eGetter == kGetDate)
        return eField >= KFT_DATE && eField <= KFT_DATETIME;
    return GetterType(eGetter) == eField;
}

// Calls one getter; on KRC_OK the value read goes into value, and
// bUntouched tells whether the argument kept the caller's content.
KRETURNCODE CallGetter(CKTranRec& real, const char* pszId, EGetter eGetter, KFIELDTYPE eFieldType,
                       SModelValue& value, bool& bUntouched)
{
    // The value takes the field's type and not the getter's, because one date getter serves fields
    // of several types.
    value.eType = eFieldType;
    KRETURNCODE rc = KRC_OK;
    // Each typed case fills its argument with a marker, calls the getter and compares the argument
    // with the marker afterwards. On success bUntouched may be true by chance, as when an integer
    // field really holds 0x5A5A5A5A; CheckGetter looks at it only when the result is not KRC_OK.
    switch (eGetter) {
    case kGetGeneric: {
        // Both arguments start with recognisable content: type 77, and a pointer to the local
        // value. Success must replace the type with the field's own, KRC_NODATA must set the
        // pointer to null and leave the type at 77, and a failure must leave both alone.
        KFIELDTYPE eType = static_cast<KFIELDTYPE>(77);
        const tagKFIELD* pValue = reinterpret_cast<const tagKFIELD*>(&value);
        rc = real.GetField(pszId, eType, pValue);
        if (rc == KRC_OK) {
            FUZZ_CHECK(pValue != nullptr && eType == eFieldType, "generic getter of '%s': type %d", pszId, eType);
            // The module's cell is kept as it is and compared by
            // ReadMatches.
            std::memcpy(&value.dValue, pValue, sizeof *pValue);
            bUntouched = false;
            return rc;
        }
        if (rc == KRC_NODATA)
            FUZZ_CHECK(pValue == nullptr && eType == 77, "generic getter of '%s' without a value", pszId);
        else
            FUZZ_CHECK(pValue == reinterpret_cast<const tagKFIELD*>(&value) && eType == 77,
                       "generic getter of '%s' wrote its arguments on failure", pszId);
        // This is also true after KRC_NODATA, although the pointer was then set to null: the rules
        // of this getter have just been checked, and CheckGetter's general test has nothing to
        // add.
        bUntouched = true;
        return rc;
    }
    case kGetInt: {
        int n = 0x5A5A5A5A;
        rc = real.GetField(pszId, n);
        bUntouched = n == 0x5A5A5A5A;
        value.nValue = n;
        break;
    }
    case kGetDouble: {
        const double kSentinel = -123.0;
        double d = kSentinel;
        rc = real.GetField(pszId, d);
        // The comparison is by bits, so only the exact pattern of the marker counts as untouched.
        bUntouched = std::memcmp(&d, &kSentinel, sizeof d) == 0;
        value.dValue = d;
        break;
    }
    case kGetBool: {
        unsigned char b = 0xA7;
        rc = real.GetField(pszId, b);
        bUntouched = b == 0xA7;
        value.bValue = b;
        break;
    }
    case kGetDate: {
        COleDateTime dt(-98765.0);
        // The status is set after construction because the constructor from a number sets a status
        // itself. Number and status together form the marker, so a getter that changes just one of
        // them on failure is noticed.
        dt.SetStatus(COleDateTime::null);
        rc = real.GetField(pszId, dt);
        bUntouched = dt.m_dt == -98765.0 && dt.GetStatus() == COleDateTime::null;
        if (rc == KRC_OK)
            FUZZ_CHECK(dt.GetStatus() == COleDateTime::valid, "date getter of '%s' gave a date that is not valid", pszId);
        value.dValue = dt.m_dt;
        break;
    }
    case kGetSpan: {
        COleDateTimeSpan ts(-98765.0);
        ts.SetStatus(COleDateTimeSpan::null);
        rc = real.GetField(pszId, ts);
        bUntouched = ts.m_span == -98765.0 && ts.GetStatus() == COleDateTimeSpan::null;
        if (rc == KRC_OK)
            FUZZ_CHECK(ts.GetStatus() == COleDateTimeSpan::valid, "span getter of '%s' gave a span that is not valid", pszId);
        value.dValue = ts.m_span;
        break;
    }
    case kGetText: {
        static const char kSentinel[] = "untouched";
        const char* psz = kSentinel;
        rc = real.GetField(pszId, psz);
        // The pointers are compared, not the texts: a field that holds the word "untouched" still
        // gives another address.
        bUntouched = psz == kSentinel;
        if (rc == KRC_OK) {
            FUZZ_CHECK(psz != nullptr, "text getter of '%s' gave null", pszId);
            value.strBytes = psz;
        }
        break;
    }
    case kGetBlock: {
        static const unsigned char kSentinel[4] = {};
        const unsigned char* pb = kSentinel;
        rc = real.GetField(pszId, pb);
        bUntouched = pb == kSentinel;
        if (rc == KRC_OK) {
            FUZZ_CHECK(pb != nullptr, "block getter of '%s' gave null", pszId);
            // The payload starts after the 32-bit length. A block with three payload bytes takes
            // seven in all, and the three from offset 4 are copied, zero bytes included.
            value.strBytes.assign(reinterpret_cast<const char*>(pb) + 4, GetKestBinarySize(pb));
        }
        break;
    }
    default: break;
    }
    return rc;
}

// For the generic getter the cell itself was kept; compare it as the module
// holds it.
bool ReadMatches(EGetter eGetter, const SModelValue& read, const SModelValue& model)
{
    // Here dValue is only storage for the bytes of a cell, put there by CallGetter, and must not
    // be read as a number. What a text or block pointer in the cell refers to was not copied, so
    // the comparison has to come before the field is written again.
    if (eGetter == kGetGeneric) {
        tagKFIELD cell;
        std::memcpy(&cell, &read.dValue, sizeof cell);
        return RealMatches(model, cell);
    }
    // Booleans are compared as raw bytes, so a module value of 2 does not match a model value of
    // 1.
    if (eGetter == kGetBool)
        return read.bValue == model.bValue;
    return SameValue(read, model);
}

}  // namespace

void CheckGetter(CKTranRec& real, const SModelRec& model, std::size_t nField, EGetter eGetter)
{
    const char* pszId = FuzzFieldId(nField);
    // An unknown field number has no entry in g_aFuzzFields or in the model's values, so bKnown
    // guards every use of nField as an index below.
    const bool bKnown = nField < kFuzzFieldCount;
    const KFIELDTYPE eFieldType = bKnown ? g_aFuzzFields[nField].eType : KFT_INTEGER;
    SModelValue read;
    bool bUntouched = true;
    // An error code or log text left by an earlier call would otherwise be taken for this
    // getter's.
    SetLastKestError(0);
    ClearLog();
    const KRETURNCODE rc = CallGetter(real, pszId, eGetter, eFieldType, read, bUntouched);
    // The code is fetched straight after the call, before anything else can replace it.
    const unsigned nError = GetLastKestError();

    KRETURNCODE rcWanted = KRC_OK;
    unsigned nErrorWanted = 0;
    std::string strMessage;
    // The order of the tests is the order in which the module is expected to refuse. The integer
    // getter on an empty text field must give KRC_ERROR with KERR_TYPE_MISMATCH, not KRC_NODATA,
    // because the type is tested before the value.
    if (!bKnown) {
        rcWanted = KRC_ERROR;
        nErrorWanted = KERR_FIELD_NOT_FOUND;
    } else if (!GetterAccepts(eGetter, eFieldType)) {
        rcWanted = KRC_ERROR;
        nErrorWanted = KERR_TYPE_MISMATCH;
        strMessage = "CKTranRec::GetFieldPtr : Field types does not match\n";
    } else if (!model.values[nField]) {
        rcWanted = KRC_NODATA;
    }
    FUZZ_CHECK(rc == rcWanted && nError == nErrorWanted,
               "getter %d of field '%s' of record '%s': result %d error 0x%X, model %d error 0x%X (%s)", eGetter,
               pszId, model.strId.c_str(), rc, nError, rcWanted, nErrorWanted, Describe(bKnown ? model.values[nField] : OptValue()).c_str());
    CheckLog(strMessage, "a getter");
    // The result has already been found equal to the wanted one, so KRC_OK here means that the
    // field is known and the model holds a value to dereference.
    if (rc == KRC_OK)
        FUZZ_CHECK(ReadMatches(eGetter, read, *model.values[nField]), "getter %d of field '%s' of record '%s': model holds %s",
                   eGetter, pszId, model.strId.c_str(), Describe(model.values[nField]).c_str());
    else
        FUZZ_CHECK(bUntouched, "getter %d of field '%s' wrote its argument with result %d", eGetter, pszId, rc);
}

void CheckRecordValues(CKTranRec& real, const SModelRec& model)
{
    // Indexed by the field's type, not by EGetter. The field types run from 1 to 9, so the first
    // entry only fills position 0; the three date types share one getter.
    static const EGetter aOwnGetter[] = {kGetInt,  kGetInt,  kGetDouble, kGetBool, kGetText,
                                         kGetDate, kGetDate, kGetDate,   kGetSpan, kGetBlock};
    FUZZ_CHECK(real.GetRecordStatus() == model.eStatus, "status of '%s': %d, model %d", model.strId.c_str(),
               real.GetRecordStatus(), model.eStatus);
    for (std::size_t nField = 0; nField < kFuzzFieldCount; ++nField) {
        CheckGetter(real, model, nField, kGetGeneric);
        CheckGetter(real, model, nField, aOwnGetter[g_aFuzzFields[nField].eType]);
    }
}

OptValue ReadValue(CKTranRec& real, std::size_t nField)
{
    KFIELDTYPE eType = g_aFuzzFields[nField].eType;
    const tagKFIELD* pValue = nullptr;
    SetLastKestError(0);
    const KRETURNCODE rc = real.GetField(FuzzFieldId(nField), eType, pValue);
    FUZZ_CHECK(rc == KRC_OK || rc == KRC_NODATA, "reading field '%s' back: result %d error 0x%X", FuzzFieldId(nField),
               rc, GetLastKestError());
    if (rc == KRC_NODATA)
        return std::nullopt;
    SModelValue value;
    value.eType = eType;
    // Texts and blocks are copied out of the module's storage, so the result stays usable after
    // the field is written again. Types without a case of their own, the floats, dates and spans,
    // share dValue.
    switch (eType) {
    case KFT_INTEGER: value.nValue = pValue->nValue; break;
    case KFT_BOOLEAN: value.bValue = pValue->bValue; break;
    case KFT_STRING: value.strBytes = pValue->pszValue; break;
    case KFT_BINARY:
        value.strBytes.assign(reinterpret_cast<const char*>(pValue->pbValue) + 4, GetKestBinarySize(pValue->pbValue));
        break;
    default: value.dValue = pValue->dValue; break;
    }
    // Compares the decoded value with the very cell it came from, which catches a type whose
    // decoding above and comparison in RealMatches disagree.
    FUZZ_CHECK(RealMatches(value, *pValue), "field '%s' reads back as a cell it does not hold", FuzzFieldId(nField));
    return value;
}

// Only the date setter and the generic setter use eTypeArg. With the generic one it may differ
// from the type of arg.value, which decides how the cell is built.
KRETURNCODE CallSetter(CKTranRec& real, std::size_t nField, ESetter eSetter, KFIELDTYPE eTypeArg, const SArgValue& arg)
{
    const char* pszId = FuzzFieldId(nField);
    // The cell owns the text, the block and the generic argument whose pointers the setters
    // receive, so it has to live until the chosen call returns.
    const CFieldCell cell(arg.value);
    switch (eSetter) {
    case kSetInt: return real.SetField(pszId, static_cast<int>(arg.value.nValue));
    case kSetDouble: return real.SetField(pszId, arg.value.dValue);
    case kSetBool: return real.SetField(pszId, arg.value.bValue);
    case kSetDate: {
        COleDateTime dt(arg.value.dValue);
        // The otherwise unused nValue picks between the two statuses that are not valid: 3 gives
        // invalid, 4 gives null. A negative odd number also gives invalid, as its remainder is -1
        // and not zero.
        if (!arg.bValidStatus)
            dt.SetStatus(arg.value.nValue % 2 ? COleDateTime::invalid : COleDateTime::null);
        return real.SetField(pszId, dt, eTypeArg);
    }
    case kSetSpan: {
        COleDateTimeSpan ts(arg.value.dValue);
        if (!arg.bValidStatus)
            ts.SetStatus(COleDateTimeSpan::invalid);
        return real.SetField(pszId, ts);
    }
    case kSetText: return real.SetField(pszId, cell.Text());
    case kSetBlock: return real.SetField(pszId, cell.Block());
    case kSetGeneric: return real.SetField(pszId, eTypeArg, cell.Field());
    default: return KRC_OK;
    }
}

void CheckCursorQuestions(CKTranDB& real, const CModelDb& model, const char* pszAfter)
{
    FUZZ_CHECK(real.IsEof() == model.IsEof() && real.IsBof() == model.IsBof() && real.GetRecordCount() == model.Count(),
               "after %s: IsEof %d IsBof %d count %d, model %d %d %d (%s)", pszAfter, real.IsEof(), real.IsBof(),
               real.GetRecordCount(), model.IsEof(), model.IsBof(), model.Count(), model.CursorText().c_str());
}

namespace {

// Asks for the current record and looks at the error code. Only KRC_ERROR together with
// KERR_DB_NOT_OPEN counts as closed, so an open database without a current record still counts as
// open. The code is reset first, or an old KERR_DB_NOT_OPEN could make another failure look like a
// closed database.
bool RealIsOpen(CKTranDB& real)
{
    CKTranRec* pRecord = nullptr;
    SetLastKestError(0);
    return !(real.GetCurrentRecord(pRecord) == KRC_ERROR && GetLastKestError() == KERR_DB_NOT_OPEN);
}

}  // namespace

// Needs an open database and moves its cursor, so a caller that cares about the position must
// restore it or bring the model into line.
std::vector<CKTranRec*> Walk(CKTranDB& real, bool bForwards)
{
    std::vector<CKTranRec*> records;
    CKTranRec* pRecord = nullptr;
    KRETURNCODE rc = bForwards ? real.MoveFirst(pRecord) : real.MoveLast(pRecord);
    while (rc == KRC_OK) {
        FUZZ_CHECK(pRecord != nullptr, "a walk met a null record");
        records.push_back(pRecord);
        // Tested inside the loop, since a circle of links would never end it: with a count of 3
        // the fourth record fails the run.
        FUZZ_CHECK(records.size() <= static_cast<std::size_t>(real.GetRecordCount()),
                   "a walk meets more records than the count %d", real.GetRecordCount());
        rc = bForwards ? real.MoveNext(pRecord) : real.MovePrev(pRecord);
    }
    // A backward walk ends with KRC_BOF, except that an empty database answers KRC_EOF in both
    // directions.
    FUZZ_CHECK(rc == (bForwards || records.empty() ? KRC_EOF : KRC_BOF), "a walk ended with %d", rc);
    return records;
}

namespace {

const char* RealId(CKTranRec& record)
{
    const char* pszId = nullptr;
    FUZZ_CHECK(record.GetRecordId(pszId) == KRC_OK && pszId != nullptr, "a record without an id");
    return pszId;
}

// Records are matched by the address of the module's record and not by id, because an id may have
// changed or be gone after a fault. Null means that the list has no such record.
SModelRec* ModelOf(const std::vector<SModelRec*>& records, CKTranRec* pReal)
{
    for (SModelRec* pRecord : records)
        if (pRecord->pReal == pReal)
            return pRecord;
    return nullptr;
}

// A record that an uncertain operation has just added: a fresh record of
// status 1, empty or holding some of the copy source's values.
SModelRec* AdoptNewRecord(CKTranRec& real, const SUncertain& uncertain, std::vector<std::unique_ptr<SModelRec>>& pool)
{
    // The pool owns the new record. Its elements are pointers, so the raw pointer returned here
    // stays good when the pool grows.
    pool.push_back(std::make_unique<SModelRec>());
    SModelRec* pModel = pool.back().get();
    pModel->pReal = &real;
    pModel->strId = RealId(real);
    FUZZ_CHECK(real.GetRecordStatus() == KRECSTATUS_1, "a new record has status %d", real.GetRecordStatus());
    for (std::size_t nField = 0; nField < kFuzzFieldCount; ++nField) {
        pModel->values[nField] = ReadValue(real, nField);
        if (!pModel->values[nField])
            continue;
        // An empty field has passed already, since a copy may have stopped before reaching it. A
        // filled one needs a copy source with the same value; without a source the new record must
        // be wholly empty.
        FUZZ_CHECK(uncertain.pCopySource != nullptr && uncertain.pCopySource->values[nField] &&
                       SameValue(*pModel->values[nField], *uncertain.pCopySource->values[nField]),
                   "new record '%s' holds %s in '%s', which its source does not", pModel->strId.c_str(),
                   Describe(pModel->values[nField]).c_str(), FuzzFieldId(nField));
    }
    return pModel;
}

// The field a faulted setter was writing holds the old value, the new one,
// or (for texts and blocks, released before their copy) none.
void AdoptTouchedField(CKTranRec& real, SModelRec& model, const SUncertain& uncertain)
{
    const std::size_t nField = uncertain.nField;
    const OptValue value = ReadValue(real, nField);
    // A field that was empty and still is counts as holding its old value. With 5 in the model and
    // 9 attempted, the field may now hold 5, 9 or nothing, while 7 fails the run.
    const bool bOld = value ? (model.values[nField] && SameValue(*value, *model.values[nField])) : !model.values[nField];
    const bool bNew = value && uncertain.attempted && SameValue(*value, *uncertain.attempted);
    FUZZ_CHECK(bOld || bNew || !value, "field '%s' of '%s' holds %s after a fault; it held %s", FuzzFieldId(nField),
               model.strId.c_str(), Describe(value).c_str(), Describe(model.values[nField]).c_str());
    model.values[nField] = value;
}

// Compares the list before and after as sets and as orders. From A B C to A C D the kept records
// are A and C, so one was removed; D is left to the caller, which limits additions itself. Kept
// records must stand in their former order, so C before A would fail.
void CheckSurvivors(const std::vector<SModelRec*>& before, const std::vector<SModelRec*>& after,
                    const SModelRec* pCurrent, EChange eChange)
{
    std::vector<SModelRec*> kept;
    for (SModelRec* pRecord : after)
        if (std::find(before.begin(), before.end(), pRecord) != before.end())
            kept.push_back(pRecord);
    FUZZ_CHECK(std::is_sorted(kept.begin(), kept.end(),
                              [&](SModelRec* a, SModelRec* b) {
                                  return std::find(before.begin(), before.end(), a) < std::find(before.begin(), before.end(), b);
                              }),
               "records changed their order after a fault");
    const std::size_t nRemoved = before.size() - kept.size();
    switch (eChange) {
    case EChange::kNone:
    case EChange::kAddOne: FUZZ_CHECK(nRemoved == 0, "%zu records vanished after a fault", nRemoved); break;
    case EChange::kRemoveCurrent:
        // One missing record is accepted only if it is the one that was current; a null pCurrent
        // therefore allows no removal at all.
        FUZZ_CHECK(nRemoved == 0 || (nRemoved == 1 && pCurrent != nullptr &&
                                     std::find(kept.begin(), kept.end(), pCurrent) == kept.end()),
                   "a faulted delete removed %zu records", nRemoved);
        break;
    case EChange::kRemoveAll: FUZZ_CHECK(nRemoved == 0 || kept.empty(), "a faulted delete-all kept %zu records", kept.size()); break;
    }
}

// The index as the module holds it, for every id that can have an entry:
// GoToRecord tells an entry with a record; for the rest, AddNew tells an
// entry without one (it refuses the id) from no entry at all (the probe
// record is then deleted again, with its entry).
CModelDb::IdIndex ProbeIndex(CKTranDB& real, const std::set<std::string>& ids, const std::vector<SModelRec*>& records)
{
    // The map tells three states apart: a record pointer for an entry with a record, null for an
    // entry without one, and no key where the module has no entry.
    CModelDb::IdIndex index;
    for (const std::string& strId : ids) {
        CKTranRec* pFound = nullptr;
        SetLastKestError(0);
        if (real.GoToRecord(strId.c_str(), pFound) == KRC_OK) {
            SModelRec* pModel = ModelOf(records, pFound);
            FUZZ_CHECK(pModel != nullptr, "GoToRecord('%s') reaches a record the walk does not meet", strId.c_str());
            index[strId] = pModel;
            continue;
        }
        FUZZ_CHECK(GetLastKestError() == KERR_RECORD_NOT_FOUND, "GoToRecord('%s') failed with 0x%X", strId.c_str(),
                   GetLastKestError());
        CKTranRec* pProbe = nullptr;
        const KRETURNCODE rc = real.AddNew(strId.c_str(), pProbe);
        if (rc == KRC_OK) {
            // The deletion names no record, so it relies on AddNew having made the probe the
            // current one. It must succeed before the next id is tried, or the probe would stay in
            // the list as a record the model does not know.
            const KRETURNCODE rcDelete = real.DeleteCurrentRecord();
            FUZZ_CHECK(rcDelete == KRC_EOF, "deleting the probe record for '%s' gave %d", strId.c_str(), rcDelete);
            continue;
        }
        FUZZ_CHECK(rc == KRC_ERROR && GetLastKestError() == KERR_BAD_RECORD_ID, "AddNew('%s') gave %d error 0x%X",
                   strId.c_str(), rc, GetLastKestError());
        index[strId] = nullptr;
    }
    return index;
}

// The id of a record as the module holds it against the model's; a record
// whose id a faulted SetRecordId was changing holds the old id, the new one,
// or none, and the model takes it over.
void CheckRecordId(CKTranRec& real, SModelRec& model, const SUncertain& uncertain)
{
    const char* pszId = nullptr;
    SetLastKestError(0);
    const bool bHasId = real.GetRecordId(pszId) == KRC_OK && pszId != nullptr;
    if (&model == uncertain.pTouched && uncertain.bIdTouched) {
        // In a rename from A to B the record may now be A, B or without an id; C fails. The test
        // for a missing id comes first because the comparisons after it need a pszId that is not
        // null.
        FUZZ_CHECK(!bHasId || (model.bHasId && model.strId == pszId) || uncertain.strNewId == pszId,
                   "record '%s' is now '%s' after a faulted rename to '%s'", model.strId.c_str(), pszId,
                   uncertain.strNewId.c_str());
        model.bHasId = bHasId;
        model.strId = bHasId ? pszId : "";
        return;
    }
    FUZZ_CHECK(bHasId == model.bHasId && (!bHasId || model.strId == pszId), "record '%s' holds the id '%s'",
               model.strId.c_str(), bHasId ? pszId : "(none)");
}

}  // namespace

void ResyncDb(CKTranDB& real, CModelDb& model, const SUncertain& uncertain, std::vector<std::unique_ptr<SModelRec>>& pool)
{
    const bool bWasOpen = RealIsOpen(real);
    FUZZ_CHECK(bWasOpen == model.IsOpen(), "the database is %s, the model %s", bWasOpen ? "open" : "closed",
               model.IsOpen() ? "open" : "closed");
    // The walks and probes need an open database, so a closed one is opened for the check and
    // closed again at the end.
    if (!bWasOpen)
        FUZZ_CHECK(real.Open() == KRC_OK, "Open failed");
    // A status sort loop that was still running would make the walks follow its order instead of
    // the plain list.
    real.EndRecStatusSortLoop();

    const std::vector<CKTranRec*> forwards = Walk(real, true);
    // Walk only ensures that there are not too many records; this also fails a chain that ends
    // early.
    FUZZ_CHECK(forwards.size() == static_cast<std::size_t>(real.GetRecordCount()), "the walk meets %zu records, the count is %d",
               forwards.size(), real.GetRecordCount());

    // Taken while the model still stands as it was before the operation, because CheckSurvivors
    // needs the record that was current then.
    const SExpect current = model.Current();
    std::vector<SModelRec*> records;
    std::size_t nAdded = 0;
    for (CKTranRec* pReal : forwards) {
        // Adopted records are in this list too, with pReal set, so a repeat of a new record is
        // noticed as well.
        FUZZ_CHECK(ModelOf(records, pReal) == nullptr, "the walk meets a record twice");
        SModelRec* pModel = ModelOf(model.Records(), pReal);
        if (pModel == nullptr) {
            // At most one record may be new, and it must come last: with three records in the
            // model it is accepted only as the fourth, after all three have been met.
            FUZZ_CHECK(uncertain.eChange == EChange::kAddOne && ++nAdded == 1 && records.size() == model.Records().size(),
                       "an unexpected record after a fault");
            pModel = AdoptNewRecord(*pReal, uncertain, pool);
        } else {
            // The uncertain id or field is adopted first. CheckRecordValues then compares the
            // whole record strictly, so a change anywhere but in the touched place still fails the
            // run.
            CheckRecordId(*pReal, *pModel, uncertain);
            if (pModel == uncertain.pTouched && !uncertain.bIdTouched)
                AdoptTouchedField(*pReal, *pModel, uncertain);
            CheckRecordValues(*pReal, *pModel);
        }
        records.push_back(pModel);
    }
    CheckSurvivors(model.Records(), records, current.bOutWritten ? current.pOut : nullptr, uncertain.eChange);

    // Gathers the ids whose index entries may exist: those asked for, those the model had, those
    // the records hold now and the name a rename was aiming at. The old ids matter because an
    // entry can outlast its record. The set keeps an id from being probed twice.
    std::set<std::string> ids = uncertain.extraIds;
    for (const auto& entry : model.Index())
        ids.insert(entry.first);
    for (const SModelRec* pRecord : records)
        if (pRecord->bHasId)
            ids.insert(pRecord->strId);
    if (uncertain.bIdTouched)
        ids.insert(uncertain.strNewId);
    const CModelDb::IdIndex index = ProbeIndex(real, ids, records);

    // Walking back after the probing tests more than the backward links: a probe record left
    // behind, or a real one lost with it, would also make the two lists differ.
    std::vector<CKTranRec*> backwards = Walk(real, false);
    std::reverse(backwards.begin(), backwards.end());
    FUZZ_CHECK(backwards == forwards, "walking backwards meets other records than walking forwards");
    // From here on the model's list and index are the module's, so every comparison with the
    // former state has to be made above this line.
    model.Resync(records, index);
    if (!bWasOpen) {
        real.Close();
        model.Close();
    }
    CheckCursorQuestions(real, model, "a full walk");
}

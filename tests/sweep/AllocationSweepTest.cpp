// Allocation-failure sweep over the whole public surface. One scripted use
// of three databases touches every operation; the n-th allocation of the
// script is made to fail, once or from then on, for every n and both fault
// kinds. Whatever each operation then reports, the databases must stay
// whole: the count, the forward and backward walks, every id found again,
// every value read back as written (or, where a write failed, as it was or
// empty), and nothing leaked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Set only where the compiler announces AddressSanitizer through this macro. Without it the sweep
// still runs, but the leak check at its end is left out.
#define KTRAN_SWEEP_LSAN 1
#endif

#include "FakeRecurring.h"
#include "FaultGuard.h"
#include "KTranDB.h"
#include "LogCapture.h"
#include "TestAccess.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

using DB = CKTranDBTestAccess;

// One row drives several places: the AddField steps, the fields a new record's model starts with,
// and the GetStrData step. A row added here needs a typed write in FillSteps as well, or its value
// is only ever checked as "none".
struct SFieldSpec {
    const char* pszId;
    KFIELDTYPE eType;
    unsigned long dwFlags;   // the low 16 bits are the field code
};

// One field per type; Date and Time carry the codes the date sort reads.
const SFieldSpec kFields[] = {
    {"Name", KFT_STRING, KFF_DEFAULT_FILTER | KFF_MANDATORY | 101},
    {"Count", KFT_INTEGER, 102},
    {"Rate", KFT_FLOAT, KFF_NO_COMPARE | 103},
    {"Flag", KFT_BOOLEAN, 104},
    {"Date", KFT_DATE, 8},
    {"Time", KFT_TIME, 9},
    {"Stamp", KFT_DATETIME, 107},
    {"Span", KFT_TIMESPAN, 108},
    {"Blob", KFT_BINARY, 711},
};

// A binary block built in test memory: length word, then the payload.
std::vector<unsigned char> MakeBlock(const std::string& strPayload)
{
    // The length word counts the payload alone and is in native byte order. "blob-1" gives the
    // value 6 and a block of 10 bytes. Encode skips the same 4 bytes when it reads a block back.
    const std::uint32_t nLength = static_cast<std::uint32_t>(strPayload.size());
    std::vector<unsigned char> block(sizeof(nLength) + strPayload.size());
    std::memcpy(block.data(), &nLength, sizeof(nLength));
    std::memcpy(block.data() + sizeof(nLength), strPayload.data(), strPayload.size());
    return block;
}

// A value as text, so that expected and read values compare simply.
std::string Encode(KFIELDTYPE eType, const tagKFIELD* pValue)
{
    // The same text stands for a null value and for KRC_NODATA in CheckDatabase, so a field
    // without a value has one spelling in the model.
    if (pValue == nullptr)
        return "none";
    char sz[64];
    switch (eType) {
    case KFT_INTEGER: std::snprintf(sz, sizeof(sz), "i:%d", pValue->nValue); return sz;
    case KFT_BOOLEAN: std::snprintf(sz, sizeof(sz), "b:%d", pValue->bValue); return sz;
    case KFT_STRING: return pValue->pszValue != nullptr ? std::string("s:") + pValue->pszValue : "s:<null>";
    case KFT_BINARY:
        if (pValue->pbValue == nullptr)
            return "x:<null>";
        return "x:" + std::string(reinterpret_cast<const char*>(pValue->pbValue) + 4,
                                  GetKestBinarySize(pValue->pbValue));
    // Float, date, time, datetime and span all land here through dValue. Seventeen significant
    // digits tell any two doubles apart, so comparing the texts is as strict as comparing the
    // numbers, and the longest result fits well within 64 characters.
    default: std::snprintf(sz, sizeof(sz), "d:%.17g", pValue->dValue); return sz;
    }
}

// What the script knows of one record: per field the texts a read may give.
struct SRecordModel {
    // The key is the field id. More than one text means that a write failed and the outcome is
    // open. A field missing here is not checked at all, which is how copies are exempted.
    std::map<std::string, std::set<std::string>> allowed;
};

// What the script knows of one database.
struct SDbModel {
    CKTranDB* pDB = nullptr;
    std::map<std::string, SRecordModel> records;   // by id
    // Such records cannot be looked up, so only their number is compared with what the record list
    // shows.
    int nWithoutId = 0;                            // records whose id was lost
    // While true, the sorted list must hold exactly the records of status 1 to 4; once false, it
    // may lack some of them but must not hold others.
    bool bStatusWalkWhole = false;                 // no record added since the walk began
};

// The whole world of one run of the script.
struct SWorld {
    SDbModel a;   // owns the schema, application type 2 (date sort)
    SDbModel b;   // shares a's schema
    SDbModel c;   // type 20, a copy of a's schema
};

// The model's entry for a record just added under its id; null (and
// counted) when the record got no id.
SRecordModel* AddIdToModel(SDbModel& m, CKTranRec* pRecord)
{
    // Cleared before the id is looked at, because a record without an id is just as absent from a
    // status walk already under way.
    m.bStatusWalkWhole = false;
    const char* pszId = nullptr;
    if (pRecord->GetRecordId(pszId) != KRC_OK || pszId == nullptr) {
        ++m.nWithoutId;
        return nullptr;
    }
    return &m.records[pszId];
}

// A new record has no values yet, so each field its schema knows starts with "none" as the only
// permitted reading.
void AddToModel(SDbModel& m, CKTranRec* pRecord)
{
    SRecordModel* pEntry = AddIdToModel(m, pRecord);
    if (pEntry == nullptr)
        return;
    // Only the fields the schema got (an AddField may have failed).
    for (const SFieldSpec& f : kFields) {
        // Only the return code matters here; the type is asked for to learn whether the field
        // exists.
        KFIELDTYPE eType = KFT_INTEGER;
        if (pRecord->GetFieldType(f.pszId, eType) == KRC_OK)
            pEntry->allowed[f.pszId] = {"none"};
    }
}

// Copies hold whatever the copy got through: their values are not modelled,
// only their ids.
void AddCopyToModel(SDbModel& m, CKTranRec* pRecord)
{
    // The entry is left without fields, so CheckDatabase demands that the id is found but compares
    // no values under it.
    AddIdToModel(m, pRecord);
}

// Goes through GoToRecord, so a successful call also moves the cursor. The DeleteCurrentRecord
// step depends on this to delete the record it looked up.
CKTranRec* Find(SDbModel& m, const char* pszId)
{
    CKTranRec* pRecord = nullptr;
    if (m.pDB == nullptr || m.pDB->GoToRecord(pszId, pRecord) != KRC_OK)
        return nullptr;
    return pRecord;
}

// Writes one value and notes in the model what a read may give afterwards.
template <class Write>
bool WriteValue(SDbModel& m, const char* pszRecord, const char* pszField, const std::string& strExpected,
                Write fnWrite)
{
    // A missing record ends the step as not done and leaves the model alone, which is normal once
    // an earlier AddNew has failed.
    CKTranRec* pRecord = Find(m, pszRecord);
    if (pRecord == nullptr)
        return false;
    // The pointer stays null when the record or field is not modelled. The write is then still
    // carried out, but nothing is noted about it.
    auto itRecord = m.records.find(pszRecord);
    std::set<std::string>* pAllowed = nullptr;
    if (itRecord != m.records.end() && itRecord->second.allowed.count(pszField) != 0)
        pAllowed = &itRecord->second.allowed[pszField];
    KRETURNCODE rc = KRC_ERROR;
    try {
        rc = fnWrite(*pRecord);
    } catch (CException*) {
        // The old texts stay and two are added: if Count read "i:1" and writing 10 raises, then
        // "i:1", "i:10" and "none" are all accepted afterwards.
        if (pAllowed != nullptr)
            pAllowed->insert({strExpected, "none"});
        // Passed on so that RunScript frees the exception and counts the step as failed.
        throw;
    }
    if (pAllowed != nullptr) {
        // Success narrows the set to one text again, so doubt left by an earlier failed write on
        // this field ends here: a good write of 10 leaves only "i:10".
        if (rc == KRC_OK)
            *pAllowed = {strExpected};
        else
            pAllowed->insert({strExpected, "none"});
    }
    return rc == KRC_OK;
}

// ---------------------------------------------------------------------------
// The invariants, checked with the fault control disarmed.

std::vector<CKTranRec*> ListRecords(CPtrList& list)
{
    std::vector<CKTranRec*> records;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        records.push_back(static_cast<CKTranRec*>(list.GetNext(pos)));
    return records;
}

// The walks and lookups here move each open database's cursor. As this may run between any two
// steps of a faulted run, a step must position the cursor itself and cannot count on where the
// previous one left it.
void CheckDatabase(const char* pszName, SDbModel& m)
{
    SCOPED_TRACE(pszName);
    if (m.pDB == nullptr)
        return;
    CKTranDB& db = *m.pDB;
    const std::vector<CKTranRec*> list = ListRecords(*DB::RecordList(db));
    // An assertion rather than an expectation: the later checks measure against this list, so a
    // wrong count ends the check of this database.
    ASSERT_EQ(db.GetRecordCount(), static_cast<int>(list.size()));
    // A database whose Open failed, or which was closed and not opened again, gets no further than
    // the count.
    if (!DB::IsOpen(db))
        return;

    // The walks: forward and backward agree; without a status walk under
    // way they are the record list, with one they stay within the records.
    const size_t nBound = list.size() + 2;
    // The bound lets a walk run at most two records past the list. Links that form a ring
    // therefore end the loop and show up as a mismatch instead of hanging the test.
    std::vector<CKTranRec*> forward;
    std::vector<CKTranRec*> backward;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE rc = db.MoveFirst(pRecord); rc == KRC_OK && forward.size() < nBound; rc = db.MoveNext(pRecord))
        forward.push_back(pRecord);
    for (KRETURNCODE rc = db.MoveLast(pRecord); rc == KRC_OK && backward.size() < nBound; rc = db.MovePrev(pRecord))
        backward.push_back(pRecord);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    // An empty sorted list is taken to mean that no status walk is under way, and the plain walk
    // must then give the record list in its own order.
    const int nSorted = DB::SortedList(db)->GetCount();
    if (nSorted == 0) {
        EXPECT_EQ(forward, list);
    } else {
        // A status walk holds every record of status 1 to 4, once each.
        std::multiset<CKTranRec*> walked(forward.begin(), forward.end());
        // Multisets keep repeats, so a record met twice in the walk is not covered by its single
        // entry here and fails the inclusion test. They also supply the ordering that
        // std::includes needs on both sides.
        std::multiset<CKTranRec*> expected;
        for (CKTranRec* p : list) {
            if (p->GetRecordStatus() >= KRECSTATUS_1 && p->GetRecordStatus() <= KRECSTATUS_4)
                expected.insert(p);
        }
        // Records added since the walk began are not in it.
        EXPECT_EQ(forward.size(), static_cast<size_t>(nSorted));
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), walked.begin(), walked.end()));
        // Inclusion alone would let a walk that lost records pass. Equality is asked for only
        // while no record has been added since the walk began.
        if (m.bStatusWalkWhole) {
            EXPECT_TRUE(walked == expected) << "the status walk holds " << walked.size() << " of " << expected.size();
        }
    }

    // Every id is found again, on its own record, and the ids are those the
    // script made.
    std::set<std::string> ids;
    int nWithoutId = 0;
    for (CKTranRec* p : list) {
        ASSERT_NE(p, nullptr);
        const char* pszId = nullptr;
        if (p->GetRecordId(pszId) != KRC_OK) {
            // There is no id to search by, so the record is counted and compared with the model's
            // own count further down.
            ++nWithoutId;
            continue;
        }
        ids.insert(pszId);
        CKTranRec* pFound = nullptr;
        EXPECT_EQ(db.GoToRecord(pszId, pFound), KRC_OK) << pszId;
        // Comparing the pointers also exposes two records under one id: the lookup can return only
        // one of them, so the other fails here.
        EXPECT_EQ(pFound, p) << pszId;
    }
    std::set<std::string> modelled;
    for (const auto& entry : m.records)
        modelled.insert(entry.first);
    // Works in both directions: a record that vanished leaves an id only in the model, and one
    // that stayed behind after a failed add or a delete leaves an id only in the list.
    EXPECT_EQ(ids, modelled);
    EXPECT_EQ(nWithoutId, m.nWithoutId);
    // Records that lost their id have no entry to offer, so fewer is fine. More would mean an
    // entry left over from a renamed or deleted record.
    EXPECT_LE(DB::RecordIdMap(db)->GetCount(), static_cast<int>(list.size()));

    // Values read back as the model allows.
    for (auto& entry : m.records) {
        CKTranRec* p = nullptr;
        // Nothing is lost by skipping: an id that cannot be reached has already failed either the
        // lookup in the list loop or the comparison of the id sets.
        if (db.GoToRecord(entry.first.c_str(), p) != KRC_OK)
            continue;
        for (const auto& field : entry.second.allowed) {
            KFIELDTYPE eType = KFT_INTEGER;
            const tagKFIELD* pValue = nullptr;
            const KRETURNCODE rc = p->GetField(field.first.c_str(), eType, pValue);
            // Any code other than KRC_OK and KRC_NODATA becomes "error", a text the model never
            // allows, so a read that fails with the faults disarmed is reported.
            const std::string strRead = rc == KRC_OK ? Encode(eType, pValue) : rc == KRC_NODATA ? "none" : "error";
            EXPECT_EQ(field.second.count(strRead), 1u) << entry.first << "." << field.first << " read " << strRead;
        }
    }
}

// All three are checked whichever one the step used, since b works on a's schema and records are
// copied and matched across databases.
void CheckWorld(SWorld& w)
{
    CheckDatabase("a", w.a);
    CheckDatabase("b", w.b);
    CheckDatabase("c", w.c);
}

// ---------------------------------------------------------------------------
// The script. Each step reports whether it did what it meant to; only the
// fault-free run requires that of every step.

struct SStep {
    const char* pszName;
    // Steps get the world as an argument and hold no database pointer, because the databases do
    // not exist yet when the steps are built.
    std::function<bool(SWorld&)> fnRun;
};

// A database that was never allocated makes the step count as not done, so the script can run on
// to its end after an early failure.
template <class Fn>
bool OnDb(SDbModel& m, Fn fn)
{
    return m.pDB != nullptr && fn(*m.pDB);
}

// The model learns of the record only after KRC_OK. If AddNew fails or raises and still leaves a
// record behind, the id or count comparison in CheckDatabase shows it.
bool AddRecord(SDbModel& m, const char* pszId)
{
    return OnDb(m, [&](CKTranDB& db) {
        CKTranRec* pRecord = nullptr;
        if (db.AddNew(pszId, pRecord) != KRC_OK)
            return false;
        AddToModel(m, pRecord);
        return true;
    });
}

// The script cannot know this id beforehand, so AddToModel reads it back from the record.
bool AddGenerated(SDbModel& m)
{
    return OnDb(m, [&](CKTranDB& db) {
        CKTranRec* pRecord = nullptr;
        if (db.AddNew(pRecord) != KRC_OK)
            return false;
        AddToModel(m, pRecord);
        return true;
    });
}

// A copy that made it into the database is modelled, however CopyRecord
// ended (it stays in the database after its first field).
bool CopyInto(SDbModel& target, CKTranRec* pSource)
{
    if (pSource == nullptr || target.pDB == nullptr)
        return false;
    // This pointer is the only sign of whether a copy entered the database. It is looked at after
    // a return and after a raise alike; while it is null, the model expects no new record.
    CKTranRec* pCopy = nullptr;
    KRETURNCODE rc = KRC_ERROR;
    try {
        rc = target.pDB->CopyRecord(pSource, pCopy);
    } catch (CException*) {
        if (pCopy != nullptr)
            AddCopyToModel(target, pCopy);
        throw;
    }
    if (pCopy != nullptr)
        AddCopyToModel(target, pCopy);
    return rc == KRC_OK;
}

// Every typed setter, and the generic one, on one record.
std::vector<SStep> FillSteps(SDbModel SWorld::*pDb, const char* pszRecord, int nSeed)
{
    // The steps run after this function has returned, so their lambdas capture by value. The
    // record name is copied as a bare pointer and must therefore be a string literal or live as
    // long as the steps.
    std::vector<SStep> steps;
    auto add = [&](const char* pszName, std::function<bool(SWorld&)> fn) { steps.push_back({pszName, fn}); };
    const std::string strName = "name-" + std::to_string(nSeed);
    // The seed keeps the records apart: seed 2 gives the name "name-2", the date 45002, the stamp
    // 45002.5 and the payload "blob-2". A value that ended up on the wrong record would thus be
    // noticed.
    const double dDate = 45000.0 + nSeed;
    add("SetField string", [=](SWorld& w) {
        return WriteValue(w.*pDb, pszRecord, "Name", "s:" + strName,
                          [&](CKTranRec& r) { return r.SetField("Name", strName.c_str()); });
    });
    add("SetField int", [=](SWorld& w) {
        return WriteValue(w.*pDb, pszRecord, "Count", "i:" + std::to_string(nSeed),
                          [&](CKTranRec& r) { return r.SetField("Count", nSeed); });
    });
    add("SetField double", [=](SWorld& w) {
        return WriteValue(w.*pDb, pszRecord, "Rate", "d:2.5", [&](CKTranRec& r) { return r.SetField("Rate", 2.5); });
    });
    // The cast chooses the unsigned char overload; a plain 1 is an int and would go the way of the
    // Count field.
    add("SetField bool", [=](SWorld& w) {
        return WriteValue(w.*pDb, pszRecord, "Flag", "b:1",
                          [&](CKTranRec& r) { return r.SetField("Flag", static_cast<unsigned char>(1)); });
    });
    // The expected text is made by Encode from a value holding the same double, so both sides are
    // formatted by the same code.
    add("SetField date", [=](SWorld& w) {
        tagKFIELD v{};
        v.dValue = dDate;
        return WriteValue(w.*pDb, pszRecord, "Date", Encode(KFT_DATE, &v),
                          [&](CKTranRec& r) { return r.SetField("Date", COleDateTime(dDate), KFT_DATE); });
    });
    add("SetField time", [=](SWorld& w) {
        tagKFIELD v{};
        v.dValue = 0.25;
        return WriteValue(w.*pDb, pszRecord, "Time", Encode(KFT_TIME, &v),
                          [&](CKTranRec& r) { return r.SetField("Time", COleDateTime(0.25), KFT_TIME); });
    });
    add("SetField datetime", [=](SWorld& w) {
        tagKFIELD v{};
        v.dValue = dDate + 0.5;
        return WriteValue(w.*pDb, pszRecord, "Stamp", Encode(KFT_DATETIME, &v), [&](CKTranRec& r) {
            return r.SetField("Stamp", COleDateTime(dDate + 0.5), KFT_DATETIME);
        });
    });
    add("SetField span", [=](SWorld& w) {
        return WriteValue(w.*pDb, pszRecord, "Span", "d:1.5",
                          [&](CKTranRec& r) { return r.SetField("Span", COleDateTimeSpan(1.5)); });
    });
    // The block is freed when the step returns, while later checks go on reading the field, so the
    // value must not depend on this memory.
    add("SetField binary", [=](SWorld& w) {
        const std::vector<unsigned char> block = MakeBlock("blob-" + std::to_string(nSeed));
        return WriteValue(w.*pDb, pszRecord, "Blob", "x:blob-" + std::to_string(nSeed),
                          [&](CKTranRec& r) { return r.SetField("Blob", block.data()); });
    });
    // Overwrites the Count from the int step with a different number, 1 becoming 10 for seed 1, so
    // an overwrite that did not happen cannot pass as one that did.
    add("SetField generic", [=](SWorld& w) {
        tagKFIELD v{};
        v.nValue = nSeed * 10;
        return WriteValue(w.*pDb, pszRecord, "Count", "i:" + std::to_string(nSeed * 10),
                          [&](CKTranRec& r) { return r.SetField("Count", KFT_INTEGER, v); });
    });
    return steps;
}

// The order is part of the script: schema before records, records before values, and values before
// copies, matches and the date walk. A step put in or moved shifts which allocation each n hits
// from there on.
std::vector<SStep> Script()
{
    std::vector<SStep> s;
    auto add = [&](const char* pszName, std::function<bool(SWorld&)> fn) { s.push_back({pszName, fn}); };
    auto append = [&](std::vector<SStep> more) { s.insert(s.end(), more.begin(), more.end()); };

    // Databases and schema.
    add("AllocCKTranDB own", [](SWorld& w) { return AllocCKTranDB(w.a.pDB, 2, 1) == KRC_OK && w.a.pDB != nullptr; });
    add("Open Close Open", [](SWorld& w) {
        return OnDb(w.a, [](CKTranDB& db) {
            return db.Open() == KRC_OK && db.Close() == KRC_OK && db.Open() == KRC_OK && db.GetApplicationType() == 2;
        });
    });
    // One step for each field, so a fault in one leaves the others to be tried, and later steps
    // meet a schema with a gap in it. AddToModel allows for such a gap.
    for (const SFieldSpec& f : kFields) {
        add("AddField", [f](SWorld& w) {
            return OnDb(w.a, [&](CKTranDB& db) { return db.AddField(f.pszId, f.pszId, f.eType, f.dwFlags, 1) == KRC_OK; });
        });
    }
    // Compares the walk with the schema's own count and not with kFields, so it holds for a schema
    // that lacks a field too.
    add("schema walk", [](SWorld& w) {
        return OnDb(w.a, [](CKTranDB& db) {
            CString strId, strName;
            KFIELDTYPE eType = KFT_INTEGER;
            unsigned long dwFlags = 0;
            unsigned short wOrder = 0;
            int n = 0;
            for (KRETURNCODE rc = db.GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder); rc == KRC_OK;
                 rc = db.GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder))
                ++n;
            return n == db.GetFieldCount();
        });
    });
    // The expected answers follow from kFields: Rate alone carries KFF_NO_COMPARE, and Name alone
    // is mandatory and the default filter field.
    add("schema queries", [](SWorld& w) {
        return OnDb(w.a, [](CKTranDB& db) {
            KFIELDTYPE eType = KFT_INTEGER;
            unsigned long dwFlags = 0;
            unsigned short wOrder = 0;
            const char* pszName = nullptr;
            CString strFilter, strById;
            const CMapStringToPtr* pMap = nullptr;
            return db.GetFieldType("Rate", eType) == KRC_OK && db.GetFieldFlags("Rate", dwFlags) == KRC_OK &&
                   db.GetDisplayOrder("Rate", wOrder) == KRC_OK && db.GetFieldName("Rate", pszName) == KRC_OK &&
                   db.GetDefaultFilterField(KFT_STRING, strFilter) == KRC_OK &&
                   db.GetFieldId(KFF_NO_COMPARE, strById) == KRC_OK && db.IsMandatoryField("Name") == 1 &&
                   db.IsMappedField("Count") == 0 && db.GetFieldTemplateMap(pMap) == KRC_OK;
        });
    });
    // The field map of a is handed to b, which works on it from here on. This is why ReleaseAll
    // frees b before a.
    add("AllocCKTranDB shared", [](SWorld& w) {
        return OnDb(w.a, [&](CKTranDB& db) {
            const CMapStringToPtr* pMap = nullptr;
            return db.GetFieldTemplateMap(pMap) == KRC_OK && AllocCKTranDB(w.b.pDB, 2, pMap, 1) == KRC_OK &&
                   w.b.pDB != nullptr && w.b.pDB->Open() == KRC_OK;
        });
    });
    add("AllocCKTranDB type 20 and CopyFieldMap", [](SWorld& w) {
        return OnDb(w.a, [&](CKTranDB& db) {
            const CMapStringToPtr* pMap = nullptr;
            return db.GetFieldTemplateMap(pMap) == KRC_OK && AllocCKTranDB(w.c.pDB, 20, 0) == KRC_OK &&
                   w.c.pDB != nullptr && w.c.pDB->Open() == KRC_OK && w.c.pDB->CopyFieldMap(pMap) == KRC_OK;
        });
    });

    // Records and their values.
    for (const char* pszId : {"R1", "R2", "R3", "R4"})
        add("AddNew given id", [pszId](SWorld& w) { return AddRecord(w.a, pszId); });
    add("AddNew generated id", [](SWorld& w) { return AddGenerated(w.a); });
    // The id and the seed are the same as for R1 in a, which gives GetMatchingRecord a counterpart
    // in another database.
    add("AddNew in b", [](SWorld& w) { return AddRecord(w.b, "R1"); });
    add("AddNew in c", [](SWorld& w) { return AddRecord(w.c, "C1") && AddRecord(w.c, "C2"); });
    append(FillSteps(&SWorld::a, "R1", 1));
    append(FillSteps(&SWorld::a, "R2", 2));
    append(FillSteps(&SWorld::a, "R3", 3));
    append(FillSteps(&SWorld::b, "R1", 1));
    append(FillSteps(&SWorld::c, "C1", 1));
    add("attributes", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R2");
        if (p == nullptr)
            return false;
        const char* psz = nullptr;
        // In the lines that follow, the calls stand before bOk, so an earlier failure does not
        // stop the later attributes from being exercised. Only the rest of the same line is
        // skipped.
        bool bOk = p->SetModifiedInfo("modified") == KRC_OK && p->GetModifedInfo(psz) == KRC_OK;
        bOk = p->SetLinkedRecordId("R1") == KRC_OK && p->GetLinkedRecordId(psz) == KRC_OK && bOk;
        bOk = p->SetRecSplitTags("tags") == KRC_OK && p->GetRecSplitTags(psz) == KRC_OK && bOk;
        bOk = p->SetRecSplitTags(nullptr) == KRC_OK && p->SetRecSplitTags("tags2") == KRC_OK && bOk;
        p->SetUserData(7);
        p->SetRecurringDate(45001.0);
        return bOk && p->GetUserData() == 7 && p->GetRecurringDate() == 45001.0;
    });
    // R1 and R3 share a status but differ in date, 45001 against 45003. A record that cannot be
    // found just leaves the total below 4.
    add("statuses", [](SWorld& w) {
        int n = 0;
        const struct {
            const char* pszId;
            KRECORDSTATUS e;
        } statuses[] = {{"R1", KRECSTATUS_3}, {"R2", KRECSTATUS_4}, {"R3", KRECSTATUS_3}, {"R4", KRECSTATUS_2}};
        for (const auto& st : statuses) {
            if (CKTranRec* p = Find(w.a, st.pszId))
                n += p->SetRecordStatus(st.e) == KRC_OK && p->GetRecordStatus() == st.e;
        }
        return n == 4;
    });
    add("record schema questions", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R1");
        if (p == nullptr)
            return false;
        const CMapStringToPtr* pMap = nullptr;
        KFIELDTYPE eType = KFT_INTEGER;
        const char* pszName = nullptr;
        CString strId, strName;
        unsigned long dwFlags = 0;
        unsigned short wOrder = 0;
        int n = 0;
        for (KRETURNCODE rc = p->GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder); rc == KRC_OK;
             rc = p->GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder))
            ++n;
        return n == p->GetFieldCount() && p->GetFieldTemplateMap(pMap) == KRC_OK &&
               p->GetFieldType("Span", eType) == KRC_OK && p->GetFieldName("Span", pszName) == KRC_OK;
    });
    // The type of each output variable picks the overload. The values come from the fill steps for
    // R1, so this cannot succeed before them.
    add("typed getters", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R1");
        if (p == nullptr)
            return false;
        int n = 0;
        double d = 0;
        unsigned char b = 0;
        COleDateTime dt;
        COleDateTimeSpan ts;
        const char* psz = nullptr;
        const unsigned char* pb = nullptr;
        return p->GetField("Count", n) == KRC_OK && p->GetField("Rate", d) == KRC_OK &&
               p->GetField("Flag", b) == KRC_OK && p->GetField("Date", dt) == KRC_OK &&
               p->GetField("Span", ts) == KRC_OK && p->GetField("Name", psz) == KRC_OK &&
               p->GetField("Blob", pb) == KRC_OK;
    });
    add("GetStrData", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R1");
        if (p == nullptr)
            return false;
        int nOk = 0;
        for (const SFieldSpec& f : kFields) {
            CString strLong, strShort;
            nOk += p->GetStrData(f.pszId, strLong, 0) == KRC_OK;
            nOk += p->GetStrData(f.pszId, strShort, 1) == KRC_OK;
        }
        // Both forms of each of the nine fields must succeed, 18 calls in all.
        return nOk == 2 * static_cast<int>(std::size(kFields));
    });
    add("recurring record", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R4");
        if (p == nullptr)
            return false;
        // The flag stays set: the record owns its object only while it is,
        // and answers its fields through it from now on.
        p->SetRecurRecStatus(1);
        FakeRecurring* pObject = new FakeRecurring;
        const bool bTaken = p->SetRecurringObject(pObject) == 1;
        // An object the record did not take still belongs to this step and would otherwise be
        // reported as a leak.
        if (!bTaken)
            delete pObject;
        CString strText;
        KFIELDTYPE eType = KFT_INTEGER;
        const tagKFIELD* pValue = nullptr;
        tagKFIELD v{};
        v.nValue = 3;
        // The write bypasses WriteValue, so the model of R4 is unchanged and later checks still
        // expect its modelled fields to read as "none".
        const bool bOk = bTaken && p->IsRecurringRecord() == 1 && p->GetRecurObject() == pObject &&
                         p->SetField("Count", KFT_INTEGER, v) == KRC_OK &&
                         p->GetField("Count", eType, pValue) == KRC_OK && p->GetStrData("Name", strText, 0) == KRC_OK &&
                         p->PrintSelf() == KRC_OK;
        return bOk;
    });
    add("record PrintSelf", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R1");
        return p != nullptr && p->PrintSelf() == KRC_OK && p->PrintSelf(3) == KRC_OK;
    });
    add("record copies", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R1");
        if (p == nullptr)
            return false;
        // Neither local record is in the model, nor are the new id and the 5. Had the copy still
        // shared them with R1, the next check would miss the id R1 or read something other than
        // "i:10" for its Count.
        CKTranRec copy(*p);
        CKTranRec other(nullptr, DB::FieldMap(*w.a.pDB));
        other = *p;
        const char* psz = nullptr;
        return copy.SetRecordId("COPY") == KRC_OK && other.GetRecordId(psz) == KRC_OK &&
               copy.SetField("Count", 5) == KRC_OK;
    });
    // These records belong to no database and only borrow a's field map, so they must be gone
    // before a is freed; here they end with the step.
    add("loose record", [](SWorld& w) {
        if (w.a.pDB == nullptr)
            return false;
        CKTranRec loose("L", nullptr, DB::FieldMap(*w.a.pDB));
        CKTranRec anonymous(nullptr, DB::FieldMap(*w.a.pDB));
        return loose.SetField("Name", "loose") == KRC_OK && anonymous.SetRecordId("ANON") == KRC_OK;
    });
    add("CopyRecord within a", [](SWorld& w) { return CopyInto(w.a, Find(w.a, "R1")); });
    add("CopyRecord into c", [](SWorld& w) { return CopyInto(w.c, Find(w.a, "R2")); });

    // Matching, across databases and within one.
    add("GetMatchingRecord", [](SWorld& w) {
        CKTranRec* pOther = Find(w.b, "R1");
        CKTranRec* pOwn = Find(w.a, "R1");
        if (pOther == nullptr || pOwn == nullptr)
            return false;
        CKTranRec* pMatch = nullptr;
        return w.a.pDB->GetMatchingRecord(pOther, pMatch) == KRC_OK && pMatch == pOwn;
    });
    add("GetMatchingRecord type 20", [](SWorld& w) {
        CKTranRec* pOwn = Find(w.c, "C1");
        if (pOwn == nullptr)
            return false;
        CKTranRec* pMatch = nullptr;
        return w.c.pDB->GetMatchingRecord(pOwn, pMatch) == KRC_OK;
    });

    // Ids and the cursor.
    add("SetRecordId", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R3");
        if (p == nullptr)
            return false;
        // The model is set aside before the rename because there are three outcomes: on success it
        // moves to the new id, on a raise it returns to the old one, and on an error code it is
        // dropped.
        SRecordModel model = w.a.records["R3"];
        w.a.records.erase("R3");
        KRETURNCODE rc = KRC_ERROR;
        try {
            rc = p->SetRecordId("R3b");
        } catch (CException*) {
            w.a.records["R3"] = model;   // a raise leaves the record as it was
            throw;
        }
        if (rc != KRC_OK) {
            // An error code is taken to mean that the record stays in the list with no id, so it
            // moves from the modelled ids to the counted ones.
            ++w.a.nWithoutId;
            return false;
        }
        w.a.records["R3b"] = model;
        return true;
    });
    add("cursor", [](SWorld& w) {
        return OnDb(w.a, [](CKTranDB& db) {
            CKTranRec* p = nullptr;
            bool bOk = db.MoveFirst(p) == KRC_OK && db.MoveNext(p) == KRC_OK && db.MovePrev(p) == KRC_OK;
            bOk = db.MoveLast(p) == KRC_OK && db.GetCurrentRecord(p) == KRC_OK && bOk;
            // Stepping past the last record must report KRC_EOF and set only the end flag,
            // although the list is not empty.
            bOk = db.MoveNext(p) == KRC_EOF && db.IsEof() == 1 && db.IsBof() == 0 && bOk;
            return bOk && db.GoToRecord("R2", p) == KRC_OK && db.GetRecordCount() > 0;
        });
    });
    add("database PrintSelf", [](SWorld& w) {
        return OnDb(w.a, [](CKTranDB& db) { return db.PrintSelf() == KRC_OK && db.PrintSelf(2, 3) == KRC_OK; });
    });

    // The status walk, with a deletion in it.
    add("BeginRecStatusSortLoop by date", [](SWorld& w) {
        // Set before the call, so a begin that fails must leave either an empty sorted list or a
        // complete one; a half-filled list fails the next check.
        w.a.bStatusWalkWhole = true;
        return OnDb(w.a, [](CKTranDB& db) { return db.BeginRecStatusSortLoop(1) == KRC_OK; });
    });
    add("delete during the status walk", [](SWorld& w) {
        return OnDb(w.a, [&](CKTranDB& db) {
            CKTranRec* p = nullptr;
            // Going on to the second record puts the deletion inside the walk and not at its head.
            if (db.MoveFirst(p) != KRC_OK || db.MoveNext(p) != KRC_OK)
                return false;
            const char* pszId = nullptr;
            // Read before the deletion, as p must not be used after it. An empty text marks a
            // record that had lost its id.
            const std::string strId = p->GetRecordId(pszId) == KRC_OK ? pszId : "";
            const KRETURNCODE rc = db.DeleteCurrentRecord();
            // KRC_EOF counts as deleted too: the record is gone, and only the cursor has nothing
            // left to stand on.
            if (rc != KRC_OK && rc != KRC_EOF)
                return false;
            if (strId.empty())
                --w.a.nWithoutId;
            else
                w.a.records.erase(strId);
            return true;
        });
    });
    add("EndRecStatusSortLoop, BeginRecStatusSortLoop plain", [](SWorld& w) {
        w.a.bStatusWalkWhole = true;
        return OnDb(w.a, [](CKTranDB& db) {
            return db.EndRecStatusSortLoop() == KRC_OK && db.BeginRecStatusSortLoop(0) == KRC_OK;
        });
    });
    // Runs while the plain status walk is open, and Find has put the cursor on R2. In the
    // fault-free run the deletion step before must therefore have taken another record, or this
    // step fails.
    add("DeleteCurrentRecord", [](SWorld& w) {
        CKTranRec* p = Find(w.a, "R2");
        if (p == nullptr)
            return false;
        const KRETURNCODE rc = w.a.pDB->DeleteCurrentRecord();
        if (rc != KRC_OK && rc != KRC_EOF)
            return false;
        w.a.records.erase("R2");
        return true;
    });
    // Takes the id of the deleted record again, so a leftover entry for R2 would show. It also
    // happens during a status walk, which from here on no longer has to hold every matching
    // record.
    add("AddNew after deletes", [](SWorld& w) { return AddRecord(w.a, "R2"); });
    add("DeleteAllRecords", [](SWorld& w) {
        return OnDb(w.c, [&](CKTranDB& db) {
            if (db.DeleteAllRecords() != KRC_OK)
                return false;
            // The count of records without an id is reset along with the entries, since those
            // records are deleted as well.
            w.c.records.clear();
            w.c.nWithoutId = 0;
            return true;
        });
    });
    return s;
}

// The releases end every run; they are public operations as well.
void ReleaseAll(SWorld& w, bool bRequireOk)
{
    // b comes before a because it uses a's schema; c has a schema of its own, so its place does
    // not matter.
    for (SDbModel* pm : {&w.b, &w.c, &w.a}) {
        if (pm->pDB == nullptr)
            continue;
        try {
            const KRETURNCODE rc = FreeCKTranDB(pm->pDB);
            // After a fault the return code is left open, but a raise or a pointer that is not
            // reset remains a failure in any run.
            if (bRequireOk) {
                EXPECT_EQ(rc, KRC_OK);
            }
        } catch (CException* e) {
            e->Delete();
            ADD_FAILURE() << "FreeCKTranDB raised";
        }
        EXPECT_EQ(pm->pDB, nullptr);
    }
}

enum class EMode { kOnce, kFromThenOn };

struct SRunResult {
    // Stays false when n lies beyond the last allocation of the script, which is how the sweep
    // knows it has reached the end.
    bool bHit = false;
    std::vector<std::string> failedSteps;
};

// One run of the script with the n-th allocation failing (n < 0: none).
SRunResult RunScript(long nFault, EMode eMode, AFX_FAULT eKind)
{
    FaultGuard guard;
    LogCapture log;
    SWorld w;
    SRunResult result;
    // Built before the fault is armed, so that building the steps cannot use up any of the n
    // allocations.
    const std::vector<SStep> steps = Script();
    auto arm = [&](long n) {
        if (eMode == EMode::kOnce)
            AfxFaultArmOnce(n, eKind);
        else
            AfxFaultArm(n, eKind);
    };
    if (nFault >= 0)
        arm(nFault);
    for (const SStep& step : steps) {
        bool bDone = false;
        try {
            bDone = step.fnRun(w);
        } catch (CException* e) {
            // A raised CException is an accepted outcome of a fault. It has to be freed here, and
            // bDone stays false, so the step is listed as failed.
            e->Delete();
        } catch (...) {
            // Disarmed first, so that reporting the failure does not itself run into the fault.
            AfxFaultDisarm();
            ADD_FAILURE() << "step \"" << step.pszName << "\" let a foreign exception out";
            throw;
        }
        if (!bDone)
            result.failedSteps.push_back(step.pszName);
        if (nFault >= 0 && !result.bHit && AfxFaultHits() > 0)
            result.bHit = true;
        // From the first hit on, the check follows each remaining step and not just the one that
        // was hit, because damage may surface only when a later operation builds on it.
        if (result.bHit) {
            // The check runs without faults; from-then-on faults resume after it.
            AfxFaultDisarm();
            SCOPED_TRACE(std::string("after step \"") + step.pszName + "\"");
            CheckWorld(w);
            // Stops at the first step that shows damage, so the trace names where it appeared; the
            // databases are still released below.
            if (::testing::Test::HasFailure())
                break;
            if (eMode == EMode::kFromThenOn)
                arm(0);
        }
    }
    AfxFaultDisarm();
    CheckWorld(w);
    // A run in which the fault was reached may report errors on release; one without a hit has no
    // excuse.
    ReleaseAll(w, !result.bHit);
    return result;
}

TEST(AllocationSweep, ScriptRunsCleanWithoutFaults)
{
    // A negative n arms nothing, so the mode and kind given here have no effect.
    const SRunResult result = RunScript(-1, EMode::kOnce, AFX_FAULT_MEMORY);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(result.failedSteps.empty()) << "first failed step: " << result.failedSteps.front();
}

struct SSweepCase {
    const char* pszName;
    EMode eMode;
    AFX_FAULT eKind;
};

// Found by GoogleTest through argument lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const SSweepCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class AllocationSweep : public ::testing::TestWithParam<SSweepCase> {};

// Every fault point of the script, for one mode and kind.
TEST_P(AllocationSweep, EveryFaultPointLeavesTheDatabasesWhole)
{
    const SSweepCase& c = GetParam();
    long nPoints = 0;
    // The sweep ends at the first n the script does not reach. The limit only keeps a script whose
    // allocations never run out from looping for ever.
    for (long n = 0; n < 100000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        const SRunResult result = RunScript(n, c.eMode, c.eKind);
        if (!result.bHit)
            break;
        ++nPoints;
        if (::testing::Test::HasFailure())
            break;   // one broken fault point is enough to look at
    }
    // Guards against a hollow pass: if the fault control counted no allocations, the loop would
    // end at n = 0 and no check would have followed a fault.
    EXPECT_GT(nPoints, 100);
    RecordProperty("fault_points", static_cast<int>(nPoints));
    std::printf("[ sweep    ] %s: %ld fault points reached\n", c.pszName, nPoints);
#ifdef KTRAN_SWEEP_LSAN
    // This form of the check reports leaks without ending the process, so the remaining sweeps
    // still run.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the sweep leaked";
#endif
}

const SSweepCase kSweeps[] = {
    {"OnceMemory", EMode::kOnce, AFX_FAULT_MEMORY},
    {"OnceOther", EMode::kOnce, AFX_FAULT_OTHER},
    {"FromThenOnMemory", EMode::kFromThenOn, AFX_FAULT_MEMORY},
    {"FromThenOnOther", EMode::kFromThenOn, AFX_FAULT_OTHER},
};

INSTANTIATE_TEST_SUITE_P(Kinds, AllocationSweep, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<SSweepCase>& info) {
                             // The name becomes the last part of the test name, so each must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.pszName);
                         });

}  // namespace

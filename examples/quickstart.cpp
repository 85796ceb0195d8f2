// Pairs the records of two copies of a small address book: the smallest
// complete use of the database API.
//
// Each copy goes into a database of its own. The second database shares the
// first one's schema, which is what lets the first one compare its records
// field by field with the second one's.
#include <cstdio>

#include "KTranDB.h"
#include "kvUtil.h"

namespace {

struct CContact {
    const char* pszId;
    const char* pszName;
    const char* pszPhone;
};

// Stops the program with the database's reason when an operation fails.
bool Check(KRETURNCODE eResult, const char* pszWhat)
{
    if (eResult == KRC_OK)
        return true;
    std::fprintf(stderr, "quickstart: %s failed (result %d, error 0x%04X)\n", pszWhat, static_cast<int>(eResult),
                 GetLastKestError());
    return false;
}

bool AddContacts(CKTranDB* pDB, const CContact* pContacts, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        CKTranRec* pRecord = nullptr;
        if (!Check(pDB->AddNew(pContacts[i].pszId, pRecord), "AddNew") ||
            !Check(pRecord->SetField("name", pContacts[i].pszName), "SetField name") ||
            !Check(pRecord->SetField("phone", pContacts[i].pszPhone), "SetField phone"))
            return false;
    }
    return true;
}

bool DefineSchema(CKTranDB* pDB)
{
    // The phone number carries "no compare": with exclusion on, two records
    // pair on their names alone.
    return Check(pDB->AddField("name", "Name", KFT_STRING, 100, 0), "AddField name") &&
           Check(pDB->AddField("phone", "Phone", KFT_STRING, 101 | KFF_NO_COMPARE, 1), "AddField phone");
}

// For every record of B, prints its id and the id of the equal record of A.
bool PrintPairs(CKTranDB* pA, CKTranDB* pB)
{
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = pB->MoveFirst(pRecord); eMove == KRC_OK; eMove = pB->MoveNext(pRecord)) {
        const char* pszB = nullptr;
        const char* pszA = "-";
        CKTranRec* pMatch = nullptr;
        if (!Check(pRecord->GetRecordId(pszB), "GetRecordId"))
            return false;
        const KRETURNCODE eMatch = pA->GetMatchingRecord(pRecord, pMatch);
        if (eMatch == KRC_OK && !Check(pMatch->GetRecordId(pszA), "GetRecordId"))
            return false;
        if (eMatch != KRC_OK && eMatch != KRC_NODATA)
            return Check(eMatch, "GetMatchingRecord");
        std::printf("%s\t%s\n", pszB, pszA);
    }
    return true;
}

const CContact g_aCopyA[] = {
    {"a1", "O'Brien, Pat", "555-0100"},
    {"a2", "Ana Souza", "555-0101"},
};

const CContact g_aCopyB[] = {
    {"b1", "ana souza", "(555) 0101"},
    {"b2", "Pat OBrien", "555-0100"},
    {"b3", "obrien pat", "555 0100"},
};

} // namespace

int main()
{
    CKTranDB* pA = nullptr;
    CKTranDB* pB = nullptr;
    const CMapStringToPtr* pFieldMap = nullptr;
    bool bOk = Check(AllocCKTranDB(pA, 1, 1), "AllocCKTranDB") && Check(pA->Open(), "Open") && DefineSchema(pA) &&
               AddContacts(pA, g_aCopyA, 2) && Check(pA->GetFieldTemplateMap(pFieldMap), "GetFieldTemplateMap") &&
               Check(AllocCKTranDB(pB, 1, pFieldMap, 1), "AllocCKTranDB") && Check(pB->Open(), "Open") &&
               AddContacts(pB, g_aCopyB, 3) && PrintPairs(pA, pB);

    // B uses A's field map, so it goes first.
    if (pB != nullptr)
        FreeCKTranDB(pB);
    if (pA != nullptr)
        FreeCKTranDB(pA);
    return bOk ? 0 : 1;
}

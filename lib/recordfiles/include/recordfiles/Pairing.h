// Pairing two record files: each record of B asked for its twin in A
// through the module's GetMatchingRecord, the step that pair and diff share.
#ifndef RECORDFILES_PAIRING_H
#define RECORDFILES_PAIRING_H

#include <string>
#include <vector>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// One record of B and what it paired with.
struct CPair {
    std::string strB;
    std::string strA;   // the matching record of A
    bool bPaired = false;
    std::string strClosestJson;   // under --explain, for the json format: why it has no twin
};

struct CPairing {
    std::vector<CPair> pairs;   // one per record of B, in B's order
    long nRecordsA = 0;
    long nRecordsB = 0;
    long nClaimedTwice = 0;            // records of A that more than one record of B pairs with
    std::vector<std::string> unpairedA;   // A's records no record of B pairs with, in A's order (bListUnpairedA)
};

struct CPairRequest {
    const CSchema& schema;
    const std::string& strPathA;
    const std::string& strPathB;
    const CInputOptions& input;
    bool bShowProgress = false;
    bool bListUnpairedA = false;
    CLoadedRecords* pValuesA = nullptr;   // when given, receive the values as written
    CLoadedRecords* pValuesB = nullptr;
};

// Loads A whole, then pairs each record of B as it is read and lets it go,
// so that B is never held whole. Throws CKtranError for anything either
// file gets wrong and for a refusal of the database.
CPairing PairFiles(const CPairRequest& request);

// "4 records", "1 record".
std::string Counted(long nCount, const char* pszNoun);

#endif

// Loading two files into databases and asking the database, for each
// record of B, for its twin in A: the step that pair and diff share.
#ifndef KTRAN_TOOL_PAIRING_H
#define KTRAN_TOOL_PAIRING_H

#include <string>
#include <vector>

#include "InputOptions.h"
#include "LoadedRecords.h"
#include "PairOutput.h"
#include "Schema.h"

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

CPairing PairFiles(const CPairRequest& request);

// "4 records", "1 record".
std::string Counted(long nCount, const char* pszNoun);

#endif

#include "Pairing.h"

#include <algorithm>
#include <functional>

#include "Database.h"
#include "KtranError.h"
#include "Progress.h"
#include "RecordLoader.h"

namespace {

// The record of A that each paired record of B paired with, one entry per
// pair; sorted once pairing is done, so that the claims on one record lie
// together. A million pairs cost one array, not a million map nodes.
using CClaims = std::vector<CKTranRec*>;

// The records of A that more than one record of B paired with.
long ClaimedTwice(const CClaims& claims)
{
    long nTwice = 0;
    for (size_t i = 0; i < claims.size();) {
        size_t nEnd = i + 1;
        while (nEnd < claims.size() && claims[nEnd] == claims[i])
            ++nEnd;
        nTwice += nEnd - i > 1 ? 1 : 0;
        i = nEnd;
    }
    return nTwice;
}

std::vector<CPair> PairRecords(CDatabase& dbA, CDatabase& dbB, const std::string& strPathB, CProgress& progress,
                               CClaims& claims)
{
    const long nTotal = dbB.Db().GetRecordCount();
    const std::string strTask = "pairing " + strPathB;
    std::vector<CPair> pairs;
    pairs.reserve(static_cast<size_t>(nTotal));
    claims.reserve(static_cast<size_t>(nTotal));
    // B's records lie in its record list in the order they were added, which
    // is file order.
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = dbB.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = dbB.Db().MoveNext(pRecord)) {
        CPair pair;
        pair.strB = CDatabase::RecordId(*pRecord);
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE eMatch = dbA.Db().GetMatchingRecord(pRecord, pMatch);
        if (eMatch != KRC_NODATA)
            CheckResult(eMatch, "pairing record '" + pair.strB + "'");
        pair.bPaired = eMatch == KRC_OK;
        if (pair.bPaired) {
            pair.strA = CDatabase::RecordId(*pMatch);
            claims.push_back(pMatch);
        }
        pairs.push_back(pair);
        progress.Step(strTask, static_cast<long>(pairs.size()), nTotal);
    }
    progress.Clear();
    std::sort(claims.begin(), claims.end(), std::less<CKTranRec*>());
    return pairs;
}

std::vector<std::string> UnpairedRecords(CDatabase& db, const CClaims& claims)
{
    std::vector<std::string> ids;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord))
        if (!std::binary_search(claims.begin(), claims.end(), pRecord, std::less<CKTranRec*>()))
            ids.push_back(CDatabase::RecordId(*pRecord));
    return ids;
}

} // namespace

std::string Counted(long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}

CPairing PairFiles(const CPairRequest& request)
{
    CProgress progress(request.bShowProgress);
    // Declared in this order so that B, which uses A's field map, is
    // released first.
    CDatabase dbA(request.schema);
    LoadRecords(dbA, request.schema, request.strPathA, progress, request.input, request.pValuesA);
    CDatabase dbB(request.schema, dbA);
    LoadRecords(dbB, request.schema, request.strPathB, progress, request.input, request.pValuesB);

    CPairing pairing;
    CClaims claims;
    pairing.pairs = PairRecords(dbA, dbB, request.strPathB, progress, claims);
    pairing.nRecordsA = dbA.Db().GetRecordCount();
    pairing.nRecordsB = dbB.Db().GetRecordCount();
    pairing.nClaimedTwice = ClaimedTwice(claims);
    if (request.bListUnpairedA)
        pairing.unpairedA = UnpairedRecords(dbA, claims);
    return pairing;
}

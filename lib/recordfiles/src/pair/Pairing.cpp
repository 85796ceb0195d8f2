#include "recordfiles/Pairing.h"

#include <algorithm>
#include <functional>

#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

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

// Pairs each record of B as the loader hands it over, then takes it out of
// B again: a record of B is compared once, right after it is read, so B
// never has to be held whole. The loader keeps B's ids to refuse a
// duplicate, as the database would have.
class CPairer {
public:
    CPairer(CDatabase& dbA, CDatabase& dbB, CPairing& pairing, CClaims& claims)
        : m_dbA(dbA), m_dbB(dbB), m_pairing(pairing), m_claims(claims)
    {
    }

    void operator()(CKTranRec& record)
    {
        CPair pair;
        pair.strB = CDatabase::RecordId(record);
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE eMatch = m_dbA.Db().GetMatchingRecord(&record, pMatch);
        if (eMatch != KRC_NODATA)
            CheckResult(eMatch, "pairing record '" + pair.strB + "'");
        pair.bPaired = eMatch == KRC_OK;
        if (pair.bPaired) {
            pair.strA = CDatabase::RecordId(*pMatch);
            m_claims.push_back(pMatch);
        }
        m_pairing.pairs.push_back(std::move(pair));
        // The record just added is the cursor's, and the only one.
        const KRETURNCODE eDelete = m_dbB.Db().DeleteCurrentRecord();
        if (eDelete != KRC_EOF)
            CheckResult(eDelete, "releasing record '" + m_pairing.pairs.back().strB + "'");
    }

private:
    CDatabase& m_dbA;
    CDatabase& m_dbB;
    CPairing& m_pairing;
    CClaims& m_claims;
};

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
    CPairing pairing;
    CClaims claims;
    const CRecordHandler pair = CPairer(dbA, dbB, pairing, claims);
    CLoadOptions load;
    load.strTask = "pairing " + request.strPathB;
    load.pValues = request.pValuesB;
    load.pOnRecord = &pair;
    LoadRecords(dbB, request.schema, request.strPathB, progress, request.input, load);
    std::sort(claims.begin(), claims.end(), std::less<CKTranRec*>());
    pairing.nRecordsA = dbA.Db().GetRecordCount();
    pairing.nRecordsB = static_cast<long>(pairing.pairs.size());
    pairing.nClaimedTwice = ClaimedTwice(claims);
    if (request.bListUnpairedA)
        pairing.unpairedA = UnpairedRecords(dbA, claims);
    return pairing;
}

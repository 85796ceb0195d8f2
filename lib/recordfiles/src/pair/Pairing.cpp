#include "recordfiles/Pairing.h"

#include <algorithm>
#include <cstdint>

#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

namespace {

// How many records of B paired with each record of A, by its place in A's
// order, counting up to two: a byte per record of A, however many pairs.
using CClaims = std::vector<std::uint8_t>;

// Numbers A's records in list order, which is the order their source added
// them in, so that a twin found leads back to its place. Gives the count.
size_t NumberRecords(CDatabase& db)
{
    size_t nRecords = 0;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord))
        pRecord->SetUserData(static_cast<unsigned long>(nRecords++));
    return nRecords;
}

// Pairs each record of B as its source hands it over, then takes it out of
// B again: a record of B is compared once, right after it is stored, so B
// never has to be held whole.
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
            pair.nA = pMatch->GetUserData();
            std::uint8_t& nClaims = m_claims[pair.nA];
            nClaims = static_cast<std::uint8_t>(std::min(nClaims + 1, 2));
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
        if (claims[pRecord->GetUserData()] == 0)
            ids.push_back(CDatabase::RecordId(*pRecord));
    return ids;
}

} // namespace

std::string Counted(long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}

CPairing PairSources(const CSchema& schema, CRecordSource& sourceA, CRecordSource& sourceB, bool bListUnpairedA)
{
    // Declared in this order so that B, which uses A's field map, is
    // released first.
    CDatabase dbA(schema);
    sourceA.Load(dbA, nullptr);
    CClaims claims(NumberRecords(dbA), 0);
    CDatabase dbB(schema, dbA);
    CPairing pairing;
    const CRecordHandler pair = CPairer(dbA, dbB, pairing, claims);
    sourceB.Load(dbB, &pair);
    pairing.nRecordsA = dbA.Db().GetRecordCount();
    pairing.nRecordsB = static_cast<long>(pairing.pairs.size());
    pairing.nSkippedA = sourceA.Skipped();
    pairing.nSkippedB = sourceB.Skipped();
    pairing.nClaimedTwice = static_cast<long>(std::count(claims.begin(), claims.end(), std::uint8_t{2}));
    if (bListUnpairedA)
        pairing.unpairedA = UnpairedRecords(dbA, claims);
    return pairing;
}

std::vector<long> TwinsOf(const CPairing& pairing)
{
    std::vector<long> twins;
    twins.reserve(pairing.pairs.size());
    for (const CPair& pair : pairing.pairs)
        twins.push_back(pair.bPaired ? static_cast<long>(pair.nA) : -1L);
    return twins;
}

CPairing PairFiles(const CPairRequest& request)
{
    CProgress progress(request.bShowProgress);
    CFileSource sourceA(request.schema, request.strPathA, request.input, progress, request.pValuesA);
    CFileSource sourceB(request.schema, request.strPathB, request.input, progress, request.pValuesB,
                        "pairing " + request.strPathB);
    return PairSources(request.schema, sourceA, sourceB, request.bListUnpairedA);
}

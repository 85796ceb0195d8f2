#include "recordfiles/Pairing.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "pair/Claims.h"
#include "pair/ThreadedPairing.h"
#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

namespace {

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
        CKTranRec* pMatch = TwinOf(m_dbA, record, pair.strB);
        pair.bPaired = pMatch != nullptr;
        if (pair.bPaired) {
            pair.strA = CDatabase::RecordId(*pMatch);
            pair.nA = pMatch->GetUserData();
            Claim(m_claims, pair.nA);
        }
        m_pairing.pairs.push_back(std::move(pair));
        // The record just added is the cursor's, and the only one.
        ReleaseCurrent(m_dbB, m_pairing.pairs.back().strB);
    }

private:
    CDatabase& m_dbA;
    CDatabase& m_dbB;
    CPairing& m_pairing;
    CClaims& m_claims;
};

// Both sources whole: the records of B whose identity a record of A also
// carries pair with it, and leave A's database; the rest of B pairs by
// content, in B's order.
void PairByIdentity(CDatabase& dbA, CRecordSource& sourceB, CDatabase& dbB, const std::vector<std::string>& identitiesA,
                    CPairing& pairing, CClaims& claims)
{
    std::vector<std::string> identitiesB;
    sourceB.LoadIdentified(dbB, identitiesB);

    std::unordered_map<std::string, size_t> heldByA;   // identity -> place in A's order, the first holder's
    std::vector<std::string> idsA;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = dbA.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = dbA.Db().MoveNext(pRecord)) {
        const size_t nA = pRecord->GetUserData();
        idsA.push_back(CDatabase::RecordId(*pRecord));
        if (nA < identitiesA.size() && !identitiesA[nA].empty())
            heldByA.emplace(identitiesA[nA], nA);
    }

    std::vector<CKTranRec*> recordsB;
    for (KRETURNCODE eMove = dbB.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = dbB.Db().MoveNext(pRecord))
        recordsB.push_back(pRecord);
    pairing.pairs.resize(recordsB.size());
    std::vector<size_t> takenA;
    for (size_t nB = 0; nB < recordsB.size(); ++nB) {
        CPair& pair = pairing.pairs[nB];
        pair.strB = CDatabase::RecordId(*recordsB[nB]);
        if (nB >= identitiesB.size() || identitiesB[nB].empty())
            continue;
        const auto it = heldByA.find(identitiesB[nB]);
        if (it == heldByA.end())
            continue;
        pair.bPaired = pair.bByIdentity = true;
        pair.nA = it->second;
        pair.strA = idsA[it->second];
        takenA.push_back(it->second);
        heldByA.erase(it);   // an identity is held once on each side
        Claim(claims, pair.nA);
    }
    // A's records an identity took are offered to no other record of B.
    for (size_t nA : takenA) {
        CKTranRec* pTaken = nullptr;
        CheckResult(dbA.Db().GoToRecord(idsA[nA].c_str(), pTaken), "finding record '" + idsA[nA] + "'");
        ReleaseCurrent(dbA, idsA[nA]);
    }
    for (size_t nB = 0; nB < recordsB.size(); ++nB) {
        CPair& pair = pairing.pairs[nB];
        if (pair.bPaired)
            continue;
        CKTranRec* pMatch = TwinOf(dbA, *recordsB[nB], pair.strB);
        pair.bPaired = pMatch != nullptr;
        if (pair.bPaired) {
            pair.strA = CDatabase::RecordId(*pMatch);
            pair.nA = pMatch->GetUserData();
            Claim(claims, pair.nA);
        }
    }
}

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

CPairing PairSources(const CSchema& schema, CRecordSource& sourceA, CRecordSource& sourceB, bool bListUnpairedA,
                     bool bByIdentity)
{
    // Declared in this order so that B, which uses A's field map, is
    // released first.
    CDatabase dbA(schema);
    std::vector<std::string> identitiesA;
    if (bByIdentity)
        sourceA.LoadIdentified(dbA, identitiesA);
    else
        sourceA.Load(dbA, nullptr);
    CClaims claims(NumberRecords(dbA), 0);
    CDatabase dbB(schema, dbA);
    CPairing pairing;
    pairing.nRecordsA = dbA.Db().GetRecordCount();
    if (bByIdentity) {
        PairByIdentity(dbA, sourceB, dbB, identitiesA, pairing, claims);
    } else {
        const CRecordHandler pair = CPairer(dbA, dbB, pairing, claims);
        sourceB.Load(dbB, &pair);
    }
    pairing.nRecordsB = static_cast<long>(pairing.pairs.size());
    pairing.nSkippedA = sourceA.Skipped();
    pairing.nSkippedB = sourceB.Skipped();
    pairing.nClaimedTwice = static_cast<long>(std::count(claims.begin(), claims.end(), std::uint8_t{2}));
    if (bListUnpairedA)
        pairing.unpairedA = UnpairedRecords(dbA, claims);
    return pairing;
}

bool PairsByIdentity(EPairBy ePairBy, EInputFormat eFormatA)
{
    if (ePairBy != EPairBy::eAuto)
        return ePairBy == EPairBy::eIdentity;
    return eFormatA == EInputFormat::eVcard || eFormatA == EInputFormat::eIcal;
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
    if (request.nThreads > 1)
        return PairFilesThreaded(request, request.nThreads);
    CProgress progress(request.bShowProgress);
    CFileSource sourceA(request.schema, request.strPathA, request.input, progress, request.pValuesA);
    CFileSource sourceB(request.schema, request.strPathB, request.InputB(), progress, request.pValuesB,
                        "pairing " + request.strPathB);
    sourceA.KeepIn(request.pStoreA);
    sourceB.KeepIn(request.pStoreB);
    return PairSources(request.schema, sourceA, sourceB, request.bListUnpairedA, request.bByIdentity);
}

#include "recordfiles/Dedupe.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "recordfiles/Error.h"

namespace {

// The records in list order, each numbered by its place in its user data so
// that a match leads back to it.
std::vector<CKTranRec*> NumberedRecords(CDatabase& db)
{
    std::vector<CKTranRec*> records;
    records.reserve(static_cast<size_t>(db.Db().GetRecordCount()));
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord)) {
        pRecord->SetUserData(static_cast<unsigned long>(records.size()));
        records.push_back(pRecord);
    }
    return records;
}

// The identity a record given none would have claimed: its id without a
// trailing "#N" (N from 2), as the readers of address books and calendars
// name a second record with an identity that an earlier one holds. Empty
// when the id has no such ending.
std::string ClaimedIdentity(const std::string& strId)
{
    const size_t nHash = strId.rfind('#');
    if (nHash == std::string::npos || nHash == 0 || nHash + 1 == strId.size())
        return std::string();
    for (size_t i = nHash + 1; i < strId.size(); ++i)
        if (strId[i] < '0' || strId[i] > '9')
            return std::string();
    return strId.substr(0, nHash);
}

// Identity first: the first earlier record with the same identity, or -1.
// A record with an identity of its own that none before it holds becomes
// its holder.
class CIdentityTwins {
public:
    explicit CIdentityTwins(std::vector<std::string> identities) : m_identities(std::move(identities))
    {
        m_holders.reserve(m_identities.size());
    }

    long TwinOf(size_t nRecord, const std::string& strId)
    {
        const bool bOwn = nRecord < m_identities.size() && !m_identities[nRecord].empty();
        const std::string strIdentity = bOwn ? m_identities[nRecord] : ClaimedIdentity(strId);
        if (strIdentity.empty())
            return -1;
        const auto it = m_holders.find(strIdentity);
        if (it != m_holders.end())
            return static_cast<long>(it->second);
        if (bOwn)
            m_holders.emplace(strIdentity, nRecord);
        return -1;
    }

private:
    std::vector<std::string> m_identities;
    std::unordered_map<std::string, size_t> m_holders;   // identity -> its first holder's place
};

// The database's first match for the record, when it comes before it.
long ContentTwinOf(CDatabase& db, CKTranRec& record, size_t nRecord, const std::string& strId)
{
    CKTranRec* pMatch = nullptr;
    const KRETURNCODE eMatch = db.Db().GetMatchingRecord(&record, pMatch);
    if (eMatch == KRC_NODATA)
        return -1;
    CheckResult(eMatch, "matching record '" + strId + "'");
    const size_t nMatch = pMatch->GetUserData();
    return nMatch < nRecord ? static_cast<long>(nMatch) : -1;
}

} // namespace

CDedupe DedupeSource(const CSchema& schema, CRecordSource& source, bool bByIdentity, CProgress* pProgress)
{
    CDatabase db(schema);
    std::vector<std::string> identities;
    if (bByIdentity)
        source.LoadIdentified(db, identities);
    else
        source.Load(db, nullptr);
    const std::vector<CKTranRec*> records = NumberedRecords(db);
    CIdentityTwins identityTwins(std::move(identities));

    CDedupe dedupe;
    dedupe.records.resize(records.size());
    std::vector<bool> leads(records.size(), false);
    const std::string strTask = "finding duplicates";
    for (size_t nRecord = 0; nRecord < records.size(); ++nRecord) {
        if (pProgress != nullptr)
            pProgress->Step(strTask, static_cast<long>(nRecord) + 1, static_cast<long>(records.size()));
        CDedupeRecord& entry = dedupe.records[nRecord];
        entry.strId = CDatabase::RecordId(*records[nRecord]);
        if (bByIdentity)
            entry.nTwin = identityTwins.TwinOf(nRecord, entry.strId);
        entry.bByIdentity = entry.nTwin >= 0;
        if (entry.nTwin < 0)
            entry.nTwin = ContentTwinOf(db, *records[nRecord], nRecord, entry.strId);
        if (entry.nTwin < 0)
            continue;
        // The twin comes first, so its own leader is already known.
        const long nTwinLeader = dedupe.records[static_cast<size_t>(entry.nTwin)].nLeader;
        entry.nLeader = nTwinLeader >= 0 ? nTwinLeader : entry.nTwin;
        ++dedupe.nDuplicates;
        if (!leads[static_cast<size_t>(entry.nLeader)]) {
            leads[static_cast<size_t>(entry.nLeader)] = true;
            ++dedupe.nGroups;
        }
    }
    if (pProgress != nullptr)
        pProgress->Clear();
    dedupe.nSkipped = source.Skipped();
    return dedupe;
}

CDedupe DedupeFile(const CDedupeRequest& request)
{
    CProgress progress(request.bShowProgress);
    CFileSource source(request.schema, request.strPath, request.input, progress, request.pValues);
    return DedupeSource(request.schema, source, request.bByIdentity, &progress);
}

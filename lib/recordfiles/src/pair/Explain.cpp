#include "recordfiles/Diff.h"

#include <algorithm>

#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

CExplainIndex::CExplainIndex(const CSchema& schema, const CLoadedRecords& recordsA)
    : m_schema(schema), m_recordsA(recordsA)
{
    const std::vector<bool> compared = ComparedFields(schema);
    for (size_t nField = 0; nField < compared.size(); ++nField)
        if (compared[nField])
            m_compared.push_back(nField);
    m_keysA.resize(m_compared.size());
    m_postings.resize(m_compared.size());
    for (size_t c = 0; c < m_compared.size(); ++c) {
        const CFieldDef& field = schema.fields[m_compared[c]];
        m_keysA[c].resize(recordsA.size());
        for (size_t nA = 0; nA < recordsA.size(); ++nA) {
            const CLoadedValue& value = recordsA[nA].values[m_compared[c]];
            if (!value.bPresent)
                continue;
            m_keysA[c][nA] = MatchingKey(field, value);
            std::vector<size_t>& posting = m_postings[c][m_keysA[c][nA]];
            if (posting.size() < g_nPostingCap)
                posting.push_back(nA);
        }
    }
}

size_t CExplainIndex::Agreeing(const CLoadedRecord& b, const std::vector<std::string>& keysB, size_t nA) const
{
    size_t nAgreeing = 0;
    for (size_t c = 0; c < m_compared.size(); ++c) {
        const size_t nField = m_compared[c];
        if (MatchingValues(m_schema.fields[nField], m_recordsA[nA].values[nField], m_keysA[c][nA], b.values[nField],
                           keysB[c]))
            ++nAgreeing;
    }
    return nAgreeing;
}

CClosest CExplainIndex::Closest(const CLoadedRecord& b) const
{
    CClosest closest;
    closest.nCompared = m_compared.size();
    if (m_recordsA.empty())
        return closest;
    std::vector<std::string> keysB(m_compared.size());
    std::vector<size_t> candidates;
    for (size_t c = 0; c < m_compared.size(); ++c) {
        const CLoadedValue& value = b.values[m_compared[c]];
        if (!value.bPresent)
            continue;
        keysB[c] = MatchingKey(m_schema.fields[m_compared[c]], value);
        const auto it = m_postings[c].find(keysB[c]);
        if (it != m_postings[c].end())
            candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
    // With no value in common every record agrees on nothing, and the
    // first one is the earliest of them.
    candidates.push_back(0);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    closest.bFound = true;
    closest.nA = candidates.front();
    closest.nAgreeing = Agreeing(b, keysB, closest.nA);
    for (size_t nA : candidates) {
        const size_t nAgreeing = Agreeing(b, keysB, nA);
        if (nAgreeing > closest.nAgreeing) {
            closest.nA = nA;
            closest.nAgreeing = nAgreeing;
        }
    }
    for (size_t nField : m_compared) {
        const CLoadedValue& a = m_recordsA[closest.nA].values[nField];
        std::string strWhy = MismatchReason(m_schema.fields[nField], a, b.values[nField]);
        if (!strWhy.empty())
            closest.mismatches.push_back(CFieldMismatch{nField, std::move(strWhy)});
    }
    return closest;
}

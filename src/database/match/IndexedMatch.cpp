// Answering a match through the match index, with everything the scan would
// show: the same record, the same reads of loud records in the same order
// (so the same calls, log lines and last-error codes), and the given
// record's field walk left where the scan's last comparison leaves it.
#include "KTranDB.h"

#include "database/match/ComparedCodes.h"
#include "database/match/MatchIndex.h"
#include "KTemplateMap.h"
#include "database/StoreCommon.h"

namespace {

// The last record of the list, where a scan that finds nothing makes its
// last comparison.
CKTranRec* LastRecord(const CPtrList& records)
{
    for (POSITION pos = records.GetTailPosition(); pos != nullptr;) {
        CKTranRec* pRecord = static_cast<CKTranRec*>(records.GetPrev(pos));
        if (pRecord != nullptr)
            return pRecord;
    }
    return nullptr;
}

// The fields a comparison with the given record reads: walked in step over
// the given record's map (whose flags decide) and this schema (whose slots
// the index reads), as the compatibility test has just checked they can be.
// False when the two walks do not keep in step after all.
bool CollectComparedFields(const CMapStringToPtr& givenMap, const CMapStringToPtr& schema,
                           const CMapPtrToPtr& excluded, const CMapPtrToPtr& included,
                           KMatchVector<CMatchField>& fields, KMatchVector<int>& givenSlots)
{
    fields.clear();
    givenSlots.clear();
    const int bRestricted = !included.IsEmpty();
    POSITION posGiven = givenMap.GetStartPosition();
    for (POSITION pos = schema.GetStartPosition(); pos != nullptr;) {
        if (posGiven == nullptr)
            return false;
        const char* pszId = nullptr;
        const char* pszGivenId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(schema, pos, pszId);
        const tagKTRANFIELDTEMPLATE* pGiven = KNextTemplate(givenMap, posGiven, pszGivenId);
        if (pTemplate == nullptr || pGiven == nullptr)
            return false;
        const std::uint32_t dwCode = pGiven->dwFlags & KFF_CODE_MASK;
        if (!KIsComparedCode(excluded, included, bRestricted, dwCode))
            continue;
        fields.push_back(CMatchField{pTemplate->nIndex, pTemplate->eType});
        givenSlots.push_back(pGiven->nIndex);
    }
    return true;
}

// Whether each compared field is under the subject code in the given
// record's map, where its "" equals no "": the same walk, asked only for a
// given record with values of the empty family. pStrict has room for every
// compared field, which the walk has just collected.
void NoteStrictFields(const CMapStringToPtr& givenMap, const CMapStringToPtr& schema, const CMapPtrToPtr& excluded,
                      const CMapPtrToPtr& included, std::uint8_t* pStrict)
{
    const int bRestricted = !included.IsEmpty();
    POSITION posGiven = givenMap.GetStartPosition();
    for (POSITION pos = schema.GetStartPosition(); pos != nullptr && posGiven != nullptr;) {
        const char* pszId = nullptr;
        const char* pszGivenId = nullptr;
        KNextTemplate(schema, pos, pszId);
        const tagKTRANFIELDTEMPLATE* pGiven = KNextTemplate(givenMap, posGiven, pszGivenId);
        if (pGiven == nullptr)
            return;
        const std::uint32_t dwCode = pGiven->dwFlags & KFF_CODE_MASK;
        if (KIsComparedCode(excluded, included, bRestricted, dwCode))
            *pStrict++ = dwCode == g_wSubjectCode ? 1 : 0;
    }
}

}  // namespace

// 0 when the index cannot answer (the caller scans); otherwise rc and, on
// KRC_OK, pMatch hold the answer.
int CKTranDB::FindIndexedMatch(CKTranRec* pRecord, CKTranRec*& pMatch, KRETURNCODE& rc)
{
    CKMatchIndex* pState = m_pMatchIndex;
    // An empty list is the scan's quickest case; a loud given record reads
    // itself once per candidate, which only the scan does.
    if (pState == nullptr || m_pRecordList->IsEmpty() || CKMatchIndex::IsLoud(*pRecord, pRecord->GetFieldCount()))
        return 0;
    const CMapStringToPtr* pGivenMap = nullptr;
    pRecord->GetFieldTemplateMap(pGivenMap);
    if (pGivenMap == nullptr)
        return 0;

    KMatchVector<CMatchField>& fields = pState->QueryFields();
    KMatchVector<int>& givenSlots = pState->QuerySlots();
    try {
        if (!CollectComparedFields(*pGivenMap, *m_pFieldMap, m_ExcludedCodes, m_IncludedCodes, fields, givenSlots))
            return 0;
        // Comparing no field reads nothing and equals nothing: every
        // comparison of the scan is the same silent one.
        if (fields.empty()) {
            CKTranRec* pTail = LastRecord(*m_pRecordList);
            if (pTail != nullptr)
                IsEqual(pRecord, pTail);
            rc = KRC_NODATA;
            return 1;
        }
        if (!pState->Ready(fields, *m_pFieldMap, *m_pRecordList))
            return 0;
    } catch (CException* e) {
        // Out of memory (or any fault of the allocator) while building:
        // the scan gives the answer, and nothing is reported.
        e->Delete();
        pState->Drop();
        return 0;
    }

    // A given record without a value in some compared field (or with one
    // that equals nothing) can only be compared with the loud records. One
    // with a value of the empty family takes the groups it can equal.
    CMatchKey key{};
    std::uint8_t* pClasses = pState->QueryClasses().data();
    const bool bKeyed = pState->KeyOf(*pRecord, fields, givenSlots.data(), key, pClasses);
    CKMatchIndex::CCursor cursor{};
    if (bKeyed && !key.bOrdinary) {
        std::uint8_t* pStrict = pState->QueryStrict().data();
        NoteStrictFields(*pGivenMap, *m_pFieldMap, m_ExcludedCodes, m_IncludedCodes, pStrict);
        cursor = pState->BeginGroups(key, pClasses, pStrict);
    } else {
        cursor = pState->Begin(key.qwKey, bKeyed);
    }
    pState->Prefetch(cursor);
    CKTranRec* pLast = nullptr;
    for (CKTranRec* pCandidate = pState->Next(cursor); pCandidate != nullptr; pCandidate = pState->Next(cursor)) {
        pLast = pCandidate;
        // A loud candidate's comparison runs outside code, which may write,
        // add, delete or match in this database. The scan would go on over
        // the list as that code left it, from the node after the candidate,
        // so that node is noted first; the cursor is not used again.
        POSITION posAfter = nullptr;
        const bool bLoud = pState->IsLoudCandidate(*pCandidate);
        if (bLoud) {
            posAfter = KFindRecordNode(*m_pRecordList, *m_pRecordIdMap, CKMatchIndex::IdOf(*pCandidate), pCandidate);
            if (posAfter != nullptr)
                m_pRecordList->GetNext(posAfter);
        }
        const std::uint64_t nChanges = pState->Changes();
        if (IsEqual(pRecord, pCandidate)) {
            pMatch = pCandidate;
            rc = KRC_OK;
            return 1;
        }
        if (!bLoud) {
            pState->NoteMiss();
        } else if (pState->Changes() != nChanges) {
            rc = ScanFrom(posAfter, pRecord, pMatch);
            return 1;
        }
    }
    // The scan's last comparison was with the last record; where that one
    // was skipped here it is made now, silently, for the walk's sake.
    CKTranRec* pTail = LastRecord(*m_pRecordList);
    if (pTail != pLast && pTail != nullptr)
        IsEqual(pRecord, pTail);
    rc = KRC_NODATA;
    return 1;
}

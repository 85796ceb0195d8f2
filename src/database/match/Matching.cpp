// Finding the record that stands for the same item as a given record: the
// first record, in list order, whose compared fields all hold values equal
// to the given record's.
#include <cstdint>
#include <cstring>
#include <limits>

#include "KTranDB.h"

#include "database/match/ComparedCodes.h"
#include "KStrCmp.h"
#include "database/StoreCommon.h"
#include "KTemplateMap.h"

namespace {

// A copy of psz without the strip set, in a buffer of the utility library;
// null when the buffer or the strip fails.
char* StrippedCopy(const char* psz)
{
    const std::size_t nLength = std::strlen(psz);
    if (nLength >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    char* pszBuffer = nullptr;
    if (AllocKestString(pszBuffer, static_cast<int>(nLength + 1)) != KRC_OK)
        return nullptr;
    if (StripChars(psz, pszBuffer, g_szMatchStripSet) != KRC_OK)
        FreeKestString(pszBuffer);
    return pszBuffer;
}

int IsLenientlyEqual(const char* pszFirst, const char* pszSecond)
{
    char* pszA = StrippedCopy(pszFirst);
    char* pszB = pszA != nullptr ? StrippedCopy(pszSecond) : nullptr;
    const int bEqual = pszA != nullptr && pszB != nullptr && KStrEqualNoCase(pszA, pszB);
    FreeKestString(pszA);
    FreeKestString(pszB);
    return bEqual;
}

// The empty-string rule looks at the strings as given: for the strict code,
// "" against "" does not match, while "--" against "" does (they differ
// before stripping and only meet after it).
int AreStringsEqual(const char* pszFirst, const char* pszSecond, int bEmptyEqual)
{
    if (pszFirst == nullptr || pszSecond == nullptr) {
        const char* pszOther = pszFirst != nullptr ? pszFirst : pszSecond;
        return pszOther == nullptr || *pszOther == '\0';
    }
    if (KStrEqualNoCase(pszFirst, pszSecond))
        return bEmptyEqual || *pszFirst != '\0';
    return IsLenientlyEqual(pszFirst, pszSecond);
}

// A boolean is held zero-extended in the value's first 32-bit word, and the
// whole word is what counts.
std::uint32_t BooleanWord(const tagKFIELD& value)
{
    std::uint32_t dwWord = 0;
    std::memcpy(&dwWord, &value, sizeof dwWord);
    return dwWord;
}

}  // namespace

KRETURNCODE CKTranDB::GetMatchingRecord(CKTranRec* pRecord, CKTranRec*& pMatch)
{
    return FindMatch(pRecord, pMatch, 1);
}

// The index gives the scan's answer with the scan's side effects; the scan
// itself answers whenever the index cannot (a given record whose reads are
// not silent, no memory for the index), and tests ask it directly.
KRETURNCODE CKTranDB::FindMatch(CKTranRec* pRecord, CKTranRec*& pMatch, int bIndexed)
{
    if (!m_bOpen)
        return KRefuseClosedDb();
    if (pRecord == nullptr)
        return KFail(KERR_BAD_POINTER, "CKTranDB::GetMatchingRecord : Invalid record\n");
    if (!IsCompatibleRecord(pRecord))
        return KRC_NODATA;
    // Built at the first match that needs it, so that it sees the schema as
    // defined. A set that could not be built would let excluded fields into
    // the comparison, so its failure (already reported) ends the match.
    if (m_bExclusionRequested && !m_bExcludedBuilt) {
        const KRETURNCODE rc = BuildExcludedList(m_ExcludedCodes);
        if (rc != KRC_OK)
            return rc;
    }
    KRETURNCODE rc = KRC_NODATA;
    if (bIndexed && FindIndexedMatch(pRecord, pMatch, rc))
        return rc;
    return ScanForMatch(pRecord, pMatch);
}

// A walk of its own: neither the cursor nor the status walk moves. The
// given record is not skipped, so a record of this database finds itself
// unless an earlier record equals it.
KRETURNCODE CKTranDB::ScanForMatch(CKTranRec* pRecord, CKTranRec*& pMatch)
{
    return ScanFrom(m_pRecordList->GetHeadPosition(), pRecord, pMatch);
}

// The scan from one node of the record list on. The next node is taken
// before a candidate is compared, so a candidate whose comparison removes
// it from the list does not end the scan.
KRETURNCODE CKTranDB::ScanFrom(POSITION pos, CKTranRec* pRecord, CKTranRec*& pMatch)
{
    while (pos != nullptr) {
        CKTranRec* pCandidate = static_cast<CKTranRec*>(m_pRecordList->GetNext(pos));
        if (pCandidate != nullptr && IsEqual(pRecord, pCandidate)) {
            pMatch = pCandidate;
            return KRC_OK;
        }
    }
    return KRC_NODATA;
}

// The record's fields must be this schema's ids and types in this schema's
// order: the two walks are compared step by step, and both must end
// together. Flags, names and display orders do not count.
int CKTranDB::IsCompatibleRecord(CKTranRec* pRecord)
{
    CString strFieldId;
    CString strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wDisplayOrder = 0;
    KRETURNCODE rc = pRecord->GetFirstFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder);
    if (rc != KRC_OK)
        return 0;
    if (m_pFieldMap == nullptr || m_pFieldMap->IsEmpty())
        return 0;

    POSITION pos = m_pFieldMap->GetStartPosition();
    while (pos != nullptr) {
        const char* pszFieldId = nullptr;
        const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*m_pFieldMap, pos, pszFieldId);
        if (pTemplate == nullptr || !KStrEqual(pszFieldId, strFieldId) || pTemplate->eType != eType)
            return 0;
        rc = pRecord->GetNextFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder);
        if (pos != nullptr && rc != KRC_OK)
            return 0;   // the record has fewer fields
    }
    return rc == KRC_NODATA;   // and not more
}

// The fields are those of the first record's schema, looked up by id in the
// second; a compared field without a value in either record makes the
// records different. With no field compared at all, nothing is equal.
int CKTranDB::IsEqual(CKTranRec* pFirst, CKTranRec* pSecond)
{
    const int bRestricted = !m_IncludedCodes.IsEmpty();
    CString strFieldId;
    CString strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wDisplayOrder = 0;
    KRETURNCODE rc = pFirst->GetFirstFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder);
    if (rc != KRC_OK)
        return 0;

    int nCompared = 0;
    for (; rc == KRC_OK; rc = pFirst->GetNextFieldInfo(strFieldId, strName, eType, dwFlags, wDisplayOrder)) {
        const std::uint32_t dwCode = static_cast<std::uint32_t>(dwFlags) & KFF_CODE_MASK;
        if (!KIsComparedCode(m_ExcludedCodes, m_IncludedCodes, bRestricted, dwCode))
            continue;
        // One type variable for both reads: a recurring object answers
        // into it, and the comparison uses what it holds afterwards.
        KFIELDTYPE eValueType = eType;
        const tagKFIELD* pFirstValue = nullptr;
        const tagKFIELD* pSecondValue = nullptr;
        if (pFirst->GetField(strFieldId, eValueType, pFirstValue) != KRC_OK || pFirstValue == nullptr)
            return 0;
        if (pSecond->GetField(strFieldId, eValueType, pSecondValue) != KRC_OK || pSecondValue == nullptr)
            return 0;
        if (!IsEqual(eValueType, *pFirstValue, *pSecondValue, dwCode != g_wSubjectCode))
            return 0;
        ++nCompared;
    }
    return nCompared > 0;
}

// Numbers and dates compare exactly (another time of day is another date);
// binary values are never looked at, only their presence counts.
int CKTranDB::IsEqual(KFIELDTYPE eType, const tagKFIELD& first, const tagKFIELD& second, int bEmptyEqual)
{
    switch (eType) {
    case KFT_INTEGER:
        return first.nValue == second.nValue;
    case KFT_FLOAT:
        return first.dValue == second.dValue;
    case KFT_BOOLEAN:
        return BooleanWord(first) == BooleanWord(second);
    case KFT_STRING:
        return AreStringsEqual(first.pszValue, second.pszValue, bEmptyEqual);
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN:
        return first.dtValue == second.dtValue;
    case KFT_BINARY:
        return 1;
    default:
        return 0;
    }
}

// The two sets of field codes that select the fields taking part in a match.
#include <cstdint>

#include "KTranDB.h"

#include "KLog.h"
#include "KMatchRules.h"
#include "KTemplateMap.h"

namespace {

// A set holds codes as keys (the value is unused).
void* CodeKey(std::uint32_t dwCode)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(dwCode));
}

}  // namespace

// A set missing some codes would let fields into the comparison that must
// stay out, so a failed build leaves the set empty and unbuilt: the next
// match builds it again.
KRETURNCODE CKTranDB::BuildExcludedList(CMapPtrToPtr& codes)
{
    m_bExcludedBuilt = 1;
    try {
        for (std::uint32_t dwCode : g_awAlwaysExcludedCodes)
            codes.SetAt(CodeKey(dwCode), nullptr);
        POSITION pos = m_pFieldMap != nullptr ? m_pFieldMap->GetStartPosition() : nullptr;
        while (pos != nullptr) {
            const char* pszKey = nullptr;
            const tagKTRANFIELDTEMPLATE* pTemplate = KNextTemplate(*m_pFieldMap, pos, pszKey);
            if (pTemplate == nullptr || (pTemplate->dwFlags & KFF_NO_COMPARE) == 0)
                continue;
            const std::uint32_t dwCode = pTemplate->dwFlags & KFF_CODE_MASK;
            if (dwCode != g_wSubjectCode)
                codes.SetAt(CodeKey(dwCode), nullptr);
        }
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        codes.RemoveAll();
        m_bExcludedBuilt = 0;
        return KFail(KERR_LOW_MEMORY, "CKTranDB::BuildExcludedList - Low memory. Unable to allocate required memory\n");
    } catch (CException*) {
        codes.RemoveAll();
        m_bExcludedBuilt = 0;
        throw;
    }
}

// A failed insertion leaves the set empty, and an empty set restricts
// nothing: matching then compares every field that is not excluded.
KRETURNCODE CKTranDB::BuildIncludedList(CMapPtrToPtr& codes)
{
    try {
        codes.SetAt(CodeKey(g_wSubjectCode), nullptr);
        return KRC_OK;
    } catch (CMemoryException* e) {
        e->Delete();
        return KFail(KERR_LOW_MEMORY, "CKTranDB::BuildIncludedList - Low memory. Unable to allocate required memory\n");
    }
}

#include <atomic>
#include <cstring>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// A byte table rather than strchr: the set is searched once, not once per
// source byte, and bytes above 0x7F index it like any other.
struct CStripTable {
    unsigned char abStrip[256];
};

void BuildTable(const char* pszSet, CStripTable& table)
{
    std::memset(table.abStrip, 0, sizeof table.abStrip);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszSet); *p != 0; ++p)
        table.abStrip[*p] = 1;
}

// Callers strip with one set over and over (the module with its comparison
// set, twice per lenient comparison), and building the table costs more
// than stripping a short value. So the first set short enough to keep is
// remembered with its table (an empty set needs none); a later call whose
// set has the same text, not merely the same address, reads that table.
// Once published the entry never changes, so readers on any thread need no
// lock.
constexpr int g_nMaxRememberedSet = 63;
enum ESetState { eSetEmpty, eSetFilling, eSetReady };
std::atomic<int> g_nRememberedState{eSetEmpty};
char g_achRememberedSet[g_nMaxRememberedSet + 1];
CStripTable g_rememberedTable;

const CStripTable* FindRemembered(const char* pszSet)
{
    if (g_nRememberedState.load(std::memory_order_acquire) != eSetReady)
        return nullptr;
    return std::strcmp(pszSet, g_achRememberedSet) == 0 ? &g_rememberedTable : nullptr;
}

void Remember(const char* pszSet, const CStripTable& table)
{
    const std::size_t nLength = std::strlen(pszSet);
    if (nLength > g_nMaxRememberedSet)
        return;
    int nExpected = eSetEmpty;
    if (!g_nRememberedState.compare_exchange_strong(nExpected, eSetFilling, std::memory_order_relaxed))
        return;
    std::memcpy(g_achRememberedSet, pszSet, nLength + 1);
    g_rememberedTable = table;
    g_nRememberedState.store(eSetReady, std::memory_order_release);
}

// The output never runs ahead of the input, so a destination that is the
// source itself is stripped in place.
void StripWith(const CStripTable& table, const char* pszSrc, char* pszDst)
{
    char* pszOut = pszDst;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszSrc); *p != 0; ++p)
        if (table.abStrip[*p] == 0)
            *pszOut++ = static_cast<char>(*p);
    *pszOut = 0;
}

}  // namespace

KRETURNCODE StripChars(const char* pszSrc, char* pszDst, const char* pszSet)
{
    if (pszSrc == nullptr || pszDst == nullptr)
        return KvFail(KERR_UNKNOWN);
    if (pszSet == nullptr || *pszSet == 0) {   // nothing to strip: a copy
        std::memmove(pszDst, pszSrc, std::strlen(pszSrc) + 1);
        return KRC_OK;
    }

    // The table is complete before the first byte is written, so a set
    // that lies inside the destination is read whole.
    if (const CStripTable* pTable = FindRemembered(pszSet)) {
        StripWith(*pTable, pszSrc, pszDst);
        return KRC_OK;
    }
    CStripTable table;
    BuildTable(pszSet, table);
    Remember(pszSet, table);
    StripWith(table, pszSrc, pszDst);
    return KRC_OK;
}

// CMapStringToPtr: open-addressed slot table plus a doubly linked insertion
// chain.
//
// The chain gives enumeration in insertion order, so two maps filled by the
// same insertions enumerate alike; a position is an association, valid until
// that key is removed.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "afxcoll.h"
#include "AfxHash.h"

// The key's text follows the association in the same block: one allocation
// per key instead of two, and a lookup finds the text next to the hash it
// has just compared.
struct CMapStringToPtr::CAssoc {
    CAssoc* pPrevOrder;
    CAssoc* pNextOrder;
    void* value;
    std::uint32_t nHash;
    char achKey[4];   // the first bytes of the key; the rest follow

    const char* Key() const { return reinterpret_cast<const char*>(this) + offsetof(CAssoc, achKey); }

    // An association with the text of key copied in; links and value unset.
    static CAssoc* New(const char* key)
    {
        const std::size_t nKeyBytes = std::strlen(key) + 1;
        const std::size_t nBytes = std::max(sizeof(CAssoc), offsetof(CAssoc, achKey) + nKeyBytes);
        CAssoc* pAssoc = static_cast<CAssoc*>(AfxAllocMemory(nBytes));
        std::memcpy(reinterpret_cast<char*>(pAssoc) + offsetof(CAssoc, achKey), key, nKeyBytes);
        return pAssoc;
    }
};

// The block size is kept for the interface only: associations are allocated
// one at a time so that the memory checker sees each of them.
CMapStringToPtr::CMapStringToPtr(int nBlockSize)
    : m_pSlots(nullptr), m_nSlots(0), m_nCount(0),
      m_pFirst(nullptr), m_pLast(nullptr), m_nBlockSize(nBlockSize), m_pLastFound(nullptr)
{
    static_cast<void>(m_nBlockSize);   // kept, never read
}

CMapStringToPtr::~CMapStringToPtr()
{
    RemoveAll();
}

int CMapStringToPtr::Lookup(const char* key, void*& rValue) const
{
    if (key == nullptr)
        key = "";
    CAssoc* pAssoc = FindNearLast(key);
    if (pAssoc == nullptr) {
        std::uint32_t nSlot = 0;
        pAssoc = Find(key, afxhash::HashString(key), nSlot);
        if (pAssoc == nullptr)
            return 0;
        m_pLastFound.store(pAssoc, std::memory_order_relaxed);
    }
    rValue = pAssoc->value;
    return 1;
}

// Keys are unique, so an association whose text is the key is the one a
// hashed search would find.
CMapStringToPtr::CAssoc* CMapStringToPtr::FindNearLast(const char* key) const
{
    CAssoc* pLast = m_pLastFound.load(std::memory_order_relaxed);
    if (pLast == nullptr)
        return nullptr;
    CAssoc* pNext = pLast->pNextOrder;
    if (pNext != nullptr && std::strcmp(pNext->Key(), key) == 0) {
        m_pLastFound.store(pNext, std::memory_order_relaxed);
        return pNext;
    }
    return std::strcmp(pLast->Key(), key) == 0 ? pLast : nullptr;
}

void CMapStringToPtr::SetAt(const char* key, void* newValue)
{
    (*this)[key] = newValue;
}

void*& CMapStringToPtr::operator[](const char* key)
{
    if (key == nullptr)
        key = "";
    const std::uint32_t nHash = afxhash::HashString(key);
    std::uint32_t nSlot = 0;
    CAssoc* pAssoc = Find(key, nHash, nSlot);
    if (pAssoc == nullptr)
        pAssoc = Insert(key, nHash, nSlot, nullptr);
    return pAssoc->value;
}

int CMapStringToPtr::RemoveKey(const char* key)
{
    if (key == nullptr)
        key = "";
    std::uint32_t nSlot = 0;
    CAssoc* pAssoc = Find(key, afxhash::HashString(key), nSlot);
    if (pAssoc == nullptr)
        return 0;
    m_pLastFound.store(nullptr, std::memory_order_relaxed);
    afxhash::EmptySlot<CAssoc>(m_pSlots, m_nSlots, nSlot);
    afxhash::UnlinkFromOrder(m_pFirst, m_pLast, pAssoc);
    AfxFreeMemory(pAssoc);
    --m_nCount;
    return 1;
}

void CMapStringToPtr::RemoveAll()
{
    m_pLastFound.store(nullptr, std::memory_order_relaxed);
    CAssoc* pAssoc = m_pFirst;
    while (pAssoc != nullptr) {
        CAssoc* pNext = pAssoc->pNextOrder;
        AfxFreeMemory(pAssoc);
        pAssoc = pNext;
    }
    AfxFreeMemory(m_pSlots);
    m_pSlots = nullptr;
    m_nSlots = 0;
    m_nCount = 0;
    m_pFirst = m_pLast = nullptr;
}

POSITION CMapStringToPtr::GetStartPosition() const
{
    return reinterpret_cast<POSITION>(m_pFirst);
}

// The key is copied before the position moves on, so a copy that raises
// leaves the walk where it was; the next position is taken before
// returning, so the caller may remove the key just returned.
void CMapStringToPtr::GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const
{
    CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
    assert(pAssoc != nullptr);
    rKey = pAssoc->Key();
    rValue = pAssoc->value;
    rNextPosition = reinterpret_cast<POSITION>(pAssoc->pNextOrder);
}

void CMapStringToPtr::GetNextAssoc(POSITION& rNextPosition, const char*& rKey, void*& rValue) const
{
    CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
    assert(pAssoc != nullptr);
    rKey = pAssoc->Key();
    rValue = pAssoc->value;
    rNextPosition = reinterpret_cast<POSITION>(pAssoc->pNextOrder);
}

// A slot whose tag matches is checked against the full hash before the
// text is compared.
CMapStringToPtr::CAssoc* CMapStringToPtr::Find(const char* key, std::uint32_t nHash, std::uint32_t& rnSlot) const
{
    if (m_pSlots == nullptr)
        return nullptr;
    auto isKey = [key, nHash](const CAssoc* p) { return p->nHash == nHash && std::strcmp(p->Key(), key) == 0; };
    return afxhash::Search<CAssoc>(m_pSlots, m_nSlots, nHash, isKey, rnSlot);
}

// Every allocation happens before the map is touched: a growth that raises
// leaves the old table, an association that raises leaves the contents as
// they were (possibly with the grown table). nFreeSlot is where the failed
// search ended; a growth moves it.
CMapStringToPtr::CAssoc* CMapStringToPtr::Insert(const char* key, std::uint32_t nHash, std::uint32_t nFreeSlot,
                                                 void* value)
{
    if (afxhash::MustGrow(m_nCount, m_nSlots)) {
        afxhash::GrowTable(m_pSlots, m_nSlots, m_pFirst);
        nFreeSlot = afxhash::FreeSlot(m_pSlots, m_nSlots, nHash);
    }
    CAssoc* pAssoc = CAssoc::New(key);
    pAssoc->nHash = nHash;
    pAssoc->value = value;
    m_pSlots[nFreeSlot] = afxhash::SlotOf(pAssoc);
    afxhash::LinkToOrder(m_pFirst, m_pLast, pAssoc);
    ++m_nCount;
    return pAssoc;
}

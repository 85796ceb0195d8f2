// CMapPtrToPtr: open-addressed slot table plus a doubly linked insertion
// chain, like CMapStringToPtr, with the pointer value itself as the key.
#include <cassert>

#include "afxcoll.h"
#include "AfxHash.h"

struct CMapPtrToPtr::CAssoc {
    CAssoc* pPrevOrder;
    CAssoc* pNextOrder;
    std::uint32_t nHash;
    void* key;
    void* value;
};

// The block size is kept for the interface only: associations are allocated
// one at a time so that the memory checker sees each of them.
CMapPtrToPtr::CMapPtrToPtr(int nBlockSize)
    : m_pSlots(nullptr), m_nSlots(0), m_nCount(0),
      m_pFirst(nullptr), m_pLast(nullptr), m_nBlockSize(nBlockSize)
{
    static_cast<void>(m_nBlockSize);   // kept, never read
}

CMapPtrToPtr::~CMapPtrToPtr()
{
    RemoveAll();
}

int CMapPtrToPtr::Lookup(void* key, void*& rValue) const
{
    std::uint32_t nSlot = 0;
    CAssoc* pAssoc = Find(key, afxhash::HashPointer(key), nSlot);
    if (pAssoc == nullptr)
        return 0;
    rValue = pAssoc->value;
    return 1;
}

void CMapPtrToPtr::SetAt(void* key, void* newValue)
{
    (*this)[key] = newValue;
}

void*& CMapPtrToPtr::operator[](void* key)
{
    const std::uint32_t nHash = afxhash::HashPointer(key);
    std::uint32_t nSlot = 0;
    CAssoc* pAssoc = Find(key, nHash, nSlot);
    if (pAssoc == nullptr)
        pAssoc = Insert(key, nHash, nSlot, nullptr);
    return pAssoc->value;
}

int CMapPtrToPtr::RemoveKey(void* key)
{
    std::uint32_t nSlot = 0;
    CAssoc* pAssoc = Find(key, afxhash::HashPointer(key), nSlot);
    if (pAssoc == nullptr)
        return 0;
    afxhash::EmptySlot<CAssoc>(m_pSlots, m_nSlots, nSlot);
    afxhash::UnlinkFromOrder(m_pFirst, m_pLast, pAssoc);
    AfxFreeMemory(pAssoc);
    --m_nCount;
    return 1;
}

void CMapPtrToPtr::RemoveAll()
{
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

POSITION CMapPtrToPtr::GetStartPosition() const
{
    return reinterpret_cast<POSITION>(m_pFirst);
}

// The next position is taken before returning, so the caller may remove the
// key just returned.
void CMapPtrToPtr::GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const
{
    CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
    assert(pAssoc != nullptr);
    rKey = pAssoc->key;
    rValue = pAssoc->value;
    rNextPosition = reinterpret_cast<POSITION>(pAssoc->pNextOrder);
}

CMapPtrToPtr::CAssoc* CMapPtrToPtr::Find(void* key, std::uint32_t nHash, std::uint32_t& rnSlot) const
{
    if (m_pSlots == nullptr)
        return nullptr;
    auto isKey = [key](const CAssoc* p) { return p->key == key; };
    return afxhash::Search<CAssoc>(m_pSlots, m_nSlots, nHash, isKey, rnSlot);
}

// Both allocations (a grown table, the association) happen before the map
// is touched, so one that raises leaves the contents as they were.
// nFreeSlot is where the failed search ended; a growth moves it.
CMapPtrToPtr::CAssoc* CMapPtrToPtr::Insert(void* key, std::uint32_t nHash, std::uint32_t nFreeSlot, void* value)
{
    if (afxhash::MustGrow(m_nCount, m_nSlots)) {
        afxhash::GrowTable(m_pSlots, m_nSlots, m_pFirst);
        nFreeSlot = afxhash::FreeSlot(m_pSlots, m_nSlots, nHash);
    }
    CAssoc* pAssoc = static_cast<CAssoc*>(AfxAllocMemory(sizeof(CAssoc)));
    pAssoc->nHash = nHash;
    pAssoc->key = key;
    pAssoc->value = value;
    m_pSlots[nFreeSlot] = afxhash::SlotOf(pAssoc);
    afxhash::LinkToOrder(m_pFirst, m_pLast, pAssoc);
    ++m_nCount;
    return pAssoc;
}

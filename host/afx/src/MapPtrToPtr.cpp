// CMapPtrToPtr: chained hash table plus a doubly linked insertion chain,
// like CMapStringToPtr, with the pointer value itself as the key.
#include <cassert>

#include "afxcoll.h"
#include "AfxHash.h"

struct CMapPtrToPtr::CAssoc {
    CAssoc* pNextInBucket;
    CAssoc* pPrevOrder;
    CAssoc* pNextOrder;
    std::uint32_t nHash;
    void* key;
    void* value;
};

// The block size is kept for the interface only: associations are allocated
// one at a time so that the memory checker sees each of them.
CMapPtrToPtr::CMapPtrToPtr(int nBlockSize)
    : m_pHashTable(nullptr), m_nHashTableSize(0), m_nCount(0),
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
    CAssoc* pAssoc = Find(key, afxhash::HashPointer(key));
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
    std::uint32_t nHash = afxhash::HashPointer(key);
    CAssoc* pAssoc = Find(key, nHash);
    if (pAssoc == nullptr)
        pAssoc = Insert(key, nHash, nullptr);
    return pAssoc->value;
}

int CMapPtrToPtr::RemoveKey(void* key)
{
    CAssoc* pAssoc = Find(key, afxhash::HashPointer(key));
    if (pAssoc == nullptr)
        return 0;
    Unlink(pAssoc);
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
    AfxFreeMemory(m_pHashTable);
    m_pHashTable = nullptr;
    m_nHashTableSize = 0;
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

CMapPtrToPtr::CAssoc* CMapPtrToPtr::Find(void* key, std::uint32_t nHash) const
{
    if (m_pHashTable == nullptr)
        return nullptr;
    for (CAssoc* p = m_pHashTable[nHash & (m_nHashTableSize - 1)]; p != nullptr; p = p->pNextInBucket) {
        if (p->key == key)
            return p;
    }
    return nullptr;
}

// Both allocations (a grown table, the association) happen before the map
// is touched, so one that raises leaves the contents as they were.
CMapPtrToPtr::CAssoc* CMapPtrToPtr::Insert(void* key, std::uint32_t nHash, void* value)
{
    if (static_cast<std::uint32_t>(m_nCount) + 1 > m_nHashTableSize)
        GrowTable();
    CAssoc* pAssoc = static_cast<CAssoc*>(AfxAllocMemory(sizeof(CAssoc)));
    pAssoc->nHash = nHash;
    pAssoc->key = key;
    pAssoc->value = value;
    afxhash::Link(m_pHashTable, m_nHashTableSize, m_pFirst, m_pLast, pAssoc);
    ++m_nCount;
    return pAssoc;
}

void CMapPtrToPtr::Unlink(CAssoc* pAssoc)
{
    afxhash::UnlinkFromBucket(m_pHashTable, m_nHashTableSize, pAssoc);
    afxhash::UnlinkFromOrder(m_pFirst, m_pLast, pAssoc);
}

void CMapPtrToPtr::GrowTable()
{
    afxhash::GrowTable(m_pHashTable, m_nHashTableSize, m_pFirst);
}

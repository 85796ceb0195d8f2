// CMapStringToPtr: chained hash table plus a doubly linked insertion chain.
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
// per key instead of two, and a lookup finds the text next to the links it
// has just read.
struct CMapStringToPtr::CAssoc {
    CAssoc* pNextInBucket;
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
    : m_pHashTable(nullptr), m_nHashTableSize(0), m_nCount(0),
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
        pAssoc = Find(key, afxhash::HashString(key));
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
    std::uint32_t nHash = afxhash::HashString(key);
    CAssoc* pAssoc = Find(key, nHash);
    if (pAssoc == nullptr)
        pAssoc = Insert(key, nHash, nullptr);
    return pAssoc->value;
}

int CMapStringToPtr::RemoveKey(const char* key)
{
    if (key == nullptr)
        key = "";
    CAssoc* pAssoc = Find(key, afxhash::HashString(key));
    if (pAssoc == nullptr)
        return 0;
    m_pLastFound.store(nullptr, std::memory_order_relaxed);
    Unlink(pAssoc);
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
    AfxFreeMemory(m_pHashTable);
    m_pHashTable = nullptr;
    m_nHashTableSize = 0;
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

CMapStringToPtr::CAssoc* CMapStringToPtr::Find(const char* key, std::uint32_t nHash) const
{
    if (m_pHashTable == nullptr)
        return nullptr;
    for (CAssoc* p = m_pHashTable[nHash & (m_nHashTableSize - 1)]; p != nullptr; p = p->pNextInBucket) {
        if (p->nHash == nHash && std::strcmp(p->Key(), key) == 0)
            return p;
    }
    return nullptr;
}

// Every allocation happens before the map is touched: a growth that raises
// leaves the old table, an association that raises leaves the contents as
// they were (possibly with the grown table).
CMapStringToPtr::CAssoc* CMapStringToPtr::Insert(const char* key, std::uint32_t nHash, void* value)
{
    if (static_cast<std::uint32_t>(m_nCount) + 1 > m_nHashTableSize)
        GrowTable();
    CAssoc* pAssoc = CAssoc::New(key);
    pAssoc->nHash = nHash;
    pAssoc->value = value;
    afxhash::Link(m_pHashTable, m_nHashTableSize, m_pFirst, m_pLast, pAssoc);
    ++m_nCount;
    return pAssoc;
}

void CMapStringToPtr::Unlink(CAssoc* pAssoc)
{
    afxhash::UnlinkFromBucket(m_pHashTable, m_nHashTableSize, pAssoc);
    afxhash::UnlinkFromOrder(m_pFirst, m_pLast, pAssoc);
}

void CMapStringToPtr::GrowTable()
{
    afxhash::GrowTable(m_pHashTable, m_nHashTableSize, m_pFirst);
}

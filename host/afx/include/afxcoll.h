// Containers of the host class library: a doubly linked list of pointers, a
// growable pointer array, and two hash maps (string to pointer, pointer to
// pointer).
//
// Elements are reached through POSITION handles. A position designates one
// node of a list or one association of a map; it stays valid until that node
// or association is removed, whatever else is added or removed. Every node,
// association, key copy and array block comes from the class library's
// allocator; an operation that runs out of memory raises CMemoryException*
// and leaves the container as it was.
#ifndef KTRAN_AFXCOLL_H
#define KTRAN_AFXCOLL_H

#include <atomic>
#include <cassert>
#include <cstdint>

#include "KExport.h"
#include "afxmem.h"
#include "afxstr.h"

struct AFX_POSITION_TAG;
typedef AFX_POSITION_TAG* POSITION;

// ---------------------------------------------------------------------------
class KTRANDB_EXPORT CPtrList {
public:
    explicit CPtrList(int nBlockSize = 10);
    ~CPtrList();
    AFX_DECLARE_ALLOCATOR()

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    int IsEmpty() const { return m_nCount == 0; }

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    void*& GetHead();
    void*& GetTail();

    POSITION AddHead(void* pNew);
    POSITION AddTail(void* pNew);
    POSITION InsertAfter(POSITION pos, void* pNew);
    POSITION InsertBefore(POSITION pos, void* pNew);
    void RemoveAt(POSITION pos);
    void RemoveAll();

    // The element at pos; pos moves to the successor (null after the tail).
    void*& GetNext(POSITION& pos) const;
    // The element at pos; pos moves to the predecessor (null before the head).
    void*& GetPrev(POSITION& pos) const;
    void*& GetAt(POSITION pos) const;
    void SetAt(POSITION pos, void* pNew);
    // The first node holding p, searching from the node after pStartAfter
    // (from the head when it is null); null when there is none.
    POSITION Find(void* p, POSITION pStartAfter = nullptr) const;
    // Whether pos is a node of this list (constant time).
    int Owns(POSITION pos) const;

    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;

private:
    struct CNode;
    CNode* NewNode(CNode* pPrev, CNode* pNext, void* p);

    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    int m_nBlockSize;
};

// ---------------------------------------------------------------------------
class KTRANDB_EXPORT CPtrArray {
public:
    CPtrArray();
    ~CPtrArray();
    AFX_DECLARE_ALLOCATOR()

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    int IsEmpty() const { return m_nSize == 0; }
    // New slots are null. Growing may raise; the array is then unchanged.
    void SetSize(int nNewSize, int nGrowBy = -1);
    void RemoveAll();

    // Inline: a record reaches each of its values through these.
    void* GetAt(int nIndex) const
    {
        assert(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }
    void SetAt(int nIndex, void* p)
    {
        assert(nIndex >= 0 && nIndex < m_nSize);
        m_pData[nIndex] = p;
    }
    void*& ElementAt(int nIndex)
    {
        assert(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }
    void* operator[](int nIndex) const { return GetAt(nIndex); }
    void*& operator[](int nIndex) { return ElementAt(nIndex); }
    void** GetData() { return m_pData; }
    const void* const* GetData() const { return m_pData; }

    int Add(void* p);   // the new element's index
    void InsertAt(int nIndex, void* p);
    void RemoveAt(int nIndex, int nCount = 1);

    CPtrArray(const CPtrArray&) = delete;
    CPtrArray& operator=(const CPtrArray&) = delete;

private:
    void Grow(int nMinCapacity);

    void** m_pData;
    int m_nSize;
    int m_nMaxSize;
    int m_nGrowBy;
};

// ---------------------------------------------------------------------------
// String-keyed hash map. Keys are copied into the map and compared byte for
// byte. Lookup, insertion and removal take constant time on average;
// enumeration follows insertion order, so two maps filled by the same
// insertions enumerate alike. Overwriting a key keeps its place.
class KTRANDB_EXPORT CMapStringToPtr {
public:
    explicit CMapStringToPtr(int nBlockSize = 10);
    ~CMapStringToPtr();
    AFX_DECLARE_ALLOCATOR()

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    int IsEmpty() const { return m_nCount == 0; }

    // Tries the association found last and the one inserted after it
    // before hashing: callers often look up a map's keys in insertion order
    // (a schema's fields, record after record).
    int Lookup(const char* key, void*& rValue) const;
    // Inserts or overwrites; may raise, the map then unchanged.
    void SetAt(const char* key, void* newValue);
    void*& operator[](const char* key);
    int RemoveKey(const char* key);
    void RemoveAll();

    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, CString& rKey, void*& rValue) const;
    // As GetNextAssoc, handing out the map's own key text (valid while the
    // association exists); copies nothing, so it never raises.
    void GetNextAssoc(POSITION& rNextPosition, const char*& rKey, void*& rValue) const;

    CMapStringToPtr(const CMapStringToPtr&) = delete;
    CMapStringToPtr& operator=(const CMapStringToPtr&) = delete;

private:
    struct CAssoc;
    CAssoc* Find(const char* key, std::uint32_t nHash, std::uint32_t& rnSlot) const;
    CAssoc* FindNearLast(const char* key) const;
    CAssoc* Insert(const char* key, std::uint32_t nHash, std::uint32_t nFreeSlot, void* value);

    // Open-addressed table of tagged association addresses (see AfxHash.h);
    // null until the first key.
    std::uintptr_t* m_pSlots;
    std::uint32_t m_nSlots;
    int m_nCount;
    CAssoc* m_pFirst;   // insertion order
    CAssoc* m_pLast;
    int m_nBlockSize;
    // The association Lookup found last, or null; cleared whenever an
    // association goes. Readers on several threads may share a map, so it
    // is atomic: any of their answers is a live association of the map.
    mutable std::atomic<CAssoc*> m_pLastFound;
};

// ---------------------------------------------------------------------------
// Pointer-keyed hash map, used as a set of small integers by the module.
// Same properties as CMapStringToPtr.
class KTRANDB_EXPORT CMapPtrToPtr {
public:
    explicit CMapPtrToPtr(int nBlockSize = 10);
    ~CMapPtrToPtr();
    AFX_DECLARE_ALLOCATOR()

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    int IsEmpty() const { return m_nCount == 0; }

    int Lookup(void* key, void*& rValue) const;
    void SetAt(void* key, void* newValue);
    void*& operator[](void* key);
    int RemoveKey(void* key);
    void RemoveAll();

    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const;

    CMapPtrToPtr(const CMapPtrToPtr&) = delete;
    CMapPtrToPtr& operator=(const CMapPtrToPtr&) = delete;

private:
    struct CAssoc;
    CAssoc* Find(void* key, std::uint32_t nHash, std::uint32_t& rnSlot) const;
    CAssoc* Insert(void* key, std::uint32_t nHash, std::uint32_t nFreeSlot, void* value);

    std::uintptr_t* m_pSlots;   // as CMapStringToPtr's
    std::uint32_t m_nSlots;
    int m_nCount;
    CAssoc* m_pFirst;
    CAssoc* m_pLast;
    int m_nBlockSize;
};

#endif

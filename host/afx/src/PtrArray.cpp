// CPtrArray: a growable array of pointers.
//
// Growing allocates the new block before releasing the old one, so an
// allocation that raises leaves the array unchanged.
#include <cassert>
#include <climits>
#include <cstring>

#include "afxcoll.h"

CPtrArray::CPtrArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(-1)
{
}

CPtrArray::~CPtrArray()
{
    AfxFreeMemory(m_pData);
}

void CPtrArray::SetSize(int nNewSize, int nGrowBy)
{
    assert(nNewSize >= 0);
    if (nGrowBy >= 0)
        m_nGrowBy = nGrowBy;
    if (nNewSize == 0) {
        RemoveAll();
        return;
    }
    if (nNewSize > m_nMaxSize)
        Grow(nNewSize);
    if (nNewSize > m_nSize)
        std::memset(m_pData + m_nSize, 0, sizeof(void*) * static_cast<std::size_t>(nNewSize - m_nSize));
    m_nSize = nNewSize;
}

void CPtrArray::RemoveAll()
{
    AfxFreeMemory(m_pData);
    m_pData = nullptr;
    m_nSize = 0;
    m_nMaxSize = 0;
}

int CPtrArray::Add(void* p)
{
    if (m_nSize == m_nMaxSize) {
        // Doubling keeps a run of Add calls linear; a caller's own step, if
        // it set one, wins.
        int nStep = m_nGrowBy > 0 ? m_nGrowBy : (m_nMaxSize < 4 ? 4 : m_nMaxSize);
        if (m_nMaxSize > INT_MAX - nStep)
            AfxThrowMemoryException();
        Grow(m_nMaxSize + nStep);
    }
    m_pData[m_nSize] = p;
    return m_nSize++;
}

void CPtrArray::InsertAt(int nIndex, void* p)
{
    assert(nIndex >= 0);
    if (nIndex >= m_nSize) {
        SetSize(nIndex + 1);
        m_pData[nIndex] = p;
        return;
    }
    Add(nullptr);   // makes room at the end; may raise before any change
    std::memmove(m_pData + nIndex + 1, m_pData + nIndex,
                 sizeof(void*) * static_cast<std::size_t>(m_nSize - 1 - nIndex));
    m_pData[nIndex] = p;
}

void CPtrArray::RemoveAt(int nIndex, int nCount)
{
    assert(nIndex >= 0 && nCount >= 0 && nCount <= m_nSize - nIndex);
    if (nCount == 0)
        return;   // also keeps a null block away from memmove
    std::memmove(m_pData + nIndex, m_pData + nIndex + nCount,
                 sizeof(void*) * static_cast<std::size_t>(m_nSize - nIndex - nCount));
    m_nSize -= nCount;
}

// Moves the elements into a block of exactly nMinCapacity slots.
void CPtrArray::Grow(int nMinCapacity)
{
    void** pNew = static_cast<void**>(AfxAllocMemory(sizeof(void*) * static_cast<std::size_t>(nMinCapacity)));
    if (m_nSize > 0)
        std::memcpy(pNew, m_pData, sizeof(void*) * static_cast<std::size_t>(m_nSize));
    AfxFreeMemory(m_pData);
    m_pData = pNew;
    m_nMaxSize = nMinCapacity;
}

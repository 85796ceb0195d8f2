// CPtrList: a doubly linked list of pointers; a POSITION is a node.
//
// Each node records its list, so Owns() answers in constant time.
#include <cassert>

#include "afxcoll.h"

struct CPtrList::CNode {
    CNode* pNext;
    CNode* pPrev;
    void* data;
    const CPtrList* pOwner;
};

namespace {

template <class TNode>
TNode* NodeAt(POSITION pos)
{
    assert(pos != nullptr);
    return reinterpret_cast<TNode*>(pos);
}

template <class TNode>
POSITION PositionOf(TNode* pNode)
{
    return reinterpret_cast<POSITION>(pNode);
}

} // namespace

// The block size is kept for the interface only: nodes are allocated one
// at a time so that the memory checker sees each of them.
CPtrList::CPtrList(int nBlockSize)
    : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0), m_nBlockSize(nBlockSize)
{
    static_cast<void>(m_nBlockSize);   // kept, never read
}

CPtrList::~CPtrList()
{
    RemoveAll();
}

POSITION CPtrList::GetHeadPosition() const
{
    return PositionOf(m_pNodeHead);
}

POSITION CPtrList::GetTailPosition() const
{
    return PositionOf(m_pNodeTail);
}

void*& CPtrList::GetHead()
{
    assert(m_pNodeHead != nullptr);
    return m_pNodeHead->data;
}

void*& CPtrList::GetTail()
{
    assert(m_pNodeTail != nullptr);
    return m_pNodeTail->data;
}

// Links a new node between pPrev and pNext (either may be null at an end).
// The allocation comes first, so a failure leaves the list unchanged.
CPtrList::CNode* CPtrList::NewNode(CNode* pPrev, CNode* pNext, void* p)
{
    CNode* pNode = static_cast<CNode*>(AfxAllocMemory(sizeof(CNode)));
    pNode->pPrev = pPrev;
    pNode->pNext = pNext;
    pNode->data = p;
    pNode->pOwner = this;
    if (pPrev != nullptr)
        pPrev->pNext = pNode;
    else
        m_pNodeHead = pNode;
    if (pNext != nullptr)
        pNext->pPrev = pNode;
    else
        m_pNodeTail = pNode;
    ++m_nCount;
    return pNode;
}

POSITION CPtrList::AddHead(void* pNew)
{
    return PositionOf(NewNode(nullptr, m_pNodeHead, pNew));
}

POSITION CPtrList::AddTail(void* pNew)
{
    return PositionOf(NewNode(m_pNodeTail, nullptr, pNew));
}

POSITION CPtrList::InsertAfter(POSITION pos, void* pNew)
{
    if (pos == nullptr)
        return AddTail(pNew);
    assert(Owns(pos));
    CNode* pNode = NodeAt<CNode>(pos);
    return PositionOf(NewNode(pNode, pNode->pNext, pNew));
}

POSITION CPtrList::InsertBefore(POSITION pos, void* pNew)
{
    if (pos == nullptr)
        return AddHead(pNew);
    assert(Owns(pos));
    CNode* pNode = NodeAt<CNode>(pos);
    return PositionOf(NewNode(pNode->pPrev, pNode, pNew));
}

void CPtrList::RemoveAt(POSITION pos)
{
    assert(Owns(pos));
    CNode* pNode = NodeAt<CNode>(pos);
    if (pNode->pPrev != nullptr)
        pNode->pPrev->pNext = pNode->pNext;
    else
        m_pNodeHead = pNode->pNext;
    if (pNode->pNext != nullptr)
        pNode->pNext->pPrev = pNode->pPrev;
    else
        m_pNodeTail = pNode->pPrev;
    AfxFreeMemory(pNode);
    --m_nCount;
}

void CPtrList::RemoveAll()
{
    CNode* pNode = m_pNodeHead;
    while (pNode != nullptr) {
        CNode* pNext = pNode->pNext;
        AfxFreeMemory(pNode);
        pNode = pNext;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
}

// Node operations: they follow the node's own links, whichever list it is in.
void*& CPtrList::GetNext(POSITION& pos) const
{
    CNode* pNode = NodeAt<CNode>(pos);
    pos = PositionOf(pNode->pNext);
    return pNode->data;
}

void*& CPtrList::GetPrev(POSITION& pos) const
{
    CNode* pNode = NodeAt<CNode>(pos);
    pos = PositionOf(pNode->pPrev);
    return pNode->data;
}

void*& CPtrList::GetAt(POSITION pos) const
{
    return NodeAt<CNode>(pos)->data;
}

void CPtrList::SetAt(POSITION pos, void* pNew)
{
    NodeAt<CNode>(pos)->data = pNew;
}

POSITION CPtrList::Find(void* p, POSITION pStartAfter) const
{
    CNode* pNode = pStartAfter != nullptr ? NodeAt<CNode>(pStartAfter)->pNext : m_pNodeHead;
    for (; pNode != nullptr; pNode = pNode->pNext) {
        if (pNode->data == p)
            return PositionOf(pNode);
    }
    return nullptr;
}

int CPtrList::Owns(POSITION pos) const
{
    return pos != nullptr && NodeAt<CNode>(pos)->pOwner == this;
}

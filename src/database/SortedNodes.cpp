/*
 * Answers from a map filled on first use, and walks the list only when a miss in that map proves
 * nothing.
 */
#include "database/SortedNodes.h"

#include "afxexcept.h"

namespace {

void MapNodes(const CPtrList& sorted, CMapPtrToPtr& nodes)
{
    try {
        for (POSITION pos = sorted.GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on, so the record's own node is kept first.
            const POSITION posNode = pos;
            void* pRecord = sorted.GetNext(pos);
            if (pRecord != nullptr)
                nodes.SetAt(pRecord, posNode);
        }
    } catch (CException* e) {
        e->Delete();
    }
}

}  // namespace

POSITION KSortedNodeOf(const CPtrList& sorted, CMapPtrToPtr& nodes, CKTranRec* pRecord)
{
    if (nodes.IsEmpty())
        MapNodes(sorted, nodes);
    void* pNode = nullptr;
    if (nodes.Lookup(pRecord, pNode))
        return static_cast<POSITION>(pNode);
    // With 5 nodes and 5 entries a miss means null; with only 3 entries the record may be
    // unmapped, so the list is searched.
    return nodes.GetCount() < sorted.GetCount() ? sorted.Find(pRecord) : nullptr;
}

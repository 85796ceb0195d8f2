// A Fenwick (binary indexed) tree of counts laid over a caller's buffer of
// nSize + 1 ints, so that one buffer can serve many short-lived trees
// without allocating for each.
#ifndef KTRAN_KFENWICK_H
#define KTRAN_KFENWICK_H

class CKFenwick {
public:
    CKFenwick(int* pBuffer, int nSize) : m_pTree(pBuffer), m_nSize(nSize) {}

    // Every count zero.
    void Clear()
    {
        for (int i = 0; i <= m_nSize; ++i)
            m_pTree[i] = 0;
    }

    // Every count one, in O(n): node i covers exactly lowbit(i) slots.
    void FillOnes()
    {
        m_pTree[0] = 0;
        for (int i = 1; i <= m_nSize; ++i)
            m_pTree[i] = i & -i;
    }

    // Adds nDelta to the count of slot nIndex (0-based).
    void Add(int nIndex, int nDelta)
    {
        for (int i = nIndex + 1; i <= m_nSize; i += i & -i)
            m_pTree[i] += nDelta;
    }

    // The sum of the counts of slots 0 .. nCount-1.
    int Prefix(int nCount) const
    {
        int nSum = 0;
        for (int i = nCount; i > 0; i -= i & -i)
            nSum += m_pTree[i];
        return nSum;
    }

    // Of slots whose counts are 0 or 1: the slot holding the k-th one
    // (k from 1), found by descending the tree, and cleared.
    int TakeKth(int k)
    {
        int nPos = 0;
        for (int nStep = HighestPowerOfTwo(); nStep > 0; nStep >>= 1) {
            if (nPos + nStep <= m_nSize && m_pTree[nPos + nStep] < k) {
                nPos += nStep;
                k -= m_pTree[nPos];
            }
        }
        Add(nPos, -1);
        return nPos;
    }

private:
    int HighestPowerOfTwo() const
    {
        int nStep = 1;
        while (nStep <= m_nSize / 2)
            nStep <<= 1;
        return m_nSize > 0 ? nStep : 0;
    }

    int* m_pTree;
    int m_nSize;
};

#endif

// The containers: list positions and node links, array sizing, map
// enumeration order, and containers left unchanged by a failed insertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FaultGuard.h"
#include "afxcoll.h"
#include "afxfault.h"

namespace {

// Tests the pointer list, the pointer array and the string and pointer maps against expected
// sequences, reference containers and injected allocation failures. P and N turn integers into
// stored pointers and back, so the stored pointers are plain numbers that the tests never
// dereference. Forward, Backward, Contents, Walk and KeysOf read a container into a vector, which
// tests compare as a whole and the failure helper uses as its snapshot. Faults are armed under a
// FaultGuard, and a caught CMemoryException is released through its Delete method.
void* P(std::intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

std::intptr_t N(void* p)
{
    return reinterpret_cast<std::intptr_t>(p);
}

// Runs insert with each of its allocations failing in turn until it goes
// through; after every failure the snapshot must be as before.
template <class TSnapshot, class TInsert>
void ExpectUnchangedOnEveryFailure(TSnapshot snapshot, TInsert insert)
{
    auto before = snapshot();
    // nOk is the number of allocations let through before one fails. An insertion needing two
    // fails at 0 and 1 and goes through at 2.
    for (long nOk = 0;; ++nOk) {
        // The bound ends the loop with a failure if the insertion never succeeds.
        ASSERT_LT(nOk, 10);
        FaultGuard guard;
        AfxFaultArm(nOk, AFX_FAULT_MEMORY);
        try {
            // The successful run changes the container for good, so later calls on the same
            // container start from the grown state.
            insert();
            // Success at nOk 0 would mean that no allocation was made and no failure was tried.
            EXPECT_GT(nOk, 0) << "the insertion was meant to allocate";
            return;
        } catch (CMemoryException* e) {
            e->Delete();
        }
        // Disarming comes before the snapshot, because reading the container out can allocate and
        // would otherwise fail itself.
        AfxFaultDisarm();
        EXPECT_EQ(snapshot(), before) << "after failing allocation " << nOk;
    }
}

// ---------------------------------------------------------------------------
std::vector<std::intptr_t> Forward(const CPtrList& list)
{
    std::vector<std::intptr_t> values;
    // GetNext returns the element at pos and moves pos on, leaving it null after the tail.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        values.push_back(N(list.GetNext(pos)));
    return values;
}

// Follows the backward links, so a node linked in one direction only shows up as a difference from
// Forward.
std::vector<std::intptr_t> Backward(const CPtrList& list)
{
    std::vector<std::intptr_t> values;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        values.push_back(N(list.GetPrev(pos)));
    return values;
}

using Values = std::vector<std::intptr_t>;

TEST(AfxPtrList, InsertAndRemoveKeepOtherPositions)
{
    CPtrList list;
    POSITION pos1 = list.AddTail(P(1));
    POSITION pos3 = list.AddTail(P(3));
    POSITION pos2 = list.InsertBefore(pos3, P(2));
    list.AddHead(P(0));
    POSITION pos4 = list.InsertAfter(pos3, P(4));
    EXPECT_EQ(Forward(list), (Values{0, 1, 2, 3, 4}));
    EXPECT_EQ(Backward(list), (Values{4, 3, 2, 1, 0}));

    // Removes 2, then the head 0, then 4. The positions of 1 and 3 were taken before these changes
    // and must still designate their nodes.
    list.RemoveAt(pos2);
    list.RemoveAt(list.GetHeadPosition());
    list.RemoveAt(pos4);
    EXPECT_EQ(Forward(list), (Values{1, 3}));
    EXPECT_EQ(Backward(list), (Values{3, 1}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(N(list.GetAt(pos1)), 1);
    EXPECT_EQ(N(list.GetHead()), 1);
    EXPECT_EQ(N(list.GetTail()), 3);

    list.RemoveAt(pos1);
    list.RemoveAt(pos3);
    // Removing the last node must clear both ends, or a later walk would start from a released
    // node.
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(AfxPtrList, NodeLinksAndOwnership)
{
    CPtrList listA;
    CPtrList listB;
    POSITION posA1 = listA.AddTail(P(1));
    POSITION posA2 = listA.AddTail(P(2));
    POSITION posB = listB.AddTail(P(9));

    EXPECT_TRUE(listA.Owns(posA1));
    EXPECT_TRUE(listA.Owns(posA2));
    EXPECT_FALSE(listA.Owns(posB));
    EXPECT_FALSE(listB.Owns(posA1));
    // Null is accepted and belongs to no list.
    EXPECT_FALSE(listA.Owns(nullptr));

    // Stepping follows the node's own links, whichever list is asked.
    POSITION pos = posA1;
    EXPECT_EQ(N(listB.GetNext(pos)), 1);
    EXPECT_EQ(pos, posA2);
    EXPECT_EQ(N(listB.GetPrev(pos)), 2);
    EXPECT_EQ(pos, posA1);
    EXPECT_EQ(N(listA.GetPrev(pos)), 1);
    // Stepping back from the head yields its element and leaves the position null, which ends a
    // backward walk.
    EXPECT_EQ(pos, nullptr);
}

TEST(AfxPtrList, FindAndSetAt)
{
    CPtrList list;
    POSITION posFirst = list.AddTail(P(7));
    list.AddTail(P(8));
    POSITION posSecond = list.AddTail(P(7));
    EXPECT_EQ(list.Find(P(7)), posFirst);
    // The search begins behind the given position, so the match at posFirst is not found again,
    // and from posSecond nothing is left to find.
    EXPECT_EQ(list.Find(P(7), posFirst), posSecond);
    EXPECT_EQ(list.Find(P(7), posSecond), nullptr);
    EXPECT_EQ(list.Find(P(5)), nullptr);

    list.SetAt(posSecond, P(6));
    // GetAt on a non-const list returns a reference to the stored element, so the assignment
    // changes the node as SetAt does.
    list.GetAt(posFirst) = P(5);
    EXPECT_EQ(Forward(list), (Values{5, 8, 6}));
}

TEST(AfxPtrList, FailedInsertionLeavesTheListUnchanged)
{
    CPtrList list;
    list.AddTail(P(1));
    POSITION pos2 = list.AddTail(P(2));
    // Reading both directions catches a node that a failed insertion left half linked.
    auto snapshot = [&] { return std::make_pair(Forward(list), Backward(list)); };
    ExpectUnchangedOnEveryFailure(snapshot, [&] { list.AddTail(P(3)); });
    ExpectUnchangedOnEveryFailure(snapshot, [&] { list.AddHead(P(0)); });
    ExpectUnchangedOnEveryFailure(snapshot, [&] { list.InsertBefore(pos2, P(9)); });
    // The three successful runs add up: 1 2 becomes 1 2 3, then 0 1 2 3, then 0 1 9 2 3.
    EXPECT_EQ(Forward(list), (Values{0, 1, 9, 2, 3}));
    EXPECT_EQ(list.GetCount(), 5);
}

// ---------------------------------------------------------------------------
Values Contents(const CPtrArray& array)
{
    Values values;
    for (int i = 0; i < array.GetSize(); ++i)
        values.push_back(N(array.GetAt(i)));
    return values;
}

TEST(AfxPtrArray, SetSizeZeroFillsNewSlotsAndZeroReleases)
{
    CPtrArray array;
    array.SetSize(3);
    EXPECT_EQ(Contents(array), (Values{0, 0, 0}));
    array[0] = P(1);
    array.SetAt(2, P(3));
    array.SetSize(5);
    EXPECT_EQ(Contents(array), (Values{1, 0, 3, 0, 0}));

    array.SetSize(1);
    array.SetSize(3);   // the slots given up and taken back are null again
    EXPECT_EQ(Contents(array), (Values{1, 0, 0}));

    array.SetSize(0);
    EXPECT_EQ(array.GetSize(), 0);
    // A size of zero gives up the buffer too, not just the elements.
    EXPECT_EQ(array.GetData(), nullptr);
    // Adding an element first gives RemoveAll a buffer to release.
    array.Add(P(4));
    array.RemoveAll();
    EXPECT_EQ(array.GetData(), nullptr);
}

TEST(AfxPtrArray, AddInsertAndRemove)
{
    CPtrArray array;
    Values expected;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(array.Add(P(i)), i);
        expected.push_back(i);
    }
    EXPECT_EQ(Contents(array), expected);
    EXPECT_EQ(array.GetUpperBound(), 99);

    // Drops indexes 10 to 94, leaving 0 to 9 and 95 to 99.
    array.RemoveAt(10, 85);
    array.InsertAt(1, P(-1));
    // Index 8 counts the -1 just inserted, so -8 lands before the element 7 and not before 8.
    array.InsertAt(8, P(-8));
    EXPECT_EQ(Contents(array), (Values{0, -1, 1, 2, 3, 4, 5, 6, -8, 7, 8, 9, 95, 96, 97, 98, 99}));
    // With 17 elements present, indexes 17 and 18 become the gap and the size grows to 20.
    array.InsertAt(19, P(19));   // past the end: the gap is null
    EXPECT_EQ(Contents(array), (Values{0, -1, 1, 2, 3, 4, 5, 6, -8, 7, 8, 9, 95, 96, 97, 98, 99, 0, 0, 19}));
    // A count of zero removes nothing.
    array.RemoveAt(0, 0);
    EXPECT_EQ(array.GetSize(), 20);
}

TEST(AfxPtrArray, FailedGrowthLeavesTheArrayUnchanged)
{
    CPtrArray array;
    for (int i = 0; i < 4; ++i)
        array.Add(P(i + 1));
    auto snapshot = [&] { return Contents(array); };
    // The helper insists on at least one allocation, so this also expects an array filled by four
    // single additions to have no spare slot.
    ExpectUnchangedOnEveryFailure(snapshot, [&] { array.Add(P(5)); });
    ExpectUnchangedOnEveryFailure(snapshot, [&] { array.SetSize(1000); });
    EXPECT_EQ(array.GetSize(), 1000);
}

// ---------------------------------------------------------------------------
using Entries = std::vector<std::pair<std::string, std::intptr_t>>;

Entries Walk(const CMapStringToPtr& map)
{
    Entries entries;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        CString strKey;
        void* pValue = nullptr;
        // GetNextAssoc delivers the association at pos and moves pos to the next one, or to null
        // after the last.
        map.GetNextAssoc(pos, strKey, pValue);
        entries.emplace_back(strKey.GetString(), N(pValue));
    }
    return entries;
}

std::string Key(int i)
{
    return "key" + std::to_string(i);
}

TEST(AfxMapStringToPtr, EnumerationFollowsInsertionOrderThroughGrowthAndRemoval)
{
    CMapStringToPtr map;
    Entries expected;
    for (int i = 0; i < 100; ++i) {   // far past the first table size
        map.SetAt(Key(i).c_str(), P(i));
        expected.emplace_back(Key(i), i);
    }
    EXPECT_EQ(Walk(map), expected);

    Entries kept;
    for (int i = 0; i < 100; ++i) {
        // Takes out the 34 multiples of three, spread over the whole order, so the walk must close
        // gaps at its start, middle and end.
        if (i % 3 == 0)
            EXPECT_TRUE(map.RemoveKey(Key(i).c_str()));
        else
            kept.emplace_back(Key(i), i);
    }
    // The key is already gone, so a second removal reports that nothing was found.
    EXPECT_FALSE(map.RemoveKey(Key(0).c_str()));
    map.SetAt(Key(0).c_str(), P(1000));   // back in: now the newest
    kept.emplace_back(Key(0), 1000);
    EXPECT_EQ(Walk(map), kept);
    EXPECT_EQ(map.GetCount(), static_cast<int>(kept.size()));

    for (const auto& entry : kept) {
        void* pValue = nullptr;
        EXPECT_TRUE(map.Lookup(entry.first.c_str(), pValue));
        EXPECT_EQ(N(pValue), entry.second);
    }
}

// Lookup starts from the association it found last and the next one in
// insertion order. Lookups walk the keys mostly in that order, as callers
// do, while keys are overwritten, removed (the remembered one, its
// successor), put back and cleared; every answer must be the reference's.
TEST(AfxMapStringToPtr, LookupsInInsertionOrderAnswerAsAnyLookup)
{
    CMapStringToPtr map;
    std::map<std::string, std::intptr_t> reference;
    // A fixed seed gives the same sequence of operations on every run, so a failure can be
    // repeated.
    std::mt19937 random(9);
    int nLast = 0;
    for (int nStep = 0; nStep < 20000; ++nStep) {
        // Values 0 to 69 look up the key numbered after the last one, 70 to 79 a random key. 80 to
        // 89 store, 90 to 94 remove the key last looked up, 95 to 98 the one numbered after it,
        // and 99 clears the map.
        const int nOp = static_cast<int>(random() % 100);
        // The numbering wraps, so key 0 follows key 23.
        const int nKey = nOp < 70 ? (nLast + 1) % 24 : static_cast<int>(random() % 24);
        const std::string strKey = Key(nKey);
        if (nOp < 80) {
            // The marker shows whether a miss wrote to the out value; no stored value is -1.
            void* pValue = P(-1);
            const auto it = reference.find(strKey);
            ASSERT_EQ(map.Lookup(strKey.c_str(), pValue) != 0, it != reference.end()) << strKey;
            ASSERT_EQ(N(pValue), it != reference.end() ? it->second : -1) << strKey;
            // Set after a miss too, so the removals below may also aim at a key that is absent.
            nLast = nKey;
        } else if (nOp < 90) {
            map.SetAt(strKey.c_str(), P(nStep));
            reference[strKey] = nStep;
        } else if (nOp < 99) {
            const int nRemove = nOp < 95 ? nLast : (nLast + 1) % 24;
            // Both sides perform their removal inside the assertion, which keeps the map and the
            // reference in step.
            ASSERT_EQ(map.RemoveKey(Key(nRemove).c_str()) != 0, reference.erase(Key(nRemove)) == 1);
        } else {
            map.RemoveAll();
            reference.clear();
        }
    }
}

TEST(AfxMapStringToPtr, OverwriteKeepsThePlace)
{
    CMapStringToPtr map;
    map.SetAt("a", P(1));
    map.SetAt("b", P(2));
    map.SetAt("c", P(3));
    map.SetAt("b", P(20));
    // The index operator returns a reference to the stored value; for a key already present it
    // overwrites without moving the key to the end.
    map["a"] = P(10);
    EXPECT_EQ(Walk(map), (Entries{{"a", 10}, {"b", 20}, {"c", 3}}));
    EXPECT_EQ(map.GetCount(), 3);

    // Taking the reference is enough to insert the key, even if nothing is assigned through it.
    void*& rNew = map["d"];   // a new key starts out null
    EXPECT_EQ(rNew, nullptr);
    EXPECT_EQ(Walk(map).back(), (std::pair<std::string, std::intptr_t>("d", 0)));
}

TEST(AfxMapStringToPtr, KeysCompareByteForByte)
{
    CMapStringToPtr map;
    map.SetAt("abc", P(1));
    map.SetAt("ABC", P(2));
    map.SetAt("abc ", P(3));
    map.SetAt("", P(4));
    // Letter case and a trailing blank make separate keys, and the empty string is a key like the
    // others.
    EXPECT_EQ(map.GetCount(), 4);

    struct Case {
        const char* pszKey;
        bool bFound;
        std::intptr_t nValue;
    };
    const Case aCases[] = {
        {"abc", true, 1}, {"ABC", true, 2}, {"abc ", true, 3}, {"", true, 4},
        {"Abc", false, 0}, {"ab", false, 0}, {"abcd", false, 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszKey);
        void* pValue = P(-1);
        EXPECT_EQ(map.Lookup(c.pszKey, pValue) != 0, c.bFound);
        EXPECT_EQ(N(pValue), c.bFound ? c.nValue : -1) << "a miss leaves the value alone";
    }
}

TEST(AfxMapStringToPtr, KeysCopiedIntoTheMap)
{
    CMapStringToPtr map;
    std::string strKey(100, 'k');
    map.SetAt(strKey.c_str(), P(1));
    // Changing the caller's buffer after the insertion must neither rename the stored key nor make
    // the changed text findable.
    strKey[0] = 'X';
    void* pValue = nullptr;
    EXPECT_TRUE(map.Lookup(std::string(100, 'k').c_str(), pValue));
    EXPECT_FALSE(map.Lookup(strKey.c_str(), pValue));
}

TEST(AfxMapStringToPtr, MapsFilledAlikeEnumerateAlike)
{
    CMapStringToPtr mapA;
    CMapStringToPtr mapB;
    for (CMapStringToPtr* pMap : {&mapA, &mapB}) {
        // Since 41 is prime, i * 7 % 41 yields each number from 1 to 40 once in scrambled order,
        // beginning 34, 27, 20.
        for (int i = 40; i > 0; --i)
            pMap->SetAt(Key(i * 7 % 41).c_str(), P(i));
        pMap->RemoveKey(Key(5).c_str());
        // Key 12 is still present, so this overwrites its value and keeps its place.
        pMap->SetAt(Key(12).c_str(), P(0));
    }
    EXPECT_EQ(Walk(mapA), Walk(mapB));
}

TEST(AfxMapStringToPtr, RemovingTheKeyJustReturnedDuringAWalk)
{
    CMapStringToPtr map;
    for (int i = 0; i < 20; ++i)
        map.SetAt(Key(i).c_str(), P(i));

    std::vector<std::string> visited;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        const char* pszKey = nullptr;
        void* pValue = nullptr;
        map.GetNextAssoc(pos, pszKey, pValue);
        // This overload hands out a plain pointer instead of filling a CString, so the text is
        // stored before RemoveKey may drop the association.
        visited.push_back(pszKey);
        // pos already designates the following association, so removing the one just returned does
        // not disturb the walk. The even values go, yet all 20 keys are visited.
        if (N(pValue) % 2 == 0)
            map.RemoveKey(pszKey);
    }
    ASSERT_EQ(visited.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(visited[i], Key(i));

    Entries odd;
    for (int i = 1; i < 20; i += 2)
        odd.emplace_back(Key(i), i);
    EXPECT_EQ(Walk(map), odd);
}

TEST(AfxMapStringToPtr, APositionOutlivesTheRemovalOfOtherKeys)
{
    CMapStringToPtr map;
    // The stored value is the character code of the key, which lets the later check recognise the
    // association of "c" by its value.
    for (const char* psz : {"a", "b", "c", "d"})
        map.SetAt(psz, P(psz[0]));
    POSITION pos = map.GetStartPosition();
    CString strKey;
    void* pValue = nullptr;
    map.GetNextAssoc(pos, strKey, pValue);
    map.GetNextAssoc(pos, strKey, pValue);   // pos now designates "c"
    map.RemoveKey("a");
    map.RemoveKey("b");
    map.RemoveKey("d");
    for (int i = 0; i < 40; ++i)   // growth moves buckets, not associations
        map.SetAt(Key(i).c_str(), nullptr);
    map.GetNextAssoc(pos, strKey, pValue);
    EXPECT_STREQ(strKey, "c");
    EXPECT_EQ(N(pValue), 'c');
    // With "d" removed, the first key added afterwards follows "c" directly. The position must
    // find it although the neighbour it had at first is gone.
    ASSERT_NE(pos, nullptr);
    map.GetNextAssoc(pos, strKey, pValue);
    EXPECT_STREQ(strKey, Key(0).c_str());
}

TEST(AfxMapStringToPtr, AnEmptyMapAllocatesNothing)
{
    FaultGuard guard;
    // The very first allocation would fail. The inner block ends before the hits are read, so the
    // map's destructor is covered as well.
    AfxFaultArm(0, AFX_FAULT_MEMORY);
    {
        CMapStringToPtr map;
        void* pValue = nullptr;
        EXPECT_FALSE(map.Lookup("x", pValue));
        EXPECT_FALSE(map.RemoveKey("x"));
        EXPECT_EQ(map.GetStartPosition(), nullptr);
        map.RemoveAll();
    }
    EXPECT_EQ(AfxFaultHits(), 0);
}

TEST(AfxMapStringToPtr, FailedInsertionLeavesTheMapUnchanged)
{
    // 0 keys: the table is created; 16 keys: the table grows.
    for (int nKeys : {0, 5, 16}) {
        SCOPED_TRACE(nKeys);
        CMapStringToPtr map;
        for (int i = 0; i < nKeys; ++i)
            map.SetAt(Key(i).c_str(), P(i));
        std::string strNew = "new " + std::string(60, 'n');
        // The lookup is part of the snapshot because a failed insertion could leave the key
        // reachable by lookup while the walk does not show it, or the reverse.
        auto snapshot = [&] {
            void* pValue = nullptr;
            return std::make_pair(Walk(map), map.Lookup(strNew.c_str(), pValue));
        };
        ExpectUnchangedOnEveryFailure(snapshot, [&] { map.SetAt(strNew.c_str(), P(-1)); });
        EXPECT_EQ(map.GetCount(), nKeys + 1);
        EXPECT_EQ(Walk(map).back(), (std::pair<std::string, std::intptr_t>(strNew, -1)));
    }
}

TEST(AfxMapStringToPtr, AKeyCopyThatFailsLeavesTheWalkInPlace)
{
    CMapStringToPtr map;
    std::string strLongKey(80, 'k');
    map.SetAt(strLongKey.c_str(), P(1));
    POSITION pos = map.GetStartPosition();
    CString strKey("before");
    void* pValue = nullptr;
    {
        FaultGuard guard;
        AfxFaultArm(0, AFX_FAULT_MEMORY);
        try {
            // The key must be copied before the position moves on. In the other order a failed
            // copy would lose this association for a caller who tries again.
            map.GetNextAssoc(pos, strKey, pValue);
            ADD_FAILURE() << "an 80-byte key needs an allocation";
        } catch (CMemoryException* e) {
            e->Delete();
        }
    }
    EXPECT_EQ(pos, map.GetStartPosition());
    EXPECT_STREQ(strKey, "before");
}

// How many allocations op makes: each one is made to fail in turn until op
// goes through (op must leave things as they were when it fails).
template <class TOp>
long AllocationsOf(TOp op)
{
    for (long nOk = 0; nOk < 10; ++nOk) {
        FaultGuard guard;
        AfxFaultArm(nOk, AFX_FAULT_MEMORY);
        try {
            op();
            // op failed with one allocation fewer let through and succeeds with nOk, so nOk is
            // exactly the number it makes.
            return nOk;
        } catch (CMemoryException* e) {
            e->Delete();
        }
    }
    // Reached when op still fails with nine allocations let through; -1 matches no expected count.
    return -1;
}

// The fault sweeps of the module count on each insertion allocating its
// association, preceded by a new table when the map would hold more keys
// than its table was made for (16, then doubling), whatever was removed.
TEST(AfxMapStringToPtr, AnInsertionAllocatesATableOnlyAtEachDoubling)
{
    // The expected number is 2 when the new key brings a new table and 1 when just its association
    // is allocated.
    struct Case {
        int nInserted;   // keys put in first
        int nRemoved;    // then the first ones of them taken out
        int nAddedBack;  // then as many other keys put in
        long nAllocations;
    };
    // The table keeps its size after removals: 20 in and 4 out leaves 16 keys in a table for 32,
    // so one allocation is enough. With 32 in, 8 out and 8 back the new key is the 33rd and needs
    // a table; with 7 back it is the 32nd and fits.
    const Case aCases[] = {
        {0, 0, 0, 2},  {1, 0, 0, 1},  {15, 0, 0, 1}, {16, 0, 0, 2}, {17, 0, 0, 1}, {32, 0, 0, 2},
        {64, 0, 0, 2}, {20, 4, 0, 1}, {33, 1, 0, 1}, {32, 8, 8, 2}, {32, 8, 7, 1},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nInserted << " in, " << c.nRemoved << " out, " << c.nAddedBack
                                        << " back");
        CMapStringToPtr map;
        for (int i = 0; i < c.nInserted; ++i)
            map.SetAt(Key(i).c_str(), P(i));
        for (int i = 0; i < c.nRemoved; ++i)
            map.RemoveKey(Key(i).c_str());
        // Numbers from 1000 up cannot meet the keys inserted first, so each of these is a new key.
        for (int i = 0; i < c.nAddedBack; ++i)
            map.SetAt(Key(1000 + i).c_str(), P(i));
        EXPECT_EQ(AllocationsOf([&] { map.SetAt("new", P(-1)); }), c.nAllocations);
        // The line above has put "new" in, so this call finds it and just replaces the value.
        EXPECT_EQ(AllocationsOf([&] { map.SetAt("new", P(-2)); }), 0) << "overwriting allocates nothing";
        EXPECT_EQ(AllocationsOf([&] { map.RemoveKey("new"); }), 0);
    }
}

// A failed growth must keep the old table, and a failed association after
// a growth the new one: every key stays reachable either way, also when
// the table was filled up again after removals.
TEST(AfxMapStringToPtr, AFailedInsertionAtAGrowthKeepsEveryKeyReachable)
{
    // Letting 0 allocations through makes the new table fail; letting 1 through creates the table
    // and makes the association fail.
    for (long nOk : {0L, 1L}) {
        for (int nRemoved : {0, 8}) {
            SCOPED_TRACE(testing::Message() << "allocation " << nOk << ", " << nRemoved << " removed");
            CMapStringToPtr map;
            std::map<std::string, std::intptr_t> expected;
            for (int i = 0; i < 32; ++i)
                expected[Key(i)] = i;
            // With 8 removals, keys 0, 4 and so on up to 28 go and keys 100 to 107 come in. Either
            // way 32 keys are present, so the next insertion must grow the table.
            for (int i = 0; i < nRemoved; ++i)
                expected.erase(Key(i * 4));
            for (int i = 0; i < nRemoved; ++i)
                expected[Key(100 + i)] = 100 + i;
            for (int i = 0; i < 32; ++i)
                map.SetAt(Key(i).c_str(), P(i));
            for (int i = 0; i < nRemoved; ++i)
                map.RemoveKey(Key(i * 4).c_str());
            for (int i = 0; i < nRemoved; ++i)
                map.SetAt(Key(100 + i).c_str(), P(100 + i));
            {
                FaultGuard guard;
                AfxFaultArm(nOk, AFX_FAULT_MEMORY);
                try {
                    map.SetAt("new", P(-1));
                    ADD_FAILURE() << "the insertion was meant to fail";
                } catch (CMemoryException* e) {
                    e->Delete();
                }
            }
            // The range covers kept, removed and added keys as well as numbers never inserted, so
            // both lost keys and false hits are found.
            for (int i = 0; i < 132; ++i) {
                const auto it = expected.find(Key(i));
                void* pValue = P(-1);
                EXPECT_EQ(map.Lookup(Key(i).c_str(), pValue) != 0, it != expected.end()) << Key(i);
                EXPECT_EQ(N(pValue), it != expected.end() ? it->second : -1) << Key(i);
            }
            // The same insertion must succeed once the fault is gone, whichever table the failure
            // left in place.
            map.SetAt("new", P(-1));
            EXPECT_EQ(map.GetCount(), 33);
        }
    }
}

// Random insertions, overwrites and removals over a key space, checked
// against a reference of values and insertion order: keys removed from
// the middle of a probe run, tables that grow while keys are missing, and
// enumeration after removals must all answer as the reference does.
TEST(AfxMapStringToPtr, RandomChangesAnswerAsAReference)
{
    struct Case {
        const char* pszWhat;
        int nKeySpace;
        int nInsertPercent;   // the rest are removals
        unsigned nSeed;
    };
    // A key is present when its latest operation was an insertion, so the count drifts towards the
    // key space times the insert share: about 20, 2100 and 1050 keys.
    const Case aCases[] = {
        {"a few keys, often removed and put back", 40, 50, 1},
        {"thousands of keys, the table filling up", 3000, 70, 2},
        {"thousands of keys, mostly removed again", 3000, 35, 3},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        CMapStringToPtr map;
        std::map<std::string, std::intptr_t> values;
        std::vector<std::string> order;
        std::mt19937 random(c.nSeed);
        for (int nStep = 1; nStep <= 20000; ++nStep) {
            const std::string strKey = "a" + std::to_string(random() % c.nKeySpace);
            if (static_cast<int>(random() % 100) < c.nInsertPercent) {
                map.SetAt(strKey.c_str(), P(nStep));
                // This test must come before the assignment below, which creates the key in the
                // reference. An overwritten key is not appended again because it keeps its place.
                if (values.count(strKey) == 0)
                    order.push_back(strKey);
                values[strKey] = nStep;
            } else {
                ASSERT_EQ(map.RemoveKey(strKey.c_str()) != 0, values.erase(strKey) == 1) << strKey;
                order.erase(std::remove(order.begin(), order.end(), strKey), order.end());
            }
            // The full comparison probes the whole key space and walks the map, so it runs ten
            // times in 20000 steps; each removal's answer is checked at once.
            if (nStep % 2000 != 0)
                continue;
            for (int i = 0; i < c.nKeySpace; ++i) {
                const std::string strProbe = "a" + std::to_string(i);
                const auto it = values.find(strProbe);
                void* pValue = P(-1);
                ASSERT_EQ(map.Lookup(strProbe.c_str(), pValue) != 0, it != values.end()) << strProbe;
                ASSERT_EQ(N(pValue), it != values.end() ? it->second : -1) << strProbe;
            }
            Entries expected;
            for (const std::string& strInOrder : order)
                expected.emplace_back(strInOrder, values[strInOrder]);
            ASSERT_EQ(Walk(map), expected) << "after step " << nStep;
        }
    }
}

// A position is the association itself: the table moving around it (many
// growths, removals of neighbours) leaves every kept position designating
// its key.
TEST(AfxMapStringToPtr, PositionsOutliveManyGrowths)
{
    CMapStringToPtr map;
    for (int i = 0; i < 10; ++i)
        map.SetAt(Key(i).c_str(), P(i));
    std::vector<POSITION> positions;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        // The position is stored before GetNextAssoc moves it on, so positions[i] designates key
        // i.
        positions.push_back(pos);
        const char* pszKey = nullptr;
        void* pValue = nullptr;
        map.GetNextAssoc(pos, pszKey, pValue);
    }
    // The positions of the odd keys are dead from here on; the final loop uses just the even ones.
    for (int i = 1; i < 10; i += 2)
        map.RemoveKey(Key(i).c_str());
    for (int i = 10; i < 5000; ++i) {
        map.SetAt(Key(i).c_str(), P(i));
        // The first removal is that of key 11, at i = 12, so the even keys below 10 whose
        // positions are kept are never touched.
        if (i % 3 == 0)
            map.RemoveKey(Key(i - 1).c_str());
    }
    for (int i = 0; i < 10; i += 2) {
        POSITION pos = positions[i];
        const char* pszKey = nullptr;
        void* pValue = nullptr;
        map.GetNextAssoc(pos, pszKey, pValue);
        EXPECT_STREQ(pszKey, Key(i).c_str());
        EXPECT_EQ(N(pValue), i);
    }
}

// ---------------------------------------------------------------------------
Values KeysOf(const CMapPtrToPtr& map)
{
    Values keys;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        void* pKey = nullptr;
        void* pValue = nullptr;
        map.GetNextAssoc(pos, pKey, pValue);
        // Holds because the tests using this helper store each key as its own value; a mismatch
        // means an association was mixed up.
        EXPECT_EQ(pValue, pKey);
        keys.push_back(N(pKey));
    }
    return keys;
}

TEST(AfxMapPtrToPtr, SmallIntegerKeysAsASet)
{
    CMapPtrToPtr map;
    Values expected;
    for (int i = 100; i >= 0; i -= 2) {   // even codes, descending
        map.SetAt(P(i), P(i));
        expected.push_back(i);
    }
    map.SetAt(P(50), P(50));   // again: keeps its place
    EXPECT_EQ(KeysOf(map), expected);

    void* pValue = nullptr;
    // Zero is a null pointer and still an ordinary key here, so the map may not use it to mark an
    // empty slot.
    EXPECT_TRUE(map.Lookup(P(0), pValue));
    EXPECT_FALSE(map.Lookup(P(51), pValue));
    EXPECT_TRUE(map.RemoveKey(P(100)));
    EXPECT_FALSE(map.RemoveKey(P(100)));
    // The keys went in descending, so 100 stands at the front of the expected order.
    expected.erase(expected.begin());

    POSITION pos = map.GetStartPosition();   // drop every key while walking
    while (pos != nullptr) {
        void* pKey = nullptr;
        map.GetNextAssoc(pos, pKey, pValue);
        // Multiples of four go and the other keys stay: of 98, 96, 94 and 92, the walk leaves 98
        // and 94.
        if (N(pKey) % 4 == 0)
            map.RemoveKey(pKey);
    }
    Values remaining;
    for (std::intptr_t n : expected)
        if (n % 4 != 0)
            remaining.push_back(n);
    EXPECT_EQ(KeysOf(map), remaining);

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(AfxMapPtrToPtr, FailedInsertionLeavesTheMapUnchanged)
{
    // With no keys the insertion creates the first table; with 16 it is the one that makes the
    // table grow.
    for (int nKeys : {0, 16}) {
        SCOPED_TRACE(nKeys);
        CMapPtrToPtr map;
        for (int i = 1; i <= nKeys; ++i)
            map.SetAt(P(i), P(i));
        auto snapshot = [&] { return KeysOf(map); };
        ExpectUnchangedOnEveryFailure(snapshot, [&] { map.SetAt(P(99), P(99)); });
        EXPECT_EQ(map.GetCount(), nKeys + 1);
    }
}

// As for the string map: random insertions and removals against a
// reference, with keys that are small integers (codes) and with keys that
// are aligned addresses, whose low bits are all alike.
TEST(AfxMapPtrToPtr, RandomChangesAnswerAsAReference)
{
    struct Case {
        const char* pszWhat;
        std::intptr_t nStride;
        int nKeySpace;
        int nInsertPercent;
    };
    // With a stride of 4096 the low 12 bits of each key are zero, so a hash built from the low
    // bits alone would pile the keys up in one place.
    const Case aCases[] = {
        {"small codes", 1, 2000, 60},
        {"aligned addresses", 4096, 2000, 60},
        {"aligned addresses, mostly removed again", 4096, 2000, 35},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        CMapPtrToPtr map;
        Values order;
        std::mt19937 random(5);
        for (int nStep = 1; nStep <= 20000; ++nStep) {
            // Adding one keeps the null pointer out of the key space, which runs from one stride
            // to 2000 strides.
            const std::intptr_t nKey = static_cast<std::intptr_t>(random() % c.nKeySpace + 1) * c.nStride;
            // Searched before the map changes, so it tells whether the key was present beforehand.
            // Later changes to the vector can invalidate the iterator, so it serves a single step.
            const auto itInOrder = std::find(order.begin(), order.end(), nKey);
            if (static_cast<int>(random() % 100) < c.nInsertPercent) {
                map.SetAt(P(nKey), P(nKey));
                if (itInOrder == order.end())
                    order.push_back(nKey);
            } else {
                ASSERT_EQ(map.RemoveKey(P(nKey)) != 0, itInOrder != order.end()) << nKey;
                if (itInOrder != order.end())
                    order.erase(itInOrder);
            }
            if (nStep % 2000 != 0)
                continue;
            for (int i = 1; i <= c.nKeySpace; ++i) {
                const std::intptr_t nProbe = i * c.nStride;
                void* pValue = nullptr;
                const bool bIn = std::find(order.begin(), order.end(), nProbe) != order.end();
                ASSERT_EQ(map.Lookup(P(nProbe), pValue) != 0, bIn) << nProbe;
            }
            ASSERT_EQ(KeysOf(map), order) << "after step " << nStep;
        }
    }
}

} // namespace

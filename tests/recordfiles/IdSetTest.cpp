// The id set that stands in for the database's id index while records of
// B are let go as soon as they are paired.
#include <gtest/gtest.h>

#include <string>

#include "load/IdSet.h"

namespace {

// Ids that share their text with others: prefixes, the empty id, and ids
// that differ in letter case only are all different ids.
TEST(IdSet, TellsIdsApartByTheirWholeText)
{
    CIdSet ids;
    const char* const apszIds[] = {"a", "ab", "", "A", "abc", "b"};
    for (const char* pszId : apszIds)
        EXPECT_EQ(ids.Add(pszId), CIdSet::g_nNone) << pszId;
    for (size_t i = 0; i < sizeof apszIds / sizeof apszIds[0]; ++i)
        EXPECT_EQ(ids.Add(apszIds[i]), i) << apszIds[i];
    EXPECT_EQ(ids.Size(), 6u);
}

// Growing the table many times over keeps every id under its number.
TEST(IdSet, FindsEveryIdAfterGrowing)
{
    CIdSet ids;
    const size_t nCount = 50000;
    for (size_t i = 0; i < nCount; ++i)
        ASSERT_EQ(ids.Add("r" + std::to_string(i)), CIdSet::g_nNone) << i;
    for (size_t i = 0; i < nCount; i += 7)
        ASSERT_EQ(ids.Add("r" + std::to_string(i)), i) << i;
    EXPECT_EQ(ids.Add("r" + std::to_string(nCount)), CIdSet::g_nNone);
    EXPECT_EQ(ids.Size(), nCount + 1);
}

} // namespace

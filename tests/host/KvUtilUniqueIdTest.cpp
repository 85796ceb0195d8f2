// Record ids: random version-4 UUID text, distinct within and across threads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kvUtil.h"

namespace {

// Lower-case 8-4-4-4-12 hex, version nibble 4, variant bits 10.
void ExpectUuidText(const std::string& str)
{
    ASSERT_EQ(str.size(), 36u) << str;
    for (size_t i = 0; i < str.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(str[i], '-') << str;
        else
            EXPECT_NE(std::strchr("0123456789abcdef", str[i]), nullptr) << str;
    }
    EXPECT_EQ(str[14], '4') << str;
    EXPECT_NE(std::strchr("89ab", str[19]), nullptr) << str;
}

std::vector<std::string> Generate(int nCount)
{
    std::vector<std::string> v;
    for (int i = 0; i < nCount; ++i) {
        CString str;
        if (GenerateUniqueString(str) != KRC_OK)
            break;
        v.emplace_back(str.GetString());
    }
    return v;
}

TEST(KvUtilUniqueId, TextIsVersion4Uuid)
{
    for (const std::string& str : Generate(200))
        ExpectUuidText(str);
}

TEST(KvUtilUniqueId, IdsAreDistinct)
{
    const std::vector<std::string> v = Generate(5000);
    ASSERT_EQ(v.size(), 5000u);
    EXPECT_EQ(std::set<std::string>(v.begin(), v.end()).size(), v.size());
}

// Each thread has its own generator; they must not start from the same seed.
TEST(KvUtilUniqueId, ThreadsDoNotRepeatEachOther)
{
    std::vector<std::string> vA;
    std::vector<std::string> vB;
    std::thread tA([&] { vA = Generate(1000); });
    std::thread tB([&] { vB = Generate(1000); });
    tA.join();
    tB.join();
    std::set<std::string> all(vA.begin(), vA.end());
    all.insert(vB.begin(), vB.end());
    EXPECT_EQ(all.size(), 2000u);
}

}  // namespace

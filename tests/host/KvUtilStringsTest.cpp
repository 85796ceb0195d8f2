// String copies, zeroed buffers and character stripping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kvUtil.h"

namespace {

// The characters the module strips before comparing string values.
const char kModuleStripSet[] = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

// Exercises both forms of AllocKestString, then FreeKestString and StripChars, on input they
// accept and input they refuse. A refused call returns KRC_ERROR with KERR_UNKNOWN as the last
// error; the tests set that code to 0 beforehand, so the value read must come from the call.
// FreeKestString leaves the caller's pointer null. The StripChars tests also change the set from
// call to call, because a result must not depend on the set used before.
TEST(KvUtilStrings, CopyIsIndependentOfItsSource)
{
    char achSource[] = "caf\xE9";
    char* psz = nullptr;
    ASSERT_EQ(AllocKestString(psz, achSource), KRC_OK);
    ASSERT_NE(psz, achSource);
    achSource[0] = 'X';
    EXPECT_STREQ(psz, "caf\xE9");
    EXPECT_EQ(FreeKestString(psz), KRC_OK);
    EXPECT_EQ(psz, nullptr);
}

TEST(KvUtilStrings, NullSourceGivesNull)
{
    // The pointer starts on a stack array, so the call has to overwrite it without freeing what it
    // held.
    char achOld[] = "old";
    char* psz = achOld;
    EXPECT_EQ(AllocKestString(psz, static_cast<const char*>(nullptr)), KRC_OK);
    EXPECT_EQ(psz, nullptr);
    EXPECT_EQ(FreeKestString(psz), KRC_OK);   // null accepted
}

TEST(KvUtilStrings, LengthFormGivesZeroedBuffer)
{
    char* psz = nullptr;
    ASSERT_EQ(AllocKestString(psz, 64), KRC_OK);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(psz[i], 0) << "byte " << i;
    FreeKestString(psz);
}

TEST(KvUtilStrings, LengthFormRefusesNonPositiveLength)
{
    for (int nLength : {0, -1}) {
        SCOPED_TRACE(nLength);
        char achOld[] = "old";
        char* psz = achOld;
        SetLastKestError(0);
        EXPECT_EQ(AllocKestString(psz, nLength), KRC_ERROR);
        EXPECT_EQ(psz, nullptr);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
    }
}

// One StripChars call: pszSrc without the characters of pszSet, the rest in their old order, must
// equal pszExpected. A null or empty pszSet removes nothing.
struct StripCase {
    const char* pszName;
    const char* pszSrc;
    const char* pszSet;
    const char* pszExpected;
};

// Some literals break after \xE9 because a hex escape takes in all hex digits that follow, and f
// is one.
const StripCase kStripCases[] = {
    {"punctuation and blanks", "Hello, World! (It's 9:30 a.m.)", kModuleStripSet, "HelloWorldIts9:30am"},
    {"the whole set", kModuleStripSet, kModuleStripSet, ""},
    {"kept characters", "a:b\"c\\d[e\xE9" "f", kModuleStripSet, "a:b\"c\\d[e\xE9" "f"},
    {"mixed kept and stripped", "\t[x]_y:\"z\"\r\n", kModuleStripSet, "[x]y:\"z\""},
    {"high byte in the set", "caf\xE9!\xE9", "\xE9", "caf!"},
    {"empty source", "", kModuleStripSet, ""},
    {"null set copies", "a b-c", nullptr, "a b-c"},
    {"empty set copies", "a b-c", "", "a b-c"},
};

TEST(KvUtilStrings, StripCharsRemovesEveryCharacterOfTheSet)
{
    // Pins the length of the set, so an edit or a mistyped escape shows here before the cases run.
    ASSERT_EQ(std::strlen(kModuleStripSet), 27u);
    for (const StripCase& c : kStripCases) {
        SCOPED_TRACE(c.pszName);
        // Source length plus terminator is the most a result can need, since stripping does not
        // lengthen the text.
        std::string strDst(std::strlen(c.pszSrc) + 1, '#');   // the terminator must be written
        ASSERT_EQ(StripChars(c.pszSrc, &strDst[0], c.pszSet), KRC_OK);
        EXPECT_STREQ(strDst.c_str(), c.pszExpected);
    }
}

// A set is read afresh by every call: sets that differ from one used
// before only slightly, or only in their text at the same address, strip
// by their own text.
TEST(KvUtilStrings, StripCharsFollowsTheSetOfEachCall)
{
    const std::string strModule(kModuleStripSet);
    // On "a/b c-d" the module set removes the solidus, the blank and the hyphen and leaves abcd;
    // with b added it leaves acd. The module set returns after other sets, so a table left over
    // from the step before would give the wrong text.
    const struct {
        std::string strSet;
        const char* pszExpected;
    } kSteps[] = {
        {strModule, "abcd"},
        {strModule.substr(0, strModule.size() - 1), "a/bcd"},   // without the solidus
        {strModule + "b", "acd"},
        {strModule, "abcd"},
        {"-", "a/b cd"},
        {strModule + std::string(100, 'b'), "acd"},
        {strModule, "abcd"},
    };
    const char kSource[] = "a/b c-d";
    char achSet[256];
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.strSet);
        ASSERT_LT(step.strSet.size(), sizeof achSet);
        // Each step writes its set into the same array, so the address stays while the text
        // changes. strOwnCopy holds the same text at another address, and both must strip alike.
        std::memcpy(achSet, step.strSet.c_str(), step.strSet.size() + 1);
        const std::string strOwnCopy(step.strSet);
        for (const char* pszSet : {static_cast<const char*>(achSet), strOwnCopy.c_str()}) {
            char achDst[sizeof kSource];
            ASSERT_EQ(StripChars(kSource, achDst, pszSet), KRC_OK);
            EXPECT_STREQ(achDst, step.pszExpected);
        }
        char achInPlace[sizeof kSource];
        std::memcpy(achInPlace, kSource, sizeof kSource);
        ASSERT_EQ(StripChars(achInPlace, achInPlace, achSet), KRC_OK);
        EXPECT_STREQ(achInPlace, step.pszExpected) << "source and destination the same buffer";
    }
}

TEST(KvUtilStrings, StripCharsRefusesNullBuffers)
{
    char achDst[8];
    // One buffer is null at a time, so each must be refused on its own account.
    const struct {
        const char* pszSrc;
        char* pszDst;
    } kCases[] = {{nullptr, achDst}, {"abc", nullptr}};
    for (const auto& c : kCases) {
        SetLastKestError(0);
        EXPECT_EQ(StripChars(c.pszSrc, c.pszDst, kModuleStripSet), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
    }
}

}  // namespace

// Field value cells: what each overload stores, and how cells are released.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "afxmem.h"
#include "kvUtil.h"

namespace {

// Allocates cells through the AllocKField overloads, checks the stored member and releases them
// with FreeKField, which is told the field type and leaves the pointer null. The value table
// drives one loop for the plain cases; separate tests cover deep copies, dirty memory and null
// input. FirstWord reads the first four bytes of a cell as one number, which shows bytes that a
// check of the one-byte boolean would miss.
std::uint32_t FirstWord(const tagKFIELD& field)
{
    std::uint32_t nWord = 0;
    // Copying the bytes reads the word whichever member the cell was last written through.
    std::memcpy(&nWord, &field, sizeof nWord);
    return nWord;
}

// One overload and what its cell must hold afterwards.
struct ValueCase {
    const char* pszName;
    // Handed to FreeKField afterwards, so it must fit the overload that pfnAlloc calls.
    KFIELDTYPE eType;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    KRETURNCODE (*pfnAlloc)(tagKFIELD*&);
    void (*pfnCheck)(const tagKFIELD&);
};

// Seven bytes in all: four of length and three of content. The content has a zero in the middle,
// so a copy that stopped there like a string copy would lose the 0xFF.
const unsigned char kBlock[] = {3, 0, 0, 0, 'x', 0, 0xFF};   // little-endian length 3

// The 0xFF boolean must read back as 0xFF in the whole word; sign extension would make it
// 0xFFFFFFFF.
const ValueCase kValueCases[] = {
    {"int", KFT_INTEGER, [](tagKFIELD*& p) { return AllocKField(p, -7); },
     [](const tagKFIELD& f) { EXPECT_EQ(f.nValue, -7); }},
    {"int min", KFT_INTEGER, [](tagKFIELD*& p) { return AllocKField(p, INT_MIN); },
     [](const tagKFIELD& f) { EXPECT_EQ(f.nValue, INT_MIN); }},
    {"double", KFT_FLOAT, [](tagKFIELD*& p) { return AllocKField(p, -2.5); },
     [](const tagKFIELD& f) { EXPECT_EQ(f.dValue, -2.5); }},
    {"bool true", KFT_BOOLEAN, [](tagKFIELD*& p) { return AllocKField(p, static_cast<unsigned char>(1)); },
     [](const tagKFIELD& f) { EXPECT_EQ(FirstWord(f), 1u); EXPECT_EQ(f.bValue, 1); }},
    {"bool 0xFF zero-extended", KFT_BOOLEAN,
     [](tagKFIELD*& p) { return AllocKField(p, static_cast<unsigned char>(0xFF)); },
     [](const tagKFIELD& f) { EXPECT_EQ(FirstWord(f), 0xFFu); }},
    {"string", KFT_STRING, [](tagKFIELD*& p) { return AllocKField(p, "caf\xE9 au lait"); },
     [](const tagKFIELD& f) { EXPECT_STREQ(f.pszValue, "caf\xE9 au lait"); }},
    {"empty string", KFT_STRING, [](tagKFIELD*& p) { return AllocKField(p, ""); },
     [](const tagKFIELD& f) { ASSERT_NE(f.pszValue, nullptr); EXPECT_STREQ(f.pszValue, ""); }},
    {"block", KFT_BINARY, [](tagKFIELD*& p) { return AllocKField(p, kBlock); },
     [](const tagKFIELD& f) {
         ASSERT_NE(f.pbValue, nullptr);
         EXPECT_NE(f.pbValue, kBlock);
         EXPECT_EQ(GetKestBinarySize(f.pbValue), 3u);
         // Compares all seven bytes, the length prefix included.
         EXPECT_EQ(std::memcmp(f.pbValue, kBlock, sizeof kBlock), 0);
     }},
    {"date", KFT_DATETIME, [](tagKFIELD*& p) { return AllocKField(p, COleDateTime(2026, 12, 22, 13, 5, 9)); },
     [](const tagKFIELD& f) { EXPECT_EQ(f.dtValue, COleDateTime(2026, 12, 22, 13, 5, 9).m_dt); }},
    {"no date", KFT_DATE, [](tagKFIELD*& p) { return AllocKField(p, COleDateTime(KDATE_NONE)); },
     [](const tagKFIELD& f) { EXPECT_EQ(f.dtValue, KDATE_NONE); }},
    {"invalid date keeps its day number", KFT_DATE,
     [](tagKFIELD*& p) {
         // The status becomes invalid while the number stays 1234.5; the overload must store that
         // number and not replace it with KDATE_NONE.
         COleDateTime dt(1234.5);
         dt.SetStatus(COleDateTime::invalid);
         return AllocKField(p, dt);
     },
     [](const tagKFIELD& f) { EXPECT_EQ(f.dtValue, 1234.5); }},
};

TEST(KvUtilValues, EachOverloadStoresItsValue)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.pszName);
        tagKFIELD* pField = nullptr;
        // Stops the test on failure, since the check below reads through pField.
        ASSERT_EQ(c.pfnAlloc(pField), KRC_OK);
        ASSERT_NE(pField, nullptr);
        c.pfnCheck(*pField);
        EXPECT_EQ(FreeKField(pField, c.eType), KRC_OK);
        EXPECT_EQ(pField, nullptr);
    }
}

TEST(KvUtilValues, StringAndBlockAreDeepCopies)
{
    char achText[] = "original";
    unsigned char abBlock[] = {2, 0, 0, 0, 'a', 'b'};
    tagKFIELD* pText = nullptr;
    tagKFIELD* pBlock = nullptr;
    ASSERT_EQ(AllocKField(pText, static_cast<const char*>(achText)), KRC_OK);
    ASSERT_EQ(AllocKField(pBlock, static_cast<const unsigned char*>(abBlock)), KRC_OK);

    achText[0] = 'X';
    // Index 4 is the first content byte, just past the four length bytes.
    abBlock[4] = 'X';
    EXPECT_STREQ(pText->pszValue, "original");
    EXPECT_EQ(pBlock->pbValue[4], 'a');

    FreeKField(pText, KFT_STRING);
    FreeKField(pBlock, KFT_BINARY);
}

// The boolean is read back as the cell's whole first word, so the bytes next
// to it must be cleared even when the allocator hands out dirty memory.
TEST(KvUtilValues, BooleanClearsTheWholeFirstWord)
{
    for (int i = 0; i < 8; ++i) {
        void* pDirty = AfxAllocMemory(sizeof(tagKFIELD));
        std::memset(pDirty, 0xA5, sizeof(tagKFIELD));
        AfxFreeMemory(pDirty);   // a plain allocator hands this chunk out next

        tagKFIELD* pField = nullptr;
        ASSERT_EQ(AllocKField(pField, static_cast<unsigned char>(1)), KRC_OK);
        // Were just one byte stored over the 0xA5 fill, this little-endian word would read
        // 0xA5A5A501.
        EXPECT_EQ(FirstWord(*pField), 1u);
        FreeKField(pField, KFT_BOOLEAN);
    }
}

TEST(KvUtilValues, NullStringAndBlockGiveCellsHoldingNull)
{
    tagKFIELD* pText = nullptr;
    tagKFIELD* pBlock = nullptr;
    ASSERT_EQ(AllocKField(pText, static_cast<const char*>(nullptr)), KRC_OK);
    ASSERT_EQ(AllocKField(pBlock, static_cast<const unsigned char*>(nullptr)), KRC_OK);
    // A null value still gets a cell: the cell pointer is set and the pointer inside it is null.
    // Callers must therefore test both before they read the value.
    ASSERT_NE(pText, nullptr);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(pText->pszValue, nullptr);
    EXPECT_EQ(pBlock->pbValue, nullptr);
    EXPECT_EQ(FreeKField(pText, KFT_STRING), KRC_OK);
    EXPECT_EQ(FreeKField(pBlock, KFT_BINARY), KRC_OK);
}

TEST(KvUtilValues, FreeAcceptsNull)
{
    tagKFIELD* pField = nullptr;
    EXPECT_EQ(FreeKField(pField, KFT_STRING), KRC_OK);
    EXPECT_EQ(pField, nullptr);
}

}  // namespace

// Binary blocks: a 32-bit payload length in host byte order, then the payload.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kvUtil.h"

namespace {

// Builds the expected bytes without the functions under test: a payload of 3 bytes gives 7, the
// length first.
std::vector<unsigned char> MakeBlock(const std::vector<unsigned char>& vPayload)
{
    const std::uint32_t nLength = static_cast<std::uint32_t>(vPayload.size());
    std::vector<unsigned char> v(sizeof nLength + vPayload.size());
    std::memcpy(v.data(), &nLength, sizeof nLength);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!vPayload.empty())
        std::memcpy(v.data() + sizeof nLength, vPayload.data(), vPayload.size());
    return v;
}

TEST(KvUtilBinary, RawFormBuildsHeaderAndPayload)
{
    // Zero bytes at the start and inside show that the payload is measured by the length passed
    // in, not by a terminator.
    const std::vector<unsigned char> vPayload = {0x00, 0x01, 0xFF, 'a', 0x00, 'b'};
    unsigned char* pb = nullptr;
    ASSERT_EQ(AllocKestBinary(pb, vPayload.data(), vPayload.size()), KRC_OK);
    EXPECT_EQ(GetKestBinarySize(pb), vPayload.size());
    const std::vector<unsigned char> vExpected = MakeBlock(vPayload);
    // Compares 10 bytes, 4 of header and 6 of payload.
    EXPECT_EQ(std::memcmp(pb, vExpected.data(), vExpected.size()), 0);
    EXPECT_EQ(FreeKestBinary(pb), KRC_OK);
    EXPECT_EQ(pb, nullptr);
}

TEST(KvUtilBinary, EmptyBlockFromNoData)
{
    unsigned char* pb = nullptr;
    ASSERT_EQ(AllocKestBinary(pb, nullptr, 0), KRC_OK);
    // An empty block is still a real block with a header, unlike the null block, though both
    // report size 0.
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(GetKestBinarySize(pb), 0u);

    unsigned char* pbCopy = nullptr;
    ASSERT_EQ(AllocKestBinary(pbCopy, static_cast<const unsigned char*>(pb)), KRC_OK);
    ASSERT_NE(pbCopy, nullptr);
    EXPECT_EQ(GetKestBinarySize(pbCopy), 0u);
    FreeKestBinary(pb);
    FreeKestBinary(pbCopy);
}

// Blocks travel as plain byte pointers, so one may start at any address.
TEST(KvUtilBinary, CopyOfMisalignedBlock)
{
    const std::vector<unsigned char> vBlock = MakeBlock({'p', 'a', 'y', 0x80});
    std::vector<unsigned char> vBuffer(vBlock.size() + 1);
    std::memcpy(vBuffer.data() + 1, vBlock.data(), vBlock.size());
    // Starting one byte into the vector's aligned storage puts the 32-bit length off its natural
    // alignment, so it has to be read without assuming one.
    const unsigned char* pbSource = vBuffer.data() + 1;

    EXPECT_EQ(GetKestBinarySize(pbSource), 4u);
    unsigned char* pbCopy = nullptr;
    ASSERT_EQ(AllocKestBinary(pbCopy, pbSource), KRC_OK);
    ASSERT_NE(pbCopy, pbSource);
    EXPECT_EQ(std::memcmp(pbCopy, vBlock.data(), vBlock.size()), 0);
    FreeKestBinary(pbCopy);
}

TEST(KvUtilBinary, NullBlock)
{
    EXPECT_EQ(GetKestBinarySize(nullptr), 0u);
    unsigned char abOld[4] = {};
    // Starts out non-null, so the null found afterwards must have been written by the call. The
    // array is on the stack and must not reach FreeKestBinary.
    unsigned char* pb = abOld;
    EXPECT_EQ(AllocKestBinary(pb, static_cast<const unsigned char*>(nullptr)), KRC_OK);
    EXPECT_EQ(pb, nullptr);
    EXPECT_EQ(FreeKestBinary(pb), KRC_OK);   // null accepted
}

TEST(KvUtilBinary, RawFormRefusesWhatCannotBeABlock)
{
    const unsigned char abData[3] = {1, 2, 3};
    const struct {
        const char* pszName;
        const void* pData;
        // The first case passes 2 to the power of 32, one more than the header can hold; cut to 32
        // bits it would become 0. The array has only 3 bytes, so the refusal must come before the
        // payload is read.
        unsigned long nLength;
    } kCases[] = {
        {"length beyond 32 bits", abData, 0x100000000ul},
        {"no data for a payload", nullptr, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        unsigned char abOld[4] = {};
        unsigned char* pb = abOld;
        SetLastKestError(0);
        EXPECT_EQ(AllocKestBinary(pb, c.pData, c.nLength), KRC_ERROR);
        // A refused call still overwrites the output, so the caller is not left with the old
        // pointer.
        EXPECT_EQ(pb, nullptr);
        EXPECT_EQ(GetLastKestError(), KERR_UNKNOWN);
    }
}

}  // namespace

// The base64 decoder behind binary cells. No command prints a binary value
// back, so its output is checked here directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recordfiles/Values.h"

namespace {

using namespace std::string_literals;

struct CDecodeCase {
    const char* pszText;
    bool bValid;
    std::string strBytes;
};

// RFC 4648's test vectors, then the forms a careless decoder lets through.
const CDecodeCase g_aDecodeCases[] = {
    {"", true, ""},
    {"Zg==", true, "f"},
    {"Zm8=", true, "fo"},
    {"Zm9v", true, "foo"},
    {"Zm9vYg==", true, "foob"},
    {"Zm9vYmE=", true, "fooba"},
    {"Zm9vYmFy", true, "foobar"},
    {"+/+/", true, "\xfb\xff\xbf"},
    {"AAEC/w==", true, "\x00\x01\x02\xff"s},
    {"Zg", false, ""},          // padding left out
    {"Zg=", false, ""},
    {"Zh==", false, ""},        // unused bits set: a second spelling of "f"
    {"Zm9=", false, ""},
    {"Z===", false, ""},
    {"====", false, ""},
    {"Zg==Zg==", false, ""},    // padding in the middle
    {"Zm9v\n", false, ""},
    {"Zm 9v", false, ""},
    {"Zm9v-_==", false, ""},    // the URL-safe alphabet is another encoding
};

TEST(Base64, DecodesCanonicalTextAndRefusesEverythingElse)
{
    for (const CDecodeCase& test : g_aDecodeCases) {
        SCOPED_TRACE(test.pszText);
        std::vector<unsigned char> vbOut;
        ASSERT_EQ(DecodeBase64(test.pszText, vbOut), test.bValid);
        if (test.bValid) {
            EXPECT_EQ(std::string(vbOut.begin(), vbOut.end()), test.strBytes);
        }
    }
}

} // namespace

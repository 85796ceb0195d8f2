#include "Utf8.h"

namespace {

// The length of the sequence that starts at the lead byte, and the range the
// second byte must lie in (narrower than 0x80-0xBF for the leads whose
// sequences could otherwise be overlong, surrogates or beyond U+10FFFF).
struct CLead {
    size_t nLength;
    unsigned char chSecondMin;
    unsigned char chSecondMax;
};

CLead ClassifyLead(unsigned char ch)
{
    if (ch < 0x80) return {1, 0, 0};
    if (ch >= 0xC2 && ch <= 0xDF) return {2, 0x80, 0xBF};
    if (ch == 0xE0) return {3, 0xA0, 0xBF};
    if (ch == 0xED) return {3, 0x80, 0x9F};
    if (ch >= 0xE1 && ch <= 0xEF) return {3, 0x80, 0xBF};
    if (ch == 0xF0) return {4, 0x90, 0xBF};
    if (ch >= 0xF1 && ch <= 0xF3) return {4, 0x80, 0xBF};
    if (ch == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

} // namespace

size_t FindInvalidUtf8(const std::string& strText)
{
    const size_t nSize = strText.size();
    size_t i = 0;
    while (i < nSize) {
        const CLead lead = ClassifyLead(static_cast<unsigned char>(strText[i]));
        if (lead.nLength == 0 || i + lead.nLength > nSize)
            return i;
        for (size_t k = 1; k < lead.nLength; ++k) {
            const unsigned char ch = static_cast<unsigned char>(strText[i + k]);
            const unsigned char chMin = k == 1 ? lead.chSecondMin : 0x80;
            const unsigned char chMax = k == 1 ? lead.chSecondMax : 0xBF;
            if (ch < chMin || ch > chMax)
                return i;
        }
        i += lead.nLength;
    }
    return std::string::npos;
}

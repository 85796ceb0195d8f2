#include "text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t g_nHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t g_nLowBits = 0x0101010101010101ULL;

std::uint64_t Word(const char* pch)
{
    std::uint64_t nWord = 0;
    std::memcpy(&nWord, pch, sizeof nWord);
    return nWord;
}

// No high bit and no zero byte (whose high bit the subtraction sets where
// the byte's own was clear).
bool IsPlainWord(std::uint64_t nWord) { return ((nWord | ((nWord - g_nLowBits) & ~nWord)) & g_nHighBits) == 0; }

// The number of bytes from pch on, up to nLength, that are plain ASCII,
// counted eight at a time; it may stop short of the first byte that is not.
size_t AsciiRun(const char* pch, size_t nLength)
{
    size_t i = 0;
    while (i + 8 <= nLength && (Word(pch + i) & g_nHighBits) == 0)
        i += 8;
    return i;
}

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
        i += AsciiRun(strText.data() + i, nSize - i);
        if (i == nSize)
            break;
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

bool IsAsciiWithoutNul(const char* pch, size_t nLength)
{
    if (nLength < 8) {
        // Padded with bytes that pass.
        std::uint64_t nWord = g_nLowBits;
        if (nLength > 0)
            std::memcpy(&nWord, pch, nLength);
        return IsPlainWord(nWord);
    }
    for (size_t i = 0; i + 8 < nLength; i += 8)
        if (!IsPlainWord(Word(pch + i)))
            return false;
    // The last eight bytes, which may overlap the word before.
    return IsPlainWord(Word(pch + nLength - 8));
}

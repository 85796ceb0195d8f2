/*
 * Decodes padded base64 into bytes, strictly: blanks, line breaks, a length not divisible by four
 * and non-zero unused bits all give false, and vbOut may then hold the bytes decoded up to that
 * point.
 */
#include "recordfiles/Values.h"

namespace {

// The six-bit value of an alphabet character, or -1.
int SextetOf(char ch)
{
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}

} // namespace

bool DecodeBase64(const std::string& strText, std::vector<unsigned char>& vbOut)
{
    vbOut.clear();
    if (strText.size() % 4 != 0)
        return false;
    size_t nPadding = 0;
    // A non-empty text has at least four characters here, so looking two from the end is valid.
    if (!strText.empty() && strText.back() == '=')
        nPadding = strText[strText.size() - 2] == '=' ? 2 : 1;

    const size_t nChars = strText.size() - nPadding;
    unsigned long dwBits = 0;
    int nBitCount = 0;
    for (size_t i = 0; i < nChars; ++i) {
        const int nSextet = SextetOf(strText[i]);
        if (nSextet < 0)
            return false;
        dwBits = (dwBits << 6) | static_cast<unsigned long>(nSextet);
        nBitCount += 6;
        if (nBitCount >= 8) {
            nBitCount -= 8;
            // For "QQ==" the values 16 and 16 make the twelve bits 1040; the top eight are 65, the
            // last four 0.
            vbOut.push_back(static_cast<unsigned char>(dwBits >> nBitCount));
            dwBits &= (1ul << nBitCount) - 1;
        }
    }
    // What is left over are the unused low bits of the last character.
    return dwBits == 0;
}

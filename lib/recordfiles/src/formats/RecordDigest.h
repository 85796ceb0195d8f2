// What the readers of address books and calendars share about a record's
// content beside the values of the schema: each property as one normalised
// line (so that two exports of the same card or event give the same text),
// the short digest that names a record without a UID, and the ids of a file
// kept unique when two records claim one.
#ifndef RECORDFILES_FORMATS_RECORDDIGEST_H
#define RECORDFILES_FORMATS_RECORDDIGEST_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>


// The columns the readers give beside the schema's fields: the record's
// identity (its UID, for the first record of the file that carries it;
// empty otherwise), the digest that names it when it has no UID, and the
// normalised lines of the properties no field holds, one per line.
constexpr const char* g_pszIdentityColumn = "_identity";
constexpr const char* g_pszDigestColumn = "_digest";
constexpr const char* g_pszOtherColumn = "_other";

// The length of the well-formed UTF-8 sequence at nPos (RFC 3629), or 0.
inline size_t Utf8SequenceAt(const std::string& strText, size_t nPos)
{
    const unsigned char ch = static_cast<unsigned char>(strText[nPos]);
    if (ch < 0x80)
        return 1;
    size_t nLength = 0;
    unsigned char chLow = 0x80, chHigh = 0xBF;   // the second byte's range
    if (ch >= 0xC2 && ch <= 0xDF) {
        nLength = 2;
    } else if (ch >= 0xE0 && ch <= 0xEF) {
        nLength = 3;
        chLow = ch == 0xE0 ? 0xA0 : 0x80;
        chHigh = ch == 0xED ? 0x9F : 0xBF;
    } else if (ch >= 0xF0 && ch <= 0xF4) {
        nLength = 4;
        chLow = ch == 0xF0 ? 0x90 : 0x80;
        chHigh = ch == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (nPos + nLength > strText.size())
        return 0;
    for (size_t i = 1; i < nLength; ++i) {
        const unsigned char chNext = static_cast<unsigned char>(strText[nPos + i]);
        if (chNext < (i == 1 ? chLow : 0x80) || chNext > (i == 1 ? chHigh : 0xBF))
            return 0;
    }
    return nLength;
}

// Text of a value with each byte that is no UTF-8 written \xHH, and with
// bLineBreaks its CR and LF written \r and \n: valid UTF-8, so that a
// value no field compares never costs the record its place.
inline std::string VisibleText(const std::string& strText, bool bLineBreaks = false)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (size_t nPos = 0; nPos < strText.size();) {
        const size_t nLength = Utf8SequenceAt(strText, nPos);
        if (nLength == 0) {
            char szByte[8];
            std::snprintf(szByte, sizeof szByte, "\\x%02X", static_cast<unsigned char>(strText[nPos]));
            strOut += szByte;
            ++nPos;
            continue;
        }
        if (bLineBreaks && strText[nPos] == '\r')
            strOut += "\\r";
        else if (bLineBreaks && strText[nPos] == '\n')
            strOut += "\\n";
        else
            strOut.append(strText, nPos, nLength);
        nPos += nLength;
    }
    return strOut;
}

// One line of text: VisibleText with the line breaks written out.
inline std::string VisibleLine(const std::string& strText) { return VisibleText(strText, true); }

// One parameter of a property: its upper-case name and its values.
using CNormalParameter = std::pair<std::string, std::vector<std::string>>;

// "NAME;A=x,y;B=z:value": the name upper-case, the parameters sorted by
// name and their values sorted, the value as given, all on one line.
inline std::string NormalisedLine(const std::string& strName, std::vector<CNormalParameter> params,
                                  const std::string& strValue)
{
    for (CNormalParameter& param : params)
        std::sort(param.second.begin(), param.second.end());
    std::sort(params.begin(), params.end());
    std::string strLine = strName;
    for (const CNormalParameter& param : params) {
        strLine += ";" + param.first + "=";
        for (size_t i = 0; i < param.second.size(); ++i)
            strLine += (i == 0 ? "" : ",") + param.second[i];
    }
    return VisibleLine(strLine + ":" + strValue);
}

// 64-bit FNV-1a.
inline std::uint64_t Fnv1a64(const std::string& strText, std::uint64_t nHash = 14695981039346656037ULL)
{
    for (char ch : strText) {
        nHash ^= static_cast<unsigned char>(ch);
        nHash *= 1099511628211ULL;
    }
    return nHash;
}

// The low 48 bits of the hash as 12 lower-case hex digits.
inline std::string Hex48(std::uint64_t nHash)
{
    char szHex[16];
    std::snprintf(szHex, sizeof szHex, "%012llx", static_cast<unsigned long long>(nHash & 0xFFFFFFFFFFFFULL));
    return szHex;
}

// The digest of a record's normalised lines, whatever their order: the
// hash of the sorted lines, each ended by a line break, hashed one after
// the other as the hash of their joined text.
inline std::string ContentDigest(const std::vector<std::string>& lines)
{
    std::vector<const std::string*> sorted;
    sorted.reserve(lines.size());
    for (const std::string& strLine : lines)
        sorted.push_back(&strLine);
    std::sort(sorted.begin(), sorted.end(), [](const std::string* pA, const std::string* pB) { return *pA < *pB; });
    std::uint64_t nHash = 14695981039346656037ULL;
    for (const std::string* pLine : sorted)
        nHash = Fnv1a64("\n", Fnv1a64(*pLine, nHash));
    return Hex48(nHash);
}

// The lines, sorted, one per line of the text.
inline std::string JoinedLines(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    std::string strText;
    for (const std::string& strLine : lines)
        strText += (strText.empty() ? "" : "\n") + strLine;
    return strText;
}

// The ids of one file: the first record that gives an id holds it; a later
// one gets "#2", "#3", ... after it (the n-th record with that id).
class CFileIds {
public:
    // The id for a record that asks for strId, and whether it holds it.
    std::string Claim(const std::string& strId, bool& bFirst)
    {
        bFirst = m_used.insert(strId).second;
        if (bFirst)
            return strId;
        for (long n = 2;; ++n) {
            const std::string strNext = strId + "#" + std::to_string(n);
            if (m_used.insert(strNext).second)
                return strNext;
        }
    }

private:
    std::set<std::string> m_used;
};

#endif

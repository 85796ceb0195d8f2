/*
 * Makes the keys by which a merge compares values, and the text edits by which it adds lines to a
 * record. MergeKey and AddressKey share the same steps (trim, join blanks, fold case); their
 * results lose detail and serve for comparing, not for output. For the edits, FoldedLine wraps a
 * new line with a line end such as LineEndAfter finds, and WithInserts places the lines at offsets
 * into the unchanged text.
 */
#include "formats/MergeValues.h"

#include <algorithm>

#include "text/TextFold.h"
#include "text/Utf8.h"

namespace {

std::string Trimmed(const std::string& strText)
{
    const size_t nStart = strText.find_first_not_of(" \t\r\n");
    if (nStart == std::string::npos)
        return std::string();
    // Some character is not blank here, so the search from the end cannot fail.
    return strText.substr(nStart, strText.find_last_not_of(" \t\r\n") - nStart + 1);
}

// Letter case aside: Unicode case folding for UTF-8 text, A to Z for bytes
// that are no UTF-8 (a 2.1 card's unknown character set).
std::string Folded(const std::string& strText)
{
    if (FindInvalidUtf8(strText) == std::string::npos)
        return FoldText(strText, EFold::eUnicode);
    std::string strOut = strText;
    for (char& ch : strOut)
        ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    return strOut;
}

// Runs of blanks inside the text as one space.
std::string OneBlank(const std::string& strText)
{
    std::string strOut;
    bool bBlank = false;
    for (char ch : strText) {
        const bool bIsBlank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
        if (bIsBlank && !bBlank)
            strOut += ' ';
        else if (!bIsBlank)
            strOut += ch;
        bBlank = bIsBlank;
    }
    return strOut;
}

// The prefix must be in lower case, as only strText's letters are lowered.
bool StartsWithNoCase(const std::string& strText, const char* pszPrefix)
{
    size_t i = 0;
    for (; pszPrefix[i] != '\0'; ++i) {
        if (i >= strText.size())
            return false;
        char ch = strText[i];
        ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (ch != pszPrefix[i])
            return false;
    }
    return true;
}

} // namespace

std::string MergeKey(const std::string& strName, const std::string& strValue)
{
    std::string strText = Trimmed(strValue);
    if (strName == "TEL") {
        if (StartsWithNoCase(strText, "tel:"))
            strText = strText.substr(4);
        std::string strDigits;
        for (char ch : strText)
            if (ch >= '0' && ch <= '9')
                strDigits += ch;
        // "tel:+1 (555) 010" gives "1555010". A value without digits is compared as text;
        // otherwise all such values would share the empty key and count as one.
        if (!strDigits.empty())
            return strDigits;
        return Folded(OneBlank(strText));
    }
    // Trimmed again, since blanks may follow the colon.
    if ((strName == "EMAIL" || strName == "ATTENDEE") && StartsWithNoCase(strText, "mailto:"))
        strText = Trimmed(strText.substr(7));
    if (strName == "URL")
        while (!strText.empty() && strText.back() == '/')
            strText.pop_back();
    return Folded(OneBlank(strText));
}

std::string AddressKey(const std::vector<std::string>& parts)
{
    std::vector<std::string> keys;
    for (const std::string& strPart : parts)
        keys.push_back(Folded(OneBlank(Trimmed(strPart))));
    // Empty parts at the end are dropped, so {"", "", "Main St", ""} and {"", "", "Main St"}
    // match; those further forward stay, as they hold the places of the others.
    while (!keys.empty() && keys.back().empty())
        keys.pop_back();
    std::string strKey;
    // The control character keeps the parts apart: {"a b", "c"} and {"a", "b c"} get different
    // keys.
    for (size_t i = 0; i < keys.size(); ++i)
        strKey += (i == 0 ? "" : "\x1F") + keys[i];
    return strKey;
}

std::vector<std::string> SplitUnescaped(const std::string& strValue, char chSep)
{
    // There is always at least one piece: an empty value gives one empty piece, and "a," gives "a"
    // and "".
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < strValue.size(); ++i) {
        // Both characters are taken at once, so in "a\\,b" the second backslash does not escape
        // the comma, which still separates. A lone backslash at the end is copied as text.
        if (strValue[i] == '\\' && i + 1 < strValue.size()) {
            pieces.back().append(strValue, i, 2);
            ++i;
        } else if (strValue[i] == chSep) {
            pieces.emplace_back();
        } else {
            pieces.back() += strValue[i];
        }
    }
    return pieces;
}

std::string FoldedLine(const std::string& strLine, const std::string& strLineEnd)
{
    constexpr size_t nMost = 75;
    std::string strOut;
    size_t nPos = 0;
    size_t nRoom = nMost;
    // A line of 160 ASCII bytes comes out as 75, 74 and 11 bytes of text. As more than nRoom bytes
    // are left, nCut is always inside strLine.
    while (strLine.size() - nPos > nRoom) {
        size_t nCut = nPos + nRoom;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of a character.
        // Stopping at nPos + 1 makes each round take at least one byte, so bytes that are no UTF-8
        // cannot loop forever.
        while (nCut > nPos + 1 && (static_cast<unsigned char>(strLine[nCut]) & 0xC0) == 0x80)
            --nCut;
        strOut.append(strLine, nPos, nCut - nPos).append(strLineEnd).append(" ");
        nPos = nCut;
        nRoom = nMost - 1;   // the blank counts
    }
    return strOut.append(strLine, nPos, std::string::npos).append(strLineEnd);
}

std::string LineEndAfter(const std::string& strText, size_t nStart)
{
    const size_t nBreak = strText.find_first_of("\r\n", nStart);
    if (nBreak == std::string::npos)
        return "\r\n";
    return strText.substr(nBreak, NextLineStart(strText, nBreak) - nBreak);
}

size_t NextLineStart(const std::string& strText, size_t nPos)
{
    size_t nBreak = strText.find_first_of("\r\n", nPos);
    if (nBreak == std::string::npos)
        return strText.size();
    // "\r\r\n" is one line end, and CRs without an LF are one too; of "\n\n" only the first LF is
    // taken, the second being an empty line.
    while (nBreak < strText.size() && strText[nBreak] == '\r')
        ++nBreak;
    return nBreak < strText.size() && strText[nBreak] == '\n' ? nBreak + 1 : nBreak;
}

std::string WithInserts(const std::string& strText, std::vector<CMergeInsert> inserts)
{
    // Must be a stable sort, or lines for one place could change order.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const CMergeInsert& a, const CMergeInsert& b) { return a.nAt < b.nAt; });
    std::string strOut;
    size_t nAt = 0;
    for (const CMergeInsert& insert : inserts) {
        // Offsets count in strText, so earlier inserts do not shift later ones: "X" and "Y" both
        // at 2 of "abcd" give "abXYcd". An offset beyond the text's end makes append throw.
        strOut.append(strText, nAt, insert.nAt - nAt).append(insert.strText);
        nAt = insert.nAt;
    }
    return strOut.append(strText, nAt, std::string::npos);
}

/*
 * Reads the target card and notes a comparison key for each value it holds under the merged names,
 * then walks the member cards and queues one line for every property that brings a key not seen
 * before. Keys from members join the same sets, so a value that two members share is added once.
 * The target's own text is not rewritten: places are byte offsets into it, and all queued lines go
 * in together at the end. A line is copied raw when syntax and values allow it, and otherwise
 * rebuilt from its decoded values.
 */
#include "formats/VcardMerge.h"

#include <map>
#include <set>

#include "formats/MergeValues.h"
#include "formats/VcardLines.h"

namespace {

const char* const g_apszMerged[] = {"EMAIL", "TEL", "ADR", "URL", "CATEGORIES"};

bool IsMerged(const std::string& strName)
{
    for (const char* pszName : g_apszMerged)
        if (strName == pszName)
            return true;
    return false;
}

// Changes ASCII letters only, whatever the locale; bytes from 0x80 up pass unchanged, so UTF-8
// text stays intact.
std::string Upper(std::string strText)
{
    for (char& ch : strText)
        ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    return strText;
}

// One card's text, read as the reader reads it.
struct CCardText {
    EVcardSyntax eSyntax = EVcardSyntax::e21;
    size_t nEndLine = 0;     // where its END line starts
    std::string strLineEnd;  // its BEGIN line's
    std::vector<CVcardProperty> properties;
};

// Goes over the text twice, because the folding rules needed to read the properties depend on a
// VERSION that may stand on any line of the card. On false, card may be partly filled and is not
// to be used.
bool ReadCard(const std::string& strCard, CCardText& card)
{
    CVcardRawLines lines(strCard);
    if (lines.AtEnd() || !lines.Is(lines.Current(), "BEGIN:VCARD"))
        return false;
    // A copy, not a reference: Advance overwrites the line that Current refers to, and the second
    // pass has to come back here.
    const CVcardRawLine begin = lines.Current();
    card.strLineEnd = LineEndAfter(strCard, begin.nStart);
    std::string strVersion;
    int nDepth = 0;
    bool bEnded = false;
    // The loop starts on the BEGIN line itself, so the depth is 1 at once. With a card nested
    // under AGENT it runs 1, 2, 1, 0: the inner VERSION is ignored at depth 2, and only the END
    // that reaches 0 closes the card.
    for (; !lines.AtEnd() && !bEnded; lines.Advance()) {
        const CVcardRawLine& line = lines.Current();
        size_t nRest = 0;
        if (lines.Is(line, "BEGIN:VCARD"))
            ++nDepth;
        else if (nDepth == 1 && lines.StartsWith(line, "VERSION:", nRest))
            strVersion = Upper(strCard.substr(nRest, line.nEnd - nRest));
        else if (lines.Is(line, "END:VCARD") && --nDepth == 0) {
            card.nEndLine = line.nStart;
            bEnded = true;
        }
    }
    if (!bEnded)
        return false;
    // With a blank or absent version, npos makes this erase everything, and the next line then
    // erases from 0 on an empty string; the card counts as 2.1.
    strVersion.erase(0, strVersion.find_first_not_of(" \t"));
    strVersion.erase(strVersion.find_last_not_of(" \t") + 1);
    card.eSyntax = strVersion == "4.0" ? EVcardSyntax::e40 : strVersion == "3.0" ? EVcardSyntax::e30 : EVcardSyntax::e21;
    // CVcardProperties expects to start on the line after BEGIN, while the first pass has left the
    // lines past END.
    lines.Seek(lines.After(begin));
    CVcardProperties properties(lines, card.nEndLine, card.eSyntax);
    try {
        CVcardProperty property;
        while (properties.Next(property))
            card.properties.push_back(property);
    } catch (const CVcardSyntaxError&) {
        return false;
    }
    return true;
}

// 2.1 escapes only a ';' inside a part of a structured value.
std::string Unescaped21(const std::string& strText)
{
    // A backslash is dropped only directly before a ';': "a\;b" gives "a;b", while "C:\dir" and a
    // backslash at the very end stay as they are.
    std::string strOut;
    for (size_t i = 0; i < strText.size(); ++i)
        if (strText[i] != '\\' || i + 1 == strText.size() || strText[i + 1] != ';')
            strOut += strText[i];
    return strOut;
}

// A property's value as plain text: decoded, in UTF-8 where the card says
// what it was, its escapes undone; an address as its parts, categories
// each on its own.
std::vector<std::string> PlainValues(const CVcardProperty& property, EVcardSyntax eSyntax, bool bCharsets)
{
    // Conversion comes before any splitting, since in a set such as Shift_JIS the second byte of a
    // character can equal a backslash.
    const std::string strValue = bCharsets ? ToUtf8(property.strValue, property.strCharset) : property.strValue;
    const bool b21 = eSyntax == EVcardSyntax::e21;
    std::vector<std::string> values;
    if (property.strName == "ADR") {
        for (const std::string& strPart : SplitStructured(strValue))
            values.push_back(b21 ? Unescaped21(strPart) : UnescapeText(strPart));
    } else if (property.strName == "CATEGORIES") {
        // Items that are blank are left out, so "a, ,b" gives two values and a stray comma never
        // becomes an empty category.
        for (const std::string& strItem : SplitUnescaped(strValue, ','))
            if (strItem.find_first_not_of(" \t") != std::string::npos)
                values.push_back(b21 ? strItem : UnescapeText(strItem));
    } else {
        // One entry even when the value is empty, so for EMAIL, TEL and URL the result has exactly
        // one element.
        values.push_back(b21 ? strValue : UnescapeText(strValue));
    }
    return values;
}

// The text with a backslash before each special character; with
// bLineBreaks, line breaks as \n.
std::string Escaped(const std::string& strText, const char* pszSpecial, bool bLineBreaks = true)
{
    // Dropping CR while LF becomes \n turns a CR LF pair into a single escape. Without bLineBreaks
    // both pass through untouched, which the 2.1 branch of FreshLine relies on.
    std::string strOut;
    for (char ch : strText) {
        if (bLineBreaks && ch == '\n') {
            strOut += "\\n";
        } else if (bLineBreaks && ch == '\r') {
            continue;
        } else {
            for (const char* pch = pszSpecial; *pch != '\0'; ++pch)
                if (ch == *pch) {
                    strOut += '\\';
                    break;
                }
            strOut += ch;
        }
    }
    return strOut;
}

std::string QuotedPrintable(const std::string& strText)
{
    static const char s_achHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (char ch : strText) {
        // Through unsigned char, because a negative char would fail the range test wrongly and
        // index outside the digit table after the shift.
        const unsigned char by = static_cast<unsigned char>(ch);
        if (by >= 33 && by <= 126 && by != '=') {
            strOut += ch;
        } else if (by == ' ') {
            strOut += ch;
        } else {
            // Upper-case digits are what DecodeQuotedPrintable accepts: '=' becomes "=3D", a tab
            // "=09", a line feed "=0A". No soft breaks are made, so the result stays on one line.
            strOut += '=';
            strOut += s_achHex[by >> 4];
            strOut += s_achHex[by & 15];
        }
    }
    return strOut;
}

// Recognises encodings given without a name, as in 2.1's TEL;QUOTED-PRINTABLE. Left in,
// ParametersFor would turn them into a TYPE value for 3.0 and 4.0.
bool IsEncodingValue(const std::string& strValue)
{
    const std::string strUpper = Upper(strValue);
    return strUpper == "QUOTED-PRINTABLE" || strUpper == "QP" || strUpper == "BASE64" || strUpper == "8BIT" ||
           strUpper == "7BIT";
}

// The parameters of the property in the card's syntax, without those that
// say how its value was written.
std::string ParametersFor(const CVcardProperty& property, EVcardSyntax eTarget)
{
    std::string strOut;
    // A vector rather than a map, so that parameters keep the order in which they first appear.
    std::vector<std::pair<std::string, std::vector<std::string>>> params;
    for (const CVcardParameter& param : property.params) {
        // The value has been decoded by now, so the old encoding and character set would
        // misdescribe what FreshLine writes.
        if (param.strName == "ENCODING" || param.strName == "CHARSET")
            continue;
        for (const std::string& strValue : param.values) {
            if (param.strName.empty() && IsEncodingValue(strValue))
                continue;
            // In 2.1 every value becomes a parameter of its own: TYPE=home,pref gives
            // ";TYPE=home;TYPE=pref".
            if (eTarget == EVcardSyntax::e21) {
                strOut += ";" + (param.strName.empty() ? std::string() : param.strName + "=") + strValue;
                continue;
            }
            // Nameless 2.1 parameters are gathered as types: TEL;CELL;VOICE gives
            // ";TYPE=CELL,VOICE".
            const std::string strName = param.strName.empty() ? std::string("TYPE") : param.strName;
            auto it = params.begin();
            while (it != params.end() && it->first != strName)
                ++it;
            if (it == params.end())
                it = params.insert(params.end(), {strName, {}});
            // The reader strips quotes, so a value containing a delimiter gets them back;
            // otherwise "a,b" would be read as two values.
            it->second.push_back(strValue.find_first_of(",;:") != std::string::npos ? "\"" + strValue + "\"" : strValue);
        }
    }
    for (const auto& param : params) {
        strOut += ";" + param.first + "=";
        for (size_t i = 0; i < param.second.size(); ++i)
            strOut += (i == 0 ? "" : ",") + param.second[i];
    }
    return strOut;
}

// A line written anew in the card's syntax for values (all of the
// property's, or the new ones of its categories).
std::string FreshLine(const CVcardProperty& property, const std::vector<std::string>& values, EVcardSyntax eTarget,
                      const std::string& strLineEnd)
{
    const std::string& strName = property.strName;
    std::string strValue;
    // Joins address parts or categories; the other names carry a single value and never use it.
    const char chJoin = strName == "CATEGORIES" ? ',' : ';';
    for (size_t i = 0; i < values.size(); ++i) {
        std::string strPiece = values[i];
        if (eTarget == EVcardSyntax::e21) {
            if (strName == "ADR")
                strPiece = Escaped(strPiece, ";", false);
        } else if (strName == "ADR") {
            strPiece = Escaped(strPiece, "\\;,");
        } else if (strName == "CATEGORIES") {
            // A comma inside a category has to be escaped, or the line would be read back as two
            // categories.
            strPiece = Escaped(strPiece, "\\,");
        } else if (strName != "URL") {
            strPiece = Escaped(strPiece, "\\");
        }
        strValue += (i == 0 ? "" : std::string(1, chJoin)) + strPiece;
    }
    std::string strParams = ParametersFor(property, eTarget);
    if (eTarget != EVcardSyntax::e21)
        return FoldedLine(strName + strParams + ":" + strValue, strLineEnd);
    bool bAscii = true;
    for (char ch : strValue)
        bAscii = bAscii && static_cast<unsigned char>(ch) < 0x80;
    if (!bAscii)
        strParams += ";CHARSET=UTF-8";
    // Line breaks only survive as quoted-printable in 2.1.
    if (strValue.find_first_of("\r\n") != std::string::npos) {
        strParams += ";ENCODING=QUOTED-PRINTABLE";
        // Done after joining: ';' and the backslash lie in the printable range and stay as
        // separators and escapes, while "Main St" CR LF "Town" becomes "Main St=0D=0ATown".
        strValue = QuotedPrintable(strValue);
    }
    return strName + strParams + ":" + strValue + strLineEnd;
}

// The property as the member wrote it, without its group (whose other
// lines stay behind), ended as the card ends its lines.
std::string CopiedLine(const std::string& strMember, const CVcardProperty& property, const std::string& strLineEnd)
{
    // The raw range stops before the last line's end, hence the line end added below. Folds inside
    // it keep the member's own line breaks.
    std::string strLine = strMember.substr(property.nRawStart, property.nRawEnd - property.nRawStart);
    if (!property.strGroup.empty() && strLine.compare(0, property.strGroup.size() + 1, property.strGroup + ".") == 0)
        strLine.erase(0, property.strGroup.size() + 1);
    return strLine + strLineEnd;
}

} // namespace

std::string MergeCards(const std::string& strCard, const std::vector<const std::string*>& members, bool bCharsets)
{
    CCardText card;
    if (!ReadCard(strCard, card))
        return strCard;
    std::map<std::string, std::set<std::string>> held;   // keys of the values the card holds, by property
    std::map<std::string, size_t> after;                 // where a line of the property goes: after its last
    for (const CVcardProperty& property : card.properties) {
        if (!IsMerged(property.strName))
            continue;
        const std::vector<std::string> values = PlainValues(property, card.eSyntax, bCharsets);
        // An address is compared as a whole, under one key for all its parts; other properties get
        // a key per value.
        if (property.strName == "ADR")
            held["ADR"].insert(AddressKey(values));
        else
            for (const std::string& strValue : values)
                held[property.strName].insert(MergeKey(property.strName, strValue));
        // Overwritten by each later property of the same name, so the last one's place remains.
        after[property.strName] = NextLineStart(strCard, property.nRawEnd);
    }
    std::vector<CMergeInsert> inserts;
    for (const std::string* pMember : members) {
        CCardText member;
        if (!ReadCard(*pMember, member))
            continue;
        const bool bSameSyntax = member.eSyntax == card.eSyntax;
        for (const CVcardProperty& property : member.properties) {
            const std::string& strName = property.strName;
            if (!IsMerged(strName))
                continue;
            const std::vector<std::string> values = PlainValues(property, member.eSyntax, bCharsets);
            // Creates an empty set when the card has no such property. Insertions below both test
            // and record a key.
            std::set<std::string>& keys = held[strName];
            std::vector<std::string> fresh;
            if (strName == "ADR") {
                if (!keys.insert(AddressKey(values)).second)
                    continue;
                fresh = values;
            } else {
                for (const std::string& strValue : values)
                    if (keys.insert(MergeKey(strName, strValue)).second)
                        fresh.push_back(strValue);
                if (fresh.empty())
                    continue;
            }
            const auto it = after.find(strName);
            const size_t nAt = it != after.end() ? it->second : card.nEndLine;
            // A raw copy would bring along values already held. With A held, CATEGORIES:A,B,C has
            // 2 fresh values out of 3, so a new line with B and C is written instead.
            const bool bWhole = fresh.size() == values.size();
            inserts.push_back({nAt, bSameSyntax && bWhole ? CopiedLine(*pMember, property, card.strLineEnd)
                                                          : FreshLine(property, fresh, card.eSyntax, card.strLineEnd)});
        }
    }
    return WithInserts(strCard, std::move(inserts));
}

// The cards of a vCard file: where each starts and ends and which syntax it
// follows, then its properties (VcardLines.h) turned into the values of the
// address-book schema.
#include "formats/VcardReader.h"

#include <iterator>
#include <map>
#include <vector>

#include "formats/ExportRows.h"
#include "formats/RecordDigest.h"
#include "formats/VcardLines.h"
#include "recordfiles/Error.h"
#include "text/IsoDateTime.h"

namespace {

// One BEGIN:VCARD ... END:VCARD block of the file.
struct CCardExtent {
    CVcardRawLine begin;
    size_t nEnd = 0;     // where the END line starts
    size_t nAfter = 0;   // where the line after it starts
    std::string strVersion;
    bool bMayHaveUid = false;   // a line of its own starts as a UID property does
};

// The properties of a card that the schema uses, still as the card writes
// them (encodings, CHARSET and escapes undone).
struct CVcard {
    std::string strUid;
    std::string strFullName;
    std::vector<std::string> name;   // family, given, additional, prefixes, suffixes
    std::vector<std::string> org;    // name, units
    std::string strEmail;            // the first EMAIL
    std::string strTel;              // the first TEL
    std::string strBirthday;
    std::string strRevision;
    // Every one of these, in file order.
    std::vector<std::string> emails, tels, addresses, notes, titles, urls, categories;
    std::vector<std::string> otherLines;    // the properties no field holds, normalised (when asked)
    std::vector<std::string> digestLines;   // every property but the bookkeeping ones, normalised (when asked)
};

// What says when and by what a copy of the card was written, not what it
// holds: left out of its digest and of the properties diff compares.
bool IsBookkeeping(const std::string& strName)
{
    for (const char* pszName : {"VERSION", "PRODID", "REV", "UID"})
        if (strName == pszName)
            return true;
    return false;
}

// The properties a field of the built-in schema holds.
bool IsHeld(const std::string& strName)
{
    for (const char* pszName :
         {"FN", "N", "EMAIL", "TEL", "ORG", "BDAY", "ADR", "NOTE", "TITLE", "URL", "CATEGORIES"})
        if (strName == pszName)
            return true;
    return false;
}

std::string Upper(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText)
        strOut += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    return strOut;
}

std::string Trimmed(const std::string& strText)
{
    const size_t nStart = strText.find_first_not_of(" \t\r\n");
    if (nStart == std::string::npos)
        return "";
    return strText.substr(nStart, strText.find_last_not_of(" \t\r\n") - nStart + 1);
}

std::string WithoutLeadingBlanks(const std::string& strText)
{
    const size_t nStart = strText.find_first_not_of(" \t");
    return nStart == std::string::npos ? std::string() : strText.substr(nStart);
}

// Whether the line may start a UID property ("UID:", "UID;", "item1.UID:"),
// letter case aside. A card none of whose lines may is sure to have no UID;
// one that has such a line may still have an empty one.
bool MayStartUid(const std::string& strData, const CVcardRawLine& line)
{
    size_t nPos = line.nStart;
    while (nPos < line.nEnd && (strData[nPos] == ' ' || strData[nPos] == '\t'))
        ++nPos;
    size_t nName = nPos;
    for (; nPos < line.nEnd && strData[nPos] != ':' && strData[nPos] != ';'; ++nPos)
        if (strData[nPos] == '.')
            nName = nPos + 1;
    size_t nEnd = nPos;
    while (nEnd > nName && (strData[nEnd - 1] == ' ' || strData[nEnd - 1] == '\t'))
        --nEnd;
    return nPos < line.nEnd && nEnd - nName == 3 && (strData[nName] | 0x20) == 'u' &&
           (strData[nName + 1] | 0x20) == 'i' && (strData[nName + 2] | 0x20) == 'd';
}

std::string Quoted(const std::string& strData, const CVcardRawLine& line)
{
    std::string strText = Trimmed(strData.substr(line.nStart, std::min<size_t>(line.nEnd - line.nStart, 200)));
    return line.nEnd - line.nStart > 200 ? strText + "..." : strText;
}

// Cards are found by their BEGIN and END lines first, so that each is read
// by the rules of its VERSION (which may come after lines that depend on
// it); a card nested in another (a 2.1 AGENT) stays inside its parent.
std::vector<CCardExtent> FindCards(const std::string& strPath, CVcardRawLines& lines)
{
    std::vector<CCardExtent> cards;
    CCardExtent current;
    int nDepth = 0;
    for (; !lines.AtEnd(); lines.Advance()) {
        const CVcardRawLine& line = lines.Current();
        if (lines.Is(line, "BEGIN:VCARD") && nDepth++ == 0) {
            current = CCardExtent();
            current.begin = line;
        }
        if (nDepth == 0) {
            if (!lines.IsBlank(line))
                throw CKtranError(Where(strPath, line.nLine, 1) + "expected BEGIN:VCARD, got '" +
                                  Quoted(lines.Data(), line) + "'");
            continue;
        }
        size_t nRest = 0;
        if (nDepth == 1 && lines.StartsWith(line, "VERSION:", nRest))
            current.strVersion = Upper(Trimmed(lines.Data().substr(nRest, line.nEnd - nRest)));
        else if (nDepth == 1 && !current.bMayHaveUid)
            current.bMayHaveUid = MayStartUid(lines.Data(), line);
        if (lines.Is(line, "END:VCARD") && --nDepth == 0) {
            current.nEnd = line.nStart;
            current.nAfter = line.nNext;
            cards.push_back(current);
        }
    }
    if (nDepth != 0)
        throw CKtranError(Where(strPath, current.begin.nLine, 1) + "the card that starts here has no END:VCARD");
    if (cards.empty())
        throw CKtranError(Where(strPath, 1, 1) + "expected a vCard file (BEGIN:VCARD), got none");
    return cards;
}

EVcardSyntax SyntaxOf(const std::string& strVersion)
{
    if (strVersion == "4.0")
        return EVcardSyntax::e40;
    return strVersion == "3.0" ? EVcardSyntax::e30 : EVcardSyntax::e21;
}

std::string JoinedParts(const std::vector<std::string>& parts);

// The values of the properties the schema uses. Blanks are dropped as this
// reader has always dropped them: in 2.1 and 3.0 those before a value (or
// before each part of N and ORG) unless it is encoded; in 4.0 those around
// FN, TEL and ORG. The normalised lines, which cost more than all the rest,
// are made only when asked for: those of the properties no field holds
// (bOthers) for the callers that keep them, and those of the digest
// (bDigest) for a card that has no UID to name it.
class CCardValues {
public:
    // bCharsets: the text is the file's own bytes, so that a CHARSET
    // parameter says what they are.
    CCardValues(const std::string& strData, EVcardSyntax eSyntax, bool bCharsets, bool bOthers, bool bDigest)
        : m_strData(strData), m_eSyntax(eSyntax), m_bCharsets(bCharsets), m_bOthers(bOthers), m_bDigest(bDigest)
    {
    }

    void Add(const CVcardProperty& property)
    {
        const std::string& strName = property.strName;
        if (!IsBookkeeping(strName)) {
            const bool bOther = m_bOthers && !IsHeld(strName);
            if (bOther || m_bDigest) {
                std::string strLine = Normalised(property);
                if (bOther && m_bDigest)
                    m_card.otherLines.push_back(strLine);
                else if (bOther)
                    m_card.otherLines.push_back(std::move(strLine));
                if (m_bDigest)
                    m_card.digestLines.push_back(std::move(strLine));
            }
        }
        AddHeld(property);
    }

    bool KeepsDigest() const { return m_bDigest; }

    const CVcard& Card() const { return m_card; }

private:
    void AddHeld(const CVcardProperty& property)
    {
        const std::string& strName = property.strName;
        // Of EMAIL and TEL the first is also a field of its own.
        std::string strFirst;
        if (strName == "EMAIL")
            m_card.emails.push_back(Trimmed(strFirst = Text(property)));
        else if (strName == "TEL")
            m_card.tels.push_back(Trimmed(strFirst = Phone(property)));
        else if (strName == "ADR")
            m_card.addresses.push_back(JoinedParts(Parts(property)));
        else if (strName == "NOTE")
            m_card.notes.push_back(Text(property));
        else if (strName == "TITLE")
            m_card.titles.push_back(Trimmed(Text(property)));
        else if (strName == "URL")
            m_card.urls.push_back(Trimmed(Text(property)));
        else if (strName == "CATEGORIES")
            m_card.categories.push_back(Trimmed(Text(property)));
        if (strName == "FN")
            m_card.strFullName = Text(property);
        else if (strName == "N")
            m_card.name = Parts(property);
        else if (strName == "ORG" && (m_eSyntax != EVcardSyntax::e40 || !m_bHasOrg)) {
            // Of several ORG (4.0 allows them) the first counts.
            m_card.org = Parts(property);
            m_bHasOrg = true;
        } else if (strName == "EMAIL" && !m_bHasEmail) {
            m_card.strEmail = std::move(strFirst);
            m_bHasEmail = true;
        } else if (strName == "TEL" && !m_bHasTel) {
            m_card.strTel = std::move(strFirst);
            m_bHasTel = true;
        } else if (strName == "UID")
            m_card.strUid = Text(property);
        else if (strName == "BDAY")
            m_card.strBirthday = Text(property);
        else if (strName == "REV")
            m_card.strRevision = Text(property);
    }

    std::string Phone(const CVcardProperty& property) const
    {
        std::string strTel = Text(property);
        // A number given as a URI is the same number.
        if (m_eSyntax == EVcardSyntax::e40 && strTel.compare(0, 4, "tel:") == 0)
            strTel = strTel.substr(4);
        return strTel;
    }

    // The property as one line that two exports of the same card agree on:
    // without its group, its parameters in a fixed order (a 2.1 parameter
    // without a name is a TYPE, TYPE values upper-case; ENCODING and
    // CHARSET are how it was written, not what it says), its value decoded,
    // without blanks around it and without empty parts at its end; a base64
    // value by a digest of its characters.
    std::string Normalised(const CVcardProperty& property) const
    {
        std::map<std::string, std::vector<std::string>> params;
        for (const CVcardParameter& param : property.params) {
            if (param.strName == "ENCODING" || param.strName == "CHARSET")
                continue;
            for (const std::string& strValue : param.values) {
                const std::string strUpper = Upper(strValue);
                if (param.strName.empty() && (strUpper == "QUOTED-PRINTABLE" || strUpper == "QP" ||
                                              strUpper == "BASE64" || strUpper == "8BIT" || strUpper == "7BIT"))
                    continue;
                const std::string strParam = param.strName.empty() ? std::string("TYPE") : param.strName;
                params[strParam].push_back(strParam == "TYPE" ? strUpper : strValue);
            }
        }
        std::string strValue;
        if (property.eEncoding == EVcardEncoding::eBase64) {
            std::string strChars;
            for (size_t i = property.nRawStart; i < property.nRawEnd && i < m_strData.size(); ++i)
                if (m_strData[i] != ' ' && m_strData[i] != '\t' && m_strData[i] != '\r' && m_strData[i] != '\n')
                    strChars += m_strData[i];
            strValue = "(base64 " + Hex48(Fnv1a64(strChars.substr(strChars.find(':') + 1))) + ")";
        } else {
            strValue = Trimmed(m_bCharsets ? ToUtf8(property.strValue, property.strCharset) : property.strValue);
            // Empty parts at the end of a structured value ("Doe;Jane;;;").
            while (!strValue.empty() && strValue.back() == ';' &&
                   (strValue.size() < 2 || strValue[strValue.size() - 2] != '\\'))
                strValue.pop_back();
        }
        return NormalisedLine(property.strName,
                              std::vector<CNormalParameter>(params.begin(), params.end()), strValue);
    }

    bool DropsLeadingBlanks(const CVcardProperty& property) const
    {
        return m_eSyntax != EVcardSyntax::e40 && property.eEncoding == EVcardEncoding::eNone;
    }

    std::string Unescaped(const std::string& strText) const
    {
        if (m_eSyntax != EVcardSyntax::e21)
            return UnescapeText(strText);
        // 2.1 escapes only the ';' inside a part of N or ORG.
        std::string strOut;
        for (size_t i = 0; i < strText.size(); ++i)
            if (strText[i] != '\\' || i + 1 == strText.size() || strText[i + 1] != ';')
                strOut += strText[i];
        return strOut;
    }

    std::string Text(const CVcardProperty& property) const
    {
        std::string strText = m_bCharsets ? ToUtf8(property.strValue, property.strCharset) : property.strValue;
        if (DropsLeadingBlanks(property))
            strText = WithoutLeadingBlanks(strText);
        if (m_eSyntax == EVcardSyntax::e40)
            strText = Trimmed(strText);
        return m_eSyntax == EVcardSyntax::e21 ? strText : UnescapeText(strText);
    }

    std::vector<std::string> Parts(const CVcardProperty& property) const
    {
        std::string strText = m_bCharsets ? ToUtf8(property.strValue, property.strCharset) : property.strValue;
        if (m_eSyntax == EVcardSyntax::e40 && property.strName == "ORG")
            strText = Trimmed(strText);
        std::vector<std::string> parts = SplitStructured(strText);
        for (std::string& strPart : parts)
            strPart = Unescaped(DropsLeadingBlanks(property) ? WithoutLeadingBlanks(strPart) : strPart);
        return parts;
    }

    const std::string& m_strData;
    EVcardSyntax m_eSyntax;
    bool m_bCharsets;
    bool m_bOthers;
    bool m_bDigest;
    CVcard m_card;
    bool m_bHasOrg = false;
    bool m_bHasEmail = false;
    bool m_bHasTel = false;
};

// Structured values with their empty parts at the end dropped, so that
// "Doe;Jane;;;" and "Doe;Jane" are the same name.
std::string JoinedParts(const std::vector<std::string>& parts)
{
    size_t nCount = parts.size();
    while (nCount > 0 && Trimmed(parts[nCount - 1]).empty())
        --nCount;
    std::string strOut;
    for (size_t i = 0; i < nCount; ++i)
        strOut += (i == 0 ? "" : ";") + parts[i];
    return strOut;
}

// A card without FN is shown and compared by its name, given name first.
std::string FullName(const CVcard& card)
{
    if (!Trimmed(card.strFullName).empty() || card.name.empty())
        return card.strFullName;
    std::string strName;
    for (size_t i : {size_t(3), size_t(1), size_t(2), size_t(0), size_t(4)})
        if (i < card.name.size() && !Trimmed(card.name[i]).empty())
            strName += (strName.empty() ? "" : " ") + Trimmed(card.name[i]);
    return strName;
}

// The values from nFrom on, one per line, in file order.
std::string Lines(const std::vector<std::string>& values, size_t nFrom)
{
    std::string strOut;
    for (size_t i = nFrom; i < values.size(); ++i)
        strOut += (i == nFrom ? "" : "\n") + values[i];
    return strOut;
}

// The columns of the rows, in their order.
enum EColumn {
    eColId, eColIdentity, eColDigest, eColFn, eColN, eColEmail, eColMoreEmail, eColTel, eColMoreTel, eColOrg,
    eColTitle, eColAdr, eColUrl, eColCategories, eColNote, eColBday, eColRev, eColOther, eColumns
};

const char* const g_apszColumns[eColumns] = {
    "_id", g_pszIdentityColumn, g_pszDigestColumn, "fn", "n", "email", "more_email", "tel", "more_tel", "org",
    "title", "adr", "url", "categories", "note", "bday", "rev", g_pszOtherColumn};

void Set(CExportValues& values, EColumn eColumn, std::string strText)
{
    values[eColumn].bPresent = true;
    values[eColumn].strText = std::move(strText);
}

// The card's values by column; the ids are AddIds'.
CExportValues CardValues(const CVcard& card)
{
    CExportValues values(eColumns);
    Set(values, eColFn, FullName(card));
    Set(values, eColN, JoinedParts(card.name));
    Set(values, eColEmail, Trimmed(card.strEmail));
    Set(values, eColTel, Trimmed(card.strTel));
    Set(values, eColOrg, JoinedParts(card.org));
    CIsoMoment moment;
    if (ParseIsoMoment(Trimmed(card.strBirthday), true, moment))
        Set(values, eColBday, FormatIsoDate(moment));
    if (ParseIsoMoment(Trimmed(card.strRevision), true, moment))
        Set(values, eColRev, FormatIsoDateTime(moment));
    Set(values, eColMoreEmail, VisibleText(Lines(card.emails, 1)));
    Set(values, eColMoreTel, VisibleText(Lines(card.tels, 1)));
    Set(values, eColAdr, VisibleText(Lines(card.addresses, 0)));
    Set(values, eColTitle, VisibleText(Lines(card.titles, 0)));
    Set(values, eColUrl, VisibleText(Lines(card.urls, 0)));
    Set(values, eColCategories, VisibleText(Lines(card.categories, 0)));
    Set(values, eColNote, VisibleText(Lines(card.notes, 0)));
    Set(values, eColOther, JoinedLines(card.otherLines));
    return values;
}

// The ids of a file's cards: the UID, or without one the digest of the
// card's content (digestLines); a second card with the same one gets "#2"
// after it, and only the first holds it as its identity.
void AddIds(const CVcard& card, const std::vector<std::string>& digestLines, CFileIds& ids, CExportValues& values)
{
    const std::string strUid = Trimmed(card.strUid);
    const EColumn eColumn = strUid.empty() ? eColDigest : eColId;
    bool bFirst = false;
    Set(values, eColumn, ids.Claim(strUid.empty() ? ContentDigest(digestLines) : strUid, bFirst));
    if (bFirst)
        Set(values, eColIdentity, values[eColumn].strText);
}

// The normalised lines of a card's digest, read anew: for a card that was
// read without them because a line of it looked like a UID, which turned
// out empty. The card was read once already, so it reads again.
std::vector<std::string> DigestLines(const std::string& strData, CVcardRawLines& lines, const CCardExtent& extent,
                                     EVcardSyntax eSyntax, bool bCharsets)
{
    lines.Seek(lines.After(extent.begin));
    CVcardProperties properties(lines, extent.nEnd, eSyntax);
    CCardValues values(strData, eSyntax, bCharsets, false, true);
    CVcardProperty property;
    while (properties.Next(property))
        values.Add(property);
    return values.Card().digestLines;
}

} // namespace

void ReadVcard(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
               CRecordSkips& skips, bool bCharsets, bool bOthers)
{
    CVcardRawLines lines(strData);
    const std::vector<CCardExtent> cards = FindCards(strPath, lines);
    CExportRows rows(strPath, onRow, skips, std::vector<std::string>(std::begin(g_apszColumns), std::end(g_apszColumns)));
    CFileIds ids;
    for (const CCardExtent& extent : cards) {
        const EVcardSyntax eSyntax = SyntaxOf(extent.strVersion);
        lines.Seek(lines.After(extent.begin));
        CVcardProperties properties(lines, extent.nEnd, eSyntax);
        CCardValues values(strData, eSyntax, bCharsets, bOthers, !extent.bMayHaveUid);
        try {
            CVcardProperty property;
            while (properties.Next(property))
                values.Add(property);
        } catch (const CVcardSyntaxError& error) {
            skips.Skip(Where(strPath, error.Spot().nLine, error.Spot().nColumn) + "cannot read this vCard " +
                       (extent.strVersion.empty() ? std::string("(no VERSION)") : extent.strVersion) + ": " +
                       error.what());
            continue;
        }
        CExportValues cardValues = CardValues(values.Card());
        if (Trimmed(values.Card().strUid).empty() && !values.KeepsDigest())
            AddIds(values.Card(), DigestLines(strData, lines, extent, eSyntax, bCharsets), ids, cardValues);
        else
            AddIds(values.Card(), values.Card().digestLines, ids, cardValues);
        rows.Add(extent.begin.nLine, extent.begin.nStart, extent.nAfter, cardValues);
    }
}

// The cards of a vCard file: where each starts and ends and which syntax it
// follows, then its properties (VcardLines.h) turned into the values of the
// address-book schema.
#include "formats/VcardReader.h"

#include <map>
#include <vector>

#include "formats/ExportRows.h"
#include "formats/VcardLines.h"
#include "recordfiles/Error.h"
#include "text/IsoDateTime.h"

namespace {

// One BEGIN:VCARD ... END:VCARD block of the file.
struct CCardExtent {
    CVcardRawLine begin;
    size_t nEnd = 0;   // where the END line starts
    std::string strVersion;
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
};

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
        if (lines.Is(line, "END:VCARD") && --nDepth == 0) {
            current.nEnd = line.nStart;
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

// The values of the properties the schema uses. Blanks are dropped as this
// reader has always dropped them: in 2.1 and 3.0 those before a value (or
// before each part of N and ORG) unless it is encoded; in 4.0 those around
// FN, TEL and ORG.
class CCardValues {
public:
    // bCharsets: the text is the file's own bytes, so that a CHARSET
    // parameter says what they are.
    CCardValues(EVcardSyntax eSyntax, bool bCharsets) : m_eSyntax(eSyntax), m_bCharsets(bCharsets) {}

    void Add(const CVcardProperty& property)
    {
        const std::string& strName = property.strName;
        if (strName == "FN")
            m_card.strFullName = Text(property);
        else if (strName == "N")
            m_card.name = Parts(property);
        else if (strName == "ORG" && (m_eSyntax != EVcardSyntax::e40 || !m_bHasOrg)) {
            // Of several ORG (4.0 allows them) the first counts.
            m_card.org = Parts(property);
            m_bHasOrg = true;
        } else if (strName == "EMAIL" && !m_bHasEmail) {
            m_card.strEmail = Text(property);
            m_bHasEmail = true;
        } else if (strName == "TEL" && !m_bHasTel) {
            m_card.strTel = Text(property);
            // A number given as a URI is the same number.
            if (m_eSyntax == EVcardSyntax::e40 && m_card.strTel.compare(0, 4, "tel:") == 0)
                m_card.strTel = m_card.strTel.substr(4);
            m_bHasTel = true;
        } else if (strName == "UID")
            m_card.strUid = Text(property);
        else if (strName == "BDAY")
            m_card.strBirthday = Text(property);
        else if (strName == "REV")
            m_card.strRevision = Text(property);
    }

    const CVcard& Card() const { return m_card; }

private:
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

    EVcardSyntax m_eSyntax;
    bool m_bCharsets;
    CVcard m_card;
    bool m_bHasOrg = false;
    bool m_bHasEmail = false;
    bool m_bHasTel = false;
};

// Structured values with their empty parts at the end dropped, so that
// "Doe;Jane;;;" and "Doe;Jane" are the same name.
std::string Joined(const std::vector<std::string>& parts)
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

std::map<std::string, std::string> CardValues(const CVcard& card)
{
    std::map<std::string, std::string> values;
    if (!Trimmed(card.strUid).empty())
        values["_id"] = Trimmed(card.strUid);
    values["fn"] = FullName(card);
    values["n"] = Joined(card.name);
    values["email"] = Trimmed(card.strEmail);
    values["tel"] = Trimmed(card.strTel);
    values["org"] = Joined(card.org);
    CIsoMoment moment;
    if (ParseIsoMoment(Trimmed(card.strBirthday), true, moment))
        values["bday"] = FormatIsoDate(moment);
    if (ParseIsoMoment(Trimmed(card.strRevision), true, moment))
        values["rev"] = FormatIsoDateTime(moment);
    return values;
}

} // namespace

void ReadVcard(const std::string& strPath, const std::string& strData, const CsvRowHandler& onRow,
               CRecordSkips& skips, bool bCharsets)
{
    CVcardRawLines lines(strData);
    const std::vector<CCardExtent> cards = FindCards(strPath, lines);
    CExportRows rows(strPath, onRow, skips, {"_id", "fn", "n", "email", "tel", "org", "bday", "rev"});
    for (const CCardExtent& extent : cards) {
        const EVcardSyntax eSyntax = SyntaxOf(extent.strVersion);
        lines.Seek(lines.After(extent.begin));
        CVcardProperties properties(lines, extent.nEnd, eSyntax);
        CCardValues values(eSyntax, bCharsets);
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
        rows.Add(extent.begin.nLine, CardValues(values.Card()));
    }
}

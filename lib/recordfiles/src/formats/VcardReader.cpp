#include "formats/VcardReader.h"

#include <map>
#include <vector>

#include "formats/ExportRows.h"
#include "formats/VcardClassic.h"
#include "formats/VcardModern.h"
#include "recordfiles/Error.h"
#include "text/IsoDateTime.h"

namespace {

// One BEGIN:VCARD ... END:VCARD block of the file.
struct CCardText {
    long nLine = 0;
    std::string strVersion;
    std::string strText;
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

// Cards are cut out of the file by their BEGIN and END lines, so that each
// version goes to the parser that reads it; a card nested in another (a 2.1
// AGENT) stays inside its parent.
std::vector<CCardText> SplitCards(const std::string& strPath, const std::string& strData)
{
    std::vector<CCardText> cards;
    CCardText current;
    int nDepth = 0;
    long nLine = 0;
    size_t nPos = 0;
    while (nPos < strData.size()) {
        ++nLine;
        size_t nEnd = strData.find('\n', nPos);
        nEnd = nEnd == std::string::npos ? strData.size() : nEnd + 1;
        const std::string strLine = strData.substr(nPos, nEnd - nPos);
        const std::string strKey = Upper(Trimmed(strLine));
        nPos = nEnd;
        if (strKey == "BEGIN:VCARD" && nDepth++ == 0) {
            current = CCardText();
            current.nLine = nLine;
        }
        if (nDepth == 0) {
            if (!strKey.empty())
                throw CKtranError(Where(strPath, nLine, 1) + "expected BEGIN:VCARD, got '" + Trimmed(strLine) + "'");
            continue;
        }
        current.strText += strLine;
        if (nDepth == 1 && strKey.compare(0, 8, "VERSION:") == 0)
            current.strVersion = Trimmed(strKey.substr(8));
        if (strKey == "END:VCARD" && --nDepth == 0)
            cards.push_back(current);
    }
    if (nDepth != 0)
        throw CKtranError(Where(strPath, current.nLine, 1) + "the card that starts here has no END:VCARD");
    if (cards.empty())
        throw CKtranError(Where(strPath, 1, 1) + "expected a vCard file (BEGIN:VCARD), got none");
    return cards;
}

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
               CRecordSkips& skips)
{
    const std::vector<CCardText> cards = SplitCards(strPath, strData);
    CExportRows rows(strPath, onRow, skips, {"_id", "fn", "n", "email", "tel", "org", "bday", "rev"});
    for (const CCardText& text : cards) {
        CVcard card;
        std::string strWhy;
        CCardSpot spot;
        const bool bModern = text.strVersion == "4.0";
        const bool bRead = bModern ? ParseModernCard(text.strText, card, strWhy)
                                   : ParseClassicCard(text.strText, text.strVersion == "3.0", card, strWhy, spot);
        if (!bRead) {
            skips.Skip(Where(strPath, text.nLine + spot.nLine, spot.nColumn) + "cannot read this vCard " +
                       (text.strVersion.empty() ? std::string("(no VERSION)") : text.strVersion) + ": " + strWhy);
            continue;
        }
        rows.Add(text.nLine, CardValues(card));
    }
}

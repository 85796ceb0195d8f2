// vCard 2.1 and 3.0 through libical's vCard/vCalendar parser, which knows
// the older syntax: parameters without names (TEL;CELL), quoted-printable
// with soft line breaks, CHARSET, and the structured N and ORG values.
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <iconv.h>
#include <strings.h>

#include <libical/vcc.h>
#include <libical/vobject.h>

#include "formats/VcardClassic.h"

#include "formats/VcardEncodedValues.h"

namespace {

// The parser reports through a global hook; the first message of a parse
// is kept for the error text.
std::string g_strParseError;

void OnParseError(char* pszMessage)
{
    if (g_strParseError.empty() && pszMessage != nullptr)
        g_strParseError = pszMessage;
}

// The value of a property (or of one part of a structured one).
std::string StringOf(VObject* pObject)
{
    switch (vObjectValueType(pObject)) {
    case VCVT_STRINGZ: return vObjectStringZValue(pObject) != nullptr ? vObjectStringZValue(pObject) : "";
    case VCVT_USTRINGZ: {
        // The parser widens each byte; narrowing gives the bytes back.
        char* pszText = fakeCString(vObjectUStringZValue(pObject));
        const std::string strText = pszText != nullptr ? pszText : "";
        deleteStr(pszText);
        return strText;
    }
    default: return "";
    }
}

std::string Parameter(VObject* pProperty, const char* pszName)
{
    VObject* pParameter = isAPropertyOf(pProperty, pszName);
    return pParameter != nullptr ? StringOf(pParameter) : "";
}

// Text in another character set, as 2.1 cards from older phones carry it.
std::string ToUtf8(const std::string& strText, const std::string& strCharset)
{
    if (strCharset.empty() || strcasecmp(strCharset.c_str(), "UTF-8") == 0 ||
        strcasecmp(strCharset.c_str(), "US-ASCII") == 0)
        return strText;
    iconv_t cd = iconv_open("UTF-8", strCharset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return strText;
    std::string strOut(strText.size() * 4 + 4, '\0');
    char* pchIn = const_cast<char*>(strText.data());
    size_t nIn = strText.size();
    char* pchOut = &strOut[0];
    size_t nOut = strOut.size();
    const size_t nDone = iconv(cd, &pchIn, &nIn, &pchOut, &nOut);
    iconv_close(cd);
    if (nDone == static_cast<size_t>(-1))
        return strText;
    strOut.resize(strOut.size() - nOut);
    return strOut;
}

class CClassicReader {
public:
    CClassicReader(bool bVersion3, CVcard& card) : m_bVersion3(bVersion3), m_card(card) {}

    void Read(VObject* pCard)
    {
        VObjectIterator it;
        initPropIterator(&it, pCard);
        while (moreIteration(&it))
            ReadProperty(nextVObject(&it));
    }

private:
    std::string Text(VObject* pObject, VObject* pProperty) const
    {
        const std::string strText = ToUtf8(StringOf(pObject), Parameter(pProperty, "CHARSET"));
        return m_bVersion3 ? UnescapeText(strText) : strText;
    }

    // N and ORG come split into named parts, except when the value was
    // encoded (quoted-printable): then the whole value, with its ';', is
    // the property's own or its first part's.
    std::vector<std::string> Parts(VObject* pProperty, std::initializer_list<const char*> names) const
    {
        std::vector<std::string> parts;
        const auto add = [&parts](const std::string& strText) {
            size_t nStart = 0;
            for (size_t nSemicolon; (nSemicolon = strText.find(';', nStart)) != std::string::npos;
                 nStart = nSemicolon + 1)
                parts.push_back(strText.substr(nStart, nSemicolon - nStart));
            parts.push_back(strText.substr(nStart));
        };
        const std::string strWhole = Text(pProperty, pProperty);
        if (!strWhole.empty()) {
            add(strWhole);
            return parts;
        }
        for (const char* pszName : names) {
            VObject* pPart = isAPropertyOf(pProperty, pszName);
            add(pPart != nullptr ? Text(pPart, pProperty) : "");
        }
        return parts;
    }

    void ReadProperty(VObject* pProperty)
    {
        const char* pszName = vObjectName(pProperty);
        if (pszName == nullptr)
            return;
        if (strcasecmp(pszName, "FN") == 0)
            m_card.strFullName = Text(pProperty, pProperty);
        else if (strcasecmp(pszName, "N") == 0)
            m_card.name = Parts(pProperty, {VCFamilyNameProp, VCGivenNameProp, VCAdditionalNamesProp,
                                            VCNamePrefixesProp, VCNameSuffixesProp});
        else if (strcasecmp(pszName, "ORG") == 0)
            m_card.org = Parts(pProperty, {VCOrgNameProp, VCOrgUnitProp, VCOrgUnit2Prop, VCOrgUnit3Prop, VCOrgUnit4Prop});
        else if (strcasecmp(pszName, "EMAIL") == 0 && !m_bHasEmail) {
            m_card.strEmail = Text(pProperty, pProperty);
            m_bHasEmail = true;
        } else if (strcasecmp(pszName, "TEL") == 0 && !m_bHasTel) {
            m_card.strTel = Text(pProperty, pProperty);
            m_bHasTel = true;
        } else if (strcasecmp(pszName, "UID") == 0)
            m_card.strUid = Text(pProperty, pProperty);
        else if (strcasecmp(pszName, "BDAY") == 0)
            m_card.strBirthday = Text(pProperty, pProperty);
        else if (strcasecmp(pszName, "REV") == 0)
            m_card.strRevision = Text(pProperty, pProperty);
    }

    bool m_bVersion3;
    CVcard& m_card;
    bool m_bHasEmail = false;
    bool m_bHasTel = false;
};

// vCard 3.0 folds a line by a line break and one blank, both dropped when
// unfolding; the older parser would keep the blank.
std::string Unfolded(const std::string& strCard)
{
    std::string strOut;
    for (size_t i = 0; i < strCard.size(); ++i) {
        if (strCard[i] == '\r' && i + 2 < strCard.size() && strCard[i + 1] == '\n' &&
            (strCard[i + 2] == ' ' || strCard[i + 2] == '\t')) {
            i += 2;
            continue;
        }
        if (strCard[i] == '\n' && i + 1 < strCard.size() && (strCard[i + 1] == ' ' || strCard[i + 1] == '\t')) {
            i += 1;
            continue;
        }
        strOut += strCard[i];
    }
    return strOut;
}

} // namespace

bool ParseClassicCard(const std::string& strCard, bool bVersion3, CVcard& card, std::string& strWhy,
                      CCardSpot& spot)
{
    const std::string strText = bVersion3 ? Unfolded(strCard) : strCard;
    if (!CheckEncodedValues(strText, spot, strWhy))
        return false;
    g_strParseError.clear();
    registerMimeErrorHandler(&OnParseError);
    VObject* pList = Parse_MIME(strText.c_str(), static_cast<unsigned long>(strText.size()));
    if (pList == nullptr) {
        strWhy = g_strParseError.empty() ? "the parser gave no card" : g_strParseError;
        while (!strWhy.empty() && (strWhy.back() == '\n' || strWhy.back() == ' '))
            strWhy.pop_back();
        cleanStrTbl();
        return false;
    }
    CClassicReader(bVersion3, card).Read(pList);
    cleanVObjects(pList);
    cleanStrTbl();
    return true;
}

// vCard 4.0 through belcard, whose grammar is RFC 6350's: quoted parameter
// values, PREF=1, VALUE=uri and the other forms the older parser refuses.
#include <string>

#include <belcard/belcard.hpp>
#include <belcard/belcard_parser.hpp>

#include "formats/VcardModern.h"

namespace {

// An absent property and an empty one both give an empty string.
template <typename TProperty>
std::string ValueOf(const std::shared_ptr<TProperty>& pProperty)
{
    return pProperty ? UnescapeText(pProperty->getValue()) : "";
}

// Only the first property in the list counts; further ones are ignored.
template <typename TProperty>
std::string FirstOf(const std::list<std::shared_ptr<TProperty>>& properties)
{
    return properties.empty() ? "" : ValueOf(properties.front());
}

std::vector<std::string> SplitOn(const std::string& strValue)
{
    // Split on the ';' that are not escaped, then undo the escapes.
    std::vector<std::string> parts;
    std::string strPart;
    for (size_t i = 0; i < strValue.size(); ++i) {
        if (strValue[i] == '\\' && i + 1 < strValue.size()) {
            // The backslash and its character move as a pair, so an escaped ';' does not cut and
            // stays escaped until the part is complete: "Acme\;Co;Sales" gives "Acme;Co" and
            // "Sales".
            strPart += strValue.substr(i, 2);
            ++i;
        } else if (strValue[i] == ';') {
            parts.push_back(UnescapeText(strPart));
            strPart.clear();
        } else {
            strPart += strValue[i];
        }
    }
    // The last part has no ';' after it; an empty value therefore still gives one empty part.
    parts.push_back(UnescapeText(strPart));
    return parts;
}

} // namespace

// On failure only strWhy is written and card is left untouched.
bool ParseModernCard(const std::string& strCard, CVcard& card, std::string& strWhy)
{
    const std::shared_ptr<belcard::BelCard> pCard = belcard::BelCardParser::getInstance()->parseOne(strCard);
    if (!pCard) {
        strWhy = "it does not follow the vCard 4.0 grammar";
        return false;
    }
    card.strUid = ValueOf(pCard->getUniqueId());
    card.strFullName = ValueOf(pCard->getFullName());
    // Without an N property card.name keeps what it held before the call, and card.org does the
    // same without ORG; the plain string fields are overwritten in any case.
    if (const auto& pName = pCard->getName())
        card.name = {UnescapeText(pName->getFamilyName()), UnescapeText(pName->getGivenName()),
                     UnescapeText(pName->getAdditionalName()), UnescapeText(pName->getPrefixes()),
                     UnescapeText(pName->getSuffixes())};
    if (!pCard->getOrganizations().empty())
        card.org = SplitOn(pCard->getOrganizations().front()->getValue());
    card.strEmail = FirstOf(pCard->getEmails());
    card.strTel = FirstOf(pCard->getPhoneNumbers());
    // A number given as a URI is the same number.
    if (card.strTel.compare(0, 4, "tel:") == 0)
        card.strTel = card.strTel.substr(4);
    card.strBirthday = ValueOf(pCard->getBirthday());
    card.strRevision = ValueOf(pCard->getRevision());
    return true;
}

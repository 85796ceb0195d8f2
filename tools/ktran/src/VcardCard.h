// One vCard as the readers of the two syntaxes give it: the properties the
// address-book schema uses, still as the card writes them (escapes and
// encodings undone).
#ifndef KTRAN_TOOL_VCARDCARD_H
#define KTRAN_TOOL_VCARDCARD_H

#include <string>
#include <vector>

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

// Where in a card something is wrong: lines counted from the card's first
// (0), columns from 1.
struct CCardSpot {
    long nLine = 0;
    long nColumn = 1;
};

// vCard 2.1 and 3.0 (RFC 2425/2426 and the versit syntax before them),
// through libical's vCard/vCalendar parser. Gives false with a reason, and
// where in the card when it is known, when the card does not parse.
bool ParseClassicCard(const std::string& strCard, bool bVersion3, CVcard& card, std::string& strWhy,
                      CCardSpot& spot);

// Gives false with a reason and its place when an encoded value of the card
// (quoted-printable, base64) has a shape the system parser cannot get over
// (it would take memory or time without bound); true when the card may be
// handed to it.
bool CheckEncodedValues(const std::string& strCard, CCardSpot& spot, std::string& strWhy);

// vCard 4.0 (RFC 6350) through belcard.
bool ParseModernCard(const std::string& strCard, CVcard& card, std::string& strWhy);

// Text values with the backslash escapes of vCard 3.0 and 4.0 undone.
std::string UnescapeText(const std::string& strText);

#endif

// One vCard as the readers of the two syntaxes give it: the properties the
// address-book schema uses, still as the card writes them (escapes and
// encodings undone).
#ifndef RECORDFILES_FORMATS_VCARDCARD_H
#define RECORDFILES_FORMATS_VCARDCARD_H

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

// Text values with the backslash escapes of vCard 3.0 and 4.0 undone.
std::string UnescapeText(const std::string& strText);

#endif

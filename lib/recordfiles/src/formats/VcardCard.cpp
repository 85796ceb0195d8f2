/*
 * Undoes backslash escapes in one pass: \n or \N gives a line feed, and a lone backslash at the
 * end stays.
 */
#include "formats/VcardCard.h"

std::string UnescapeText(const std::string& strText)
{
    std::string strOut;
    for (size_t i = 0; i < strText.size(); ++i) {
        if (strText[i] != '\\' || i + 1 == strText.size()) {
            strOut += strText[i];
            continue;
        }
        const char chNext = strText[++i];
        strOut += (chNext == 'n' || chNext == 'N') ? '\n' : chNext;
    }
    return strOut;
}

// UTF-8 well-formedness, checked on the way in so that text the database
// stores and the JSON output carries is always valid.
#ifndef RECORDFILES_TEXT_UTF8_H
#define RECORDFILES_TEXT_UTF8_H

#include <cstddef>
#include <string>

// The offset of the first byte that does not start a well-formed UTF-8
// sequence (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF), or std::string::npos when the text is valid.
size_t FindInvalidUtf8(const std::string& strText);

// True when every byte is ASCII other than NUL: such text needs no closer
// look, and most cells of most files are such text.
bool IsAsciiWithoutNul(const char* pch, size_t nLength);

#endif

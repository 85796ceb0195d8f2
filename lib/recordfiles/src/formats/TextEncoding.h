// UTF-8 text encoded back into the encoding a data file was read from, the
// way back of TextDecoding.h, for files written back as they were read.
#ifndef RECORDFILES_FORMATS_TEXTENCODING_H
#define RECORDFILES_FORMATS_TEXTENCODING_H

#include <cstddef>
#include <string>

// strText (UTF-8) in strEncoding, an iconv name ("UTF-8" gives the text as
// it is). False when a character has no form there, or the text is no
// UTF-8 at all; nBad is then its offset in strText. Throws CKtranError for
// an encoding iconv does not know.
bool EncodeText(const std::string& strText, const std::string& strEncoding, std::string& strOut, size_t& nBad);

// The byte order mark that the decoder dropped from a file that starts with
// strHead and was read as strEncoding (as CTextDecoder::Encoding names it):
// its bytes, or empty when the file has none.
std::string DroppedMark(const std::string& strHead, const std::string& strEncoding);

#endif

// Base64 (RFC 4648, standard alphabet) for the binary cells of data files.
#ifndef KTRAN_TOOL_BASE64_H
#define KTRAN_TOOL_BASE64_H

#include <string>
#include <vector>

// Decodes strText into vbOut. Only the canonical form is accepted: a length
// that is a multiple of four, '=' padding only at the end, no blanks or line
// breaks, and unused bits of the last character zero (so that every block
// has exactly one spelling). Returns false for anything else.
bool DecodeBase64(const std::string& strText, std::vector<unsigned char>& vbOut);

#endif

// Unicode-aware folding of string values (--fold), through utf8proc.
#ifndef RECORDFILES_TEXT_TEXTFOLD_H
#define RECORDFILES_TEXT_TEXTFOLD_H

#include <string>

#include "recordfiles/Input.h"

// The folded text; valid UTF-8 in, valid UTF-8 out. eNone gives the text.
std::string FoldText(const std::string& strText, EFold eFold);

#endif

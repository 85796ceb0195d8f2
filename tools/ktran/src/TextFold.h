// Unicode-aware folding of string values, an opt-in of the tool: the
// database compares letter case of A to Z only, so "Café" and "CAFÉ" differ
// there unless both are folded before they are loaded.
#ifndef KTRAN_TOOL_TEXTFOLD_H
#define KTRAN_TOOL_TEXTFOLD_H

#include <string>

enum class EFold {
    eNone,
    eUnicode,   // NFKC with full case folding
    eAccents    // the same, and combining marks dropped ("Café" is "cafe")
};

// The folded text; valid UTF-8 in, valid UTF-8 out. eNone gives the text.
std::string FoldText(const std::string& strText, EFold eFold);

#endif

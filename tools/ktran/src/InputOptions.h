// How a data file is read: its format, and for CSV its delimiter and how
// columns the schema does not know are treated.
#ifndef KTRAN_TOOL_INPUTOPTIONS_H
#define KTRAN_TOOL_INPUTOPTIONS_H

#include <string>

#include "TextFold.h"

enum class EInputFormat { eAuto, eCsv, eVcard, eIcal };

struct CInputOptions {
    EInputFormat eFormat = EInputFormat::eAuto;   // eAuto: by the file's extension
    char chDelimiter = 0;                         // 0: detected from the header line
    bool bStrict = false;                         // refuse columns the schema does not know
    EFold eFold = EFold::eNone;                   // how string values are folded before they are stored
};

// The format of one file: the chosen one, or the extension's (.vcf vcard,
// .ics ical, anything else csv; stdin is csv).
EInputFormat FormatOf(const CInputOptions& options, const std::string& strPath);

#endif

// Folders of address books or calendars, as sync tools keep them (one card
// or calendar per file, the file named after its UID): every .vcf or every
// .ics file of a folder read as one data set.
#ifndef RECORDFILES_FORMATS_INPUTDIRECTORY_H
#define RECORDFILES_FORMATS_INPUTDIRECTORY_H

#include <string>
#include <vector>

#include "recordfiles/Input.h"

// True when strPath names a directory (standard input never does).
bool IsInputDirectory(const std::string& strPath);

// The format a file name tells: eVcard for .vcf and .vcard, eIcal for .ics
// and .ical, eCsv for .csv and .tsv (letter case aside), eAuto for any
// other name.
EInputFormat FormatOfName(const std::string& strName);

// The kind of the files the directory holds: eVcard or eIcal, or eAuto when
// it holds both kinds or neither, or cannot be read.
EInputFormat DirectoryFormat(const std::string& strPath);

struct CInputDirectory {
    EInputFormat eFormat = EInputFormat::eAuto;   // eVcard or eIcal
    std::vector<std::string> paths;               // "dir/name", sorted by name
};

// The files of the directory to read, sorted by name: those of the kind
// eFormat names, or with eAuto of the one kind it holds. Hidden files
// (".name") and everything but regular files are left out; nothing below
// the directory is read. Throws CKtranError when the directory cannot be
// read, when it holds no such file, when it holds both kinds and eFormat
// does not choose, and for eCsv.
CInputDirectory ListInputDirectory(const std::string& strPath, EInputFormat eFormat);

// The id of a record the file strPath holds that has no UID of its own:
// the file's name without its extension, and for any record but the
// file's first (nOrdinal 1) "/N", N its place among the file's records.
std::string IdFromFileName(const std::string& strPath, long nOrdinal);

#endif

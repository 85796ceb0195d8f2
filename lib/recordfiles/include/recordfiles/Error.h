// The one failure type of the record-files library. Whatever goes wrong
// with a file or a record (a file that cannot be read, input that does not
// parse, an operation the database refuses) is thrown as a CKtranError whose
// message is one line, naming the file, line and column where there is one.
// Nothing in the library reports a failure any other way.
#ifndef RECORDFILES_ERROR_H
#define RECORDFILES_ERROR_H

#include <stdexcept>
#include <string>

#include "KTypes.h"

class CKtranError : public std::runtime_error {
public:
    explicit CKtranError(const std::string& strMessage) : std::runtime_error(strMessage) {}
};

// "file:line:col: " - the prefix of every message about one place in a file.
std::string Where(const std::string& strFile, long nLine, long nColumn);

// One cell of a data file. The message prefix is built only when a message
// is, since loading visits every cell. strFile is held by reference: the
// place must not outlive the name it points at.
struct CPlace {
    const std::string& strFile;
    long nLine;
    long nColumn;   // 1-based
    std::string Where() const { return ::Where(strFile, nLine, nColumn); }
};

// A database operation failed: throws a CKtranError naming what was being
// done and the module's last-error code.
[[noreturn]] void ThrowRefused(const std::string& strWhat);

// ThrowRefused unless the result is KRC_OK.
inline void CheckResult(KRETURNCODE eResult, const std::string& strWhat)
{
    if (eResult != KRC_OK)
        ThrowRefused(strWhat);
}

#endif

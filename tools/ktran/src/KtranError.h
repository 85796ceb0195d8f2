// The one failure type of the tool. Whatever goes wrong after the command
// line was accepted (a file that cannot be read, input that does not parse,
// an operation the database refuses) ends the run with a one-line message
// on stderr and exit status 2.
#ifndef KTRAN_TOOL_KTRANERROR_H
#define KTRAN_TOOL_KTRANERROR_H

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
// is, since loading visits every cell.
struct CPlace {
    const std::string& strFile;
    long nLine;
    long nColumn;   // 1-based
    std::string Where() const { return ::Where(strFile, nLine, nColumn); }
};

// A database operation failed: a CKtranError naming what was being done and
// the module's last-error code.
[[noreturn]] void ThrowRefused(const std::string& strWhat);

// ThrowRefused unless the result is KRC_OK.
inline void CheckResult(KRETURNCODE eResult, const std::string& strWhat)
{
    if (eResult != KRC_OK)
        ThrowRefused(strWhat);
}

#endif

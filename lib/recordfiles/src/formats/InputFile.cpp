#include "recordfiles/Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/TextFile.h"
#include "recordfiles/Error.h"

bool IsStdin(const std::string& strPath) { return strPath == "-"; }

CInputReader::CInputReader(const std::string& strPath)
    : m_pFile(IsStdin(strPath) ? nullptr : new CFileReader(strPath))
{
}

CInputReader::~CInputReader() = default;

size_t CInputReader::Read(char* pch, size_t nMax)
{
    if (m_pFile)
        return m_pFile->Read(pch, nMax);
    const size_t nRead = std::fread(pch, 1, nMax, stdin);
    if (nRead == 0 && std::ferror(stdin))
        throw CKtranError(std::string("cannot read standard input: ") + std::strerror(errno != 0 ? errno : EIO));
    return nRead;
}

std::string ReadInput(const std::string& strPath)
{
    if (!IsStdin(strPath))
        return ReadWholeFile(strPath);
    CInputReader input(strPath);
    std::string strData;
    char achBuffer[65536];
    size_t nRead = 0;
    while ((nRead = input.Read(achBuffer, sizeof achBuffer)) > 0)
        strData.append(achBuffer, nRead);
    return strData;
}

namespace {

bool EndsWith(const std::string& strText, const char* pszEnd)
{
    const size_t nLength = std::strlen(pszEnd);
    if (strText.size() < nLength)
        return false;
    for (size_t i = 0; i < nLength; ++i) {
        char ch = strText[strText.size() - nLength + i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != pszEnd[i])
            return false;
    }
    return true;
}

} // namespace

EInputFormat FormatOf(const CInputOptions& options, const std::string& strPath)
{
    if (options.eFormat != EInputFormat::eAuto)
        return options.eFormat;
    if (EndsWith(strPath, ".vcf") || EndsWith(strPath, ".vcard"))
        return EInputFormat::eVcard;
    if (EndsWith(strPath, ".ics") || EndsWith(strPath, ".ical"))
        return EInputFormat::eIcal;
    return EInputFormat::eCsv;
}


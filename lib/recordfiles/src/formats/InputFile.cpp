#include "recordfiles/Input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "formats/InputDirectory.h"
#include "formats/TextDecoding.h"
#include "formats/TextFile.h"
#include "recordfiles/Error.h"

namespace {

// What FormatOf read of an input that cannot be opened and read again
// (standard input, a pipe, a device), kept with the input itself until a
// reader of the same name takes both over.
struct CReadAhead {
    std::string strHead;
    std::unique_ptr<CFileReader> pFile;   // null for standard input
};

std::mutex g_readAheadMutex;
std::map<std::string, CReadAhead> g_readAhead;   // by the name given
// What such inputs were found to be, also once their reader took them
// over: they cannot be read again to tell.
std::map<std::string, EInputFormat> g_toldFormats;

size_t ReadStdin(char* pch, size_t nMax)
{
    const size_t nRead = std::fread(pch, 1, nMax, stdin);
    if (nRead == 0 && std::ferror(stdin))
        throw CKtranError(std::string("cannot read standard input: ") + std::strerror(errno != 0 ? errno : EIO));
    return nRead;
}

// The first line enough for FormatOf is rarely far in; a file whose first
// line with text is longer than this is no address book or calendar.
constexpr size_t g_nMostAhead = 65536;
constexpr size_t g_nAheadStep = 4096;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Whether the start of the text, as far as it goes, can still be the line
// strKeyword, letter case aside.
bool MayStartAs(const std::string& strText, const char* pszKeyword)
{
    for (size_t i = 0; i < strText.size() && pszKeyword[i] != '\0'; ++i) {
        char ch = strText[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != pszKeyword[i])
            return false;
    }
    return true;
}

// The format the first line with text tells, once the text read so far
// tells it: bDecided is false while more text could change the answer.
EInputFormat FormatOfText(const std::string& strText, bool bEnded, bool& bDecided)
{
    size_t nStart = 0;
    while (nStart < strText.size() && IsBlank(strText[nStart]))
        ++nStart;
    const size_t nEnd = strText.find_first_of("\r\n", nStart);
    std::string strLine = strText.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
    while (!strLine.empty() && IsBlank(strLine.back()))
        strLine.pop_back();
    const bool bVcard = MayStartAs(strLine, "BEGIN:VCARD");
    const bool bIcal = MayStartAs(strLine, "BEGIN:VCALENDAR");
    bDecided = bEnded || nEnd != std::string::npos || (!bVcard && !bIcal);
    if (!bDecided)
        return EInputFormat::eCsv;
    if (bVcard && strLine.size() == std::strlen("BEGIN:VCARD"))
        return EInputFormat::eVcard;
    if (bIcal && strLine.size() == std::strlen("BEGIN:VCALENDAR"))
        return EInputFormat::eIcal;
    return EInputFormat::eCsv;
}

// The first line of the head, decoded as the load will decode it; bytes
// the encoding refuses end what can be told.
EInputFormat FormatOfHead(const std::string& strPath, const std::string& strHead, bool bEnded,
                          const CInputOptions& options, bool& bDecided)
{
    std::string strText;
    try {
        CTextDecoder decoder(strPath, options.strEncoding,
                             [&strText](const char* pch, size_t nLength) { strText.append(pch, nLength); });
        decoder.Add(strHead.data(), strHead.size());
        if (bEnded)
            decoder.Finish();
    } catch (const CKtranError&) {
        bEnded = true;
    }
    return FormatOfText(strText, bEnded, bDecided);
}

// Reads the head of the input until its format is told.
EInputFormat ReadHead(const std::string& strPath, const CInputOptions& options, CReadAhead& ahead)
{
    for (;;) {
        const size_t nOld = ahead.strHead.size();
        ahead.strHead.resize(nOld + g_nAheadStep);
        size_t nRead = 0;
        try {
            nRead = ahead.pFile ? ahead.pFile->Read(&ahead.strHead[nOld], g_nAheadStep)
                                : ReadStdin(&ahead.strHead[nOld], g_nAheadStep);
        } catch (const CKtranError&) {
            // The load reads on and reports it.
        }
        ahead.strHead.resize(nOld + nRead);
        bool bDecided = false;
        const EInputFormat eFormat =
            FormatOfHead(strPath, ahead.strHead, nRead == 0 || ahead.strHead.size() >= g_nMostAhead, options, bDecided);
        if (bDecided)
            return eFormat;
    }
}

// The format of an input whose name does not tell it, from its first line.
// An input that cannot be opened is left to the load to report.
EInputFormat FormatOfContent(const CInputOptions& options, const std::string& strPath)
{
    const std::lock_guard<std::mutex> lock(g_readAheadMutex);
    const auto told = g_toldFormats.find(strPath);
    if (told != g_toldFormats.end())
        return told->second;
    CReadAhead ahead;
    try {
        if (!IsStdin(strPath))
            ahead.pFile.reset(new CFileReader(strPath));
    } catch (const CKtranError&) {
        return EInputFormat::eCsv;
    }
    const EInputFormat eFormat = ReadHead(strPath, options, ahead);
    // A regular file is simply read again.
    if (!ahead.pFile || !ahead.pFile->IsRegular()) {
        g_readAhead[strPath] = std::move(ahead);
        g_toldFormats[strPath] = eFormat;
    }
    return eFormat;
}

} // namespace

bool IsStdin(const std::string& strPath) { return strPath == "-"; }

CInputReader::CInputReader(const std::string& strPath)
{
    {
        const std::lock_guard<std::mutex> lock(g_readAheadMutex);
        const auto it = g_readAhead.find(strPath);
        if (it != g_readAhead.end()) {
            m_strAhead = std::move(it->second.strHead);
            m_pFile = std::move(it->second.pFile);
            g_readAhead.erase(it);
            return;
        }
    }
    if (!IsStdin(strPath))
        m_pFile.reset(new CFileReader(strPath));
}

CInputReader::~CInputReader() = default;

size_t CInputReader::Read(char* pch, size_t nMax)
{
    if (m_nAheadUsed < m_strAhead.size()) {
        const size_t nCopied = std::min(nMax, m_strAhead.size() - m_nAheadUsed);
        std::memcpy(pch, m_strAhead.data() + m_nAheadUsed, nCopied);
        m_nAheadUsed += nCopied;
        if (m_nAheadUsed == m_strAhead.size()) {
            m_strAhead.clear();
            m_strAhead.shrink_to_fit();
            m_nAheadUsed = 0;
        }
        return nCopied;
    }
    return m_pFile ? m_pFile->Read(pch, nMax) : ReadStdin(pch, nMax);
}

size_t CInputReader::SizeHint() const { return m_pFile ? m_pFile->SizeHint() : 0; }

std::string ReadInput(const std::string& strPath)
{
    CInputReader input(strPath);
    std::string strData;
    // One read for a regular file: its size is known.
    if (input.SizeHint() > 0)
        strData.reserve(input.SizeHint() + 1);
    size_t nUsed = 0;
    for (;;) {
        // Fill what was reserved, then grow by half (at least 64 KiB), so
        // that a pipe, whose size is not known, still takes few reads.
        if (strData.size() == nUsed)
            strData.resize(std::max(strData.capacity(), nUsed + std::max<size_t>(65536, nUsed / 2)));
        const size_t nRead = input.Read(&strData[nUsed], strData.size() - nUsed);
        if (nRead == 0)
            break;
        nUsed += nRead;
    }
    strData.resize(nUsed);
    return strData;
}

std::string ReadInputText(const std::string& strPath, const CInputOptions& options, bool* pbConverted)
{
    return DecodeText(strPath, ReadInput(strPath), options.strEncoding, pbConverted);
}

EInputFormat FormatOf(const CInputOptions& options, const std::string& strPath)
{
    if (options.eFormat != EInputFormat::eAuto)
        return options.eFormat;
    if (IsStdin(strPath))
        return FormatOfContent(options, strPath);
    if (IsInputDirectory(strPath)) {
        const EInputFormat eFormat = DirectoryFormat(strPath);
        return eFormat == EInputFormat::eAuto ? EInputFormat::eVcard : eFormat;
    }
    const EInputFormat eNamed = FormatOfName(strPath);
    return eNamed != EInputFormat::eAuto ? eNamed : FormatOfContent(options, strPath);
}

/*
 * Collects, for each file of a load, its text and where the records lie in it, and decides whether
 * the text could be written back as the same bytes. A file goes through ReadText, AddRecord and
 * Finish, or block by block through Start, AddBytes, AddText, Chosen, AddRecord and FinishDecoded.
 * Both ways end in Close, which needs the encoding, the head and, unless the file is UTF-8, the
 * raw bytes gathered before it.
 */
#include "formats/TextKeeper.h"

#include <utility>

#include "formats/TextDecoding.h"
#include "formats/TextEncoding.h"
#include "recordfiles/Error.h"

namespace {

// Enough for any byte order mark.
constexpr size_t g_nHeadBytes = 4;

} // namespace

CTextKeeper::CTextKeeper(CRecordText* pText, EInputFormat eFormat, bool bDirectory) : m_pText(pText)
{
    if (m_pText == nullptr)
        return;
    *m_pText = CRecordText();
    m_pText->eFormat = eFormat;
    m_pText->bDirectory = bDirectory;
}

std::string CTextKeeper::ReadText(const std::string& strPath, const CInputOptions& options, bool& bConverted)
{
    Start(strPath);
    std::string strBytes = ReadInput(strPath);
    m_strHead = strBytes.substr(0, g_nHeadBytes);
    std::string strText;
    CTextDecoder decoder(strPath, options.strEncoding,
                         [&strText](const char* pch, size_t nLength) { strText.append(pch, nLength); });
    decoder.Add(strBytes.data(), strBytes.size());
    decoder.Finish();
    Chosen(decoder.Encoding());
    bConverted = decoder.Encoding() != "UTF-8";
    // The bytes are kept only for the comparison in Close, which UTF-8 files skip.
    if (bConverted)
        m_strBytes = std::move(strBytes);
    return strText;
}

void CTextKeeper::Start(const std::string& strPath)
{
    if (m_pText == nullptr)
        return;
    m_pText->files.emplace_back();
    Current().strPath = strPath;
    m_strBytes.clear();
    m_strHead.clear();
    m_bWantsBytes = true;
}

void CTextKeeper::AddBytes(const char* pch, size_t nLength)
{
    // The head may come in pieces: blocks of 1 and 5 bytes give it 1 and then 3.
    if (m_strHead.size() < g_nHeadBytes)
        m_strHead.append(pch, std::min(nLength, g_nHeadBytes - m_strHead.size()));
    m_strBytes.append(pch, nLength);
}

// Needs a keeper that keeps: Current() uses m_pText unchecked, and Start must have added a file.
void CTextKeeper::AddText(const char* pch, size_t nLength) { Current().strText.append(pch, nLength); }

void CTextKeeper::Chosen(const std::string& strEncoding)
{
    // The first encoding named for a file stands; later calls change nothing.
    if (m_pText == nullptr || strEncoding.empty() || !Current().strEncoding.empty())
        return;
    Current().strEncoding = strEncoding;
    if (strEncoding == "UTF-8") {
        m_bWantsBytes = false;
        std::string().swap(m_strBytes);
    }
}

void CTextKeeper::FinishDecoded(char chDelimiter)
{
    if (m_pText == nullptr)
        return;
    Current().chDelimiter = chDelimiter;
    Close(m_strBytes);
    std::string().swap(m_strBytes);
}

void CTextKeeper::AddRecord(size_t nBegin, size_t nEnd)
{
    if (m_pText == nullptr)
        return;
    // Start does not reset m_nRecords, so record numbers run on from file to file.
    Current().segments.push_back(CTextSegment{m_nRecords++, nBegin, nEnd});
}

void CTextKeeper::Finish(std::string&& strText)
{
    if (m_pText == nullptr)
        return;
    Current().strText = std::move(strText);
    Close(m_strBytes);
    std::string().swap(m_strBytes);
}

void CTextKeeper::Close(const std::string& strBytes)
{
    CFileText& file = Current();
    if (file.strEncoding.empty())
        file.strEncoding = "UTF-8";   // an empty file
    file.strMark = DroppedMark(m_strHead, file.strEncoding);
    // The records as the readers found them, with what lies between them.
    std::vector<CTextSegment> segments;
    // Room for a gap before each record and one after the last. With 10 bytes of text and records
    // [2,5) and [5,8), the result is kept [0,2), the two records, kept [8,10).
    segments.reserve(2 * file.segments.size() + 1);
    size_t nAt = 0;
    for (const CTextSegment& record : file.segments) {
        if (record.nBegin < nAt || record.nEnd < record.nBegin || record.nEnd > file.strText.size()) {
            // The rest of the text, from nAt on, then becomes one kept segment.
            file.strUnwritable = "its records could not be told apart in its text";
            break;
        }
        if (record.nBegin > nAt)
            segments.push_back(CTextSegment{g_nKeptBytes, nAt, record.nBegin});
        segments.push_back(record);
        nAt = record.nEnd;
    }
    if (nAt < file.strText.size())
        segments.push_back(CTextSegment{g_nKeptBytes, nAt, file.strText.size()});
    file.segments = std::move(segments);
    if (file.strEncoding == "UTF-8" || !file.strUnwritable.empty())
        return;
    // A conversion that is not one to one (a stateful encoding, bytes with
    // two readings) would not give the file back: such a file is read, but
    // not written.
    std::string strEncoded;
    size_t nBad = 0;
    // The mark was dropped in decoding, so it is put back before comparing.
    if (!EncodeText(file.strText, file.strEncoding, strEncoded, nBad) || file.strMark + strEncoded != strBytes)
        file.strUnwritable = "its " + file.strEncoding + " text does not convert back to the same bytes";
}

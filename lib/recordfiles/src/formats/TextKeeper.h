// What a load keeps of the text it reads when its caller asks for it
// (CLoadOptions::pText): each file's text, what its bytes were before they
// were decoded, and where each record's text lies in it. A keeper made
// without a place to keep them does nothing, and costs nothing.
#ifndef RECORDFILES_FORMATS_TEXTKEEPER_H
#define RECORDFILES_FORMATS_TEXTKEEPER_H

#include <cstddef>
#include <string>

#include "recordfiles/Input.h"
#include "recordfiles/RecordText.h"

class CTextKeeper {
public:
    // pText null: keeps nothing. Otherwise pText is cleared and receives
    // the files of the load; it must outlive the keeper.
    CTextKeeper(CRecordText* pText, EInputFormat eFormat, bool bDirectory);

    bool Keeps() const { return m_pText != nullptr; }

    // The text of a file as ReadInputText gives it (bConverted as it
    // says), starting the file's record of it.
    std::string ReadText(const std::string& strPath, const CInputOptions& options, bool& bConverted);

    // A file read block by block: Start, then its bytes (AddBytes) and
    // the text they decode to (AddText) as they come, then FinishDecoded.
    void Start(const std::string& strPath);
    void AddBytes(const char* pch, size_t nLength);
    void AddText(const char* pch, size_t nLength);
    // Whether AddBytes still wants the bytes: only until the encoding is
    // known to be UTF-8, whose text is the bytes themselves.
    bool WantsBytes() const { return m_bWantsBytes; }
    // The decoder chose strEncoding ("UTF-8" drops the bytes kept).
    void Chosen(const std::string& strEncoding);
    void FinishDecoded(char chDelimiter);

    // The next record of the load: bytes [nBegin, nEnd) of the current
    // file's text.
    void AddRecord(size_t nBegin, size_t nEnd);

    // The file read whole (ReadText) is done; strText is its text.
    void Finish(std::string&& strText);

private:
    CFileText& Current() { return m_pText->files.back(); }
    // Fills the gaps between the records with kept bytes, and checks that
    // the text encodes back into the file's bytes.
    void Close(const std::string& strBytes);

    CRecordText* m_pText;
    long m_nRecords = 0;
    std::string m_strBytes;   // the file's bytes, while they are needed for the check
    std::string m_strHead;    // its first bytes, which may hold a byte order mark
    bool m_bWantsBytes = false;
};

// ReadCsvInput for a keeper that keeps the file's text (CsvReader.cpp).
void ReadCsvInputKept(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options,
                      CTextKeeper& keeper);

#endif

/*
 * Builds the bytes of a data file from its edited UTF-8 text: the text goes through EncodeText
 * into the file's own encoding, the mark goes in front unencoded, and whatever cannot be written
 * back throws a CKtranError.
 */
#include "recordfiles/RecordText.h"

#include <cstdio>

#include "formats/TextEncoding.h"
#include "recordfiles/Error.h"

std::string EncodedFileBytes(const CFileText& file, const std::string& strText)
{
    if (!file.strUnwritable.empty())
        throw CKtranError(file.strPath + ": cannot be written back as it was read: " + file.strUnwritable);
    std::string strBytes;
    size_t nBad = 0;
    if (!EncodeText(strText, file.strEncoding, strBytes, nBad)) {
        char szByte[8];
        // nBad may equal the text's length, where there is no byte to show.
        std::snprintf(szByte, sizeof szByte, "0x%02X", nBad < strText.size() ? static_cast<unsigned char>(strText[nBad]) : 0);
        throw CKtranError(file.strPath + ": cannot be written back in " + file.strEncoding +
                          ": the text holds a character it has no form for (at the byte " + szByte + ")");
    }
    return file.strMark + strBytes;
}

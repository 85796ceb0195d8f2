/*
 * Takes UTF-8 text back to a file's encoding and finds the byte order mark that belongs in front
 * of it. EncodeText gives no mark of its own accord for UTF-8; DroppedMark works on the file's raw
 * first bytes, and the caller joins the two.
 */
#include "formats/TextEncoding.h"

#include <cerrno>

#include <iconv.h>
#include <strings.h>

#include "recordfiles/Error.h"

namespace {

bool IsUtf8(const std::string& strName)
{
    return strcasecmp(strName.c_str(), "UTF-8") == 0 || strcasecmp(strName.c_str(), "UTF8") == 0;
}

// The iconv descriptor of one conversion, closed with the object.
class CConversion {
public:
    explicit CConversion(const std::string& strEncoding) : m_cd(iconv_open(strEncoding.c_str(), "UTF-8"))
    {
        // When a constructor throws, the destructor does not run, so the failed descriptor is not
        // passed to iconv_close.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw CKtranError("unknown encoding '" + strEncoding + "'");
    }
    ~CConversion() { iconv_close(m_cd); }
    CConversion(const CConversion&) = delete;
    CConversion& operator=(const CConversion&) = delete;
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

bool EncodeText(const std::string& strText, const std::string& strEncoding, std::string& strOut, size_t& nBad)
{
    nBad = 0;
    if (IsUtf8(strEncoding)) {
        strOut = strText;
        return true;
    }
    const CConversion conversion(strEncoding);
    strOut.clear();
    char* pchIn = const_cast<char*>(strText.data());
    size_t nIn = strText.size();
    char achOut[16384];
    for (;;) {
        char* pchOut = achOut;
        size_t nOut = sizeof achOut;
        // Once the input is used up, calls without input make a stateful encoding write its
        // closing bytes.
        const size_t nDone = nIn > 0 ? iconv(conversion.Get(), &pchIn, &nIn, &pchOut, &nOut)
                                     : iconv(conversion.Get(), nullptr, nullptr, &pchOut, &nOut);
        const int nErrno = errno;
        strOut.append(achOut, static_cast<size_t>(pchOut - achOut));
        if (nDone != static_cast<size_t>(-1)) {
            // Done only after a round that wrote nothing; a round that wrote the last characters
            // is followed by another for the closing bytes.
            if (nIn == 0 && pchOut == achOut)
                return true;
            continue;
        }
        if (nErrno == E2BIG)
            continue;
        // iconv stops at the character it could not convert: "a\xC3\xA9" into ASCII gives 1.
        nBad = static_cast<size_t>(pchIn - strText.data());
        return false;
    }
}

std::string DroppedMark(const std::string& strHead, const std::string& strEncoding)
{
    const auto startsWith = [&strHead](const char* pszMark, size_t nLength) {
        // A head shorter than the mark compares unequal, so no length check is needed.
        return strHead.compare(0, nLength, pszMark, nLength) == 0;
    };
    if (strEncoding == "UTF-8" && startsWith("\xEF\xBB\xBF", 3))
        return strHead.substr(0, 3);
    if ((strEncoding == "UTF-16LE" && startsWith("\xFF\xFE", 2)) ||
        (strEncoding == "UTF-16BE" && startsWith("\xFE\xFF", 2)))
        return strHead.substr(0, 2);
    return std::string();
}

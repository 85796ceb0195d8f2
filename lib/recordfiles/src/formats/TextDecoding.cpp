/*
 * Turns the bytes of a data file into UTF-8 text for a sink. The first bytes are held until there
 * are four of them or the input ends; then a mode is chosen, once, and Feed passes the bytes on
 * unchanged, pairs them into UTF-16 units or hands them to iconv. Converted text leaves through
 * Emit, which counts lines and columns so that Fail can name the place. Finish must follow the
 * last Add, since only it settles short input and reports a character cut off. DecodeText does the
 * same for a text in memory, and skips the decoder where nothing would change.
 */
#include "formats/TextDecoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iconv.h>
#include <strings.h>

#include "recordfiles/Error.h"
#include "recordfiles/Input.h"

namespace {

// Recognising UTF-16 without a mark takes two whole byte pairs.
constexpr size_t g_nDecidingBytes = 4;
// The value iconv_open returns on failure, used here also for "no descriptor open".
const iconv_t g_noConversion = reinterpret_cast<iconv_t>(-1);

bool IsUtf8Name(const std::string& strName)
{
    return strcasecmp(strName.c_str(), "UTF-8") == 0 || strcasecmp(strName.c_str(), "UTF8") == 0;
}

std::string ByteText(unsigned char by)
{
    char szByte[8];
    std::snprintf(szByte, sizeof szByte, "0x%02X", by);
    return szByte;
}

// The line and column that the next character of the text passed on
// starts at, lines counted as the readers count them (LF, CR LF or a lone
// CR) and columns by characters.
class CTextPosition {
public:
    void Pass(const char* pch, size_t nLength)
    {
        for (size_t i = 0; i < nLength; ++i) {
            const unsigned char by = static_cast<unsigned char>(pch[i]);
            if (by == '\n' && m_bAfterCr) {
                m_bAfterCr = false;
            } else if (by == '\n' || by == '\r') {
                ++m_nLine;
                m_nColumn = 1;
                m_bAfterCr = by == '\r';
            } else {
                m_bAfterCr = false;
                // Continuation bytes (10xxxxxx) do not count, so a character of several bytes
                // moves on by one column.
                if ((by & 0xC0) != 0x80)
                    ++m_nColumn;
            }
        }
    }
    long Line() const { return m_nLine; }
    long Column() const { return m_nColumn; }

private:
    long m_nLine = 1;
    long m_nColumn = 1;
    bool m_bAfterCr = false;
};

// Takes any code without checking it: the callers must leave out lone surrogates and go no higher
// than 0x10FFFF. Example: 0x20AC gives the bytes E2 82 AC.
void AppendUtf8(std::string& strOut, unsigned long nCode)
{
    if (nCode < 0x80) {
        strOut += static_cast<char>(nCode);
    } else if (nCode < 0x800) {
        strOut += static_cast<char>(0xC0 | (nCode >> 6));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    } else if (nCode < 0x10000) {
        strOut += static_cast<char>(0xE0 | (nCode >> 12));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    } else {
        strOut += static_cast<char>(0xF0 | (nCode >> 18));
        strOut += static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCode & 0x3F));
    }
}

} // namespace

class CTextDecoder::CImpl {
public:
    enum EMode { eUndecided, eUtf8, eUtf16Le, eUtf16Be, eIconv };

    CImpl(const std::string& strPath, const std::string& strEncoding, Sink sink, std::string& strChosen)
        : m_strPath(strPath), m_strEncoding(strEncoding), m_sink(std::move(sink)), m_strChosen(strChosen)
    {
        // No descriptor is opened for UTF-8; DecideAndFeedHead relies on that to tell a named
        // UTF-8 from other names.
        if (strEncoding.empty() || IsUtf8Name(strEncoding))
            return;
        m_cd = iconv_open("UTF-8", strEncoding.c_str());
        if (m_cd == g_noConversion)
            throw CKtranError("unknown encoding '" + strEncoding + "'");
    }
    ~CImpl()
    {
        if (m_cd != g_noConversion)
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    CImpl(const CImpl&) = delete;
    CImpl& operator=(const CImpl&) = delete;

    void Add(const char* pch, size_t nLength)
    {
        if (m_eMode != eUndecided) {
            Feed(pch, nLength);
            return;
        }
        m_strHead.append(pch, nLength);
        if (m_strHead.size() >= g_nDecidingBytes)
            DecideAndFeedHead();
    }

    void Finish()
    {
        // Input shorter than four bytes is decided here, and so is an empty file, so that an
        // encoding is chosen in either case.
        if (m_eMode == eUndecided)
            DecideAndFeedHead();
        if (m_eMode == eUtf16Le || m_eMode == eUtf16Be) {
            if (m_wHigh != 0)
                Fail("", "expected UTF-16 text, got the unpaired surrogate " + UnitText(m_wHigh));
            if (m_bOddByte)
                Fail("", "expected UTF-16 text, got a lone byte at the end of the file");
        } else if (m_eMode == eIconv) {
            char achOut[64];
            // Without input, iconv writes what its state still holds and returns to the initial
            // state.
            char* pchOut = achOut;
            size_t nOut = sizeof achOut;
            // A stateful encoding may still owe the text a character.
            if (iconv(m_cd, nullptr, nullptr, &pchOut, &nOut) != static_cast<size_t>(-1))
                Emit(achOut, static_cast<size_t>(pchOut - achOut));
            if (!m_strCarry.empty())
                Fail("", "expected " + m_strEncoding + " text, got the end of the file inside a character");
        }
    }

private:
    // The byte order mark outranks the encoding named: the file says what
    // it is.
    void DecideAndFeedHead()
    {
        const std::string strHead = std::move(m_strHead);
        m_strHead.clear();
        const unsigned char* pby = reinterpret_cast<const unsigned char*>(strHead.data());
        const size_t n = strHead.size();
        size_t nSkip = 0;
        if (n >= 3 && pby[0] == 0xEF && pby[1] == 0xBB && pby[2] == 0xBF) {
            Choose(eUtf8, "UTF-8");
            nSkip = 3;
        } else if (n >= 2 && pby[0] == 0xFF && pby[1] == 0xFE) {
            Choose(eUtf16Le, "UTF-16LE");
            nSkip = 2;
        } else if (n >= 2 && pby[0] == 0xFE && pby[1] == 0xFF) {
            Choose(eUtf16Be, "UTF-16BE");
            nSkip = 2;
        } else if (m_cd != g_noConversion) {
            // A descriptor is open only when an encoding other than UTF-8 was named. After a mark
            // it stays unused until the destructor closes it.
            Choose(eIconv, m_strEncoding);
        } else if (!m_strEncoding.empty()) {
            // A name without a descriptor means UTF-8 was asked for, so zero bytes are not taken
            // as a sign of UTF-16.
            Choose(eUtf8, "UTF-8");
        } else if (n >= 4 && pby[0] != 0 && pby[1] == 0 && pby[2] != 0 && pby[3] == 0) {
            // "Hi" is 48 00 69 00 in little endian and 00 48 00 69 in big endian.
            Choose(eUtf16Le, "UTF-16LE");
        } else if (n >= 4 && pby[0] == 0 && pby[1] != 0 && pby[2] == 0 && pby[3] != 0) {
            Choose(eUtf16Be, "UTF-16BE");
        } else {
            Choose(eUtf8, "UTF-8");
        }
        // The mode must be set by now, as Feed drops bytes while it is undecided. The head may be
        // longer than four bytes: it holds the first piece whole.
        Feed(strHead.data() + nSkip, n - nSkip);
    }

    void Choose(EMode eMode, const std::string& strName)
    {
        m_eMode = eMode;
        m_strChosen = strName;
    }

    void Feed(const char* pch, size_t nLength)
    {
        switch (m_eMode) {
        // Goes to the sink without Emit, so m_position stands still; nothing in this mode calls
        // Fail.
        case eUtf8:
            if (nLength > 0)
                m_sink(pch, nLength);
            break;
        case eUtf16Le:
        case eUtf16Be: FeedUtf16(reinterpret_cast<const unsigned char*>(pch), nLength); break;
        case eIconv: FeedIconv(pch, nLength); break;
        case eUndecided: break;
        }
    }

    void FeedUtf16(const unsigned char* pby, size_t nLength)
    {
        std::string strOut;
        // A unit becomes at most three bytes of UTF-8, and a surrogate pair four for its two
        // units. The extra 4 covers a character completed with what an earlier piece left.
        strOut.reserve(nLength / 2 * 3 + 4);
        size_t i = 0;
        // The byte held back is the first of its pair, so this piece's first byte completes it and
        // the pairs after that start at 1.
        if (m_bOddByte && nLength > 0) {
            m_bOddByte = false;
            TakeUnit(Unit(m_byOdd, pby[0]), strOut);
            i = 1;
        }
        for (; i + 1 < nLength; i += 2)
            TakeUnit(Unit(pby[i], pby[i + 1]), strOut);
        if (i < nLength) {
            m_bOddByte = true;
            m_byOdd = pby[i];
        }
        Emit(strOut.data(), strOut.size());
    }

    unsigned Unit(unsigned char byFirst, unsigned char bySecond) const
    {
        // The bytes 3D D8 are the unit 0xD83D in little endian and 0x3DD8 in big endian.
        return m_eMode == eUtf16Le ? byFirst | (unsigned{bySecond} << 8) : (unsigned{byFirst} << 8) | bySecond;
    }

    void TakeUnit(unsigned wUnit, std::string& strOut)
    {
        const bool bHigh = wUnit >= 0xD800 && wUnit <= 0xDBFF;
        const bool bLow = wUnit >= 0xDC00 && wUnit <= 0xDFFF;
        // Zero can stand for "none waiting" because a high surrogate is at least 0xD800.
        if (m_wHigh != 0) {
            if (!bLow)
                Fail(strOut, "expected UTF-16 text, got the unpaired surrogate " + UnitText(m_wHigh));
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            AppendUtf8(strOut, 0x10000 + ((static_cast<unsigned long>(m_wHigh) - 0xD800) << 10) + (wUnit - 0xDC00));
            m_wHigh = 0;
            return;
        }
        if (bHigh) {
            m_wHigh = wUnit;
            return;
        }
        // strOut goes along because this piece's text has not been through Emit yet; without it
        // the position reported would be that of the piece's start.
        if (bLow)
            Fail(strOut, "expected UTF-16 text, got the unpaired surrogate " + UnitText(wUnit));
        AppendUtf8(strOut, wUnit);
    }

    static std::string UnitText(unsigned wUnit)
    {
        char szUnit[8];
        std::snprintf(szUnit, sizeof szUnit, "0x%04X", wUnit);
        return szUnit;
    }

    // A character that a piece cut short is completed from the next piece
    // before the rest of that piece is converted in place.
    void FeedIconv(const char* pch, size_t nLength)
    {
        // Adds one byte at a time until the character is whole. Convert puts the bytes back into
        // m_strCarry while they are still too few, so they are swapped out first and it does not
        // overwrite the text it is reading.
        while (!m_strCarry.empty() && nLength > 0) {
            m_strCarry += *pch++;
            --nLength;
            std::string strCarry;
            strCarry.swap(m_strCarry);
            Convert(strCarry.data(), strCarry.size());
        }
        if (nLength > 0)
            Convert(pch, nLength);
    }

    void Convert(const char* pch, size_t nLength)
    {
        char* pchIn = const_cast<char*>(pch);
        size_t nIn = nLength;
        char achOut[16384];
        while (nIn > 0) {
            char* pchOut = achOut;
            size_t nOut = sizeof achOut;
            const size_t nDone = iconv(m_cd, &pchIn, &nIn, &pchOut, &nOut);
            // Saved at once, since the sink called through Emit may change errno.
            const int nErrno = errno;
            Emit(achOut, static_cast<size_t>(pchOut - achOut));
            // E2BIG only means that achOut is full: iconv has moved pchIn and nIn forward, and the
            // next round goes on from there.
            if (nDone != static_cast<size_t>(-1) || nErrno == E2BIG)
                continue;
            // The input ends inside a character; its bytes wait for the next piece, or for Finish
            // to report them.
            if (nErrno == EINVAL) {
                m_strCarry.assign(pchIn, nIn);
                return;
            }
            // Nothing is pending here: the text before the bad byte has just gone through Emit,
            // and pchIn points at that byte.
            Fail("", "expected " + m_strEncoding + " text, got the byte " +
                         ByteText(static_cast<unsigned char>(*pchIn)));
        }
    }

    void Emit(const char* pch, size_t nLength)
    {
        if (nLength == 0)
            return;
        m_position.Pass(pch, nLength);
        m_sink(pch, nLength);
    }

    // strPending: what was decoded before the fault but not passed on yet.
    [[noreturn]] void Fail(const std::string& strPending, const std::string& strProblem) const
    {
        // Counts on a copy, so the pending text does not alter the decoder's own position.
        CTextPosition position = m_position;
        position.Pass(strPending.data(), strPending.size());
        throw CKtranError(Where(m_strPath, position.Line(), position.Column()) + strProblem);
    }

    std::string m_strPath;
    std::string m_strEncoding;
    Sink m_sink;
    // Refers to the member of the owning CTextDecoder, which is how Encoding() sees the choice.
    std::string& m_strChosen;
    iconv_t m_cd = g_noConversion;
    EMode m_eMode = eUndecided;
    std::string m_strHead;    // the first bytes, until they decide
    CTextPosition m_position; // of the text passed on
    bool m_bOddByte = false;  // UTF-16: a byte of a pair is held back
    unsigned char m_byOdd = 0;
    unsigned m_wHigh = 0;     // UTF-16: a high surrogate waits for its low one
    std::string m_strCarry;   // iconv: the bytes of a character cut short
};

CTextDecoder::CTextDecoder(const std::string& strPath, const std::string& strEncoding, Sink sink)
    : m_pImpl(new CImpl(strPath, strEncoding, std::move(sink), m_strChosen))
{
}

// Defined here because unique_ptr needs the complete CImpl to delete it.
CTextDecoder::~CTextDecoder() = default;

void CTextDecoder::Add(const char* pch, size_t nLength) { m_pImpl->Add(pch, nLength); }

void CTextDecoder::Finish() { m_pImpl->Finish(); }

std::string DecodeText(const std::string& strPath, std::string strData, const std::string& strEncoding,
                       bool* pbConverted)
{
    if (pbConverted != nullptr)
        *pbConverted = false;
    const unsigned char* pby = reinterpret_cast<const unsigned char*>(strData.data());
    const size_t n = strData.size();
    const bool bMark = (n >= 3 && pby[0] == 0xEF && pby[1] == 0xBB && pby[2] == 0xBF) ||
                       (n >= 2 && ((pby[0] == 0xFF && pby[1] == 0xFE) || (pby[0] == 0xFE && pby[1] == 0xFF)));
    // Wider than the decoder's own test, which also wants the other bytes to be non-zero. It only
    // settles whether to ask the decoder: four zero bytes go there, are taken as UTF-8 and come
    // back the same.
    const bool bZeros = n >= 4 && ((pby[1] == 0 && pby[3] == 0) || (pby[0] == 0 && pby[2] == 0));
    if (!bMark && (strEncoding.empty() ? !bZeros : IsUtf8Name(strEncoding)))
        return strData;
    std::string strText;
    CTextDecoder decoder(strPath, strEncoding, [&strText](const char* pch, size_t nLength) {
        strText.append(pch, nLength);
    });
    decoder.Add(strData.data(), strData.size());
    decoder.Finish();
    // Stays false for UTF-8 that merely lost its mark.
    if (pbConverted != nullptr)
        *pbConverted = decoder.Encoding() != "UTF-8";
    return strText;
}

// Asks iconv by opening a conversion to UTF-8, the direction the decoder needs, and closing it
// again.
bool IsKnownEncoding(const std::string& strName)
{
    if (strName.empty())
        return false;
    const iconv_t cd = iconv_open("UTF-8", strName.c_str());
    if (cd == g_noConversion)
        return false;
    iconv_close(cd);
    return true;
}

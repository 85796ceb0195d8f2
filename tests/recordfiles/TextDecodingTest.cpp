// Text in the encodings files arrive in, turned into UTF-8 as it arrives in
// pieces: whatever the pieces, the text passed on must be the whole text's,
// wherever a boundary falls (inside a byte pair, a surrogate pair, a
// multi-byte character of a named encoding, the byte order mark or the
// bytes that tell the encoding), and every fault must name the same line
// and column. iconv, which the decoder does not use for UTF-16, encodes the
// expected inputs.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <iconv.h>

#include "formats/TextDecoding.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "ScratchDir.h"

namespace {

// The UTF-8 text in another encoding, by iconv.
std::string Encoded(const std::string& strText, const char* pszEncoding)
{
    const iconv_t cd = iconv_open(pszEncoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << pszEncoding;
    std::string strOut(strText.size() * 4 + 8, '\0');
    char* pchIn = const_cast<char*>(strText.data());
    size_t nIn = strText.size();
    char* pchOut = &strOut[0];
    size_t nOut = strOut.size();
    EXPECT_NE(iconv(cd, &pchIn, &nIn, &pchOut, &nOut), static_cast<size_t>(-1)) << errno;
    iconv_close(cd);
    strOut.resize(strOut.size() - nOut);
    return strOut;
}

// What the decoder makes of the bytes cut at the offsets given, or
// "! message" ("@" for the path) when it refuses them.
std::string Decode(const std::string& strBytes, const std::vector<size_t>& cuts,
                   const std::string& strEncoding = std::string(), std::string* pstrChosen = nullptr)
{
    std::string strText;
    try {
        CTextDecoder decoder("@", strEncoding, [&](const char* pch, size_t nLength) {
            EXPECT_GT(nLength, 0u);
            strText.append(pch, nLength);
        });
        size_t nDone = 0;
        for (size_t nCut : cuts) {
            decoder.Add(strBytes.data() + nDone, nCut - nDone);
            nDone = nCut;
        }
        decoder.Add(strBytes.data() + nDone, strBytes.size() - nDone);
        decoder.Finish();
        if (pstrChosen != nullptr)
            *pstrChosen = decoder.Encoding();
    } catch (const CKtranError& error) {
        return std::string("! ") + error.what();
    }
    return strText;
}

// The whole text, then every cut into two pieces and every cut into three
// around each point, then pieces of every size: each must decode alike.
void ExpectEveryCutDecodesAs(const std::string& strBytes, const std::string& strExpected,
                             const std::string& strEncoding = std::string())
{
    EXPECT_EQ(Decode(strBytes, {}, strEncoding), strExpected);
    for (size_t nCut = 0; nCut <= strBytes.size(); ++nCut) {
        SCOPED_TRACE("cut at " + std::to_string(nCut));
        EXPECT_EQ(Decode(strBytes, {nCut}, strEncoding), strExpected);
        if (nCut + 1 <= strBytes.size()) {
            EXPECT_EQ(Decode(strBytes, {nCut, nCut + 1}, strEncoding), strExpected);
        }
    }
    for (size_t nBlock = 1; nBlock <= strBytes.size(); ++nBlock) {
        SCOPED_TRACE("blocks of " + std::to_string(nBlock));
        std::vector<size_t> cuts;
        for (size_t nCut = nBlock; nCut < strBytes.size(); nCut += nBlock)
            cuts.push_back(nCut);
        EXPECT_EQ(Decode(strBytes, cuts, strEncoding), strExpected);
    }
}

const char* const g_szBomLe = "\xFF\xFE";
const char* const g_szBomBe = "\xFE\xFF";

TEST(TextDecoding, Utf16ReadsAsUtf8WhereverThePiecesEnd)
{
    struct CCase {
        const char* pszName;
        std::string strText;
        bool bAsciiStart;   // then the zero bytes tell UTF-16 without a byte order mark
    };
    const CCase cases[] = {
        {"ASCII with CR LF lines", "BEGIN:VCARD\r\nFN:Ana\r\n", true},
        {"two-byte characters", "N:Łukasiewicz;Zoë\n", true},
        {"three-byte characters", "a,\xE2\x82\xAC 5,\xE6\x9D\xB1\xE4\xBA\xAC\n", true},
        {"surrogate pairs side by side", "ok \xF0\x9F\x8E\xBB\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\r\n", true},
        {"a surrogate pair first", "\xF0\x9F\x8E\xBB, and a lone CR\r", false},
        {"one character", "\xC3\xA9", false},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const std::string strLe = Encoded(test.strText, "UTF-16LE");
        const std::string strBe = Encoded(test.strText, "UTF-16BE");
        {
            SCOPED_TRACE("LE with a byte order mark");
            ExpectEveryCutDecodesAs(g_szBomLe + strLe, test.strText);
        }
        {
            SCOPED_TRACE("BE with a byte order mark");
            ExpectEveryCutDecodesAs(g_szBomBe + strBe, test.strText);
        }
        if (!test.bAsciiStart)
            continue;
        {
            SCOPED_TRACE("LE without");
            ExpectEveryCutDecodesAs(strLe, test.strText);
        }
        {
            SCOPED_TRACE("BE without");
            ExpectEveryCutDecodesAs(strBe, test.strText);
        }
    }
}

// A fault is found wherever the pieces end, and named at the line and
// column of the text decoded before it (lines as the readers count them).
TEST(TextDecoding, Utf16FaultsNameTheirLineAndColumn)
{
    struct CCase {
        const char* pszName;
        std::string strBytes;
        const char* pszError;
    };
    const std::string strTwoLines = Encoded("ab\r\nc\xC3\xA9", "UTF-16LE");
    const CCase cases[] = {
        {"a low surrogate alone", strTwoLines + std::string("\x00\xDC" "d\x00", 4),
         "! @:2:3: expected UTF-16 text, got the unpaired surrogate 0xDC00"},
        {"a high surrogate before a letter", g_szBomBe + std::string("\x00x\xD8\x3C\x00y", 6),
         "! @:1:2: expected UTF-16 text, got the unpaired surrogate 0xD83C"},
        {"a high surrogate at the end", std::string("x\x00y\x00\x3C\xD8", 6),
         "! @:1:3: expected UTF-16 text, got the unpaired surrogate 0xD83C"},
        {"two high surrogates", g_szBomLe + std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6),
         "! @:1:1: expected UTF-16 text, got the unpaired surrogate 0xD83D"},
        {"an odd byte at the end", Encoded("a\nb\rc", "UTF-16LE") + "d",
         "! @:3:2: expected UTF-16 text, got a lone byte at the end of the file"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectEveryCutDecodesAs(test.strBytes, test.pszError);
    }
}

// Which encoding the first bytes choose, and what is passed on.
TEST(TextDecoding, TheFirstBytesOrTheNameChooseTheEncoding)
{
    struct CCase {
        const char* pszName;
        std::string strBytes;
        const char* pszEncoding;   // as --encoding gives it
        const char* pszChosen;
        std::string strText;
    };
    const CCase cases[] = {
        {"nothing", "", "", "UTF-8", ""},
        {"a byte order mark alone", "\xEF\xBB\xBF", "", "UTF-8", ""},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "a\xC3\xA9", "", "UTF-8", "a\xC3\xA9"},
        // What is not UTF-8 is left for the readers, which name the value.
        {"the start of a byte order mark only", "\xEF\xBB" "a\n", "", "UTF-8", "\xEF\xBB" "a\n"},
        {"NUL bytes, but not every other one", std::string("a,b\0\0", 5), "", "UTF-8", std::string("a,b\0\0", 5)},
        {"too short to tell", std::string("a\0", 2), "", "UTF-8", std::string("a\0", 2)},
        {"ASCII as UTF-16LE", std::string("a\0b\0", 4), "", "UTF-16LE", "ab"},
        {"ASCII as UTF-16BE", std::string("\0a\0b", 4), "", "UTF-16BE", "ab"},
        {"a UTF-16LE byte order mark alone", "\xFF\xFE", "", "UTF-16LE", ""},
        {"windows-1252", "Pe\xF1" "a \x80", "windows-1252", "windows-1252", "Pe\xC3\xB1" "a \xE2\x82\xAC"},
        {"ISO-8859-1 takes 0x80 for a control", "\xE9\x80", "ISO-8859-1", "ISO-8859-1", "\xC3\xA9\xC2\x80"},
        // The file's own mark outranks the name given.
        {"a UTF-8 byte order mark over windows-1252", "\xEF\xBB\xBF" "\xC3\xA9", "windows-1252", "UTF-8", "\xC3\xA9"},
        {"a UTF-16 byte order mark over windows-1252", "\xFE\xFF" + std::string("\0\xE9", 2), "windows-1252",
         "UTF-16BE", "\xC3\xA9"},
        {"UTF-8 named", "\xE9", "utf-8", "UTF-8", "\xE9"},
        {"zero bytes with a name given", std::string("a\0b\0", 4), "ISO-8859-1", "ISO-8859-1", std::string("a\0b\0", 4)},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        std::string strChosen;
        EXPECT_EQ(Decode(test.strBytes, {}, test.pszEncoding, &strChosen), test.strText);
        EXPECT_EQ(strChosen, test.pszChosen);
        ExpectEveryCutDecodesAs(test.strBytes, test.strText, test.pszEncoding);
        // The whole text, as the readers of address books and calendars
        // take it.
        EXPECT_EQ(DecodeText("@", test.strBytes, test.pszEncoding), test.strText);
    }
}

// A named encoding through iconv: a character cut by a piece boundary is
// completed from the next piece, a byte the encoding does not have is
// refused where it stands, and so is an end inside a character.
TEST(TextDecoding, NamedEncodingsConvertWhereverThePiecesEnd)
{
    struct CCase {
        const char* pszName;
        std::string strBytes;
        const char* pszEncoding;
        std::string strExpected;
    };
    const std::string strTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
    const CCase cases[] = {
        {"two-byte characters", Encoded("a\r\n" + strTokyo + ",x\n" + strTokyo, "SHIFT_JIS"), "SHIFT_JIS",
         "a\r\n" + strTokyo + ",x\n" + strTokyo},
        {"four-byte characters", Encoded("\xF0\x9F\x8E\xBB!", "GB18030"), "GB18030", "\xF0\x9F\x8E\xBB!"},
        {"a byte windows-1252 does not have", "ab\r\nc\x81", "windows-1252",
         "! @:2:2: expected windows-1252 text, got the byte 0x81"},
        {"the end inside a character", Encoded("x" + strTokyo, "SHIFT_JIS").substr(0, 4), "SHIFT_JIS",
         "! @:1:3: expected SHIFT_JIS text, got the end of the file inside a character"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectEveryCutDecodesAs(test.strBytes, test.strExpected, test.pszEncoding);
    }

    EXPECT_TRUE(IsKnownEncoding("windows-1252"));
    EXPECT_TRUE(IsKnownEncoding("iso-8859-15"));
    EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
    EXPECT_FALSE(IsKnownEncoding(""));
    EXPECT_EQ(Decode("x", {}, "no-such-encoding"), "! unknown encoding 'no-such-encoding'");
}

// "line:cell|cell|..." per row ("~" for an unquoted empty cell), or the
// error with "@" for the file's path.
std::vector<std::string> CsvRows(const std::string& strPath, const std::function<void(const CsvRowHandler&)>& read)
{
    std::vector<std::string> rows;
    try {
        read([&](const CCsvRow& row) {
            std::string strRow = std::to_string(row.nLine) + ":";
            for (size_t i = 0; i < row.cells.size(); ++i)
                strRow += (i > 0 ? "|" : "") + (row.cells[i].bEmpty ? std::string("~") : row.cells[i].strText);
            rows.push_back(strRow);
        });
    } catch (const CKtranError& error) {
        std::string strMessage = error.what();
        if (strMessage.compare(0, strPath.size(), strPath) == 0)
            strMessage.replace(0, strPath.size(), "@");
        rows.push_back("! " + strMessage);
    }
    return rows;
}

// A CSV file in UTF-16, read block by block, gives the rows, lines and
// errors of its text in UTF-8: lines still count the file's lines, also
// inside a quoted cell and with a character cut by every block boundary.
TEST(TextDecoding, Utf16CsvReadsAsItsTextInEveryBlockSize)
{
    const std::string aTexts[] = {
        "name;note\r\n\"Zo\xC3\xAB\";\"two\r\nlines \xF0\x9F\x8E\xBB\"\r\n\r\nPe\xC3\xB1" "a;\r\n",
        "a,b\n1,\xE2\x82\xAC\n2,x\"y\n",
        "a\tb\r\n1\t\"never closed\r\n",
    };
    CScratchDir dir;
    for (const std::string& strText : aTexts) {
        SCOPED_TRACE(strText);
        const std::string strUtf8Path = dir.Write("utf8.csv", strText);
        const std::vector<std::string> expected = CsvRows(strUtf8Path, [&](const CsvRowHandler& onRow) {
            ReadCsvInput(strUtf8Path, onRow);
        });
        ASSERT_GE(expected.size(), 2u);
        for (const char* pszEncoding : {"UTF-16LE", "UTF-16BE"}) {
            for (bool bMark : {true, false}) {
                SCOPED_TRACE(std::string(pszEncoding) + (bMark ? " with" : " without") + " a byte order mark");
                const std::string strMark = !bMark ? "" : std::string(pszEncoding) == "UTF-16LE" ? g_szBomLe : g_szBomBe;
                const std::string strPath = dir.Write("utf16.csv", strMark + Encoded(strText, pszEncoding));
                for (size_t nBlock = 1; nBlock <= 16; ++nBlock) {
                    SCOPED_TRACE("blocks of " + std::to_string(nBlock));
                    EXPECT_EQ(CsvRows(strPath, [&](const CsvRowHandler& onRow) {
                                  ReadCsvInput(strPath, onRow, CInputOptions(), nBlock);
                              }),
                              expected);
                }
                EXPECT_EQ(CsvRows(strPath, [&](const CsvRowHandler& onRow) {
                              ReadCsvInput(strPath, onRow, CInputOptions());
                          }),
                          expected);
            }
        }
    }
}

} // namespace

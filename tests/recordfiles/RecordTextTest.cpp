// Files read and written back unchanged give their own bytes: every sample
// file of the tree, and the shapes real exports have (line ends of every
// kind, folding, byte order marks, UTF-16 and 8-bit encodings, "sep="
// lines, cards and events left out as unreadable, text after the last
// record). The segments must also tell each record's text exactly, or
// leaving one out would cut its neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KeptLoad.h"
#include "ScratchDir.h"
#include "recordfiles/Error.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What is no data file: schemas, expected outputs, notes, sources.
bool IsNoDataFile(const fs::path& path)
{
    const std::string strExtension = path.extension().string();
    return strExtension == ".json" || strExtension == ".dump" || strExtension == ".md" || strExtension == ".cpp" ||
           path.filename() == "CMakeLists.txt";
}

// The sample files the readers refuse, by their path under the tree, and
// why: each must still be refused, so that this list stays true.
const std::map<std::string, std::string>& RefusedSamples()
{
    static const std::map<std::string, std::string> s_refused = {
    };
    return s_refused;
}

std::vector<fs::path> SampleFiles()
{
    std::vector<fs::path> files;
    for (const char* pszRoot : {KTRAN_EXAMPLES_DIR, KTRAN_FIXTURES_DIR})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(pszRoot))
            if (entry.is_regular_file() && !IsNoDataFile(entry.path()))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The name a sample goes by in RefusedSamples: its path under the tree.
std::string SampleName(const fs::path& path)
{
    const std::string strPath = path.string();
    for (const std::string& strRoot : {std::string(KTRAN_EXAMPLES_DIR), std::string(KTRAN_FIXTURES_DIR)})
        if (strPath.compare(0, strRoot.size(), strRoot) == 0)
            return fs::path(strRoot).filename().string() + strPath.substr(strRoot.size());
    return strPath;
}

// The input options a sample is read with: the encoding its name gives.
CInputOptions SampleOptions(const fs::path& path)
{
    CInputOptions options;
    if (path.filename().string().find("cp1252") != std::string::npos)
        options.strEncoding = "windows-1252";
    return options;
}

TEST(RecordTextTest, EverySampleFileComesBackByteForByte)
{
    size_t nWritten = 0;
    for (const fs::path& path : SampleFiles()) {
        const std::string strName = SampleName(path);
        SCOPED_TRACE(strName);
        const auto refused = RefusedSamples().find(strName);
        try {
            const CKeptLoad load = LoadKept(path.string(), SampleOptions(path));
            EXPECT_TRUE(refused == RefusedSamples().end()) << "listed as refused, but read: " << strName;
            EXPECT_EQ(WriteBack(load), Bytes(path.string()));
            ++nWritten;
        } catch (const CKtranError& error) {
            EXPECT_TRUE(refused != RefusedSamples().end()) << "refused: " << error.what();
        }
    }
    EXPECT_GT(nWritten, 40u);
}

// One shape of a file: its bytes, how it is read, and the text of each
// record as its segment must hold it.
struct CShape {
    const char* pszName;
    const char* pszFile;   // named so that the format follows
    std::string strBytes;
    std::string strEncoding;
    std::vector<std::string> records;
};

std::string Card(const std::string& strUid, const std::string& strEnd)
{
    return "BEGIN:VCARD" + strEnd + "VERSION:3.0" + strEnd + "UID:" + strUid + strEnd + "FN:Ana " + strUid + strEnd +
           "END:VCARD" + strEnd;
}

std::string Utf16Le(const std::string& strAscii)
{
    std::string strOut;
    for (char ch : strAscii)
        strOut += std::string(1, ch) + '\0';
    return strOut;
}

std::string Utf16Be(const std::string& strAscii)
{
    std::string strOut;
    for (char ch : strAscii)
        strOut += std::string(1, '\0') + ch;
    return strOut;
}

const std::string g_strEvent1 = "BEGIN:VEVENT\r\nUID:e1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000Z\r\n"
                                "SUMMARY:Stand-up\r\n  meeting\r\nEND:VEVENT\r\n";
const std::string g_strEvent2 = "BEGIN:VEVENT\r\nUID:e2\r\nDTSTART;TZID=Europe/Berlin:20260106T100000\r\n"
                                "SUMMARY:Review\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nACTION:DISPLAY\r\nEND:VALARM\r\n"
                                "END:VEVENT\r\n";
const std::string g_strZone = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                              "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

std::vector<CShape> Shapes()
{
    const std::string strCardA = Card("a", "\r\n"), strCardB = Card("b", "\n");
    const std::string strFolded = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bruno\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\r\n"
                                  "two\r\nTEL;CELL:+1 555 0100\r\r\nEND:VCARD\r";
    const std::string strBroken = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Broken\r\nthis is no property\r\nEND:VCARD\r\n";
    return {
        {"vcard_crlf", "book.vcf", strCardA + Card("c", "\r\n"), "", {strCardA, Card("c", "\r\n")}},
        {"vcard_mixed_line_ends_and_folds", "book.vcf", strCardB + strFolded, "", {strCardB, strFolded}},
        {"vcard_byte_order_mark_and_blank_lines", "book.vcf", "\xEF\xBB\xBF\r\n" + strCardA + "\r\n\r\n" + strCardB + "\n\n",
         "", {strCardA, strCardB}},
        {"vcard_unreadable_card_kept_as_it_is", "book.vcf", strCardA + strBroken + strCardB, "", {strCardA, strCardB}},
        {"vcard_without_a_last_line_end", "book.vcf", strCardA + "BEGIN:VCARD\nVERSION:4.0\nFN:Eva\nEND:VCARD", "",
         {strCardA, "BEGIN:VCARD\nVERSION:4.0\nFN:Eva\nEND:VCARD"}},
        {"vcard_utf16le_with_mark", "book.vcf", "\xFF\xFE" + Utf16Le(strCardA + strCardB), "", {strCardA, strCardB}},
        {"vcard_utf16be_with_mark", "book.vcf", "\xFE\xFF" + Utf16Be(strCardA), "", {strCardA}},
        {"vcard_utf16le_without_mark", "book.vcf", Utf16Le(strCardB), "", {strCardB}},
        {"vcard_windows_1252", "book.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xE9 M\xFCller\r\nEND:VCARD\r\n",
         "windows-1252", {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xC3\xA9 M\xC3\xBCller\r\nEND:VCARD\r\n"}},
        {"ical_zones_after_events_and_other_components", "cal.ics",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\nX-WR-CALNAME:Team\r\n" + g_strEvent1 +
             "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Taxes\r\nEND:VTODO\r\n" + g_strEvent2 + g_strZone + "END:VCALENDAR\r\n",
         "", {g_strEvent1, g_strEvent2}},
        {"ical_event_cut_off_kept_as_it_is", "cal.ics",
         "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:cut\nSUMMARY:No end\n" + g_strEvent1 + "END:VCALENDAR\n\n", "",
         {g_strEvent1}},
        {"csv_sep_line_quoted_line_breaks_trailing_blank_lines", "rows.csv",
         "sep=;\r\n_id;name;note\r\nr1;Ana;\"two\r\nlines\"\r\n\r\nr2;Bruno;\"a \"\"quote\"\"\"\r\n\r\n\r\n", "",
         {"r1;Ana;\"two\r\nlines\"\r\n", "r2;Bruno;\"a \"\"quote\"\"\"\r\n"}},
        {"csv_mark_lone_cr_no_last_line_end", "rows.csv", "\xEF\xBB\xBF_id,name\rr1,Ana\rr2,Bruno", "",
         {"r1,Ana\r", "r2,Bruno"}},
        {"csv_rows_ending_with_a_delimiter", "rows.csv", "_id,name\nr1,Ana,\nr2,Bruno,\n", "", {"r1,Ana,\n", "r2,Bruno,\n"}},
        {"csv_utf16le", "rows.csv", "\xFF\xFE" + Utf16Le("_id\tname\r\nr1\tAna\r\n"), "", {"r1\tAna\r\n"}},
    };
}

class RecordTextShapeTest : public testing::TestWithParam<CShape> {};

TEST_P(RecordTextShapeTest, ComesBackByteForByteWithEachRecordsText)
{
    const CShape& shape = GetParam();
    const CScratchDir dir;
    const std::string strPath = dir.Write(shape.pszFile, shape.strBytes);
    CInputOptions options;
    options.strEncoding = shape.strEncoding;
    const CKeptLoad load = LoadKept(strPath, options);
    EXPECT_EQ(WriteBack(load), shape.strBytes);
    ASSERT_EQ(load.text.files.size(), 1u);
    std::vector<std::string> records;
    for (const CTextSegment& segment : load.text.files[0].segments)
        if (segment.nRecord != g_nKeptBytes)
            records.push_back(SegmentText(load.text.files[0], segment));
    EXPECT_EQ(records, shape.records);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RecordTextShapeTest, testing::ValuesIn(Shapes()),
                         [](const testing::TestParamInfo<CShape>& info) { return std::string(info.param.pszName); });

// A conversion that is not one to one cannot give the bytes back: the file
// is read as usual, and refused only when it is to be written.
TEST(RecordTextTest, TextThatDoesNotConvertBackIsReadButNotWritten)
{
    const CScratchDir dir;
    // "+AEE-" is UTF-7 for "A", which UTF-7 writes as it is.
    const std::string strPath =
        dir.Write("book.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:+AEE-na\r\nEND:VCARD\r\n");
    CInputOptions options;
    options.strEncoding = "UTF-7";
    const CKeptLoad load = LoadKept(strPath, options);
    ASSERT_EQ(load.records.size(), 1u);
    EXPECT_EQ(load.records[0].values[0].strRaw, "Ana");
    try {
        WriteBack(load);
        FAIL() << "written";
    } catch (const CKtranError& error) {
        EXPECT_EQ(std::string(error.what()), strPath + ": cannot be written back as it was read: its UTF-7 text does "
                                                       "not convert back to the same bytes");
    }
}

TEST(RecordTextTest, ADirectoryIsNotWrittenBackAsOneFile)
{
    const CKeptLoad load = LoadKept(std::string(KTRAN_FIXTURES_DIR) + "/input/cards");
    EXPECT_TRUE(load.text.bDirectory);
    EXPECT_GT(load.text.files.size(), 1u);
    EXPECT_THROW(WriteBack(load), CKtranError);
}

} // namespace

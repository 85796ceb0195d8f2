// ktran dedupe --keep first and --merge: the file written back. What is
// kept is the file's own bytes; diff of the original against the written
// file finds every kept record the same and exactly the duplicates gone; a
// merge keeps every e-mail address and phone number of a group, once; a
// file without duplicates comes back identical; what cannot be written
// back is refused with the output left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

namespace fs = std::filesystem;

// The lines of the text, without their line ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);) {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        lines.push_back(strLine);
    }
    return lines;
}

std::vector<std::string> Cells(const std::string& strLine)
{
    std::vector<std::string> cells(1);
    for (char ch : strLine) {
        if (ch == '\t')
            cells.emplace_back();
        else
            cells.back() += ch;
    }
    return cells;
}

// id -> leader, as dedupe lists them.
std::map<std::string, std::string> Leaders(const std::string& strListing)
{
    std::map<std::string, std::string> leaders;
    for (const std::string& strLine : Lines(strListing))
        leaders[Cells(strLine)[0]] = Cells(strLine)[1];
    return leaders;
}

// The cards of a vCard file, each from its BEGIN line to past its END
// line, with their UIDs.
std::vector<std::pair<std::string, std::string>> CardsOf(const std::string& strText)
{
    std::vector<std::pair<std::string, std::string>> cards;
    for (size_t nBegin = strText.find("BEGIN:VCARD"); nBegin != std::string::npos;) {
        const size_t nEnd = strText.find('\n', strText.find("END:VCARD", nBegin)) + 1;
        const std::string strCard = strText.substr(nBegin, nEnd - nBegin);
        const size_t nUid = strCard.find("\nUID:") + 5;
        cards.emplace_back(strCard.substr(nUid, strCard.find_first_of("\r\n", nUid) - nUid), strCard);
        nBegin = strText.find("BEGIN:VCARD", nEnd);
    }
    return cards;
}

// Each value of the property (any parameters and group), unfolded.
std::vector<std::string> ValuesOf(std::string strText, const std::string& strName)
{
    for (const char* pszFold : {"\r\n ", "\n "})
        for (size_t nPos; (nPos = strText.find(pszFold)) != std::string::npos;)
            strText.erase(nPos, std::string(pszFold).size());
    std::vector<std::string> values;
    for (const std::string& strLine : Lines(strText)) {
        const size_t nColon = strLine.find(':');
        std::string strHead = strLine.substr(0, std::min(nColon, strLine.find(';')));
        strHead = strHead.substr(strHead.rfind('.') == std::string::npos ? 0 : strHead.rfind('.') + 1);
        if (nColon != std::string::npos && strHead == strName)
            values.push_back(strLine.substr(nColon + 1));
    }
    return values;
}

std::string Lower(std::string strText)
{
    std::transform(strText.begin(), strText.end(), strText.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return strText;
}

std::string Digits(const std::string& strText)
{
    std::string strDigits;
    for (char ch : strText)
        if (std::isdigit(static_cast<unsigned char>(ch)) != 0)
            strDigits += ch;
    return strDigits;
}

const std::string g_strPhone = "dedupe/phone-v30.vcf";

TEST(DedupeWrite, KeepFirstLeavesOutExactlyTheDuplicates)
{
    const CScratchDir dir;
    const std::string strOut = dir.Path() + "/clean.vcf";
    const std::map<std::string, std::string> leaders = Leaders(RunKtran({"dedupe", g_strPhone}).strOut);
    ASSERT_EQ(leaders.size(), 4u);
    const CRunResult result = RunKtran({"dedupe", "--keep", "first", "-o", strOut, g_strPhone});
    EXPECT_EQ(result.strOut, "");
    EXPECT_EQ(result.strErr, "ktran: records: 10, groups with duplicates: 3, duplicates: 4\n");
    EXPECT_EQ(result.nStatus, 0);

    std::string strExpected;
    for (const auto& card : CardsOf(ReadFile(FixturesDir() + "/" + g_strPhone)))
        if (leaders.count(card.first) == 0)
            strExpected += card.second;
    EXPECT_EQ(ReadFile(strOut), strExpected);

    const CRunResult diff = RunKtran({"diff", "--format", "tsv", g_strPhone, strOut});
    std::set<std::string> same, gone;
    const std::vector<std::string> lines = Lines(diff.strOut);
    ASSERT_FALSE(lines.empty());
    for (const std::string& strLine : std::vector<std::string>(lines.begin() + 1, lines.end())) {
        const std::vector<std::string> cells = Cells(strLine);
        if (cells[0] == "same")
            same.insert(cells[2]);
        else if (cells[0] == "gone")
            gone.insert(cells[2]);
        else
            ADD_FAILURE() << strLine;
    }
    EXPECT_EQ(same.size(), 6u);
    std::set<std::string> duplicates;
    for (const auto& entry : leaders)
        duplicates.insert(entry.first);
    EXPECT_EQ(gone, duplicates);
}

TEST(DedupeWrite, MergeKeepsEveryAddressAndNumberOfAGroupOnce)
{
    const CScratchDir dir;
    const std::string strOut = dir.Path() + "/merged.vcf";
    const CRunResult result = RunKtran({"dedupe", "--merge", "-o", strOut, g_strPhone});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    const std::string strOriginal = ReadFile(FixturesDir() + "/" + g_strPhone);
    const std::string strMerged = ReadFile(strOut);
    EXPECT_EQ(CardsOf(strMerged).size(), 6u);
    struct CKind {
        const char* pszName;
        std::string (*pfnNormal)(std::string);
    };
    for (const CKind& kind : {CKind{"EMAIL", [](std::string s) { return Lower(s); }},
                              CKind{"TEL", [](std::string s) { return Digits(s); }}}) {
        SCOPED_TRACE(kind.pszName);
        std::set<std::string> original;
        for (const std::string& strValue : ValuesOf(strOriginal, kind.pszName))
            original.insert(kind.pfnNormal(strValue));
        std::multiset<std::string> merged;
        for (const std::string& strValue : ValuesOf(strMerged, kind.pszName))
            merged.insert(kind.pfnNormal(strValue));
        EXPECT_EQ(std::set<std::string>(merged.begin(), merged.end()), original);
        EXPECT_EQ(merged.size(), original.size()) << "a value came twice";
    }
    // What the leaders did not take is named, and --quiet names nothing.
    EXPECT_NE(result.strErr.find("ktran: dropped from '"), std::string::npos) << result.strErr;
    const CRunResult quiet = RunKtran({"dedupe", "--merge", "--quiet", "-o", strOut, g_strPhone});
    EXPECT_EQ(quiet.strErr, "ktran: records: 10, groups with duplicates: 3, duplicates: 4\n");
    EXPECT_EQ(ReadFile(strOut), strMerged);
}

// A mail client's CSV: the row that leads takes the second address and the
// note its duplicates have in columns it leaves empty.
TEST(DedupeWrite, MergedCsvRowsFillTheirEmptyCells)
{
    const CScratchDir dir;
    const std::string strOut = dir.Path() + "/merged.csv";
    const CRunResult result =
        RunKtran({"dedupe", "--merge", "--schema", "dedupe/mail.json", "-o", strOut, "dedupe/mail-contacts.csv"});
    EXPECT_EQ(result.nStatus, 0) << result.strErr;
    const std::vector<std::string> original = Lines(ReadFile(FixturesDir() + "/dedupe/mail-contacts.csv"));
    const std::vector<std::string> merged = Lines(ReadFile(strOut));
    ASSERT_EQ(merged.size(), original.size() - 3);
    EXPECT_EQ(merged[0], original[0]);
    EXPECT_EQ(merged[1], "Ana,Souza,Ana Souza,,ana@acme.example,ana.souza@home.example,,,+1 555 0100,Acme Ltd.,");
    EXPECT_EQ(merged[2],
              "Bruno,Lima,Bruno Lima,Bru,bruno.lima@mail.example,b.lima@work.example,,,+55 21 5555 0102,,"
              "\"met at the fair, 2025\"");
    // What the leaders hold otherwise is the same under the lenient rule
    // ("ANA SOUZA"): nothing is dropped.
    EXPECT_EQ(result.strErr, "ktran: records: 7, groups with duplicates: 3, duplicates: 3\n");
}

bool IsNoDataFile(const fs::path& path)
{
    const std::string strExtension = path.extension().string();
    return strExtension == ".json" || strExtension == ".dump" || strExtension == ".md" || strExtension == ".cpp" ||
           path.filename() == "CMakeLists.txt" || path.filename() == "README.txt";
}

// Every sample file of the tree that dedupe finds no duplicates in comes
// back from --keep first byte for byte, and so does each with duplicates
// once they are left out (--keep first of the written file keeps it all).
TEST(DedupeWrite, SampleFilesComeBackByteForByte)
{
    const CScratchDir dir;
    size_t nIdentical = 0;
    std::vector<fs::path> files;
    for (const std::string& strRoot : {FixturesDir(), ExamplesDir()})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(strRoot))
            if (entry.is_regular_file() && !IsNoDataFile(entry.path()))
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        std::vector<std::string> options;
        if (path.filename().string().find("cp1252") != std::string::npos)
            options = {"--encoding", "windows-1252"};
        CRunResult draft = RunKtran({"schema", "init", path.string()});
        const bool bCsv = draft.nStatus == 0;
        if (bCsv) {
            dir.Write("schema.json", draft.strOut);
            options.insert(options.end(), {"--schema", dir.Path() + "/schema.json"});
        }
        std::vector<std::string> args = {"dedupe", "--keep", "first", "-o", dir.Path() + "/out"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path.string());
        const CRunResult result = RunKtran(args);
        if (result.nStatus != 0) {
            // A CSV file none of whose columns a draft compares has nothing
            // to dedupe by.
            EXPECT_NE(result.strErr.find("compares no field"), std::string::npos) << result.strErr;
            continue;
        }
        if (result.strErr.find(", duplicates: 0") != std::string::npos) {
            EXPECT_EQ(ReadFile(dir.Path() + "/out"), ReadFile(path.string()));
            ++nIdentical;
            continue;
        }
        std::vector<std::string> again = {"dedupe", "--keep", "first", "-o", dir.Path() + "/again"};
        again.insert(again.end(), options.begin(), options.end());
        again.push_back(dir.Path() + "/out");
        EXPECT_EQ(RunKtran(again).nStatus, 0);
        EXPECT_EQ(ReadFile(dir.Path() + "/again"), ReadFile(dir.Path() + "/out"));
    }
    EXPECT_GT(nIdentical, 30u);
}

TEST(DedupeWrite, WhatCannotBeWrittenBackIsRefused)
{
    const CScratchDir dir;
    // "+AEE-" is UTF-7 for "A", which UTF-7 writes as it is.
    const std::string strUtf7 = dir.Write("utf7.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:+AEE-na\r\nEND:VCARD\r\n");
    const std::string strOut = dir.Path() + "/out.vcf";
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        std::string strError;
    };
    const CCase aCases[] = {
        {"a directory", {"dedupe", "--keep", "first", "-o", strOut, FixturesDir() + "/input/cards"},
         "--keep first: '" + FixturesDir() + "/input/cards' is a directory; only a file is written back (dedupe one of "
                                              "its files at a time)"},
        {"a conversion that does not go back", {"dedupe", "--merge", "--encoding", "UTF-7", "-o", strOut, strUtf7},
         strUtf7 + ": cannot be written back as it was read: its UTF-7 text does not convert back to the same bytes"},
    };
    for (const CCase& test : aCases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = RunKtran(test.args);
        EXPECT_EQ(result.strErr, "ktran: " + test.strError + "\n");
        EXPECT_EQ(result.nStatus, 2);
        EXPECT_FALSE(fs::exists(strOut));
    }
    const CRunResult stdinRun =
        RunKtranWithStdin({"dedupe", "--keep", "first", "--input-format", "vcard", "-o", strOut, "-"},
                          FixturesDir() + "/" + g_strPhone, dir.Path());
    EXPECT_EQ(stdinRun.strErr, "ktran: --keep first: standard input is read only once and cannot be written back; "
                               "give the file's name\n");
    EXPECT_EQ(stdinRun.nStatus, 2);
    EXPECT_FALSE(fs::exists(strOut));
}

} // namespace

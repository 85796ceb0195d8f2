// docs/matching.md states the matching rules in prose and tables for people
// who write schemas; what it states must be exactly what the database
// applies, that is the values of KMatchRules.h.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "KMatchRules.h"

namespace {

std::string MatchingDoc()
{
    std::ifstream file(KTRAN_DOCS_DIR "/matching.md", std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " KTRAN_DOCS_DIR "/matching.md";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text with every run of spacing as one space, so that a sentence reads
// the same wherever its lines break.
std::string OneLine(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText) {
        const bool bSpace = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
        if (!bSpace)
            strOut += ch;
        else if (!strOut.empty() && strOut.back() != ' ')
            strOut += ' ';
    }
    return strOut;
}

std::vector<unsigned> Numbers(const std::string& strText)
{
    std::vector<unsigned> numbers;
    const std::regex number("[0-9]+");
    for (std::sregex_iterator it(strText.begin(), strText.end(), number), end; it != end; ++it)
        numbers.push_back(static_cast<unsigned>(std::stoul(it->str())));
    return numbers;
}

std::string Trimmed(const std::string& strText)
{
    const size_t nFirst = strText.find_first_not_of(' ');
    return nFirst == std::string::npos ? "" : strText.substr(nFirst, strText.find_last_not_of(' ') + 1 - nFirst);
}

// One item of a cell of the strip-set table: the characters its code spans
// show (`.`, `(` `)`), or else the one character its words name.
void AddItem(const std::string& strWords, const std::string& strShown, std::string& strSet, std::string& strProblems)
{
    static const std::pair<const char*, char> s_aNamed[] = {
        {"space", ' '}, {"carriage return", '\r'}, {"line feed", '\n'}, {"horizontal tab", '\t'}};
    if (!strShown.empty()) {
        strSet += strShown;
        return;
    }
    const std::string strName = Trimmed(OneLine(strWords));
    for (const auto& named : s_aNamed)
        if (strName == named.first) {
            strSet += named.second;
            return;
        }
    strProblems += "\"" + strName + "\" neither shows nor names a character\n";
}

// The strip set as the doc's table lists it, in the table's order: the
// first cell of each row is a list of items separated by commas.
std::string DocumentedStripSet(const std::string& strDoc, std::string& strProblems)
{
    const size_t nIntro = strDoc.find("The **strip set** is exactly these");
    if (nIntro == std::string::npos) {
        strProblems += "no sentence introduces the strip set\n";
        return "";
    }
    std::istringstream lines(strDoc.substr(nIntro));
    std::string strLine, strSet;
    std::getline(lines, strLine);   // the sentence
    bool bInTable = false, bPastHeader = false;
    while (std::getline(lines, strLine)) {
        if (strLine.empty() || strLine[0] != '|') {
            if (bInTable || !strLine.empty())
                break;
            continue;
        }
        bInTable = true;
        if (strLine.compare(0, 4, "|---") == 0) {
            bPastHeader = true;
            continue;
        }
        if (!bPastHeader)
            continue;
        const std::string strCell = strLine.substr(1, strLine.find('|', 1) - 1);
        std::string strWords, strShown;
        for (size_t i = 0; i < strCell.size(); ++i) {
            if (strCell[i] == '`') {
                if (strCell.find('`', i + 1) != i + 2) {
                    strProblems += "a code span of \"" + strCell + "\" is not one character\n";
                    break;
                }
                strShown += strCell[i + 1];
                i += 2;
            } else if (strCell[i] == ',') {
                AddItem(strWords, strShown, strSet, strProblems);
                strWords.clear();
                strShown.clear();
            } else {
                strWords += strCell[i];
            }
        }
        if (!strShown.empty() || !Trimmed(strWords).empty())
            AddItem(strWords, strShown, strSet, strProblems);
    }
    if (!bPastHeader)
        strProblems += "no table follows the sentence on the strip set\n";
    return strSet;
}

// The strip set itself: the table lists exactly its characters, in order,
// and the count the doc gives is theirs.
TEST(MatchRulesDoc, ListsExactlyTheStripSet)
{
    const std::string strDoc = MatchingDoc();
    std::string strProblems;
    const std::string strDocumented = DocumentedStripSet(strDoc, strProblems);
    EXPECT_EQ(strProblems, "");
    EXPECT_EQ(strDocumented, std::string(g_szMatchStripSet));

    std::smatch count;
    const std::string strLine = OneLine(strDoc);
    ASSERT_TRUE(std::regex_search(strLine, count, std::regex(R"(strip set\*\* is exactly these ([0-9]+) characters)")));
    EXPECT_EQ(std::stoul(count[1]), std::strlen(g_szMatchStripSet));
}

// The characters the doc names as counting are none of the strip set.
TEST(MatchRulesDoc, CharactersSaidToCountAreNotStripped)
{
    const std::string strDoc = MatchingDoc();
    const size_t nStart = strDoc.find("Everything else counts");
    ASSERT_NE(nStart, std::string::npos);
    const std::string strList = strDoc.substr(nStart, strDoc.find("\n###", nStart) - nStart);
    std::string strShown;
    const std::regex span("`([^`]*)`");
    for (std::sregex_iterator it(strList.begin(), strList.end(), span), end; it != end; ++it) {
        std::istringstream tokens((*it)[1].str());
        std::string strToken;
        while (tokens >> strToken)
            if (strToken.size() == 1)
                strShown += strToken;
    }
    EXPECT_NE(strShown.find(':'), std::string::npos) << "the colon is no longer among them: " << strShown;
    for (char ch : strShown)
        EXPECT_EQ(std::strchr(g_szMatchStripSet, ch), nullptr) << "'" << ch << "' is said to count";
}

// Each sentence or table row that states a code or an application type of
// the rules: it must still be there, and every place it matches must give
// the header's value.
TEST(MatchRulesDoc, StatesTheHeadersCodesAndType)
{
    const std::vector<unsigned> excluded(std::begin(g_awAlwaysExcludedCodes), std::end(g_awAlwaysExcludedCodes));
    const std::vector<unsigned> subject{g_wSubjectCode};
    const std::vector<unsigned> type{g_dwSubjectOnlyType};
    const struct {
        const char* pszPattern;
        const std::vector<unsigned>& expected;
    } aStatements[] = {
        {R"(the codes \*\*([^*]+)\*\*, always, whatever the schema)", excluded},
        // Any list of three or more codes is the always-excluded one.
        {R"([Cc]odes? \**([0-9]+(?:, [0-9]+)+,? (?:and|or) [0-9]+))", excluded},
        {R"(the code of every field flagged `no_compare`, \*\*except ([0-9]+)\*\*)", subject},
        {R"(It then holds the single code \*\*([0-9]+)\*\*)", subject},
        {R"((?:only fields|A field|A string field) of \**code ([0-9]+))", subject},
        {R"(codes? other than ([0-9]+))", subject},
        {R"(its code is ([0-9]+))", subject},
        {R"(### Code ([0-9]+) and empty strings)", subject},
        {R"(code ([0-9]+) with two empty texts)", subject},
        {R"(the field that decides code ([0-9]+))", subject},
        {R"((?:for|For|under|\|) \**application type ([0-9]+)\b)", type},
        {R"(2, 3 and ([0-9]+) have the meanings below)", type},
    };
    const std::string strDoc = OneLine(MatchingDoc());
    for (const auto& statement : aStatements) {
        SCOPED_TRACE(statement.pszPattern);
        const std::regex pattern(statement.pszPattern);
        bool bFound = false;
        for (std::sregex_iterator it(strDoc.begin(), strDoc.end(), pattern), end; it != end; ++it) {
            bFound = true;
            EXPECT_EQ(Numbers((*it)[1].str()), statement.expected) << it->str();
        }
        EXPECT_TRUE(bFound) << "docs/matching.md no longer says this";
    }
}

} // namespace

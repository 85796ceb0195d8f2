#include "recordfiles/Schema.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "KMatchRules.h"
#include "formats/CsvDialect.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Values.h"

namespace {

constexpr std::uint16_t g_wFirstCode = 100;
constexpr std::uint32_t g_dwLastCode = 0xFFFF;

// Names a message lists before it only counts the rest.
constexpr size_t g_nNamesListed = 8;

// The sampled rows whose keys are kept to tell whether the compared columns
// tell them apart.
constexpr size_t g_nMostKeyed = 10000;

bool IsSpecialCode(std::uint32_t dwCode)
{
    for (std::uint16_t wExcluded : g_awAlwaysExcludedCodes)
        if (wExcluded == dwCode)
            return true;
    return dwCode == g_wSubjectCode;
}

std::string Lower(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText)
        strOut += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return strOut;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A to Z, a to z, and every byte of a character beyond ASCII.
bool IsLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || static_cast<unsigned char>(ch) >= 0x80;
}

// The letters and digits of a name in lower case: "E-mail 2 Address" is
// "email2address".
std::string Compact(const std::string& strName)
{
    std::string strOut;
    for (char ch : Lower(strName))
        if (IsLetter(ch) || IsDigit(ch))
            strOut += ch;
    return strOut;
}

// Its words: the runs of letters and digits, in lower case.
std::vector<std::string> Words(const std::string& strName)
{
    std::vector<std::string> words(1);
    for (char ch : Lower(strName)) {
        if (IsLetter(ch) || IsDigit(ch))
            words.back() += ch;
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

bool IsBlankText(const std::string& strText)
{
    return strText.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Names that exports give their own keys; such a column differs between two
// exports of the same data and must not decide a pair.
bool LooksLikeId(const std::string& strName)
{
    const std::string strLower = Lower(strName);
    return strLower == "id" || strLower == "uid" || strLower == "uuid" || strLower == "key" ||
           strLower == "record_id" || strLower == "recordid";
}

// What a column holds that tells one person from another.
enum class EKey { eNone, eFullName, eNamePart, eEmail, ePhone };

EKey KeyOfHeader(const std::string& strName)
{
    static const char* const s_apszFullNames[] = {"name", "fullname", "displayname", "contactname", "fn",
                                                   "formattedname"};
    static const char* const s_apszNameParts[] = {"firstname", "lastname", "givenname", "familyname", "surname",
                                                   "forename"};
    // Words of the columns that describe another one: "E-mail Type", "Phone
    // 1 - Label", "E-mail Display Name".
    static const char* const s_apszAbout[] = {"type", "label", "kind", "display", "name"};
    const std::string strCompact = Compact(strName);
    for (const char* pszName : s_apszFullNames)
        if (strCompact == pszName)
            return EKey::eFullName;
    for (const char* pszName : s_apszNameParts)
        if (strCompact == pszName)
            return EKey::eNamePart;
    std::vector<std::string> words;
    for (const std::string& strWord : Words(strName)) {
        // "E-mail" is one word.
        if (strWord == "mail" && !words.empty() && words.back() == "e")
            words.back() = "email";
        else
            words.push_back(strWord);
    }
    for (const std::string& strWord : words)
        for (const char* pszAbout : s_apszAbout)
            if (strWord == pszAbout)
                return EKey::eNone;
    for (const std::string& strWord : words) {
        if (strWord == "email" || strWord == "mail")
            return EKey::eEmail;
        if ((strWord.find("phone") != std::string::npos && strWord != "phonetic") || strWord == "mobile" ||
            strWord == "cell" || strWord == "tel")
            return EKey::ePhone;
    }
    return EKey::eNone;
}

// One address, "ana@example.com": no blanks, one @ with text on both sides
// and a dot in the domain.
bool LooksLikeEmail(const std::string& strText)
{
    const size_t nAt = strText.find('@');
    if (nAt == std::string::npos || nAt == 0 || strText.find('@', nAt + 1) != std::string::npos ||
        strText.find_first_of(" \t\r\n,;<>\"") != std::string::npos)
        return false;
    const size_t nDot = strText.find('.', nAt + 1);
    return nDot != std::string::npos && nDot > nAt + 1 && nDot + 1 < strText.size();
}

// "+1 (555) 010-2000", "555 0101 ext. 12": digits, at least four, and the
// marks phone numbers are written with.
bool LooksLikePhone(const std::string& strText)
{
    std::string strNumber = Lower(strText);
    for (const char* pszExtension : {"ext.", "ext", "x"}) {
        const size_t nAt = strNumber.rfind(pszExtension);
        if (nAt != std::string::npos && nAt > 0 &&
            std::all_of(strNumber.begin() + static_cast<std::ptrdiff_t>(nAt + std::string(pszExtension).size()),
                        strNumber.end(), [](char ch) { return IsDigit(ch) || ch == ' '; })) {
            strNumber.erase(nAt);
            break;
        }
    }
    size_t nDigits = 0;
    for (char ch : strNumber) {
        if (IsDigit(ch))
            ++nDigits;
        else if (std::string(" +-()./").find(ch) == std::string::npos)
            return false;
    }
    return nDigits >= 4;
}

bool HasLetter(const std::string& strText) { return std::any_of(strText.begin(), strText.end(), IsLetter); }

// Which types every value seen so far of one column still fits, narrowest
// first; a column fits the first type left when the rows run out. Also what
// its values are like, to tell whether it can decide a pair: whether any is
// empty (where the first one is), and whether all look like e-mail
// addresses, phone numbers or names.
struct CColumnGuess {
    std::string strId;
    bool bInteger = true, bFloat = true, bBoolean = true, bDate = true, bTime = true, bDateTime = true;
    bool bAnyValue = false;
    EKey eHeader = EKey::eNone;
    long nEmptyLine = 0;   // the first line with an empty cell, 0 for none
    bool bAnyText = false;   // a cell other than an empty or blank one
    bool bAllEmail = true, bAllPhone = true, bAllNamed = true;   // of those cells
    // While the column has a value in every row: the lenient key of each
    // sampled row's value (of the first g_nMostKeyed), hashed, to tell
    // whether the compared columns tell the rows apart. Dropped at the first
    // empty cell: such a column is never compared.
    std::vector<size_t> keys;
    bool bKeyed = true;

    void See(const std::string& strText, long nLine)
    {
        if (IsBlankText(strText)) {
            if (nEmptyLine == 0)
                nEmptyLine = nLine;
            StopKeys();
        } else {
            bAnyText = true;
            bAllEmail = bAllEmail && LooksLikeEmail(strText);
            bAllPhone = bAllPhone && LooksLikePhone(strText);
            bAllNamed = bAllNamed && HasLetter(strText);
            if (bKeyed && keys.size() < g_nMostKeyed)
                keys.push_back(std::hash<std::string>()(LenientKey(strText)));
        }
        if (strText.empty())
            return;
        bAnyValue = true;
        std::int32_t nValue = 0;
        double dValue = 0;
        unsigned char bValue = 0;
        COleDateTime dtValue;
        bInteger = bInteger && ParseInteger(strText, nValue);
        bFloat = bFloat && ParseDecimal(strText, dValue);
        bBoolean = bBoolean && ParseBoolean(strText, bValue) && strText != "0" && strText != "1";
        bDate = bDate && ParseDate(strText, dtValue);
        bTime = bTime && ParseTime(strText, dtValue);
        bDateTime = bDateTime && ParseDateTime(strText, dtValue);
    }

    void StopKeys()
    {
        bKeyed = false;
        keys.clear();
        keys.shrink_to_fit();
    }

    // What the column holds, by its header and its values: a name needs a
    // letter in every value, an e-mail address or a phone number that shape
    // in every one. A column of e-mail addresses is one whatever its header
    // says; without values the header decides alone.
    EKey Holds() const
    {
        if (!bAnyText)
            return eHeader;
        if (bAllEmail)
            return EKey::eEmail;
        if ((eHeader == EKey::eFullName || eHeader == EKey::eNamePart) && bAllNamed)
            return eHeader;
        if (eHeader == EKey::ePhone && bAllPhone)
            return EKey::ePhone;
        return EKey::eNone;
    }

    // What it can be compared as: nothing with an empty cell in a sampled
    // row, nor a record id of the export's own.
    EKey Key() const { return nEmptyLine != 0 || LooksLikeId(strId) ? EKey::eNone : Holds(); }

    const char* Type() const
    {
        if (!bAnyValue)
            return "string";
        if (bInteger)
            return "integer";
        if (bFloat)
            return "float";
        if (bBoolean)
            return "boolean";
        if (bDate)
            return "date";
        if (bTime)
            return "time";
        if (bDateTime)
            return "datetime";
        return "string";
    }
};

const char* KeyReason(EKey eKey)
{
    switch (eKey) {
    case EKey::eFullName:
        return "a name";
    case EKey::eNamePart:
        return "part of a name";
    case EKey::eEmail:
        return "e-mail addresses";
    case EKey::ePhone:
        return "phone numbers";
    case EKey::eNone:
        break;
    }
    return "";
}

// "'a', 'b', 'c' and 4 more".
std::string ListNames(const std::vector<std::string>& names)
{
    std::string strList;
    for (size_t i = 0; i < names.size() && i < g_nNamesListed; ++i)
        strList += (i == 0 ? "'" : ", '") + ShownCell(names[i]) + "'";
    if (names.size() > g_nNamesListed)
        strList += " and " + std::to_string(names.size() - g_nNamesListed) + " more";
    return strList;
}

bool IsRecordColumn(const std::string& strId) { return strId == "_id" || strId == "_status" || strId.empty(); }

// The columns of the draft that will be compared, and the notes that say
// why: the columns the command line names, else those that tell people
// apart.
class CKeyChoice {
public:
    CKeyChoice(const std::vector<CColumnGuess>& columns, const std::vector<bool>& drafted)
        : m_columns(columns), m_drafted(drafted), m_compared(columns.size(), false)
    {
    }

    void Given(const std::vector<size_t>& given, std::string& strNotes)
    {
        std::vector<std::string> names;
        for (size_t nColumn : given) {
            const CColumnGuess& column = m_columns[nColumn];
            if (column.nEmptyLine != 0) {
                strNotes += "warning: --compare: column '" + ShownCell(column.strId) + "' is empty on line " +
                            std::to_string(column.nEmptyLine) +
                            ", so it is drafted no_compare: a record without a value pairs with nothing\n";
                continue;
            }
            m_compared[nColumn] = true;
            names.push_back("'" + ShownCell(column.strId) + "'");
        }
        std::string strList;
        for (size_t i = 0; i < names.size(); ++i)
            strList += (i == 0 ? "" : ", ") + names[i];
        if (!strList.empty())
            strNotes += "note: compared: " + strList + " (--compare)" + Others() + "\n";
        else
            strNotes += "warning: no column is compared, so no record pairs\n";
    }

    // Names (a full name, else its parts) and e-mail addresses; phone
    // numbers when neither is there, since two programs write the same
    // number differently; every column with a value in every sampled row
    // when none of them is.
    void Choose(std::string& strNotes)
    {
        const bool bFullName = Any(EKey::eFullName);
        // A full name column kept out by an empty cell is worth a note also
        // when the parts of the name are compared instead.
        m_taken.push_back(EKey::eFullName);
        Take(bFullName ? EKey::eFullName : EKey::eNamePart);
        Take(EKey::eEmail);
        if (!AnyCompared())
            Take(EKey::ePhone);
        if (AnyCompared()) {
            std::string strList;
            for (size_t i = 0; i < m_columns.size(); ++i)
                if (m_compared[i])
                    strList += std::string(strList.empty() ? "'" : ", '") + ShownCell(m_columns[i].strId) + "' (" +
                               KeyReason(m_columns[i].Key()) + ")";
            strNotes += "note: compared: " + strList + Others() + "\n";
            NoteEmptyKeys(strNotes);
            return;
        }
        std::vector<std::string> full;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_drafted[i] && m_columns[i].nEmptyLine == 0 && !LooksLikeId(m_columns[i].strId)) {
                m_compared[i] = true;
                full.push_back(m_columns[i].strId);
            }
        }
        if (full.empty()) {
            strNotes += "warning: no column is compared: no name, e-mail address or phone number, and no column with "
                        "a value in every sampled row (--compare COLUMNS chooses them)\n";
            return;
        }
        strNotes += "note: compared: every column with a value in every sampled row, as none holds names, e-mail "
                    "addresses or phone numbers: " +
                    ListNames(full) + Others() + "\n";
    }

    // Two sampled rows that agree on every compared column would pair with
    // the same record.
    void NoteAlike(const std::vector<long>& lines, std::string& strNotes) const
    {
        const size_t nRows = std::min(lines.size(), g_nMostKeyed);
        std::vector<const CColumnGuess*> keyed;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (!m_compared[i])
                continue;
            if (m_columns[i].keys.size() != nRows)
                return;
            keyed.push_back(&m_columns[i]);
        }
        if (keyed.empty())
            return;
        std::unordered_map<size_t, std::vector<size_t>> rowsByHash;
        for (size_t nRow = 0; nRow < nRows; ++nRow) {
            size_t nHash = 0;
            for (const CColumnGuess* pColumn : keyed)
                nHash = nHash * 1000003u ^ pColumn->keys[nRow];
            std::vector<size_t>& rows = rowsByHash[nHash];
            for (size_t nEarlier : rows) {
                if (std::all_of(keyed.begin(), keyed.end(), [&](const CColumnGuess* pColumn) {
                        return pColumn->keys[nEarlier] == pColumn->keys[nRow];
                    })) {
                    strNotes += "note: lines " + std::to_string(lines[nEarlier]) + " and " +
                                std::to_string(lines[nRow]) +
                                " agree on every compared column, so records like them pair with the same record "
                                "(--compare COLUMNS chooses others)\n";
                    return;
                }
            }
            rows.push_back(nRow);
        }
    }

    bool Compared(size_t nColumn) const { return m_compared[nColumn]; }

private:
    bool Any(EKey eKey) const
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_drafted[i] && m_columns[i].Key() == eKey)
                return true;
        return false;
    }

    void Take(EKey eKey)
    {
        m_taken.push_back(eKey);
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_drafted[i] && m_columns[i].Key() == eKey)
                m_compared[i] = true;
    }

    bool AnyCompared() const { return std::find(m_compared.begin(), m_compared.end(), true) != m_compared.end(); }

    std::string Others() const
    {
        size_t nOthers = 0;
        for (size_t i = 0; i < m_columns.size(); ++i)
            nOthers += m_drafted[i] && !m_compared[i] ? 1 : 0;
        if (nOthers == 0)
            return std::string();
        return nOthers == 1 ? "; the other column is no_compare"
                            : "; the other " + std::to_string(nOthers) + " columns are no_compare";
    }

    // The columns of the kinds taken that an empty cell kept out.
    void NoteEmptyKeys(std::string& strNotes) const
    {
        std::vector<std::string> empty;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const CColumnGuess& column = m_columns[i];
            if (m_drafted[i] && column.nEmptyLine != 0 &&
                std::find(m_taken.begin(), m_taken.end(), column.Holds()) != m_taken.end())
                empty.push_back(ShownCell(column.strId) + "' (line " + std::to_string(column.nEmptyLine) + ")");
        }
        if (empty.empty())
            return;
        std::string strList;
        for (size_t i = 0; i < empty.size() && i < g_nNamesListed; ++i)
            strList += (i == 0 ? "'" : ", '") + empty[i];
        if (empty.size() > g_nNamesListed)
            strList += " and " + std::to_string(empty.size() - g_nNamesListed) + " more";
        strNotes += "note: not compared, as empty in a sampled row: " + strList + "\n";
    }

    const std::vector<CColumnGuess>& m_columns;
    const std::vector<bool>& m_drafted;
    std::vector<bool> m_compared;
    std::vector<EKey> m_taken;
};

// Names longer than this are not weighed by edit distance: no one mistypes
// a whole line, and the cost grows with the square of the length.
constexpr size_t g_nMostWeighed = 128;

// The columns of a header that names no field for which the closest field
// is looked for.
constexpr size_t g_nColumnsWeighed = 64;

} // namespace

std::vector<std::string> ColumnIds(const std::vector<std::string>& names)
{
    std::unordered_set<std::string> taken(names.begin(), names.end());
    std::unordered_map<std::string, long> seen;
    // Per name, the number after the last one given: no number is tried
    // twice, however many columns repeat the name.
    std::unordered_map<std::string, long> next;
    std::vector<std::string> ids;
    ids.reserve(names.size());
    for (const std::string& strName : names) {
        const long nSeen = ++seen[strName];
        if (nSeen == 1 || strName.empty()) {
            ids.push_back(strName);
            continue;
        }
        long& nNext = next[strName];
        std::string strId;
        for (nNext = std::max(nNext, nSeen);; ++nNext) {
            strId = strName + "_" + std::to_string(nNext);
            if (taken.insert(strId).second)
                break;
        }
        ++nNext;
        ids.push_back(strId);
    }
    return ids;
}

std::vector<std::uint16_t> NumberedCodes(size_t nCount)
{
    std::vector<std::uint16_t> codes;
    codes.reserve(nCount);
    std::uint32_t dwCode = g_wFirstCode;
    while (codes.size() < nCount) {
        while (dwCode <= g_dwLastCode && IsSpecialCode(dwCode))
            ++dwCode;
        if (dwCode > g_dwLastCode)
            throw CKtranError("too many columns: codes from " + std::to_string(g_wFirstCode) + " to " +
                              std::to_string(g_dwLastCode) + " number at most " + std::to_string(codes.size()) +
                              " fields, and there are " + std::to_string(nCount));
        codes.push_back(static_cast<std::uint16_t>(dwCode++));
    }
    return codes;
}

std::string DraftSchema(const std::string& strPath, const CInputOptions& options, long nRows,
                        const std::vector<std::string>& compare, std::string& strNotes)
{
    std::vector<CColumnGuess> columns;
    std::vector<long> lines;   // of the rows sampled
    bool bHeader = false;
    long nHeaderLine = 1;
    long nSeen = 0;
    // Read as the load reads it: the encoding, a "sep=" line, the delimiter.
    ReadCsvInput(strPath, [&](const CCsvRow& row) {
        if (!bHeader) {
            std::vector<std::string> names;
            for (const CCsvCell& cell : row.cells)
                names.push_back(cell.strText);
            for (const std::string& strId : ColumnIds(names)) {
                CColumnGuess guess;
                guess.strId = strId;
                guess.eHeader = KeyOfHeader(strId);
                columns.push_back(guess);
            }
            size_t nRepeats = 0;
            for (size_t i = 0; i < names.size(); ++i)
                if (columns[i].strId != names[i] && ++nRepeats <= g_nNamesListed)
                    strNotes += "note: column " + std::to_string(i + 1) + " repeats the name '" + ShownCell(names[i]) +
                                "': it is drafted as the field '" + ShownCell(columns[i].strId) + "'\n";
            if (nRepeats > g_nNamesListed)
                strNotes += "note: " + std::to_string(nRepeats - g_nNamesListed) +
                            " more columns repeat a name, and are drafted likewise\n";
            nHeaderLine = row.nLine;
            bHeader = true;
            return;
        }
        if (nSeen++ >= nRows)
            return;
        lines.push_back(row.nLine);
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].See(i < row.cells.size() ? row.cells[i].strText : std::string(), row.nLine);
    }, options);
    if (!bHeader)
        throw CKtranError(Where(strPath, 1, 1) + "expected a header row of column names, got none");

    std::vector<bool> drafted;
    std::vector<std::string> ids;
    for (const CColumnGuess& column : columns) {
        drafted.push_back(!IsRecordColumn(column.strId));
        if (drafted.back())
            ids.push_back(column.strId);
    }
    std::vector<size_t> given;
    for (const std::string& strName : compare) {
        if (IsRecordColumn(strName))
            throw CKtranError(Where(strPath, nHeaderLine, 1) + "--compare: '" + ShownCell(strName) +
                              "' is the record's own column, not a field");
        const auto it = std::find(ids.begin(), ids.end(), strName);
        if (it == ids.end()) {
            const std::string strClosest = ClosestId(strName, ids);
            throw CKtranError(Where(strPath, nHeaderLine, 1) + "--compare: '" + ShownCell(strName) +
                              "' is not a column" +
                              (strClosest.empty() ? std::string() : "; did you mean '" + ShownCell(strClosest) + "'?"));
        }
        size_t nColumn = 0;
        while (columns[nColumn].strId != strName)
            ++nColumn;
        if (std::find(given.begin(), given.end(), nColumn) == given.end())
            given.push_back(nColumn);
    }

    std::vector<std::uint16_t> codes;
    try {
        codes = NumberedCodes(ids.size());
    } catch (const CKtranError& e) {
        throw CKtranError(Where(strPath, nHeaderLine, 1) + e.what());
    }
    std::string strChoice;
    CKeyChoice choice(columns, drafted);
    if (!given.empty())
        choice.Given(given, strChoice);
    else
        choice.Choose(strChoice);
    choice.NoteAlike(lines, strChoice);

    nlohmann::ordered_json root;
    root["application_type"] = 1;
    root["exclusion"] = true;
    root["fields"] = nlohmann::ordered_json::array();
    size_t nField = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const CColumnGuess& column = columns[i];
        if (!drafted[i])
            continue;
        nlohmann::ordered_json field;
        field["id"] = column.strId;
        // A phone number is text: its leading zeros and its + count.
        field["type"] = choice.Compared(i) && column.Key() == EKey::ePhone && given.empty()
                            ? "string"
                            : column.Type();
        field["code"] = codes[nField++];
        if (!choice.Compared(i))
            field["flags"] = nlohmann::ordered_json::array({"no_compare"});
        if (LooksLikeId(column.strId) && !choice.Compared(i))
            strNotes += "note: column '" + column.strId +
                        "' looks like a record id: it is drafted as no_compare; name it _id in the file to make it "
                        "the record id\n";
        root["fields"].push_back(field);
    }
    strNotes += strChoice;
    return root.dump(2) + "\n";
}

CSchema HeaderSchema(const std::vector<std::string>& columns, const std::vector<std::string>& compare)
{
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const std::string& strId : columns)
        if (!IsRecordColumn(strId) && seen.insert(strId).second)
            ids.push_back(strId);
    const std::vector<std::uint16_t> codes = NumberedCodes(ids.size());
    CSchema schema;
    schema.dwApplicationType = 1;
    schema.bExclusion = true;
    for (size_t i = 0; i < ids.size(); ++i) {
        CFieldDef field;
        field.strId = ids[i];
        field.strName = ids[i];
        field.eType = KFT_STRING;
        field.dwFlags = codes[i];
        if (std::find(compare.begin(), compare.end(), ids[i]) == compare.end())
            field.dwFlags |= KFF_NO_COMPARE;
        field.wDisplayOrder = static_cast<std::uint16_t>(i);
        schema.fields.push_back(field);
    }
    return schema;
}

bool DataColumns(const std::string& strPath, const CInputOptions& options, std::vector<std::string>& columns)
{
    const EInputFormat eFormat = FormatOf(options, strPath);
    if (eFormat != EInputFormat::eCsv) {
        columns = {"_id"};
        for (const CFieldDef& field : (eFormat == EInputFormat::eVcard ? VcardSchema() : IcalSchema()).fields)
            columns.push_back(field.strId);
        return true;
    }
    std::error_code error;
    if (IsStdin(strPath) || !std::filesystem::is_regular_file(strPath, error))
        return false;
    // Thrown by the reader's handler once it has the header: the rest of
    // the file is not read.
    struct CHeaderRead {};
    std::vector<std::string> names;
    bool bHeader = false;
    try {
        ReadCsvInput(strPath, [&](const CCsvRow& row) {
            for (const CCsvCell& cell : row.cells)
                names.push_back(cell.strText);
            bHeader = true;
            throw CHeaderRead();
        }, options);
    } catch (const CHeaderRead&) {
    }
    if (!bHeader)
        throw CKtranError(Where(strPath, 1, 1) + "expected a header row of field ids, got none");
    columns = ColumnIds(names);
    return true;
}

std::string ClosestId(const std::string& strName, const std::vector<std::string>& names)
{
    const std::string strLower = Lower(strName);
    const std::string strCompact = Compact(strName);
    for (const std::string& strCandidate : names)
        if (Lower(strCandidate) == strLower)
            return strCandidate;
    for (const std::string& strCandidate : names)
        if (!strCompact.empty() && Compact(strCandidate) == strCompact)
            return strCandidate;
    std::string strBest;
    size_t nBest = 3;
    if (strLower.size() > g_nMostWeighed)
        return strBest;
    for (const std::string& strCandidate : names) {
        const std::string strOther = Lower(strCandidate);
        if (strOther.size() > g_nMostWeighed || strOther.size() + 2 < strLower.size() ||
            strLower.size() + 2 < strOther.size())
            continue;
        const size_t nDistance = EditDistance(strLower, strOther);
        if (nDistance < nBest && 2 * nDistance < strOther.size()) {
            nBest = nDistance;
            strBest = strCandidate;
        }
    }
    return strBest;
}

std::string NoFieldMessage(const std::vector<std::string>& columns, const CSchema& schema)
{
    std::vector<std::string> fields;
    for (const CFieldDef& field : schema.fields)
        fields.push_back(field.strId);
    std::vector<std::string> parts;
    std::vector<std::string> unmatched;
    size_t nWeighed = 0;
    for (const std::string& strColumn : columns) {
        if (IsRecordColumn(strColumn))
            continue;
        // Each column weighed against every field: the first few columns
        // are enough to show what went wrong.
        const bool bWeigh = parts.size() < g_nNamesListed && nWeighed++ < g_nColumnsWeighed;
        const std::string strClosest = bWeigh ? ClosestId(strColumn, fields) : std::string();
        if (strClosest.empty())
            unmatched.push_back(strColumn);
        else
            parts.push_back("'" + ShownCell(strColumn) + "' is not a field; did you mean '" + ShownCell(strClosest) +
                            "'?");
    }
    if (!unmatched.empty())
        parts.push_back(ListNames(unmatched) + (unmatched.size() == 1 ? " is not a field" : " are not fields") +
                        (parts.empty() ? "" : " either"));
    // One column that holds another delimiter: the file was read with the
    // wrong one.
    for (const char chDelimiter : {';', ',', '\t', '|'}) {
        if (columns.size() != 1 || columns[0].find(chDelimiter) == std::string::npos)
            continue;
        const std::string strOption = chDelimiter == '\t' ? "tab" : "'" + std::string(1, chDelimiter) + "'";
        parts.push_back("the header is one column: is the delimiter " +
                        (chDelimiter == '\t' ? std::string("a tab") : strOption) + "? (--delimiter " + strOption +
                        ")");
        break;
    }
    parts.push_back("the schema's fields are " + ListNames(fields) + " (--map 'COLUMN=FIELD' renames a column)");
    std::string strMessage = "no column of the header is a field of the schema:";
    for (size_t i = 0; i < parts.size(); ++i)
        strMessage += (i == 0 || parts[i - 1].back() == '?' ? " " : "; ") + parts[i];
    return strMessage;
}

#include "recordfiles/Schema.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/CsvDialect.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Values.h"

namespace {

constexpr std::uint16_t g_wFirstCode = 100;

// Which types every value seen so far of one column still fits, narrowest
// first; a column fits the first type left when the rows run out.
struct CColumnGuess {
    std::string strId;
    bool bInteger = true, bFloat = true, bBoolean = true, bDate = true, bTime = true, bDateTime = true;
    bool bAnyValue = false;

    void See(const std::string& strText)
    {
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

std::string Lower(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText)
        strOut += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return strOut;
}

// Names that exports give their own keys; such a column differs between two
// exports of the same data and must not decide a pair.
bool LooksLikeId(const std::string& strName)
{
    const std::string strLower = Lower(strName);
    return strLower == "id" || strLower == "uid" || strLower == "uuid" || strLower == "key" ||
           strLower == "record_id" || strLower == "recordid";
}

} // namespace

std::string DraftSchema(const std::string& strPath, const CInputOptions& options, long nRows, std::string& strNotes)
{
    std::vector<CColumnGuess> columns;
    bool bHeader = false;
    long nSeen = 0;
    // Read as the load reads it: the encoding, a "sep=" line, the delimiter.
    ReadCsvInput(strPath, [&](const CCsvRow& row) {
        if (!bHeader) {
            for (const CCsvCell& cell : row.cells) {
                CColumnGuess guess;
                guess.strId = cell.strText;
                columns.push_back(guess);
            }
            bHeader = true;
            return;
        }
        if (nSeen++ >= nRows)
            return;
        for (size_t i = 0; i < row.cells.size() && i < columns.size(); ++i)
            columns[i].See(row.cells[i].strText);
    }, options);
    if (!bHeader)
        throw CKtranError(Where(strPath, 1, 1) + "expected a header row of column names, got none");

    nlohmann::ordered_json root;
    root["application_type"] = 1;
    root["exclusion"] = true;
    root["fields"] = nlohmann::ordered_json::array();
    std::uint16_t wCode = g_wFirstCode;
    for (const CColumnGuess& column : columns) {
        if (column.strId == "_id" || column.strId == "_status" || column.strId.empty())
            continue;
        nlohmann::ordered_json field;
        field["id"] = column.strId;
        field["type"] = column.Type();
        field["code"] = wCode++;
        if (LooksLikeId(column.strId)) {
            field["flags"] = nlohmann::ordered_json::array({"no_compare"});
            strNotes += "column '" + column.strId +
                        "' looks like a record id: it is drafted as no_compare; name it _id in the file to make it "
                        "the record id\n";
        }
        root["fields"].push_back(field);
    }
    return root.dump(2) + "\n";
}

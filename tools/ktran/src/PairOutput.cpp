/*
 * Turns a finished pairing into one string of tsv, csv or json text. FormatPairs picks the
 * formatter, and each formatter writes the records of B in the order given and then the unpaired
 * records of A. Nothing is printed and no state is kept between calls; the caller gets the whole
 * text at once.
 */
#include "PairOutput.h"

#include <nlohmann/json.hpp>

std::string CsvCell(const std::string& strText)
{
    if (strText.find_first_of(",\"\r\n") == std::string::npos)
        return strText;
    std::string strQuoted = "\"";
    // Only quotes change inside the cell: a"b comes out as "a""b".
    for (char ch : strText)
        strQuoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return strQuoted + "\"";
}

namespace {

std::string FormatTsv(const std::vector<CPair>& pairs, bool bHeader, const std::vector<std::string>& unpairedA)
{
    std::string strOut = bHeader ? "b\ta\n" : "";
    for (const CPair& pair : pairs)
        strOut += pair.strB + "\t" + (pair.bPaired ? pair.strA : "-") + "\n";
    for (const std::string& strA : unpairedA)
        strOut += "-\t" + strA + "\n";
    return strOut;
}

std::string FormatCsv(const std::vector<CPair>& pairs, const std::vector<std::string>& unpairedA)
{
    // RFC 4180 ends every line with CRLF; spreadsheets expect it.
    std::string strOut = "b,a\r\n";
    for (const CPair& pair : pairs)
        strOut += CsvCell(pair.strB) + "," + (pair.bPaired ? CsvCell(pair.strA) : "") + "\r\n";
    for (const std::string& strA : unpairedA)
        strOut += "," + CsvCell(strA) + "\r\n";
    return strOut;
}

std::string FormatJson(const std::vector<CPair>& pairs, const std::vector<std::string>& unpairedA, bool bByIdentity)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CPair& pair : pairs) {
        nlohmann::ordered_json entry;
        entry["b"] = pair.strB;
        entry["a"] = pair.bPaired ? nlohmann::ordered_json(pair.strA) : nlohmann::ordered_json(nullptr);
        if (bByIdentity && pair.bPaired)
            entry["by"] = pair.bByIdentity ? "identity" : "content";
        // strClosestJson is already JSON text; parsing it nests it as an object, where assigning
        // it would give one quoted string.
        if (!pair.strClosestJson.empty())
            entry["closest"] = nlohmann::ordered_json::parse(pair.strClosestJson);
        array.push_back(entry);
    }
    // A list of pairs that each start with a string becomes a JSON object, not an array of arrays.
    for (const std::string& strA : unpairedA)
        array.push_back({{"b", nullptr}, {"a", strA}});
    // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
    // handler would throw.
    return array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

std::string FormatPairs(const std::vector<CPair>& pairs, EPairFormat eFormat, bool bHeader,
                        const std::vector<std::string>& unpairedA, bool bByIdentity)
{
    switch (eFormat) {
    case EPairFormat::eCsv: return FormatCsv(pairs, unpairedA);
    case EPairFormat::eJson: return FormatJson(pairs, unpairedA, bByIdentity);
    case EPairFormat::eTsv: break;
    }
    return FormatTsv(pairs, bHeader, unpairedA);
}

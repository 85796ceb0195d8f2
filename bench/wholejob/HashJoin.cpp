// The bare hash join that `ktran pair` is measured against: it reads both
// CSV files with the same CSV library into plain rows of strings, indexes A
// by the normalised compared fields and pairs each record of B with the
// first record of A (in file order) that has the same key.
//
//   ktran_hashjoin A.csv B.csv first,last,email,...
//
// Prints "b-id<TAB>a-id" (or "-") per record of B, in B's order, and the same
// summary line on stderr as the tool, so that both answers can be compared.
// Normalising follows the module's lenient comparison of texts: the
// characters that do not count are dropped and ASCII letters folded; a
// record with a compared field missing pairs with nothing.
#include <csv.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char kStripSet[] = " .,;-()'\r\n\t~!@#$%^&*_+=<>?/";

// One file's rows: every cell as read, and which ones were missing.
struct CTable {
    std::vector<std::string> columns;
    std::vector<std::string> cells;   // rows one after the other
    std::vector<bool> missing;
    size_t nRows = 0;

    const std::string& Cell(size_t nRow, size_t nColumn) const { return cells[nRow * columns.size() + nColumn]; }
    bool Missing(size_t nRow, size_t nColumn) const { return missing[nRow * columns.size() + nColumn]; }
};

struct CReadState {
    CTable* pTable;
    bool bHeader = true;
};

void OnCell(void* pvCell, size_t nLength, void* pvState)
{
    CReadState& state = *static_cast<CReadState*>(pvState);
    const char* pch = static_cast<const char*>(pvCell);
    std::string strCell = pch != nullptr ? std::string(pch, nLength) : std::string();
    if (state.bHeader) {
        state.pTable->columns.push_back(std::move(strCell));
        return;
    }
    state.pTable->cells.push_back(std::move(strCell));
    state.pTable->missing.push_back(pch == nullptr);
}

void OnRowEnd(int, void* pvState)
{
    CReadState& state = *static_cast<CReadState*>(pvState);
    if (state.bHeader)
        state.bHeader = false;
    else
        ++state.pTable->nRows;
}

bool ReadTable(const char* pszPath, CTable& table)
{
    FILE* pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr)
        return false;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL);
    csv_set_blk_size(&parser, 1 << 16);
    CReadState state{&table};
    std::vector<char> buffer(1 << 20);
    bool bOk = true;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pFile)) > 0;) {
        if (csv_parse(&parser, buffer.data(), n, &OnCell, &OnRowEnd, &state) != n) {
            bOk = false;
            break;
        }
    }
    csv_fini(&parser, &OnCell, &OnRowEnd, &state);
    csv_free(&parser);
    std::fclose(pFile);
    return bOk;
}

std::vector<size_t> ColumnsOf(const CTable& table, const std::vector<std::string>& names)
{
    std::vector<size_t> indexes;
    for (const std::string& strName : names) {
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i] == strName)
                indexes.push_back(i);
    }
    return indexes;
}

// The key of a row, false when a compared field is missing. Fields are
// separated by a byte no stored text can hold.
bool KeyOf(const CTable& table, size_t nRow, const std::vector<size_t>& compared, std::string& strKey)
{
    strKey.clear();
    for (size_t nColumn : compared) {
        if (table.Missing(nRow, nColumn))
            return false;
        for (char ch : table.Cell(nRow, nColumn)) {
            if (std::strchr(kStripSet, ch) != nullptr)
                continue;
            strKey += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
        strKey += '\0';
    }
    return true;
}

std::vector<std::string> SplitList(const char* psz)
{
    std::vector<std::string> items;
    std::string strItem;
    for (; *psz != '\0'; ++psz) {
        if (*psz == ',') {
            items.push_back(strItem);
            strItem.clear();
        } else {
            strItem += *psz;
        }
    }
    items.push_back(strItem);
    return items;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s A.csv B.csv field,field,...\n", argv[0]);
        return 1;
    }
    CTable a, b;
    if (!ReadTable(argv[1], a) || !ReadTable(argv[2], b)) {
        std::fprintf(stderr, "cannot read the input\n");
        return 2;
    }
    const std::vector<std::string> names = SplitList(argv[3]);
    const std::vector<size_t> comparedA = ColumnsOf(a, names), comparedB = ColumnsOf(b, names);
    const std::vector<size_t> idA = ColumnsOf(a, {"_id"}), idB = ColumnsOf(b, {"_id"});
    if (comparedA.size() != names.size() || comparedB.size() != names.size() || idA.empty() || idB.empty()) {
        std::fprintf(stderr, "a column is missing\n");
        return 2;
    }

    std::unordered_map<std::string, size_t> index;
    index.reserve(a.nRows);
    std::string strKey;
    for (size_t nRow = 0; nRow < a.nRows; ++nRow) {
        if (KeyOf(a, nRow, comparedA, strKey))
            index.emplace(strKey, nRow);   // the first in file order stays
    }

    std::string strOut;
    size_t nPaired = 0;
    for (size_t nRow = 0; nRow < b.nRows; ++nRow) {
        strOut += b.Cell(nRow, idB[0]);
        strOut += '\t';
        auto it = KeyOf(b, nRow, comparedB, strKey) ? index.find(strKey) : index.end();
        if (it != index.end()) {
            strOut += a.Cell(it->second, idA[0]);
            ++nPaired;
        } else {
            strOut += '-';
        }
        strOut += '\n';
    }
    std::fwrite(strOut.data(), 1, strOut.size(), stdout);
    std::fprintf(stderr, "A: %zu records, B: %zu records, paired: %zu, unpaired: %zu\n", a.nRows, b.nRows, nPaired,
                 b.nRows - nPaired);
    return 0;
}

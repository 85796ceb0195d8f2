// A hash join over the tool's CSV library, one of the programs that
// `ktran pair` is measured against: it reads both CSV files with that
// library into plain rows of strings, indexes A by the normalised compared
// fields and pairs each record of B with the first record of A (in file
// order) that has the same key. With --stream it keeps only A's keys and
// ids and pairs B's rows as they are read. FastJoin.cpp is the same join
// written for speed, without the library and its strings.
//
//   ktran_hashjoin [--stream] A.csv B.csv first,last,email,...
//
// Prints "b-id<TAB>a-id" (or "-") per record of B, in B's order, and the same
// summary line on stderr as the tool, so that both answers can be compared.
// Normalising follows the module's lenient comparison of texts: the
// characters that do not count are dropped and ASCII letters folded; a
// record with a compared field missing pairs with nothing.
#include <csv.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "KMatchRules.h"

namespace {

// One row as read: its cells, and which of them were missing (an empty
// unquoted cell).
struct CRow {
    std::vector<std::string> cells;
    std::vector<bool> missing;
};

// The cells of one row, wherever they are kept.
struct CCells {
    const std::string* pCells;
    const std::vector<bool>* pMissing;
    size_t nFirst;
    size_t nCount;

    const std::string& Cell(size_t i) const { return pCells[i]; }
    bool Missing(size_t i) const { return (*pMissing)[nFirst + i]; }
};

CCells CellsOf(const CRow& row)
{
    return CCells{row.cells.data(), &row.missing, 0, row.cells.size()};
}

// Rows kept one after the other, all of the same width.
struct CTable {
    std::vector<std::string> cells;
    std::vector<bool> missing;
    size_t nWidth = 0;
    size_t nRows = 0;

    void Append(const CRow& row)
    {
        nWidth = row.cells.size();
        cells.insert(cells.end(), row.cells.begin(), row.cells.end());
        missing.insert(missing.end(), row.missing.begin(), row.missing.end());
        ++nRows;
    }
    CCells Row(size_t nRow) const { return CCells{cells.data() + nRow * nWidth, &missing, nRow * nWidth, nWidth}; }
};

using RowHandler = std::function<void(const CRow&)>;

struct CReadState {
    const RowHandler& onRow;
    std::vector<std::string>& columns;
    CRow row;
    bool bHeader = true;
};

void OnCell(void* pvCell, size_t nLength, void* pvState)
{
    CReadState& state = *static_cast<CReadState*>(pvState);
    const char* pch = static_cast<const char*>(pvCell);
    std::string strCell = pch != nullptr ? std::string(pch, nLength) : std::string();
    if (state.bHeader) {
        state.columns.push_back(std::move(strCell));
        return;
    }
    state.row.cells.push_back(std::move(strCell));
    state.row.missing.push_back(pch == nullptr);
}

void OnRowEnd(int, void* pvState)
{
    CReadState& state = *static_cast<CReadState*>(pvState);
    if (state.bHeader)
        state.bHeader = false;
    else
        state.onRow(state.row);
    state.row.cells.clear();
    state.row.missing.clear();
}

// Reads the header into columns and hands each further row to onRow.
bool ReadRows(const char* pszPath, std::vector<std::string>& columns, const RowHandler& onRow)
{
    FILE* pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr)
        return false;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_APPEND_NULL | CSV_EMPTY_IS_NULL);
    csv_set_blk_size(&parser, 1 << 16);
    CReadState state{onRow, columns, CRow()};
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

// Where the compared fields and the id are in a file's rows.
struct CLayout {
    std::vector<size_t> compared;
    size_t nId = 0;
};

bool LayoutOf(const std::vector<std::string>& columns, const std::vector<std::string>& names, CLayout& layout)
{
    auto find = [&](const std::string& strName, size_t& nIndex) {
        for (nIndex = 0; nIndex < columns.size(); ++nIndex)
            if (columns[nIndex] == strName)
                return true;
        return false;
    };
    layout.compared.clear();
    for (const std::string& strName : names) {
        size_t nIndex = 0;
        if (!find(strName, nIndex))
            return false;
        layout.compared.push_back(nIndex);
    }
    return find("_id", layout.nId);
}

// The key of a row, false when a compared field is missing. Fields are
// separated by a byte no stored text can hold.
bool KeyOf(const CCells& row, const CLayout& layout, std::string& strKey)
{
    strKey.clear();
    for (size_t nColumn : layout.compared) {
        if (nColumn >= row.nCount || row.Missing(nColumn))
            return false;
        for (char ch : row.Cell(nColumn)) {
            if (std::strchr(g_szMatchStripSet, ch) != nullptr)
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

// Both files' rows, or (streaming) only A's keys and ids.
struct CJoin {
    std::vector<std::string> names;
    bool bStream = false;
    std::vector<std::string> columnsA, columnsB;
    CLayout layoutA, layoutB;
    CTable rowsA, rowsB;
    std::vector<std::string> idsA;
    std::unordered_map<std::string, size_t> index;
    std::string strOut;
    size_t nRowsB = 0, nPaired = 0;
    std::string strKey;

    void AddA(const CRow& row)
    {
        const size_t nRow = bStream ? idsA.size() : rowsA.nRows;
        if (bStream)
            idsA.push_back(row.cells[layoutA.nId]);
        else
            rowsA.Append(row);
        if (KeyOf(CellsOf(row), layoutA, strKey))
            index.emplace(strKey, nRow);   // the first in file order stays
    }

    const std::string& IdA(size_t nRow) const
    {
        return bStream ? idsA[nRow] : rowsA.cells[nRow * rowsA.nWidth + layoutA.nId];
    }

    void Pair(const CCells& row)
    {
        ++nRowsB;
        strOut += row.Cell(layoutB.nId);
        strOut += '\t';
        auto it = KeyOf(row, layoutB, strKey) ? index.find(strKey) : index.end();
        if (it != index.end()) {
            strOut += IdA(it->second);
            ++nPaired;
        } else {
            strOut += '-';
        }
        strOut += '\n';
    }
};

bool Run(const char* pszA, const char* pszB, CJoin& join)
{
    bool bLaidOut = false;
    auto onRowA = [&](const CRow& row) {
        if (!bLaidOut && !(bLaidOut = LayoutOf(join.columnsA, join.names, join.layoutA)))
            throw std::runtime_error("a column is missing in A");
        join.AddA(row);
    };
    if (!ReadRows(pszA, join.columnsA, onRowA))
        return false;
    bLaidOut = false;
    auto onRowB = [&](const CRow& row) {
        if (!bLaidOut && !(bLaidOut = LayoutOf(join.columnsB, join.names, join.layoutB)))
            throw std::runtime_error("a column is missing in B");
        if (join.bStream)
            join.Pair(CellsOf(row));
        else
            join.rowsB.Append(row);
    };
    if (!ReadRows(pszB, join.columnsB, onRowB))
        return false;
    for (size_t nRow = 0; nRow < join.rowsB.nRows; ++nRow)
        join.Pair(join.rowsB.Row(nRow));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CJoin join;
    int nArg = 1;
    if (argc > 1 && std::strcmp(argv[1], "--stream") == 0) {
        join.bStream = true;
        ++nArg;
    }
    if (argc - nArg != 3) {
        std::fprintf(stderr, "usage: %s [--stream] A.csv B.csv field,field,...\n", argv[0]);
        return 1;
    }
    join.names = SplitList(argv[nArg + 2]);
    try {
        if (!Run(argv[nArg], argv[nArg + 1], join)) {
            std::fprintf(stderr, "cannot read the input\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fwrite(join.strOut.data(), 1, join.strOut.size(), stdout);
    const size_t nRowsA = join.bStream ? join.idsA.size() : join.rowsA.nRows;
    std::fprintf(stderr, "A: %zu records, B: %zu records, paired: %zu, unpaired: %zu\n", nRowsA, join.nRowsB,
                 join.nPaired, join.nRowsB - join.nPaired);
    return 0;
}

// The pairing loop over record sources of any kind: rows held in memory,
// data files, and the two mixed. The twins, the places in A, the claims
// and the unpaired records of A must not depend on where the records come
// from; B is never held whole; and whatever a source throws reaches the
// caller as it was thrown.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "recordfiles/Load.h"
#include "recordfiles/Pairing.h"
#include "recordfiles/Values.h"
#include "ScratchDir.h"

namespace {

// Pairs the same rows of A and B through PairSources and PairFiles and expects one outcome,
// whichever mix of memory and files supplies them. CRowsSource feeds rows from memory and CsvOf
// writes the same rows as a file, while Outcome flattens a CPairing into strings that compare in
// one step. The failure tests make a source stop midway and check the exception that reaches the
// caller. The note field is flagged no_compare, so records that differ only there still pair.
const char* const g_pszSchema = R"({
  "application_type": 1,
  "exclusion": true,
  "fields": [
    { "id": "name", "type": "string", "code": 100 },
    { "id": "n", "type": "integer", "code": 101 },
    { "id": "note", "type": "string", "code": 102, "flags": ["no_compare"] }
  ]
})";

// All cells are text, so the same row can go through ParseValue or into a CSV file.
struct CRowSpec {
    std::string strId;
    std::string strName;
    std::string strN;
    std::string strNote;
};

// What a source throws on purpose; deliberately no std::exception.
struct CSourceStop {
    size_t nRow;
};

// Rows held in memory, stored through the library's value parser. Notes,
// before each record it adds, how many records the database holds, and
// throws CSourceStop before row nStopAt when told to.
class CRowsSource : public CRecordSource {
public:
    // The default nStopAt is the largest size_t, which no row index reaches, so the source runs to
    // its end. The schema is kept by reference and must outlive the source.
    CRowsSource(const CSchema& schema, std::vector<CRowSpec> rows, size_t nStopAt = static_cast<size_t>(-1))
        : m_schema(schema), m_rows(std::move(rows)), m_nStopAt(nStopAt)
    {
    }

    // Adds each row, stores its cells, then passes the finished record to the handler. The ASSERT
    // macros work here because Load returns void; a failing one leaves only Load, not the calling
    // test.
    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override
    {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (i == m_nStopAt)
                throw CSourceStop{i};
            // Counted before AddNew, so the new record isn't included: a side that is held whole
            // gives 0, 1, 2, and one whose records are let go gives 0 each time.
            m_held.push_back(db.Db().GetRecordCount());
            CKTranRec* pRecord = nullptr;
            ASSERT_EQ(db.Db().AddNew(m_rows[i].strId.c_str(), pRecord), KRC_OK);
            // Indexed by the schema's field number below, so the cells must match g_pszSchema's
            // fields in order and number.
            const std::string* apszCells[] = {&m_rows[i].strName, &m_rows[i].strN, &m_rows[i].strNote};
            for (size_t nField = 0; nField < m_schema.fields.size(); ++nField) {
                CFieldValue value;
                // An empty cell leaves its field unset; ParseValue would refuse "" for the integer
                // field.
                if (apszCells[nField]->empty())
                    continue;
                ASSERT_TRUE(ParseValue(m_schema.fields[nField].eType, *apszCells[nField], value));
                ASSERT_EQ(StoreValue(*pRecord, m_schema.fields[nField], value), KRC_OK);
            }
            // Comes last because the handler needs all values in place and may let the record go;
            // pRecord must not be used after it.
            if (pOnRecord != nullptr)
                (*pOnRecord)(*pRecord);
        }
    }

    // The database's record count before each add.
    const std::vector<int>& Held() const { return m_held; }

private:
    const CSchema& m_schema;
    std::vector<CRowSpec> m_rows;
    size_t m_nStopAt;
    std::vector<int> m_held;
};

// Cells are written without quoting, so test rows must not contain commas, quotes or line breaks.
// The header names must match the schema's ids.
std::string CsvOf(const std::vector<CRowSpec>& rows)
{
    std::string strText = "_id,name,n,note\n";
    for (const CRowSpec& row : rows)
        strText += row.strId + "," + row.strName + "," + row.strN + "," + row.strNote + "\n";
    return strText;
}

// "b>a@place" or "b>-" per pair, then the counts and the unpaired of A.
std::vector<std::string> Outcome(const CPairing& pairing)
{
    std::vector<std::string> outcome;
    // The place in A counts from 0, so "b1>a2@1" pairs b1 with the second record of A.
    for (const CPair& pair : pairing.pairs)
        outcome.push_back(pair.strB + ">" + (pair.bPaired ? pair.strA + "@" + std::to_string(pair.nA) : "-"));
    outcome.push_back("A " + std::to_string(pairing.nRecordsA) + ", B " + std::to_string(pairing.nRecordsB) +
                      ", claimed twice " + std::to_string(pairing.nClaimedTwice));
    std::string strUnpaired = "unpaired:";
    for (const std::string& strId : pairing.unpairedA)
        strUnpaired += " " + strId;
    outcome.push_back(strUnpaired);
    return outcome;
}

struct CPairCase {
    const char* pszName;
    std::vector<CRowSpec> a;
    std::vector<CRowSpec> b;
    std::vector<std::string> expected;
};

const std::vector<CPairCase>& PairCases()
{
    // In the first case b1 (ana, 1) matches both a2 and a3, as letter case and the note don't
    // count, and takes a2, the earlier one, at place 1. In the second, three records of B claim
    // a1, yet claimed twice is 1: it counts records of A, not extra claims.
    static const std::vector<CPairCase> s_cases = {
        {"FirstTwinInAWins",
         {{"a1", "Li", "2", ""}, {"a2", "Ana", "1", "x"}, {"a3", "ANA", "1", "y"}, {"a4", "Ana", "2", ""}},
         {{"b1", "ana", "1", "z"}, {"b2", "Sam", "1", ""}, {"b3", "ana", "2", ""}},
         {"b1>a2@1", "b2>-", "b3>a4@3", "A 4, B 3, claimed twice 0", "unpaired: a1 a3"}},
        {"ClaimedTwiceIsCountedOnce",
         {{"a1", "Ana", "1", ""}, {"a2", "Li", "2", ""}},
         {{"b1", "ANA", "1", ""}, {"b2", "ana", "1", "other"}, {"b3", "Ana", "1", ""}, {"b4", "Pat", "2", ""}},
         {"b1>a1@0", "b2>a1@0", "b3>a1@0", "b4>-", "A 2, B 4, claimed twice 1", "unpaired: a2"}},
        {"EmptyA", {}, {{"b1", "Ana", "1", ""}}, {"b1>-", "A 0, B 1, claimed twice 0", "unpaired:"}},
        {"EmptyB", {{"a1", "Ana", "1", ""}}, {}, {"A 1, B 0, claimed twice 0", "unpaired: a1"}},
    };
    return s_cases;
}

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const CPairCase& test, std::ostream* pOut) { *pOut << test.pszName; }

class PairSourcesTest : public ::testing::TestWithParam<CPairCase> {
protected:
    const CSchema m_schema = ParseSchema(g_pszSchema, "schema");
};

TEST_P(PairSourcesTest, EverySourceKindPairsAlike)
{
    const CPairCase& test = GetParam();
    const CScratchDir scratch;
    const std::string strPathA = scratch.Write("a.csv", CsvOf(test.a));
    const std::string strPathB = scratch.Write("b.csv", CsvOf(test.b));
    const CInputOptions input;
    CProgress progress(false);

    CRowsSource rowsA(m_schema, test.a), rowsB(m_schema, test.b);
    EXPECT_EQ(Outcome(PairSources(m_schema, rowsA, rowsB, true)), test.expected);
    // A is held whole, B one record at a time.
    for (size_t i = 0; i < rowsA.Held().size(); ++i)
        EXPECT_EQ(rowsA.Held()[i], static_cast<int>(i));
    // The parentheses matter: they build one zero per record of B, where braces would build a list
    // of two numbers.
    EXPECT_EQ(rowsB.Held(), std::vector<int>(test.b.size(), 0));

    CFileSource fileA(m_schema, strPathA, input, progress);
    // A new source for each run, because m_held is only appended to and would mix the counts of
    // two runs.
    CRowsSource rowsB2(m_schema, test.b);
    EXPECT_EQ(Outcome(PairSources(m_schema, fileA, rowsB2, true)), test.expected);

    CRowsSource rowsA2(m_schema, test.a);
    CFileSource fileB(m_schema, strPathB, input, progress);
    EXPECT_EQ(Outcome(PairSources(m_schema, rowsA2, fileB, true)), test.expected);

    CLoadedRecords valuesA;
    CPairRequest request{m_schema, strPathA, strPathB, input};
    // The expected outcomes list A's unpaired records, so the request must ask for them as the
    // true argument does above.
    request.bListUnpairedA = true;
    request.pValuesA = &valuesA;
    const CPairing pairing = PairFiles(request);
    EXPECT_EQ(Outcome(pairing), test.expected);
    // The places in A lead to A's values, as a diff reads them.
    const std::vector<long> twins = TwinsOf(pairing);
    // The loop uses one index for both lists, so their sizes must agree before it starts.
    ASSERT_EQ(twins.size(), pairing.pairs.size());
    for (size_t nB = 0; nB < twins.size(); ++nB) {
        if (!pairing.pairs[nB].bPaired) {
            EXPECT_EQ(twins[nB], -1);
            continue;
        }
        // Both bounds are asserted before the place is used as an index. In the first case b1's
        // place 1 must lead to the values of a2.
        ASSERT_GE(twins[nB], 0);
        ASSERT_LT(static_cast<size_t>(twins[nB]), valuesA.size());
        EXPECT_EQ(valuesA[static_cast<size_t>(twins[nB])].strId, pairing.pairs[nB].strA);
    }
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PairSourcesTest, ::testing::ValuesIn(PairCases()),
                         [](const ::testing::TestParamInfo<CPairCase>& info) { return info.param.pszName; });

TEST(PairSourcesFailures, WhatASourceThrowsPassesUnchanged)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    const std::vector<CRowSpec> rows = {{"r1", "Ana", "1", ""}, {"r2", "Li", "2", ""}, {"r3", "Pat", "3", ""}};
    struct CStopCase {
        const char* pszSide;
        size_t nStopA;
        size_t nStopB;
        size_t nExpectedRow;
    };
    const size_t nNever = static_cast<size_t>(-1);
    // Rows count from 0. With nStopB at 1, r1 of B has already been handed over and paired when
    // the source throws, so the exception has to pass through a pairing that is under way.
    const CStopCase cases[] = {
        {"A before any record", 0, nNever, 0},
        {"A midway", 2, nNever, 2},
        {"B midway, its earlier records paired", nNever, 1, 1},
        {"B at its last record", nNever, 2, 2},
    };
    for (const CStopCase& test : cases) {
        SCOPED_TRACE(test.pszSide);
        CRowsSource a(schema, rows, test.nStopA), b(schema, rows, test.nStopB);
        // CSourceStop has no base class, so this catch matches only if the exception arrives with
        // its own type; one wrapped or translated on the way would escape it and fail the test.
        try {
            PairSources(schema, a, b, true);
            ADD_FAILURE() << "the source's exception did not arrive";
        } catch (const CSourceStop& stop) {
            EXPECT_EQ(stop.nRow, test.nExpectedRow);
        }
    }
}

TEST(PairSourcesFailures, AFileSourceKeepsItsMessages)
{
    const CSchema schema = ParseSchema(g_pszSchema, "schema");
    const CScratchDir scratch;
    const std::string strPathB = scratch.Write("b.csv", "_id,name,n,note\nb1,Ana,1,\nb1,Ana,1,\nb3,Li,x,\n");
    const std::string strPathBadN = scratch.Write("n.csv", "_id,name,n,note\nb1,Ana,1,\nb2,Li,x,\n");
    const CInputOptions input;
    CProgress progress(false);
    struct CFileCase {
        // Refers to the path strings above, which outlive the cases; the expected message is a
        // temporary and so is held by value.
        const std::string& strPath;
        std::string strExpected;
    };
    const CFileCase cases[] = {
        // The first record with the id is paired and gone by then.
        {strPathB, strPathB + ":3:1: duplicate record id 'b1' (also on line 2)"},
        {strPathBadN, strPathBadN + ":3:3: expected an integer from -2147483648 to 2147483647 for field 'n', got 'x'"},
    };
    for (const CFileCase& test : cases) {
        SCOPED_TRACE(test.strPath);
        CRowsSource a(schema, {{"a1", "Ana", "1", ""}});
        CFileSource b(schema, test.strPath, input, progress);
        try {
            PairSources(schema, a, b);
            ADD_FAILURE() << "no error";
        } catch (const CKtranError& error) {
            EXPECT_EQ(error.what(), test.strExpected);
        }
    }
}

} // namespace

// ktran pair: for each record of B, the record of A that the database finds
// equal to it.
#include <cstdio>
#include <vector>

#include "Commands.h"
#include "Database.h"
#include "KtranError.h"
#include "RecordLoader.h"
#include "SchemaWarnings.h"

namespace {

std::string Counted(long nCount, const char* pszNoun)
{
    return std::to_string(nCount) + " " + pszNoun + (nCount == 1 ? "" : "s");
}

std::vector<CPair> PairRecords(CDatabase& dbA, CDatabase& dbB, const std::string& strPathB, CProgress& progress)
{
    const long nTotal = dbB.Db().GetRecordCount();
    const std::string strTask = "pairing " + strPathB;
    std::vector<CPair> pairs;
    pairs.reserve(static_cast<size_t>(nTotal));
    // B's records lie in its record list in the order they were added, which
    // is file order.
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = dbB.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = dbB.Db().MoveNext(pRecord)) {
        CPair pair;
        pair.strB = CDatabase::RecordId(*pRecord);
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE eMatch = dbA.Db().GetMatchingRecord(pRecord, pMatch);
        if (eMatch != KRC_NODATA)
            CheckResult(eMatch, "pairing record '" + pair.strB + "'");
        pair.bPaired = eMatch == KRC_OK;
        if (pair.bPaired)
            pair.strA = CDatabase::RecordId(*pMatch);
        pairs.push_back(pair);
        progress.Step(strTask, static_cast<long>(pairs.size()), nTotal);
    }
    progress.Clear();
    return pairs;
}

} // namespace

std::string RunPair(const CPairOptions& options, std::string& strSummary)
{
    const CSchema schema = ResolveSchema(options.schema, options.strPathA);
    // The built-in schemas leave fields out of matching on purpose.
    if (!options.schema.strSchemaPath.empty())
        for (const std::string& strWarning : CompareWarnings(schema))
            std::fprintf(stderr, "ktran: warning: %s\n", strWarning.c_str());
    CProgress progress(options.schema.bShowProgress);
    // Declared in this order so that B, which uses A's field map, is
    // released first.
    CDatabase dbA(schema);
    LoadRecords(dbA, schema, options.strPathA, progress, options.schema.input);
    CDatabase dbB(schema, dbA);
    LoadRecords(dbB, schema, options.strPathB, progress, options.schema.input);

    const std::vector<CPair> pairs = PairRecords(dbA, dbB, options.strPathB, progress);
    long nPaired = 0;
    for (const CPair& pair : pairs)
        nPaired += pair.bPaired ? 1 : 0;
    strSummary = "A: " + Counted(dbA.Db().GetRecordCount(), "record") + ", B: " +
                 Counted(dbB.Db().GetRecordCount(), "record") + ", paired: " + std::to_string(nPaired) +
                 ", unpaired: " + std::to_string(static_cast<long>(pairs.size()) - nPaired) + "\n";
    return FormatPairs(pairs, options.eFormat, options.bHeader);
}

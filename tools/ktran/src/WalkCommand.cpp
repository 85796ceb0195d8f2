// ktran walk: the records grouped by status (4, 3, 2, then 1), as the
// database's status-ordered walk meets them.
#include <unordered_map>

#include "RecordJson.h"
#include "WalkCommand.h"
#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

namespace {

// The walk's record as a JSON line. Only a sorting walk has a sort key, and
// it never sorts the records of status 4.
std::string JsonOfWalked(const CWalkOptions& options, const CSchema& schema, const CLoadedRecord& record)
{
    const bool bSorted = options.bSort && record.nStatus != KRECSTATUS_4;
    return RecordJsonLine(schema, record, bSorted ? SortKeyOf(schema, record) : std::string());
}

} // namespace

std::string RunWalk(const CWalkOptions& options)
{
    const CSchema schema = ResolveSchema(options.schema, options.strPath);
    CProgress progress(options.schema.bShowProgress);
    CDatabase db(schema);
    CLoadedRecords records;
    CLoadOptions load;
    load.pValues = options.bJson ? &records : nullptr;
    long nSkipped = 0;
    load.pnSkipped = &nSkipped;
    LoadRecords(db, schema, options.strPath, progress, options.schema.input, load);
    ReportSkipped(options.strPath, nSkipped);
    std::unordered_map<std::string, size_t> indexById;
    for (size_t i = 0; i < records.size(); ++i)
        indexById.emplace(records[i].strId, i);

    CheckResult(db.Db().BeginRecStatusSortLoop(options.bSort ? 1 : 0), "starting the status walk");
    std::string strOut;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord)) {
        const std::string strId = CDatabase::RecordId(*pRecord);
        strOut += options.bJson ? JsonOfWalked(options, schema, records[indexById.at(strId)]) : strId + "\n";
    }
    CheckResult(db.Db().EndRecStatusSortLoop(), "ending the status walk");
    return strOut;
}

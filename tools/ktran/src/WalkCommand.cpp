// ktran walk: the records grouped by status (4, 3, 2, then 1), as the
// database's status-ordered walk meets them.
#include "Commands.h"
#include "Database.h"
#include "KtranError.h"
#include "RecordLoader.h"

std::string RunWalk(const CWalkOptions& options)
{
    const CSchema schema = ResolveSchema(options.schema, options.strPath);
    CProgress progress(options.schema.bShowProgress);
    CDatabase db(schema);
    LoadRecords(db, schema, options.strPath, progress, options.schema.input);

    CheckResult(db.Db().BeginRecStatusSortLoop(options.bSort ? 1 : 0), "starting the status walk");
    std::string strOut;
    CKTranRec* pRecord = nullptr;
    for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord))
        strOut += CDatabase::RecordId(*pRecord) + "\n";
    CheckResult(db.Db().EndRecStatusSortLoop(), "ending the status walk");
    return strOut;
}

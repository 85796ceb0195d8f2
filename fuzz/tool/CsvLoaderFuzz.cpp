// The tool's CSV loader on arbitrary bytes, with a small fixed schema that
// has a field of every type, so that every cell parser is reached. Every
// input must load or end in the tool's own one-line error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Database.h"
#include "KtranError.h"
#include "Progress.h"
#include "RecordLoader.h"
#include "Schema.h"
#include "InputFile.h"

namespace {

CSchema FixedSchema()
{
    CSchema schema;
    schema.dwApplicationType = 2;
    schema.fields = {
        {"n", "n", KFT_INTEGER, 100, 0},   {"f", "f", KFT_FLOAT, 101, 1},
        {"b", "b", KFT_BOOLEAN, 102, 2},   {"s", "s", KFT_STRING, 103, 3},
        {"d", "d", KFT_DATE, 8, 4},        {"t", "t", KFT_TIME, 9, 5},
        {"dt", "dt", KFT_DATETIME, 104, 6}, {"ts", "ts", KFT_TIMESPAN, 105, 7},
        {"bin", "bin", KFT_BINARY, 106, 8},
    };
    return schema;
}

// What the tool's commands do next with a loaded file: the status walk by
// date, matches, and the text of every field. Each must answer without a
// fault, whatever values the cells gave. Only the first records take part,
// so that a file of many short rows stays quick: both the date sort and
// matching every record are quadratic.
constexpr int kRecordsUsed = 24;

void UseLoaded(CKTranDB& db, const CSchema& schema)
{
    CKTranRec* pRecord = nullptr;
    if (db.GetRecordCount() <= kRecordsUsed) {
        db.BeginRecStatusSortLoop(1);
        int nWalked = 0;
        for (KRETURNCODE rc = db.MoveFirst(pRecord); rc == KRC_OK; rc = db.MoveNext(pRecord))
            ++nWalked;
        db.EndRecStatusSortLoop();
        if (nWalked > db.GetRecordCount())
            std::abort();
    }
    int nUsed = 0;
    for (KRETURNCODE rc = db.MoveFirst(pRecord); rc == KRC_OK && nUsed < kRecordsUsed; rc = db.MoveNext(pRecord), ++nUsed) {
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE rcMatch = db.GetMatchingRecord(pRecord, pMatch);
        if (rcMatch != KRC_OK && rcMatch != KRC_NODATA)
            std::abort();
        CString strText;
        for (const CFieldDef& field : schema.fields)
            pRecord->GetStrData(field.strId.c_str(), strText, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static CInputFile file;
    static const CSchema schema = FixedSchema();
    file.Fill(pData, nSize);
    try {
        CDatabase db(schema);
        CProgress progress(false);
        LoadRecords(db, schema, file.Path(), progress);
        UseLoaded(db.Db(), schema);
    } catch (const CKtranError&) {
        // The tool reports these and exits with status 2: an ordinary answer.
    }
    return 0;
}

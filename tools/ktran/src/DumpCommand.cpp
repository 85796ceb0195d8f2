// ktran dump: the database's own dump of its schema and records.
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "DumpCommand.h"
#include "kvUtil.h"
#include "Output.h"
#include "RecordJson.h"
#include "recordfiles/Error.h"
#include "recordfiles/Load.h"

namespace {

// The dump arrives at level 4; anything the module reports as a failure on
// the way (level 1) is a diagnostic, not part of the dump. Nothing may be
// thrown through the module, so a failed write is kept for the end of the
// run to report.
void PrintLog(int nLevel, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    if (nLevel == 4) {
        if (std::vprintf(pszFormat, args) < 0)
            KeepOutputFailure(errno);
    } else {
        std::fputs("ktran: ", stderr);
        std::vfprintf(stderr, pszFormat, args);
    }
    va_end(args);
}

// Switches the module's logging to PrintLog while alive; loading stays
// silent, only the dump itself is logged.
class CDumpLogging {
public:
    CDumpLogging() : m_pfnOld(g_pfnLog), m_bOldEnable(g_bEnableLog)
    {
        g_pfnLog = &PrintLog;
        g_bEnableLog = 1;
    }
    ~CDumpLogging()
    {
        g_bEnableLog = m_bOldEnable;
        g_pfnLog = m_pfnOld;
    }
    CDumpLogging(const CDumpLogging&) = delete;
    CDumpLogging& operator=(const CDumpLogging&) = delete;

private:
    void (*m_pfnOld)(int, const char*, ...);
    int m_bOldEnable;
};

// The records in list order, as the tool read them; --records and
// --fields limit it as they limit the database's dump.
std::string JsonDump(const CSchema& schema, const CLoadedRecords& records, const CDumpOptions& options)
{
    std::string strOut;
    for (size_t i = 0; i < records.size() && (options.nRecords < 0 || i < static_cast<size_t>(options.nRecords)); ++i)
        strOut += RecordJsonLine(schema, records[i], std::string(), options.nFields);
    return strOut;
}

} // namespace

void RunDump(const CDumpOptions& options)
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
    if (options.bJson) {
        const std::string strOut = JsonDump(schema, records, options);
        RedirectOutput(options.strOutput);
        WriteStdout(strOut);
        return;
    }

    RedirectOutput(options.strOutput);
    CDumpLogging logging;
    CheckResult(db.Db().PrintSelf(options.nRecords, options.nFields), "dumping the database");
}

// The file read a second time with its text kept, and written back by the
// library with the fates the dedupe gave its records.
#include "DedupeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Output.h"
#include "recordfiles/Error.h"
#include "recordfiles/Load.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/RecordWriter.h"
#include "recordfiles/Values.h"

namespace {

// Keeps stderr quiet while it lives: the second load of the file would
// repeat every warning the dedupe's own load gave.
class CQuietStderr {
public:
    CQuietStderr()
    {
        std::fflush(stderr);
        const int nNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nNull < 0)
            return;
        m_nSaved = dup(STDERR_FILENO);
        if (m_nSaved >= 0)
            dup2(nNull, STDERR_FILENO);
        close(nNull);
    }
    ~CQuietStderr()
    {
        if (m_nSaved < 0)
            return;
        std::fflush(stderr);
        dup2(m_nSaved, STDERR_FILENO);
        close(m_nSaved);
    }
    CQuietStderr(const CQuietStderr&) = delete;
    CQuietStderr& operator=(const CQuietStderr&) = delete;

private:
    int m_nSaved = -1;
};

// One line of the merge's listing: "note 'Second'", or a property's
// normalised line as it is ("X-SKYPE:ana.s").
std::string DroppedLine(const CDroppedValue& value)
{
    const std::string strWhat = ShownCell(value.strWhat);
    const std::string strValue = ShownCell(value.strValue);
    const bool bLine = strValue.compare(0, strWhat.size(), strWhat) == 0 && strValue.size() > strWhat.size() &&
                       (strValue[strWhat.size()] == ':' || strValue[strWhat.size()] == ';');
    return "ktran: dropped from '" + ShownCell(value.strRecord) + "' (merged into '" + ShownCell(value.strInto) +
           "'): " + (bLine ? strValue : strWhat + " '" + strValue + "'") + "\n";
}

} // namespace

void WriteDeduped(const std::string& strInputPath, const CInputOptions& input, const CSchema& schema,
                  const CDedupe& dedupe, EDedupeWrite eMode, const std::string& strOutputPath, bool bQuiet)
{
    const char* pszOption = eMode == EDedupeWrite::eMerge ? "--merge" : "--keep first";
    if (IsStdin(strInputPath))
        throw CKtranError(std::string(pszOption) +
                          ": standard input is read only once and cannot be written back; give the file's name");
    std::error_code error;
    if (std::filesystem::is_directory(strInputPath, error))
        throw CKtranError(std::string(pszOption) + ": '" + strInputPath +
                          "' is a directory; only a file is written back (dedupe one of its files at a time)");

    // The same load as the dedupe's, with the text kept (and for a merge
    // the values), and the ids of its records in load order.
    CRecordText text;
    CLoadedRecords records;
    std::vector<std::string> ids;
    {
        const CQuietStderr quiet;
        CDatabase db(schema);
        CProgress progress(false);
        CLoadOptions load;
        load.pText = &text;
        if (eMode == EDedupeWrite::eMerge)
            load.pValues = &records;
        LoadRecords(db, schema, strInputPath, progress, input, load);
        CKTranRec* pRecord = nullptr;
        for (KRETURNCODE eMove = db.Db().MoveFirst(pRecord); eMove == KRC_OK; eMove = db.Db().MoveNext(pRecord))
            ids.push_back(CDatabase::RecordId(*pRecord));
    }
    // A file that changed since the dedupe read it would be written with
    // fates meant for other records.
    if (ids.size() != dedupe.records.size())
        throw CKtranError(strInputPath + ": changed while it was read (" + std::to_string(dedupe.records.size()) +
                          " records, then " + std::to_string(ids.size()) + "); nothing was written");
    std::vector<long> fates;
    fates.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != dedupe.records[i].strId)
            throw CKtranError(strInputPath + ": changed while it was read (record " + std::to_string(i + 1) + " was '" +
                              ShownCell(dedupe.records[i].strId) + "', then '" + ShownCell(ids[i]) +
                              "'); nothing was written");
        fates.push_back(dedupe.records[i].nLeader < 0 ? g_nWriteKept : dedupe.records[i].nLeader);
    }

    CWriteRequest request{text, fates};
    request.eMode = eMode == EDedupeWrite::eMerge ? EWriteMode::eMerge : EWriteMode::eKeepFirst;
    request.pSchema = &schema;
    request.pRecords = &records;
    request.pInput = &input;
    std::vector<CDroppedValue> dropped;
    const std::string strBytes = WriteRecordFile(request, dropped);
    RedirectOutput(strOutputPath);
    WriteStdout(strBytes);
    // The listing speaks of a file that is written.
    FinishOutput();
    if (bQuiet)
        return;
    std::string strListing;
    for (const CDroppedValue& value : dropped)
        strListing += DroppedLine(value);
    std::fputs(strListing.c_str(), stderr);
}

// The tool's record loader on arbitrary bytes. The first byte chooses how
// the rest is read: its two low bits pick CSV with a small fixed schema that
// has a field of every type (so that every cell parser is reached), with
// columns the schema does not know ignored or refused; or an address book
// or a calendar with its built-in schema. Its higher bits pick the options
// a user can add: an encoding named as --encoding names it, folding of
// string values, and --strict. Every address book and calendar is taken,
// quoted-printable and base64 values, CHARSET parameters and UTF-16 text
// included: the readers hold memory in proportion to the input, and the
// run's memory limit (scripts/fuzz.sh) fails an input that makes them take
// more. Every input must load or end in the tool's own one-line error.
// With the top bit of the first byte the load also keeps the file's text:
// written back with every record kept it must give the file's bytes again
// (or be refused as not writable), and merged with every other record a
// duplicate of the first it must not fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "recordfiles/Schema.h"
#include "recordfiles/Load.h"
#include "recordfiles/Input.h"
#include "recordfiles/Error.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/RecordWriter.h"
#include "FuzzInputFile.h"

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
constexpr int g_nRecordsUsed = 24;

void UseLoaded(CKTranDB& db, const CSchema& schema)
{
    CKTranRec* pRecord = nullptr;
    if (db.GetRecordCount() <= g_nRecordsUsed) {
        db.BeginRecStatusSortLoop(1);
        int nWalked = 0;
        for (KRETURNCODE rc = db.MoveFirst(pRecord); rc == KRC_OK; rc = db.MoveNext(pRecord))
            ++nWalked;
        db.EndRecStatusSortLoop();
        if (nWalked > db.GetRecordCount())
            std::abort();
    }
    int nUsed = 0;
    for (KRETURNCODE rc = db.MoveFirst(pRecord); rc == KRC_OK && nUsed < g_nRecordsUsed; rc = db.MoveNext(pRecord), ++nUsed) {
        CKTranRec* pMatch = nullptr;
        const KRETURNCODE rcMatch = db.GetMatchingRecord(pRecord, pMatch);
        if (rcMatch != KRC_OK && rcMatch != KRC_NODATA)
            std::abort();
        CString strText;
        for (const CFieldDef& field : schema.fields)
            pRecord->GetStrData(field.strId.c_str(), strText, 0);
    }
}

// The encodings a user may name (empty: UTF-8, or UTF-16 by its byte order
// mark or its zero bytes), with a single-byte one, one that the byte order
// mark may contradict and a multi-byte one with invalid sequences.
const char* const g_apszEncodings[4] = {"", "windows-1252", "UTF-16LE", "SHIFT_JIS"};
const EFold g_aeFolds[4] = {EFold::eNone, EFold::eUnicode, EFold::eAccents, EFold::eNone};

// The kept text written back: unchanged it is the input; merged it is
// anything but a fault.
void WriteBack(const CRecordText& text, const CLoadedRecords& records, const CSchema& schema,
               const CInputOptions& options, const std::uint8_t* pFile, std::size_t nFile)
{
    std::vector<long> fates(records.size(), g_nWriteKept);
    std::vector<CDroppedValue> dropped;
    try {
        const std::string strBytes = WriteRecordFile(CWriteRequest{text, fates}, dropped);
        if (strBytes != std::string(reinterpret_cast<const char*>(pFile), nFile))
            std::abort();
    } catch (const CKtranError&) {
        return;   // not writable as it was read: refused, as the tool refuses it
    }
    for (size_t i = 1; i < fates.size(); i += 2)
        fates[i] = 0;
    CWriteRequest merge{text, fates};
    merge.eMode = EWriteMode::eMerge;
    merge.pSchema = &schema;
    merge.pRecords = &records;
    merge.pInput = &options;
    try {
        WriteRecordFile(merge, dropped);
    } catch (const CKtranError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static CFuzzInputFile file;
    static const CSchema csvSchema = FixedSchema();
    static const CSchema vcardSchema = VcardSchema();
    static const CSchema icalSchema = IcalSchema();
    if (nSize == 0)
        return 0;
    const unsigned nChoice = pData[0];
    CInputOptions options;
    const CSchema* pSchema = &csvSchema;
    switch (nChoice % 4) {
    case 0: options.eFormat = EInputFormat::eCsv; break;
    case 1: options.eFormat = EInputFormat::eCsv; options.bStrict = true; break;
    case 2: options.eFormat = EInputFormat::eVcard; pSchema = &vcardSchema; break;
    default: options.eFormat = EInputFormat::eIcal; pSchema = &icalSchema; break;
    }
    options.strEncoding = g_apszEncodings[(nChoice >> 2) % 4];
    options.eFold = g_aeFolds[(nChoice >> 4) % 4];
    if ((nChoice & 0x40) != 0)
        options.bStrict = true;
    file.Fill(pData + 1, nSize - 1);
    try {
        CDatabase db(*pSchema);
        CProgress progress(false);
        if ((nChoice & 0x80) != 0) {
            CRecordText text;
            CLoadedRecords records;
            CLoadOptions load;
            load.pText = &text;
            load.pValues = &records;
            LoadRecords(db, *pSchema, file.Path(), progress, options, load);
            WriteBack(text, records, *pSchema, options, pData + 1, nSize - 1);
        } else {
            LoadRecords(db, *pSchema, file.Path(), progress, options);
        }
        UseLoaded(db.Db(), *pSchema);
    } catch (const CKtranError&) {
        // The tool reports these and exits with status 2: an ordinary answer.
    }
    return 0;
}

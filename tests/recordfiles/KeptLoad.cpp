/*
 * Loads a file through a database that lives only as long as the call, keeping the values, text,
 * schema and options that WriteBack later hands to the writer.
 */
#include "KeptLoad.h"

CKeptLoad LoadKept(const std::string& strPath, const CInputOptions& options)
{
    CKeptLoad load;
    load.options = options;
    const EInputFormat eFormat = FormatOf(options, strPath);
    if (eFormat == EInputFormat::eVcard) {
        load.schema = VcardSchema();
    } else if (eFormat == EInputFormat::eIcal) {
        load.schema = IcalSchema();
    } else {
        std::vector<std::string> columns;
        DataColumns(strPath, options, columns);
        // Other formats have no built-in schema, so one is made from the file's own columns.
        load.schema = HeaderSchema(columns, columns);
    }
    CDatabase db(load.schema);
    CProgress progress(false);
    CLoadOptions kept;
    kept.pValues = &load.records;
    kept.pText = &load.text;
    // Fills load.records and load.text through the pointers in kept, so they outlast db.
    LoadRecords(db, load.schema, strPath, progress, options, kept);
    return load;
}

std::string WriteBack(const CKeptLoad& load, std::vector<long> fates, EWriteMode eMode,
                      std::vector<CDroppedValue>* pDropped)
{
    // The writer gets one fate per record, so an empty list becomes g_nWriteKept for each.
    if (fates.empty())
        fates.assign(load.records.size(), g_nWriteKept);
    CWriteRequest request{load.text, fates};
    request.eMode = eMode;
    request.pSchema = &load.schema;
    request.pRecords = &load.records;
    request.pInput = &load.options;
    std::vector<CDroppedValue> dropped;
    std::string strBytes = WriteRecordFile(request, dropped);
    if (pDropped != nullptr)
        *pDropped = dropped;
    return strBytes;
}

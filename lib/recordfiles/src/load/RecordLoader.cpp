#include "recordfiles/Load.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvUtil.h"
#include "formats/IcalReader.h"
#include "formats/InputDirectory.h"
#include "formats/RecordDigest.h"
#include "formats/RecordSkips.h"
#include "formats/TextKeeper.h"
#include "formats/VcardReader.h"
#include "load/Columns.h"
#include "load/IdSet.h"
#include "load/PipedCsv.h"
#include "load/RowBuilder.h"
#include "load/RowRouting.h"
#include "recordfiles/Partition.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/RecordStore.h"
#include "recordfiles/Values.h"
#include "text/TextFold.h"

namespace {

constexpr const char* g_pszIdColumn = "_id";
constexpr const char* g_pszStatusColumn = "_status";
constexpr size_t g_nNoColumn = static_cast<size_t>(-1);

// The reader's own columns of an address book or calendar.
CColumn::EKind ExportColumn(const std::string& strName)
{
    if (strName == g_pszIdentityColumn)
        return CColumn::eIdentity;
    if (strName == g_pszDigestColumn)
        return CColumn::eDigest;
    return strName == g_pszOtherColumn ? CColumn::eOther : CColumn::eField;
}

// The parsers of address books and calendars read C strings, which would
// end at a NUL byte: the file would be cut short there without a word.
void RefuseNulBytes(const std::string& strPath, const std::string& strData)
{
    const size_t nNul = strData.find('\0');
    if (nNul == std::string::npos)
        return;
    const size_t nLineEnd = strData.rfind('\n', nNul);
    const size_t nLineStart = nLineEnd == std::string::npos ? 0 : nLineEnd + 1;
    const long nLine = 1 + static_cast<long>(std::count(strData.begin(), strData.begin() + nLineStart, '\n'));
    throw CKtranError(Where(strPath, nLine, static_cast<long>(nNul - nLineStart) + 1) +
                      "expected UTF-8 text without NUL bytes, got the byte 0x00");
}

class CRecordLoader {
public:
    CRecordLoader(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                  const CInputOptions& options, const CLoadOptions& load)
        : m_db(db), m_schema(schema), m_strPath(strPath), m_progress(progress), m_options(options),
          m_pValues(load.pValues), m_pOnRecord(load.pOnRecord), m_pIdentities(load.pIdentities),
          m_pnSkipped(load.pnSkipped), m_pRouter(load.pRouter),
          m_skips(options.bStrict), m_eFormat(FormatOf(options, strPath)),
          m_text(load.pText, m_eFormat, load.pText != nullptr && IsInputDirectory(strPath)),
          m_strTask(load.strTask.empty() ? "loading " + strPath : load.strTask), m_strFile(strPath)
    {
        m_pStore = load.pStore;
        m_fieldsById.reserve(schema.fields.size());
        for (const CFieldDef& field : schema.fields)
            m_fieldsById.emplace(field.strId, &field);
    }

    void Load()
    {
        if (IsInputDirectory(m_strPath)) {
            LoadDirectory();
        } else {
            m_files.push_back(m_strPath);
            ReadFile(m_eFormat, [this](const CCsvRow& row) { OnRow(row); });
        }
        m_skips.Finish(m_nRecords);
        if (m_pnSkipped != nullptr)
            *m_pnSkipped = m_skips.Count();
        if (!m_bHeaderRead)
            throw CKtranError(Where(m_strPath, 1, 1) + "expected a header row of field ids, got none");
        WarnDelimiterEnds();
    }

private:
    // The file m_strFile. A CSV file is read block by block; the parsers of
    // address books and calendars need the whole text.
    void ReadFile(EInputFormat eFormat, const CsvRowHandler& onRow)
    {
        if (eFormat == EInputFormat::eCsv) {
            if (m_text.Keeps())
                ReadCsvInputKept(m_strFile, onRow, m_options, m_text);
            // Threaded pairing: parsing on a thread of its own, so that
            // this one only checks and routes.
            else if (m_pRouter == nullptr || !ReadCsvPiped(m_strFile, onRow, m_options))
                ReadCsvInput(m_strFile, onRow, m_options);
            return;
        }
        bool bConverted = false;
        std::string strData = m_text.Keeps() ? m_text.ReadText(m_strFile, m_options, bConverted)
                                             : ReadInputText(m_strFile, m_options, &bConverted);
        RefuseNulBytes(m_strFile, strData);
        if (eFormat == EInputFormat::eVcard)
            ReadVcard(m_strFile, strData, onRow, m_skips, !bConverted, KeepsOthers());
        else
            ReadIcal(m_strFile, strData, onRow, m_skips, KeepsOthers());
        m_text.Finish(std::move(strData));
    }

    // Every file of the directory, in name order, as one data set: the
    // header of the first file names the columns (the readers give every
    // file the same), and a record without a UID is named after its file.
    void LoadDirectory()
    {
        const CInputDirectory directory = ListInputDirectory(m_strPath, m_options.eFormat);
        m_files = directory.paths;
        for (m_nFile = 0; m_nFile < m_files.size(); ++m_nFile) {
            m_strFile = m_files[m_nFile];
            long nRows = -1;   // the header comes first
            const long nSkippedBefore = m_skips.Count();
            ReadFile(directory.eFormat, [this, &nRows, nSkippedBefore](const CCsvRow& row) {
                if (++nRows == 0) {
                    if (!m_bHeaderRead)
                        OnRow(row);
                    return;
                }
                if (m_nIdColumn == g_nNoColumn || !row.cells[m_nIdColumn].strText.empty()) {
                    OnRow(row);
                    return;
                }
                // The record's place among the file's cards or events,
                // those left out as unreadable counted too, so that a name
                // does not change when an earlier record becomes readable.
                const long nPlace = nRows + m_skips.Count() - nSkippedBefore;
                m_named = row;
                m_named.cells[m_nIdColumn].strText = IdFromFileName(m_strFile, nPlace);
                m_named.cells[m_nIdColumn].bEmpty = false;
                OnRow(m_named);
            });
        }
    }

    // Exports that end every row with a delimiter give each row one empty
    // cell more than the header: accepted, with one warning for the file.
    bool EndsWithDelimiter(const CCsvRow& row) const
    {
        return m_eFormat == EInputFormat::eCsv && row.cells.size() == m_columns.size() + 1 && row.cells.back().bEmpty;
    }

    void WarnDelimiterEnds() const
    {
        if (m_nDelimiterEnds == 0)
            return;
        std::fprintf(stderr,
                     "ktran: warning: %s: %ld %s with a delimiter after the last column (the empty cell it opens is "
                     "dropped; --strict refuses such rows)\n",
                     m_strPath.c_str(), m_nDelimiterEnds, m_nDelimiterEnds == 1 ? "row ends" : "rows end");
    }

    void OnRow(const CCsvRow& row)
    {
        if (!m_bHeaderRead) {
            ReadHeader(row);
            m_bHeaderRead = true;
            return;
        }
        m_text.AddRecord(row.nBegin, row.nEnd);
        if (m_pRouter != nullptr) {
            RouteRecord(row);
        } else {
            CKTranRec& record = AddRecord(row);
            if (m_pOnRecord != nullptr)
                (*m_pOnRecord)(record);
        }
        m_progress.Step(m_strTask, ++m_nRecords);
    }

    void ReadHeader(const CCsvRow& row)
    {
        std::vector<std::string> written;
        written.reserve(row.cells.size());
        for (const CCsvCell& cell : row.cells)
            written.push_back(cell.strText);
        // A repeated name is known as a field of its own ("Phone_2", as
        // drafts name it) when the schema has that field or --map renames it.
        std::vector<std::string> names = ColumnIds(written);
        std::vector<bool> renamed(names.size(), false);
        Rename(row, names, renamed);
        std::unordered_map<std::string, size_t> columnsByName, columnsByLoadedName;
        columnsByName.reserve(row.cells.size());
        columnsByLoadedName.reserve(row.cells.size());
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const std::string& strName = written[i];
            const auto inserted = columnsByName.emplace(strName, i);
            if (!inserted.second && !renamed[i] && FindField(names[i]) == nullptr)
                Fail(row, i, "duplicate column '" + strName + "' (also column " +
                                 std::to_string(inserted.first->second + 1) + ")");
            const auto loaded = columnsByLoadedName.emplace(names[i], i);
            if (!loaded.second)
                Fail(row, i, "duplicate column '" + names[i] + "' (also column " +
                                 std::to_string(loaded.first->second + 1) + ", renamed by --map)");
            m_columns.push_back(ColumnFor(row, i, names[i]));
            if (m_columns.back().eKind == CColumn::eId)
                m_nIdColumn = i;
            else if (m_columns.back().eKind == CColumn::eDigest)
                m_nDigestColumn = i;
        }
        RefuseNoField(row, names);
        RefuseMissingCompared(row, names);
        WarnIgnored(row);
        m_pBuilder.reset(new CRowBuilder(m_columns, m_options.eFold));
        if (m_pRouter != nullptr)
            PlanKeys();
    }

    // The renames of the options, each of a column the header holds.
    void Rename(const CCsvRow& row, std::vector<std::string>& names, std::vector<bool>& renamed) const
    {
        for (const auto& rename : m_options.renames) {
            const auto it = std::find(names.begin(), names.end(), rename.first);
            if (it == names.end()) {
                const std::string strClosest = ClosestId(rename.first, names);
                Fail(row, 0,
                     "--map: no column '" + ShownCell(rename.first) + "' to rename" +
                         (strClosest.empty() ? std::string() : "; did you mean '" + ShownCell(strClosest) + "'?"));
            }
            renamed[static_cast<size_t>(it - names.begin())] = true;
            *it = rename.second;
        }
    }

    // A header that names no field of the schema would load only empty
    // records, which pair with nothing: the wrong delimiter, another letter
    // case, another program's column names.
    void RefuseNoField(const CCsvRow& row, const std::vector<std::string>& names) const
    {
        if (m_eFormat != EInputFormat::eCsv)
            return;
        bool bIgnored = false;
        for (const CColumn& column : m_columns) {
            if (column.eKind == CColumn::eField)
                return;
            bIgnored = bIgnored || column.eKind == CColumn::eIgnored;
        }
        if (bIgnored)
            Fail(row, 0, NoFieldMessage(names, m_schema));
    }

    void RefuseMissingCompared(const CCsvRow& row, const std::vector<std::string>& names) const
    {
        if (!m_options.bRequireCompared)
            return;
        const std::vector<bool> compared = ComparedFields(m_schema);
        for (size_t nField = 0; nField < compared.size(); ++nField) {
            const CFieldDef& field = m_schema.fields[nField];
            if (!compared[nField] || std::any_of(m_columns.begin(), m_columns.end(), [&field](const CColumn& column) {
                    return column.pField == &field;
                }))
                continue;
            const std::string strClosest = ClosestId(field.strId, names);
            Fail(row, 0, "--compare: no column '" + ShownCell(field.strId) + "'" +
                             (strClosest.empty() ? std::string() : "; did you mean '" + ShownCell(strClosest) + "'?"));
        }
    }

    // Columns the schema does not know are dropped with one warning for the
    // file; the built-in readers of address books and calendars give every
    // property they know, so there it is no news.
    void WarnIgnored(const CCsvRow& row) const
    {
        std::string strIgnored;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].eKind == CColumn::eIgnored)
                strIgnored += (strIgnored.empty() ? "'" : ", '") + ShownCell(row.cells[i].strText) + "'";
        if (!strIgnored.empty() && m_eFormat == EInputFormat::eCsv)
            std::fprintf(stderr, "ktran: warning: %s: ignoring columns not in the schema: %s (--strict refuses them)\n",
                         m_strFile.c_str(), strIgnored.c_str());
    }

    CColumn ColumnFor(const CCsvRow& row, size_t nColumn, const std::string& strName) const
    {
        CColumn column;
        if (strName == g_pszIdColumn) {
            column.eKind = CColumn::eId;
        } else if (strName == g_pszStatusColumn) {
            column.eKind = CColumn::eStatus;
        } else if (m_eFormat != EInputFormat::eCsv && ExportColumn(strName) != CColumn::eField) {
            column.eKind = ExportColumn(strName);
        } else if ((column.pField = FindField(strName)) == nullptr) {
            column.eKind = CColumn::eIgnored;
            column.strName = strName;
            if (!m_options.bStrict || m_eFormat != EInputFormat::eCsv)
                return column;
            std::string strKnown;
            for (const CFieldDef& field : m_schema.fields)
                strKnown += ", " + field.strId;
            Fail(row, nColumn, "unknown field '" + ShownCell(strName) + "' (expected one of _id, _status" + strKnown + ")");
        }
        return column;
    }

    const CFieldDef* FindField(const std::string& strId) const
    {
        const auto it = m_fieldsById.find(strId);
        return it == m_fieldsById.end() ? nullptr : it->second;
    }

    CKTranRec& AddRecord(const CCsvRow& row)
    {
        CheckCells(row);
        CKTranRec* pRecord = NewRecord(row);
        CLoadedRecord* pLoaded = StartLoaded(CDatabase::RecordId(*pRecord));
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].eKind == CColumn::eStatus)
                m_pBuilder->SetStatus(*pRecord, row, i, m_strFile);
            else if (m_columns[i].eKind == CColumn::eField)
                StoreField(*pRecord, *m_columns[i].pField, row.cells[i], Place(row, i), pLoaded);
        }
        if (pLoaded != nullptr) {
            pLoaded->nStatus = static_cast<int>(pRecord->GetRecordStatus());
            AddOthers(row, *pLoaded);
        }
        if (m_pIdentities != nullptr)
            m_pIdentities->push_back(IdentityOf(row));
        return *pRecord;
    }

    // A row has the header's cells; exports that end every row with a
    // delimiter get one more, empty, and a warning.
    void CheckCells(const CCsvRow& row)
    {
        if (row.cells.size() == m_columns.size())
            return;
        const bool bDelimiterEnd = EndsWithDelimiter(row);
        if (bDelimiterEnd && !m_options.bStrict) {
            ++m_nDelimiterEnds;
            return;
        }
        const size_t nFirstWrong = std::min(row.cells.size(), m_columns.size());
        Fail(row, nFirstWrong,
             "expected " + std::to_string(m_columns.size()) + " cells as in the header, got " +
                 std::to_string(row.cells.size()) +
                 (bDelimiterEnd ? " (the row ends with a delimiter; without --strict the empty cell after it "
                                  "is dropped)"
                                : ""));
    }

    // The routed half of AddRecord: everything that needs the rows in file
    // order (the cells counted, the id checked against every id before it,
    // the values kept as written, the identity), then the row handed on to
    // be built elsewhere.
    void RouteRecord(const CCsvRow& row)
    {
        CheckCells(row);
        size_t nIdColumn = 0;
        const std::string strId = PickId(row, nIdColumn);
        CheckId(row, nIdColumn, strId);
        // The router refuses a repeated id itself (RowRouting.h).
        if (CLoadedRecord* pLoaded = StartLoaded(strId)) {
            std::string strFolded;
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (m_columns[i].eKind == CColumn::eStatus && StatusOfCell(row.cells[i]) != 0)
                    pLoaded->nStatus = StatusOfCell(row.cells[i]);
                if (m_columns[i].eKind != CColumn::eField)
                    continue;
                const bool bFolded = FoldedCell(*m_columns[i].pField, row.cells[i], strFolded);
                NoteValue(*m_columns[i].pField, row.cells[i], strFolded, bFolded, pLoaded);
            }
            AddOthers(row, *pLoaded);
        }
        if (m_pIdentities != nullptr)
            m_pIdentities->push_back(IdentityOf(row));
        m_pRouter->Take(row, strId, nIdColumn, static_cast<size_t>(m_nRecords), m_nFile, KeyOfRow(row));
    }

    // The partition key of a row: its compared fields in schema order,
    // each as the database will hold it (folded when the load folds).
    std::uint64_t KeyOfRow(const CCsvRow& row)
    {
        std::uint64_t qwKey = CPartitionKeys::Start();
        const std::vector<size_t>& compared = m_pKeys->Compared();
        for (size_t j = 0; j < compared.size(); ++j) {
            const size_t nColumn = m_keyColumns[j];
            if (nColumn == g_nNoColumn) {
                qwKey = m_pKeys->MixText(qwKey, compared[j], false, std::string());
                continue;
            }
            const CFieldDef& field = *m_columns[nColumn].pField;
            const CCsvCell& cell = row.cells[nColumn];
            const bool bFolded = FoldedCell(field, cell, m_strKeyFolded);
            qwKey = m_pKeys->MixText(qwKey, compared[j], PresentCell(field, cell),
                                     bFolded ? m_strKeyFolded : cell.strText);
        }
        return CPartitionKeys::Finish(qwKey);
    }

    // For a router: the column of each compared field, in schema order.
    void PlanKeys()
    {
        m_pKeys.reset(new CPartitionKeys(m_schema));
        for (size_t nField : m_pKeys->Compared()) {
            size_t nColumn = g_nNoColumn;
            for (size_t i = 0; i < m_columns.size(); ++i)
                if (m_columns[i].eKind == CColumn::eField && m_columns[i].pField == &m_schema.fields[nField])
                    nColumn = i;
            m_keyColumns.push_back(nColumn);
        }
        m_pRouter->Begin(m_columns, m_files);
    }

    std::string IdentityOf(const CCsvRow& row) const
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].eKind == (m_eFormat == EInputFormat::eCsv ? CColumn::eId : CColumn::eIdentity))
                return row.cells[i].strText;
        return std::string();
    }

    // What no field holds, for diff: the columns the schema lacks (an
    // empty cell as no value), and the properties the reader of an address
    // book or calendar found no field for, by name.
    void AddOthers(const CCsvRow& row, CLoadedRecord& loaded) const
    {
        std::map<std::string, std::string> others;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const std::string& strText = row.cells[i].strText;
            if (m_columns[i].eKind == CColumn::eIgnored && !strText.empty())
                others[m_columns[i].strName] = strText;
            if (m_columns[i].eKind != CColumn::eOther)
                continue;
            // One normalised property per line, sorted, its name first.
            for (size_t nStart = 0; nStart < strText.size();) {
                size_t nEnd = strText.find('\n', nStart);
                if (nEnd == std::string::npos)
                    nEnd = strText.size();
                const std::string strLine = strText.substr(nStart, nEnd - nStart);
                std::string& strOther = others[strLine.substr(0, strLine.find_first_of(";:"))];
                strOther += (strOther.empty() ? "" : "\n") + strLine;
                nStart = nEnd + 1;
            }
        }
        for (auto& other : others)
            loaded.others.push_back(CLoadedOther{other.first, std::move(other.second)});
        // The record is complete: what the store keeps of it is packed.
        if (m_pStore != nullptr)
            m_pStore->Add(loaded);
    }

    // Whether the records' others (CLoadedRecord::others) are kept.
    bool KeepsOthers() const { return m_pValues != nullptr || (m_pStore != nullptr && m_pStore->KeepsOthers()); }

    // The record whose values are noted: a new one of pValues, or else the
    // store's own, which AddOthers packs.
    CLoadedRecord* StartLoaded(const std::string& strId)
    {
        if (m_pValues == nullptr && m_pStore != nullptr) {
            CLoadedRecord& loaded = m_pStore->Begin();
            loaded.strId = strId;
            return &loaded;
        }
        if (m_pValues == nullptr)
            return nullptr;
        m_pValues->emplace_back();
        m_pValues->back().strId = strId;
        m_pValues->back().values.resize(m_schema.fields.size());
        return &m_pValues->back();
    }

    void StoreField(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place,
                    CLoadedRecord* pLoaded)
    {
        std::string strFolded;
        bool bFolded = false;
        m_pBuilder->StoreField(record, field, cell, place, strFolded, bFolded);
        NoteValue(field, cell, strFolded, bFolded, pLoaded);
    }

    // An empty cell gives no value; only a string field takes a quoted ""
    // as one, the empty text.
    static bool PresentCell(const CFieldDef& field, const CCsvCell& cell)
    {
        return !(cell.bEmpty || (cell.strText.empty() && field.eType != KFT_STRING));
    }

    // The cell's text as the database will hold it, when the load folds it
    // into another: then strFolded receives it and the answer is true.
    bool FoldedCell(const CFieldDef& field, const CCsvCell& cell, std::string& strFolded) const
    {
        if (m_options.eFold == EFold::eNone || field.eType != KFT_STRING || cell.strText.empty())
            return false;
        strFolded = FoldText(cell.strText, m_options.eFold);
        return strFolded != cell.strText;
    }

    void NoteValue(const CFieldDef& field, const CCsvCell& cell, std::string& strFolded, bool bFolded,
                   CLoadedRecord* pLoaded) const
    {
        if (pLoaded == nullptr)
            return;
        CLoadedValue& value = pLoaded->values[static_cast<size_t>(&field - m_schema.fields.data())];
        value.bPresent = PresentCell(field, cell);
        value.strRaw = cell.strText;
        value.bFolded = bFolded;
        if (value.bFolded)
            value.strStored = std::move(strFolded);
    }

    CKTranRec* NewRecord(const CCsvRow& row)
    {
        size_t nColumn = 0;
        const std::string strId = PickId(row, nColumn);
        return NewRecord(row, nColumn, strId);
    }

    // The record's id, and the column that gives it (0 when none does).
    std::string PickId(const CCsvRow& row, size_t& nColumn) const
    {
        nColumn = 0;
        if (m_nIdColumn != g_nNoColumn && !row.cells[m_nIdColumn].strText.empty())
            return row.cells[nColumn = m_nIdColumn].strText;
        // A card or event without a UID: the digest of its content.
        if (m_nDigestColumn != g_nNoColumn && !row.cells[m_nDigestColumn].strText.empty())
            return row.cells[nColumn = m_nDigestColumn].strText;
        // Without an id of its own a record is named by its data row's
        // number, so that output joins back to the input and two runs agree.
        return std::to_string(m_nRecords + 1);
    }

    CKTranRec* NewRecord(const CCsvRow& row, size_t nColumn, const std::string& strId)
    {
        CheckId(row, nColumn, strId);
        if (m_pOnRecord != nullptr)
            KeepId(row, nColumn, strId);
        CKTranRec* pRecord = nullptr;
        if (m_db.Db().AddNew(strId.c_str(), pRecord) != KRC_OK)
            FailAddNew(row, nColumn, strId);
        m_recordLines.push_back(row.nLine);
        m_recordFiles.push_back(m_nFile);
        return pRecord;
    }

    // Records handed on may leave the database at once, and with them the
    // database's knowledge of their ids.
    void KeepId(const CCsvRow& row, size_t nColumn, const std::string& strId)
    {
        const size_t nFirst = m_ids.Add(strId);
        if (nFirst != CIdSet::g_nNone)
            FailDuplicate(row, nColumn, strId, nFirst);
    }

    // Record ids are keys: one record each, and printable on one line of
    // the tab-separated output. The database itself refuses an id it holds.
    void CheckId(const CCsvRow& row, size_t nColumn, const std::string& strId) const
    {
        for (char ch : strId)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                Fail(row, nColumn, "expected a record id without tabs, line breaks or other control characters");
    }

    [[noreturn]] void FailAddNew(const CCsvRow& row, size_t nColumn, const std::string& strId)
    {
        const size_t nFirst = GetLastKestError() == KERR_BAD_RECORD_ID ? OrdinalOfId(strId) : CIdSet::g_nNone;
        if (nFirst != CIdSet::g_nNone)
            FailDuplicate(row, nColumn, strId, nFirst);
        ThrowRefused(Place(row, nColumn).Where() + "adding a record");
    }

    // nFirst: the place in list order of the record that holds the id.
    [[noreturn]] void FailDuplicate(const CCsvRow& row, size_t nColumn, const std::string& strId,
                                    size_t nFirst) const
    {
        const size_t nFirstFile = m_recordFiles[nFirst];
        Fail(row, nColumn,
             DuplicateIdProblem(strId, m_recordLines[nFirst], nFirstFile != m_nFile ? &m_files[nFirstFile] : nullptr));
    }

    // The place in list order of the record that holds this id, or
    // CIdSet::g_nNone when none is found. Records that stay in the database
    // need no id index of the load's own beside the database's; the walk to
    // the record is made only on the way to an error.
    size_t OrdinalOfId(const std::string& strId)
    {
        CKTranRec* pHolder = nullptr;
        if (m_db.Db().GoToRecord(strId.c_str(), pHolder) != KRC_OK)
            return CIdSet::g_nNone;
        size_t nOrdinal = 0;
        CKTranRec* pRecord = nullptr;
        for (KRETURNCODE eMove = m_db.Db().MoveFirst(pRecord); eMove == KRC_OK && pRecord != pHolder;
             eMove = m_db.Db().MoveNext(pRecord))
            ++nOrdinal;
        return nOrdinal < m_recordLines.size() ? nOrdinal : CIdSet::g_nNone;
    }

    CPlace Place(const CCsvRow& row, size_t nColumn) const
    {
        return CPlace{m_strFile, row.nLine, static_cast<long>(nColumn) + 1};
    }

    [[noreturn]] void Fail(const CCsvRow& row, size_t nColumn, const std::string& strProblem) const
    {
        throw CKtranError(Place(row, nColumn).Where() + strProblem);
    }

    CDatabase& m_db;
    const CSchema& m_schema;
    const std::string& m_strPath;
    CProgress& m_progress;
    const CInputOptions& m_options;
    CLoadedRecords* m_pValues;
    CRecordStore* m_pStore = nullptr;
    const CRecordHandler* m_pOnRecord;
    std::unique_ptr<CRowBuilder> m_pBuilder;      // once the header is read
    std::unique_ptr<CPartitionKeys> m_pKeys;      // with a router
    std::vector<size_t> m_keyColumns;             // the column of each compared field, or g_nNoColumn
    std::string m_strKeyFolded;
    std::vector<std::string>* m_pIdentities;
    long* m_pnSkipped;
    CRowRouter* m_pRouter = nullptr;
    CRecordSkips m_skips;
    const EInputFormat m_eFormat;
    CTextKeeper m_text;   // with CLoadOptions::pText, the text of each file read
    const std::string m_strTask;
    bool m_bHeaderRead = false;
    std::vector<CColumn> m_columns;
    std::unordered_map<std::string, const CFieldDef*> m_fieldsById;
    std::vector<long> m_recordLines;     // the line of each record added, in list order
    std::vector<size_t> m_recordFiles;   // the file of each, by its place in m_files
    CIdSet m_ids;   // with records handed on: every id so far, numbered as m_recordLines
    size_t m_nIdColumn = g_nNoColumn;
    size_t m_nDigestColumn = g_nNoColumn;
    long m_nRecords = 0;
    long m_nDelimiterEnds = 0;        // rows with one empty cell after the last column
    std::vector<std::string> m_files; // the file, or the directory's files
    size_t m_nFile = 0;               // the one being read
    std::string m_strFile;            // its name, as messages give it
    CCsvRow m_named;                  // a row of a directory's file, named after it
};

} // namespace

void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options, const CLoadOptions& load)
{
    CRecordLoader(db, schema, strPath, progress, options, load).Load();
    progress.Clear();
}

void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options, CLoadedRecords* pValues)
{
    CLoadOptions load;
    load.pValues = pValues;
    LoadRecords(db, schema, strPath, progress, options, load);
}

CFileSource::CFileSource(const CSchema& schema, const std::string& strPath, const CInputOptions& input,
                         CProgress& progress, CLoadedRecords* pValues, std::string strTask)
    : m_schema(schema), m_strPath(strPath), m_input(input), m_progress(progress), m_pValues(pValues),
      m_strTask(std::move(strTask))
{
}

void CFileSource::Load(CDatabase& db, const CRecordHandler* pOnRecord)
{
    CLoadOptions load;
    load.pValues = m_pValues;
    load.pStore = m_pStore;
    load.pOnRecord = pOnRecord;
    load.strTask = m_strTask;
    load.pnSkipped = &m_nSkipped;
    LoadRecords(db, m_schema, m_strPath, m_progress, m_input, load);
}

void CFileSource::LoadIdentified(CDatabase& db, std::vector<std::string>& identities)
{
    identities.clear();
    CLoadOptions load;
    load.pValues = m_pValues;
    load.pStore = m_pStore;
    load.strTask = m_strTask;
    load.pnSkipped = &m_nSkipped;
    load.pIdentities = &identities;
    LoadRecords(db, m_schema, m_strPath, m_progress, m_input, load);
}

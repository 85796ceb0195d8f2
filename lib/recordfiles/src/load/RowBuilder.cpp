/*
 * Turns one parsed data row into a database record. Build adds the record under its id and has
 * Fill go through the column plan, which sends status cells to SetStatus and field cells to
 * StoreField, each with the place to name if the cell is bad. None of this changes the builder, so
 * a folded text is handed back in the caller's variables.
 */
#include "load/RowBuilder.h"

#include <cstdint>
#include <utility>

#include "kvUtil.h"
#include "recordfiles/Error.h"
#include "recordfiles/Values.h"
#include "text/TextFold.h"

namespace {

CPlace PlaceOf(const std::string& strFile, const CCsvRow& row, size_t nColumn)
{
    // Columns count from 0 in the row and from 1 in messages.
    return CPlace{strFile, row.nLine, static_cast<long>(nColumn) + 1};
}

} // namespace

std::string DuplicateIdProblem(const std::string& strId, long nFirstLine, const std::string* pstrOtherFile)
{
    return "duplicate record id '" + ShownCell(strId) + "' (also on line " + std::to_string(nFirstLine) +
           (pstrOtherFile != nullptr ? " of " + *pstrOtherFile : std::string()) + ")";
}

int StatusOfCell(const CCsvCell& cell)
{
    std::int32_t nStatus = 0;
    // A cell such as '7' parses but lies outside the range, and gives 0 just as text that does not
    // parse.
    if (cell.strText.empty() || !ParseInteger(cell.strText, nStatus) || nStatus < KRECSTATUS_1 ||
        nStatus > KRECSTATUS_4)
        return 0;
    return static_cast<int>(nStatus);
}

CRowBuilder::CRowBuilder(std::vector<CColumn> columns, EFold eFold) : m_columns(std::move(columns)), m_eFold(eFold) {}

CKTranRec& CRowBuilder::Build(CDatabase& db, const CCsvRow& row, const std::string& strId, size_t nIdColumn,
                              const std::string& strFile) const
{
    CKTranRec* pRecord = nullptr;
    if (db.Db().AddNew(strId.c_str(), pRecord) != KRC_OK)
        ThrowRefused(PlaceOf(strFile, row, nIdColumn).Where() + "adding a record");
    // The add comes first because Fill writes into the record it gives; a bad cell is thrown with
    // the record already added.
    Fill(*pRecord, row, strFile);
    return *pRecord;
}

void CRowBuilder::Fill(CKTranRec& record, const CCsvRow& row, const std::string& strFile) const
{
    std::string strFolded;
    bool bFolded = false;
    // Column i of the plan goes with cell i of the row, so the row needs a cell for each status or
    // field column. Other kinds are passed over.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].eKind == CColumn::eStatus)
            SetStatus(record, row, i, strFile);
        else if (m_columns[i].eKind == CColumn::eField)
            StoreField(record, *m_columns[i].pField, row.cells[i], PlaceOf(strFile, row, i), strFolded, bFolded);
    }
}

void CRowBuilder::StoreField(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place,
                             std::string& strFolded, bool& bFolded) const
{
    // At this point bFolded says only that folding is to be tried.
    bFolded = m_eFold != EFold::eNone && field.eType == KFT_STRING && !cell.strText.empty();
    if (!bFolded) {
        StoreCell(record, field, cell, place);
        return;
    }
    CCsvCell folded;
    folded.strText = FoldText(cell.strText, m_eFold);
    folded.bEmpty = cell.bEmpty;
    StoreCell(record, field, folded, place);
    // From here it says whether folding altered the text; if not, strFolded is left as it was.
    bFolded = folded.strText != cell.strText;
    if (bFolded)
        strFolded = std::move(folded.strText);
}

void CRowBuilder::SetStatus(CKTranRec& record, const CCsvRow& row, size_t nColumn, const std::string& strFile) const
{
    const CCsvCell& cell = row.cells[nColumn];
    // Tested first because StatusOfCell gives 0 for an empty cell too, which would be thrown below
    // as a bad status.
    if (cell.strText.empty())
        return;
    const int nStatus = StatusOfCell(cell);
    if (nStatus == 0)
        throw CKtranError(PlaceOf(strFile, row, nColumn).Where() + "expected a record status from 1 to 4, got '" +
                          ShownCell(cell.strText) + "'");
    if (record.SetRecordStatus(static_cast<KRECORDSTATUS>(nStatus)) != KRC_OK)
        ThrowRefused(PlaceOf(strFile, row, nColumn).Where() + "setting the record status");
}

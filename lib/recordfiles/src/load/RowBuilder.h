// The record of one data row, built into a database: added under its id,
// with the status and every field's cell the row gives, parsed by type.
#ifndef RECORDFILES_LOAD_ROWBUILDER_H
#define RECORDFILES_LOAD_ROWBUILDER_H

#include <string>
#include <vector>

#include "load/Columns.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Load.h"

class CRowBuilder {
public:
    // The plan is copied; the schema its columns point into must outlive
    // the builder.
    CRowBuilder(std::vector<CColumn> columns, EFold eFold);

    // Adds the record and fills it; the database's cursor stands on it.
    // Throws CKtranError naming strFile, the row's line and the column for
    // a cell that does not parse, a bad status, or a refusal of the
    // database (nIdColumn is the column a refused add names). Const: one
    // builder serves any number of threads, each with databases of its own.
    CKTranRec& Build(CDatabase& db, const CCsvRow& row, const std::string& strId, size_t nIdColumn,
                     const std::string& strFile) const;

    // The status and fields of a record already added.
    void Fill(CKTranRec& record, const CCsvRow& row, const std::string& strFile) const;

    // The cell stored into the record's field, folded first when the load
    // folds strings; strFolded receives the folded text when bFolded comes
    // back true.
    void StoreField(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place,
                    std::string& strFolded, bool& bFolded) const;

    // The row's status cell (nColumn) set as the record's status; an empty
    // cell leaves the record's.
    void SetStatus(CKTranRec& record, const CCsvRow& row, size_t nColumn, const std::string& strFile) const;

private:

    std::vector<CColumn> m_columns;
    EFold m_eFold;
};

// What a repeated record id is told with, after its place: the line of the
// record that has it already, and that record's file when it is another
// (pstrOtherFile, else null).
std::string DuplicateIdProblem(const std::string& strId, long nFirstLine, const std::string* pstrOtherFile);

// The status a row's _status cell gives: 0 when the cell is empty or is
// not a status from 1 to 4 (the build refuses the latter).
int StatusOfCell(const CCsvCell& cell);

#endif

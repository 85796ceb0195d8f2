// Rows from Python: a dict keyed by field id (with the optional "_id" and
// "_status" of the CSV format) or a tuple in schema order, turned into the
// values of one new record.
#ifndef KTRANDB_PY_ROWS_H
#define KTRANDB_PY_ROWS_H

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>

#include "FieldValue.h"
#include "KTranDB.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// Field ids to their place in the schema. Rows of dicts usually share their
// key objects, so the objects last seen are remembered and compared by
// identity before any text is hashed. Holds Python objects: use and release
// it with the interpreter lock held.
class CFieldIndex {
public:
    static constexpr int g_nUnknown = -1;
    static constexpr int g_nIdColumn = -2;
    static constexpr int g_nStatusColumn = -3;

    explicit CFieldIndex(const CSchema& schema);

    // The field's place, or one of the negative constants above.
    int Find(const std::string& strId) const;
    int FindKey(pybind11::handle key);

private:
    std::unordered_map<std::string, int> m_places;
    std::vector<std::pair<pybind11::object, int>> m_recentKeys;
};

// One row, its values packed one after another in schema order: pairing
// holds every row of both lists at once, and a vector of values per row
// would take several times the room of the data.
struct CRow {
    bool bHasId = false;
    std::string strId;
    std::int32_t nStatus = 0;            // 0 when the row gives none
    std::string strValues;               // see PackValues

    // Packs one value per field, in schema order.
    void PackValues(const std::vector<CFieldValue>& values);
    // Calls onValue(field index, value) for each packed value.
    template <class TOnValue>
    void ForEachValue(TOnValue onValue) const;
};

// A record id given by Python: a str without NUL characters. Raises
// TypeError for any other object and ValueError ("record id: ...") for a
// str that is no UTF-8 text (a lone surrogate) or holds a NUL.
std::string RecordIdFromPython(pybind11::handle id, const CValueOrigin& origin);
// The UTF-8 text of a str; false, with the encoder's error set, for a str
// with a lone surrogate.
bool RecordIdText(pybind11::handle id, std::string& strId);

// The next packed value at nPos, which moves past it.
CFieldValue UnpackValue(const std::string& strPacked, size_t& nPos);

template <class TOnValue>
void CRow::ForEachValue(TOnValue onValue) const
{
    size_t nPos = 0;
    for (size_t i = 0; nPos < strValues.size(); ++i)
        onValue(i, UnpackValue(strValues, nPos));
}

// Reads one row; raises TypeError or ValueError (naming the row through
// origin) for what the schema does not take, NotFoundError for a key that
// is no field. With pLoaded, also gives each value as a data file would
// write it (its id is left to the caller), for ktran diff's comparisons.
CRow RowFromPython(pybind11::handle row, const CSchema& schema, CFieldIndex& index, const CValueOrigin& origin,
                   CLoadedRecord* pLoaded = nullptr);

// Adding a row's record to the database: the record with the row's id (or a
// generated one), then its status and values. Need no Python; throw
// CRefusal when the database refuses.
CKTranRec* NewRecord(CKTranDB& db, const CRow& row);
void FillRecord(CKTranRec& record, const CSchema& schema, const CRow& row);
inline CKTranRec* AddRow(CKTranDB& db, const CSchema& schema, const CRow& row)
{
    CKTranRec* pRecord = NewRecord(db, row);
    FillRecord(*pRecord, schema, row);
    return pRecord;
}

#endif

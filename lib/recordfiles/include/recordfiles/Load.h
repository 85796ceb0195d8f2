// Filling databases from data files: one open database built from a schema,
// the values of each record as its file wrote them, the loader, and the
// progress line of long loads.
#ifndef RECORDFILES_LOAD_H
#define RECORDFILES_LOAD_H

#include <functional>
#include <string>
#include <vector>

#include "KTranDB.h"
#include "recordfiles/Input.h"
#include "recordfiles/RecordText.h"
#include "recordfiles/Schema.h"

// One open database built from a schema, released when it goes out of
// scope. Throws CKtranError when the module refuses the schema.
class CDatabase {
public:
    // A database with a map of its own, holding the schema's fields in the
    // order of the schema file.
    explicit CDatabase(const CSchema& schema);
    // A database on the field map of another; it must be released before
    // that other one, whose map it uses.
    CDatabase(const CSchema& schema, CDatabase& owner);
    ~CDatabase();

    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // The module's database; it lives as long as this object.
    CKTranDB& Db() { return *m_pDB; }

    // The id of one of this database's records.
    static std::string RecordId(CKTranRec& record);

private:
    CKTranDB* m_pDB = nullptr;
};

// The values of each record as its data file gave them, kept beside the
// database by the callers that show values (diff, explanations, the JSON
// walk and dump): the module holds only what it compares, and under --fold
// it holds the folded text, while users want to see what they wrote.
struct CLoadedValue {
    bool bPresent = false;   // an empty cell gives no value
    std::string strRaw;      // the cell as written
    bool bFolded = false;    // strStored differs from strRaw
    std::string strStored;   // the text the database holds, when folded

    const std::string& Stored() const { return bFolded ? strStored : strRaw; }
};

// What a record carries that no field of the schema holds, compared by diff
// as text: a property of a card or event (strName "X-SKYPE", or
// "VALARM/TRIGGER" inside a component of an event; strText its normalised
// lines, sorted, one per line), or a CSV column the schema lacks (the
// column's name and its cell as written).
struct CLoadedOther {
    std::string strName;
    std::string strText;
};

struct CLoadedRecord {
    std::string strId;
    int nStatus = 1;
    std::vector<CLoadedValue> values;   // one per schema field, in schema order
    std::vector<CLoadedOther> others;   // sorted by name, one per name
};

// The records of one file in list order, which is file order.
using CLoadedRecords = std::vector<CLoadedRecord>;

// Progress of long runs on stderr: shown on a terminal only, so that logs
// and pipelines never get half-drawn lines.
class CProgress {
public:
    // Shown only when bShow; callers pass whether stderr is a terminal.
    explicit CProgress(bool bShow);
    // Clears the line.
    ~CProgress();

    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    // Counts one more item of the task; every 10000th item redraws the line
    // "task: N records" (with nTotal: "task: N of TOTAL records").
    void Step(const std::string& strTask, long nDone, long nTotal = -1);
    // Wipes the line, so that what follows on stderr starts clean.
    void Clear();

private:
    bool m_bShow;
    size_t m_nDrawn = 0;   // length of the line on screen
};

using CRecordHandler = std::function<void(CKTranRec& record)>;

// The library's own: has each record built elsewhere than in the load's
// database (the threaded pairing).
class CRowRouter;

// The values as written, packed (recordfiles/RecordStore.h).
class CRecordStore;

// What a load does beside filling the database.
struct CLoadOptions {
    // When given, receives the values of each record as written.
    CLoadedRecords* pValues = nullptr;
    // When given, receives them too, packed: for callers that hold a whole
    // file of them.
    CRecordStore* pStore = nullptr;
    // When given, each record is handed to it as soon as its values and
    // status are stored, before the next row is read; it may delete the
    // record again (the cursor stands on it). The loader then keeps the ids
    // itself, so that a duplicate id is refused all the same.
    const CRecordHandler* pOnRecord = nullptr;
    // The task the progress line names; "loading PATH" when empty.
    std::string strTask;
    // When given, receives the identity of each record in list order: a
    // card's or event's id, its UID or without one the digest of its
    // content (for the first record of a file that gives it; a later one
    // has none), a CSV row's _id cell; empty for a record without one (a CSV
    // row without an _id cell).
    std::vector<std::string>* pIdentities = nullptr;
    // When given, receives the number of records an address book or
    // calendar held that could not be read and were left out, each with one
    // warning on stderr (with CInputOptions::bStrict the first refuses the
    // file instead).
    long* pnSkipped = nullptr;
    // When given, receives the text of the file (of each file of a
    // directory) cut into segments, one per record added, in load order,
    // and the bytes between them (recordfiles/RecordText.h), so that the
    // file can be written back byte for byte. Null: nothing is kept.
    CRecordText* pText = nullptr;
    // The library's own: when given, the load checks each row and keeps
    // its values and identity as above, but hands the row to the router
    // instead of adding a record to the database (pOnRecord is not called).
    CRowRouter* pRouter = nullptr;
};

// Adds one record per data row of the file (CSV, vCard or iCalendar, as
// options, the extension or the first line say; "-" is stdin), in file
// order, its text first converted to UTF-8 (CInputOptions::strEncoding). A
// directory adds the records of every .vcf or every .ics file in it, in
// name order; a record without a UID there is named after its file (the
// name without its extension, and "/N" after it for the file's N-th record
// from the second on), and messages name the file in the directory. The header
// names the columns: field ids of the schema, and optionally "_id" (the
// record id; the data row's number, 1, 2, ..., when the column is absent or
// the cell empty) and "_status" (1 to 4). Columns the schema does not know
// are ignored with a warning, or refused with options.bStrict; so is the
// empty cell after the last column of a CSV row that ends with a
// delimiter, as some exports end every row (one warning per file counts
// them). Throws CKtranError, naming file, line and column, for anything
// the file gets wrong. String values are folded by options.eFold before
// they are stored.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options, const CLoadOptions& load);

// The same, with pValues receiving the values of each record as written.
void LoadRecords(CDatabase& db, const CSchema& schema, const std::string& strPath, CProgress& progress,
                 const CInputOptions& options = CInputOptions(), CLoadedRecords* pValues = nullptr);

// Where the records of one database come from: a data file, rows a caller
// already holds, anything that can fill a database record by record. The
// pairing of two sources (recordfiles/Pairing.h) is written against it.
class CRecordSource {
public:
    virtual ~CRecordSource() = default;

    // Adds the source's records to db, in the source's order, each with its
    // values and status; db must be open and hold the source's schema.
    //
    // With pOnRecord, each record is handed to it as soon as it is stored
    // and before the next one is added. The handler may delete the record
    // again (the database's cursor stands on it): the source never touches
    // a record once handed over, and refuses a record id it has given
    // before itself, since the database may no longer hold the first.
    //
    // On failure it throws, leaving in db what it added so far. What it
    // throws is the source's own (CKtranError for the library's sources),
    // and so is what it makes of an exception from the handler: the
    // library's sources let it pass unchanged.
    virtual void Load(CDatabase& db, const CRecordHandler* pOnRecord) = 0;

    // The records the last Load that succeeded left out because they could
    // not be read (CLoadOptions::pnSkipped); 0 for a source that leaves
    // none out.
    virtual long Skipped() const { return 0; }

    // Load without a handler, also giving the identity of each record added,
    // in the source's order (CLoadOptions::pIdentities), for pairing by
    // identity. The default knows no identities and gives none: its records
    // pair by content only.
    virtual void LoadIdentified(CDatabase& db, std::vector<std::string>& identities)
    {
        identities.clear();
        Load(db, nullptr);
    }
};

// A data file as a record source, read as LoadRecords reads it. Everything
// given is kept by reference and must outlive the source: the progress line
// is shared with whatever else the caller reports on it, and pValues, when
// given, receives the values of each record as written.
class CFileSource : public CRecordSource {
public:
    // strTask names the load on the progress line; "loading PATH" when
    // empty.
    CFileSource(const CSchema& schema, const std::string& strPath, const CInputOptions& input, CProgress& progress,
                CLoadedRecords* pValues = nullptr, std::string strTask = std::string());

    // LoadRecords with the handler; throws CKtranError as it does.
    void Load(CDatabase& db, const CRecordHandler* pOnRecord) override;

    // The cards or events of the file that could not be read.
    long Skipped() const override { return m_nSkipped; }

    // LoadRecords with CLoadOptions::pIdentities.
    void LoadIdentified(CDatabase& db, std::vector<std::string>& identities) override;

    // Every load from here on also packs the values of each record into
    // the store (CLoadOptions::pStore), which must outlive the source.
    void KeepIn(CRecordStore* pStore) { m_pStore = pStore; }

private:
    const CSchema& m_schema;
    const std::string& m_strPath;
    const CInputOptions& m_input;
    CProgress& m_progress;
    CLoadedRecords* m_pValues;
    CRecordStore* m_pStore = nullptr;
    std::string m_strTask;
    long m_nSkipped = 0;
};

#endif

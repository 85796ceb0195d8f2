// Pairing two sets of records: each record of B asked for its twin in A
// through the module's GetMatchingRecord, the step that pair and diff share,
// whether the records come from files or from a caller's own rows.
#ifndef RECORDFILES_PAIRING_H
#define RECORDFILES_PAIRING_H

#include <cstddef>
#include <string>
#include <vector>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// One record of B and what it paired with.
struct CPair {
    std::string strB;
    std::string strA;   // the matching record of A
    size_t nA = 0;      // its place in A's order, from 0 (which is file order for a file), when paired
    bool bPaired = false;
    bool bByIdentity = false;   // paired by identity, not by the module's content matching
    std::string strClosestJson;   // under --explain, for the json format: why it has no twin
};

struct CPairing {
    std::vector<CPair> pairs;   // one per record of B, in B's order
    long nRecordsA = 0;
    long nRecordsB = 0;
    long nClaimedTwice = 0;            // records of A that more than one record of B pairs with
    long nSkippedA = 0;                // records the sources left out as unreadable (CRecordSource::Skipped)
    long nSkippedB = 0;
    std::vector<std::string> unpairedA;   // A's records no record of B pairs with, in A's order (bListUnpairedA)
};

// The pairing loop. Builds a database on the schema and has sourceA fill it
// whole; then a second database on the first one's field map, which
// sourceB fills record by record: each record of B is paired as soon as it
// is handed over, and deleted again, so that B is never held whole (a
// source of B must therefore refuse a repeated record id itself, as
// CRecordSource says). The first twin in A's order wins; the records of A
// that more than one record of B pairs with are counted, and with
// bListUnpairedA those no record of B pairs with are listed.
//
// The databases are the loop's own and are released before it returns or
// throws; the sources are only asked to fill them (A's records carry their
// place in A's order in their user data while the loop runs, for the
// loop's own use). A source's exceptions, of whatever type, pass through
// unchanged; the loop's own failures (the module refusing to create a
// database, to pair or to release a record) are CKtranErrors.
//
// With bByIdentity, records that carry the same identity
// (CRecordSource::LoadIdentified) pair by it first: both sources are then
// loaded whole, each record of B with an identity that a record of A also
// carries pairs with that record, and A's records so taken are deleted
// from A's database before the records of B left over are paired by the
// module's content matching as above.
CPairing PairSources(const CSchema& schema, CRecordSource& sourceA, CRecordSource& sourceB,
                     bool bListUnpairedA = false, bool bByIdentity = false);

// How pair and diff pair: eAuto by identity for address books and
// calendars, by content alone for CSV; eIdentity (--by-id) by identity for
// every format; eContent (--by-content) by content alone.
enum class EPairBy { eAuto, eIdentity, eContent };

// Whether records pair by identity first, for A's format.
bool PairsByIdentity(EPairBy ePairBy, EInputFormat eFormatA);

// For each pair, in B's order, the place in A's order of its twin, or -1
// when it has none: the twins DiffRecords takes.
std::vector<long> TwinsOf(const CPairing& pairing);

struct CPairRequest {
    const CSchema& schema;
    const std::string& strPathA;
    const std::string& strPathB;
    const CInputOptions& input;   // A's, and B's unless pInputB gives B's own
    bool bShowProgress = false;
    bool bListUnpairedA = false;
    bool bByIdentity = false;             // PairSources' bByIdentity
    CLoadedRecords* pValuesA = nullptr;   // when given, receive the values as written
    CLoadedRecords* pValuesB = nullptr;
    CRecordStore* pStoreA = nullptr;      // when given, receive them packed (CLoadOptions::pStore)
    CRecordStore* pStoreB = nullptr;
    // Partitions paired side by side, each on a thread of its own; the
    // answer is the same for every number. 1 (or 0) pairs on the calling
    // thread alone.
    size_t nThreads = 1;
    // B's input options when they are not A's (renames of its own side).
    const CInputOptions* pInputB = nullptr;

    const CInputOptions& InputB() const { return pInputB != nullptr ? *pInputB : input; }
};

// PairSources over the two data files: A loaded whole, then each record of
// B paired as it is read and let go. With nThreads above 1 the records are
// split by their partition key (recordfiles/Partition.h) into that many
// partitions, read and checked on the calling thread and built, paired and
// released on a thread per partition; pairs, counts, values, messages and
// the first failure are what one thread gives. Throws CKtranError for anything either
// file gets wrong and for a refusal of the database.
CPairing PairFiles(const CPairRequest& request);

// The cores this process may run on (its affinity mask), at least 1: the
// default number of threads for CPairRequest::nThreads.
size_t AvailableCores();

// "4 records", "1 record".
std::string Counted(long nCount, const char* pszNoun);

#endif

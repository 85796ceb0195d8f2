// Duplicates inside one set of records: each record, in the source's order,
// asked for its twin among the records before it through the module's
// GetMatchingRecord, so that every group of duplicates is led by its first
// record. The module decides what is equal, exactly as it decides a twin
// in pairing (recordfiles/Pairing.h).
#ifndef RECORDFILES_DEDUPE_H
#define RECORDFILES_DEDUPE_H

#include <string>
#include <vector>

#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// One record and the group it belongs to. Places are in the source's order
// (file order for a file), from 0.
struct CDedupeRecord {
    std::string strId;
    // The first record of its group, or -1 for a record that is the first
    // of its group (alone or not).
    long nLeader = -1;
    // The earlier record it was found equal to: the first record before it
    // with its identity, else the database's first match before it; -1
    // exactly when nLeader is. It differs from nLeader along a chain (below).
    long nTwin = -1;
    bool bByIdentity = false;   // nTwin holds its identity; otherwise the database found them equal
};

struct CDedupe {
    std::vector<CDedupeRecord> records;   // one per record, in the source's order
    long nGroups = 0;                     // records that lead at least one other
    long nDuplicates = 0;                 // records with a leader
    long nSkipped = 0;                    // records the source left out as unreadable (CRecordSource::Skipped)
};

// Loads the source whole into a database of its own on the schema, then
// asks for each record, in the source's order, its twin among the records
// before it: the first record in list order that GetMatchingRecord finds
// equal to it, taken when it comes before the record (a record is not
// skipped by the search, and a record that equals nothing before it but
// something after it leads; the later one finds it in turn). One query per
// record, against the index the module keeps, so the cost is that of
// pairing the source against itself.
//
// A record's leader is its twin's leader, or the twin itself when that one
// leads: groups are chains of twins, each led by its first record. The
// module's equality is not transitive (a null string equals "", and "" the
// stripped-empty "--", but null does not equal "--"), so a member of a
// group is equal to its twin, not necessarily to its leader; no record is
// ever in two groups.
//
// With bByIdentity, a record whose identity (CRecordSource::LoadIdentified)
// an earlier record also carries takes the first such record as its twin
// before content is looked at. The identity of a record that the source
// gave none is the identity it would have claimed, when its id is one an
// earlier record's identity with "#N" after it: the readers of address
// books and calendars give a second card or event with the UID (or the
// digest) of an earlier one the id "UID#2", "UID#3", ... and no identity.
//
// The database is the function's own and released before it returns or
// throws. A source's exceptions pass through unchanged; the module's
// refusals are CKtranErrors. With pProgress, the search for twins is shown
// on it ("finding duplicates: N of TOTAL records") and the line cleared at
// the end.
CDedupe DedupeSource(const CSchema& schema, CRecordSource& source, bool bByIdentity = false,
                     CProgress* pProgress = nullptr);

struct CDedupeRequest {
    const CSchema& schema;
    const std::string& strPath;
    const CInputOptions& input;
    bool bShowProgress = false;
    bool bByIdentity = false;           // DedupeSource's
    CLoadedRecords* pValues = nullptr;  // when given, receives the values as written, in the same order
};

// DedupeSource over a data file, read as LoadRecords reads it. Throws
// CKtranError for anything the file gets wrong and for a refusal of the
// database.
CDedupe DedupeFile(const CDedupeRequest& request);

#endif

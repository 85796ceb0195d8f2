// Loading in two halves, for work split across threads: the loader reads
// and checks each data row in file order (its cells, its id, the values
// kept as written) and hands it to a router, which has the record built
// elsewhere (load/RowBuilder.h) and later.
#ifndef RECORDFILES_LOAD_ROWROUTING_H
#define RECORDFILES_LOAD_ROWROUTING_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "load/Columns.h"
#include "recordfiles/Input.h"

class CRowRouter {
public:
    virtual ~CRowRouter() = default;

    // Once per load, when the header is read: the plan of every row that
    // follows, and the files the load reads (one, or a directory's), which
    // rows name by their place. Both are copied if kept.
    virtual void Begin(const std::vector<CColumn>& columns, const std::vector<std::string>& files) = 0;

    // One data row that passed the loader's checks, the nOrdinal-th record
    // of the load (from 0): its record id, the column that gave it (the
    // place a refusal to add it names), the file it is in, and its
    // partition key (recordfiles/Partition.h). The row is the reader's and
    // is gone after the call. The id has passed the loader's own checks but
    // for one: the router must refuse an id an earlier row of the load gave
    // (DuplicateIdProblem in load/RowBuilder.h), as if before the row's
    // cells were stored.
    virtual void Take(const CCsvRow& row, const std::string& strId, size_t nIdColumn, size_t nOrdinal, size_t nFile,
                      std::uint64_t qwKey) = 0;
};

#endif

// A CSV file read on a thread of its own: the rows are parsed there and
// handed over in batches, so that the calling thread only checks and
// routes them. For the threaded pairing, whose reading thread is its
// bottleneck.
#ifndef RECORDFILES_LOAD_PIPEDCSV_H
#define RECORDFILES_LOAD_PIPEDCSV_H

#include <string>

#include "recordfiles/Input.h"

// ReadCsvInput(strPath, onRow, options), with the same rows in the same
// order handed to onRow on the calling thread, and the same failure after
// the same rows: what the reading throws is rethrown once every row before
// it has been handed over; what onRow throws stops the reading and passes
// through. Returns false, having read nothing, when no thread can be
// started (the caller may then read on its own thread).
bool ReadCsvPiped(const std::string& strPath, const CsvRowHandler& onRow, const CInputOptions& options);

#endif

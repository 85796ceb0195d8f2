// ktran dedupe --keep first / --merge: the file written back without its
// duplicates, in its own format.
#ifndef KTRAN_DEDUPE_WRITE_H
#define KTRAN_DEDUPE_WRITE_H

#include <string>

#include "recordfiles/Dedupe.h"
#include "recordfiles/Input.h"
#include "recordfiles/Schema.h"

enum class EDedupeWrite {
    eKeepFirst,   // --keep first: each group's leader as it was read, its duplicates left out
    eMerge        // --merge: each group folded into its leader
};

// Writes the data file strInputPath (a file or a directory, read with
// input, as the dedupe read it) without its duplicates, to strOutputPath:
// stdout for an empty name or "-", else the file -o names (through
// RedirectOutput and WriteStdout of Output.h, so that a run that fails
// leaves it as it was). dedupe is what DedupeFile found for that very file
// with that schema: one entry per record in load order (file order; for a
// directory, the files in name order), each with its place's nLeader (-1
// for a record that is the first of its group, alone or not, and is kept)
// and its id. Records the load left out as unreadable have no entry
// (dedupe.nSkipped counts them). With eMerge, what is dropped from the
// group's other records is listed on stderr unless bQuiet. The caller has
// refused an output that is the input. Throws CKtranError when the file
// cannot be read again or written back.
void WriteDeduped(const std::string& strInputPath, const CInputOptions& input, const CSchema& schema,
                  const CDedupe& dedupe, EDedupeWrite eMode, const std::string& strOutputPath, bool bQuiet);

#endif

// The pairing loop on several threads, with the same answer as on one.
//
// Every record goes to the partition of its partition key
// (recordfiles/Partition.h), and every partition is a pair of databases of
// its own on a thread of its own. A record of B can only be equal to
// records of A in its own partition, and each partition holds its records
// of A in A's order, so the module's GetMatchingRecord, asked in B's
// partition alone, gives the twin the whole of A would give. The reading
// and checking of rows stays on the calling thread, in file order, so
// every message is the one the one-thread loop gives; building, matching
// and releasing records is spread over the partitions. Pairs come back in
// B's order.
#ifndef RECORDFILES_PAIR_THREADEDPAIRING_H
#define RECORDFILES_PAIR_THREADEDPAIRING_H

#include <cstddef>

#include "recordfiles/Pairing.h"

// PairFiles with nThreads partitions (at least 2). Throws what PairFiles
// throws, for the first failure in the order the one-thread loop meets them.
CPairing PairFilesThreaded(const CPairRequest& request, size_t nThreads);

#endif

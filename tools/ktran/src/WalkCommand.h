// ktran walk.
// Each subcommand loads what it needs, does its work, and returns its
// standard output as text, so that nothing reaches stdout unless the whole
// run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_WALK_COMMAND_H
#define KTRAN_WALK_COMMAND_H

#include <string>

#include "SchemaOptions.h"

struct CWalkOptions {
    CSchemaOptions schema;
    std::string strPath;
    bool bSort = false;
    bool bJson = false;   // one object per record instead of its id
};

// The record ids in the status-ordered walk, one per line; with bJson one
// object per line: id, status, the sort key when the walk sorts the record's
// group, and the field values.
std::string RunWalk(const CWalkOptions& options);

#endif

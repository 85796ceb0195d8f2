// ktran dump.
// Each subcommand loads what it needs, does its work, and returns its
// standard output as text, so that nothing reaches stdout unless the whole
// run succeeds. Failures are thrown as CKtranError.
#ifndef KTRAN_DUMP_COMMAND_H
#define KTRAN_DUMP_COMMAND_H

#include <string>

#include "SchemaOptions.h"

struct CDumpOptions {
    CSchemaOptions schema;
    std::string strPath;
    int nRecords = -1;
    int nFields = -1;
    std::string strOutput;   // where the dump goes; stdout when empty
    bool bJson = false;      // one object per record instead of the database's dump
};

// The database dump. It is the one output written as it is made: the
// module hands it line by line to the logging hook, which prints it to
// stdout, and nothing can fail once the dump has started.
// With bJson it is the tool's own: one object per record in list order
// (id, status, field values), returned like the other outputs.
void RunDump(const CDumpOptions& options);

#endif

// Where a subcommand's standard output goes: stdout, or the file -o names.
// A file is never left half written: the output goes to a new temporary
// file in the same folder, which takes the file's place only once the run
// has succeeded and all of it is on disk. Until then the file is as it was,
// and a run that fails leaves no temporary file behind.
#ifndef KTRAN_OUTPUT_H
#define KTRAN_OUTPUT_H

#include <string>

// Sends stdout to the file from here on; nothing happens for an empty name
// or "-", nor on a second call. A regular file (through any symbolic link),
// or a name that does not exist yet, is written through a temporary file
// beside it; anything else, such as a device, a pipe or a symbolic link to
// nothing, is written directly. Throws CKtranError when the file cannot be
// created.
void RedirectOutput(const std::string& strPath);

// Writes the text to stdout; throws CKtranError when the write fails.
void WriteStdout(const std::string& strText);

// For a writer that must not throw (the module's logging hook): its write
// to stdout failed with nErrno. The first such failure is kept, and
// FinishOutput reports it.
void KeepOutputFailure(int nErrno) noexcept;

// Ends the output of a run that has succeeded: flushes stdout and, for a
// temporary file, syncs it to disk, closes it and renames it over the file.
// Throws CKtranError when any of it fails; the temporary file is then
// removed and the file as it was. Once it has succeeded, later calls only
// flush stdout again.
void FinishOutput();

// Removes the temporary file of a run that failed, with stdout back where
// it was; nothing happens when there is none.
void DiscardOutput() noexcept;

// Whether writing the output to strOutput would replace the data or schema
// file strInput, or put a file into the folder strInput, which is read as
// one data set: the same file or folder by device and inode where both
// exist, else the same normalised path. Never for stdin ("-"), for an empty
// name, nor for an output that is a device or a pipe, which is written
// without replacing anything.
bool OutputIsInput(const std::string& strOutput, const std::string& strInput);

#endif

#pragma once
// How our tools meet the disk. Every output is written through AtomicFile
// (replaced whole or not at all); besides:
// - ToolStartUp, first thing in main: the file-size signal (SIGXFSZ) is
//   ignored, so a file-size limit (ulimit -f) fails the write with EFBIG:
//   the tool says "<file>: cannot write: File too large" and exits 1, as on
//   a full disk, and keeps the previous file, instead of dying of the
//   signal without a word.
// - RemoveToolLeftovers, once the outputs are known and before any is
//   written: the named temporary files (".<name>.XXXXXX") that an earlier
//   run, killed while it put its outputs in place, left beside them go
//   (AtomicFile::RemoveLeftovers; other names are never touched).
// - WriteToolOutputs: the files of one run written as a set. Every file is
//   written into its temporary file first (unnamed where the file system
//   offers it, so a kill meanwhile leaves nothing); then all are flushed and
//   named; only then does each replace its target. A failure before that
//   keeps every previous file and leaves nothing behind.
// - FlushToolStandardOutput: for tools whose output is a listing: a failed
//   write of the standard output is said ("<tool>: cannot write the
//   standard output: <reason>") and fails the run.
#include <cstddef>
#include <string>
#include <vector>

void ToolStartUp();

void RemoveToolLeftovers(const std::vector<std::string>& outputs);

struct ToolOutputFile {
  std::string path;
  const void* data;
  size_t size;
};
// False with the first failure's message ("<file>: <what>: <reason>").
bool WriteToolOutputs(const std::vector<ToolOutputFile>& files, std::string& error);

bool FlushToolStandardOutput(const char* tool);

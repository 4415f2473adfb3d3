#pragma once
// Outside programs of the host's tools: runners, the capture of a program's
// output, the version-control queries and a binary writer whose output an
// outside compressor packs.
//
// Programs run from an argument vector (posix_spawnp: the program is looked
// up in PATH, no shell sees any word), in the process's own folder, with the
// standard input closed. A program that cannot be started gives -1; one that
// ran gives its exit code (128 + the signal number when a signal ended it).
//
// RunCaptured reads the program's standard output and standard error while
// it runs (both pipes drained in one poll loop), so output of any size
// arrives whole and the program never blocks on a full pipe; each stream is
// then cut into lines (SplitLines).
//
// Version control (svn by default, SetSvnPath): SvnStatus asks "status" for
// one file and gives the code of that file's own status line:
//   0 no line for it (or an unknown first column), 1 'M', 2 'A', 3 'C',
//   5 sixth column 'K', 6 sixth column 'O' (both before the first column),
//   7 '?' (not under version control), -1 the client could not run or failed
// (its error lines and exit status are logged as errors).
//
// BinaryWriter writes a data file whole or not at all (AtomicFile);
// Compress runs the compressor it is given on it ("-b -l 2 -O <name>.lz
// <name>") and reads "<name>.lz" back.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

class AtomicFile;

typedef std::vector<std::string> ToolLines;

// Starts argv[0] with the other words and waits for its end: the exit code,
// or -1 when it cannot be started.
s32 RunProcess(const std::vector<std::string>& argv);
// Starts it without waiting: 0, or -1 when it cannot be started. Programs
// that ended are reaped by later calls.
s32 StartProcess(const std::vector<std::string>& argv);
// Runs it with both output streams captured into lines (either list may be
// null: that stream is read and dropped). The exit code, or -1 when it cannot
// be started (the lists then hold the reason as one error line).
s32 RunCaptured(const std::vector<std::string>& argv, ToolLines* output, ToolLines* errors);

// Cuts text at line feeds; a carriage return right before or after a line
// feed belongs to the break; a last piece without a line feed is a line too;
// an empty text adds nothing.
void SplitLines(const char* text, ToolLines& lines);

void SetSvnPath(const char* path);
const char* GetSvnPath();
// The client with these words after its path; its output lines into output.
// The exit code, or -1.
s32 SvnRun(const std::vector<std::string>& words, ToolLines* output);
// The status code of the file at path (see above).
s32 SvnStatus(const std::string& path);
// The code of the first status line whose path's file name (from its eighth
// character on) equals name, case ignored; 0 when none does.
s32 SvnStatusCode(const char* name, const ToolLines& lines);
// "status -u <path>": true when the first line's ninth character is '*'.
bool SvnIsOutOfDate(const std::string& path);

class BinaryWriter {
 public:
  BinaryWriter();
  ~BinaryWriter();
  BinaryWriter(const BinaryWriter&) = delete;
  BinaryWriter& operator=(const BinaryWriter&) = delete;

  // Starts the file (an operating-system path); false when it cannot.
  bool Open(const char* name);
  // The low 1, 2 or 4 bytes, least significant first: the bytes written.
  u32 Write8(u32 value);
  u32 Write16(u32 value);
  u32 Write32(u32 value);
  // Puts the file in place (false when that failed) and frees the buffer.
  bool Close();
  // Close, then compressor (null: none configured, nothing is run) on the
  // file; the ".lz" file's bytes, or null (logged) when it is missing.
  const u8* Compress(const char* compressor);
  u32 GetSize() const { return m_size; }

 private:
  std::unique_ptr<AtomicFile> m_file;
  std::string m_name;
  std::vector<u8> m_buffer;
  u32 m_size = 0;
  bool m_hasBuffer = false;
};

#pragma once
// AtomicFile: a file of the host replaced whole or not at all.
//
// The bytes go to a temporary file in the target's folder: an unnamed one
// (O_TMPFILE) where the file system offers it, so a process killed while
// writing leaves nothing behind; else one of a unique name beside the target
// (".<name>.XXXXXX", created exclusively, so two writers never share one and
// a left-over is never reused). Finish flushes it to the disk (fsync) and
// gives an unnamed file that name; Commit renames it over the target and
// flushes the folder, so after a crash the target holds either the old bytes
// or all of the new ones. Any failure, or an object that goes away
// uncommitted, removes the temporary file: the old file stays as it was.
//
// Errors: the first failure is kept as "<target>: <what failed>: <reason>"
// (the reason is the system's errno text), logged once as an error of
// LOG_FILES (unless the owner logs it itself), and every later call returns
// false. Tools print GetError() on
// stderr (they install no log sink).
//
// A new file takes the permissions of an existing target, else 0666 less the
// process's umask, as a plain create would.
#include <string>

#include "engine/core/Types.h"

class AtomicFile {
 public:
  // logErrors false leaves the log line to the caller (GetError).
  explicit AtomicFile(bool logErrors = true) : m_log(logErrors) {}
  ~AtomicFile();  // an uncommitted file is discarded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Starts a new file for an operating-system path (see RFile::MapToHost for
  // engine names). False when the temporary file cannot be created.
  bool Open(const char* hostPath);
  // Writes at the write position and moves it past the bytes.
  bool Write(const void* data, size_t n);
  // Writes at an offset; the write position stays.
  bool WriteAt(u64 offset, const void* data, size_t n);
  // Moves the write position (a later write overwrites from there).
  bool Seek(u64 offset);
  // Cuts (or extends) the file to size bytes.
  bool Truncate(u64 size);
  u64 Tell() const { return m_pos; }
  // Flushes the temporary file to the disk and closes it, without renaming:
  // lets a caller prepare several files before committing any. Repeatable.
  bool Finish();
  // Finish, then the rename over the target and the flush of its folder.
  bool Commit();
  // Removes the temporary file; the target is untouched. Nothing when closed.
  void Discard();

  bool IsOpen() const { return m_fd >= 0 || !m_temp.empty(); }
  bool Failed() const { return !m_error.empty(); }
  const std::string& GetError() const { return m_error; }
  const std::string& GetPath() const { return m_path; }

  // The whole file in one call: Open, Write, Commit. error (when given)
  // receives the message of a failure.
  static bool WriteFile(const char* hostPath, const void* data, size_t n, std::string* error = nullptr);

  // Removes the named temporary files that writers of hostPath killed
  // between naming and renaming left in its folder (regular files named as
  // this class names them; nothing else is touched). Returns how many went.
  // Only for a target that no other process is writing at the same time.
  static u32 RemoveLeftovers(const char* hostPath);

 private:
  bool Refuse(const char* what, int err);
  void CloseFd();
  std::string TemporaryPrefix() const;  // "<folder>/.<name>."
  bool CreateNamed();
  bool NameUnnamed();

  bool m_log;
  int m_fd = -1;
  u64 m_pos = 0;
  bool m_unnamed = false;  // an O_TMPFILE file, no name yet
  bool m_finished = false;
  std::string m_path;   // the target
  std::string m_temp;   // the named temporary file while it exists
  std::string m_error;  // the first failure
};

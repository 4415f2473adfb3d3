/*
 * Builds a replacement for a host file in a temporary file and only then moves it into place. Open
 * tries an unnamed O_TMPFILE file in the target's folder and falls back to an exclusively created
 * ".<name>.<suffix>" file. Writes use pwrite at tracked offsets. Finish fsyncs, links an unnamed
 * file to a generated name and closes it. Commit then renames it over the target and fsyncs the
 * folder. Refuse keeps only the first error, and every step checks Failed first, so one failure
 * sticks until the next Open. Discard, also run by the destructor, closes and unlinks whatever
 * temporary file exists.
 */
#include "engine/core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace {

// A counter that makes each temporary name differ from the last.
struct AtomicFileState {
  // Atomic so that threads creating names at the same moment still get different counts to mix in.
  std::atomic<u32> sequence{0};
};

AtomicFileState& AtomicFiles() {
  static AtomicFileState s;
  return s;
}

constexpr size_t kSuffixLength = 6;

// Six letters and digits that differ between calls, threads and processes.
std::string UniqueSuffix() {
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Mixes the clock, the process id and the call counter, then scrambles the bits so that nearby
  // inputs give unrelated letters.
  u64 v = (u64)now.tv_nsec ^ ((u64)now.tv_sec << 30) ^ ((u64)::getpid() << 20) ^
          ((u64)AtomicFiles().sequence.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  v ^= v >> 29;
  v *= 0xBF58476D1CE4E5B9ull;
  v ^= v >> 32;
  std::string s(kSuffixLength, 'a');
  // Each character is one base-36 digit of v, lowest first; six digits use only part of v.
  for (char& c : s) {
    c = kDigits[v % 36];
    v /= 36;
  }
  return s;
}

// The same alphabet as kDigits, so RemoveLeftovers recognises exactly the suffixes UniqueSuffix
// makes.
bool IsSuffixChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// For example "a.bin" gives ".", "/a.bin" gives "/" and "x/y/a.bin" gives "x/y".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

// Returns false so callers can write "return Refuse(...)". Once an error is kept, later ones are
// neither stored nor logged, and an err of 0 adds no reason text.
bool AtomicFile::Refuse(const char* what, int err) {
  if (m_error.empty()) {
    m_error = m_path + ": " + what;
    if (err) m_error += std::string(": ") + std::strerror(err);
    if (m_log) LogError(LOG_FILES, "%s", m_error.c_str());
  }
  return false;
}

void AtomicFile::CloseFd() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool AtomicFile::Open(const char* hostPath) {
  // Dropping any earlier temporary file and error first lets one object be reused, even after a
  // failure.
  Discard();
  m_error.clear();
  m_path = hostPath ? hostPath : "";
  m_pos = 0;
  m_finished = false;
  if (m_path.empty() || m_path.back() == '/') return Refuse("no file name", 0);
  const std::string folder = FolderOf(m_path);
  // An unnamed file first: a process killed while writing leaves nothing.
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  // These errors mean the kernel or the file system does not provide O_TMPFILE, so a named file is
  // tried instead; any other error ends the Open.
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    return Refuse("cannot create a temporary file in its folder", errno);
  if (fd >= 0) {
    m_fd = fd;
    m_unnamed = true;
  } else if (!CreateNamed()) {
    return false;
  }
  // Replacing a file keeps its permissions.
  struct stat st;
  // The mask keeps all permission bits of an existing regular target; without one, the create mode
  // 0666 less the umask stays.
  if (::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(m_fd, st.st_mode & 07777);
  return true;
}

std::string AtomicFile::TemporaryPrefix() const {
  const std::string folder = FolderOf(m_path);
  const size_t slash = m_path.find_last_of('/');
  const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
  // For example "/data/save.bin" gives "/data/.save.bin." and "save.bin" gives "./.save.bin."; a
  // folder of "/" becomes empty to avoid "//".
  return (folder == "/" ? std::string() : folder) + "/." + name + ".";
}

bool AtomicFile::CreateNamed() {
  const std::string prefix = TemporaryPrefix();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = prefix + UniqueSuffix();
    int fd;
    do {
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      m_fd = fd;
      m_temp = temp;
      m_unnamed = false;
      return true;
    }
    // Only a name clash (EEXIST) tries a new suffix, up to 100 times; other errors stop at once
    // and errno reaches Refuse.
    if (errno != EEXIST) break;
  }
  return Refuse("cannot create a temporary file in its folder", errno);
}

bool AtomicFile::NameUnnamed() {
  const std::string prefix = TemporaryPrefix();
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = prefix + UniqueSuffix();
    // Linking /proc/self/fd/N with AT_SYMLINK_FOLLOW gives the open unnamed file a directory
    // entry.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_temp = temp;
      m_unnamed = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Refuse("cannot give the temporary file a name", errno);
}

bool AtomicFile::WriteAt(u64 offset, const void* data, size_t n) {
  if (Failed()) return false;
  // A closed descriptor with a remaining temporary name means Finish already ran.
  if (m_fd < 0) return Refuse(IsOpen() ? "written after it was finished" : "not open", 0);
  const u8* p = static_cast<const u8*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(m_fd, p + done, n - done, (off_t)(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return Refuse("cannot write", errno);
    }
    // A pwrite that returns 0 makes no progress, so it is reported as no space instead of looping
    // forever.
    if (put == 0) return Refuse("cannot write", ENOSPC);
    done += (size_t)put;
  }
  return true;
}

bool AtomicFile::Write(const void* data, size_t n) {
  if (!WriteAt(m_pos, data, n)) return false;
  m_pos += n;
  return true;
}

bool AtomicFile::Seek(u64 offset) {
  if (Failed() || m_fd < 0) return false;
  // Only the position moves. A later write past the end leaves a zero-filled gap.
  m_pos = offset;
  return true;
}

bool AtomicFile::Truncate(u64 size) {
  if (Failed()) return false;
  if (m_fd < 0) return Refuse("not open", 0);
  int rc;
  do {
    rc = ::ftruncate(m_fd, (off_t)size);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || Refuse("cannot set the size", errno);
}

bool AtomicFile::Finish() {
  if (Failed()) return false;
  if (!IsOpen()) return Refuse("not open", 0);
  if (m_finished) return true;
  // Syncing before naming means a name only ever appears for data already on the disk.
  if (::fsync(m_fd) != 0) return Refuse("cannot flush to the disk", errno);
  if (m_unnamed && !NameUnnamed()) return false;
  const int rc = ::close(m_fd);
  const int err = errno;
  m_fd = -1;
  // Once close is called the descriptor is gone even on EINTR, so it is counted as closed.
  if (rc != 0 && err != EINTR) return Refuse("cannot close", err);
  m_finished = true;
  return true;
}

bool AtomicFile::Commit() {
  if (!Finish()) {
    Discard();
    return false;
  }
  if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
    Refuse("cannot replace", errno);
    Discard();
    return false;
  }
  // Clearing the name stops Discard or the destructor from unlinking what is now the target.
  m_temp.clear();
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A false result from here on comes after the rename, so the target already holds the new bytes.
  if (dir < 0) return Refuse("cannot open its folder to flush it", errno);
  // EINVAL means this descriptor does not support syncing, which is taken as nothing left to
  // flush.
  const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  const int err = errno;
  ::close(dir);
  return synced || Refuse("cannot flush its folder to the disk", err);
}

void AtomicFile::Discard() {
  CloseFd();  // an unnamed file goes with its descriptor
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
  m_unnamed = false;
  m_finished = false;
}

bool AtomicFile::WriteFile(const char* hostPath, const void* data, size_t n, std::string* error) {
  AtomicFile f;
  // An empty file skips Write but is still created and committed.
  const bool ok = f.Open(hostPath) && (n == 0 || f.Write(data, n)) && f.Commit();
  if (error) *error = f.GetError();
  return ok;
}

u32 AtomicFile::RemoveLeftovers(const char* hostPath) {
  AtomicFile probe(false);
  probe.m_path = hostPath ? hostPath : "";
  if (probe.m_path.empty() || probe.m_path.back() == '/') return 0;
  const std::string prefix = probe.TemporaryPrefix();
  const size_t slash = prefix.find_last_of('/');
  // For example "/data/save.bin" gives the folder "/data" and the name prefix ".save.bin."; a
  // prefix slash at index 0 keeps the folder "/".
  const std::string folder = prefix.substr(0, slash == 0 ? 1 : slash);
  const std::string namePrefix = prefix.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  u32 removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != namePrefix.size() + kSuffixLength || name.compare(0, namePrefix.size(), namePrefix) != 0)
      continue;
    bool suffix = true;
    for (size_t i = namePrefix.size(); i < name.size(); ++i) suffix = suffix && IsSuffixChar(name[i]);
    const std::string path = (folder == "/" ? std::string() : folder) + "/" + name;
    struct stat st;
    // lstat does not follow links, so only regular files with a matching name and six suffix
    // characters are removed, and only successful unlinks are counted.
    if (suffix && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

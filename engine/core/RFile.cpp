/*
 * Gives the engine file access on a POSIX host: names are resolved against one shared data root
 * and a per-thread directory stack, mapped to host paths and opened as plain descriptors. RFile
 * wraps one descriptor with reads and writes that retry on interruption, positioned scatter reads,
 * and integers written in the target platform's byte order. RFileMEM sits on top of an RFile:
 * reading takes an archive entry first, else a whole file copied to the heap, a window refilled
 * from disk, or direct reads; buffered writing collects bytes in a window flushed to the file.
 * Close has to run for buffered bytes to reach the file and for each buffer to be released the way
 * it was obtained.
 */
#include "engine/core/RFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/PakDAT.h"
#include "engine/core/Platform.h"
#include "engine/core/RFileName.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/RString.h"
#include "engine/core/StringUtil.h"

namespace {

// Path buffers hold 259 characters plus the terminator; the stack has levels 0 to 7.
constexpr u32 kPathCap = 260;
constexpr u32 kStackDepth = 8;

// What the file module keeps, shared by all threads: the data root, the count of
// files open, the directory lock (ChangeDir(path, true) holds it until
// PopDirAndUnlock, serialising the loaders that use that pair) and the hook
// that shows the loading icon.
struct FileState {
  char root[kPathCap];
  // Atomic because files are opened from any thread.
  std::atomic<u32> openCount{0};
  RMutex dirLock;
  LoadingIconHook loadingIcon = nullptr;
};

// A function-local static, built on first use whatever the order of static initialisation.
FileState& Files() {
  static FileState s;
  return s;
}

// The directory stack is each thread's own: a loader on one thread pushes,
// changes and pops its folder without moving the names another thread
// resolves. A thread starts at level 0 with no current folder (the root).
struct DirStack {
  char dirs[kStackDepth][kPathCap];
  u8 level;
};

DirStack& Dirs() {
  // thread_local storage of a plain struct starts zeroed, giving level 0 and an empty folder
  // without a call to InitDirStack.
  thread_local DirStack s;
  return s;
}

// Appends text to a bounded path; refuses (false, out unchanged) what does not fit.
bool Append(char* out, const char* text) {
  // Fits while a + b < 260, keeping a byte for the terminator: 200 + 59 fits, 200 + 60 is refused.
  size_t a = std::strlen(out), b = std::strlen(text);
  if (a + b >= kPathCap) {
    R_ASSERT_MSG(a + b < kPathCap, "FastString overflow: %s", text);
    return false;
  }
  // b + 1 bytes so the terminator comes along.
  std::memcpy(out + a, text, b + 1);
  return true;
}

bool Assign(char* out, const char* text) {
  // Emptied first, so a refused text leaves out empty.
  out[0] = 0;
  return Append(out, text);
}

void AddSlash(char* out) {
  size_t n = std::strlen(out);
  // An empty path gets no slash, so a relative name does not turn into one starting at "/"; either
  // separator counts.
  if (n == 0 || out[n - 1] == '/' || out[n - 1] == '\\') return;
  Append(out, "/");
}

// A second character ':' marks a drive prefix; IsAbsolute also takes what HostPath calls host
// form.
bool IsDrive(const char* name) { return name[0] != 0 && name[1] == ':'; }
bool IsAbsolute(const char* name) { return IsDrive(name) || HostPath::IsHostForm(name); }

// Maps a name to the operating-system path.
bool MapName(const char* name, std::string& out) {
  char resolved[kPathCap];
  // Resolved with the root in front, then HostPath::Map, which is also given the root, produces
  // the host path.
  if (!RFile::Resolve(resolved, name, false)) return false;
  HostPath::Map(resolved, Files().root, out);
  return true;
}

bool StatHost(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

bool IsBigEndianTarget() { return GetPlatform() == 3 && !IsKeepLittleEndian(); }

// The bytes of a 16- or 32-bit value in the platform's write order.
struct Encoded {
  u8 bytes[4];
  u32 size;
  Encoded(u32 v, u32 n) : size(n) {
    const bool big = IsBigEndianTarget();
    // 0x1234 with n = 2 gives 34 12 in little-endian order and 12 34 in big-endian order.
    for (u32 i = 0; i < n; ++i) bytes[big ? n - 1 - i : i] = u8(v >> (8 * i));
  }
};

bool IsPowerOfTwo(u32 n) { return n != 0 && (n & (n - 1)) == 0; }

// Writes zero bytes (in chunks of at most 32) until offset is a multiple of n.
template <class WriteFn>
bool PadTo(u32 offset, u32 n, WriteFn write) {
  // The mask arithmetic below is only right for a power of two.
  R_ASSERT_MSG(IsPowerOfTwo(n), "i_bytes must be power of 2");
  static const u8 zeros[32] = {};
  const u32 mask = n - 1;
  // Distance to the next multiple: offset 13, n 8 gives (8 - 5) & 7 = 3; offset 16 gives 0, no
  // padding.
  u32 pad = (n - (offset & mask)) & mask;
  bool ok = true;
  while (pad > 0) {
    const u32 chunk = pad < 32 ? pad : 32;
    // The write comes first so every chunk is still attempted after a failure; ok keeps the first
    // failure.
    ok = write(zeros, chunk) && ok;
    pad -= chunk;
  }
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Process-wide state

bool RFile::Resolve(char* out, const char* name, bool noRoot) {
  // Cleared first so a null name yields an empty path.
  out[0] = 0;
  if (!name) {
    R_ASSERT_MSG(name, "null path?");
    return false;
  }
  // A drive or host-form name is used as is, without root or current folder.
  if (IsAbsolute(name)) return Assign(out, name);
  if (!noRoot && !Assign(out, Files().root)) return false;
  // A leading separator means relative to the root, skipping the current folder. With root
  // "data/", folder "levels" and name "a.bin": "data/" + "levels" + "/" + "a.bin" =
  // "data/levels/a.bin"; an absolute folder replaces the root instead.
  if (name[0] != '/' && name[0] != '\\') {
    const char* current = Dirs().dirs[Dirs().level];
    if (IsAbsolute(current)) {
      if (!Assign(out, current)) return false;
    } else if (!Append(out, current)) {
      return false;
    }
  }
  AddSlash(out);
  return Append(out, name);
}

void RFile::SetRootDir(const char* path) {
  if (!path) path = "";
  // A path that does not fit leaves the previous root in place.
  if (std::strlen(path) >= kPathCap) {
    R_ASSERT_MSG(std::strlen(path) < kPathCap, "FastString overflow: %s", path);
    return;
  }
  std::strcpy(Files().root, path);
  HostPath::FlushCache();
}

const char* RFile::GetRootDir() { return Files().root; }

void RFile::InitDirStack() {
  // Resets only the calling thread's stack, since the stack is thread_local.
  RMutexLock guard(Files().dirLock);
  Dirs().level = 0;
  Dirs().dirs[0][0] = 0;
}

const char* RFile::GetCurrentDir() { return Dirs().dirs[Dirs().level]; }
u8 RFile::GetDirLevel() { return Dirs().level; }

void RFile::PushDir(bool lock) {
  // The lock is released only when this call took it; ChangeDir passes false because it already
  // holds the lock.
  bool locked = lock && Files().dirLock.Lock();
  R_ASSERT_MSG((Dirs().level < kStackDepth - 1), "PushDir(): stack full!");
  if (Dirs().level < kStackDepth - 1) {
    // The new level starts as a copy of the current folder, so a relative ChangeDir after a push
    // extends it. A full stack keeps the level as it was.
    std::strcpy(Dirs().dirs[Dirs().level + 1], Dirs().dirs[Dirs().level]);
    ++Dirs().level;
  }
  if (locked) Files().dirLock.Unlock();
}

void RFile::PopDir(bool lock) {
  bool locked = lock && Files().dirLock.Lock();
  R_ASSERT_MSG(Dirs().level > 0, "PopDir(): stack empty!");
  if (Dirs().level > 0) --Dirs().level;
  if (locked) Files().dirLock.Unlock();
}

// With push true the lock stays held on return and PopDirAndUnlock releases it, so the two calls
// pair on one thread. Returns true even when path is null or too long; the folder then stays as it
// was.
bool RFile::ChangeDir(const char* path, bool push) {
  bool locked = Files().dirLock.Lock();
  if (push) PushDir(false);
  if (!path) {
    R_ASSERT_MSG(path, "null path?");
  } else {
    char next[kPathCap];
    bool fits;
    // A separator-led or absolute path replaces the folder; any other is joined after a slash:
    // "levels" + "w1" gives "levels/w1", an empty folder gives "w1".
    if (path[0] == '/' || path[0] == '\\' || IsAbsolute(path)) {
      fits = Assign(next, path);
    } else {
      std::strcpy(next, Dirs().dirs[Dirs().level]);
      AddSlash(next);
      fits = Append(next, path);
    }
    if (fits) std::strcpy(Dirs().dirs[Dirs().level], next);
  }
  if (!push && locked) Files().dirLock.Unlock();
  return true;
}

// Unlocks without checking, so it only belongs after ChangeDir(path, true).
void RFile::PopDirAndUnlock() {
  PopDir(false);
  Files().dirLock.Unlock();
}

// Counts successful RFile::OpenHost calls; Close does not lower it.
u32 RFile::GetOpenCount() { return Files().openCount; }
void RFile::ResetOpenCount() { Files().openCount = 0; }
void RFile::Shutdown() {}

void RFile::SetLoadingIconHook(LoadingIconHook hook) { Files().loadingIcon = hook; }
LoadingIconHook RFile::GetLoadingIconHook() { return Files().loadingIcon; }

// ---------------------------------------------------------------------------
// Paths and existence

bool RFile::MapToHost(const char* name, std::string& out) {
  if (!name) return false;
  return MapName(name, out);
}

bool RFile::FileExists(const char* name) {
  std::string path;
  struct stat st;
  // Regular files on the host only; archives are not consulted.
  return name && MapName(name, path) && StatHost(path, st) && S_ISREG(st.st_mode);
}

bool RFile::Exists(const char* name) {
  if (!name) return false;
  // The archive is asked before the host file system.
  return PakDAT::Exists(name) || FileExists(name);
}

bool RFile::DirExists(const char* path) {
  if (!path) {
    R_ASSERT_MSG(path, "null path?");
    return false;
  }
  std::string host;
  struct stat st;
  return MapName(path, host) && StatHost(host, st) && S_ISDIR(st.st_mode);
}

bool RFile::CheckDir(const char* path, bool create) {
  if (!path) {
    R_ASSERT_MSG(path, "null path?");
    return false;
  }
  if (DirExists(path)) return true;
  return create && MakeDirs(path);
}

namespace {
// Creates a host directory and its missing parents.
bool MakeHostDirs(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return true;
  struct stat st;
  // An existing entry that is not a directory gives false.
  if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Tries the directory itself first; only on failure are the parents made, recursively, before
  // one more try that also accepts EEXIST when the directory has appeared by then.
  if (::mkdir(p.c_str(), 0777) == 0) return true;
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return false;
  if (!MakeHostDirs(p.substr(0, slash))) return false;
  return ::mkdir(p.c_str(), 0777) == 0 || errno == EEXIST;
}
}  // namespace

bool RFile::MakeDirs(const char* path) {
  // A null or empty path counts as already there.
  if (!path || !path[0]) return true;
  std::string host;
  if (!MapName(path, host)) return false;
  return MakeHostDirs(host);
}

bool RFile::Delete(const char* name) {
  std::string host;
  if (name && MapName(name, host) && ::unlink(host.c_str()) == 0) return true;
  char resolved[kPathCap];
  // The message shows the resolved name when it can be built, else the name as given.
  if (!name || !Resolve(resolved, name, false)) std::strcpy(resolved, name ? name : "");
  LogError(LOG_FILES, "%s: cannot delete file!", resolved);
  return false;
}

// A base whose suffix is all digits loses that suffix first, so numbering starts from the bare
// name. Tries the plain name, then, if the base exceeds maxLength - 3, a truncated base with "00",
// then separator plus 00 to 99; all taken gives an empty string.
FastString<260>& RFile::GetFreeFilename(FastString<260>& out, const char* name, u32 maxLength) {
  RFileName::Path dir, ext, suffix;
  RFileName base;
  RFileName whole(name);
  static_cast<RFileName&>(dir).GetPath(name);
  base.GetName(name);
  static_cast<RFileName&>(ext).GetFileExt(name);
  base.GetSuffix(suffix, false);
  if (!suffix.IsEmpty() && IsAllDigits(suffix)) base.RemoveSuffix();
  const char sep = RFileName::GetSeparator();
  RFileName::Printf(out, "%s%s.%s", dir.c_str(), base.c_str(), ext.c_str());
  if (!FileExists(out)) return out;
  // The 3 leaves room for the separator and two digits; a maxLength under 3 skips truncation.
  if (maxLength >= 3 && u32(base.Length()) > maxLength - 3) {
    LogError(LOG_ENGINE, "%s :created name is too long,it will be truncated!", out.c_str());
    base.Truncate(int(maxLength - 3));
    RFileName::Printf(out, "%s%s%c00.%s", dir.c_str(), base.c_str(), sep, ext.c_str());
    if (!FileExists(out)) return out;
  }
  for (int i = 0; i < 100; ++i) {
    RFileName::Printf(out, "%s%s%c%02d.%s", dir.c_str(), base.c_str(), sep, i, ext.c_str());
    if (!FileExists(out)) return out;
  }
  out = "";
  return out;
}

u32 RFile::GetFileLength(const char* name) {
  RFile f;
  // 0 both for an empty file and one that cannot be opened; f closes its descriptor on return.
  if (f.Open(name, RFILE_READ) != 0) return 0;
  return f.Length();
}

// ---------------------------------------------------------------------------
// RFile members

RFile::RFile() : m_fd(-1), m_error(0) {}
RFile::~RFile() {
  if (m_fd >= 0) ::close(m_fd);
}

s32 RFile::Open(const char* name, u32 mode) {
  if (!name || !name[0]) return -1;
  std::string host;
  if (!MapName(name, host)) return -1;
  return OpenHost(host.c_str(), mode);
}

s32 RFile::OpenHost(const char* hostPath, u32 mode) {
  if (m_fd >= 0) Close();
  int flags;
  // Bits are tried in this order, so RFILE_READWRITE wins over the others; it and RFILE_WRITE
  // truncate, and no known bit opens an existing file for reading and writing.
  if (mode & RFILE_READWRITE)
    flags = O_RDWR | O_CREAT | O_TRUNC;
  else if (mode & RFILE_READ)
    flags = O_RDONLY;
  else if (mode & RFILE_WRITE)
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (mode & RFILE_APPEND)
    flags = O_WRONLY | O_APPEND | O_CREAT;
  else
    flags = O_RDWR;
  int fd;
  do {
    fd = ::open(hostPath, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    m_error = errno;
    return -1;
  }
  struct stat st;
  // A directory can be opened for reading on POSIX; it is refused here, and a failed fstat is
  // reported as EISDIR too.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    m_error = EISDIR;
    ::close(fd);
    return -1;
  }
  m_fd = fd;
  m_error = 0;
  ++Files().openCount;
  return 0;
}

// Loops because read may return fewer bytes than asked. Returns the bytes read before an error or
// end of file; -1 only when the first read fails.
s32 RFile::TryRead(void* buf, u32 n) {
  if (!buf) {
    R_ASSERT_MSG(buf != (0), "RFile::Read: null pointer");
    return 0;
  }
  if (m_fd < 0) return -1;
  u32 total = 0;
  while (total < n) {
    ssize_t got = ::read(m_fd, static_cast<u8*>(buf) + total, n - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      m_error = errno;
      return total ? s32(total) : -1;
    }
    if (got == 0) break;
    total += u32(got);
  }
  return s32(total);
}

bool RFile::Read(void* buf, u32 n) { return TryRead(buf, n) == s32(n); }

// Reads n bytes into buf and afterSize bytes into after from offset in one preadv, leaving the
// descriptor's position unchanged.
s32 RFile::ReadAt(u32 offset, void* buf, u32 n, void* after, u32 afterSize) {
  if (m_fd < 0 || (!buf && n) || (!after && afterSize)) return -1;
  u64 total = 0;
  const u64 want = u64(n) + afterSize;
  while (total < want) {
    struct iovec parts[2];
    int count = 0;
    if (total < n) {
      parts[count].iov_base = static_cast<u8*>(buf) + total;
      parts[count++].iov_len = size_t(n - total);
    }
    if (afterSize) {
      // A partial read is resumed across both parts: with n 10, afterSize 6 and 12 bytes read, buf
      // is done and after resumes at byte 2 for 4 bytes.
      const u64 skip = total > n ? total - n : 0;
      parts[count].iov_base = static_cast<u8*>(after) + skip;
      parts[count++].iov_len = size_t(afterSize - skip);
    }
    ssize_t got = ::preadv(m_fd, parts, count, off_t(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      m_error = errno;
      return total ? s32(total) : -1;
    }
    if (got == 0) break;
    total += u64(got);
  }
  return s32(total);
}

// Short writes are resumed; the result is the bytes written, 0 on a closed file.
u32 RFile::Write(const void* buf, u32 n) {
  if (!buf) {
    R_ASSERT_MSG(buf, "buffer null?");
    return 0;
  }
  u32 total = 0;
  while (m_fd >= 0 && total < n) {
    ssize_t put = ::write(m_fd, static_cast<const u8*>(buf) + total, n - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      m_error = errno;
      break;
    }
    if (put == 0) break;
    total += u32(put);
  }
  R_ASSERT_MSG(total == n, "RFile::Write: error");
  return total;
}

u32 RFile::Write8(u8 v) { return Write(&v, 1); }
u32 RFile::Write16(u16 v) {
  Encoded e(v, 2);
  return Write(e.bytes, e.size);
}
u32 RFile::Write32(u32 v) {
  Encoded e(v, 4);
  return Write(e.bytes, e.size);
}

// An unknown mode asserts and falls back to SEEK_SET.
bool RFile::Seek(s32 offset, s32 mode) {
  int whence = SEEK_SET;
  if (mode == SEEKCUR)
    whence = SEEK_CUR;
  else if (mode == SEEKEND)
    whence = SEEK_END;
  else if (mode != SEEKSTART)
    R_ASSERT_MSG((mode == SEEKSTART || mode == SEEKCUR || mode == SEEKEND),
                 "RFile::Seek: Invalid seek mode");
  if (m_fd < 0) return false;
  if (::lseek(m_fd, off_t(offset), whence) < 0) {
    m_error = errno;
    return false;
  }
  return true;
}

u32 RFile::Tell() const {
  if (m_fd < 0) return 0;
  off_t at = ::lseek(m_fd, 0, SEEK_CUR);
  return at < 0 ? 0 : u32(at);
}

u32 RFile::Length() const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  // Sizes above 4 GB are cut to 32 bits.
  return u32(st.st_size);
}

bool RFile::Close() {
  if (m_fd < 0) return true;
  int rc = ::close(m_fd);
  // The descriptor is marked closed even when close reports an error.
  m_fd = -1;
  if (rc != 0) {
    m_error = errno;
    return false;
  }
  return true;
}

// Remembers the position, writes 1, 2 or 4 bytes in platform order at offset, then seeks back;
// false if any step fails.
bool RFile::WriteAt(u32 offset, u32 value, u32 size) {
  u32 back = Tell();
  if (!Seek(s32(offset), SEEKSTART)) {
    // Nothing may land at the wrong place: write nothing and fail.
    R_ASSERT_MSG(false, "value is not expected");
    return false;
  }
  u32 written;
  switch (size) {
    case 1: written = Write8(u8(value)); break;
    case 2: written = Write16(u16(value)); break;
    case 4: written = Write32(value); break;
    default:
      R_ASSERT_MSG(((bool)0), "%d: size not allowed", s32(size));
      return false;
  }
  bool restored = Seek(s32(back), SEEKSTART);
  return written == size && restored;
}

bool RFile::Align(u32 n) {
  return PadTo(Tell(), n, [this](const u8* zeros, u32 count) { return Write(zeros, count) == count; });
}

u32 RFile::Printf(const char* format, ...) {
  RString text;
  va_list args;
  va_start(args, format);
  bool formatted = text.PrintfV(format, args);
  va_end(args);
  // An empty formatted text writes nothing and returns 0.
  return (formatted && text.Length() > 0) ? Write(text.c_str(), text.Length()) : 0;
}

bool RFileMEM::Printf(const char* format, ...) {
  RString text;
  va_list args;
  va_start(args, format);
  bool formatted = text.PrintfV(format, args);
  va_end(args);
  // An empty text counts as success, unlike RFile::Printf.
  return formatted && (text.Length() == 0 || Write(text.c_str(), text.Length()));
}

void RFile::WriteVector16(const f32 v[3]) {
  // Each component is rounded to the nearest integer and written as 16 bits in platform order.
  for (int i = 0; i < 3; ++i) Write16(u16(s16(std::lround(v[i]))));
}

void RFile::WriteVector32(const f32 v[3]) {
  for (int i = 0; i < 3; ++i) Write32(u32(s32(std::lround(v[i]))));
}

// ---------------------------------------------------------------------------
// RFileMEM

RFileMEM::RFileMEM()
    : m_data(nullptr), m_pos(0), m_size(0), m_windowEnd(0), m_flags(0), m_version(0),
      m_error(false), m_archive(nullptr) {}

RFileMEM::~RFileMEM() {
  if (m_data || m_file.IsOpened()) Close();
}

s32 RFileMEM::Open(const char* name, u32 mode) {
  // The loading-icon hook, when set, is called on every open before anything else.
  if (Files().loadingIcon) Files().loadingIcon(1, 0.0f);
  if (m_data || m_file.IsOpened()) Close();
  m_data = nullptr;
  m_flags = u16(mode);
  m_error = false;
  m_archive = nullptr;
  m_pos = m_windowEnd = 0;
  // A mode without RFILE_READ needs RFILE_WRITE; otherwise size and position are set to u32(-1)
  // and the open fails.
  if (!(mode & RFILE_READ)) {
    if (!(mode & RFILE_WRITE) || m_file.Open(name, mode) != 0) {
      m_size = m_pos = u32(-1);
      return -1;
    }
    m_size = 0;
    // Without RFILE_WHOLE, m_data stays null and each write goes straight to m_file.
    if (mode & RFILE_WHOLE) {
      // Buffered writing: the window collects bytes until it is full.
      m_data = static_cast<u8*>(std::malloc(RFILE_WINDOW));
      if (!m_data) {
        m_file.Close();
        m_size = m_pos = u32(-1);
        return -1;
      }
    }
    return 0;
  }

  u32 entrySize = 0;
  PakDAT* server = nullptr;
  // Archive entries come first; the buffer belongs to the archive and goes back through FreeBuffer
  // in Close.
  u8* entry = name ? PakDAT::OpenFile(name, entrySize, &server) : nullptr;
  if (entry) {
    m_data = entry;
    m_size = entrySize;
    m_flags = u16(m_flags | RFILE_WHOLE | RFILE_FROM_ARCHIVE);
    m_archive = server;
    return 0;
  }

  if (m_file.Open(name, mode) != 0) {
    m_size = m_pos = u32(-1);
    return -1;
  }
  m_size = m_file.Length();
  // An empty file is refused.
  if (m_size == 0) {
    m_file.Close();
    return -1;
  }
  if (!(mode & RFILE_WHOLE)) {
    if (mode & RFILE_UNBUFFERED) return 0;  // reads go straight to the file
    m_data = static_cast<u8*>(std::malloc(RFILE_WINDOW));
    if (!m_data) {
      m_file.Close();
      return -1;
    }
    return 0;
  }
  // The whole file lands in one heap block and the descriptor is closed; all reads then come from
  // memory.
  m_data = static_cast<u8*>(std::malloc(m_size));
  if (!m_data || !m_file.Read(m_data, m_size)) {
    std::free(m_data);
    m_data = nullptr;
    m_file.Close();
    return -1;
  }
  m_file.Close();
  return 0;
}

// The block is not owned: Close forgets it without freeing, so it must outlive the reader.
s32 RFileMEM::OpenMemory(const void* block, u32 size) {
  if (!block) return -1;
  if (m_data || m_file.IsOpened()) Close();
  m_data = static_cast<u8*>(const_cast<void*>(block));
  m_size = size;
  m_pos = 0;
  m_windowEnd = 0;
  m_flags = RFILE_ATTACHED | RFILE_READ;
  m_error = false;
  m_archive = nullptr;
  return 0;
}

s32 RFileMEM::TryRead(void* buf, u32 n) {
  if (!buf) {
    R_ASSERT_MSG(buf != (0), "RFile::Read: null pointer");
    return 0;
  }
  // Without a buffer, reads pass straight to the file; nothing open reads 0 bytes.
  if (!m_data) return m_file.IsOpened() ? m_file.TryRead(buf, n) : 0;
  if (m_pos >= m_size) return 0;
  // Reads are clipped to the bytes left before m_size.
  if (n > m_size - m_pos) n = m_size - m_pos;
  u8* dst = static_cast<u8*>(buf);
  if (IsMemory()) {
    std::memcpy(dst, m_data + m_pos, n);
    m_pos += n;
    return s32(n);
  }
  u32 total = 0;
  while (n > 0) {
    // The window covers the RFILE_WINDOW-aligned block holding m_pos; it is reloaded unless it
    // already reaches past m_pos.
    u32 start = m_pos & ~(RFILE_WINDOW - 1);
    if (!(m_windowEnd > start && m_windowEnd - start <= RFILE_WINDOW && m_pos < m_windowEnd)) {
      u32 want = m_size - start < RFILE_WINDOW ? m_size - start : RFILE_WINDOW;
      s32 got = m_file.Seek(s32(start), SEEKSTART) ? m_file.TryRead(m_data, want) : -1;
      // A reload that reads nothing or stops before m_pos sets the error and ends the read with
      // the bytes copied so far.
      if (got <= 0 || start + u32(got) <= m_pos) {
        m_windowEnd = 0;
        m_error = true;
        break;
      }
      m_windowEnd = start + u32(got);
    }
    u32 available = m_windowEnd - m_pos;
    u32 take = n < available ? n : available;
    std::memcpy(dst, m_data + (m_pos - start), take);
    dst += take;
    m_pos += take;
    n -= take;
    total += take;
  }
  return s32(total);
}

// When Peek gives n bytes in place they are copied without TryRead. A short read zeroes the bytes
// and sets the error, so Read8/16/32 then give 0.
bool RFileMEM::ReadValue(u8* bytes, u32 n) {
  if (const u8* p = Peek(n)) {
    std::memcpy(bytes, p, n);
    m_pos += n;
    return true;
  }
  s32 got = TryRead(bytes, n);
  if (got == s32(n)) return true;
  R_ASSERT_MSG(got == s32(n), "value is not expected");
  m_error = true;
  std::memset(bytes, 0, n);
  return false;
}

u8 RFileMEM::Read8() {
  u8 b[1];
  ReadValue(b, 1);
  return b[0];
}

u16 RFileMEM::Read16() {
  u8 b[2];
  ReadValue(b, 2);
  // Assembled little-endian whatever the host order.
  return u16(b[0] | (b[1] << 8));
}

u32 RFileMEM::Read32() {
  u8 b[4];
  ReadValue(b, 4);
  return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
}

bool RFileMEM::ReadExact(void* buf, u32 n) { return TryRead(buf, n) == s32(n); }

s32 RFileMEM::ReadAt(u32 offset, void* buf, u32 n, void* after, u32 afterSize) {
  // Refused in write mode. A request past the end is clipped: size 100, offset 90, n 20 gives n 10
  // and no after bytes.
  if ((!buf && n) || (!after && afterSize) || (m_flags & RFILE_WRITE)) return -1;
  const u32 size = Length();
  if (offset >= size) return 0;
  if (n > size - offset) n = size - offset, afterSize = 0;
  if (afterSize > size - offset - n) afterSize = size - offset - n;
  if (IsMemory()) {
    if (n) std::memcpy(buf, m_data + offset, n);
    if (afterSize) std::memcpy(after, m_data + offset + n, afterSize);
    return s32(n + afterSize);
  }
  // A positioned read on the file, so m_pos and the window stay as they were.
  return m_file.ReadAt(offset, buf, n, after, afterSize);
}

bool RFileMEM::Seek(s32 offset, s32 mode) {
  if (!m_data) return m_file.Seek(offset, mode);
  if (m_flags & RFILE_WRITE) {
    // Buffered writing: the pending bytes go out, then the file moves.
    bool ok = FlushWindow(m_pos - m_windowEnd);
    // SEEKEND is measured from the disk length, taken after the flush.
    u32 target = mode == SEEKCUR   ? m_pos + u32(offset)
                 : mode == SEEKEND ? m_file.Length() + u32(offset)
                                   : u32(offset);
    ok = m_file.Seek(s32(target), SEEKSTART) && ok;
    if (!ok) m_error = true;
    m_pos = m_windowEnd = target;
    return ok;
  }
  // A reading position is only moved here; the next TryRead clips or reloads.
  if (mode == SEEKSTART)
    m_pos = u32(offset);
  else if (mode == SEEKCUR)
    m_pos += u32(offset);
  else if (mode == SEEKEND)
    m_pos = m_size + u32(offset);
  return true;
}

u32 RFileMEM::Tell() const { return m_data ? m_pos : m_file.Tell(); }
u32 RFileMEM::Length() const {
  if (m_data) return m_size;
  // A disk file read without the window keeps the size it had when opened
  // (asked once, not at every read).
  if ((m_flags & RFILE_READ) && (m_flags & RFILE_UNBUFFERED) && m_file.IsOpened()) return m_size;
  return m_file.Length();
}

// count is the number of pending bytes, m_pos - m_windowEnd.
bool RFileMEM::FlushWindow(u32 count) {
  if (count == 0) return true;
  if (count > RFILE_WINDOW) {  // the position left the buffer: nothing is safe to write
    m_error = true;
    return false;
  }
  if (m_file.Write(m_data, count) == count) return true;
  m_error = true;
  return false;
}

bool RFileMEM::Write(const void* buf, u32 n) {
  if (!buf) {
    R_ASSERT_MSG(buf, "buffer null?");
    return false;
  }
  if (!m_data) {
    bool ok = m_file.Write(buf, n) == n;
    if (!ok) m_error = true;
    return ok;
  }
  // Buffered writes need a window opened for writing.
  if (!(m_flags & RFILE_WRITE)) return false;
  // The buffer holds the bytes from window end on; a position moved outside
  // it by a seek cannot be written through it.
  if (m_pos < m_windowEnd || m_pos - m_windowEnd > RFILE_WINDOW) {
    m_error = true;
    return false;
  }
  const u8* src = static_cast<const u8*>(buf);
  bool ok = true;
  // Fill the window's free room; what is left flushes the full window, whole windows go straight
  // from the source, and the rest starts the fresh window. With 10 bytes of room and 25 to write:
  // 10 fill it, it is flushed, 15 start the next.
  u32 room = m_windowEnd + RFILE_WINDOW - m_pos;
  u32 first = n < room ? n : room;
  std::memcpy(m_data + (m_pos - m_windowEnd), src, first);
  m_pos += first;
  src += first;
  n -= first;
  if (n > 0) {
    ok = FlushWindow(RFILE_WINDOW) && ok;
    m_windowEnd += RFILE_WINDOW;
  }
  while (n >= RFILE_WINDOW) {
    ok = (m_file.Write(src, RFILE_WINDOW) == RFILE_WINDOW) && ok;
    src += RFILE_WINDOW;
    n -= RFILE_WINDOW;
    m_windowEnd += RFILE_WINDOW;
    m_pos += RFILE_WINDOW;
  }
  if (n > 0) {
    std::memcpy(m_data, src, n);
    m_pos += n;
  }
  if (!ok) m_error = true;
  return ok;
}

bool RFileMEM::Write8(u8 v) { return Write(&v, 1); }
bool RFileMEM::Write16(u16 v) {
  Encoded e(v, 2);
  return Write(e.bytes, e.size);
}
bool RFileMEM::Write32(u32 v) {
  Encoded e(v, 4);
  return Write(e.bytes, e.size);
}

bool RFileMEM::Align(u32 n) {
  return PadTo(Tell(), n, [this](const u8* zeros, u32 count) { return Write(zeros, count); });
}

bool RFileMEM::WriteAt(u32 offset, u32 value, u32 size) {
  // Goes to m_file directly; RFile::WriteAt puts m_file's position back afterwards.
  return m_file.WriteAt(offset, value, size);
}

// Returns 0 with an ordinary byte in out, 1 at a line end (LF or CR LF), 2 when nothing more can
// be read.
s32 RFileMEM::ReadChar(u8& out) {
  u8 c;
  if (TryRead(&c, 1) != 1) return 2;
  if (c == 10) return 1;
  if (c != 13) {
    out = c;
    return 0;
  }
  u8 next;
  if (TryRead(&next, 1) != 1) return 2;
  if (next == 10) return 1;
  // A lone carriage return is an ordinary byte; the next byte is given back.
  if (m_data)
    --m_pos;
  else
    m_file.Seek(-1, SEEKCUR);
  out = c;
  return 0;
}

// True when a byte or a line end was read; false at end of input with nothing read, or when the
// line does not fit max - 1 bytes. With max 4 and "abcdef", buf holds "abc" and 'd' has already
// been consumed.
bool RFileMEM::ReadLine(char* buf, u32 max) {
  if (!buf || max == 0) return false;
  u32 n = 0;
  bool any = false;
  for (;;) {
    u8 c = 0;
    s32 kind = ReadChar(c);
    if (kind == 2) break;
    any = true;
    if (kind == 1) break;
    if (n + 1 >= max) {
      buf[n] = 0;
      return false;
    }
    buf[n++] = char(c);
  }
  buf[n] = 0;
  return any;
}

// Each branch releases the buffer the way Open got it: write mode flushes and closes the file,
// archive buffers go back through FreeBuffer, attached blocks are only forgotten, others are freed
// and the file closed.
bool RFileMEM::Close() {
  bool ok = true;
  if (m_flags & RFILE_WRITE) {
    if (m_data) {
      ok = FlushWindow(m_pos - m_windowEnd);
      std::free(m_data);
      m_data = nullptr;
    }
    ok = m_file.Close() && ok;
  } else if (m_flags & RFILE_FROM_ARCHIVE) {
    if (m_archive) m_archive->FreeBuffer(m_data);
    m_archive = nullptr;
    m_data = nullptr;
  } else if (m_flags & RFILE_ATTACHED) {
    m_data = nullptr;
    m_size = 0;
  } else {
    std::free(m_data);
    m_data = nullptr;
    ok = m_file.Close();
  }
  if (!ok) {
    m_error = true;
    LogError(LOG_FILES, "RFileMEM::Close: write or close error (%s)", std::strerror(m_file.GetLastError()));
  }
  return ok;
}

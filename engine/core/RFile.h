#pragma once
// The file layer: RFile (a disk file plus the process-wide data root and
// directory stack) and RFileMEM (the reader/writer every loader uses).
//
// Names are resolved below the data root and the current directory (see
// RFileName::GetFullFilename). Three name forms stay outside the data root:
// a drive path ("C:/..."), and the host form "host:/abs/path" for files of the
// host itself (save image, log, screenshots). At the operating system, '\'
// reads as '/', and a path below the data root that does not exist as written
// is looked up again ignoring the case of 'A'..'Z' (content names come from a
// case-insensitive file system).
#include <cstdarg>
#include <string>

#include "engine/core/Types.h"

// Open mode bits and origin bits of RFileMEM's flags.
enum : u16 {
  RFILE_READ = 0x0001,
  RFILE_WRITE = 0x0002,
  RFILE_READWRITE = 0x0004,
  RFILE_UNBUFFERED = 0x0800,    // a disk file read without the window (the caller's ReadAt)
  RFILE_APPEND = 0x1000,
  RFILE_WHOLE = 0x2000,         // the whole file is held in memory
  RFILE_FROM_ARCHIVE = 0x4000,  // the data came from a mounted archive
  RFILE_ATTACHED = 0x8000       // a caller's memory block
};

enum { SEEKSTART = 0, SEEKCUR = 1, SEEKEND = 2 };

// Size of the read window of RFileMEM, also the write buffer's size.
constexpr u32 RFILE_WINDOW = 0x20000;

// The renderer's loading icon, shown on every read open; set by the renderer.
typedef void (*LoadingIconHook)(s32 on, f32 delay);

template <int N>
class FastString;

class RFile {
 public:
  RFile();
  ~RFile();
  RFile(const RFile&) = delete;
  RFile& operator=(const RFile&) = delete;

  // 0 on success, -1 on failure. Modes as RFILE_*; 0 opens for read and write.
  s32 Open(const char* name, u32 mode);
  // Opens an already mapped operating-system path (no resolution).
  s32 OpenHost(const char* hostPath, u32 mode);
  bool IsOpened() const { return m_fd >= 0; }

  s32 TryRead(void* buf, u32 n);  // bytes read, -1 on an error
  bool Read(void* buf, u32 n);    // true when exactly n bytes came
  // n bytes at offset into buf, then up to afterSize following bytes into
  // after, in one system call; the file position does not move. Bytes read
  // (buf first), -1 on an error.
  s32 ReadAt(u32 offset, void* buf, u32 n, void* after = nullptr, u32 afterSize = 0);
  u32 Write(const void* buf, u32 n);
  u32 Write8(u8 v);
  u32 Write16(u16 v);
  u32 Write32(u32 v);
  u32 Printf(const char* format, ...);
  bool Seek(s32 offset, s32 mode = SEEKSTART);
  u32 Tell() const;
  u32 Length() const;
  bool Close();  // false when the system reports a close error
  bool WriteAt(u32 offset, u32 value, u32 size);
  bool Align(u32 n);
  void WriteVector16(const f32 v[3]);
  void WriteVector32(const f32 v[3]);
  int GetLastError() const { return m_error; }

  // Process-wide state, and the directory stack. The stack (8 levels of
  // folders below the root, relative names resolve in the top one) is each
  // thread's own: Push/Change/Pop on one thread never move the names
  // another resolves, and a new thread starts at level 0 in the root. The
  // lock flags take the process-wide directory lock around the operation;
  // ChangeDir(path, true) keeps it until PopDirAndUnlock.
  static void SetRootDir(const char* path);
  static const char* GetRootDir();
  static void InitDirStack();
  static const char* GetCurrentDir();
  static u8 GetDirLevel();
  static void PushDir(bool lock);
  static void PopDir(bool lock);
  static bool ChangeDir(const char* path, bool push);
  static void PopDirAndUnlock();
  static u32 GetOpenCount();
  static void ResetOpenCount();
  static void Shutdown();

  static void SetLoadingIconHook(LoadingIconHook hook);
  static LoadingIconHook GetLoadingIconHook();

  // Paths and existence.
  static bool FileExists(const char* name);
  static bool Exists(const char* name);
  static bool DirExists(const char* path);
  static bool CheckDir(const char* path, bool create);
  static bool MakeDirs(const char* path);
  static bool Delete(const char* name);
  static FastString<260>& GetFreeFilename(FastString<260>& out, const char* name,
                                          u32 maxLength);
  static u32 GetFileLength(const char* name);
  // The operating-system path of a name: resolved, '\' read as '/', the host
  // prefix dropped and, below the data root, the case of missing names matched.
  // False when the name is null or its resolved path does not fit.
  static bool MapToHost(const char* name, std::string& out);
  // Path resolution into a buffer of 260 bytes (RFileName::GetFullFilename);
  // false, with an empty or partial text, when the name is null or too long.
  static bool Resolve(char* out, const char* name, bool noRoot);

  // Directory tools over whole trees (host paths as given unless noted).
  typedef bool (*ScanCallback)(const char* path, void* user);
  typedef void (*MirrorCallback)(const char* source, const char* destination);
  static u32 CountFiles(const char* pattern, bool recursive);
  static bool ScanDir(const char* dir, const char* pattern, ScanCallback callback,
                      void* user, bool recursive);
  static void MirrorDir(const char* source, const char* destination, const char* ext,
                        MirrorCallback callback, bool recursive);
  static bool CopyToDir(const char* file, const char* dir);
  static s8 CompareFileTimes(const char* a, const char* b);
  static bool CopyFileTimes(const char* source, const char* destination);
  static FastString<260>& GetFreeDirname(FastString<260>& out, const char* name);
  static bool DeleteTree(const char* path);
  static bool ZipDir(const char* zipFile, const char* dir);
  static bool Unzip(const char* zipFile, const char* dir);
  // Unzip of a zip held in memory; name stands for it in messages.
  static bool UnzipMemory(const void* data, u32 size, const char* dir, const char* name);

 private:
  s32 OpenResolved(const char* hostPath, u32 mode);
  int m_fd;
  int m_error;
};

class PakDAT;

class RFileMEM {
 public:
  RFileMEM();
  ~RFileMEM();
  RFileMEM(const RFileMEM&) = delete;
  RFileMEM& operator=(const RFileMEM&) = delete;

  s32 Open(const char* name, u32 mode);
  s32 OpenMemory(const void* block, u32 size);
  s32 TryRead(void* buf, u32 n);
  // Short reads give 0 and set the sticky error flag (see HasError).
  u8 Read8();
  u16 Read16();
  u32 Read32();
  bool ReadExact(void* buf, u32 n);
  // As RFile::ReadAt: bytes at offset straight into the caller's memory (for
  // a disk file, past the read window), the position left as it is. Bytes
  // read, -1 on an error; bytes past the end are not read.
  s32 ReadAt(u32 offset, void* buf, u32 n, void* after = nullptr, u32 afterSize = 0);
  bool Seek(s32 offset, s32 mode = SEEKSTART);
  u32 Tell() const;
  u32 Length() const;
  bool Write(const void* buf, u32 n);
  bool Write8(u8 v);
  bool Write16(u16 v);
  bool Write32(u32 v);
  bool Printf(const char* format, ...);
  bool Align(u32 n);
  bool WriteAt(u32 offset, u32 value, u32 size);
  s32 ReadChar(u8& out);
  bool ReadLine(char* buf, u32 max);
  bool Close();  // false when pending bytes could not be written or closed
  u16 GetFlags() const { return m_flags; }
  void SetVersion(u16 version) { m_version = version; }
  u16 GetVersion() const { return m_version; }

  // The bytes held in memory (whole file, archive entry, attached block), or
  // null for a disk file read through the window or written.
  const u8* GetData() const {
    return (m_flags & (RFILE_WHOLE | RFILE_ATTACHED)) ? m_data : nullptr;
  }
  // File offset up to which the read window holds file bytes.
  u32 GetWindowEnd() const { return m_windowEnd; }
  // Set by a short read, a failed window fill or a failed write; cleared by
  // Open, OpenMemory and ClearError.
  bool HasError() const { return m_error; }
  void ClearError() { m_error = false; }

 private:
  bool IsMemory() const { return (m_flags & (RFILE_WHOLE | RFILE_ATTACHED)) != 0; }
  // The next n bytes when the buffer already holds them (no refill needed).
  const u8* Peek(u32 n) const {
    if (!m_data || m_pos >= m_size || m_size - m_pos < n) return nullptr;
    if (IsMemory()) return m_data + m_pos;
    if (m_windowEnd == 0 || m_windowEnd - m_pos < n || m_pos >= m_windowEnd) return nullptr;
    const u32 start = (m_windowEnd - 1) & ~(RFILE_WINDOW - 1);
    return m_pos >= start ? m_data + (m_pos - start) : nullptr;
  }
  bool FlushWindow(u32 count);
  // Reads n (at most 4) bytes; a short read zeroes them and sets the error.
  bool ReadValue(u8* bytes, u32 n);
  u8* m_data;
  u32 m_pos;
  u32 m_size;
  RFile m_file;
  u32 m_windowEnd;
  u16 m_flags;
  u16 m_version;
  bool m_error;
  PakDAT* m_archive;  // the archive that served the buffer
};

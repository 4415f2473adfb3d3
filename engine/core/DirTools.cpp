// Directory tools of RFile: counting, scanning and mirroring trees, copies,
// file times, free directory names, deleting trees, zip and unzip.
//
// Tree paths are host paths as given ('\' read as '/', the host prefix
// dropped); file times and free directory names resolve their names like the
// rest of the file layer. Names reach the operating system and the zip
// streams byte for byte (zip entry names travel as Latin-1, which maps every
// byte to itself).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "engine/core/DirTools.h"

#include "engine/core/Array.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"

namespace {

// The host's abort question; read by the walks, which may run on several
// threads.
struct DirToolsState {
  // Atomic because ScanDir and MirrorDir poll it from several OpenMP threads while the host may
  // set it.
  std::atomic<DirToolsAbortQuestion> abortQuestion{nullptr};
};

DirToolsState& DirTools() {
  static DirToolsState s;
  return s;
}

u8 AbortRequested() {
  // No question set means no abort; any nonzero answer stops the walks.
  const DirToolsAbortQuestion question = DirTools().abortQuestion.load();
  return question ? question() : 0;
}

// One file of a mirror: its host path and the host path it maps to.
struct TaskInfo {
  RFileName source;
  RFileName destination;
};

typedef Array<RFileName, 64> PathList;
typedef Array<TaskInfo, 64> TaskList;

// Trailing slashes are removed so that Join adds exactly one, but a lone "/" is kept.
std::string HostOf(const char* path) {
  std::string out;
  HostPath::Map(path ? path : "", "", out);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Join(const std::string& dir, const char* name) {
  // An empty folder yields the bare name, which is relative to the process's working directory.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsSkipped(const char* name) {
  // Names starting with '.', including "." and "..", and names containing '+' or '@' are left out
  // of the scans and mirrors.
  return name[0] == '.' || std::strchr(name, '+') || std::strchr(name, '@');
}

bool IsDirectory(const std::string& path, bool followLinks = true) {
  struct stat st;
  // With followLinks false, lstat sees a link to a folder as no folder, so deleting and zipping
  // never descend through it.
  int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode);
}

// The extension of a pattern or name: text after the last '.', "" without one.
const char* ExtOf(const char* text) {
  const char* dot = std::strrchr(text, '.');
  const char* slash = std::strrchr(text, '/');
  // A dot only counts after the last '/': "x.tar.gz" gives "gz", while "a.b/c" gives "".
  return (dot && (!slash || dot > slash)) ? dot + 1 : "";
}

bool AddPath(PathList& list, const std::string& path) {
  // Paths of 260 bytes or more are logged and not listed.
  if (path.size() >= 260) {
    LogError(LOG_ENGINE, "%s: path too long", path.c_str());
    return false;
  }
  *list.AddNew() = path.c_str();
  return true;
}

bool MatchesPattern(const char* name, const char* pattern) {
  // "*.*" reads as every name, as on the system the content comes from.
  if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return true;
  return ::fnmatch(pattern, name, 0) == 0;
}

u32 CountIn(const std::string& dir, const char* pattern, bool recursive) {
  // An empty folder counts the working directory.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  u32 count = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = Join(dir, e->d_name);
    if (IsDirectory(path)) {
      // Folders are never counted themselves. Links are followed, and unlike CollectFiles, this
      // count skips no names and does not poll abort.
      if (recursive) count += CountIn(path, pattern, recursive);
    } else if (MatchesPattern(e->d_name, pattern)) {
      ++count;
    }
  }
  ::closedir(d);
  return count;
}

void CollectFiles(const std::string& dir, const char* ext, bool recursive, PathList& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    // Abort is polled before each entry, so an abort leaves a partial list.
    if (AbortRequested()) break;
    if (IsSkipped(e->d_name)) continue;
    std::string path = Join(dir, e->d_name);
    if (IsDirectory(path)) {
      if (recursive) CollectFiles(path, ext, recursive, out);
    } else if (std::strcmp(ext, "*") == 0 || std::strcmp(ExtOf(e->d_name), ext) == 0) {
      AddPath(out, path);
    }
  }
  ::closedir(d);
}

bool MakeHostDir(const std::string& path) {
  // Each prefix ending at a '/' is created in turn: "a/b/c" makes "a", "a/b", then "a/b/c". The
  // empty prefix of an absolute path is skipped.
  std::string p;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      // EEXIST is accepted, since a folder may appear between the check and mkdir.
      if (!p.empty() && !IsDirectory(p) && ::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) p += path[i];
  }
  // The final check fails when a file already holds the name.
  return IsDirectory(path);
}

void CollectPairs(const std::string& src, const std::string& dst, const char* ext, bool recursive,
                  TaskList& out) {
  DIR* d = ::opendir(src.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (AbortRequested()) break;
    if (IsSkipped(e->d_name)) continue;
    std::string from = Join(src, e->d_name), to = Join(dst, e->d_name);
    if (IsDirectory(from)) {
      // Destination folders are made while walking, before any copy, even if no file ends up in
      // them.
      if (recursive && MakeHostDir(to)) CollectPairs(from, to, ext, recursive, out);
      continue;
    }
    // A null or empty extension takes every file. Here "*" is compared literally, unlike in
    // CollectFiles.
    if (ext && ext[0] && std::strcmp(ExtOf(e->d_name), ext) != 0) continue;
    if (from.size() >= 260 || to.size() >= 260) {
      LogError(LOG_ENGINE, "%s: path too long", from.c_str());
      continue;
    }
    TaskInfo* task = out.AddNew();
    task->source = from.c_str();
    task->destination = to.c_str();
  }
  ::closedir(d);
}

std::string Reason(const std::string& path, const char* what, int err) {
  // Example: "x.bin: cannot open: No such file or directory".
  return path + ": " + what + ": " + std::strerror(err);
}

// Copies a host file whole or not at all; a failure is logged with the file
// and the reason.
bool CopyHostFile(const std::string& from, const std::string& to) {
  // The source is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
  if (!in) {
    LogError(LOG_FILES, "%s", Reason(from, "cannot open", errno).c_str());
    return false;
  }
  AtomicFile out;
  // Returning before Commit abandons the copy; only Commit's result reports success.
  if (!out.Open(to.c_str())) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0)
    if (!out.Write(buf, n)) return false;
  // fread returns 0 both at end and on error, so ferror tells them apart. errno may be 0 here, so
  // EIO stands in for it.
  if (std::ferror(in.get())) {
    LogError(LOG_FILES, "%s", Reason(from, "cannot read", errno ? errno : EIO).c_str());
    return false;
  }
  return out.Commit();
}

// The toolkit's output stream over a whole-or-nothing file, seekable as a
// plain file is (the zip writer goes back to complete each entry's header).
class AtomicOutputStream : public wxOutputStream {
 public:
  explicit AtomicOutputStream(AtomicFile& file) : m_file(file) {}
  bool IsSeekable() const override { return true; }
  // Reports the furthest byte written, not the current position.
  wxFileOffset GetLength() const override { return (wxFileOffset)m_size; }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    if (!m_file.Write(buffer, size)) {
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    // A seek back to rewrite a header must not shrink the known length.
    if (m_file.Tell() > m_size) m_size = m_file.Tell();
    return size;
  }
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override {
    // Example: wxFromEnd with pos -4 and a size of 100 seeks to 96.
    wxFileOffset base = mode == wxFromCurrent ? (wxFileOffset)m_file.Tell() : mode == wxFromEnd ? (wxFileOffset)m_size : 0;
    // A target before the start is refused with wxInvalidOffset.
    if (base + pos < 0 || !m_file.Seek((u64)(base + pos))) return wxInvalidOffset;
    return base + pos;
  }
  wxFileOffset OnSysTell() const override { return (wxFileOffset)m_file.Tell(); }

 private:
  AtomicFile& m_file;
  u64 m_size = 0;
};

// Deletes the entries below a host directory, never through a symbolic link.
bool DeleteBelow(const std::string& dir) {
  // Leaves dir itself in place and keeps going after failures, returning false if any entry could
  // not be removed.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = Join(dir, e->d_name);
    if (IsDirectory(path, false)) {
      // The recursion comes first in the && so it runs even after an earlier failure.
      ok = DeleteBelow(path) && ok;
      if (::rmdir(path.c_str()) != 0) ok = false;
    } else if (::unlink(path.c_str()) != 0) {
      LogError(LOG_FILES, "%s: cannot delete file!", path.c_str());
      ok = false;
    }
  }
  ::closedir(d);
  return ok;
}

// 8-bit data keeps each byte as it is, matching the Latin-1 conversion of the zip streams.
inline wxString FromBytes(const std::string& s) { return wxString::From8BitData(s.c_str(), s.size()); }
inline std::string ToBytes(const wxString& s) {
  wxCharBuffer b = s.To8BitData();
  return std::string(b.data() ? b.data() : "", b.length());
}

// Adds the tree below dir to the zip; the first failure to list or read a
// source is described in error.
bool ZipTree(wxZipOutputStream& zip, const std::string& dir, const std::string& entryDir, std::string& error) {
  // Entries are named from entryDir down. Example: the root "proj" with a file "src/a.c" gives the
  // entry "proj/src/a.c". A folder's entry is written before its contents.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) {
    error = Reason(dir, "cannot list", errno);
    return false;
  }
  bool ok = true;
  while (ok) {
    dirent* e = ::readdir(d.get());
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = Join(dir, e->d_name);
    std::string entry = entryDir + "/" + e->d_name;
    if (IsDirectory(path, false)) {
      // If the folder entry fails, the && skips the recursion, and the false ok ends the loop.
      ok = zip.PutNextDirEntry(FromBytes(entry)) && ZipTree(zip, path, entry, error);
      continue;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) {
      error = Reason(path, "cannot open", errno);
      return false;
    }
    ok = zip.PutNextEntry(FromBytes(entry));
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in.get())) > 0) ok = zip.Write(buf, n).IsOk();
    // A read error is reported only when every zip write went through.
    if (ok && std::ferror(in.get())) {
      error = Reason(path, "cannot read", errno ? errno : EIO);
      return false;
    }
  }
  return ok;
}

// An entry name that stays inside the target folder: relative, without "..".
bool IsSafeEntryName(std::string& name) {
  // Backslashes are rewritten in place, so the caller sees '/' separators afterwards.
  for (char& c : name)
    if (c == '\\') c = '/';
  // Refuses empty names, absolute names and names like "C:x", whose second character is a drive
  // colon.
  if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Only a whole part ".." is refused: "a/../b" fails, while "..a/b" passes.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// An open file descriptor, closed with the object.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  // Swapping hands the old descriptor to o, whose destructor closes it.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return fd >= 0; }
};

// A folder below parent, opened without following a link; made first when create.
Fd OpenDirAt(int parent, const char* name, bool create) {
  // EEXIST lets an existing folder be reused. O_NOFOLLOW makes a symbolic link in its place fail
  // to open.
  if (create && ::mkdirat(parent, name, 0777) != 0 && errno != EEXIST) return Fd();
  return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder extraction writes into; deleted with its contents with the object.
struct StagingDir {
  std::string path;
  Fd fd;
  explicit StagingDir(const std::string& target) {
    // mkdtemp makes a new uniquely named folder inside the target, so the final moves are renames
    // within the target's folder.
    std::string templ = Join(target, ".unzip-XXXXXX");
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) return;
    path = buf.data();
    fd = Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  ~StagingDir() {
    // A staging folder that was never made leaves path empty and needs no cleanup. After a
    // successful merge, folders that were merged rather than moved are still here, so cleanup also
    // runs on success.
    if (path.empty()) return;
    DeleteBelow(path);
    ::rmdir(path.c_str());
  }
};

// The parts of an entry name, "" and "." dropped.
std::vector<std::string> SplitEntry(const std::string& name) {
  // Example: "a//./b/" gives {"a", "b"}.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Extracts entries into the staging folder; messages name the entry's place
// in the target.
struct Extractor {
  // Descriptor of the staging folder, where every write lands. target is used only to word
  // messages.
  int root;
  const std::string& target;
  const char* zipName;

  // Always returns false, so callers can return its result directly.
  bool Fail(const std::string& path, const char* what, int error) const {
    LogError(LOG_ENGINE, "%s: cannot %s %s (%s)", zipName, what, path.c_str(), std::strerror(error));
    return false;
  }

  // The folder of the first count parts, made level by level.
  bool Folder(const std::vector<std::string>& parts, size_t count, Fd& out) const {
    // dup keeps the staging descriptor open when dir is replaced or closed. Each level is opened
    // relative to the one above and never through a link.
    Fd dir(::dup(root));
    std::string shown = target;
    for (size_t i = 0; i < count; ++i) {
      shown = Join(shown, parts[i].c_str());
      Fd next = OpenDirAt(dir.fd, parts[i].c_str(), true);
      if (!next.ok()) return Fail(shown, "create folder", errno);
      dir = std::move(next);
    }
    out = std::move(dir);
    return true;
  }

  bool Entry(wxZipInputStream& zip, const std::string& name, bool isDir) const {
    const std::vector<std::string> parts = SplitEntry(name);
    // A name made only of "" and "." parts is accepted only as a folder.
    if (parts.empty()) return isDir;
    Fd dir;
    // A file needs the folders of every part but its last.
    if (!Folder(parts, isDir ? parts.size() : parts.size() - 1, dir)) return false;
    if (isDir) return true;
    const std::string shown = Join(target, name.c_str());
    // O_TRUNC lets a later entry of the same name replace the earlier one in staging.
    Fd out(::openat(dir.fd, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.ok()) return Fail(shown, "write", errno);
    char buf[65536];
    for (;;) {
      zip.Read(buf, sizeof buf);
      const size_t n = zip.LastRead();
      for (size_t done = 0; done < n;) {
        // Partial writes continue from done and EINTR retries; a write of 0 bytes is reported as
        // ENOSPC.
        const ssize_t w = ::write(out.fd, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return Fail(shown, "write", w < 0 ? errno : ENOSPC);
        done += (size_t)w;
      }
      // End is checked after writing, because the last Read can both return data and reach the
      // end.
      if (zip.Eof()) break;
      // A read that gives nothing without reaching the end would loop forever, so it is treated as
      // a damaged archive.
      if (!zip.IsOk() || n == 0) {
        LogError(LOG_ENGINE, "%s: cannot read entry %s (damaged archive)", zipName, name.c_str());
        return false;
      }
    }
    // The descriptor is taken out of the Fd and closed here, so a delayed write error is caught
    // and the destructor does not close it again.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return Fail(shown, "write", errno);
    return true;
  }
};

// Moves the entries of folder from into folder to, or with apply false only
// checks that they can go: a missing name takes the whole entry, a folder
// merges into a folder, a file replaces a file. Anything else in the way, a
// symbolic link above all, refuses the archive.
bool MergeInto(int from, int to, const std::string& shown, const char* zipName, bool apply) {
  // fdopendir takes over the descriptor it is given, so a duplicate keeps from open after
  // closedir.
  DIR* d = ::fdopendir(::dup(from));
  if (!d) {
    LogError(LOG_ENGINE, "%s: cannot list %s (%s)", zipName, shown.c_str(), std::strerror(errno));
    return false;
  }
  ::rewinddir(d);  // the copy shares its position with from, which an earlier pass has read
  // Names are collected first, so renames in the loop below do not disturb the listing.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = Join(shown, name.c_str());
    struct stat staged, existing;
    if (::fstatat(from, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) != 0) {
      LogError(LOG_ENGINE, "%s: cannot extract %s (%s)", zipName, path.c_str(), std::strerror(errno));
      return false;
    }
    const bool present = ::fstatat(to, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // A folder over an existing folder is merged level by level; its own entry stays in staging.
    if (present && S_ISDIR(staged.st_mode) && S_ISDIR(existing.st_mode)) {
      Fd a = OpenDirAt(from, name.c_str(), false), b = OpenDirAt(to, name.c_str(), false);
      if (!a.ok() || !b.ok()) {
        LogError(LOG_ENGINE, "%s: cannot open folder %s (%s)", zipName, path.c_str(), std::strerror(errno));
        return false;
      }
      if (!MergeInto(a.fd, b.fd, path, zipName, apply)) return false;
      continue;
    }
    // Only a regular file may replace a regular file. A staged folder over a file, or anything
    // over a link, is refused.
    if (present && !(S_ISREG(staged.st_mode) && S_ISREG(existing.st_mode))) {
      LogError(LOG_ENGINE, "%s: cannot extract %s (%s in the way)", zipName, path.c_str(),
               S_ISLNK(existing.st_mode) ? "a symbolic link" : S_ISDIR(existing.st_mode) ? "a folder" : "a file");
      return false;
    }
    // rename replaces an existing file in one step. The checking pass, with apply false, moves
    // nothing.
    if (apply && ::renameat(from, name.c_str(), to, name.c_str()) != 0) {
      LogError(LOG_ENGINE, "%s: cannot move %s into place (%s)", zipName, path.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

bool UnzipStream(wxInputStream& input, const std::string& dir, const char* zipName) {
  // wxLogNull silences the toolkit's own log messages while it lives; failures are reported
  // through LogError instead.
  wxLogNull quiet;
  Fd target(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target.ok()) {
    LogError(LOG_ENGINE, "%s: cannot open folder %s (%s)", zipName, dir.c_str(), std::strerror(errno));
    return false;
  }
  StagingDir staging(dir);
  if (!staging.fd.ok()) {
    LogError(LOG_ENGINE, "%s: cannot create a folder in %s (%s)", zipName, dir.c_str(), std::strerror(errno));
    return false;
  }
  // Latin-1 names keep every byte of the entry names as it is.
  wxZipInputStream zip(input, wxConvISO8859_1);
  if (!zip.IsOk()) {
    LogError(LOG_ENGINE, "%s: not a zip archive", zipName);
    return false;
  }
  const Extractor extract{staging.fd.fd, dir, zipName};
  for (;;) {
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry) {
      // A null entry is either the normal end of the archive or a read failure.
      if (zip.Eof() || zip.GetLastError() == wxSTREAM_EOF) break;
      LogError(LOG_ENGINE, "%s: not a zip archive or damaged", zipName);
      return false;
    }
    std::string name = ToBytes(entry->GetInternalName());
    const bool isDir = entry->IsDir();
    // A file entry must keep at least one real part once "" and "." are dropped.
    if (!IsSafeEntryName(name) || (!isDir && SplitEntry(name).empty())) {
      LogError(LOG_ENGINE, "%s: unsafe entry name %s refused", zipName, name.c_str());
      return false;
    }
    // Each entry is written into staging as soon as it is read; the target is untouched until the
    // merge below.
    if (!extract.Entry(zip, name, isDir)) return false;
  }
  // Everything checked before anything moves.
  return MergeInto(staging.fd.fd, target.fd, dir, zipName, false) &&
         MergeInto(staging.fd.fd, target.fd, dir, zipName, true);
}

}  // namespace

// A null question turns abort off.
void SetDirToolsAbortQuestion(DirToolsAbortQuestion question) { DirTools().abortQuestion.store(question); }
DirToolsAbortQuestion GetDirToolsAbortQuestion() { return DirTools().abortQuestion.load(); }

u32 RFile::CountFiles(const char* pattern, bool recursive) {
  // Counts from the process's working directory without path mapping; a null pattern counts every
  // file.
  return CountIn("", pattern ? pattern : "*", recursive);
}

bool RFile::ScanDir(const char* dir, const char* pattern, ScanCallback callback, void* user,
                    bool recursive) {
  PathList paths(256);
  // Only the pattern's extension is used: "*.png" gives "png", a pattern without a dot takes only
  // names without an extension, and a null pattern takes all.
  CollectFiles(HostOf(dir), pattern ? ExtOf(pattern) : "*", recursive, paths);
  bool result = false;
  const s32 n = paths.Count();
#pragma omp parallel for schedule(dynamic) reduction(|| : result)
  // Callbacks run concurrently on several threads. The reduction ORs their results, so a single
  // true makes the scan true.
  for (s32 i = 0; i < n; ++i) {
    // Once abort is requested, the remaining paths are skipped.
    if (callback && !AbortRequested())
      result = callback(paths[i].c_str(), user) || result;
  }
  return result;
}

void RFile::MirrorDir(const char* source, const char* destination, const char* ext,
                      MirrorCallback callback, bool recursive) {
  TaskList tasks;
  // Collection creates the destination folders; the callback does each copy.
  CollectPairs(HostOf(source), HostOf(destination), ext, recursive, tasks);
  const s32 n = tasks.Count();
#pragma omp parallel for schedule(dynamic)
  for (s32 i = 0; i < n; ++i) {
    if (callback && !AbortRequested())
      callback(tasks[i].source.c_str(), tasks[i].destination.c_str());
  }
}

bool RFile::CopyToDir(const char* file, const char* dir) {
  if (!file || !dir) return false;
  std::string from = HostOf(file);
  RFileName name;
  name.GetFileName(from.c_str());
  // The file keeps its last path component as its name. The folder is not created here, so it must
  // already exist.
  return CopyHostFile(from, Join(HostOf(dir), name.c_str()));
}

s8 RFile::CompareFileTimes(const char* a, const char* b) {
  std::string pa, pb;
  struct stat sa, sb;
  // A missing a returns -1 and a missing b returns 1, so two missing files give -1. Seconds are
  // compared first, then nanoseconds.
  if (!MapToHost(a, pa) || ::stat(pa.c_str(), &sa) != 0) return -1;
  if (!MapToHost(b, pb) || ::stat(pb.c_str(), &sb) != 0) return 1;
  if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec) return sa.st_mtim.tv_sec < sb.st_mtim.tv_sec ? -1 : 1;
  if (sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec) return sa.st_mtim.tv_nsec < sb.st_mtim.tv_nsec ? -1 : 1;
  return 0;
}

bool RFile::CopyFileTimes(const char* source, const char* destination) {
  std::string ps, pd;
  struct stat st;
  if (!MapToHost(source, ps) || !MapToHost(destination, pd) || ::stat(ps.c_str(), &st) != 0)
    return false;
  // Linux keeps no creation time: access and modification times carry over.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  // Flags 0 follow a symbolic link at the destination.
  return ::utimensat(AT_FDCWD, pd.c_str(), times, 0) == 0;
}

FastString<260>& RFile::GetFreeDirname(FastString<260>& out, const char* name) {
  out = name;
  if (!name || !DirExists(name)) return out;
  RFileName ext;
  ext.GetFileExt(name);
  const char sep = RFileName::GetSeparator();
  // Candidates are name, the separator and a two-digit number from 00 to 99, with name's extension
  // appended when it has one. All 100 taken gives the empty text.
  for (int i = 0; i < 100; ++i) {
    if (ext.IsEmpty())
      RFileName::Printf(out, "%s%c%02d", name, sep, i);
    else
      RFileName::Printf(out, "%s%c%02d.%s", name, sep, i, ext.c_str());
    if (!DirExists(out)) return out;
  }
  out = "";
  return out;
}

bool RFile::DeleteTree(const char* path) {
  std::string host;
  if (!MapToHost(path, host)) return false;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // lstat refuses a symbolic link as well as a file.
  if (!IsDirectory(host, false)) return false;
  bool ok = DeleteBelow(host);
  // True only when the contents and the folder itself are all gone.
  return ::rmdir(host.c_str()) == 0 && ok;
}

bool RFile::ZipDir(const char* zipFile, const char* dir) {
  std::string zipPath = HostOf(zipFile), root = HostOf(dir);
  if (!IsDirectory(root)) {
    LogError(LOG_ENGINE, "%s: not written: %s: no such folder", zipFile ? zipFile : "", root.c_str());
    return false;
  }
  AtomicFile file;
  if (!file.Open(zipPath.c_str())) return false;  // logged with the reason
  std::string error;
  bool ok;
  {
    wxLogNull quiet;
    AtomicOutputStream stream(file);
    wxZipOutputStream zip(stream, -1, wxConvISO8859_1);
    RFileName top;
    top.GetFileName(root.c_str());
    // The folder's own name prefixes every entry, and "." stands in when the path has no final
    // name, as with "/".
    ok = ZipTree(zip, root, top.IsEmpty() ? std::string(".") : std::string(top.c_str()), error);
    // Close writes the zip's closing records, so its failure also fails the call.
    ok = zip.Close() && ok;
  }
  // The block above has ended by now, so the zip and stream are finished before Commit or
  // abandonment.
  if (!ok) {
    // A write failure was logged by the file; a source that cannot be read is told here.
    if (!file.Failed())
      LogError(LOG_ENGINE, "%s: not written: %s", zipFile ? zipFile : "",
               error.empty() ? "the zip stream failed" : error.c_str());
    return false;
  }
  return file.Commit();
}

bool RFile::Unzip(const char* zipFile, const char* dir) {
  std::string zipPath = HostOf(zipFile), target = HostOf(dir);
  // The target is made first; UnzipStream needs it to exist so it can open it and stage inside it.
  if (!MakeHostDir(target)) {
    LogError(LOG_ENGINE, "%s: cannot create folder %s (%s)", zipFile ? zipFile : "", target.c_str(),
             std::strerror(errno));
    return false;
  }
  FILE* f = std::fopen(zipPath.c_str(), "rb");
  if (!f) {
    LogError(LOG_ENGINE, "%s: cannot open (%s)", zipFile ? zipFile : "", std::strerror(errno));
    return false;
  }
  wxFFileInputStream file(f);
  return UnzipStream(file, target, zipFile);
}

bool RFile::UnzipMemory(const void* data, u32 size, const char* dir, const char* name) {
  std::string target = HostOf(dir);
  // Null data fails before any folder is made.
  if (!data) return false;
  if (!MakeHostDir(target)) {
    LogError(LOG_ENGINE, "%s: cannot create folder %s (%s)", name ? name : "memory", target.c_str(),
             std::strerror(errno));
    return false;
  }
  wxMemoryInputStream input(data, size);
  // name only words the messages, "memory" when none is given.
  return UnzipStream(input, target, name ? name : "memory");
}

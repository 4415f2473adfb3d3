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
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "engine/core/DirTools.h"

#include "engine/core/Array.h"
#include "engine/core/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"

namespace {

// The host's abort question; read by the walks, which may run on several
// threads.
std::atomic<DirToolsAbortQuestion> g_abortQuestion{nullptr};

u8 AbortRequested() {
  const DirToolsAbortQuestion question = g_abortQuestion.load();
  return question ? question() : 0;
}

struct TaskInfo {
  RFileName source;
  RFileName destination;
};

typedef Array<RFileName, 64> PathList;
typedef Array<TaskInfo, 64> TaskList;

std::string HostOf(const char* path) {
  std::string out;
  HostPath::Map(path ? path : "", "", out);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsSkipped(const char* name) {
  return name[0] == '.' || std::strchr(name, '+') || std::strchr(name, '@');
}

bool IsDirectory(const std::string& path, bool followLinks = true) {
  struct stat st;
  int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 && S_ISDIR(st.st_mode);
}

// The extension of a pattern or name: text after the last '.', "" without one.
const char* ExtOf(const char* text) {
  const char* dot = std::strrchr(text, '.');
  const char* slash = std::strrchr(text, '/');
  return (dot && (!slash || dot > slash)) ? dot + 1 : "";
}

bool AddPath(PathList& list, const std::string& path) {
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
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  u32 count = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = Join(dir, e->d_name);
    if (IsDirectory(path)) {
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
  std::string p;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!p.empty() && !IsDirectory(p) && ::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) p += path[i];
  }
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
      if (recursive && MakeHostDir(to)) CollectPairs(from, to, ext, recursive, out);
      continue;
    }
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

bool CopyHostFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n && ok;
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  return std::fclose(out) == 0 && ok;
}

// Deletes the entries below a host directory, never through a symbolic link.
bool DeleteBelow(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = Join(dir, e->d_name);
    if (IsDirectory(path, false)) {
      ok = DeleteBelow(path) && ok;
      if (::rmdir(path.c_str()) != 0) ok = false;
    } else if (::unlink(path.c_str()) != 0) {
      LogError(LOG_FILES, "%s: cannot delete file!\n", path.c_str());
      ok = false;
    }
  }
  ::closedir(d);
  return ok;
}

inline wxString FromBytes(const std::string& s) { return wxString::From8BitData(s.c_str(), s.size()); }
inline std::string ToBytes(const wxString& s) {
  wxCharBuffer b = s.To8BitData();
  return std::string(b.data() ? b.data() : "", b.length());
}

bool ZipTree(wxZipOutputStream& zip, const std::string& dir, const std::string& entryDir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool ok = true;
  while (ok) {
    dirent* e = ::readdir(d);
    if (!e) break;
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string path = Join(dir, e->d_name);
    std::string entry = entryDir + "/" + e->d_name;
    if (IsDirectory(path, false)) {
      ok = zip.PutNextDirEntry(FromBytes(entry)) && ZipTree(zip, path, entry);
      continue;
    }
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
      ok = false;
      break;
    }
    ok = zip.PutNextEntry(FromBytes(entry));
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = zip.Write(buf, n).IsOk();
    ok = ok && !std::ferror(in);
    std::fclose(in);
  }
  ::closedir(d);
  return ok;
}

// An entry name that stays inside the target folder: relative, without "..".
bool IsSafeEntryName(std::string& name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool UnzipStream(wxInputStream& input, const std::string& dir, const char* zipName) {
  wxLogNull quiet;
  wxZipInputStream zip(input, wxConvISO8859_1);
  bool ok = zip.IsOk();
  while (ok) {
    wxZipEntry* entry = zip.GetNextEntry();
    if (!entry) {
      ok = zip.Eof() || zip.GetLastError() == wxSTREAM_EOF;
      break;
    }
    std::string name = ToBytes(entry->GetInternalName());
    bool isDir = entry->IsDir();
    delete entry;
    if (!IsSafeEntryName(name)) {
      LogError(LOG_ENGINE, "%s: unsafe entry name %s refused", zipName, name.c_str());
      ok = false;
      break;
    }
    std::string path = Join(dir, name.c_str());
    if (isDir) {
      ok = MakeHostDir(path);
      continue;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && !MakeHostDir(path.substr(0, slash))) {
      ok = false;
      break;
    }
    // Never write through a link that an earlier entry or the folder holds.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      ok = false;
      break;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
      ok = false;
      break;
    }
    char buf[65536];
    while (ok) {
      zip.Read(buf, sizeof buf);
      size_t n = zip.LastRead();
      if (n > 0) ok = std::fwrite(buf, 1, n, out) == n;
      if (zip.Eof()) break;
      if (!zip.IsOk() || n == 0) ok = false;
    }
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) LogError(LOG_ENGINE, "'%s", zipName);
  return ok;
}

}  // namespace

void SetDirToolsAbortQuestion(DirToolsAbortQuestion question) { g_abortQuestion.store(question); }
DirToolsAbortQuestion GetDirToolsAbortQuestion() { return g_abortQuestion.load(); }

u32 RFile::CountFiles(const char* pattern, bool recursive) {
  return CountIn("", pattern ? pattern : "*", recursive);
}

bool RFile::ScanDir(const char* dir, const char* pattern, ScanCallback callback, void* user,
                    bool recursive) {
  PathList paths(256);
  CollectFiles(HostOf(dir), pattern ? ExtOf(pattern) : "*", recursive, paths);
  bool result = false;
  const s32 n = paths.Count();
#pragma omp parallel for schedule(dynamic) reduction(|| : result)
  for (s32 i = 0; i < n; ++i) {
    if (callback && !AbortRequested())
      result = callback(paths[i].c_str(), user) || result;
  }
  return result;
}

void RFile::MirrorDir(const char* source, const char* destination, const char* ext,
                      MirrorCallback callback, bool recursive) {
  TaskList tasks;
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
  return CopyHostFile(from, Join(HostOf(dir), name.c_str()));
}

s8 RFile::CompareFileTimes(const char* a, const char* b) {
  std::string pa, pb;
  struct stat sa, sb;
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
  return ::utimensat(AT_FDCWD, pd.c_str(), times, 0) == 0;
}

FastString<260>& RFile::GetFreeDirname(FastString<260>& out, const char* name) {
  out = name;
  if (!name || !DirExists(name)) return out;
  RFileName ext;
  ext.GetFileExt(name);
  const char sep = RFileName::GetSeparator();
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
  if (!IsDirectory(host, false)) return false;
  bool ok = DeleteBelow(host);
  return ::rmdir(host.c_str()) == 0 && ok;
}

bool RFile::ZipDir(const char* zipFile, const char* dir) {
  std::string zipPath = HostOf(zipFile), root = HostOf(dir);
  FILE* f = std::fopen(zipPath.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    wxLogNull quiet;
    wxFFileOutputStream file(f);
    {
      wxZipOutputStream zip(file, -1, wxConvISO8859_1);
      RFileName top;
      top.GetFileName(root.c_str());
      ok = IsDirectory(root) && ZipTree(zip, root, top.IsEmpty() ? std::string(".") : std::string(top.c_str()));
      ok = zip.Close() && ok;
    }
    ok = file.Close() && ok;
  }
  if (!ok) LogError(LOG_ENGINE, "'%s", zipFile ? zipFile : "");
  return ok;
}

bool RFile::Unzip(const char* zipFile, const char* dir) {
  std::string zipPath = HostOf(zipFile), target = HostOf(dir);
  if (!MakeHostDir(target)) {
    LogError(LOG_ENGINE, "'%s", zipFile ? zipFile : "");
    return false;
  }
  FILE* f = std::fopen(zipPath.c_str(), "rb");
  if (!f) {
    LogError(LOG_ENGINE, "'%s", zipFile ? zipFile : "");
    return false;
  }
  wxFFileInputStream file(f);
  return UnzipStream(file, target, zipFile);
}

bool RFile::UnzipMemory(const void* data, u32 size, const char* dir, const char* name) {
  std::string target = HostOf(dir);
  if (!data || !MakeHostDir(target)) return false;
  wxMemoryInputStream input(data, size);
  return UnzipStream(input, target, name ? name : "memory");
}

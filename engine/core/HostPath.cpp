/*
 * Map strips the prefix and turns '\\' into '/'. When the path lies below the data root and does
 * not exist, Map rebuilds it one component at a time, replacing each missing component with the
 * first entry of its folder's listing that equals it ignoring case. Listings live in one
 * process-wide map keyed by folder path and guarded by a mutex. A listing is read again when the
 * folder's modification time no longer matches the stored one; FlushCache empties the map.
 */
#include "engine/core/HostPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Listing {
  struct timespec modified;
  std::vector<std::string> names;
};

// The folder listings cached by path, and the lock that guards them.
struct HostPathState {
  std::mutex cacheLock;
  std::unordered_map<std::string, Listing> listings;
};

HostPathState& HostPaths() {
  static HostPathState s;
  return s;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

struct timespec ModifiedTime(const std::string& dir) {
  struct stat st;
  // A folder that cannot be stat'ed gives time zero, and an empty dir means the current folder.
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return {0, 0};
  return st.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void ReadListing(const std::string& dir, Listing& out) {
  out.modified = ModifiedTime(dir);
  out.names.clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.names.emplace_back(e->d_name);
  }
  ::closedir(d);
}

// Finds the entry of dir whose name equals name ignoring 'A'..'Z' case. A
// cached listing is read again when the folder changed since.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
  // The lock covers the whole lookup, re-reading included, so no other thread reads a listing
  // while it is being filled. A folder that cannot be opened is cached with no names.
  std::lock_guard<std::mutex> guard(HostPaths().cacheLock);
  auto it = HostPaths().listings.find(dir);
  if (it == HostPaths().listings.end()) {
    it = HostPaths().listings.emplace(dir, Listing()).first;
    ReadListing(dir, it->second);
  } else if (!SameTime(it->second.modified, ModifiedTime(dir))) {
    ReadListing(dir, it->second);
  }
  // When several entries differ only in case, listing order decides and the first one read wins.
  for (const std::string& entry : it->second.names) {
    if (EqualNoCase(entry, name)) {
      found = entry;
      return true;
    }
  }
  return false;
}

void StripPrefixAndSlashes(const char* text, std::string& out) {
  if (HostPath::IsHostForm(text)) text += HOST_PATH_PREFIX_LEN;
  out.assign(text);
  for (char& c : out)
    if (c == '\\') c = '/';
}

}  // namespace

bool HostPath::IsHostForm(const char* name) {
  return name && std::strncmp(name, HOST_PATH_PREFIX, HOST_PATH_PREFIX_LEN) == 0;
}

void HostPath::Map(const char* resolved, const char* dataRoot, std::string& out) {
  StripPrefixAndSlashes(resolved ? resolved : "", out);
  if (!dataRoot || !dataRoot[0] || out.empty()) return;
  std::string root;
  StripPrefixAndSlashes(dataRoot, root);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (out.compare(0, root.size(), root) != 0) return;
  // The root must end at a component boundary: root "/data" matches "/data/x" but not "/data2/x".
  if (out.size() > root.size() && out[root.size()] != '/' && root != "/") return;
  // A path that exists as written needs no listing at all.
  if (PathExists(out)) return;

  // Walk the components below the root, matching the case of missing ones.
  std::string current = root;
  size_t i = root.size();
  while (i < out.size()) {
    while (i < out.size() && out[i] == '/') ++i;
    if (i >= out.size()) break;
    size_t end = out.find('/', i);
    if (end == std::string::npos) end = out.size();
    std::string component = out.substr(i, end - i);
    // Joining onto the root "/" adds no second slash.
    std::string candidate = current + (current == "/" ? "" : "/") + component;
    if (!PathExists(candidate)) {
      std::string match;
      if (!FindNoCase(current, component, match)) {
        // Nothing matches: the rest stays as written.
        out = current + (current == "/" ? "" : "/") + out.substr(i);
        return;
      }
      candidate = current + (current == "/" ? "" : "/") + match;
    }
    current = candidate;
    i = end;
  }
  // Empty components are skipped during the rebuild, so a trailing slash on the input is put back
  // here.
  if (out.back() == '/' && current.back() != '/') current += '/';
  out = current;
}

void HostPath::FlushCache() {
  std::lock_guard<std::mutex> guard(HostPaths().cacheLock);
  HostPaths().listings.clear();
}

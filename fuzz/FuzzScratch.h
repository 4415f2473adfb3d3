#pragma once
// A scratch data folder for the fuzz targets that read through the file
// layer: made once per process, emptied after each input, and the input
// split into the files it stands for.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_scratch {

inline int RemoveOne(const char* path, const struct stat*, int, struct FTW* at) {
  if (at->level > 0) remove(path);
  return 0;
}

inline const std::string& Folder();

// Removes everything below the folder (hidden names and links included,
// links never followed); the folder itself stays.
inline void Clear() { nftw(Folder().c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

// The folder (no trailing '/'), made on first use and removed when the
// process exits: on the memory file system (/dev/shm) where there is one,
// so that the writers' flushes to the disk cost nothing and a target runs
// thousands of inputs a second; else below /tmp.
inline const std::string& Folder() {
  static const std::string dir = [] {
    char inMemory[] = "/dev/shm/dvkfuzz.XXXXXX";
    if (const char* made = mkdtemp(inMemory)) return std::string(made);
    char onDisk[] = "/tmp/dvkfuzz.XXXXXX";
    const char* made = mkdtemp(onDisk);
    if (!made) abort();
    return std::string(made);
  }();
  static const bool removeAtExit = [] {
    atexit([] {
      Clear();
      rmdir(Folder().c_str());
    });
    return true;
  }();
  (void)removeAtExit;
  return dir;
}

// Writes bytes to the folder's relative path, making the folders on the way.
inline bool Write(const std::string& rel, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + rel;
  for (size_t at = Folder().size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
    mkdir(path.substr(0, at).c_str(), 0777);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// The input cut at every occurrence of the separator line "\n--8<--\n" (the
// last part runs to the end); at most maxParts parts, the last one taking
// the rest.
inline std::vector<std::string> Split(const uint8_t* data, size_t size, size_t maxParts) {
  static const std::string kCut = "\n--8<--\n";
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t at = 0;
  while (parts.size() + 1 < maxParts) {
    const size_t cut = all.find(kCut, at);
    if (cut == std::string::npos) break;
    parts.push_back(all.substr(at, cut - at));
    at = cut + kCut.size();
  }
  parts.push_back(all.substr(at));
  return parts;
}

inline bool Write(const std::string& rel, const std::string& bytes) {
  return Write(rel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Whether a name that the input chose may be written as a file name below
// the folder: 1 to 48 letters, digits or '_'.
inline bool PlainName(const char* name) {
  if (!name || !*name) return false;
  size_t n = 0;
  for (const char* p = name; *p; ++p, ++n)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') || n >= 48) return false;
  return true;
}

}  // namespace fuzz_scratch

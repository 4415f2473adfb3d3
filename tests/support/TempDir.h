/*
 * Makes a fresh folder with mkdtemp below $TMPDIR or /tmp and removes it recursively when the
 * object goes away. The helpers join relative names onto path and read or write whole files. path
 * is empty when the folder could not be made, and the destructor then removes nothing.
 */
#pragma once
// The test programs' one temporary folder: a fresh folder below the
// system's temporary folder ($TMPDIR, else /tmp), removed with its contents
// when the object goes away; small helpers to make and read files in it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct TempDir {
  std::string path;
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/dvkfiles.XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    path = ::mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~TempDir() {
    if (!path.empty()) Remove(path);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  static void Remove(const std::string& p) {
    struct stat st;
    // lstat makes a symlink get unlinked instead of followed. A path that is already gone is
    // ignored.
    if (::lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (DIR* d = ::opendir(p.c_str())) {
        while (dirent* e = ::readdir(d)) {
          std::string n = e->d_name;
          // Children go first, since rmdir removes only an empty folder.
          if (n != "." && n != "..") Remove(p + "/" + n);
        }
        ::closedir(d);
      }
      ::rmdir(p.c_str());
    } else {
      ::unlink(p.c_str());
    }
  }
  std::string At(const std::string& rel) const { return path + "/" + rel; }
  void MakeDir(const std::string& rel) const { ::mkdir(At(rel).c_str(), 0777); }
  // "wb" truncates the file. A file that cannot be opened is skipped without any report.
  void Write(const std::string& rel, const std::vector<u8>& bytes) const {
    FILE* f = std::fopen(At(rel).c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  void WriteText(const std::string& rel, const std::string& text) const {
    Write(rel, std::vector<u8>(text.begin(), text.end()));
  }
  // A missing file reads as an empty vector, the same as an empty file.
  std::vector<u8> Read(const std::string& rel) const {
    std::vector<u8> out;
    FILE* f = std::fopen(At(rel).c_str(), "rb");
    if (!f) return out;
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  std::string ReadText(const std::string& rel) const {
    std::vector<u8> b = Read(rel);
    return std::string(b.begin(), b.end());
  }
  bool Exists(const std::string& rel) const {
    struct stat st;
    // lstat counts a dangling symlink as existing.
    return ::lstat(At(rel).c_str(), &st) == 0;
  }
};

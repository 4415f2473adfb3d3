/*
 * Prepares a temporary tree with an empty "full" folder and a "scratch" folder, lets the caller
 * fill scratch, then hands RunCheckInChild a maker and the caller's check. The maker runs in the
 * child. It either mounts a tmpfs of the limit's size over the full folder in a private mount
 * namespace, or it caps the file size with RLIMIT_FSIZE. The other functions are small helpers for
 * checks: each kind's error text and name, sorted folder listings, and whole-file reads and
 * writes.
 */
#include "tests/support/FullDisk.h"

#include <cstdio>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// In the child: makes the full disk; "" when made, otherwise why not.
std::string MakeFullDisk(FullDiskKind kind, u64 limit, const std::string& full) {
  // After unshare, making "/" recursively private keeps the tmpfs mount from propagating into the
  // parent's namespace. With limitBytes 4096 the options read "size=4096". The first call that
  // fails returns its errno text, for example EPERM without the right to mount.
  if (kind == FULL_DISK_TMPFS) {
    const std::string options = "size=" + std::to_string(limit);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      return std::strerror(errno);
    return "";
  }
  ::signal(SIGXFSZ, kind == FULL_DISK_ULIMIT ? SIG_DFL : SIG_IGN);
  struct rlimit rl;
  ::getrlimit(RLIMIT_FSIZE, &rl);
  rl.rlim_cur = (rlim_t)limit;
  // setrlimit fails when the soft limit exceeds a finite hard limit, so the soft limit is clamped:
  // a limit of 4 MiB under a 1 MiB hard limit becomes 1 MiB.
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < rl.rlim_cur) rl.rlim_cur = rl.rlim_max;
  if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

FullDiskRun RunOnFullDisk(FullDiskKind kind, u64 limitBytes, const FullDiskCheck& check,
                          const FullDiskSetup& setup) {
  TempDir tmp;
  tmp.MakeDir("full");
  tmp.MakeDir("scratch");
  if (setup) setup(tmp.At("scratch"));
  const std::string full = tmp.At("full"), scratch = tmp.At("scratch");
  const char* const kCannotSetUp = "cannot set up the run";
  // Without a temp folder the run is reported as available with a failure, so the test fails
  // instead of being skipped.
  if (tmp.path.empty()) {
    FullDiskRun run;
    run.available = true;
    run.failure = kCannotSetUp;
    return run;
  }
  return RunCheckInChild([&] { return MakeFullDisk(kind, limitBytes, full); },
                         [&] { return check(full, scratch); }, kCannotSetUp);
}

std::string FullDiskReason(FullDiskKind kind) { return std::strerror(kind == FULL_DISK_TMPFS ? ENOSPC : EFBIG); }

const char* FullDiskName(FullDiskKind kind) {
  switch (kind) {
    case FULL_DISK_TMPFS:
      return "tmpfs";
    case FULL_DISK_ULIMIT:
      return "ulimit";
    default:
      return "fsize";
  }
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderListing(const std::string& dir) {
  std::string out;
  for (const std::string& n : FolderNames(dir)) out += (out.empty() ? "" : " ") + n;
  return out;
}

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is checked too, because buffered bytes are written at close and can fail there, as on a
  // full disk.
  return std::fclose(f) == 0 && ok;
}

#include "tests/support/FullDisk.h"

#include <cstdio>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

constexpr char kUnavailable = '\x01';

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += (size_t)n;
  }
}

// In the child: makes the full disk, runs the check, reports through fd.
void ChildRun(FullDiskKind kind, u64 limit, const std::string& full, const std::string& scratch,
              const FullDiskCheck& check, int fd) {
  if (kind == FULL_DISK_TMPFS) {
    const std::string options = "size=" + std::to_string(limit);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      WriteAll(fd, std::string(1, kUnavailable) + std::strerror(errno));
      return;
    }
  } else {
    ::signal(SIGXFSZ, kind == FULL_DISK_ULIMIT ? SIG_DFL : SIG_IGN);
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = (rlim_t)limit;
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < rl.rlim_cur) rl.rlim_cur = rl.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
      WriteAll(fd, std::string(1, kUnavailable) + std::strerror(errno));
      return;
    }
  }
  const std::string failure = check(full, scratch);
  WriteAll(fd, failure.empty() ? std::string("ok") : "fail:" + failure);
}

}  // namespace

FullDiskRun RunOnFullDisk(FullDiskKind kind, u64 limitBytes, const FullDiskCheck& check,
                          const FullDiskSetup& setup) {
  FullDiskRun run;
  TempDir tmp;
  tmp.MakeDir("full");
  tmp.MakeDir("scratch");
  if (setup) setup(tmp.At("scratch"));
  int fds[2];
  if (tmp.path.empty() || ::pipe(fds) != 0) {
    run.available = true;
    run.failure = "cannot set up the run";
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ChildRun(kind, limitBytes, tmp.At("full"), tmp.At("scratch"), check, fds[1]);
    ::close(fds[1]);
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(buf, (size_t)n);
  }
  ::close(fds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    run.available = true;
    run.failure = "cannot start the child";
    return run;
  }
  if (!report.empty() && report[0] == kUnavailable) {
    run.failure = report.substr(1);
    return run;
  }
  run.available = true;
  if (report == "ok" && WIFEXITED(status) && WEXITSTATUS(status) == 0) return run;
  if (report.compare(0, 5, "fail:") == 0)
    run.failure = report.substr(5);
  else if (WIFSIGNALED(status))
    run.failure = "the child died of signal " + std::to_string(WTERMSIG(status));
  else
    run.failure = "the child ended without a report (" + report + ")";
  return run;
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

std::string FolderListing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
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
  return std::fclose(f) == 0 && ok;
}

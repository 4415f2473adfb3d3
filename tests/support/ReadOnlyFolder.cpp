#include "tests/support/ReadOnlyFolder.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kUnavailable = '\x01';

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Gives up, for good, the capabilities that let root write past mode bits.
bool DropFileCapabilities() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// In the child: makes the folder read-only, runs the check, reports through fd.
void ChildRun(ReadOnlyKind kind, const std::string& folder, const std::function<std::string()>& check, int fd) {
  if (kind == READ_ONLY_MOUNT) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      WriteAll(fd, std::string(1, kUnavailable) + std::strerror(errno));
      return;
    }
  } else {
    if (::chmod(folder.c_str(), 0555) != 0 || (::geteuid() == 0 && !DropFileCapabilities())) {
      WriteAll(fd, std::string(1, kUnavailable) + std::strerror(errno));
      return;
    }
  }
  const std::string failure = check();
  WriteAll(fd, failure.empty() ? std::string("ok") : "fail:" + failure);
}

}  // namespace

ReadOnlyRun RunWithReadOnlyFolder(ReadOnlyKind kind, const std::string& folder,
                                  const std::function<std::string()>& check) {
  ReadOnlyRun run;
  struct stat st;
  int fds[2];
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::pipe(fds) != 0) {
    run.available = true;
    run.failure = "cannot set up the run on " + folder;
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ChildRun(kind, folder, check, fds[1]);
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
    report.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  const bool reaped = pid > 0 && ::waitpid(pid, &status, 0) == pid;
  ::chmod(folder.c_str(), st.st_mode & 07777);
  if (!reaped) {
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

std::string ReadOnlyReason(ReadOnlyKind kind) { return std::strerror(kind == READ_ONLY_MOUNT ? EROFS : EACCES); }

const char* ReadOnlyName(ReadOnlyKind kind) { return kind == READ_ONLY_MOUNT ? "mount" : "mode"; }

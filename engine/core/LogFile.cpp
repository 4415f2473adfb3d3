#include "engine/core/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <forward_list>
#include <mutex>
#include <string>

#include "engine/core/RDate.h"
#include "engine/core/RFile.h"
#include "engine/core/RString.h"

namespace {
// The name is read by messages on any thread while the host may rename the
// file: every name ever given is kept (a handful per run), so the current
// one is a single pointer that stays valid whoever reads it.
struct LogFileState {
  std::mutex namesLock;
  std::forward_list<std::string> names;
  // No file until the host names one: a default name would resolve under
  // the data root and leave a log there.
  std::atomic<const char*> current{""};
};

LogFileState& State() {
  static LogFileState state;
  return state;
}

// Set by the first failure to write the log file, cleared by InitLogFile: the
// failure is told on stderr once, not for every message.
std::atomic<bool> g_failureReported{false};
// Set when the file can take no more (a full disk, the file-size limit):
// logging to the file stops until InitLogFile.
std::atomic<bool> g_full{false};

void SetName(const char* path) {
  LogFileState& s = State();
  std::lock_guard<std::mutex> hold(s.namesLock);
  const std::string name = path ? path : "";
  for (const std::string& known : s.names) {
    if (known == name) {
      s.current.store(known.c_str(), std::memory_order_release);
      return;
    }
  }
  s.names.push_front(name);
  s.current.store(s.names.front().c_str(), std::memory_order_release);
}
}  // namespace

void InitLogFile(const char* path) {
  SetName(path);
  g_failureReported = false;
  g_full = false;
  RDate now;
  now.SetNow();
  LogToFile("\n\n=================================================\n");
  LogToFile("        Logging at: %04d/%02d/%02d - %02d:%02d:%02d\n", now.year + 2000, now.month,
            now.day, now.hour, now.minute, now.second);
  LogToFile("=================================================\n\n");
}

namespace {

void ReportFailure(const char* name, int err) {
  if (g_failureReported.exchange(true)) return;
  std::fprintf(stderr, "%s: cannot write the log file: %s; messages go on to the other outputs only\n", name,
               std::strerror(err));
  std::fflush(stderr);
}

// Appends text whole or not at all: a failed or short write cuts the file
// back to where it ended. 0, or the errno of the failure.
int AppendWhole(const char* hostPath, const char* text, size_t n) {
  int fd;
  do {
    fd = ::open(hostPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat st;
  const off_t start = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  int err = 0;
  size_t done = 0;
  while (done < n && !err) {
    const ssize_t put = ::write(fd, text + done, n - done);
    if (put > 0) done += (size_t)put;
    else if (put == 0) err = ENOSPC;
    else if (errno != EINTR) err = errno;
  }
  if (err && start >= 0) (void)!::ftruncate(fd, start);
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  return err;
}

}  // namespace

void LogToFile(const char* format, ...) {
  const char* name = GetLogFileName();
  std::string host;
  if (!name[0] || g_full.load(std::memory_order_relaxed) || !RFile::MapToHost(name, host)) return;
  RString text;
  va_list args;
  va_start(args, format);
  bool formatted = text.PrintfV(format, args);
  va_end(args);
  if (!formatted || text.Length() == 0) return;
  const int err = AppendWhole(host.c_str(), text.c_str(), text.Length());
  if (!err) return;
  if (err == EFBIG || err == ENOSPC || err == EDQUOT) g_full = true;
  ReportFailure(name, err);
}

const char* GetLogFileName() { return State().current.load(std::memory_order_acquire); }

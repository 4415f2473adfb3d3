/*
 * Forks a child that makes the check's conditions, runs the check and writes a single report into
 * a pipe, while the parent reads that pipe to its end, reaps the child, runs afterChild and turns
 * report and exit status into a ChildCheckRun. A report is the marker byte plus a reason when the
 * conditions cannot be made, "ok" when the check held, or "fail:" plus the message. The parent
 * closes its copy of the write end so that its read loop sees end of file once the child closes or
 * exits.
 */
#include "tests/support/ChildCheck.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A leading byte that neither "ok" nor "fail:" can start with, so an unavailable report is never
// taken for a result.
constexpr char kUnavailable = '\x01';

// Retries after EINTR and after partial writes; on an error or a zero-byte write it stops quietly,
// leaving the parent a short report, which it counts as a child that ended without a report.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// In the child: makes the conditions, runs the check, reports through fd.
void ChildRun(const std::function<std::string()>& makeConditions, const std::function<std::string()>& check,
              int fd) {
  const std::string unavailable = makeConditions();
  if (!unavailable.empty()) {
    WriteAll(fd, std::string(1, kUnavailable) + unavailable);
    return;
  }
  const std::string failure = check();
  WriteAll(fd, failure.empty() ? std::string("ok") : "fail:" + failure);
}

}  // namespace

ChildCheckRun RunCheckInChild(const std::function<std::string()>& makeConditions,
                              const std::function<std::string()>& check, const std::string& setupFailure,
                              const std::function<void()>& afterChild) {
  ChildCheckRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    run.available = true;
    run.failure = setupFailure;
    return run;
  }
  // Flushed before the fork so that output buffered in this process is not written twice, once by
  // each copy.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ChildRun(makeConditions, check, fds[1]);
    ::close(fds[1]);
    // _exit skips the copied process's exit handlers and static destructors, so the child's own
    // stdio output is flushed by hand first.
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
  // A failed fork gives pid -1 and takes the parent path with an empty report, so reaped stays
  // false.
  const bool reaped = pid > 0 && ::waitpid(pid, &status, 0) == pid;
  // Runs before the result is decided, also when the child could not start.
  if (afterChild) afterChild();
  if (!reaped) {
    run.available = true;
    run.failure = "cannot start the child";
    return run;
  }
  // The only return that leaves available false.
  if (!report.empty() && report[0] == kUnavailable) {
    run.failure = report.substr(1);
    return run;
  }
  run.available = true;
  // A pass needs both the "ok" report and a clean exit status 0.
  if (report == "ok" && WIFEXITED(status) && WEXITSTATUS(status) == 0) return run;
  // The check's own message wins over a signal; otherwise the raw report is shown, so an empty one
  // gives "()".
  if (report.compare(0, 5, "fail:") == 0)
    run.failure = report.substr(5);
  else if (WIFSIGNALED(status))
    run.failure = "the child died of signal " + std::to_string(WTERMSIG(status));
  else
    run.failure = "the child ended without a report (" + report + ")";
  return run;
}

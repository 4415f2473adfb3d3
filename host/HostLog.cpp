/*
 * Routes the engine's info, warning and error messages into the log file, an optional
 * standard-error echo, the registered line listeners and the calling thread's error catcher. Every
 * sink goes through Sink, which formats the message and builds the line with HostLogLine;
 * HostLogError also strips the prefix and line ends for the innermost catcher. The listener list
 * is shared under a mutex, with an atomic flag that lets Notify skip the lock while the list is
 * empty. Catchers form a per-thread stack linked through m_outer.
 */
#include "host/HostLog.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/RString.h"

namespace {

std::atomic<bool> g_echo{false};
thread_local HostLogErrorCatcher* t_catcher = nullptr;

struct Listeners {
  std::mutex lock;
  std::vector<std::pair<HostLogListener, void*>> list;
  // Kept equal to !list.empty() by Add and Remove, so logging takes no lock while nothing listens.
  std::atomic<bool> any{false};
};

Listeners& LineListeners() {
  static Listeners s;
  return s;
}

void Notify(const std::string& line) {
  Listeners& l = LineListeners();
  if (!l.any.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(l.lock);
  for (const auto& entry : l.list) entry.first(line, entry.second);
}

// Loops over partial writes and retries after EINTR; any other error or a zero-byte write drops
// the rest of the text without reporting it.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The formatted line, or "" when the format is refused.
std::string Sink(const char* prefix, bool echo, const char* format, va_list args) {
  // A format the formatter refuses, or an empty message, returns "" before anything is written to
  // the file, the echo or the listeners.
  RString message;
  if (!message.PrintfV(format, args)) return std::string();
  const std::string line = HostLogLine(prefix, message.c_str());
  if (line.empty()) return line;
  // The line is formatted once; it is never used as a format again.
  LogToFile("%s", line.c_str());
  if (echo && g_echo.load(std::memory_order_relaxed)) WriteAll(STDERR_FILENO, line);
  Notify(line);
  return line;
}

}  // namespace

// Example: prefix "[W]: " and text "a\tb" give "[W]: a  b\n"; text that already ends in "\n" gets
// no second one.
std::string HostLogLine(const char* prefix, const char* text) {
  // An empty message makes no line: a bare prefix would run into the next.
  if (!text || !text[0]) return std::string();
  std::string line(prefix);
  for (const char* p = text; *p; ++p) {
    if (*p == '\t')
      line += "  ";
    else
      line += *p;
  }
  if (line.back() != '\n') line += '\n';
  return line;
}

void HostLogInfo(const char* format, va_list args) { Sink("[I]: ", false, format, args); }
void HostLogWarning(const char* format, va_list args) { Sink("[W]: ", true, format, args); }
void HostLogError(const char* format, va_list args) {
  static const char kPrefix[] = "[E]: ";
  std::string line = Sink(kPrefix, true, format, args);
  HostLogErrorCatcher* catcher = t_catcher;
  // Only an empty line is shorter than the prefix, so refused or empty messages are never recorded
  // by the catcher.
  if (!catcher || line.size() < sizeof kPrefix - 1) return;
  line.erase(0, sizeof kPrefix - 1);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  catcher->m_errors.push_back(line);
}

void InstallHostLogSinks() {
  SetLogOutputs(HostLogInfo, HostLogWarning, HostLogError);
  SetLogMask(0xFFFFFFFFu);
}

void SetHostLogEcho(bool on) { g_echo.store(on, std::memory_order_relaxed); }
bool IsHostLogEchoOn() { return g_echo.load(std::memory_order_relaxed); }

void AddHostLogListener(HostLogListener listener, void* user) {
  if (!listener) return;
  Listeners& l = LineListeners();
  std::lock_guard<std::mutex> hold(l.lock);
  l.list.emplace_back(listener, user);
  l.any.store(true, std::memory_order_release);
}

// Erases only the first matching pair; a pair added twice needs two removals before it stops being
// called.
void RemoveHostLogListener(HostLogListener listener, void* user) {
  Listeners& l = LineListeners();
  std::lock_guard<std::mutex> hold(l.lock);
  for (auto it = l.list.begin(); it != l.list.end(); ++it) {
    if (it->first == listener && it->second == user) {
      l.list.erase(it);
      break;
    }
  }
  l.any.store(!l.list.empty(), std::memory_order_release);
}

// Pushes onto this thread's catcher stack, and the destructor pops it; catchers must therefore end
// in reverse order of creation on the thread that made them.
HostLogErrorCatcher::HostLogErrorCatcher() : m_outer(t_catcher) { t_catcher = this; }
HostLogErrorCatcher::~HostLogErrorCatcher() { t_catcher = m_outer; }

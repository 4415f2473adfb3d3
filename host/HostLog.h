#pragma once
// The host's log sinks: every message becomes one line of the log file
// (InitLogFile names it; LogFile.h). A sink formats the message with the
// engine formatter, expands every tab to two blanks, adds a line feed unless
// the text ends in one already, puts "[I]: ", "[W]: " or "[E]: " in front and
// appends the whole line at once. An empty message writes nothing. Each message is built in memory of its own, so any thread may
// log at any time.
//
// With the echo on, warning and error lines also go to the standard error
// (the launcher's terminal) as one write each.
#include <cstdarg>
#include <string>
#include <vector>

void HostLogInfo(const char* format, va_list args);
void HostLogWarning(const char* format, va_list args);
void HostLogError(const char* format, va_list args);

// Installs the three sinks and lets every category through; called right
// after InitLogFile.
void InstallHostLogSinks();

// Warning and error lines to the standard error as well (off at start).
void SetHostLogEcho(bool on);
bool IsHostLogEchoOn();

// Line listeners: every line a sink writes is also handed to each listener
// (the log window), on the thread that logged, under the listeners' lock: a
// listener only queues the line. Removing a listener waits for a call in
// progress.
typedef void (*HostLogListener)(const std::string& line, void* user);
void AddHostLogListener(HostLogListener listener, void* user);
void RemoveHostLogListener(HostLogListener listener, void* user);

// The line a sink writes for the formatted text (the rules above); for tests
// and the echo.
std::string HostLogLine(const char* prefix, const char* text);

// Keeps the error messages this thread logs through the host's sinks while
// it lives (the innermost of nested catchers), so that a caller can tell
// the player why a loader refused a file. The messages still reach the log.
class HostLogErrorCatcher {
 public:
  HostLogErrorCatcher();
  ~HostLogErrorCatcher();
  HostLogErrorCatcher(const HostLogErrorCatcher&) = delete;
  HostLogErrorCatcher& operator=(const HostLogErrorCatcher&) = delete;

  // The formatted messages, without prefix and line end, oldest first.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // The last one, "" when none came.
  std::string Last() const { return m_errors.empty() ? std::string() : m_errors.back(); }

 private:
  friend void HostLogError(const char* format, va_list args);
  HostLogErrorCatcher* m_outer;
  std::vector<std::string> m_errors;
};

#include "engine/core/LogFile.h"

#include <atomic>
#include <cstdarg>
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
  std::atomic<const char*> current{"Game.log"};
};

LogFileState& State() {
  static LogFileState state;
  return state;
}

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
  RDate now;
  now.SetNow();
  LogToFile("\n\n=================================================\n");
  LogToFile("        Logging at: %04d/%02d/%02d - %02d:%02d:%02d\n", now.year + 2000, now.month,
            now.day, now.hour, now.minute, now.second);
  LogToFile("=================================================\n\n");
}

void LogToFile(const char* format, ...) {
  RFile file;
  if (file.Open(GetLogFileName(), RFILE_APPEND) != 0) return;
  RString text;
  va_list args;
  va_start(args, format);
  bool formatted = text.PrintfV(format, args);
  va_end(args);
  if (formatted && text.Length() > 0) file.Write(text.c_str(), text.Length());
  file.Close();
}

const char* GetLogFileName() { return State().current.load(std::memory_order_acquire); }

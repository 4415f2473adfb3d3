#pragma once
// Test helpers that install a recording assertion handler or recording log
// sinks for the lifetime of the object, restoring the previous state after.
#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

struct AssertRecord {
  std::string file;
  int line = 0;
  std::string func;
  std::string cond;
  std::string msg;   // empty when the check passed no message
  bool hasMsg = false;
};

class AssertRecorder {
 public:
  explicit AssertRecorder(int answer = 0);
  ~AssertRecorder();
  AssertRecorder(const AssertRecorder&) = delete;
  AssertRecorder& operator=(const AssertRecorder&) = delete;

  const std::vector<AssertRecord>& records() const { return records_; }
  size_t count() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const AssertRecord& last() const { return records_.back(); }
  void clear() { records_.clear(); }

 private:
  static int Handler(const char* file, int line, const char* func, const char* cond,
                     const char* msg);
  std::vector<AssertRecord> records_;
  AssertHandler previous_;
  int answer_;
  AssertRecorder* outer_;
};

struct LogRecord {
  char severity;  // 'I', 'W' or 'E'
  std::string text;
};

// A message whose format the engine formatter refuses fails the running
// test (the engine's own sinks would drop it); it is still recorded, marked
// "<bad format>".
// A record is one line: the sinks add the line end, so a message that ends
// in a newline of its own fails the running test too (it is recorded as is).
class LogRecorder {
 public:
  LogRecorder();   // installs sinks, mask all ones
  ~LogRecorder();  // removes them
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  const std::vector<LogRecord>& records() const { return records_; }
  // True when some record of the severity ('I', 'W', 'E', or 0 for any)
  // contains the text.
  bool Contains(const std::string& text, char severity = 0) const;
  void clear() { records_.clear(); }

 private:
  static void Info(const char* format, va_list args);
  static void Warning(const char* format, va_list args);
  static void Error(const char* format, va_list args);
  static void Add(char severity, const char* format, va_list args);
  std::vector<LogRecord> records_;
};

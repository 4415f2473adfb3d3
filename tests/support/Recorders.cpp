#include "tests/support/Recorders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/Format.h"

namespace {
AssertRecorder* g_assertRecorder = nullptr;
LogRecorder* g_logRecorder = nullptr;
}  // namespace

AssertRecorder::AssertRecorder(int answer)
    : previous_(GetAssertHandler()), answer_(answer), outer_(g_assertRecorder) {
  g_assertRecorder = this;
  SetAssertHandler(&AssertRecorder::Handler);
}

AssertRecorder::~AssertRecorder() {
  g_assertRecorder = outer_;
  SetAssertHandler(previous_);
}

int AssertRecorder::Handler(const char* file, int line, const char* func, const char* cond,
                            const char* msg) {
  AssertRecorder* self = g_assertRecorder;
  if (!self) return 0;
  AssertRecord r;
  r.file = file ? file : "";
  r.line = line;
  r.func = func ? func : "";
  r.cond = cond ? cond : "";
  r.hasMsg = msg != nullptr;
  r.msg = msg ? msg : "";
  self->records_.push_back(r);
  return self->answer_;
}

LogRecorder::LogRecorder() {
  g_logRecorder = this;
  SetLogOutputs(&LogRecorder::Info, &LogRecorder::Warning, &LogRecorder::Error);
}

LogRecorder::~LogRecorder() {
  ClearLogOutputs();
  g_logRecorder = nullptr;
}

bool LogRecorder::Contains(const std::string& text, char severity) const {
  for (const LogRecord& r : records_)
    if ((severity == 0 || r.severity == severity) && r.text.find(text) != std::string::npos)
      return true;
  return false;
}

void LogRecorder::Info(const char* format, va_list args) { Add('I', format, args); }
void LogRecorder::Warning(const char* format, va_list args) { Add('W', format, args); }
void LogRecorder::Error(const char* format, va_list args) { Add('E', format, args); }

void LogRecorder::Add(char severity, const char* format, va_list args) {
  if (!g_logRecorder) return;
  int size = Vsprintf_GetSize(format, args);
  if (size < 0) {
    // The engine's sinks drop a line they cannot format: a message that
    // reaches this point would never be seen outside the test.
    ADD_FAILURE() << "log message with a format the engine formatter refuses: \"" << format << "\"";
    g_logRecorder->records_.push_back({severity, std::string("<bad format> ") + format});
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(size));
  Vsprintf(buffer.data(), format, args);
  // Each record is one line: the sink ends it, so a message ending in a
  // newline of its own would come out followed by an empty line.
  const size_t length = std::strlen(buffer.data());
  if (length > 0 && buffer[length - 1] == '\n')
    ADD_FAILURE() << "log message ending in a newline (the sink adds it): \"" << format << "\"";
  g_logRecorder->records_.push_back({severity, buffer.data()});
}

/*
 * Keeps one process-wide assertion handler in a lazily built static and reports failed checks to
 * it. ReportAssert formats the optional message, passes it to the handler, and on answer 2 raises
 * SIGTRAP, but only when a tracer is attached. The checked copy and fill report a null pointer and
 * then skip the operation.
 */
#include "engine/core/Assert.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/Format.h"

namespace {
// The handler a failed assertion reports to, if any.
struct AssertState {
  AssertHandler assertHandler = nullptr;
};

AssertState& Asserts() {
  // A function-local static is built on first use, so the handler is available even during static
  // initialisation.
  static AssertState s;
  return s;
}
}

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = Asserts().assertHandler;
  Asserts().assertHandler = handler;
  return old;
}

AssertHandler GetAssertHandler() { return Asserts().assertHandler; }

int ReportAssert(const char* file, int line, const char* func, const char* cond,
                 const char* msgFormat, ...) {
  AssertHandler handler = Asserts().assertHandler;
  if (!handler) return 0;
  // A formatted message is kept to this 1024-byte stack buffer.
  char message[1024];
  const char* msg = nullptr;
  if (msgFormat) {
    va_list args;
    va_start(args, msgFormat);
    Vsnprintf(message, sizeof message, msgFormat, args);
    va_end(args);
    msg = message;
  }
  int answer = handler(file, line, func, cond, msg);
  if (answer == ASSERT_ANSWER_BREAK) BreakIntoDebugger();
  return answer;
}

bool IsDebuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool attached = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      const char* p = line + 10;
      while (*p == ' ' || *p == '\t') ++p;
      // TracerPid is 0 when nothing traces the process, so only a first digit from 1 to 9 counts
      // as attached.
      attached = *p != '0' && *p >= '1' && *p <= '9';
      break;
    }
  }
  std::fclose(f);
  return attached;
}

void BreakIntoDebugger() {
  if (IsDebuggerAttached()) std::raise(SIGTRAP);
}

void MemCopyChecked(void* dst, const void* src, size_t n, const char* file, int line,
                    const char* func, const char* cond) {
  if (!dst || !src) {
    // With no handler the report is skipped, but the null pointer is still never used.
    if (Asserts().assertHandler) ReportAssert(file, line, func, cond, nullptr);
    return;
  }
  if (n) std::memcpy(dst, src, n);
}

void MemZeroChecked(void* dst, size_t n, const char* file, int line, const char* func,
                    const char* cond) {
  if (!dst) {
    if (Asserts().assertHandler) ReportAssert(file, line, func, cond, nullptr);
    return;
  }
  if (n) std::memset(dst, 0, n);
}

#pragma once
// Assertion checks and the guarded block helpers.
//
// A check is made only while an assertion handler is installed; with none
// installed the condition is not even evaluated. A failed check reports the
// source file, line, function, the condition's source text and an optional
// message (plain or formatted with the engine formatter) to the handler.
// The handler's answer 2 breaks into the debugger (only when one is attached);
// any other answer continues with the statement after the check. A check
// never ends the operation by itself.
#include "engine/core/Types.h"

typedef int (*AssertHandler)(const char* file, int line, const char* func,
                             const char* cond, const char* msg);

enum { ASSERT_ANSWER_CONTINUE = 0, ASSERT_ANSWER_BREAK = 2 };

// Installs the handler (null removes it); returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);
AssertHandler GetAssertHandler();

// Reports a failed check. msgFormat may be null; otherwise it is formatted
// with the further arguments. Returns the handler's answer (0 without one).
int ReportAssert(const char* file, int line, const char* func, const char* cond,
                 const char* msgFormat, ...);

// True while a debugger traces this process (TracerPid in /proc/self/status).
bool IsDebuggerAttached();
// Raises SIGTRAP when a debugger is attached; does nothing otherwise.
void BreakIntoDebugger();

#define R_ASSERT(cond)                                                          \
  do {                                                                          \
    if (GetAssertHandler() && !(cond))                                          \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, nullptr);               \
  } while (0)

#define R_ASSERT_MSG(cond, ...)                                                 \
  do {                                                                          \
    if (GetAssertHandler() && !(cond))                                          \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, __VA_ARGS__);           \
  } while (0)

// Guards: "report and return". Unlike R_ASSERT the condition is evaluated
// always, exactly once. When it fails, the failure goes to the handler (when
// one is installed, with the condition's text and the optional message) and
// the enclosing function returns: R_GUARD / R_GUARD_MSG from a void function,
// R_GUARD_V / R_GUARD_V_MSG with the given value. The handler's answer does
// not change the return.
#define R_GUARD(cond)                                                           \
  do {                                                                          \
    if (!(cond)) {                                                              \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, nullptr);               \
      return;                                                                   \
    }                                                                           \
  } while (0)

#define R_GUARD_MSG(cond, ...)                                                  \
  do {                                                                          \
    if (!(cond)) {                                                              \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, __VA_ARGS__);           \
      return;                                                                   \
    }                                                                           \
  } while (0)

#define R_GUARD_V(cond, value)                                                  \
  do {                                                                          \
    if (!(cond)) {                                                              \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, nullptr);               \
      return value;                                                             \
    }                                                                           \
  } while (0)

#define R_GUARD_V_MSG(cond, value, ...)                                         \
  do {                                                                          \
    if (!(cond)) {                                                              \
      ReportAssert(__FILE__, __LINE__, __func__, #cond, __VA_ARGS__);           \
      return value;                                                             \
    }                                                                           \
  } while (0)

// Guarded copy and fill: the pointers are checked (condition text spells both
// expressions and ends in "MEMCOPY" / "MEMZERO"); the copy or fill then goes on
// whatever the handler answered, but never through a null pointer.
void MemCopyChecked(void* dst, const void* src, size_t n, const char* file, int line,
                    const char* func, const char* cond);
void MemZeroChecked(void* dst, size_t n, const char* file, int line, const char* func,
                    const char* cond);

#define MEMCOPY(dst, src, n)                                                    \
  MemCopyChecked((dst), (src), (n), __FILE__, __LINE__, __func__,               \
                 #dst " && " #src " && \"MEMCOPY\"")
#define MEMZERO(dst, n)                                                         \
  MemZeroChecked((dst), (n), __FILE__, __LINE__, __func__, #dst " && \"MEMZERO\"")

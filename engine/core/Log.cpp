#include "engine/core/Log.h"

#include <atomic>

namespace {
// The mask and the sinks are read by every message on any thread and changed
// by the host and the tools at any time: each is one atomic word. A message
// sees either the old or the new value of each; a sink, once installed, may
// still be called by a message that read it just before it was replaced, so
// a sink stays callable for the life of the process (sinks are functions).
struct LogState {
  std::atomic<u32> mask{0};
  std::atomic<LogSink> info{nullptr};
  std::atomic<LogSink> warning{nullptr};
  std::atomic<LogSink> error{nullptr};
};

LogState& State() {
  static LogState state;
  return state;
}

inline void Dispatch(const std::atomic<LogSink>& slot, u32 categories, const char* format, va_list args) {
  const LogSink sink = slot.load(std::memory_order_acquire);
  if (sink && (State().mask.load(std::memory_order_relaxed) & categories) == categories) sink(format, args);
}
}  // namespace

void LogInfo(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(State().info, categories, format, args);
  va_end(args);
}

void LogWarning(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(State().warning, categories, format, args);
  va_end(args);
}

void LogError(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(State().error, categories, format, args);
  va_end(args);
}

void SetLogOutputs(LogSink info, LogSink warning, LogSink error) {
  LogState& s = State();
  s.info.store(info, std::memory_order_release);
  s.warning.store(warning, std::memory_order_release);
  s.error.store(error, std::memory_order_release);
  s.mask.store(0xFFFFFFFFu);
}

void ClearLogOutputs() {
  LogState& s = State();
  s.info.store(nullptr, std::memory_order_release);
  s.warning.store(nullptr, std::memory_order_release);
  s.error.store(nullptr, std::memory_order_release);
  s.mask.store(0);
}

void SetLogMask(u32 mask) { State().mask.store(mask); }
void AddLogMask(u32 bits) { State().mask.fetch_or(bits); }
void ToggleLogMask(u32 bits) { State().mask.fetch_xor(bits); }
u32 GetLogMask() { return State().mask.load(); }
bool IsLogMaskSet(u32 bits) { return (State().mask.load() & bits) == bits; }

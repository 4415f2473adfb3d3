#include "engine/core/Log.h"

namespace {
u32 g_logMask = 0;
LogSink g_infoSink = nullptr;
LogSink g_warningSink = nullptr;
LogSink g_errorSink = nullptr;

inline void Dispatch(LogSink sink, u32 categories, const char* format, va_list args) {
  if (sink && (g_logMask & categories) == categories) sink(format, args);
}
}  // namespace

void LogInfo(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(g_infoSink, categories, format, args);
  va_end(args);
}

void LogWarning(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(g_warningSink, categories, format, args);
  va_end(args);
}

void LogError(u32 categories, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Dispatch(g_errorSink, categories, format, args);
  va_end(args);
}

void SetLogOutputs(LogSink info, LogSink warning, LogSink error) {
  g_infoSink = info;
  g_warningSink = warning;
  g_errorSink = error;
  g_logMask = 0xFFFFFFFFu;
}

void ClearLogOutputs() {
  g_infoSink = g_warningSink = g_errorSink = nullptr;
  g_logMask = 0;
}

void SetLogMask(u32 mask) { g_logMask = mask; }
void AddLogMask(u32 bits) { g_logMask |= bits; }
void ToggleLogMask(u32 bits) { g_logMask ^= bits; }
u32 GetLogMask() { return g_logMask; }
bool IsLogMaskSet(u32 bits) { return (g_logMask & bits) == bits; }

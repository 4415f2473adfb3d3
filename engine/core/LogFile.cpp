#include "engine/core/LogFile.h"

#include <cstdarg>

#include "engine/core/RDate.h"
#include "engine/core/RFile.h"
#include "engine/core/RString.h"

namespace {
RString g_logFileName("Game.log");
}

void InitLogFile(const char* path) {
  g_logFileName = path;
  RDate now;
  now.SetNow();
  LogToFile("\n\n=================================================\n");
  LogToFile("        Logging at: %04d/%02d/%02d - %02d:%02d:%02d\n", now.year + 2000, now.month,
            now.day, now.hour, now.minute, now.second);
  LogToFile("=================================================\n\n");
}

void LogToFile(const char* format, ...) {
  RFile file;
  if (file.Open(g_logFileName.c_str(), RFILE_APPEND) != 0) return;
  RString text;
  va_list args;
  va_start(args, format);
  bool formatted = text.PrintfV(format, args);
  va_end(args);
  if (formatted && text.Length() > 0) file.Write(text.c_str(), text.Length());
  file.Close();
}

const char* GetLogFileName() { return g_logFileName.c_str(); }

#include "host/HostLog.h"

#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/RString.h"

namespace {

void Sink(const char* prefix, const char* format, va_list args) {
  RString message;
  if (!message.PrintfV(format, args)) return;
  RString line(prefix);
  for (const char* p = message.c_str(); *p; ++p) {
    if (*p == '\t')
      line += "  ";
    else
      line += *p;
  }
  line += '\n';
  // The text is formatted once; it is never used as a format again.
  LogToFile("%s", line.c_str());
}

}  // namespace

void HostLogInfo(const char* format, va_list args) { Sink("[I]: ", format, args); }
void HostLogWarning(const char* format, va_list args) { Sink("[W]: ", format, args); }
void HostLogError(const char* format, va_list args) { Sink("[E]: ", format, args); }

void InstallHostLogSinks() {
  SetLogOutputs(HostLogInfo, HostLogWarning, HostLogError);
  SetLogMask(0xFFFFFFFFu);
}

#pragma once
// The host's log sinks: each formats the message with the engine formatter,
// expands every tab to two blanks, ends it with a line break, puts "[I]: ",
// "[W]: " or "[E]: " in front and appends it to the log file.
#include <cstdarg>

void HostLogInfo(const char* format, va_list args);
void HostLogWarning(const char* format, va_list args);
void HostLogError(const char* format, va_list args);

// Installs the three sinks and lets every category through; called right
// after InitLogFile.
void InstallHostLogSinks();

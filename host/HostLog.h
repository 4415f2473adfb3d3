#pragma once
// The host's log sinks: every message becomes one line of the log file
// (InitLogFile names it; LogFile.h). A sink formats the message with the
// engine formatter, expands every tab to two blanks, adds a line feed unless
// the text is empty or ends in one already, puts "[I]: ", "[W]: " or "[E]: "
// in front and appends the whole line at once. An empty message writes the
// bare prefix. Each message is built in memory of its own, so any thread may
// log at any time.
//
// With the echo on, warning and error lines also go to the standard error
// (the launcher's terminal) as one write each.
#include <cstdarg>
#include <string>

void HostLogInfo(const char* format, va_list args);
void HostLogWarning(const char* format, va_list args);
void HostLogError(const char* format, va_list args);

// Installs the three sinks and lets every category through; called right
// after InitLogFile.
void InstallHostLogSinks();

// Warning and error lines to the standard error as well (off at start).
void SetHostLogEcho(bool on);
bool IsHostLogEchoOn();

// Line listeners: every line a sink writes is also handed to each listener
// (the log window), on the thread that logged, under the listeners' lock: a
// listener only queues the line. Removing a listener waits for a call in
// progress.
typedef void (*HostLogListener)(const std::string& line, void* user);
void AddHostLogListener(HostLogListener listener, void* user);
void RemoveHostLogListener(HostLogListener listener, void* user);

// The line a sink writes for the formatted text (the rules above); for tests
// and the echo.
std::string HostLogLine(const char* prefix, const char* text);

#pragma once
// The log file: a text file of the save folder that collects every message
// the host's log sinks pass on, one text per message, never truncated. Each
// start appends a dated banner.
//
// The host names it with the host-path form ("host:/.../Game.log") so that it
// never lands below the data root; until then there is none and the file
// gets nothing.

// Stores path as the log file's name and appends the banner.
void InitLogFile(const char* path);
// Appends the formatted text to the log file (opened and closed for each
// call, created when missing); adds nothing of its own. A text is appended
// whole or not at all. A file that cannot be opened or written (a full disk)
// gets nothing; the first such failure after InitLogFile is told once on
// stderr, naming the file and the reason, and the other log outputs carry on.
// A file that is full (no room on the disk, or the file-size limit reached)
// takes no more messages until InitLogFile.
void LogToFile(const char* format, ...);
// The log file's name; the text stays valid for the life of the process.
// Any thread may log while another calls InitLogFile: a message goes to the
// old file or to the new one, whole.
const char* GetLogFileName();

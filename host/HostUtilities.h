#pragma once
// Small routines of the host's tools (no window involved): console text
// colour, a date stamp, writers of data tables as C source text, a palette
// file reader, a fatal-error exit, fixed-point converters, a debug log and the
// product version.
//
// SetConsoleColor colours the standard output with ANSI sequences, and only
// when it is a terminal: 0 restores the default; any other RGBA word gives a
// bright colour of red (byte 0 or 3 set), green (byte 1 or 3) and blue (byte 2
// or 3), so 0x000000FF is bright red and 0xFF000000 bright white.
//
// The source writers write "\nconst <type> <name>[]={\n", lines of at most
// perLine values (the first of a line "\t0x%02x,", the others " 0x%02x,"), a
// line break after every line but a last one that starts at the last value,
// then "};\n".
//
// ReadPaletteFile reads a palette into a buffer of known capacity: a file of
// exactly 768 bytes is 256 colours of R, G, B; any other file of 3 bytes or
// more holds colours in its first size - 2 bytes (at most the capacity are
// read) and the colour count in its last byte. The result is the count, never
// above the colours actually read; -1 for a file that cannot be read or is
// shorter than 3 bytes (logged, naming the file).
#include <cstdio>
#include <string>

#include "engine/core/Types.h"

class RFileMEM;

void SetConsoleColor(u32 rgba);
// The escape sequence SetConsoleColor writes for a colour (for tests).
const char* ConsoleColorSequence(u32 rgba);

// format with (argument, the date as "20YY.MM.DD") into one static buffer.
const char* DateStamp(const char* argument, const char* format);

struct NamedWord {
  const char* text;
  u32 word;
};
void DumpBytesAsSource(FILE* file, const char* type, const char* name, const u8* bytes, u32 count, u32 perLine);
// Each byte first gets offset added to a non-zero low nibble and 16 x offset
// to a non-zero high nibble; every line ends with a line break; no values
// write "\n" before "};\n".
void DumpNibblesAsSource(FILE* file, const char* type, const char* name, const u8* bytes, u32 count, u32 perLine,
                         u8 offset);
void DumpStringsAsSource(FILE* file, const char* type, const char* name, const NamedWord* table, u32 count,
                         u32 perLine);

s32 ReadPaletteFile(u8* buffer, u32 capacity, const char* path);

// Logs "<name>: (<errno>): <system text>" and ends the process with errno as
// its exit code (1 when errno is 0).
[[noreturn]] void FatalError(const char* name);

// value x 4096, x 2048, x 16 and x 2^n, rounded half away from zero.
s32 FixedFromFloat(f32 value);
s32 Fixed11FromFloat(f32 value);
s32 Fixed4FromFloat(f32 value);
s32 FixedNFromFloat(f32 value, s32 n);
// value / 2048 truncated toward zero; and rounded half away from zero.
s32 ShiftFixed11(s32 value);
s32 RoundShiftFixed11(s32 value);

// Formats the text; writes it to file (when given), to the log as
// information (LOG_TOOL_TEXT, category 32) and to the standard error while a debugger is
// attached.
void DebugLog(RFileMEM* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The product version built into the library (the module path is not read).
const char* GetProductVersion(const char* modulePath);

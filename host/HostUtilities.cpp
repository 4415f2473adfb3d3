/*
 * Small host helpers: console colours, date-stamped text, dumping byte, nibble and string tables
 * as C source, reading palette files, a fatal exit, float-to-fixed conversions and a debug log.
 * ConsoleColorSequence and DateStamp return static buffers that the next call overwrites, so their
 * results must be copied before another call from any thread.
 */
#include "host/HostUtilities.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"

namespace {
const char kProductVersion[] = "1.0.0";

// Reports a tracer from the TracerPid line of the process status file; an unreadable file counts
// as no debugger.
bool DebuggerAttached() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "TracerPid:", 10) == 0) traced = std::atoi(line + 10) != 0;
  std::fclose(f);
  return traced;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
s32 RoundAway(double v) { return static_cast<s32>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

void DumpOpen(FILE* file, const char* type, const char* name) { std::fprintf(file, "\nconst %s %s[]={\n", type, name); }
}  // namespace

// Zero resets the colour. A nonzero top byte gives white (37). Otherwise each nonzero byte sets
// one bit, lowest byte red 1, next green 2, next blue 4, so 0x000000FF gives "\x1b[1;31m" and
// 0x0000FFFF gives 33.
const char* ConsoleColorSequence(u32 rgba) {
  static char text[16];
  if (rgba == 0) return "\x1b[0m";
  const bool all = (rgba >> 24) & 0xFF;
  const int red = all || (rgba & 0xFF) ? 1 : 0;
  const int green = all || ((rgba >> 8) & 0xFF) ? 2 : 0;
  const int blue = all || ((rgba >> 16) & 0xFF) ? 4 : 0;
  std::snprintf(text, sizeof text, "\x1b[1;%dm", 30 + (red | green | blue));
  return text;
}

// Flushing first keeps buffered text in its old colour; output that is not a terminal gets no
// escape codes.
void SetConsoleColor(u32 rgba) {
  std::fflush(stdout);
  if (!::isatty(STDOUT_FILENO)) return;
  std::fputs(ConsoleColorSequence(rgba), stdout);
  std::fflush(stdout);
}

// Example: format "%s_%s.txt" with argument "log" gives "log_20yy.mm.dd.txt"; a third "%s" adds
// nothing, and any other '%' sequence is copied as it is. The result is cut to 255 characters.
const char* DateStamp(const char* argument, const char* format) {
  static char out[256];
  char date[48];
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  std::snprintf(date, sizeof date, "20%02d.%02d.%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
  std::string text;
  // Only %s conversions: argument first, then the date.
  const char* words[2] = {argument ? argument : "", date};
  int next = 0;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      text += next < 2 ? words[next++] : "";
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else {
      text += *p;
    }
  }
  std::snprintf(out, sizeof out, "%s", text.c_str());
  return out;
}

// A perLine of 0 is read as 1. Example with five bytes, two per line: lines of two, two, then the
// fifth value alone, followed directly by "};" on that same line, because a last value that starts
// a line gets no line break. With no bytes, only the opening line and "};" are written.
void DumpBytesAsSource(FILE* file, const char* type, const char* name, const u8* bytes, u32 count, u32 perLine) {
  if (!file) return;
  if (!perLine) perLine = 1;
  DumpOpen(file, type, name);
  for (u32 i = 0; i < count; ++i) {
    const bool first = i % perLine == 0;
    std::fprintf(file, first ? "\t0x%02x," : " 0x%02x,", bytes[i]);
    const bool lineEnds = (i + 1) % perLine == 0;
    const bool lastLineStartsHere = first && i + 1 == count;
    if ((lineEnds || i + 1 == count) && !lastLineStartsHere) std::fputc('\n', file);
  }
  std::fputs("};\n", file);
}

// Each nonzero nibble has offset added and wraps within its nibble; zero nibbles stay zero.
// Example with offset 1: 0x30 gives 0x40, and 0x1F gives 0x20, because the low nibble wraps to 0
// before the high one is raised. With no bytes, an empty line is written before "};".
void DumpNibblesAsSource(FILE* file, const char* type, const char* name, const u8* bytes, u32 count, u32 perLine,
                         u8 offset) {
  if (!file) return;
  if (!perLine) perLine = 1;
  DumpOpen(file, type, name);
  for (u32 i = 0; i < count; ++i) {
    u8 b = bytes[i];
    if (b & 0x0F) b = static_cast<u8>((b & 0xF0) | ((b + offset) & 0x0F));
    if (b & 0xF0) b = static_cast<u8>((b & 0x0F) | ((b & 0xF0) + 16 * offset));
    std::fprintf(file, i % perLine == 0 ? "\t0x%02x," : " 0x%02x,", b);
    if ((i + 1) % perLine == 0 || i + 1 == count) std::fputc('\n', file);
  }
  if (!count) std::fputc('\n', file);
  std::fputs("};\n", file);
}

// Each text is written verbatim, without quotes, so it must already be valid source; a null text
// writes an empty entry.
void DumpStringsAsSource(FILE* file, const char* type, const char* name, const NamedWord* table, u32 count,
                         u32 perLine) {
  if (!file) return;
  if (!perLine) perLine = 1;
  DumpOpen(file, type, name);
  for (u32 i = 0; i < count; ++i) {
    const bool first = i % perLine == 0;
    std::fprintf(file, first ? "\t%s," : " %s,", table[i].text ? table[i].text : "");
    const bool lastLineStartsHere = first && i + 1 == count;
    if (((i + 1) % perLine == 0 || i + 1 == count) && !lastLineStartsHere) std::fputc('\n', file);
  }
  std::fputs("};\n", file);
}

// A file of exactly 768 bytes is read as raw RGB triples, up to capacity. Any other size of at
// least 3 bytes has a two-byte tail, and its second byte caps the number of colours. Example: a
// 50-byte file has a 48-byte body, or 16 colours; a tail byte of 10 returns 10. Returns -1 when
// the file cannot be opened, is shorter than 3 bytes or its tail cannot be read; a null buffer
// returns 0.
s32 ReadPaletteFile(u8* buffer, u32 capacity, const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    LogError(LOG_TOOLS, "%s: cannot open the palette: %s", path ? path : "(null)", std::strerror(errno));
    return -1;
  }
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  s32 result = -1;
  if (size == 768) {
    const u32 n = capacity < 768 ? capacity : 768;
    const size_t got = buffer ? std::fread(buffer, 1, n, f) : 0;
    result = static_cast<s32>(got / 3);
  } else if (size >= 3) {
    const u32 body = static_cast<u32>(size - 2);
    const u32 n = capacity < body ? capacity : body;
    const size_t got = buffer ? std::fread(buffer, 1, n, f) : 0;
    u8 tail[2] = {0, 0};
    if (std::fseek(f, size - 2, SEEK_SET) == 0 && std::fread(tail, 1, 2, f) == 2) {
      const s32 colours = static_cast<s32>(got / 3);
      result = tail[1] < colours ? tail[1] : colours;
    }
  }
  std::fclose(f);
  if (result < 0) LogError(LOG_TOOLS, "%s: not a palette (%d bytes)", path, static_cast<s32>(size));
  return result;
}

void FatalError(const char* name) {
  // errno is saved before logging, which may change it; the exit status is that value, or 1 when
  // it was zero.
  const int err = errno;
  LogError(LOG_ENGINE, "%s: (%d): %s", name ? name : "", err, std::strerror(err));
  std::exit(err ? err : 1);
}

// 12, 11 and 4 fractional bits, or n bits for the last one; 1.5 gives 6144 here, rounded half away
// from zero.
s32 FixedFromFloat(f32 value) { return RoundAway(static_cast<double>(value) * 4096.0); }
s32 Fixed11FromFloat(f32 value) { return RoundAway(static_cast<double>(value) * 2048.0); }
s32 Fixed4FromFloat(f32 value) { return RoundAway(static_cast<double>(value) * 16.0); }
s32 FixedNFromFloat(f32 value, s32 n) { return RoundAway(std::ldexp(static_cast<double>(value), n)); }
// Truncates toward zero: -3000 gives -1, where a plain arithmetic shift would give -2.
s32 ShiftFixed11(s32 value) { return value >= 0 ? value >> 11 : -((-value) >> 11); }
// Rounds halves away from zero: 1024 gives 1, -1024 gives -1 and 1023 gives 0.
s32 RoundShiftFixed11(s32 value) { return value > 0 ? (value + 1024) >> 11 : -((1024 - value) >> 11); }

// The text is cut to 1023 characters. It goes to the memory file when one is given, to standard
// error only while a debugger is attached (checked on every call), and always to the info log.
void DebugLog(RFileMEM* file, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (file) file->Write(text, static_cast<u32>(std::strlen(text)));
  if (DebuggerAttached()) std::fputs(text, stderr);
  LogInfo(LOG_TOOL_TEXT, "%s", text);
}

// The argument is ignored.
const char* GetProductVersion(const char*) { return kProductVersion; }

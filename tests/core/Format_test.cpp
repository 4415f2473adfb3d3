/*
 * Checks the engine formatter's two passes: Vsprintf_GetSize measures the bytes a format needs
 * with its terminator, and Vsprintf writes them. The Fmt helper runs both on one argument list,
 * checks that they agree, and checks that nothing is written past the measured size. A table fixes
 * the output of each supported conversion. The later tests cover refusals returning -1, the
 * partial text left on failure, the width cap, the bounded Snprintf, and FormatArgKinds, which
 * stores one kind letter for each argument a format reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Format.h"

namespace {

// Formats through the measuring and the writing pass and checks that they
// agree; returns the text, or "<-1>" when both passes fail.
std::string Fmt(const char* format, ...) {
  // A va_list is consumed by the pass that reads it, so the writing pass gets its own copy.
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  int size = Vsprintf_GetSize(format, args);
  // Eight '#' bytes beyond the measured size catch a write past the end; when measuring fails, 256
  // bytes still give the writing pass room.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) + 8 : 256, '#');
  int length = Vsprintf(buffer.data(), format, again);
  va_end(again);
  va_end(args);
  if (size < 0 || length < 0) {
    EXPECT_EQ(size, -1) << format;
    EXPECT_EQ(length, -1) << format;
    return "<-1>";
  }
  // For "42" the size is 3 and the length 2, the difference being the terminator.
  EXPECT_EQ(size, length + 1) << format;
  EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0') << format;
  EXPECT_EQ(buffer[static_cast<size_t>(size)], '#') << format;  // nothing written past
  return std::string(buffer.data());
}

struct Case {
  const char* expected;
  std::string actual;
};

}  // namespace

TEST(Format, ConversionTable) {
  // %F reads a fixed-point value with 12 fraction bits (0x1800 / 4096 = 1.5, 0x400 / 4096 = 0.25),
  // and %g prints 384 as 384 / 256 = 1.500; %f defaults to four decimals and saturates at
  // 4294967295.
  const Case cases[] = {
      {"", Fmt("")},
      {"plain text", Fmt("plain text")},
      {"100%", Fmt("100%%")},
      {"42", Fmt("%d", 42)},
      {"-7", Fmt("%d", -7)},
      {"-2147483648", Fmt("%d", static_cast<int>(0x80000000u))},
      {"   -42", Fmt("%5d", -42)},  // the width counts the digits
      {"000-12", Fmt("%05d", -12)},
      {"@@@7", Fmt("%@4d", 7)},
      {"123456", Fmt("%3d", 123456)},
      {"4294967295", Fmt("%u", 0xFFFFFFFFu)},
      {"00FF", Fmt("%04x", 255u)},
      {"BEEF", Fmt("%x", 0xBEEFu)},
      {"BEEF", Fmt("%X", 0xBEEFu)},
      {"17", Fmt("%o", 15u)},
      {"A", Fmt("%c", 0x141)},  // the low byte
      {"abcd", Fmt("%3s", "abcd")},
      {"  ab", Fmt("%4s", "ab")},
      {"  ab", Fmt("%04s", "ab")},  // %s pads with blanks whatever the pad character
      {"(null)", Fmt("%s", static_cast<const char*>(nullptr))},
      {"2.5000", Fmt("%f", 2.5)},
      {"-2.5000", Fmt("%f", -2.5)},
      {"0.0000", Fmt("%f", 0.0)},
      {"1.00", Fmt("%.2f", 1.005)},  // the fraction comes from the single-precision sum
      {"1.2", Fmt("%.1f", 1.25)},
      {"3.0", Fmt("%.0f", 2.7)},     // precision 0 still writes '.' and a digit
      {"1.5 2.0", Fmt("%.1f %f", 1.5, 2.0)},  // the precision stays for the call
      {"  3.1416", Fmt("%3f", 3.14159265)},
      {"1.500", Fmt("%g", 384.0)},
      {"-1.500", Fmt("%g", -384.0)},
      {"1.500 2.000", Fmt("%g %f", 384.0, 2.0)},  // %g sets 3 decimals for the call
      {"1.50", Fmt("%F", 0x1800)},
      {"-1.50", Fmt("%F", -0x1800)},
      {"0.25", Fmt("%F", 0x400)},
      {"x=3 y=BB name=bob", Fmt("x=%d y=%X name=%s", 3, 0xBBu, "bob")},
      {"4294967295.0000", Fmt("%f", 1e300)},  // integer parts saturate
      {"0.0000", Fmt("%f", std::nan(""))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Format, UnknownConversionsFailWithMinusOne) {
  const char* formats[] = {"%q", "%ld", "%lu", "%-5d", "%+d", "%*d", "%e", "%y", "%$", "%",
                           "abc%", "%5", "%.", "%.x", "%.25f", "%\x01"};
  // Both passes must return -1 for each format, which Fmt turns into "<-1>".
  for (const char* f : formats) EXPECT_EQ(Fmt(f, 1, 2, 3), "<-1>") << f;
}

TEST(Format, FailureTerminatesTheTextWrittenSoFar) {
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  // The text written before the unknown conversion is kept and terminated.
  EXPECT_EQ(Sprintf(buffer, "ab%dc%q tail", 7), -1);
  EXPECT_STREQ(buffer, "ab7c");
}

TEST(Format, EmptyFormatMeasuresOneByte) {
  EXPECT_EQ(Fmt(""), "");
  char kinds[1];
  // An empty format reads no arguments, and its measured size of one byte is the terminator alone.
  EXPECT_EQ(FormatArgKinds("", kinds, 1), 0);
}

TEST(Format, HugeWidthsAreCut) {
  // The width overflows an int; the output is cut to kFormatMaxWidth, and since it ends in '1' the
  // padding is on the left.
  std::string s = Fmt("%9999999999d", 1);
  EXPECT_EQ(s.size(), static_cast<size_t>(kFormatMaxWidth));
  EXPECT_EQ(s.back(), '1');
}

TEST(Format, BoundedFormatNeverWritesPastCapacity) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // The return is the full length of "abcdef-12", 9, while only 4 characters and a terminator go
  // into capacity 5; with capacity 0 nothing is written and the return is still 1.
  EXPECT_EQ(Snprintf(buffer, 5, "%s-%d", "abcdef", 12), 9);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], '#');
  EXPECT_EQ(Snprintf(buffer, 0, "%d", 5), 1);
  EXPECT_EQ(buffer[0], 'a');
  // A failing format still leaves the text before it, "5", terminated.
  EXPECT_EQ(Snprintf(buffer, sizeof buffer, "%d%q", 5), -1);
  EXPECT_STREQ(buffer, "5");
}

TEST(Format, ArgumentKindsFollowTheConversions) {
  char kinds[8] = {};
  // Nine conversions are read and eight kinds stored: i for %d, u for %u and %x, s, f for %f and
  // %g, i for %F and %c; the ninth, %o, is counted but not stored, and %% reads nothing.
  EXPECT_EQ(FormatArgKinds("%d %u %x %% %s %f %g %F %c %o", kinds, 8), 9);
  EXPECT_EQ(std::string(kinds, 8), "iuusffii");
  bool valid = true;
  EXPECT_EQ(FormatArgKinds("%d %s %q %d", kinds, 8, &valid), 2);  // read up to the failure
  EXPECT_FALSE(valid);
  EXPECT_EQ(FormatArgKinds("%s%s%s", kinds, 1, &valid), 3);  // counts beyond the stored kinds
  EXPECT_TRUE(valid);
}

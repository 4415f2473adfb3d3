// The host's small utilities: source writers, the palette reader, the
// fixed-point converters, console colours and the date stamp.
#include "host/HostUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// What a writer wrote to a temporary file.
template <class F>
std::string Written(F write) {
  // The writer fills a temporary file, which is flushed and rewound so the loop below can read it
  // back in 1024-byte chunks until fread returns 0.
  FILE* f = std::tmpfile();
  write(f);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

TEST(HostUtilities, SourceWritersLayOutLinesOfValues) {
  const u8 bytes[] = {1, 2, 3, 4, 0xFF};
  // Each value is "0x" and two lowercase hex digits, perLine to a tab-indented line; a short last
  // line ends with ",};" on itself, while a full last line is followed by a line holding "};".
  EXPECT_EQ(Written([&](FILE* f) { DumpBytesAsSource(f, "u8", "table", bytes, 5, 4); }),
            "\nconst u8 table[]={\n\t0x01, 0x02, 0x03, 0x04,\n\t0xff,};\n");
  EXPECT_EQ(Written([&](FILE* f) { DumpBytesAsSource(f, "u8", "t", bytes, 4, 2); }),
            "\nconst u8 t[]={\n\t0x01, 0x02,\n\t0x03, 0x04,\n};\n");
  const u8 nibbles[] = {0x10, 0x01, 0x00, 0x22};
  // With the last argument 1 each non-zero nibble comes out one higher (0x10 gives 0x20, 0x22
  // gives 0x33) and 0x00 stays 0x00.
  EXPECT_EQ(Written([&](FILE* f) { DumpNibblesAsSource(f, "u8", "n", nibbles, 4, 4, 1); }),
            "\nconst u8 n[]={\n\t0x20, 0x02, 0x00, 0x33,\n};\n");
  // A count of 0 still writes the header and an empty body line.
  EXPECT_EQ(Written([&](FILE* f) { DumpNibblesAsSource(f, "u8", "n", nibbles, 0, 4, 1); }),
            "\nconst u8 n[]={\n\n};\n");
  const NamedWord words[] = {{"ONE", 1}, {"TWO", 2}, {"THREE", 3}};
  // Names are written bare, not in quotes, two to a line here.
  EXPECT_EQ(Written([&](FILE* f) { DumpStringsAsSource(f, "char*", "w", words, 3, 2); }),
            "\nconst char* w[]={\n\tONE, TWO,\n\tTHREE,};\n");
}

TEST(HostUtilities, ReadPaletteFileKeepsToItsBufferAndTheColoursRead) {
  TempDir tmp;
  std::vector<u8> file770(770);
  for (size_t i = 0; i < 768; ++i) file770[i] = static_cast<u8>(i);
  file770[768] = 0;
  file770[769] = 200;
  // After 768 colour bytes, two bytes give the colour count, high byte first: 0 and 200 read as
  // 200.
  tmp.Write("p770.pal", file770);
  std::vector<u8> full(768, 7);
  tmp.Write("p768.pal", full);
  tmp.Write("tiny.pal", {1, 2});
  tmp.Write("liar.pal", {1, 2, 3, 4, 5, 6, 0, 255});  // two colours, says 255

  u8 buffer[768] = {};
  EXPECT_EQ(ReadPaletteFile(buffer, sizeof buffer, tmp.At("p770.pal").c_str()), 200);
  // All 768 bytes are copied although the count says 200: byte 767 holds 767 & 0xFF = 0xFF.
  EXPECT_EQ(buffer[767], 0xFF);
  // A file of exactly 768 bytes has no count and gives all 256 colours.
  EXPECT_EQ(ReadPaletteFile(buffer, sizeof buffer, tmp.At("p768.pal").c_str()), 256);
  // A buffer of 30 bytes takes 10 colours, whatever the file says.
  u8 small[30 + 8];
  std::fill(std::begin(small), std::end(small), 0xEE);
  // 30 bytes take 10 colours of 3 bytes, and the guard byte after them is left untouched.
  EXPECT_EQ(ReadPaletteFile(small, 30, tmp.At("p770.pal").c_str()), 10);
  EXPECT_EQ(small[30], 0xEE);
  // The file claims 255 colours but holds 2 whole ones, and the smaller number is returned.
  EXPECT_EQ(ReadPaletteFile(buffer, sizeof buffer, tmp.At("liar.pal").c_str()), 2);
  LogRecorder log;
  // A file too short for one colour and a missing file both give -1 and log an error naming the
  // file.
  EXPECT_EQ(ReadPaletteFile(buffer, sizeof buffer, tmp.At("tiny.pal").c_str()), -1);
  EXPECT_EQ(ReadPaletteFile(buffer, sizeof buffer, tmp.At("none.pal").c_str()), -1);
  EXPECT_TRUE(log.Contains("tiny.pal", 'E'));
  EXPECT_TRUE(log.Contains("none.pal", 'E'));
}

// FixedFromFloat scales by 4096, Fixed11 by 2048 and Fixed4 by 16, rounding halves away from zero:
// -1.25 x 2048 = -2560 and +/-2.5 become +/-3; ShiftFixed11 drops the 11 low bits toward zero,
// 6143 giving 2, while RoundShiftFixed11 rounds, 1024 being half of 2048.
TEST(HostUtilities, FixedPointConvertersRoundHalfAwayFromZero) {
  EXPECT_EQ(FixedFromFloat(1.0f), 4096);
  EXPECT_EQ(FixedFromFloat(-0.5f / 4096.0f), -1);
  EXPECT_EQ(FixedFromFloat(0.49f / 4096.0f), 0);
  EXPECT_EQ(Fixed11FromFloat(-1.25f), -2560);
  EXPECT_EQ(Fixed4FromFloat(2.5f / 16.0f), 3);
  EXPECT_EQ(Fixed4FromFloat(-2.5f / 16.0f), -3);
  EXPECT_EQ(FixedNFromFloat(1.5f, 3), 12);
  EXPECT_EQ(ShiftFixed11(4096 + 2047), 2);
  EXPECT_EQ(ShiftFixed11(-(4096 + 2047)), -2);
  EXPECT_EQ(RoundShiftFixed11(1024), 1);
  EXPECT_EQ(RoundShiftFixed11(1023), 0);
  EXPECT_EQ(RoundShiftFixed11(-1024), -1);
  EXPECT_EQ(RoundShiftFixed11(0), 0);
}

TEST(HostUtilities, ConsoleColoursAndTheDateStamp) {
  EXPECT_STREQ(ConsoleColorSequence(0x000000FF), "\x1b[1;31m");  // bright red
  EXPECT_STREQ(ConsoleColorSequence(0xFF000000), "\x1b[1;37m");  // bright white
  EXPECT_STREQ(ConsoleColorSequence(0x00FF0000), "\x1b[1;34m");
  EXPECT_STREQ(ConsoleColorSequence(0), "\x1b[0m");
  // The label and the date fill the two %s; "build of " is 9 characters, so the year's "20" comes
  // next and index 13 is the dot after the year.
  const std::string stamp = DateStamp("build", "%s of %s");
  ASSERT_EQ(stamp.size(), std::string("build of 20YY.MM.DD").size()) << stamp;
  EXPECT_EQ(stamp.substr(0, 11), "build of 20");
  EXPECT_EQ(stamp[13], '.');
  EXPECT_STRNE(GetProductVersion(nullptr), "");
}

}  // namespace

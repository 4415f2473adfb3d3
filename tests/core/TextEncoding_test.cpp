/*
 * Checks conversions between the engine's 8-bit character set and UTF-16 or UTF-8. It covers the
 * table for single characters in both directions, whole-string copies with their limits and
 * truncation warnings, and the in-place decoding of UTF-8 to 8-bit. The expected warnings and
 * errors are read back from a LogRecorder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/TextEncoding.h"
#include "tests/support/Recorders.h"

TEST(TextEncoding, CharacterMappings) {
  struct Case {
    u8 code;
    char16_t unicode;
  };
  // Codes with no table entry, including the braces and 0x7F, come back as '_'. Tab maps to 0, so
  // it would end a string, while 10 passes through unchanged.
  const Case toUnicode[] = {{0x8C, 0x0152}, {0x99, 0x2122}, {0xC3, '_'}, {'{', '_'},
                            {0x7F, '_'},    {'A', 'A'},     {' ', ' '},  {'z', 'z'},
                            {10, 10},       {9, 0},         {0xE9, 0xE9}, {0xFF, '_'}};
  for (const Case& c : toUnicode)
    EXPECT_EQ(ASCIICharToUnicode(static_cast<char>(c.code)), c.unicode) << int(c.code);

  const Case toAscii[] = {{0xE9, 0x00E9}, {'_', 0x00E3}, {0, 10},        {'z', 'z'},
                          {'_', '{'},     {0x99, 0x2122}, {0x9C, 0x0153}, {'_', 0x20AC}};
  for (const Case& c : toAscii)
    EXPECT_EQ(static_cast<u8>(UnicodeCharToASCII(c.unicode)), c.code) << int(c.unicode);

  // Every code above 122 either maps through the table and back, or becomes '_'.
  int specials = 0;
  // For codes 123 to 255, every code the table sends somewhere other than '_' must come back to
  // itself. 52 is how many such codes there are, so an entry added to or dropped from the table
  // shows up here.
  for (int code = 123; code < 256; ++code) {
    char16_t u = ASCIICharToUnicode(static_cast<char>(code));
    if (u == '_') continue;
    ++specials;
    EXPECT_EQ(static_cast<u8>(UnicodeCharToASCII(u)), code);
  }
  EXPECT_EQ(specials, 52);
}

TEST(TextEncoding, UnicodeAndEightBitStrings) {
  const char16_t wide[] = {'C', 'a', 'f', 0x00E9, 0x20AC, 0};
  EXPECT_EQ(UnicodeLength(wide), 5);
  char narrow[8];
  std::memset(narrow, '#', sizeof narrow);
  EXPECT_EQ(UnicodeToASCII(narrow, wide, 5), 5);
  EXPECT_STREQ(narrow, "Caf\xE9_");
  std::memset(narrow, '#', sizeof narrow);
  // The limit counts characters, not the terminator. With 3, the 0 lands at index 3, and index 4
  // still holding '#' shows that nothing is written past it.
  EXPECT_EQ(UnicodeToASCII(narrow, wide, 3), 3);
  EXPECT_STREQ(narrow, "Caf");
  EXPECT_EQ(narrow[4], '#');
  const char16_t control[] = {'a', 9, 'b', 0};
  UnicodeToASCII(narrow, control, 7);
  EXPECT_STREQ(narrow, "a");

  LogRecorder log;
  char16_t back[8];
  EXPECT_EQ(ASCIIToUnicode(back, "Caf\xE9\n", 7), 5);
  const char16_t expected[] = {'C', 'a', 'f', 0x00E9, 10, 0};
  EXPECT_EQ(std::u16string(back), std::u16string(expected));
  EXPECT_TRUE(log.records().empty());
  for (char16_t& u : back) u = 0xFFFF;
  // Six source bytes against a limit of 3: three are copied, index 4 is left untouched, and a
  // warning is logged.
  EXPECT_EQ(ASCIIToUnicode(back, "abcdef", 3), 3);
  EXPECT_EQ(std::u16string(back), u"abc");
  EXPECT_EQ(back[4], 0xFFFF);
  EXPECT_TRUE(log.Contains(
      "ASCIIToUnicode() source string length is greater than destination string length!!!",
      'W'));
}

TEST(TextEncoding, UnicodeToUtf8LeavesRoomForTheTerminator) {
  LogRecorder log;
  const char16_t two[] = {0x00E9, 0x00E9, 0};
  char out[8];
  std::memset(out, '#', sizeof out);
  // Here the limit is in bytes and includes the terminator. One two-byte character plus its 0
  // fills 3, so 2 is returned and the second character is dropped, yet nothing is logged.
  EXPECT_EQ(UnicodeToUTF8(out, two, 3), 2);
  EXPECT_STREQ(out, "\xC3\xA9");
  EXPECT_EQ(out[3], '#');
  EXPECT_TRUE(log.records().empty());

  const char16_t mixed[] = {'A', 0x00E9, 0x20AC, 0};
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(UnicodeToUTF8(out, mixed, 7), 6);
  EXPECT_STREQ(out, "A\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(UnicodeToUTF8(out, mixed, 2), 1);
  EXPECT_STREQ(out, "A");
  EXPECT_TRUE(log.Contains("UnicodeToUTF8() source string length is greater", 'W'));

  // Each code goes through the table first. 0x99 becomes 0x2122, which takes three UTF-8 bytes,
  // and 0xE9 takes two, so the result is 5.
  EXPECT_EQ(ASCIIToUTF8(out, "\x99\xE9", 7), 5);
  EXPECT_STREQ(out, "\xE2\x84\xA2\xC3\xA9");
}

TEST(TextEncoding, Utf8ToEightBitInPlace) {
  struct Case {
    std::string input;
    std::string expected;
    const char* logged;  // text of a log line, or null for none
    char severity;
  };
  // Two-byte sequences decode to their 8-bit code. Longer sequences, a stray continuation byte and
  // characters outside the table each become one '_', and byte 0x01 ends the text. A sequence cut
  // short by the end logs an error, one cut short by a plain byte logs a warning.
  const Case cases[] = {
      {"\xC3\xA9" "A", "\xE9" "A", nullptr, 0},
      {"x\xE2\x82\xAC" "y", "x_y", nullptr, 0},            // euro sign: not in the repertoire
      {"\xF0\x9F\x98\x80!", "_!", nullptr, 0},             // four-byte sequence
      {"ab\xC3", "ab\xC0", "UTF8ToASCII() skipChar out of buffer!!!", 'E'},
      {"\xE2\x82", "__", "UTF8ToASCII() skipChar out of buffer!!!", 'E'},
      {"\xE2\x82" "AB", "_AB",
       "UTF8ToASCII() Encoding error at char n. 2: part of string could be corrupt.", 'W'},
      {"a{b}~", "a_b__", nullptr, 0},
      {"ok\x01hidden", "ok", nullptr, 0},
      {"\xC5\x93\xE2\x84\xA2", "\x9C_", nullptr, 0},  // only two-byte sequences are decoded
      {"\xA9", "_", nullptr, 0},                         // stray continuation byte
  };
  for (const Case& c : cases) {
    LogRecorder log;
    std::string buffer = c.input;
    // The decode overwrites the string's bytes and may shorten it, so the check reads up to the
    // first 0 through c_str() rather than using the size.
    UTF8ToASCII(&buffer[0]);
    EXPECT_EQ(std::string(buffer.c_str()), c.expected) << c.input;
    if (c.logged) EXPECT_TRUE(log.Contains(c.logged, c.severity)) << c.input;
    else EXPECT_TRUE(log.records().empty()) << c.input;
  }
}

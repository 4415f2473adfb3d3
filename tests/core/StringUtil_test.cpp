/*
 * Tests the C-string and number helpers. These cover case-insensitive comparison and case copies
 * that fold ASCII and some bytes above 0x7F, character search, and padding. They also cover
 * unsigned formatting with width, pad and sign, conversions that share one result buffer, and
 * text-to-number parsing that skips validation. Bit counts, byte swapping and sorting are tested
 * as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/StringUtil.h"

TEST(StringUtil, StrCmpNoCaseFoldsLatin1) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"\xE9t\xE9", "\xC9T\xC9", 0},  // é and É
      {"\xFF", "\xDF", 1},            // ÿ has no upper-case partner here
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"", "", 0},
      {"\xFC", "\xDC", 0},
      {"\xFD", "\xDD", 1},            // 0xFD is outside the folded range
      {"a", "\xE0", 1},               // signed 8-bit comparison
  };
  for (const Case& c : cases) {
    int r = StrCmpNoCase(c.a, c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(StringUtil, FindAndCopyHelpers) {
  EXPECT_EQ(StrFindChar("a/b/c", '/'), 1);
  EXPECT_EQ(StrFindLastChar("a/b/c", '/'), 3);
  EXPECT_EQ(StrFindChar("abc", 'x'), -1);
  EXPECT_EQ(StrFindLastChar("", 'x'), -1);

  char buffer[32];
  // The case copies return the destination and may write over their own source; 0xFD and 0xDD stay
  // unchanged.
  EXPECT_STREQ(StrCopyUpper(buffer, "abc\xE9\xFD"), "ABC\xC9\xFD");
  EXPECT_STREQ(StrCopyLower(buffer, "ABC\xC9\xDD"), "abc\xE9\xDD");
  std::strcpy(buffer, "MiXeD");
  EXPECT_STREQ(StrCopyUpper(buffer, buffer), "MIXED");
  // Capitalizing raises the first letter of each word and lowers the rest; a space or a period
  // starts a new word.
  EXPECT_STREQ(StrCopyCapitalized(buffer, "hELLO wORLD.fOO"), "Hello World.Foo");
  EXPECT_STREQ(StrCopyCapitalized(buffer, "  \xE9T\xC9"), "  \xC9t\xE9");
}

TEST(StringUtil, PadString) {
  char buffer[16];
  // A positive width aligns right and a negative one aligns left. The return is the length
  // written, and a longer text is copied whole.
  EXPECT_EQ(PadString("ab", buffer, 5), 5);
  EXPECT_STREQ(buffer, "   ab");
  EXPECT_EQ(PadString("ab", buffer, -5), 5);
  EXPECT_STREQ(buffer, "ab   ");
  EXPECT_EQ(PadString("abcdef", buffer, 3), 6);
  EXPECT_STREQ(buffer, "abcdef");
}

TEST(StringUtil, FormatUnsignedAndCountDigits) {
  struct Case {
    u32 value;
    int base, width;
    char pad;
    bool negative;
    const char* expected;
  };
  // Width counts the digits alone, and the pad goes before the sign. So 42 at width 5 is "   -42",
  // and 12 padded with '0' is "000-12". Hex digits come out in upper case.
  const Case cases[] = {
      {0, 10, 0, ' ', false, "0"},
      {42, 10, 5, ' ', true, "   -42"},
      {12, 10, 5, '0', true, "000-12"},
      {255, 16, 4, '0', false, "00FF"},
      {0xFFFFFFFFu, 16, 0, ' ', false, "FFFFFFFF"},
      {0xFFFFFFFFu, 2, 0, ' ', false, "11111111111111111111111111111111"},
      {8, 8, 0, ' ', false, "10"},
      {35, 36, 0, ' ', false, "35"},  // bases beyond 16 count as 10
  };
  for (const Case& c : cases) {
    char buffer[40];
    int n = FormatUnsigned(buffer, c.value, c.base, c.width, c.pad, c.negative);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.expected);
    // CountDigits returns the same length that FormatUnsigned writes for the same arguments.
    EXPECT_EQ(CountDigits(c.value, c.base, c.width, c.negative), n);
  }
}

TEST(StringUtil, ConversionBuffer) {
  EXPECT_STREQ(UIntToHex(0xBEEF), "BEEF");
  EXPECT_STREQ(UIntToDec(4294967295u), "4294967295");
  EXPECT_STREQ(IntToDec(-2147483647 - 1), "-2147483648");
  // FloatToText writes four decimals and rounds with a carry, so 0.99996 gives 1.0000.
  EXPECT_STREQ(FloatToText(1.5f), "1.5000");
  EXPECT_STREQ(FloatToText(-2.25f), "-2.2500");
  EXPECT_STREQ(FloatToText(0.99996f), "1.0000");
  const char* first = UIntToDec(1);
  // Each call writes the same buffer, so a pointer from an earlier call shows the latest result.
  EXPECT_EQ(first, UIntToDec(2));  // one shared buffer
  EXPECT_STREQ(first, "2");
}

TEST(StringUtil, TextToNumbers) {
  EXPECT_FLOAT_EQ(TextToFloat("12.5"), 12.5f);
  EXPECT_FLOAT_EQ(TextToFloat("-0.25"), -0.25f);
  EXPECT_FLOAT_EQ(TextToFloat("+3"), 3.0f);
  EXPECT_FLOAT_EQ(TextToFloat(""), 0.0f);
  EXPECT_FLOAT_EQ(TextToFloat("1a"), 59.0f);  // no validation: 'a' counts as 49
  EXPECT_FLOAT_EQ(TextToFloat("1e5"), 635.0f);  // no exponent: (1 * 10 + 53) * 10 + 5
  // A long fraction stops at float precision instead of failing.
  EXPECT_FLOAT_EQ(TextToFloat("0.1234567890123456789012345"), 0.12345679f);

  EXPECT_EQ(HexToUInt("FF"), 255u);
  EXPECT_EQ(HexToUInt("beef"), 0xBEEFu);
  EXPECT_EQ(HexToUInt("1 2"), 0x102u);  // a blank counts as 0
  // Only the last eight hex digits fit in 32 bits, so "123456789" gives 0x23456789.
  EXPECT_EQ(HexToUInt("123456789"), 0x23456789u);

  EXPECT_TRUE(IsAllDigits("0123"));
  // An empty text counts as all digits.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_TRUE(IsNegativeFloat(-0.5f));
  EXPECT_FALSE(IsNegativeFloat(0.0f));
}

TEST(StringUtil, BitLengthAndWidth) {
  const std::pair<u32, int> lengths[] = {{0, 0}, {1, 1}, {2, 2}, {255, 8}, {256, 9},
                                         {0xFFFFFFFFu, 32}};
  // GetBitLength is the position of the highest set bit plus one, and 0 for 0.
  for (auto& c : lengths) EXPECT_EQ(GetBitLength(c.first), c.second) << c.first;
  const std::pair<u32, int> widths[] = {{0, 0},          {1, 0},          {2, 1},
                                        {3, 2},          {256, 8},        {257, 9},
                                        {0x40000000, 30}, {0x40000001, 31}, {0x7FFFFFFE, 31},
                                        {0x7FFFFFFF, 32}, {0xFFFFFFFFu, 32}};
  // GetBitWidth gives the bits needed to number n values: 2 needs 1, 3 needs 2, 257 needs 9, and 0
  // and 1 need none.
  for (auto& c : widths) EXPECT_EQ(GetBitWidth(c.first), c.second) << c.first;
}

namespace {
// qsort-style comparator that returns the difference of the two ints.
int CompareInts(const void* a, const void* b) {
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}
}  // namespace

TEST(StringUtil, SwapAndSort) {
  char a[] = "abcd", b[] = "wxyz";
  // SwapBytes exchanges the first three bytes and returns the first buffer's address just past
  // them.
  EXPECT_EQ(SwapBytes(a, b, 3), reinterpret_cast<u8*>(a) + 3);
  EXPECT_STREQ(a, "wxyd");
  EXPECT_STREQ(b, "abcz");

  int values[] = {5, 1, 9, 5, -3, 0};
  SortElements(values, 6, sizeof(int), CompareInts);
  const int sorted[] = {-3, 0, 1, 5, 5, 9};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], sorted[i]);
  // Counts of 0 and 1 are only run, with nothing to sort.
  SortElements(values, 0, sizeof(int), CompareInts);
  SortElements(values, 1, sizeof(int), CompareInts);
}

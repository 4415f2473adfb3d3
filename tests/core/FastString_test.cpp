/*
 * Checks FastString, a buffer of exactly N bytes and nothing else that holds at most N - 1
 * characters and a terminator, through construction, copy, assignment, append, comparison,
 * truncation, substring copies and formatting. Overflows and null comparisons are reported through
 * the assertion hook, which the AssertRecorder captures so a test can read the condition and
 * message. A refused construction leaves the string empty, a refused assignment or append keeps
 * the old text, and an overlong copy is cut to fit. Formatting fits at most N - 2 characters. A
 * typed suite repeats the limits over thirteen capacities.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/FastString.h"
#include "tests/support/Recorders.h"

// With sizeof equal to N, no length or pointer is stored beside the characters, so the length
// comes from finding the terminator.
static_assert(sizeof(FastString<8>) == 8, "a FastString is exactly its capacity");
static_assert(sizeof(FastString<260>) == 260, "a FastString is exactly its capacity");

TEST(FastString, ConstructionFromTexts) {
  AssertRecorder rec;
  FastString<8> empty;
  EXPECT_STREQ(empty, "");
  // A null text gives an empty string and, as the check below shows, no report.
  FastString<8> none(static_cast<const char*>(nullptr));
  EXPECT_STREQ(none, "");
  FastString<8> seven("abcdefg");
  EXPECT_STREQ(seven, "abcdefg");
  EXPECT_TRUE(rec.empty());

  // Eight characters need nine bytes, so nChars<_n fails at 8 < 8; the string stays empty and the
  // message quotes the text.
  FastString<8> eight("abcdefgh");
  EXPECT_STREQ(eight, "");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "nChars<_n");
  EXPECT_EQ(rec.last().msg, "FastString overflow: abcdefgh");

  // Copying a valid string adds no report, so the count stays at 1.
  FastString<8> copy(seven);
  EXPECT_STREQ(copy, "abcdefg");
  EXPECT_EQ(rec.count(), 1u);
}

TEST(FastString, CopyOfAnUnterminatedBufferIsCutAndReported) {
  AssertRecorder rec;
  FastString<4> bad;
  // All four bytes are filled, leaving no terminator inside the buffer.
  std::memcpy(bad.Data(), "wxyz", 4);  // as a corrupt record could hold
  // The copy keeps the first N - 1 = 3 characters and reports them.
  FastString<4> copy(bad);
  EXPECT_STREQ(copy, "wxy");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "str.Length()<_n");
  EXPECT_EQ(rec.last().msg, "FastString overflow: wxy");
  // A length of 4, equal to the capacity, shows the search stops at the buffer's end.
  EXPECT_EQ(bad.Length(), 4);  // the scan never leaves the buffer
}

TEST(FastString, AssignmentRefusesOverlongTextAndKeepsOldText) {
  AssertRecorder rec;
  FastString<8> s;
  s = "abcdefg";
  EXPECT_STREQ(s, "abcdefg");
  EXPECT_TRUE(rec.empty());
  // The refused text leaves the previous "abcdefg"; this condition carries its text inside the
  // condition string and no separate message.
  s = "abcdefgh";
  EXPECT_STREQ(s, "abcdefg");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "nChars<_n && \"FastString overflow!!!\"");
  EXPECT_FALSE(rec.last().hasMsg);
  s = static_cast<const char*>(nullptr);
  EXPECT_STREQ(s, "");
  s = "hello";
  // The source lies inside the destination's own buffer, and the result is still "llo", so the
  // copy tolerates the overlap.
  s = s.c_str() + 2;  // a tail of itself
  EXPECT_STREQ(s, "llo");
  FastString<8> t;
  t = s;
  EXPECT_STREQ(t, "llo");
}

TEST(FastString, AppendCharacterAndText) {
  AssertRecorder rec;
  FastString<8> s("abcdef");
  s += 'g';
  EXPECT_STREQ(s, "abcdefg");
  EXPECT_TRUE(rec.empty());
  // With 7 characters, iLast+1<_n fails at 8 < 8 and the character is dropped.
  s += 'h';
  EXPECT_STREQ(s, "abcdefg");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "iLast+1<_n && \"FastString overflow!!!\"");

  FastString<8> t("abc");
  t += "defg";
  EXPECT_STREQ(t, "abcdefg");
  t = "abc";
  // 3 + 5 = 8 is not below 8, so the whole append is refused and "abc" stays.
  t += "defgh";
  EXPECT_STREQ(t, "abc");
  EXPECT_EQ(rec.last().cond, "nChars0+nChars1<_n && \"FastString overflow!!!\"");
  t += static_cast<const char*>(nullptr);
  EXPECT_STREQ(t, "abc");
  // Appending its own text doubles it correctly to six characters.
  t += t.c_str();
  EXPECT_STREQ(t, "abcabc");

  FastString<8> u = FastString<8>("ab") + "cd";
  EXPECT_STREQ(u, "abcd");
}

TEST(FastString, Comparisons) {
  AssertRecorder rec;
  FastString<11> s("Name");
  EXPECT_TRUE(s == "Name");
  EXPECT_FALSE(s == "name");
  EXPECT_TRUE(s != "name");
  EXPECT_FALSE(s != "Name");
  EXPECT_TRUE(rec.empty());
  // Against null, == gives false and != gives true, each reported with its own condition.
  EXPECT_FALSE(s == static_cast<const char*>(nullptr));
  EXPECT_EQ(rec.last().cond, "str!=(0) && \"==: string is null\"");
  EXPECT_TRUE(s != static_cast<const char*>(nullptr));
  EXPECT_EQ(rec.last().cond, "str!=(0) && \"!=: string is null\"");

  // The comparison ignores case; a longer text compares greater and a shorter one smaller, and
  // null counts as smaller with a report.
  EXPECT_EQ(s.CompareNoCase("nAME"), 0);
  EXPECT_LT(s.CompareNoCase("NAMES"), 0);
  EXPECT_GT(s.CompareNoCase("nam"), 0);
  size_t before = rec.count();
  EXPECT_GT(s.CompareNoCase(nullptr), 0);
  ASSERT_EQ(rec.count(), before + 1);
  EXPECT_EQ(rec.last().cond, "str");
}

TEST(FastString, Truncate) {
  AssertRecorder rec;
  FastString<8> s("abcdef");
  EXPECT_TRUE(s.Truncate(3));
  EXPECT_STREQ(s, "abc");
  // Truncating to 7 when the length is 3 changes nothing and still succeeds, since 7 < 8; 8 and -1
  // fail and are reported, keeping the text.
  EXPECT_TRUE(s.Truncate(7));
  EXPECT_STREQ(s, "abc");
  EXPECT_TRUE(rec.empty());
  EXPECT_FALSE(s.Truncate(8));
  EXPECT_FALSE(s.Realloc(-1));
  EXPECT_STREQ(s, "abc");
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_EQ(rec.last().cond, "nChars>=0 && nChars<_n && \"FastString overflow\"");
}

TEST(FastString, CopyAndCopyTillEnd) {
  AssertRecorder rec;
  struct CopyCase {
    const char* src;
    int pos, count;
    const char* expected;
    bool reported;
  };
  // Counts of 0 or less give an empty string silently; an end past the source, a position past it
  // or a negative position, and a result over the capacity are each reported, with the text cut as
  // shown.
  const CopyCase cases[] = {
      {"hello", 1, 3, "ell", false},
      {"", 0, 3, "", false},
      {"abc", 0, 0, "", false},
      {"abc", 1, -2, "", false},
      {"hello", 3, 10, "lo", true},      // cut to the source
      {"hello", 9, 2, "", true},         // position beyond the source
      {"hello", -2, 2, "he", true},      // negative position
      {"abcdefghijkl", 0, 12, "abcdefg", true},  // cut to the capacity
  };
  for (const CopyCase& c : cases) {
    // Each case starts from "old" with a cleared recorder, so an expected "" proves the old text
    // was replaced.
    FastString<8> s("old");
    rec.clear();
    s.Copy(c.src, c.pos, c.count);
    EXPECT_STREQ(s, c.expected) << c.src << " " << c.pos << " " << c.count;
    EXPECT_EQ(!rec.empty(), c.reported) << c.src << " " << c.pos << " " << c.count;
  }
  rec.clear();
  FastString<8> s("old");
  s.Copy("hello", 3, 10);
  // For position 3 and count 10 the end is 13, past the 5 characters of the source.
  EXPECT_EQ(rec.last().cond, "end<=nSrc");

  s = "old";
  // Position 5 equals the length of "hello", giving an empty string; a null source below leaves
  // "llo" as it was.
  s.CopyTillEnd("hello", 5);
  EXPECT_STREQ(s, "");
  s.CopyTillEnd("hello", 2);
  EXPECT_STREQ(s, "llo");
  s.CopyTillEnd(nullptr, 0);
  EXPECT_STREQ(s, "llo");
  rec.clear();
  // Nine characters from position 1 are cut to seven and reported.
  s.CopyTillEnd("0123456789", 1);
  EXPECT_STREQ(s, "1234567");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "nChars<_n");
  s.CopyTillEnd("hello", 1);
  // s holds "ello" after the line above, so copying its own tail from position 1 gives "llo".
  s.CopyTillEnd(s.c_str(), 1);  // from itself
  EXPECT_STREQ(s, "llo");
}

TEST(FastString, FormattingFitsAtMostNMinusTwoCharacters) {
  AssertRecorder rec;
  FastString<16> s("old");
  // The measured size counts the terminator: 14 characters need 15 bytes, which is below 16, while
  // 15 characters need 16 and are refused with the old text kept.
  EXPECT_TRUE(s.Printf("%s%d", "abcdefghijkl", 34));  // 14 characters
  EXPECT_STREQ(s, "abcdefghijkl34");
  EXPECT_TRUE(rec.empty());
  EXPECT_FALSE(s.Printf("%s%d", "abcdefghijkl", 345));  // 15 characters
  EXPECT_STREQ(s, "abcdefghijkl34");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "dim<_n");
  EXPECT_EQ(rec.last().msg, "buffer string overrun: [16->16]");

  // An unknown conversion fails in the measuring pass, before anything is written.
  EXPECT_FALSE(s.Printf("%1000d%q", 1));  // a bad format writes nothing
  EXPECT_EQ(rec.last().cond, "size>=0");
  EXPECT_EQ(rec.last().msg, "error during Vsprintf_GetSize()");
  EXPECT_STREQ(s, "abcdefghijkl34");

  FastString<16> f("%d-%s", 7, "x");
  EXPECT_STREQ(f, "7-x");
  // Twenty characters do not fit in 16 bytes, so the constructor leaves the string empty.
  FastString<16> g("%020d", 1);
  EXPECT_STREQ(g, "");

  FastString<16> a("abc");
  EXPECT_TRUE(a.Appendf("%d", 12345));
  EXPECT_STREQ(a, "abc12345");
  rec.clear();
  EXPECT_FALSE(a.Appendf("%s", "1234567"));  // 8 + 8 is not below 16
  EXPECT_STREQ(a, "abc12345");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().msg, "buffer string overrun: [16->16]");
  // "123456" measures 7 with its terminator, and 8 + 7 = 15 is below 16, giving fourteen
  // characters.
  EXPECT_TRUE(a.Appendf("%s", "123456"));
  EXPECT_STREQ(a, "abc12345123456");
}

TEST(FastString, LongOffendingTextsAreCutInTheReport) {
  AssertRecorder rec;
  std::string huge(3000, 'x');
  // The report is cut to 1023 characters: the 21-character prefix and 1002 of the x's.
  FastString<8> s(huge.c_str());
  EXPECT_STREQ(s, "");
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().msg.compare(0, 21, "FastString overflow: "), 0);
  EXPECT_EQ(rec.last().msg.size(), 1023u);
}

template <class T>
class FastStringCapacity : public ::testing::Test {};
using Capacities = ::testing::Types<FastString<7>, FastString<8>, FastString<10>, FastString<11>,
                                    FastString<16>, FastString<17>, FastString<32>,
                                    FastString<64>, FastString<128>, FastString<256>,
                                    FastString<260>, FastString<512>, FastString<1024>>;
TYPED_TEST_SUITE(FastStringCapacity, Capacities);

TYPED_TEST(FastStringCapacity, HoldsNMinusOneCharactersAndFormatsNMinusTwo) {
  const int n = TypeParam::Capacity();
  static_assert(sizeof(TypeParam) == static_cast<size_t>(TypeParam::_n), "exactly N bytes");
  AssertRecorder rec;
  std::string fits(static_cast<size_t>(n - 1), 'a'), over(static_cast<size_t>(n), 'b');
  TypeParam s(fits.c_str());
  EXPECT_EQ(s.Length(), n - 1);
  // An N-character text is refused and the N - 1 a's stay, which the first character confirms.
  s = over.c_str();
  EXPECT_EQ(s.Length(), n - 1);
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(rec.count(), 1u);
  // N - 2 characters fit the formatter and N - 1 do not; the refusal is the second report.
  EXPECT_TRUE(s.Printf("%s", fits.c_str() + 1));
  EXPECT_EQ(s.Length(), n - 2);
  EXPECT_FALSE(s.Printf("%s", fits.c_str()));
  EXPECT_EQ(s.Length(), n - 2);
  EXPECT_EQ(rec.count(), 2u);
}

/*
 * Exercises RString, a heap string whose block size is checked directly through Size(), along with
 * the StringToArgv, ArgvToString and FreeArgv word helpers. Most tests pin down the growth rule. A
 * first block is sized exactly, later blocks get the new length plus 16 bytes of slack, and a text
 * that fits reuses the present block. With an AssertRecorder in scope, failed checks such as null
 * arguments are recorded as text and execution continues. Tests compare those texts verbatim, so
 * rewording a check in RString breaks them. A default RString holds no block at all, and several
 * tests show how each operation treats that null state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/RString.h"
#include "tests/support/Recorders.h"

TEST(RString, ConstructionSizes) {
  // A default string owns no block, so Data is null, yet c_str still yields an empty text. Code
  // that may see an unset string should read it through c_str.
  RString none;
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(none.Length(), 0u);
  EXPECT_STREQ(none.c_str(), "");

  RString text("abcd");
  EXPECT_STREQ(text.Data(), "abcd");
  // The constructor sizes its block at length plus 2: "abcd" gives 6. A null text gives an empty
  // string of size 2, not a null block.
  EXPECT_EQ(text.Size(), 6u);
  RString empty(static_cast<const char*>(nullptr));
  EXPECT_STREQ(empty.Data(), "");
  EXPECT_EQ(empty.Size(), 2u);
  RString copy(text);
  EXPECT_STREQ(copy.Data(), "abcd");
  EXPECT_EQ(copy.Size(), 6u);

  // With a count n the block is n + 1 bytes. true zeroes every byte, while false is only checked
  // to read as an empty text.
  RString zeroed(5u, true);
  EXPECT_EQ(zeroed.Size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(zeroed.Data()[i], 0);
  RString plain(5u, false);
  EXPECT_EQ(plain.Size(), 6u);
  EXPECT_STREQ(plain.Data(), "");

  // Extra arguments turn the first text into a printf-style format.
  RString formatted("%s=%d", "x", 42);
  EXPECT_STREQ(formatted.Data(), "x=42");
  RString percent("100%");  // a single text is never a format
  EXPECT_STREQ(percent.Data(), "100%");
}

TEST(RString, AssignmentGrowsWithSixteenBytesOfSlack) {
  RString s;
  s = "abcd";
  EXPECT_EQ(s.Size(), 5u);  // first block: exact
  s = "abcde";
  EXPECT_EQ(s.Size(), 21u);  // later blocks: n + 16
  s = "ab";
  EXPECT_EQ(s.Size(), 21u);  // no shrink on assignment
  EXPECT_STREQ(s.Data(), "ab");
  // Assigning null does not keep the 21-byte block: the string ends with a one-byte block holding
  // an empty text.
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.Size(), 1u);
  EXPECT_STREQ(s.Data(), "");

  RString t("hello world");
  // The source points into the destination's own block, and the result shows the tail survives the
  // assignment.
  t = t.Data() + 6;  // a tail of itself
  EXPECT_STREQ(t.Data(), "world");
  const RString& same = t;
  t = same;  // itself
  EXPECT_STREQ(t.Data(), "world");
  RString u;
  u = t;
  EXPECT_STREQ(u.Data(), "world");
}

TEST(RString, AppendTextsAndCharacters) {
  RString s;
  // Appending a character to an unset string allocates 2 bytes. Each later growth takes the new
  // length plus 16, so length 2 gets 18 bytes and length 18 gets 34, which still holds all 20
  // characters.
  for (int i = 0; i < 20; ++i) s += static_cast<char>('a' + i);
  EXPECT_STREQ(s.Data(), "abcdefghijklmnopqrst");
  EXPECT_EQ(s.Size(), 2u + 16u + 16u);  // grew at lengths 0, 1 and 17
  RString t("ab");
  t += "cd";
  EXPECT_STREQ(t.Data(), "abcd");
  // The source may alias the destination: 4 characters plus 4 of its own give 8, then its last two
  // give 10.
  t += t.Data();
  EXPECT_STREQ(t.Data(), "abcdabcd");
  t += t.Data() + 6;
  EXPECT_STREQ(t.Data(), "abcdabcdcd");

  RString empty, other("xyz");
  empty += other;  // appending to an empty string is an assignment
  EXPECT_STREQ(empty.Data(), "xyz");
  empty += RString("!");
  EXPECT_STREQ(empty.Data(), "xyz!");
  // operator+ accepts mixed RString and C-string operands and chains left to right.
  RString sum = RString("a") + "b" + RString("c");
  EXPECT_STREQ(sum.Data(), "abc");

  AssertRecorder rec;
  // Appending null is reported instead of crashing, and the recorder keeps the condition text
  // exactly as written in the check.
  t += static_cast<const char*>(nullptr);
  EXPECT_EQ(rec.last().cond, "text!=(0) && \"+=: string is null\"");
}

TEST(RString, CopyBoundsThePartToTheSource) {
  AssertRecorder rec;
  // Each row gives the source, the start and the count, then the expected result and whether a
  // bounds report is expected.
  struct CopyCase {
    const char* src;
    int pos, count;
    const char* expected;
    bool reported;
  };
  // A part running past the end is cut to it: "hello" from 3 for 10 gives "lo". A start beyond the
  // end yields "", and a start of -1 reads from 0 with the full count of 2. An empty source gives
  // "" with no report even when the count exceeds it.
  const CopyCase cases[] = {
      {"hello", 1, 3, "ell", false},
      {"", 0, 3, "", false},
      {"abc", 0, 0, "", false},
      {"hello", 3, 10, "lo", true},
      {"hello", 7, 2, "", true},
      {"hello", -1, 2, "he", true},
  };
  for (const CopyCase& c : cases) {
    // A fresh non-empty target in every row shows that Copy replaces the old text and does not
    // append to it.
    RString s("old text");
    // Clearing here makes each row's report reflect only its own Copy.
    rec.clear();
    s.Copy(c.src, c.pos, c.count);
    EXPECT_STREQ(s.c_str(), c.expected) << c.src << " " << c.pos << " " << c.count;
    EXPECT_EQ(!rec.empty(), c.reported) << c.src << " " << c.pos << " " << c.count;
  }
  RString s("old text");
  rec.clear();
  // Start 1 plus count 5 ends at 6, past the source length 2, so the end check is the one
  // reported.
  s.Copy("hi", 1, 5);
  EXPECT_EQ(rec.last().cond, "end<=nSrc");
  s = "abcdef";
  s.Copy(s.Data(), 2, 3);  // from itself
  EXPECT_STREQ(s.Data(), "cde");
  // The size 19 is the part's 3 characters plus 16 of slack, so copying from its own block
  // produced a newly sized block.
  EXPECT_EQ(s.Size(), 19u);

  // CopyTillEnd takes everything from the given start; a start equal to the length gives an empty
  // text.
  s.CopyTillEnd("hello", 5);
  EXPECT_STREQ(s.Data(), "");
  s.CopyTillEnd("hello", 2);
  EXPECT_STREQ(s.Data(), "llo");
  s.CopyTillEnd(s.Data(), 1);
  EXPECT_STREQ(s.Data(), "lo");
  RString none;
  // On an unset string, a start past the source's end allocates nothing and leaves Data null.
  none.CopyTillEnd("ab", 3);
  EXPECT_EQ(none.Data(), nullptr);
}

TEST(RString, RemoveFirstAndCaseCopies) {
  RString s("abc");
  // Removing more characters than the string has leaves an empty text.
  s.RemoveFirst(10);
  EXPECT_STREQ(s.Data(), "");
  s = "abcdef";
  s.RemoveFirst(2);
  EXPECT_STREQ(s.Data(), "cdef");
  // After the removal the block is 20 bytes, which is the remaining length 4 plus 16.
  EXPECT_EQ(s.Size(), 20u);

  RString src("Mixed \xE9");
  RString up, low;
  // The case copies map ASCII letters and also the byte pair 0xE9/0xC9, in both directions.
  // ToUpper and ToLower do the same in place.
  up.CopyUpper(src);
  low.CopyLower(src);
  EXPECT_STREQ(up.Data(), "MIXED \xC9");
  EXPECT_STREQ(low.Data(), "mixed \xE9");
  src.ToUpper();
  EXPECT_STREQ(src.Data(), "MIXED \xC9");
  src.ToLower();
  EXPECT_STREQ(src.Data(), "mixed \xE9");

  AssertRecorder rec;
  RString none;
  // On an unset string each operation reports once, and the reports are kept in call order.
  none.RemoveFirst(1);
  none.ToUpper();
  ASSERT_EQ(rec.count(), 2u);
  EXPECT_EQ(rec.records()[0].cond, "buf!=(0) && \"RemoveFirst: string is null\"");
  EXPECT_EQ(rec.records()[1].cond, "buf!=(0) && \"ToUpper: string is null\"");
}

TEST(RString, PrintfUsesThePresentBlockWhenItFits) {
  AssertRecorder rec;
  // A 9-character result fits the 10-byte block exactly, so Printf writes in place and keeps both
  // the pointer and the size.
  RString s(9u, false);
  ASSERT_EQ(s.Size(), 10u);
  char* block = s.Data();
  EXPECT_TRUE(s.Printf("%s", "123456789"));
  EXPECT_EQ(s.Data(), block);
  EXPECT_EQ(s.Size(), 10u);
  // Ten characters need 11 bytes, so Printf takes a new block of 11 + 16 = 27. Unlike assignment,
  // the slack here is added to the size that includes the terminator.
  EXPECT_TRUE(s.Printf("%s%d", "123456789", 0));
  EXPECT_STREQ(s.Data(), "1234567890");
  EXPECT_EQ(s.Size(), 27u);
  EXPECT_TRUE(rec.empty());

  // When the output size cannot be measured, Printf returns false after one report and the old
  // text stays.
  EXPECT_FALSE(s.Printf("%ld", 5));
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "size>=0");
  EXPECT_EQ(rec.last().msg, "error during Vsprintf_GetSize()");
  EXPECT_STREQ(s.Data(), "1234567890");

  RString a("x");
  // AppendPrintf grows "x" to length 6 and gives it 6 + 16 bytes. On an unset string it acts like
  // a plain format.
  EXPECT_TRUE(a.AppendPrintf("-%d-%s", 7, "y"));
  EXPECT_STREQ(a.Data(), "x-7-y");
  EXPECT_EQ(a.Size(), 1u + 5u + 16u);
  RString fresh;
  EXPECT_TRUE(fresh.AppendPrintf("%d", 12));
  EXPECT_STREQ(fresh.Data(), "12");
}

TEST(RString, Comparisons) {
  RString a("abc"), b("abd"), c("abc"), hi("\xE9");
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(a != b);
  EXPECT_FALSE(a != "abc");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a < c);
  EXPECT_FALSE(a > c);
  EXPECT_TRUE(a < hi);  // unsigned bytes
  // CompareNoCase returns 0 for texts that differ only in letter case.
  EXPECT_EQ(RString("ABC").CompareNoCase(a), 0);

  AssertRecorder rec;
  RString none;
  // A null argument makes == return false and is reported.
  EXPECT_FALSE(a == static_cast<const char*>(nullptr));
  EXPECT_EQ(rec.last().cond, "str!=(0) && \"==: string is null\"");
  // An unset string still compares equal to an empty text, although the null block is reported.
  EXPECT_TRUE(none == "");
  EXPECT_EQ(rec.last().cond, "buf!=(0) && \"==: string is null\"");
}

TEST(RString, SearchQueries) {
  RString s("a/b/c/b");
  // Positions are 0-based and -1 means not found. Last with a string returns the start of the
  // final match: "/b" in "a/b/c/b" starts at 5.
  EXPECT_EQ(s.First('/'), 1);
  EXPECT_EQ(s.Last('/'), 5);
  EXPECT_EQ(s.First('x'), -1);
  EXPECT_EQ(s.Last("/b"), 5);
  EXPECT_EQ(s.Last(RString("a/")), 0);
  EXPECT_EQ(s.Last("zz"), -1);

  RString abc("abc");
  // The second argument of Find selects the matching mode. With 0, case is ignored, the 0xC9/0xE9
  // pair included, so "B" is found at 1. With 1, matching is exact, so "B" is not found but "bc"
  // is found at 1.
  EXPECT_EQ(abc.Find("B", 0), 1);
  EXPECT_EQ(abc.Find("B", 1), -1);
  EXPECT_EQ(abc.Find("bc", 1), 1);
  EXPECT_EQ(abc.Find("abcd", 1), -1);
  EXPECT_EQ(RString("\xC9T\xC9").Find("\xE9t", 0), 0);

  RString blanks("  ab ");
  // The NotOf searches skip characters from the set, from the front or from the back. A string
  // made only of those characters, or an empty string, gives -1.
  EXPECT_EQ(blanks.FindFirstNotOf(" "), 2);
  EXPECT_EQ(blanks.FindLastNotOf(" "), 3);
  EXPECT_EQ(RString("   ").FindFirstNotOf(" "), -1);
  EXPECT_EQ(RString("").FindLastNotOf(" "), -1);

  AssertRecorder rec;
  EXPECT_EQ(abc.Last("abcd"), -1);  // longer than the string: reported, searched anyway
  EXPECT_EQ(rec.last().cond, "lstr<lbuf");
}

TEST(RString, WildcardMatch) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // The pattern must cover the whole text. * matches any run, including an empty one, and ?
  // matches exactly one character, so "a*b" fails on "abc" and "?" fails on "". Matching is
  // case-sensitive. For "*bc" on "abcbc" the star must cover "abc" so that "bc" lands at the end.
  const Case cases[] = {
      {"readme.txt", "*.txt", true},  {"readme.txt", "read?e.*", true},
      {"readme.txt", "*.doc", false}, {"", "", true},
      {"a", "", false},               {"", "*", true},
      {"", "**", true},               {"", "?", false},
      {"abc", "a*c", true},           {"abc", "a*b", false},
      {"abcbc", "*bc", true},         {"aaa", "a*a*a", true},
      {"ab", "a**?", true},           {"README.txt", "readme.txt", false},
      {"x.tar.gz", "*.*.gz", true},   {"mississippi", "m*iss*ppi", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RString(c.text).Match(c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

namespace {
// Runs StringToArgv, copies its null-terminated array into owned strings and frees the array. argv
// starts as a non-null dummy, so a null result can only come from StringToArgv itself. The word
// count is passed out through count.
std::vector<std::string> Words(const char* text, int* count) {
  char** argv = reinterpret_cast<char**>(1);
  *count = StringToArgv(text, &argv);
  std::vector<std::string> words;
  // A null array means there are no words, and nothing is freed.
  if (!argv) return words;
  for (char** p = argv; *p; ++p) words.push_back(*p);
  FreeArgv(argv);
  return words;
}
}  // namespace

TEST(StringToArgv, SplitsAtBlanksOnly) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"  a   bc d  ", {"a", "bc", "d"}},
      {"", {}},
      {"    ", {}},
      {"up Room_Bathroom dn MiniG_BathFill", {"up", "Room_Bathroom", "dn", "MiniG_BathFill"}},
      {"-title \"Dorvelkin game\"", {"-title", "\"Dorvelkin", "game\""}},  // no quoting
      {"a\\ b", {"a\\", "b"}},                                            // no escapes
      {"tab\there", {"tab\there"}},                                       // blanks only
      {"x", {"x"}},
  };
  for (const Case& c : cases) {
    // count starts at -1 so that a count left unset would fail the check.
    int count = -1;
    std::vector<std::string> words = Words(c.text, &count);
    EXPECT_EQ(count, static_cast<int>(c.words.size())) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  }
  // With only blanks, the array pointer is set to null and the count is 0, replacing the dummy.
  char** argv = reinterpret_cast<char**>(1);
  EXPECT_EQ(StringToArgv("   ", &argv), 0);
  EXPECT_EQ(argv, nullptr);
}

TEST(StringToArgv, JoinsBack) {
  char** argv = nullptr;
  ASSERT_EQ(StringToArgv("  one  two three ", &argv), 3);
  char* text = nullptr;
  // ArgvToString joins the words with single spaces and returns the word count. It hands back a
  // new[] block that the caller frees with delete[].
  EXPECT_EQ(ArgvToString(argv, &text), 3);
  EXPECT_STREQ(text, "one two three");
  delete[] text;
  FreeArgv(argv);
  char* none[] = {nullptr};
  // An empty array yields 0 and a null text, which overwrites the dummy value.
  text = reinterpret_cast<char*>(1);
  EXPECT_EQ(ArgvToString(none, &text), 0);
  EXPECT_EQ(text, nullptr);
}

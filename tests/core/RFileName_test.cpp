/*
 * Checks the RFileName string helpers and RFile's free-name search, mostly through tables of
 * inputs and expected strings. Split rows call one getter on a fresh object, and Change rows apply
 * an edit to a name built from the row's start string. AssertRecorder and LogRecorder capture
 * reported asserts and log lines, so a test can check that a bad input was reported and not just
 * ignored. TempDir gives real files, so the free-name search sees names that are already taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "tests/support/TempDir.h"
#include "tests/support/Recorders.h"

namespace {

// Selects which getter a Split row calls; it is streamed as its number in failure messages.
enum Op { PATH, FILENAME, NAME, EXT };

struct Split {
  Op op;
  const char* source;
  const char* expected;
};

struct Change {
  const char* start;
  // A plain function pointer, so the table's lambdas must capture nothing to convert to it.
  void (*apply)(RFileName&);
  const char* expected;
};

}  // namespace

TEST(RFileName, TakingPathsApart) {
  // NAME and EXT find the last dot anywhere in the path, even inside a folder. So "/a.b/c" gives
  // an empty name and the extension "b/c", while a trailing dot as in "pic." gives an empty
  // extension.
  const Split cases[] = {
      {PATH, "/a/b/c.txt", "/a/b/"},   {PATH, "c.txt", ""},
      {PATH, "a\\b\\c", "a\\b\\"},     {FILENAME, "/a/b\\c.txt", "c.txt"},
      {FILENAME, "c.txt", "c.txt"},    {FILENAME, "/a/", ""},
      {NAME, "/a/b/c.d.txt", "c.d"},   {NAME, "/a.b/c", ""},
      {NAME, "/a/b/c", "c"},           {NAME, "pic.bmp", "pic"},
      {EXT, "/a.b/c", "b/c"},          {EXT, "pic.bmp", "bmp"},
      {EXT, "pic", ""},                {EXT, "pic.", ""},
  };
  for (const Split& c : cases) {
    // Starting from "junk" proves each getter overwrites the old text. For example, PATH of
    // "c.txt" must give "", not "junk".
    RFileName out("junk");
    switch (c.op) {
      case PATH: out.GetPath(c.source); break;
      case FILENAME: out.GetFileName(c.source); break;
      case NAME: out.GetName(c.source); break;
      case EXT: out.GetFileExt(c.source); break;
    }
    EXPECT_STREQ(out.c_str(), c.expected) << c.op << " " << c.source;
  }
  AssertRecorder rec;
  RFileName out("x");
  // A null source is reported once and leaves the output empty, not unchanged.
  out.GetFileExt(nullptr);
  EXPECT_STREQ(out.c_str(), "");
  EXPECT_EQ(rec.count(), 1u);
}

TEST(RFileName, SplitPath) {
  RFileName::Path path, name, ext;
  RFileName::SplitPath("/a/b/c.d.txt", path, name, ext);
  EXPECT_STREQ(path, "/a/b");
  EXPECT_STREQ(name, "c.d");
  EXPECT_STREQ(ext, "txt");
  // SplitPathExt differs from SplitPath only in keeping the extension on the name.
  RFileName::SplitPathExt("/a/b/c.d.txt", path, name, ext);
  EXPECT_STREQ(name, "c.d.txt");
  // With no dot, the whole string is treated as a folder: path gets "/a/b/c" and name and ext are
  // empty. A dotted name with no folder ("c.txt") gives an empty path instead.
  RFileName::SplitPath("/a/b/c", path, name, ext);
  EXPECT_STREQ(path, "/a/b/c");
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(ext, "");
  RFileName::SplitPath("c.txt", path, name, ext);
  EXPECT_STREQ(path, "");
  EXPECT_STREQ(name, "c");
}

TEST(RFileName, ChangingInPlace) {
  // SetPath adds a missing slash. SetPrefix(..., false) replaces the text before the first '_' and
  // inserts a separator when there is none ("abc" gives "zz_abc"). With true the separator is
  // dropped as well ("ab_cd" gives "pcd"). RemoveLeft past the end empties the name, and AddSlash
  // leaves an empty name or one already ending in a backslash untouched.
  const Change cases[] = {
      {"pic.bmp", [](RFileName& f) { f.SetExt(".tga"); }, "pic.tga"},
      {"pic", [](RFileName& f) { f.SetExt(".tga"); }, "pic.tga"},
      {"/a/b.c", [](RFileName& f) { f.SetPath("/x/"); }, "/x/b.c"},
      {"/a/b.c", [](RFileName& f) { f.SetPath("/x"); }, "/x/b.c"},
      {"b.c", [](RFileName& f) { f.SetPath("/x"); }, "/x/b.c"},
      {"ab_cd", [](RFileName& f) { f.SetPrefix("zz", false); }, "zz_cd"},
      {"abc", [](RFileName& f) { f.SetPrefix("zz", false); }, "zz_abc"},
      {"ab_cd", [](RFileName& f) { f.SetPrefix("p", true); }, "pcd"},
      {"ab_cd_ef", [](RFileName& f) { f.RemoveSuffix(); }, "ab_cd"},
      {"ab_cd_ef", [](RFileName& f) { f.RemovePrefix(); }, "cd_ef"},
      {"ab_cd_ef", [](RFileName& f) { f.RemovePrefixAndSuffix(); }, "cd"},
      {"abc", [](RFileName& f) { f.RemoveSuffix(); }, "abc"},
      {"ab_cd", [](RFileName& f) { f.ReplaceSuffix("_zz"); }, "ab_zz"},
      {"abcdef", [](RFileName& f) { f.RemoveLeft(2); }, "cdef"},
      {"abc", [](RFileName& f) { f.RemoveLeft(10); }, ""},
      {"a\\b\\c", [](RFileName& f) { f.ReplaceChar('\\', '/'); }, "a/b/c"},
      {"", [](RFileName& f) { f.AddSlash(); }, ""},
      {"a", [](RFileName& f) { f.AddSlash(); }, "a/"},
      {"a\\", [](RFileName& f) { f.AddSlash(); }, "a\\"},
  };
  for (const Change& c : cases) {
    RFileName f(c.start);
    c.apply(f);
    EXPECT_STREQ(f.c_str(), c.expected) << c.start;
  }
}

TEST(RFileName, PrefixSuffixAndSeparator) {
  RFileName f("/d/ab_cd_ef");
  RFileName::Path out;
  f.GetPrefix(out, false);
  EXPECT_STREQ(out, "ab");
  f.GetPrefix(out, true);
  EXPECT_STREQ(out, "ab_");
  f.GetSuffix(out, false);
  EXPECT_STREQ(out, "ef");
  f.GetSuffix(out, true);
  EXPECT_STREQ(out, "_ef");
  // The only '_' is in the folder "/d_x", so prefix and suffix are both empty: the separator is
  // searched for in the file name part alone.
  RFileName plain("/d_x/abc");
  plain.GetPrefix(out, false);
  EXPECT_STREQ(out, "");
  plain.GetSuffix(out, true);
  EXPECT_STREQ(out, "");
  // The separator is static, shared by every RFileName. Setting 0 restores '_', which also leaves
  // the default in place for later tests.
  RFileName::SetSeparator('-');
  EXPECT_EQ(RFileName::GetSeparator(), '-');
  RFileName::SetSeparator(0);
  EXPECT_EQ(RFileName::GetSeparator(), '_');
}

TEST(RFileName, NumbersValidityAndStrips) {
  RFileName::Path out;
  // An existing number is replaced with the next one ("_07" becomes "_08"), and a name without one
  // gets "_" plus two digits. With maxLength 8, "longname" is cut to "longn" so that "longn_01" is
  // exactly 8 characters.
  EXPECT_STREQ(RFileName::SetNumber(out, "shot_07", 260, 8), "shot_08");
  EXPECT_STREQ(RFileName::SetNumber(out, "shot", 260, 3), "shot_03");
  EXPECT_STREQ(RFileName::SetNumber(out, "longname", 8, 1), "longn_01");
  // The dot, space, slash and the final non-ASCII byte each become '_'.
  char text[] = "a.b c/d\xE9";
  RFileName::MakeValid(text);
  EXPECT_STREQ(text, "a_b_c_d_");
  RFileName::MakeValid(nullptr);
  EXPECT_FALSE(RFileName::IsInvalidChar('+'));
  EXPECT_TRUE(RFileName::IsInvalidChar('-'));
  EXPECT_STREQ(RFileName::StripPrefix("a_b_c"), "b_c");
  EXPECT_STREQ(RFileName::StripSuffix("a_b_c"), "a_b");
  EXPECT_STREQ(RFileName::StripPrefixAndSuffix("a_b_c"), "b");
  // Both slash kinds count: in "a/b\c" the backslash sits at index 3 and the forward slash at
  // index 1.
  EXPECT_EQ(RFileName("a/b\\c").FindLastSlash(), 3);
  EXPECT_EQ(RFileName("a/b\\c").FindFirstSlash(), 1);
  EXPECT_TRUE(RFileName("0123").IsNumber());
  EXPECT_STREQ(RFileName::Printf(out, "%s_%02d.tga", "shot", 4), "shot_04.tga");
}

TEST(RFileName, OverlongAppendIsRefused) {
  AssertRecorder rec;
  // At 259 characters, an added slash would make 260. The append is refused, the length stays 259,
  // and an assert is recorded.
  RFileName f(std::string(259, 'a').c_str());
  f.AddSlash();
  EXPECT_EQ(f.Length(), 259);
  EXPECT_FALSE(rec.empty());
}

TEST(RFileName, FreeFilenames) {
  TempDir tmp;
  // The "host:" prefix makes RFile use the temp folder as a host path, not a name under the data
  // root.
  std::string dir = "host:" + tmp.path + "/";
  RFileName::Path out;
  std::string name = dir + "pic_07.jpg";
  // The search drops the "_07" already on the name. It returns the bare name while that is free,
  // and otherwise the lowest free number from 00. Here 00 and 01 are taken, so the result is 02;
  // once all 100 numbers are taken, the result is empty.
  EXPECT_EQ(std::string(RFile::GetFreeFilename(out, name.c_str(), 260)), dir + "pic.jpg");
  tmp.WriteText("pic.jpg", "x");
  EXPECT_EQ(std::string(RFile::GetFreeFilename(out, name.c_str(), 260)), dir + "pic_00.jpg");
  tmp.WriteText("pic_00.jpg", "x");
  tmp.WriteText("pic_01.jpg", "x");
  EXPECT_EQ(std::string(RFile::GetFreeFilename(out, name.c_str(), 260)), dir + "pic_02.jpg");
  for (int i = 0; i < 100; ++i) {
    char n[32];
    snprintf(n, sizeof n, "pic_%02d.jpg", i);
    tmp.WriteText(n, "x");
  }
  EXPECT_STREQ(RFile::GetFreeFilename(out, name.c_str(), 260), "");
  // A base name longer than maxLength - 3 is cut and numbered 00.
  LogRecorder log;
  // The bare name is taken, so the search must produce a numbered one; 8 - 3 leaves room for 5
  // characters of the base.
  tmp.WriteText("abcdefgh.jpg", "x");
  std::string longName = dir + "abcdefgh.jpg";
  EXPECT_EQ(std::string(RFile::GetFreeFilename(out, longName.c_str(), 8)), dir + "abcde_00.jpg");
  EXPECT_TRUE(log.Contains("created name is too long", 'E'));
}

// The core services as the game counts on them, one test per group of
// services: strings and containers, stores and streams, texts by language,
// files and names, the log, the platform and timing, and the math helpers.
// Each checks the results and failures a caller relies on; the modules'
// own tests go into the details.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/BitStream.h"
#include "engine/core/DLIST.h"
#include "engine/core/FastMath.h"
#include "engine/core/FastString.h"
#include "engine/core/Format.h"
#include "engine/core/GameString.h"
#include "engine/core/Geometry.h"
#include "engine/core/Hash.h"
#include "engine/core/IDGen.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/Platform.h"
#include "engine/core/RDate.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "engine/core/RRandom.h"
#include "engine/core/RString.h"
#include "engine/core/RTimer.h"
#include "engine/core/StringUtil.h"
#include "tests/core/RDbTestData.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// Whether the last report's condition or message mentions the text.
bool Reported(const AssertRecorder& asserts, const std::string& text) {
  // Looks through every kept record, matching the text anywhere in either its condition or its
  // message.
  for (const AssertRecord& r : asserts.records())
    if (r.cond.find(text) != std::string::npos || r.msg.find(text) != std::string::npos) return true;
  return false;
}

TEST(GameServices, StringsAndContainers) {
  AssertRecorder asserts;
  // FastString: in place, at most N - 1 characters, refusals keep the text.
  FastString<8> s;
  s = "abc";
  s += "de";
  EXPECT_STREQ(s.c_str(), "abcde");
  // + builds a new string, leaving s unchanged.
  const FastString<8> joined = s + "fg";
  EXPECT_STREQ(joined.c_str(), "abcdefg");
  EXPECT_STREQ(s.c_str(), "abcde");  // + works on a copy
  // 5 + 3 = 8 characters do not fit in FastString<8>.
  s += "xyz";                        // 8 characters: refused
  EXPECT_STREQ(s.c_str(), "abcde");
  EXPECT_TRUE(Reported(asserts, "FastString overflow!!!"));
  asserts.clear();
  s = "12345678";
  EXPECT_STREQ(s.c_str(), "abcde");
  EXPECT_TRUE(Reported(asserts, "FastString overflow!!!"));
  EXPECT_EQ(s.Length(), 5);
  EXPECT_FALSE(s.IsEmpty());
  s.Clear();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Length(), 0);
  s = "ab";
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  asserts.clear();
  FastString<16> f;
  // Fourteen characters fit in 16 bytes with the terminator; fifteen are refused and the old text
  // kept.
  EXPECT_TRUE(f.Printf("%s", "fourteen chars"));
  EXPECT_FALSE(f.Printf("%s", "fifteen chars!!"));
  EXPECT_STREQ(f.c_str(), "fourteen chars");
  EXPECT_TRUE(Reported(asserts, "buffer string overrun: [16->16]"));
  FastString<260> path = "Data/Levels";
  EXPECT_EQ(path.CompareNoCase("data/levels"), 0);
  FastString<11> name;
  name.Copy("hello", 1, 3);
  EXPECT_STREQ(name.c_str(), "ell");
  name.Copy("abc", 0, 0);
  EXPECT_TRUE(name.IsEmpty());
  char buffer[32];
  // The return counts the characters written, not the terminator.
  EXPECT_EQ(Sprintf(buffer, "%d-%s", 7, "x"), 3);
  EXPECT_STREQ(buffer, "7-x");

  // RString: on the heap, the owner frees it.
  RString r("Hello");
  r += " world";
  EXPECT_TRUE(r == "Hello world");
  EXPECT_TRUE(r != "hello world");
  EXPECT_EQ(r.First('o'), 4);
  EXPECT_EQ(r.First('z'), -1);
  // The second argument changes the match: with 0 the upper-case "WORLD" is found at 6 in "Hello
  // world", with 1 it is not.
  EXPECT_EQ(r.Find("WORLD", 0), 6);
  EXPECT_EQ(r.Find("WORLD", 1), -1);
  r.RemoveFirst(6);
  EXPECT_STREQ(r.c_str(), "world");
  // A count past the length empties the string.
  r.RemoveFirst(99);
  EXPECT_STREQ(r.c_str(), "");
  r.Copy("abcdef", 2, 3);
  EXPECT_STREQ(r.c_str(), "cde");
  r.Copy("abcdef", 2, 0);
  EXPECT_STREQ(r.c_str(), "");
  r = "\xE0t\xFC\xFD";
  r.ToUpper();
  EXPECT_STREQ(r.c_str(), "\xC0T\xDC\xFD");
  r = static_cast<const char*>(nullptr);
  EXPECT_STREQ(r.c_str(), "");
  EXPECT_EQ(StrCmpNoCase("Baby", "bABY"), 0);
  EXPECT_NE(StrCmpNoCase("Baby", "Babe"), 0);
  char upper[] = "room_a";
  // The source and the destination may be the same buffer.
  StrCopyUpper(upper, upper);
  EXPECT_STREQ(upper, "ROOM_A");
  EXPECT_EQ(StrFindChar("a_b", '_'), 1);
  EXPECT_EQ(StrFindChar("ab", '_'), -1);
  char** argv = nullptr;
  // Runs of blanks separate words and blanks at either end are dropped, giving four words with a
  // null entry after the last; blanks alone give 0 and leave argv null.
  ASSERT_EQ(StringToArgv("  -up  Room_Bathroom -lang fr ", &argv), 4);
  EXPECT_STREQ(argv[1], "Room_Bathroom");
  EXPECT_EQ(argv[4], nullptr);
  FreeArgv(argv);
  EXPECT_EQ(StringToArgv("   ", &argv), 0);
  EXPECT_EQ(argv, nullptr);

  // Array: grows by 4, inserts before and after, reports bad indexes.
  Array<int, 4> a;
  // Init sets the capacity to exactly 65; after Reset, five adds leave a capacity of 8, growing in
  // steps of 4.
  ASSERT_TRUE(a.Init(65));
  EXPECT_EQ(a.Capacity(), 65);
  EXPECT_EQ(a.Count(), 0);
  a.Reset();
  for (int i = 0; i < 5; ++i) a.Add(i * 10);
  EXPECT_EQ(a.Capacity(), 8);
  a.InsertBefore(&a[0], -1);
  a.InsertAfter(&a[5], 99);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{-1, 0, 10, 20, 30, 40, 99}));
  asserts.clear();
  (void)a[7];
  EXPECT_TRUE(Reported(asserts, "Array::[] index out of bounds!"));
  EXPECT_EQ(a.RemoveAt(7), nullptr);
  EXPECT_EQ(a.Count(), 7);
  EXPECT_EQ(a.At(7), nullptr);

  // DLIST: appended at the tail, copies, indexes with and without a report.
  DLIST<RString> list;
  ASSERT_TRUE(list.AddCopy(RString("first")));
  NODE<RString>* second = list.AddNew();
  ASSERT_TRUE(second);
  EXPECT_STREQ(second->data.c_str(), "");
  second->data = "second";
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.First()->next, second);
  EXPECT_EQ(second->prev, list.First());
  asserts.clear();
  // At returns null for out-of-range indexes without a report; [] reports them.
  EXPECT_EQ(list.At(2), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_TRUE(asserts.empty());
  EXPECT_EQ(list[2], nullptr);
  EXPECT_TRUE(Reported(asserts, "DLIST::[]: trying to acces out of list bounds"));
  EXPECT_STREQ(list.At(1)->data.c_str(), "second");
  // Removing a missing index leaves the count at 2.
  list.RemoveAt(5);
  EXPECT_EQ(list.Count(), 2);
  list.Remove(list.First());
  EXPECT_EQ(list.First(), second);
  EXPECT_EQ(list.Last(), second);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);

  // Hash: equal by hash value; h = h x 131 + byte, case and '\' folded.
  const Hash h("Room_Kitchen");
  EXPECT_EQ(h, Hash("room_kitchen"));
  EXPECT_EQ(Hash::Compute("A\\b"), Hash::Compute("a/B"));
  // From h = 0, "ab" gives 0 * 131 + 'a', then that times 131 plus 'b'.
  EXPECT_EQ(Hash::Compute("ab"), static_cast<u32>('a') * 131u + static_cast<u32>('b'));
  Hash copy;
  copy = h;
  // Assignment keeps both the hash value and the name.
  EXPECT_EQ(copy.hash, h.hash);
  EXPECT_STREQ(copy.GetName(), "Room_Kitchen");
}

TEST(GameServices, StoresAndStreams) {
  // Getters by key and record, without case; a missing one gives the default.
  RDb db;
  ASSERT_TRUE(LoadRdb(db, CompileRdb("[PARAMS]\n"
                                     "string argv = -up Room\n"
                                     "int count = 7\n"
                                     "float speed = 2.5\n"
                                     "bool on = true\n"
                                     "vec3 pos = 1, 2, 3\n")));
  EXPECT_STREQ(db.GetString("ARGV", "params", nullptr), "-up Room");
  EXPECT_EQ(db.GetString("missing", "PARAMS", nullptr), nullptr);
  // An int key reads back alike with the template numbers 13 and 9; a missing record returns the
  // default -1.
  EXPECT_EQ((db.Get<s32, 13>("count", "PARAMS", -1)), 7);
  EXPECT_EQ((db.Get<s32, 9>("count", "PARAMS", -1)), 7);
  EXPECT_EQ((db.Get<s32, 13>("count", "NOPE", -1)), -1);
  EXPECT_FLOAT_EQ((db.Get<f32, 2>("speed", "PARAMS", 0.0f)), 2.5f);
  EXPECT_TRUE((db.Get<bool, 14>("on", "PARAMS", false)));
  // The vec3 value comes back as a pointer to its three floats.
  const f32* pos = static_cast<const f32*>(db.GetPtr<26>("pos", "PARAMS", nullptr));
  ASSERT_TRUE(pos);
  EXPECT_FLOAT_EQ(pos[2], 3.0f);
  RDb::Record* rec = db.FindRecord("params");
  ASSERT_TRUE(rec);
  EXPECT_NE(rec->GetValue("count", 0), nullptr);
  EXPECT_EQ(rec->GetValue("nothing", 0), nullptr);
  EXPECT_EQ(db.GetRevision(), 1);

  // BitStream: widths from the ranges, values clamped into them, a checked
  // trailer.
  static const BitStreamField kFields[] = {{0, 1}, {-5, 10}, {0, 0}, {100, 355}};
  BitStream bits;
  bits.Init(kFields, 4);
  // The ranges take 1, 4, 0 and 8 bits, 13 in all: (13 + 7) / 8 = 2 bytes, plus 4 for the trailer,
  // then rounded down to an even count, giving 6.
  EXPECT_EQ(bits.Size(), static_cast<u32>(((1 + 4 + 0 + 8 + 7) / 8 + 4) & ~1u));
  EXPECT_TRUE(bits.Set(0, 1));
  EXPECT_TRUE(bits.Set(1, 3));
  EXPECT_TRUE(bits.Set(3, 300));
  // Index 4 is past the four fields, so Set fails; the zero-width field reads 0 and the bad Get
  // returns -1.
  EXPECT_FALSE(bits.Set(4, 0));
  EXPECT_EQ(bits.Get(0), 1);
  EXPECT_EQ(bits.Get(1), 3);
  EXPECT_EQ(bits.Get(2), 0);
  EXPECT_EQ(bits.Get(3), 300);
  EXPECT_EQ(bits.Get(9), -1);
  EXPECT_EQ(bits.error, 1);
  // error is cleared before the trailer is written.
  bits.error = 0;
  ASSERT_TRUE(bits.WriteChecksum());
  EXPECT_TRUE(bits.VerifyChecksum());
  // Flipping one bit of the data makes the trailer check fail.
  bits.Data()[0] ^= 0x40;
  EXPECT_FALSE(bits.VerifyChecksum());
  bits.Destroy();

  RDate date;
  date.SetNow();
  // Reset gives the same fields whatever the clock set before.
  date.Reset();
  EXPECT_EQ(std::vector<u8>({date.year, date.month, date.day, date.hour, date.minute, date.second}),
            (std::vector<u8>{0, 1, 1, 0, 0, 0}));
}

TEST(GameServices, TextsByLanguage) {
  // The data root points at the fixture, and Release drops any languages loaded earlier, so the
  // count starts at 0.
  DataRootScope root{DataRootScope::Fixture("root")};
  GameString::Release();
  EXPECT_EQ(GameString::GetLanguageCount(), 0);
  EXPECT_EQ(GameString::GetOSLang(-1), 2);  // no language yet
  ASSERT_TRUE(GameString::LoadLanguages("LangSets"));
  ASSERT_EQ(GameString::GetLanguageCount(), 2);
  // An unknown prefix leaves language 0 current.
  GameString::SetLanguageByPrefix("no such prefix");
  EXPECT_EQ(GameString::GetCurrentLanguage(), 0);
  const std::string second = GameString::GetLanguagePrefix(1, 0);
  GameString::SetLanguageByPrefix(second.c_str());
  EXPECT_EQ(GameString::GetCurrentLanguage(), 1);
  // Dates: bit 0 pads, bit 1 takes '/', language 0 puts the second first.
  const struct {
    s8 language, style;
    const char* text;
  } dates[] = {{1, 0, "3-7-2009"}, {1, 1, "03-07-2009"}, {1, 3, "03/07/2009"}, {0, 1, "07-03-2009"}};
  for (const auto& d : dates) {
    // Each case selects its language through that language's prefix at index 0; Release afterwards
    // clears the set for later tests.
    GameString::SetLanguageByPrefix(GameString::GetLanguagePrefix(d.language, 0));
    EXPECT_STREQ(GameString::FormatDate(3, 7, 2009, d.style), d.text) << int(d.language) << " " << int(d.style);
  }
  GameString::Release();
}

TEST(GameServices, FilesAndNames) {
  TempDir tmp;
  // The temporary directory becomes the data root, so the relative names below resolve inside it.
  DataRootScope root{tmp.path};
  // Names: the tools of the screenshot and photo writers.
  RFileName p("photos");
  p.AddSlash();
  EXPECT_STREQ(p.c_str(), "photos/");
  // A second AddSlash adds nothing.
  p.AddSlash();
  EXPECT_STREQ(p.c_str(), "photos/");
  RFileName n("/d/ab_cd_ef");
  RFileName::Path part;
  // The prefix is the text before the first '_' and the suffix the text after the last one.
  n.GetPrefix(part, false);
  EXPECT_STREQ(part.c_str(), "ab");
  n.GetSuffix(part, false);
  EXPECT_STREQ(part.c_str(), "ef");
  n.SetExt(".png");
  EXPECT_STREQ(n.c_str(), "/d/ab_cd_ef.png");
  // SetExt replaces the existing extension rather than adding another.
  n.SetExt(".jpg");
  EXPECT_STREQ(n.c_str(), "/d/ab_cd_ef.jpg");
  char text[] = "a.b c/d\xE9";
  RFileName::MakeValid(text);
  EXPECT_STREQ(text, "a_b_c_d_");
  RFileName::Path numbered;
  // A trailing number is replaced by the given one in two digits, and a name without one gets "_"
  // and the number.
  EXPECT_STREQ(RFileName::SetNumber(numbered, "shot_07", 260, 8).c_str(), "shot_08");
  EXPECT_STREQ(RFileName::SetNumber(numbered, "shot", 260, 3).c_str(), "shot_03");

  // Free names: the name itself, then numbered before the extension.
  FastString<260> name;
  EXPECT_STREQ(RFile::GetFreeFilename(name, "Dorvel_Photo.jpg", 260).c_str(), "Dorvel_Photo.jpg");
  tmp.WriteText("Dorvel_Photo.jpg", "x");
  tmp.WriteText("Dorvel_Photo_00.jpg", "x");
  // With the name and its _00 form both taken, the next free number is _01.
  EXPECT_STREQ(RFile::GetFreeFilename(name, "Dorvel_Photo.jpg", 260).c_str(), "Dorvel_Photo_01.jpg");
  EXPECT_TRUE(RFile::FileExists("Dorvel_Photo.jpg"));
  EXPECT_FALSE(RFile::CheckDir("made/below", false));
  // Both levels are created in one call.
  EXPECT_TRUE(RFile::MakeDirs("made/below"));
  EXPECT_TRUE(RFile::CheckDir("made/below", false));

  // The directory stack: eight levels, reported beyond.
  AssertRecorder asserts;
  LogRecorder log;
  EXPECT_TRUE(RFile::ChangeDir("/made", false));
  // Eight pushes fill the stack, so the ninth is refused; the report may come either as an
  // assertion or in the log.
  for (int i = 0; i < 8; ++i) RFile::PushDir(false);
  EXPECT_TRUE(RFile::ChangeDir("below", false));
  const std::string deep = RFile::GetCurrentDir();
  RFile::PushDir(false);
  EXPECT_TRUE(Reported(asserts, "PushDir(): stack full!") || log.Contains("PushDir(): stack full!"));
  // Eight pops leave the directory pushed first, and a ninth finds the stack empty.
  for (int i = 0; i < 8; ++i) RFile::PopDir(false);
  EXPECT_NE(RFile::GetCurrentDir(), deep);
  RFile::PopDir(false);
  EXPECT_TRUE(Reported(asserts, "PopDir(): stack empty!") || log.Contains("PopDir(): stack empty!"));
  RFile::ChangeDir("/", false);
}

std::vector<std::string> g_lines;
// Each message is formatted into 256 bytes, so a longer line is cut, and then kept.
void Keep(const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  g_lines.push_back(text);
}

TEST(GameServices, TheLog) {
  // Sinks get a message when every category bit is in the mask.
  g_lines.clear();
  SetLogOutputs(&Keep, &Keep, &Keep);
  LogInfo(LOG_GAME, "game %d", 1);
  // Only messages whose category bits are all in the mask reach the sinks, so the game and device
  // errors below are dropped.
  SetLogMask(LOG_BEHAVIOURS);
  LogWarning(LOG_BEHAVIOURS, "behaviour");
  LogError(LOG_GAME, "filtered");
  LogError(LOG_DEVICES, "filtered too");
  SetLogMask(0xFFFFFFFFu);
  // The mask is fully reopened and the sinks detached before the check, so later tests don't write
  // into g_lines.
  ClearLogOutputs();
  EXPECT_EQ(g_lines, (std::vector<std::string>{"game 1", "behaviour"}));

  // The log file: a dated banner, then each line appended.
  TempDir tmp;
  const std::string file = tmp.At("Game.log");
  InitLogFile(file.c_str());
  LogToFile("%s", "one line\n");
  const std::vector<u8> bytes = tmp.Read("Game.log");
  const std::string text(bytes.begin(), bytes.end());
  const std::string bar(49, '=');
  // The file starts with two newlines, a bar of 49 '=' and a "Logging at:" line, and each text
  // comes after the banner as it was passed.
  EXPECT_EQ(text.rfind("\n\n" + bar + "\n        Logging at: ", 0), 0u) << text;
  EXPECT_NE(text.find(bar + "\n\none line\n"), std::string::npos) << text;
  InitLogFile("");
}

TEST(GameServices, PlatformAndTiming) {
  // The platform mode is global state, so it is saved here and restored at the end.
  const u32 saved = GetPlatformMode();
  const struct {
    const char* name;
    u32 index;
    s32 w, h;
  } platforms[] = {{"pc", 0, 640, 480},    {"PSP", 1, 480, 272},   {"ds", 2, 256, 192},  {"wii", 3, 640, 480},
                   {"iphone", 4, 480, 320}, {"Bada", 5, 800, 480}, {"ps3", 6, 960, 720}, {"xbox", 0x1000, 0, 0}};
  for (const auto& p : platforms) {
    EXPECT_EQ(FindPlatform(p.name), p.index) << p.name;
    // The unknown name's 0x1000 is not set as a platform.
    if (p.index > 6) continue;
    SetPlatformMode(0);
    SetPlatform(p.index);
    EXPECT_EQ(GetPlatform(), p.index);
    EXPECT_STRCASEEQ(GetPlatformName(p.index), p.name);
    EXPECT_EQ(GetScreenWidth(p.index), p.w) << p.name;
    EXPECT_EQ(GetScreenHeight(p.index), p.h) << p.name;
  }
  EXPECT_STREQ(GetPlatformName(7), "");
  SetPlatformMode(0);
  SetDualScreen(true);
  EXPECT_TRUE(IsDualScreen());
  // SetDualScreen sets bit 0x4000 of the mode.
  EXPECT_EQ(GetPlatformMode() & 0x4000, 0x4000u);
  SetPlatformMode(0);
  SetPlatform(2);
  // Platform 2 counts as dual-screen even with a zero mode.
  EXPECT_TRUE(IsDualScreen());  // the "ds" is two screens
  SetPlatformMode(saved);

  ResetSystemState();
  SetSystemBit(1, true);
  EXPECT_NE(GetSystemBit(1), 0u);
  SetSystemBit(1, false);
  EXPECT_EQ(GetSystemBit(1), 0u);
  SetSystemState(4);
  EXPECT_EQ(GetSystemState(), 4);
  ResetSystemState();
  EXPECT_EQ(GetSystemLanguage(), 0);

  // Blink: true in the second half of each period of game time.
  const f32 savedTime = RTimer::gameTime;
  RTimer::gameTime = 0.2f;
  // With a period of 1, game time 0.2 is in the first half and 0.7 in the second.
  EXPECT_FALSE(RTimer::Blink(1.0f));
  RTimer::gameTime = 0.7f;
  EXPECT_TRUE(RTimer::Blink(1.0f));
  RTimer::gameTime = savedTime;

  // The generator: one xorshift step, masked.
  RRandom random(1);
  u32 x = 1;
  x ^= x >> 13;
  x ^= x << 18;
  x &= 0x7FFFFFFF;
  // Seed 1: 1 ^ (1 >> 13) = 1, then 1 ^ (1 << 18) = 262145; the mask keeps it, and its low 16 bits
  // are 1.
  EXPECT_EQ(random.Get(0xFFFF), x & 0xFFFF);
  // The range is checked with both ends included.
  const f32 r = random.GetRange(2.0f, 4.0f);
  EXPECT_GE(r, 2.0f);
  EXPECT_LE(r, 4.0f);

  IDGen ids(8);
  EXPECT_EQ(ids.UseID(0), 0u);
  EXPECT_NE(ids.UseID(3), 0u);
}

TEST(GameServices, MathHelpers) {
  AssertRecorder asserts;
  EXPECT_FLOAT_EQ(FDIV(3.0f, 2.0f), 1.5f);
  FDIV(1.0f, 0.0f);
  EXPECT_TRUE(Reported(asserts, "division by zero"));
  // Within 0.08 of atan2, exact at the multiples of 45 degrees.
  for (f32 a : {-2.5f, -1.0f, 0.3f, 1.2f, 3.0f})
    EXPECT_NEAR(FastAtan2(std::sin(a), std::cos(a)), a, 0.08f) << a;
  EXPECT_FLOAT_EQ(FastAtan2(1.0f, 1.0f), 0.78539816f);
  EXPECT_FLOAT_EQ(FastAtan2(1.0f, -1.0f), 3.0f * 0.78539816f);
  EXPECT_FLOAT_EQ(FastAtan2(-1.0f, 0.0f), -2.0f * 0.78539816f);
  // The centre is the first vector plus half the second: 1 + 2 = 3, -2 + 1 = -1, 10 + 0 = 10.
  RBox box = {{1.0f, -2.0f, 10.0f}, {4.0f, 2.0f, 0.0f}};
  EXPECT_FLOAT_EQ(box.Center(0), 3.0f);
  EXPECT_FLOAT_EQ(box.Center(1), -1.0f);
  EXPECT_FLOAT_EQ(box.Center(2), 10.0f);
}

}  // namespace

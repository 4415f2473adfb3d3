// The credits data: lines and per-line styles read from stores that rdbc
// compiles from text sources, fonts made by fontc. A fresh data root per
// test holds the stores and copies of the fixture fonts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "engine/render/FontPrint.h"
#include "engine/scene/Credits.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

const char* const kNoModifier = "-";

std::vector<u8> ReadFile(const std::string& path) {
  std::vector<u8> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// Six text lines "L0" to "L5".
const char* const kSixLines =
    "[Text]\n"
    "s32 N_Lines = 6\n"
    "string 000 = L0\nstring 001 = L1\nstring 002 = L2\n"
    "string 003 = L3\nstring 004 = L4\nstring 005 = L5\n";

// Modifiers 0 to 2 in fonts f_Test, f_Test, f_dbg, told apart by their
// displacements 100, 101, 102; a modifier whose font is given as "" below
// takes the font named in fonts[i].
std::string Modifiers(int count, const std::vector<std::string>& fonts) {
  std::string s = "[Modifiers]\ns32 N_Modifiers = " + std::to_string(count) + "\n";
  for (size_t i = 0; i < fonts.size(); ++i) {
    s += "[Modifier_" + std::to_string(i) + "]\n";
    s += "color Color = 0xFF0000" + std::to_string(10 + i) + "\n";
    if (!fonts[i].empty()) s += "name Font = " + fonts[i] + "\n";
    s += "s32 DisplacementX = " + std::to_string(100 + i) + "\n";
  }
  return s;
}

class CreditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"fonts", "languages", "languages/credits", "languages/credits/eng", "src"})
      root_.MakeDir(dir);
    const std::string fonts = DataRootScope::Fixture("root") + "/fonts/";
    for (const char* f : {"f_Test.fnt", "f_Test.tga", "f_dbg.fnt", "f_dbg.tga"}) {
      std::vector<u8> bytes = ReadFile(fonts + f);
      ASSERT_FALSE(bytes.empty()) << fonts << f;
      root_.Write(std::string("fonts/") + f, bytes);
    }
    scope_.emplace(root_.path);
    GameString::Init();
    scenetest::UseEnglishOnly();
    baseTest_ = RefCount("f_Test");
    baseDbg_ = RefCount("f_dbg");
    baseSpacing_ = GetTextState().lineSpacing;
  }
  void TearDown() override {
    GameString::Release();
    GameString::Init();
    scope_.reset();
    GetTextState().lineSpacing = baseSpacing_;
    // Whatever a test loaded, the fonts' references are back where they were.
    EXPECT_EQ(RefCount("f_Test"), baseTest_);
    EXPECT_EQ(RefCount("f_dbg"), baseDbg_);
  }

  static int RefCount(const char* font) {
    FontPrint* f = GetFontList().Find(font);
    return f ? f->refCount : 0;
  }

  // Compiles a source into the store rel + ".bin" below the data root.
  void Store(const std::string& rel, const std::string& source) {
    const std::string src = root_.At("src/store.txt");
    root_.WriteText("src/store.txt", source);
    const ToolRun r = RunTool("rdbc -o " + root_.At(rel + ".bin") + " " + src);
    ASSERT_EQ(r.code, 0) << r.out;
  }
  void StoreFile(const std::string& rel, const std::string& sourceFile) {
    const ToolRun r = RunTool("rdbc -o " + root_.At(rel + ".bin") + " " + sourceFile);
    ASSERT_EQ(r.code, 0) << r.out;
  }

  // The modifier of each line 0..n-1, by its displacement's index ("-" for
  // none).
  static std::vector<std::string> LineStyles(CreditsData& credits, int n) {
    std::vector<std::string> out;
    credits.NextLine(true);
    for (int i = 0; i < n; ++i) {
      const CrdModifier* m = credits.GetLineModifier();
      out.push_back(m ? std::to_string(m->GetDisplacementX() - 100) : kNoModifier);
      credits.NextLine(false);
    }
    return out;
  }

  TempDir root_;
  std::optional<DataRootScope> scope_;
  int baseTest_ = 0;
  int baseDbg_ = 0;
  s8 baseSpacing_ = 0;
};

}  // namespace

// The lines of the language's text store in order, then the end.
TEST_F(CreditsTest, NextLineWalksTheLinesAndEnds) {
  Store("languages/credits/eng/Credits", "[Text]\ns32 N_Lines = 3\nstring 000 = One\nstring 001 = Two\n"
                                         "string 002 = Three\n");
  CreditsData credits;
  ASSERT_TRUE(credits.LoadText(nullptr));
  EXPECT_EQ(credits.GetLineCount(), 3);
  EXPECT_STREQ(credits.NextLine(true), "One");
  EXPECT_STREQ(credits.NextLine(false), "Two");
  EXPECT_STREQ(credits.NextLine(false), "Three");
  EXPECT_EQ(credits.NextLine(false), nullptr);
  EXPECT_EQ(credits.NextLine(false), nullptr);
  EXPECT_STREQ(credits.NextLine(true), "One");
}

// Counts that do not match the keys: missing lines are empty, a count far
// beyond the record's keys is cut to them (no huge array, no long loop), a
// negative count gives no lines.
TEST_F(CreditsTest, LineCountsAreBoundedByTheRecord) {
  const struct {
    const char* source;
    std::vector<std::string> lines;
  } cases[] = {
      {"[Text]\ns32 N_Lines = 3\nstring 000 = A\nstring 002 = C\n", {"A", "", "C"}},
      {"[Text]\ns32 N_Lines = 2000000000\nstring 000 = A\nstring 001 = B\n", {"A", "B", ""}},
      {"[Text]\ns32 N_Lines = -4\nstring 000 = A\n", {}},
      {"[Text]\nstring 000 = A\n", {}},
      {"[Other]\ns32 N_Lines = 5\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Store("languages/credits/eng/Credits", c.source);
    CreditsData credits;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(credits.LoadText(nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::vector<std::string> got;
    for (const char* line = credits.NextLine(true); line; line = credits.NextLine(false)) got.push_back(line);
    EXPECT_EQ(got, c.lines);
  }
}

// The modifier each line takes under layouts of three modifiers (0 and 1 in
// f_Test, 2 in f_dbg).
TEST_F(CreditsTest, LineAttributesAssignModifiers) {
  const std::vector<std::string> three = {"f_Test", "f_Test", "f_dbg"};
  const struct {
    const char* name;
    std::string layout;
    std::vector<std::string> styles;  // lines 0 to 5
    const char* warning;              // a warning that must be logged, or null
  } cases[] = {
      {"2, 0, then -1 ends the list", Modifiers(3, three) + "[LineAttributes]\ns32 000 = 2\ns32 001 = 0\ns32 002 = -1\n",
       {"2", "0", kNoModifier, "0", "0", "0"}, nullptr},
      {"an index equal to N_Modifiers is ignored",
       Modifiers(3, three) + "[LineAttributes]\ns32 000 = 3\ns32 001 = 1\ns32 002 = -1\n",
       {"0", "1", kNoModifier, "0", "0", "0"}, nullptr},
      {"negative and large indexes are ignored",
       Modifiers(3, three) + "[LineAttributes]\ns32 000 = -5\ns32 001 = 70000\ns32 002 = 2\ns32 003 = -1\n",
       {"0", "0", "2", kNoModifier, "0", "0"}, nullptr},
      {"no key holding -1", Modifiers(3, three) + "[LineAttributes]\ns32 000 = 1\ns32 001 = 2\n",
       {"1", "2", "0", "0", "0", "0"}, "no key holding -1"},
      {"a missing key ends the list", Modifiers(3, three) + "[LineAttributes]\ns32 000 = 1\ns32 002 = 2\ns32 003 = -1\n",
       {"1", "0", "0", "0", "0", "0"}, "no key holding -1"},
      {"no LineAttributes record", Modifiers(3, three), {"0", "0", "0", "0", "0", "0"}, "no key holding -1"},
      {"the list closes after the text", Modifiers(3, three) + "[LineAttributes]\ns32 000 = 1\ns32 001 = 1\ns32 002 = 2"
                                                               "\ns32 003 = 0\ns32 004 = 0\ns32 005 = 0\ns32 006 = -1\n",
       {"1", "1", "2", "0", "0", "0"}, nullptr},
      {"no modifiers", Modifiers(0, {}) + "[LineAttributes]\ns32 000 = 1\ns32 001 = -1\n",
       {kNoModifier, kNoModifier, kNoModifier, kNoModifier, kNoModifier, kNoModifier}, nullptr},
      {"fewer modifiers than records", Modifiers(2, three) + "[LineAttributes]\ns32 000 = 2\ns32 001 = 1\ns32 002 = -1\n",
       {"0", "1", kNoModifier, "0", "0", "0"}, nullptr},
  };
  Store("languages/credits/eng/Credits", kSixLines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store("languages/credits/Info", c.layout);
    LogRecorder log;
    CreditsData credits;
    ASSERT_TRUE(credits.LoadText(nullptr));
    ASSERT_TRUE(credits.LoadInfo(nullptr));
    EXPECT_EQ(LineStyles(credits, 6), c.styles);
    if (c.warning)
      EXPECT_TRUE(log.Contains(c.warning, 'W'));
    else
      EXPECT_FALSE(log.Contains("LineAttributes", 'W'));
    EXPECT_FALSE(log.Contains("", 'E'));
  }
}

// Each modifier's colour, draw colour, displacement and font as the layout
// gives them.
TEST_F(CreditsTest, ModifiersTakeTheirFontsAndColours) {
  Store("languages/credits/Info", Modifiers(3, {"f_Test", "f_Test", "f_dbg"}) + "[LineAttributes]\ns32 000 = -1\n");
  CreditsData credits;
  ASSERT_TRUE(credits.LoadInfo(nullptr));
  ASSERT_EQ(credits.GetModifierCount(), 3);
  FontPrint* test = GetFontList().Find("f_Test");
  FontPrint* dbg = GetFontList().Find("f_dbg");
  ASSERT_NE(test, nullptr);
  ASSERT_NE(dbg, nullptr);
  EXPECT_EQ(RefCount("f_Test"), baseTest_ + 2);
  EXPECT_EQ(RefCount("f_dbg"), baseDbg_ + 1);
  const FontPrint* fonts[] = {test, test, dbg};
  for (s32 i = 0; i < 3; ++i) {
    const CrdModifier* m = credits.GetModifier(i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetFont(), fonts[i]) << i;
    EXPECT_EQ(m->GetColor(), 0xFF000010u + (u32)i) << i;
    EXPECT_EQ(m->GetDrawColor(), m->GetColor()) << i;
    EXPECT_EQ(m->GetDisplacementX(), 100 + i) << i;
  }
  // The layout loader leaves its line spacing in the text state.
  EXPECT_EQ(GetTextState().lineSpacing, CreditsData::LINE_SPACING);
}

// A font that cannot be had is an error naming the font and the layout
// file; its lines get no modifier (the credits behaviour skips them), the
// others keep theirs.
TEST_F(CreditsTest, AMissingFontIsAnErrorAndItsLinesGetNone) {
  const struct {
    const char* name;
    std::string layout;
    const char* font;
    std::vector<std::string> styles;
  } cases[] = {
      {"an assigned modifier", Modifiers(3, {"f_Test", "f_Missing", "f_dbg"}) +
                                   "[LineAttributes]\ns32 000 = 1\ns32 001 = 2\ns32 002 = -1\n",
       "f_Missing", {kNoModifier, "2", kNoModifier, "0", "0", "0"}},
      {"modifier 0", Modifiers(2, {"f_Gone", "f_dbg"}) + "[LineAttributes]\ns32 000 = 1\ns32 001 = 0\ns32 002 = -1\n",
       "f_Gone", {"1", kNoModifier, kNoModifier, kNoModifier, kNoModifier, kNoModifier}},
      {"no font key", Modifiers(2, {"f_Test", ""}) + "[LineAttributes]\ns32 000 = 1\ns32 001 = -1\n", "\"\"",
       {kNoModifier, kNoModifier, "0", "0", "0", "0"}},
  };
  Store("languages/credits/eng/Credits", kSixLines);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store("languages/credits/Info", c.layout);
    CreditsData credits;
    ASSERT_TRUE(credits.LoadText(nullptr));
    LogRecorder log;
    ASSERT_TRUE(credits.LoadInfo(nullptr));
    size_t errors = 0;
    for (const LogRecord& r : log.records()) {
      if (r.severity != 'E') continue;
      ++errors;
      EXPECT_NE(r.text.find(c.font), std::string::npos) << r.text;
      EXPECT_NE(r.text.find("/languages/credits/Info.bin"), std::string::npos) << r.text;
    }
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(LineStyles(credits, 6), c.styles);
  }
}

// A second load replaces the data and releases the fonts it no longer uses;
// a load that fails leaves the data as it was.
TEST_F(CreditsTest, ReloadingReplacesAndReleases) {
  Store("languages/credits/eng/Credits", kSixLines);
  Store("languages/credits/Info", Modifiers(3, {"f_Test", "f_Test", "f_dbg"}) +
                                      "[LineAttributes]\ns32 000 = 2\ns32 001 = 1\ns32 002 = -1\n");
  Store("languages/credits/Plain", Modifiers(2, {"f_dbg", "f_dbg"}) + "[LineAttributes]\ns32 000 = 1\ns32 001 = -1\n");
  Store("languages/credits/eng/Short", "[Text]\ns32 N_Lines = 1\nstring 000 = Only\n");
  CreditsData credits;
  ASSERT_TRUE(credits.LoadText(nullptr));
  ASSERT_TRUE(credits.LoadInfo(nullptr));
  EXPECT_EQ(RefCount("f_Test"), baseTest_ + 2);
  EXPECT_EQ(RefCount("f_dbg"), baseDbg_ + 1);

  ASSERT_TRUE(credits.LoadInfo("Plain"));
  EXPECT_EQ(credits.GetModifierCount(), 2);
  EXPECT_EQ(RefCount("f_Test"), baseTest_);
  EXPECT_EQ(RefCount("f_dbg"), baseDbg_ + 2);
  EXPECT_EQ(LineStyles(credits, 3), (std::vector<std::string>{"1", kNoModifier, "0"}));

  // The same layout twice: nothing grows, the pointers handed out are the
  // new data's.
  ASSERT_TRUE(credits.LoadInfo("Plain"));
  EXPECT_EQ(credits.GetModifierCount(), 2);
  EXPECT_EQ(RefCount("f_dbg"), baseDbg_ + 2);
  credits.NextLine(true);
  EXPECT_EQ(credits.GetLineModifier(), credits.GetModifier(1));

  ASSERT_TRUE(credits.LoadText("Short"));
  EXPECT_EQ(credits.GetLineCount(), 1);

  // Missing stores: false, one error naming the file, the data kept.
  for (const char* missing : {static_cast<const char*>("Absent"), static_cast<const char*>(nullptr)}) {
    LogRecorder log;
    if (missing) {
      EXPECT_FALSE(credits.LoadInfo(missing));
      EXPECT_TRUE(log.Contains("/languages/credits/Absent.bin", 'E'));
    } else {
      std::remove(root_.At("languages/credits/eng/Credits.bin").c_str());
      EXPECT_FALSE(credits.LoadText(nullptr));
      EXPECT_TRUE(log.Contains("/languages/credits/eng/Credits.bin", 'E'));
    }
    EXPECT_EQ(log.records().size(), 1u);
    EXPECT_EQ(credits.GetModifierCount(), 2);
    EXPECT_EQ(credits.GetLineCount(), 1);
  }

  credits.Clear();
  EXPECT_EQ(RefCount("f_dbg"), baseDbg_);
  EXPECT_EQ(credits.GetLineModifier(), nullptr);
  EXPECT_EQ(credits.NextLine(true), nullptr);
}

// A bad store (not a store at all) is refused by the store reader with its
// own error; the data stays.
TEST_F(CreditsTest, ABadStoreIsRefused) {
  Store("languages/credits/eng/Credits", kSixLines);
  CreditsData credits;
  ASSERT_TRUE(credits.LoadText(nullptr));
  root_.WriteText("languages/credits/eng/Broken.bin", "not a store at all");
  root_.WriteText("languages/credits/Broken.bin", "\xff\xff\xff\x7f");
  LogRecorder log;
  EXPECT_FALSE(credits.LoadText("Broken"));
  EXPECT_FALSE(credits.LoadInfo("Broken"));
  EXPECT_EQ(log.records().size(), 2u);
  EXPECT_TRUE(log.Contains("Broken.bin", 'E'));
  EXPECT_EQ(credits.GetLineCount(), 6);
}

// A modifier count far beyond the layout's records is cut to them: the load
// ends at once, with a warning, and the modifiers without a record of their
// own have no font.
TEST_F(CreditsTest, ModifierCountsAreBounded) {
  Store("languages/credits/eng/Credits", kSixLines);
  Store("languages/credits/Info", Modifiers(2000000000, {"f_Test", "f_dbg"}) +
                                      "[LineAttributes]\ns32 000 = 1\ns32 001 = 3\ns32 002 = -1\n");
  CreditsData credits;
  ASSERT_TRUE(credits.LoadText(nullptr));
  LogRecorder log;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(credits.LoadInfo(nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(log.Contains("N_Modifiers 2000000000", 'W'));
  // Records: Modifiers, Modifier_0, Modifier_1, LineAttributes, FILE_INFO.
  ASSERT_EQ(credits.GetModifierCount(), 5);
  EXPECT_EQ(credits.GetModifier(3)->GetFont(), nullptr);
  credits.NextLine(true);
  EXPECT_EQ(credits.GetLineModifier(), credits.GetModifier(1));
  credits.NextLine(false);
  EXPECT_EQ(credits.GetLineModifier(), nullptr);
}

// The sample credits in tests/data/credits: every line with its style.
TEST_F(CreditsTest, SampleCreditsGiveEveryLineItsStyle) {
  const std::string data = std::string(DVK_TEST_DATA_DIR) + "/credits/";
  StoreFile("languages/credits/eng/Credits", data + "Credits.txt");
  StoreFile("languages/credits/Info", data + "Info.txt");
  CreditsData credits;
  LogRecorder log;
  ASSERT_TRUE(credits.LoadText(nullptr));
  ASSERT_TRUE(credits.LoadInfo(nullptr));
  EXPECT_TRUE(log.records().empty());
  const struct {
    const char* text;
    const char* font;
    s32 displacement;
  } expected[] = {{"Dorvelkin", "f_dbg", 8}, {"Design", "f_Test", -16}, {"Programming", "f_Test", -16},
                  {"Thanks for playing", "f_Test", 0}};
  const char* line = credits.NextLine(true);
  for (const auto& e : expected) {
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, e.text);
    const CrdModifier* m = credits.GetLineModifier();
    ASSERT_NE(m, nullptr) << e.text;
    EXPECT_EQ(m->GetFont(), GetFontList().Find(e.font)) << e.text;
    EXPECT_EQ(m->GetDisplacementX(), e.displacement) << e.text;
    line = credits.NextLine(false);
  }
  EXPECT_EQ(line, nullptr);
}

// The readers over stores loaded from memory, as the fuzz target drives
// them: a store without any of the records gives empty data.
TEST_F(CreditsTest, ReadersTakeStoresFromMemory) {
  Store("mem", "[Unrelated]\ns32 x = 1\n");
  const std::vector<u8> image = root_.Read("mem.bin");
  RDb store;
  ASSERT_TRUE(store.LoadFromMemory(image.data(), (u32)image.size(), "mem"));
  CreditsData credits;
  EXPECT_TRUE(credits.LoadTextFrom(store, "mem"));
  EXPECT_EQ(store.GetRecordCount(), 0);
  ASSERT_TRUE(store.LoadFromMemory(image.data(), (u32)image.size(), "mem"));
  EXPECT_TRUE(credits.LoadInfoFrom(store, "mem"));
  EXPECT_EQ(credits.GetLineCount(), 0);
  EXPECT_EQ(credits.GetModifierCount(), 0);
  EXPECT_EQ(credits.GetLineModifier(), nullptr);
}

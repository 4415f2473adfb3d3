// The host's command line and start-up words, read without a window.
#include "host/HostOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "tests/support/Recorders.h"

namespace {

// A function-local static, built on first use; HostOptionsTest's TearDown and some tests clear it
// so no variable leaks into the next case.
std::map<std::string, std::string>& Env() {
  static std::map<std::string, std::string> env;
  return env;
}
// Acts like getenv over the map: null for a name not set, else a pointer into the map's string,
// valid until that entry changes.
const char* FakeEnv(const char* name) {
  auto it = Env().find(name);
  return it == Env().end() ? nullptr : it->second.c_str();
}

// The pointers point into words, which outlives the call; no program name is put first, so a first
// word like "Data/Game.so" is just a word without '-'.
HostOptions Parse(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), FakeEnv);
}

// Leaves the platform mode as it found it.
class PlatformModeScope {
 public:
  // Saves the platform mode on construction and restores it on destruction, so
  // ApplyHostPlatformMode in one test cannot change the next.
  PlatformModeScope() : saved_(GetPlatformMode()) {}
  ~PlatformModeScope() { SetPlatformMode(saved_); }

 private:
  u32 saved_;
};

// The mode_ member restores the platform mode around each test, and TearDown empties the fake
// environment.
class HostOptionsTest : public ::testing::Test {
 protected:
  void TearDown() override { Env().clear(); }
  PlatformModeScope mode_;
};

// With no words the defaults are a root of "./Data/", no title and a platform of -1.
TEST_F(HostOptionsTest, OptionTable) {
  struct Case {
    std::vector<std::string> words;
    std::string root;
    bool hasTitle;
    std::string title;
    s32 platform;
  };
  // A title that opens with a quote takes words until one holding a quote, cutting at it ("y\"z"
  // ends it as "x y"), or to the end when none closes; a lone word keeps inner quotes; the last
  // platform option named wins.
  const Case cases[] = {
      // The launcher's words.
      {{"Data/Game.so", "-fullscreen", "-title", "\"Dorvelkin\""}, "./Data/", true, "Dorvelkin", -1},
      {{}, "./Data/", false, "", -1},
      // A quoted title over several words, and a word without a quote whole.
      {{"-title", "\"My", "Baby", "Game\"", "-ds"}, "./Data/", true, "My Baby Game", PLATFORM_DS},
      {{"-title", "Plain", "words"}, "./Data/", true, "Plain", -1},
      {{"-title", "\"Half", "open"}, "./Data/", true, "Half open", -1},
      {{"-title", "\"a\"b\""}, "./Data/", true, "a\"b", -1},
      {{"-title", "\"x", "y\"z", "-wii"}, "./Data/", true, "x y", PLATFORM_WII},
      {{"-title"}, "./Data/", false, "", -1},
      // "path" then "proj" whatever their order; "proj" leaves no '/' behind.
      {{"-proj", "Sub", "-path", "/opt/game"}, "/opt/game/Data/Sub", false, "", -1},
      {{"-path", "/opt/game/", "-proj", "Sub"}, "/opt/game/Data/Sub", false, "", -1},
      {{"-proj", "Sub"}, "./Data/Sub", false, "", -1},
      {{"-proj"}, "./Data/", false, "", -1},
      {{"-path"}, "./Data/", false, "", -1},
      // Platform names without case, options with it; no-option words skipped.
      {{"-PSP"}, "./Data/", false, "", PLATFORM_PSP},
      {{"-iphone", "wii"}, "./Data/", false, "", PLATFORM_IPHONE},
      {{"-Portrait", "-nosuch", "-emulatorX"}, "./Data/", false, "", -1},
      {{"-ds", "-pc"}, "./Data/", false, "", PLATFORM_PC},
  };
  // The words joined with spaces label each case in a failure message.
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& w : c.words) label += w + " ";
    SCOPED_TRACE(label);
    HostOptions o = Parse(c.words);
    EXPECT_EQ(o.dataRoot, c.root);
    EXPECT_EQ(o.hasTitle, c.hasTitle);
    EXPECT_EQ(o.requestedTitle, c.title);
    EXPECT_EQ(o.platform, c.platform);
  }
}

TEST_F(HostOptionsTest, SwitchesAndScreenModes) {
  HostOptions none = Parse({});
  EXPECT_FALSE(none.fullscreen || none.dualScreen || none.wideScreen || none.rotated || none.sideBySide ||
               none.useMousePointer || none.embedded);
  EXPECT_TRUE(none.musicOn && none.sfxOn);

  // "-w" is the option that sets sideBySide.
  HostOptions all = Parse({"-portrait", "-dualscreen", "-widescreen", "-fullscreen", "-musicOff", "-sfxOff", "-w",
                           "-useMousePointer"});
  EXPECT_TRUE(all.rotated && all.dualScreen && all.wideScreen && all.fullscreen && all.sideBySide &&
              all.useMousePointer);
  EXPECT_FALSE(all.musicOn || all.sfxOn);

  // The tools' window is never full screen, whatever the order.
  EXPECT_FALSE(none.tools);
  // Both orders give a tools window that is not full screen, so -tools clears fullscreen whether
  // it comes first or last.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-tools", "-fullscreen"}, std::vector<std::string>{"-fullscreen", "-tools"}}) {
    HostOptions tools = Parse(words);
    EXPECT_TRUE(tools.tools);
    EXPECT_FALSE(tools.fullscreen);
  }
  EXPECT_FALSE(Parse({"tools"}).tools);  // an option needs its '-'

  // Two screens side by side: twice one screen's width. The host gives each
  // screen a whole 640 x 480 view on "pc", although the engine's logical
  // screen of a dual mode is half the display.
  s32 w = 0, h = 0;
  SetPlatformMode(0x4000 | 0x8000);  // stale flags are reset by the options
  // Dual and side by side: the base is two 640-wide screens, 1280 x 480, while each screen is 640
  // x 480 and the engine's width for the platform is 320, half of that.
  ApplyHostPlatformMode(Parse({"-dualscreen", "-w"}));
  GetHostBaseSize(true, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 480);
  GetHostScreenSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(IsDualScreen());  // reading the size leaves the mode alone
  EXPECT_EQ(GetScreenWidth(GetPlatform()), 320);
  // Without -w the two screens are stacked: 640 wide and 2 x 480 = 960 high.
  ApplyHostPlatformMode(Parse({"-dualscreen"}));
  GetHostBaseSize(false, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 960);
  // On "ds" side by side: 2 x 256 = 512 wide and 192 high.
  ApplyHostPlatformMode(Parse({"-dualscreen", "-w", "-ds"}));
  GetHostBaseSize(true, &w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 192);
  // The platform stays as the last option named it.
  ApplyHostPlatformMode(Parse({}));
  EXPECT_TRUE(IsDualScreen());
  ApplyHostPlatformMode(Parse({"-pc"}));
  EXPECT_FALSE(IsDualScreen());
  GetHostBaseSize(false, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // "ds" is dual without the flag: two 256 x 192 screens stacked.
  ApplyHostPlatformMode(Parse({"-ds"}));
  EXPECT_TRUE(IsDualScreen());
  GetHostBaseSize(false, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 384);
}

// With argc 4 the first pass sees both options but only uses -path, so dataRoot gets no "Q"; the
// second pass sees only the first two words and, as -path is not its own, leaves the root it was
// given.
TEST_F(HostOptionsTest, PassesReadOnlyTheirOwnOptions) {
  // "path" is the first pass's, "proj" the second's: neither acts in the
  // other pass.
  const char* argv[] = {"-path", "/p", "-proj", "Q"};
  HostOptions first;
  HostOptions_FirstPass(4, argv, FakeEnv, &first);
  EXPECT_EQ(first.dataRoot, "/p/Data/");
  HostOptions second;
  // A preset root that any change by the second pass would overwrite.
  second.dataRoot = "R/";
  HostOptions_SecondPass(2, argv, &second);
  EXPECT_EQ(second.dataRoot, "R/");
  EXPECT_EQ(second.platform, -1);
}

// With -emulator the root comes from VANTREL2_DATA as given, else from VANTREL2 with "Data/"
// appended even after a backslash, else empty; -path has no effect.
TEST_F(HostOptionsTest, EmbeddedRootFromEnvironment) {
  struct Case {
    const char* data;
    const char* base;
    std::string root;
  };
  const Case cases[] = {
      {"/env/data", "/env/base", "/env/data"},
      {nullptr, "/env/base", "/env/base/Data/"},
      {nullptr, "/env/base\\", "/env/base\\Data/"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    Env().clear();
    if (c.data) Env()["VANTREL2_DATA"] = c.data;
    if (c.base) Env()["VANTREL2"] = c.base;
    HostOptions o = Parse({"-emulator", "-path", "/ignored"});
    EXPECT_TRUE(o.embedded);
    EXPECT_EQ(o.dataRoot, c.root);
  }
}

// A root may hold 259 characters: "-path" with 253 characters plus "/Data/" (6) is 259 and kept,
// 254 is refused; "./Data/" (7) plus 252 is 259, plus 253 refused; a refusal keeps the earlier
// root and logs one error naming the option.
TEST_F(HostOptionsTest, OverlongPathsAreRefusedNamingThem) {
  const std::string longDir(300, 'd');
  struct Case {
    std::vector<std::string> words;
    std::string root;
    const char* named;
  };
  const Case cases[] = {
      {{"-path", longDir}, "./Data/", "path"},
      {{"-path", "/ok", "-proj", longDir}, "/ok/Data/", "proj"},
      // 253 + "/Data/" = 259 characters fits; one more does not.
      {{"-path", std::string(253, 'x')}, std::string(253, 'x') + "/Data/", nullptr},
      {{"-path", std::string(254, 'x')}, "./Data/", "path"},
      {{"-proj", std::string(252, 'p')}, "./Data/" + std::string(252, 'p'), nullptr},
      {{"-proj", std::string(253, 'p')}, "./Data/", "proj"},
  };
  for (const Case& c : cases) {
    LogRecorder log;
    HostOptions o = Parse(c.words);
    EXPECT_EQ(o.dataRoot, c.root);
    if (c.named) {
      // Exactly one record, so the refusal is logged once and nothing else is.
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_EQ(log.records()[0].severity, 'E');
      EXPECT_NE(log.records()[0].text.find(c.named), std::string::npos) << log.records()[0].text;
    } else {
      EXPECT_TRUE(log.records().empty());
    }
  }
  // A 260-character variable is refused too: the root stays empty and the error names the
  // variable.
  Env()["VANTREL2_DATA"] = std::string(260, 'e');
  LogRecorder log;
  EXPECT_EQ(Parse({"-emulator"}).dataRoot, "");
  EXPECT_TRUE(log.Contains("VANTREL2_DATA", 'E'));
}

// Rounds to the nearest half, ties upward (1.75 gives 2.0, 1.74 gives 1.5), with 0.5 as the lowest
// result, so 0.1 and -3.0 both give 0.5.
TEST(HostScale, RoundsToHalfSteps) {
  const struct {
    f32 in, out;
  } cases[] = {{1.2f, 1.0f}, {1.3f, 1.5f}, {0.1f, 0.5f}, {1.0f, 1.0f}, {1.75f, 2.0f}, {1.74f, 1.5f},
               {-3.0f, 0.5f}, {2.0f, 2.0f}};
  for (const auto& c : cases) EXPECT_EQ(RoundHostScale(c.in), c.out) << c.in;
}

// The text is split on whitespace; -up and -dn take the following word, with a later -up winning;
// options are read with case, so "-Up" is skipped; a -dn with no word after it leaves dn empty;
// other options such as -phase are skipped.
TEST_F(HostOptionsTest, StartupWords) {
  struct Case {
    const char* text;
    const char* up;
    const char* dn;
    bool fullscreen;
    bool filter;
  };
  const Case cases[] = {
      {"-up Title", "Title", "", false, false},
      {"  -up   Room  -dn Map -fullscreen ", "Room", "Map", true, false},
      {"-phase 3 -lang en -force_texturefilter", "", "", false, true},
      {"up Title -Up X -dn", "", "", false, false},
      {"-up A -up B", "B", "", false, false},
      {"", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HostStartupWords s = ScanStartupWords(SplitStartupText(c.text));
    EXPECT_EQ(s.up, c.up);
    EXPECT_EQ(s.dn, c.dn);
    EXPECT_EQ(s.fullscreen, c.fullscreen);
    EXPECT_EQ(s.forceTextureFilter, c.filter);
  }

  LogRecorder log;
  // An overlong word after -up is refused with an error mentioning "up", and the -dn after it is
  // still read.
  HostStartupWords s = ScanStartupWords({"-up", std::string(260, 'L'), "-dn", "Ok"});
  EXPECT_EQ(s.up, "");
  EXPECT_EQ(s.dn, "Ok");
  EXPECT_TRUE(log.Contains("up", 'E'));
}

}  // namespace

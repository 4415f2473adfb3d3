// The keyboard table: press edges, auto-repeat timing, keys that never
// repeat, and one snapshot per update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/device/PressScripts.h"
#include "tests/device/ScriptedKeys.h"

namespace {

// Escape in the toolkit numbering.
constexpr s32 kEscape = 27;

// Holds key for the given number of updates (updatesPerFrame per frame of
// 1/60 s) and returns the times, in seconds of frames, at which it showed a
// press edge.
std::vector<f32> EdgeTimes(KeyScope& scope, s32 key, int frames, int updatesPerFrame) {
  std::vector<f32> times;
  scope.keys.Press(key);
  for (int f = 0; f < frames; ++f)
    for (int u = 0; u < updatesPerFrame; ++u) {
      RKEYBOARD::Update();
      if (RKEYBOARD::IsPressed(key)) times.push_back(static_cast<f32>(f) * KeyScope::kFrame);
    }
  scope.keys.Release(key);
  RKEYBOARD::Update();
  return times;
}

TEST(KeyboardTest, HeldKeyRepeatsAfterFirstDelayThenSteadily) {
  struct Case {
    const char* what;
    s32 key;
    int updatesPerFrame;
    f32 firstRepeat;  // seconds after the press
    f32 nextRepeat;
  };
  const Case cases[] = {
      {"Z, one update a frame", 'Z', 1, 0.3f, 0.05f},
      {"Up, one update a frame", KEY_UP, 1, 0.3f, 0.05f},
      // The host and the level process both update: twice the frame time.
      {"Z, two updates a frame", 'Z', 2, 0.15f, 0.025f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyScope scope;
    const std::vector<f32> t = EdgeTimes(scope, c.key, 60, c.updatesPerFrame);
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0], 0.0f);  // the press itself
    EXPECT_NEAR(t[1] - t[0], c.firstRepeat, KeyScope::kFrame);
    for (size_t i = 2; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], c.nextRepeat, KeyScope::kFrame) << i;
    // Over one second: the press, then one edge per repeat period.
    const f32 expected = 1.0f + (1.0f - c.firstRepeat) / c.nextRepeat;
    EXPECT_NEAR(static_cast<f32>(t.size()), expected, 2.0f);
  }
}

TEST(KeyboardTest, ModifiersShowOneEdgeHoweverLongHeld) {
  for (s32 key : {KEY_SHIFT, KEY_CONTROL, KEY_ALT}) {
    SCOPED_TRACE(key);
    KeyScope scope;
    EXPECT_EQ(EdgeTimes(scope, key, 120, 1).size(), 1u);
    EXPECT_FALSE(RKEYBOARD::IsRepeatable(key));
  }
  EXPECT_TRUE(RKEYBOARD::IsRepeatable(KEY_UP));
  EXPECT_TRUE(RKEYBOARD::IsRepeatable(KEY_LBUTTON));
}

TEST(KeyboardTest, ReleaseRestartsTheFirstDelay) {
  KeyScope scope;
  // Held for 0.25 s, released, pressed again: no repeat yet 0.25 s later.
  EXPECT_EQ(EdgeTimes(scope, 'X', 15, 1).size(), 1u);
  EXPECT_EQ(EdgeTimes(scope, 'X', 15, 1).size(), 1u);
  EXPECT_FALSE(RKEYBOARD::IsDown('X'));
  EXPECT_TRUE(RKEYBOARD::WasDown('X'));
}

TEST(KeyboardTest, UpdateTakesOneSnapshotAndResetClearsBothTables) {
  KeyScope scope;
  scope.keys.Press('Q');
  scope.keys.Press(KEY_F2);
  const int before = scope.keys.snapshots;
  RKEYBOARD::Update();
  EXPECT_EQ(scope.keys.snapshots, before + 1);
  EXPECT_TRUE(RKEYBOARD::IsPressed('Q'));
  EXPECT_TRUE(RKEYBOARD::IsPressed(KEY_F2));
  EXPECT_EQ(RKEYBOARD::IsDown(-1), 0);
  EXPECT_EQ(RKEYBOARD::IsDown(RKEYBOARD::KEY_COUNT), 0);

  RKEYBOARD::Reset();
  EXPECT_TRUE(RKEYBOARD::IsEnabled());
  EXPECT_EQ(RKEYBOARD::IsDown('Q'), 0);
  EXPECT_EQ(RKEYBOARD::WasDown('Q'), 0);
  // Still held: the next update shows a fresh edge.
  RKEYBOARD::Update();
  EXPECT_TRUE(RKEYBOARD::IsPressed('Q'));
}

// Runs a script of PressScripts.h ('F' and 'T' the table frozen and thawed
// too) on key; the reads of the thawed table.
std::string RunKeyScript(s32 key, const std::string& script) {
  KeyScope scope;
  const std::string reads = RunPressScript(
      script, [&] { RKEYBOARD::NotePress(key); },
      [&](char c, ScriptClock& clock, std::string& out) {
        if (c == 'F' || c == 'T') {
          RKEYBOARD::Freeze(c == 'F');
          return;
        }
        if (c == 'd')
          scope.keys.Press(key);
        else
          scope.keys.Release(key);
        clock.Step(17);
        RKEYBOARD::Update();
        if (RKEYBOARD::IsFrozen()) return;
        out += RKEYBOARD::IsPressed(key) ? 'P' : RKEYBOARD::IsDown(key) ? 'H' : RKEYBOARD::WasDown(key) ? 'R' : '-';
      });
  RKEYBOARD::Freeze(false);
  return reads;
}

// The host's key-down events against the once-an-update snapshots (the
// scripts of PressScripts.h), and 'F' and 'T' the table frozen and thawed:
// a frozen table reads nothing.
TEST(KeyboardTest, AKeyPressToldBetweenUpdatesIsShownOnceThenReleased) {
  std::vector<PressScript> table = SharedPressScripts();
  table.push_back({"told while the frame's table is frozen: shown at the next update", "FNuTuu", "PR"});
  table.push_back({"sampled while frozen is not sampled: told, shown once", "FdTNuu", "PR"});
  // Two presses the snapshots merge into one hold (a Print pressed again
  // took a shot for the second press and one for the hold's repeat).
  table.push_back({"let go and pressed again between two updates: a press edge when told", "NdNdduu", "PPHR-"});

  for (const s32 key : {s32(KEY_RETURN), s32(KEY_BACK), s32('Z'), s32(KEY_SHIFT), s32(KEY_SNAPSHOT)}) {
    for (const PressScript& row : table) {
      SCOPED_TRACE(testing::Message() << "key " << key << ": " << row.what);
      EXPECT_EQ(RunKeyScript(key, row.script), row.reads);
    }
  }
}

// Pressed again between two updates and held past the first repeat's
// delay: the repeat counts from the second press (0.3 s after it), not from
// the first.
TEST(KeyboardTest, APressToldWhileTheKeyReadsHeldRepeatsFromItself) {
  const std::string script = "Nd" + std::string(10, 'd') + "N" + std::string(19, 'd') + "u";
  // Seventeen updates (0.283 s) after the second press: no repeat yet.
  EXPECT_EQ(RunKeyScript(KEY_RETURN, script), "P" + std::string(10, 'H') + "P" + std::string(16, 'H') + "PHR");
  EXPECT_EQ(RunKeyScript(KEY_SHIFT, script), "P" + std::string(10, 'H') + "P" + std::string(18, 'H') + "R");
}

TEST(KeyboardTest, ToldPressesStayWithTheirKeyAndResetForgetsThem) {
  KeyScope scope;
  RKEYBOARD::NotePress(KEY_RETURN);
  RKEYBOARD::NotePress(-1);
  RKEYBOARD::NotePress(RKEYBOARD::KEY_COUNT);
  RKEYBOARD::Update();
  for (s32 k = 0; k < RKEYBOARD::KEY_COUNT; ++k) EXPECT_EQ(RKEYBOARD::IsDown(k), k == KEY_RETURN ? 1 : 0) << k;

  RKEYBOARD::NotePress(kEscape);
  RKEYBOARD::Reset();
  RKEYBOARD::Update();
  EXPECT_EQ(RKEYBOARD::IsDown(kEscape), 0);
}

}  // namespace

// The walk's rub bar played by touch on the content's walk level, run by the
// level process of screen 0 as the game runs it: the mouse is the touch
// point, fed in pixels of the drawn screen as the host feeds it (the 640 x
// 480 screen drawn at its size, or twice as large as a full-screen window
// draws it), the bar's side never set by the test. The baby is left standing
// until it wobbles (4 s without a step); the gesture then runs until the wobble
// is decided (2.5 s): a stroke down the track steadies it (the knob follows the
// touch), a stroke up does not, and the knob held more than 240 below where it
// started steadies it by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/device/Touch.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/BabyStats.h"
#include "game/model/GameMenuTables.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

using menurig::MenuRig;

constexpr s32 kWalkConfirm = 4;  // the romper's walk button takes the baby
constexpr u32 kLoop = 2, kBalance = 3, kEnd = 4;
constexpr s32 kBackX = -236, kBackY = 212;
// The view's pixels (640 x 480) and its centre.
constexpr s32 kHalfW = 320, kHalfH = 240;

// One frame of a gesture: the touch point (centred, y up) and whether it
// is held.
struct Touch {
  s32 x, y;
  bool down;
};
typedef std::vector<Touch> Gesture;

// Where the level put the bar: the track's middle x, its top and bottom
// (where its hit test answers), the knob's start.
struct Track {
  s32 x, top, bottom, base;
};

// A stroke from y0 to y1 at x, each move `step` points and two frames (a
// move every 33 ms, a person's pace), begun by a new press and let go at
// its end.
Gesture Stroke(s32 x, s32 y0, s32 y1, s32 step) {
  Gesture g{{x, y0, true}};
  const s32 dir = y1 < y0 ? -1 : 1;
  for (s32 y = y0; y != y1;) {
    y = dir < 0 ? std::max(y1, y - step) : std::min(y1, y + step);
    g.push_back({x, y, true});
    g.push_back({x, y, true});
  }
  g.push_back({x, y1, false});
  return g;
}

// Held all along: down from y0 to y1 and back, `step` points a move.
Gesture BackAndForth(s32 x, s32 y0, s32 y1, s32 step) {
  Gesture down = Stroke(x, y0, y1, step), up = Stroke(x, y1, y0, step);
  Gesture g(down.begin(), down.end() - 1);
  g.insert(g.end(), up.begin() + 1, up.end() - 1);
  return g;
}

class WalkRubBarByTouch : public MenuRig {
 protected:
  void TearDown() override {
    Draw(1);
    MenuRig::TearDown();
  }
  // The 640 x 480 screen drawn that many times as large (the 2D layer
  // scaled, the touch in the drawn screen's pixels).
  void Draw(s32 scale) {
    scale_ = scale;
    BlueRoses::SetScreenSize(static_cast<u16>(640 * scale), static_cast<u16>(480 * scale));
    BlueRoses::SetWindowSize(static_cast<u16>(640 * scale), static_cast<u16>(480 * scale));
  }
  // The touch of the frame, in pixels of the drawn screen from its top
  // left corner.
  void FeedPointer() override {
    const s32 p[2] = {BlueRoses::GetScreenWidth() / 2 + touch_.x * scale_,
                      BlueRoses::GetScreenHeight() / 2 - touch_.y * scale_};
    RTouch::UpdateFromMouse(p, touch_.down);
  }
  // The player in the romper with a baby of a year, the walk started from
  // its button; frames until the process has its bar and its baby.
  void StartWalk(s32 scale = 1) {
    Restart();
    Draw(scale);
    G().SetRoom(ROOM_ROMPER);
    G().Baby().SetPhase(3);
    const s32 stats[BabyStats::kCount] = {10, 10, 10, 10, 10, 10};
    for (s32 i = 0; i < BabyStats::kCount; ++i) G().Baby().Stats().Change(i, stats[i] - G().Baby().Stats().Get(i), 0);
    ASSERT_NE(0, GameMenuConfirmTable()[kWalkConfirm](nullptr)) << G().GetShownAdvice();
    room_ = G().GetRoomLevelName();
    Enter("MGWlk_Romper");
    Frames(3);
    ASSERT_NE(nullptr, Walk());
    ASSERT_EQ(kLoop, State());
    bar_ = Walk()->GetRubBar();
    ASSERT_NE(nullptr, bar_);
    knob_ = bar_;
    while (knob_->GetParent()) knob_ = knob_->GetParent();
    ASSERT_NE(bar_, knob_) << "the knob is the bar's parent";
    ASSERT_NO_FATAL_FAILURE(Measure());
  }
  // The track from its own hit test, along its middle, in the level's
  // units.
  void Measure() {
    Menu* bar = Menu_Cast(bar_);
    ASSERT_NE(nullptr, bar);
    bar->GetTransform().UpdateWorld();
    track_.x = static_cast<s32>(bar->GetTransform().world.t[0]) / scale_;
    track_.top = -kHalfH - 1;
    track_.bottom = kHalfH + 1;
    for (s32 y = -kHalfH; y <= kHalfH; ++y) {
      const s32 p[2] = {track_.x * scale_, y * scale_};
      if (!bar->HitTest(p, nullptr)) continue;
      track_.top = std::max(track_.top, y);
      track_.bottom = std::min(track_.bottom, y);
    }
    track_.base = static_cast<s32>(KnobY());
    // The knob's way, 260 below its start, lies on the track and on the
    // screen.
    ASSERT_LE(track_.base, track_.top + 1);
    ASSERT_LT(track_.bottom, track_.base - 260);
    ASSERT_GE(track_.bottom, -kHalfH);
    ASSERT_LE(track_.top, kHalfH);
  }
  AI_WalkTeach* Walk() {
    return static_cast<AI_WalkTeach*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_WALK_TEACH));
  }
  static u32 State() {
    const CBehavior* b = Process_GetBehavior(0);
    return b ? b->GetCurrent() : 0xFF;
  }
  // The knob's place in the level's units.
  f32 KnobY() const { return knob_->GetTransform().transform.position.y; }
  // Frames with the touch up until the baby wobbles (4 s standing).
  void UntilWobble() {
    touch_ = {0, -200, false};
    for (s32 i = 0; i < 60 * 6 && State() == kLoop; ++i) Frame();
    ASSERT_EQ(kBalance, State());
    ASSERT_EQ(95, G().GetShownAdvice());
  }
  // One frame of the gesture (a point of the 640 x 480 screen); the side
  // the bar reported.
  u8 Play(const Touch& t) {
    touch_ = t;
    Frame();
    return Walk() ? Walk()->GetRubSide() : 0;
  }
  void TapAt(s32 x, s32 y) {
    Play({x, y, true});
    Play({x, y, false});
  }
  // The gesture, over and over, until the wobble is decided (or 3 s);
  // the sides the bar reported. The touch is let go at the end.
  std::set<u8> PlayUntilDecided(const Gesture& g) {
    std::set<u8> sides;
    for (s32 i = 0; i < 60 * 3 && State() == kBalance; ++i) sides.insert(Play(g[i % g.size()]));
    Play({track_.x, track_.base, false});
    return sides;
  }
  bool Steadied() { return State() == kLoop && G().GetShownAdvice() == 96; }
  bool Fell() { return State() == kEnd && Walk() && Walk()->GetCurrentAnim() == 'V'; }

  std::string room_;
  Actor* bar_ = nullptr;
  Actor* knob_ = nullptr;
  Track track_{};
  s32 scale_ = 1;
  Touch touch_{0, 0, false};
};

// One table of gestures by touch through the wobble, on the screen drawn
// at its size and twice as large (the knob goes where the touch is on
// either). A press that begins outside the bar counts from the frame its
// held point moves over the bar: the rule reads where the touch is, not
// where it began.
TEST_F(WalkRubBarByTouch, StrokesDownSteadyTheBabyStrokesUpLetItFall) {
  struct Case {
    const char* name;
    std::function<Gesture(const Track&)> gesture;
    bool sideOne, sideTwo;  // reported on the way
    bool steadied;
  } const cases[] = {
      {"strokes down, each a new press", [](const Track& t) { return Stroke(t.x, t.base - 10, t.base - 170, 40); },
       true, false, true},
      {"strokes up, each a new press", [](const Track& t) { return Stroke(t.x, t.base - 200, t.base - 20, 40); }, false,
       true, false},
      {"a rub back and forth along the track, 60 points a move",
       [](const Track& t) { return BackAndForth(t.x, t.base - 10, t.base - 190, 60); }, true, true, true},
      {"a rub of 80 points a move, a little off the track's middle",
       [](const Track& t) { return BackAndForth(t.x + 20, t.base, t.base - 160, 80); }, true, true, true},
      {"a press left of the bar slid onto it, then rubbed",
       [](const Track& t) {
         Gesture g;
         for (s32 k = 0; k <= 4; ++k) g.push_back({t.x - 120 + 30 * k, t.base - 20 - 10 * k, true});
         const Gesture rub = BackAndForth(t.x, t.base - 60, t.base - 180, 60);
         for (s32 n = 0; n < 4; ++n) g.insert(g.end(), rub.begin(), rub.end());
         return g;
       },
       true, true, true},
      {"the knob pulled past 240 below its start and held still",
       [](const Track& t) {
         Gesture g = Stroke(t.x, t.base, t.base - 250, 50);
         g.back().down = true;
         g.insert(g.end(), 200, g.back());
         return g;
       },
       true, false, true},
      {"the knob pulled 230 below its start and held still",
       [](const Track& t) {
         Gesture g = Stroke(t.x, t.base, t.base - 230, 50);
         g.back().down = true;
         g.insert(g.end(), 200, g.back());
         return g;
       },
       true, false, false},
  };
  for (s32 scale : {1, 2})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(scale == 1 ? "the screen drawn at its size" : "the screen drawn twice as large");
      ASSERT_NO_FATAL_FAILURE(StartWalk(scale));
      ASSERT_NO_FATAL_FAILURE(UntilWobble());
      EXPECT_EQ(static_cast<f32>(track_.base), KnobY());
      const std::set<u8> sides = PlayUntilDecided(c.gesture(track_));
      EXPECT_EQ(c.sideOne, sides.count(1) != 0);
      EXPECT_EQ(c.sideTwo, sides.count(2) != 0);
      EXPECT_EQ(c.steadied, Steadied()) << "state " << State() << ", advice " << G().GetShownAdvice();
      EXPECT_EQ(!c.steadied, Fell()) << "state " << State();
    }
}

// A press that begins outside the bar moves nothing while it is outside,
// even when it moves down; over the bar, the knob takes its y.
TEST_F(WalkRubBarByTouch, APressBegunOutsideCountsOnceOverTheBar) {
  ASSERT_NO_FATAL_FAILURE(StartWalk());
  ASSERT_NO_FATAL_FAILURE(UntilWobble());
  const s32 x0 = track_.x - 150;
  EXPECT_EQ(0, Play({x0, track_.base - 20, true}));
  for (s32 k = 1; k <= 3; ++k) {
    EXPECT_EQ(0, Play({x0 + 10 * k, track_.base - 20 - 30 * k, true}));
    EXPECT_EQ(static_cast<f32>(track_.base), KnobY());
  }
  EXPECT_EQ(1, Play({track_.x, track_.base - 130, true}));
  EXPECT_EQ(static_cast<f32>(track_.base - 130), KnobY());
  EXPECT_EQ(2, Play({track_.x, track_.base - 90, true}));
  EXPECT_EQ(static_cast<f32>(track_.base - 90), KnobY());
}

// Bad input, none of which stops the game. A stroke down that leaves the
// window (and is let go out there) leaves the knob where the touch was last
// on the track: at 40 points a move, in its foot, more than 240 below its
// start, which steadies the baby; a new press on the track takes the knob
// again. A stroke that leaves the window sideways leaves the knob where the
// touch left the track. The screen is drawn twice as large, as a
// full-screen window draws it.
TEST_F(WalkRubBarByTouch, AStrokeThatLeavesTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartWalk(2));
  ASSERT_NO_FATAL_FAILURE(UntilWobble());
  LogRecorder log;
  // Down past the window's bottom edge, then off its right side; let go
  // there.
  Gesture g = Stroke(track_.x, track_.base, -kHalfH - 200, 40);
  g.back().down = true;
  for (s32 x = track_.x; x < kHalfW + 300; x += 60) g.push_back({x, -kHalfH - 200, true});
  g.push_back({kHalfW + 300, -kHalfH - 200, false});
  for (const Touch& t : g) Play(t);
  EXPECT_LE(static_cast<f32>(track_.bottom), KnobY());
  EXPECT_GT(static_cast<f32>(track_.base - 240), KnobY());
  for (s32 i = 0; i < 60 * 3 && State() == kBalance; ++i) Play({kHalfW + 300, -kHalfH - 200, false});
  EXPECT_TRUE(Steadied()) << "state " << State();
  // Back on the track: a new press takes the knob again.
  Play({track_.x, track_.base - 100, true});
  EXPECT_EQ(2, Play({track_.x, track_.base - 60, true}));
  EXPECT_EQ(static_cast<f32>(track_.base - 60), KnobY());
  // Sideways out of the window: the knob stays where the touch left the
  // track.
  Play({track_.x, track_.base - 120, true});
  Play({kHalfW + 100, track_.base - 140, true});
  Play({kHalfW + 400, track_.base - 160, true});
  Play({kHalfW + 400, track_.base - 160, false});
  EXPECT_EQ(static_cast<f32>(track_.base - 120), KnobY());
  EXPECT_TRUE(Walk() && Process_GetBehavior(0)->IsRunning());
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
}

// Back tapped while the baby wobbles leaves for the romper as it does at
// any time, booking nothing; a rub of the bar while the level changes
// moves nothing (touch counts only while no change runs) and does not stop
// the change.
TEST_F(WalkRubBarByTouch, BackDuringTheWobbleAndARubWhileTheLevelChanges) {
  ASSERT_NO_FATAL_FAILURE(StartWalk());
  ASSERT_NO_FATAL_FAILURE(UntilWobble());
  const BabyStats before = G().Baby().Stats();
  LogRecorder log;
  TapAt(kBackX, kBackY);
  for (s32 i = 0; i < 4 && Process_IsIdle(0); ++i) Frame();
  ASSERT_FALSE(Process_IsIdle(0)) << "Back began the change";
  const f32 knob = KnobY();
  const Gesture rub = BackAndForth(track_.x, track_.base - 10, track_.base - 250, 60);
  s32 changing = 0;
  for (s32 i = 0; i < 200 && (LevelName() != room_ || !Process_IsIdle(0)); ++i) {
    if (LevelName() == "MGWlk_Romper") {
      ++changing;
      EXPECT_EQ(knob, KnobY());
    }
    Play(rub[i % rub.size()]);
  }
  Play({0, 0, false});
  EXPECT_LT(0, changing);
  EXPECT_EQ(room_, LevelName());
  EXPECT_TRUE(Process_IsIdle(0));
  EXPECT_EQ(GameState::kNoActivity, G().GetActivity());
  for (s32 i = 0; i < BabyStats::kCount; ++i) EXPECT_EQ(before.Get(i), G().Baby().Stats().Get(i)) << "stat " << i;
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
}

// The fall: the bar and its knob go; the ending tap is taken only after
// 7 s, and then goes back to the romper.
TEST_F(WalkRubBarByTouch, AfterTheFallATapAfterSevenSecondsGoesBack) {
  ASSERT_NO_FATAL_FAILURE(StartWalk());
  ASSERT_NO_FATAL_FAILURE(UntilWobble());
  PlayUntilDecided(Stroke(track_.x, track_.base - 200, track_.base - 20, 40));
  ASSERT_TRUE(Fell());
  Frame();
  EXPECT_NE(0u, bar_->GetFlags() & ACTOR_HIDDEN);
  EXPECT_NE(0u, knob_->GetFlags() & ACTOR_HIDDEN);
  Seconds(3.0f);
  TapAt(0, -100);
  Frames(10);
  EXPECT_EQ("MGWlk_Romper", LevelName());
  EXPECT_EQ(98, G().GetShownAdvice());
  Seconds(4.5f);
  TapAt(0, -100);
  for (s32 i = 0; i < 100 && (LevelName() != room_ || !Process_IsIdle(0)); ++i) Frame();
  EXPECT_EQ(room_, LevelName());
}

}  // namespace

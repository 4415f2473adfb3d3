// The mini-games' on-screen controls: the lull and swing sliders (a target
// zone and a marker five links up that follows the tilt), the balance and
// walk rub bars and the cooking slide bars. Each control runs in a level of
// test menus beside its process, which stays the slot's level behaviour but
// takes no steps of its own (the test plays its part through its fields).
// The tilt comes from a held touch: roll = touch x x 180 / 320.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/Hash.h"
#include "engine/device/Input.h"
#include "engine/scene/BehaviorRegistry.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/GameState.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::Rig;

constexpr f32 kDegree = 0.017453292f;
constexpr f32 kDt = minigametest::kDt;

// A slider menu (id 35) five links below its marker (id 30), all at the
// centre of the screen.
std::string SliderLevel(const char* bhv, s32 entities = 0) {
  std::string s = LevelHead(entities, 6) + MenuSection(0, 30, nullptr, 0, 240, -1);
  for (s32 i = 1; i <= 4; ++i) s += MenuSection(i, 30 + i, nullptr, 0, 0, -1, 29 + i);
  return s + MenuSection(5, 35, bhv, 0, 0, -1, 34);
}

f32 X(Actor* a) { return a->GetTransform().transform.position.x; }
f32 Y(Actor* a) { return a->GetTransform().transform.position.y; }
void SetX(Actor* a, f32 x) { a->GetTransform().transform.position.x = x; }
void SetY(Actor* a, f32 y) { a->GetTransform().transform.position.y = y; }

// Degrees of roll a touch pixel gives (180 over half the touch screen's
// logical width), read from a frame held at x 64.
f32& DegreesPerPixel() {
  static f32 d = 0.0f;
  return d;
}
void Calibrate(Rig& rig) {
  RMotion::EnableTilt();
  rig.Frame(64, 0, true);
  DegreesPerPixel() = RMotion::GetTiltX() / 64.0f;
  ASSERT_GT(DegreesPerPixel(), 0.0f);
}
s32 TouchForRoll(f32 roll) { return static_cast<s32>(std::lround(roll / DegreesPerPixel())); }

// The touch x whose roll makes the marker's follow step land near `want`
// (one frame of value + 0.99 x dt x (target - value), the roll whole
// degrees).
s32 TouchFor(f32 marker, f32 want) {
  const f32 target = marker + (want - marker) / (0.99f * kDt);
  return TouchForRoll(target * 30.0f / 100.0f);
}

// One frame with the marker steered onto the zone's last position, nudged
// so that it always moves.
void Follow(Rig& rig, s32 frame) {
  Actor* marker = rig.ById(30);
  Actor* zone = rig.ById(35);
  const f32 nudge = (frame & 1) ? 1.0f : -1.0f;
  rig.Frame(TouchFor(X(marker), X(zone) + nudge), 0, true);
}

CBehavior* Behaviour(Rig& rig, u32 id) { return rig.ById(id)->GetBehavior(); }

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Lull-Slider", "MG-Swing-Slider"

// In cradle mode the lull slider runs sideways: the zone turns exactly when
// it reaches +50 (and then -50), drawing new speeds each turn (zone and
// cradle speed from the same draw); with the marker still, two seconds of
// error stop it; it resumes in the last direction once the marker is back
// on the zone.
TEST(LullSlider, SideModeTurnsAtFiftyAndStopsAfterTwoSecondsOffTarget) {
  Rig rig;
  ASSERT_TRUE(rig.Load(SliderLevel("MG-Lull-Slider")));
  AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
  rig.Process()->SetRunning(false);
  RPivot cradle;
  l->SetLullCradle(&cradle);
  CBehavior* slider = Behaviour(rig, 35);
  Calibrate(rig);
  rig.Idle();
  EXPECT_EQ(43, rig.G().GetShownAdvice());
  ASSERT_EQ(4, slider->GetCurrent());  // LOOP_RIGHT
  std::vector<f32> turns;
  f32 lastSpeed = l->GetZoneSpeed();
  u8 state = slider->GetCurrent();
  for (s32 f = 0; f < 64 * 6 && slider->GetCurrent() != 6; ++f) {
    const f32 before = l->GetErrorTime();
    rig.Idle();
    if (slider->GetCurrent() != state && slider->GetCurrent() != 6) {
      turns.push_back(X(rig.ById(35)));
      EXPECT_NE(lastSpeed, l->GetZoneSpeed());
      EXPECT_NEAR((l->GetZoneSpeed() - 50.0f) / 50.0f, (l->GetCradleSpeed() - 64.0f) / 64.0f, 1e-5f);
      EXPECT_GE(l->GetZoneSpeed(), 25.0f);
      EXPECT_LE(l->GetZoneSpeed(), 75.0f);
      lastSpeed = l->GetZoneSpeed();
      state = slider->GetCurrent();
    }
    if (slider->GetCurrent() == 6) {
      EXPECT_LT(before, 2.0f);
      EXPECT_GE(l->GetErrorTime(), 2.0f);
    }
  }
  ASSERT_EQ(6, slider->GetCurrent());  // STOP
  ASSERT_FALSE(turns.empty());
  EXPECT_GE(turns[0], 50.0f);
  EXPECT_LT(turns[0], 50.0f + 75.0f * kDt);
  if (turns.size() > 1) {
    EXPECT_LE(turns[1], -50.0f);
    EXPECT_GT(turns[1], -50.0f - 75.0f * kDt);
  }
  // Still stopped while the marker stands still; back on the zone it
  // resumes the direction the cradle moved last.
  rig.Idle(64, kDt);
  EXPECT_EQ(6, slider->GetCurrent());
  const u8 resume = l->GetDirection() == 2 ? 5 : 4;
  for (s32 f = 0; f < 64 && slider->GetCurrent() == 6; ++f) Follow(rig, f);
  EXPECT_EQ(resume, slider->GetCurrent());
  EXPECT_EQ(0.0f, l->GetErrorTime());
}

// A marker standing still is never on target, however close to the zone:
// the rocking lull leaves ROTATE_LOOP on its first frame with the marker on
// the zone but unmoved; a moving marker there keeps it.
TEST(LullSlider, AStillMarkerIsNeverOnTarget) {
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving);
    Rig rig;
    ASSERT_TRUE(rig.Load(SliderLevel("MG-Lull-Slider", 1) +
                         minigametest::PropSection(0, 7, nullptr, 0, 0, 400)));
    AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
    rig.Process()->SetRunning(false);
    l->SetLullRocker(rig.ById(7));
    CBehavior* slider = Behaviour(rig, 35);
    Calibrate(rig);
    ASSERT_EQ(1, slider->GetCurrent());  // ROTATE_LOOP
    if (moving) {
      Follow(rig, 0);
    } else {
      rig.Idle();
    }
    EXPECT_LT(std::fabs(X(rig.ById(30)) - X(rig.ById(35))), 30.0f);
    EXPECT_EQ(moving ? 1 : 2, slider->GetCurrent());
  }
}

// The swing slider starts at half a degree: with the marker still nothing
// swings; with the marker on the zone the amplitude doubles at each zero
// crossing (1, 2, 4, 8, 16, 32 degrees) and is cut to 30 degrees as
// ROTATE_LOOP is reached (advice 103 then).
TEST(SwingSlider, HalfADegreeDoublesOnTargetAndIsCutToThirty) {
  Rig rig;
  ASSERT_TRUE(rig.Load(SliderLevel("MG-Swing-Slider", 1) +
                       minigametest::PropSection(0, 8, nullptr, 0, 100, 400, 0, "mg_swing")));
  AI_Swing* s = rig.Start<AI_Swing>(MakeSwingProcess());
  rig.Process()->SetRunning(false);
  s->SetSwingActor(rig.ById(8));
  CBehavior* slider = Behaviour(rig, 35);
  Calibrate(rig);
  rig.Idle(65, kDt);  // one second, then INIT
  ASSERT_EQ(3, slider->GetCurrent());  // ROTATE_LOST
  EXPECT_NEAR(0.5f * kDegree, s->GetAmplitude(), 1e-7f);
  EXPECT_EQ(102, rig.G().GetShownAdvice());
  rig.Idle(200, kDt);
  EXPECT_NEAR(0.5f * kDegree, s->GetAmplitude(), 1e-7f);
  EXPECT_EQ(0.0f, X(rig.ById(35)));
  EXPECT_GT(s->GetLostTime(), 3.0f);
  std::vector<f32> amplitudes;
  for (s32 f = 0; f < 64 * 30 && slider->GetCurrent() == 3; ++f) {
    const f32 before = s->GetAmplitude();
    Follow(rig, f);
    if (s->GetAmplitude() != before) amplitudes.push_back(std::lround(s->GetAmplitude() / kDegree * 2.0f) / 2.0f);
  }
  // (Found follows the marker one more step in the same frame: a crossing
  // may double 32 degrees once more before the cut.)
  ASSERT_GE(amplitudes.size(), 7u);
  EXPECT_EQ((std::vector<f32>{1, 2, 4, 8, 16, 32}), std::vector<f32>(amplitudes.begin(), amplitudes.begin() + 6));
  EXPECT_EQ(30.0f, amplitudes.back());
  EXPECT_EQ(2, slider->GetCurrent());
  EXPECT_NEAR(30.0f * kDegree, s->GetAmplitude(), 1e-6f);
}

// The sliders say where the screen shows the marker against the zone, a
// line each time that changes and none while it stays: held far left, the
// marker is left of the zone; steered onto it, in it; held far right, right
// of it.
TEST(Sliders, SayWhereTheMarkerIsOnceAChange) {
  struct Case {
    const char* bhv;
    const char* game;
  } const cases[] = {{"MG-Lull-Slider", "lullaby"}, {"MG-Swing-Slider", "swing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bhv);
    Rig rig;
    ASSERT_TRUE(rig.Load(SliderLevel(c.bhv, 1) + minigametest::PropSection(0, 8, nullptr, 0, 100, 400, 0, "mg_swing")));
    if (std::string(c.game) == "lullaby") {
      AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
      l->SetLullRocker(rig.ById(8));
    } else {
      AI_Swing* s = rig.Start<AI_Swing>(MakeSwingProcess());
      s->SetSwingActor(rig.ById(8));
    }
    rig.Process()->SetRunning(false);
    Calibrate(rig);
    rig.Idle(65, kDt);  // the swing's first second
    LogRecorder log;
    const std::string prefix = std::string(c.game) + ": the marker is ";
    std::vector<std::string> said;
    const auto take = [&] {
      for (const LogRecord& r : log.records())
        if (r.text.find(prefix) == 0) said.push_back(r.text.substr(prefix.size()));
      log.clear();
    };
    for (s32 f = 0; f < 64 * 3; ++f) rig.Frame(TouchForRoll(-90.0f), 0, true);
    take();
    // Put on the zone, then held where the zone is, a degree to and fro.
    SetX(rig.ById(30), X(rig.ById(35)));
    for (s32 f = 0; f < 64 * 2; ++f) rig.Frame(TouchForRoll(X(rig.ById(35)) * 0.3f + ((f & 1) ? 1.0f : -1.0f)), 0, true);
    take();
    for (s32 f = 0; f < 64 * 3; ++f) rig.Frame(TouchForRoll(90.0f), 0, true);
    take();
    EXPECT_EQ((std::vector<std::string>{"left of the zone", "in the zone", "right of the zone"}), said);
  }
}

// The zone lost and found again, as the balloon says: once it says the
// marker is on the zone, the marker held at the bar's right end loses the
// zone and the balloon says how to bring it back (the lull: "left the
// zone", 45; the swing: its opening advice again, 102, where it said "Push
// now!"); steered back onto the zone, the balloon says so again (44; 103)
// and the game goes on (the lull not failed).
TEST(Sliders, TheBalloonSaysTheZoneLostAndFoundAgain) {
  struct Case {
    const char* bhv;
    s32 loop, lost;           // the slider's ROTATE_LOOP and ROTATE_LOST
    s32 lostAdvice, onAdvice;
  } const cases[] = {{"MG-Lull-Slider", 1, 2, 45, 44}, {"MG-Swing-Slider", 2, 3, 102, 103}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bhv);
    Rig rig;
    ASSERT_TRUE(rig.Load(SliderLevel(c.bhv, 1) + minigametest::PropSection(0, 8, nullptr, 0, 100, 400, 0, "mg_swing")));
    AI_Lull* lull = nullptr;
    if (c.lostAdvice == 45) {
      lull = rig.Start<AI_Lull>(MakeLullProcess());
      lull->SetLullRocker(rig.ById(8));
    } else {
      rig.Start<AI_Swing>(MakeSwingProcess())->SetSwingActor(rig.ById(8));
    }
    rig.Process()->SetRunning(false);
    CBehavior* slider = Behaviour(rig, 35);
    Calibrate(rig);
    rig.Idle(65, kDt);  // the swing's first second
    const auto at = [&](s32 state, s32 advice) {
      return slider->GetCurrent() == state && rig.G().GetShownAdvice() == advice;
    };
    for (s32 f = 0; f < 64 * 30 && !at(c.loop, c.onAdvice); ++f) Follow(rig, f);
    ASSERT_TRUE(at(c.loop, c.onAdvice)) << slider->GetCurrent() << " " << rig.G().GetShownAdvice();
    s32 frames = 0;
    for (; frames < 128 && !at(c.lost, c.lostAdvice); ++frames) rig.Frame(TouchForRoll(90.0f), 0, true);
    EXPECT_TRUE(at(c.lost, c.lostAdvice)) << slider->GetCurrent() << " " << rig.G().GetShownAdvice();
    for (s32 f = 0; f < 64 * 10 && !at(c.loop, c.onAdvice); ++f) Follow(rig, f);
    EXPECT_TRUE(at(c.loop, c.onAdvice)) << slider->GetCurrent() << " " << rig.G().GetShownAdvice();
    if (lull) {
      EXPECT_EQ(0.0f, lull->GetProgress(0));
    }
  }
}

// The swing's side states: with the marker still, 0.7 s of lost time stop
// the slider, which leaves STOP only through LOOP_RIGHT on a touch press on
// its menu (the swing's direction stays 1), even when it ran left.
TEST(SwingSlider, StopIsLeftByLoopRightOnATouchPress) {
  Rig rig;
  ASSERT_TRUE(rig.Load(SliderLevel("MG-Swing-Slider")));
  AI_Swing* s = rig.Start<AI_Swing>(MakeSwingProcess());
  rig.Process()->SetRunning(false);
  CBehavior* slider = Behaviour(rig, 35);
  rig.Idle(66, kDt);
  slider->SetState(6);  // LOOP_LEFT
  s->SetLostTime(0.0f);
  s32 frames = 0;
  while (slider->GetCurrent() == 6 && frames < 200) {
    rig.Idle();
    ++frames;
  }
  EXPECT_EQ(7, slider->GetCurrent());  // STOP
  EXPECT_EQ(45, frames);               // 0.7 s of 1/64 s
  EXPECT_EQ(1, s->GetDirection());
  rig.Idle(32, kDt);
  EXPECT_EQ(7, slider->GetCurrent());
  s32 at[2];
  Rig::On(rig.ById(35), at);
  rig.Tap(at[0], at[1]);
  EXPECT_EQ(5, slider->GetCurrent());  // LOOP_RIGHT
  EXPECT_EQ(0.0f, s->GetLostTime());
}

// ---------------------------------------------------------------------------
// "MG-Biberon-Slider"

// The bottle's slider, shown while the baby drinks: its bar (the top of the
// chain, the marker) follows the roll, the touch's x: aimed at
// 100 x (roll + 30) / 30, so a touch left of the middle takes it left and
// the middle, or no touch, to the right end; the knob (the zone, the menu)
// stands at 100 for a full bottle and goes left as the milk goes. Steered on
// the zone, the milk keeps in step and the baby drinks on; held off it, the
// sip ends two degrees after it began.
TEST(BiberonSlider, TheBarFollowsTheTouchAndTheZoneKeepsTheSip) {
  const std::string level = LevelHead(0, 2) + MenuSection(0, 30, nullptr, 0, -200, -1) +
                            MenuSection(1, 31, "MG-Biberon-Slider", 0, -200, -1, 30);
  // The level loaded and the feeding begun; null when it did not load.
  const auto StartFeeding = [&level](Rig& rig) -> AI_FeedBiberon* {
    if (!rig.Load(level)) return nullptr;
    Calibrate(rig);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    AI_FeedBiberon* f = rig.Start<AI_FeedBiberon>(MakeFeedBiberonProcess());
    rig.Idle(2, kDt);
    return f;
  };
  struct Direction {
    f32 roll;
    bool held;
    s32 way;  // -1 left, 0 still, 1 right
  } const directions[] = {{-60.0f, true, -1}, {-30.0f, true, 0}, {-10.0f, true, 1}, {0.0f, true, 1},
                          {30.0f, true, 1},   {0.0f, false, 1}};
  for (const Direction& d : directions) {
    SCOPED_TRACE(std::to_string(d.roll) + (d.held ? " held" : " no touch"));
    Rig rig;
    AI_FeedBiberon* f = StartFeeding(rig);
    ASSERT_NE(nullptr, f);
    Actor* bar = rig.ById(30);
    EXPECT_TRUE(Rig::Hidden(bar));
    f->SetDrinking(true);
    rig.Idle(2, kDt);  // the slider's condition, then its first follow
    EXPECT_FALSE(Rig::Hidden(bar));
    EXPECT_NEAR(100.0f, X(rig.ById(31)), 1.0f);  // a full bottle: the zone at the right end
    for (s32 i = 0; i < 16; ++i) {
      if (d.held)
        rig.Frame(TouchForRoll(d.roll), 0, true);
      else
        rig.Idle();
    }
    // Sixteen frames close a fifth of the way to the aim (the roll's
    // whole pixels give a little beside it).
    const f32 moved = X(bar);
    if (d.way == 0)
      EXPECT_NEAR(0.0f, moved, 3.0f);
    else
      EXPECT_GT(moved * static_cast<f32>(d.way), 5.0f);
  }
  // The sip: steered on the zone for ten seconds, or held far left.
  for (const bool steered : {true, false}) {
    SCOPED_TRACE(steered ? "steered on the zone" : "held far left");
    Rig rig;
    AI_FeedBiberon* f = StartFeeding(rig);
    ASSERT_NE(nullptr, f);
    Actor* bar = rig.ById(30);
    Actor* zone = rig.ById(31);
    SetX(bar, 100.0f);
    f->SetDrinking(true);
    s32 frames = 0;
    while ((frames == 0 || rig.State() == 2) && frames < 640) {
      // The roll whose aim brings the bar onto the zone in one step.
      const f32 aim = X(bar) + (X(zone) - X(bar)) / (0.99f * kDt);
      rig.Frame(steered ? TouchForRoll(aim * 30.0f / 100.0f - 30.0f) : TouchForRoll(-60.0f), 0, true);
      ++frames;
    }
    if (steered) {
      EXPECT_EQ(640, frames);
      EXPECT_EQ(2, rig.State());
      EXPECT_GT(f->GetMilkLevel(), 9.0f * kDegree);
      EXPECT_LT(X(zone), 50.0f);
    } else {
      EXPECT_LT(frames, 160);
      EXPECT_NE(2, rig.State());
      EXPECT_NEAR(2.0f * kDegree, f->GetMilkLevel(), 0.2f * kDegree);
    }
  }
}

// ---------------------------------------------------------------------------
// "MG-Balance-Rub Bar", "MG-Walk-Rub Bar"

// The balance rub bar reports a side only while its knob (the menu's
// parent) is held steady (moved less than 5 in the frame) beyond +-5.
TEST(BalanceRubBar, ASideOnlyWhileTheKnobIsHeldSteadyBeyondFive) {
  struct Case {
    f32 knob;
    s32 roll;  // degrees
    u8 side;
  } const cases[] = {
      {50.0f, 15, 1},    // target 50: no move
      {-50.0f, -15, 2},  // target -50
      {6.0f, 2, 1},      // a small move above 5
      {-6.0f, -2, 2},
      {5.0f, 2, 0},     // not beyond 5 before the move
      {3.0f, 1, 0},     // inside
      {50.0f, 180, 0},  // target 600: a move of 8.5
      {-50.0f, -180, 0},
      {10.0f, -15, 1},  // toward -50, but only to 9.07 this frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.knob);
    SCOPED_TRACE(c.roll);
    Rig rig;
    ASSERT_TRUE(rig.Load(LevelHead(0, 2) + MenuSection(0, 40, nullptr, 320, 240, -1) +
                         MenuSection(1, 41, "MG-Balance-Rub Bar", 0, 0, -1, 40)));
    AI_Balance* b = rig.Start<AI_Balance>(MakeBalanceProcess());
    rig.Process()->SetRunning(false);
    Calibrate(rig);
    rig.Idle();
    ASSERT_EQ(2, Behaviour(rig, 41)->GetCurrent());  // RUB
    SetX(rig.ById(40), c.knob);
    rig.Frame(TouchForRoll(static_cast<f32>(c.roll)), 0, true);
    EXPECT_EQ(c.side, b->GetRubSide()) << X(rig.ById(40));
  }
}

// The balance marker shows the baby's lean, its top to the side pushed,
// and says so once a change: a push to the left (push side 1, the angle
// falling) turns it counter-clockwise ("leans left"), one to the right
// clockwise; held on that side it comes back upright ("is upright").
TEST(BalanceMarker, ShowsAndSaysTheLeanToTheSidePushed) {
  for (s32 run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    Rig rig;
    ASSERT_TRUE(rig.Load(LevelHead(0, 3) + MenuSection(0, 40, nullptr, 320, 240, -1) +
                         MenuSection(1, 41, "MG-Balance-Rub Bar", 0, 0, -1, 40) +
                         MenuSection(2, 42, "MG-Balance-Marker", 320, 300, -1)));
    AI_Balance* b = rig.Start<AI_Balance>(MakeBalanceProcess());
    Calibrate(rig);
    LogRecorder log;
    for (s32 f = 0; f < 64 * 8 && b->GetPushSide() == 0; ++f) rig.Idle();
    const u8 side = b->GetPushSide();
    ASSERT_NE(0, side);
    rig.Idle();
    RVector e;
    rig.ById(42)->GetTransform().transform.rotation.ToEuler(e);
    EXPECT_EQ(0, rig.ById(42)->GetFlags() & ACTOR_HIDDEN);
    EXPECT_EQ(side == 1, e.z > 0.0f) << e.z;
    EXPECT_TRUE(log.Contains(side == 1 ? "balance: the baby leans left" : "balance: the baby leans right"));
    log.clear();
    for (s32 f = 0; f < 64 * 2 && !log.Contains("balance: the baby"); ++f)
      rig.Frame(TouchForRoll(side == 1 ? -30.0f : 30.0f), 0, true);
    EXPECT_TRUE(log.Contains("balance: the baby is upright"));
    size_t said = 0;
    for (const LogRecord& r : log.records()) said += r.text.find("balance: the baby") == 0;
    EXPECT_EQ(1u, said);
  }
}

// On the touch platforms the walk rub bar reports 1 whenever the knob (the
// top of its chain) stands more than 240 below its base (screen y is up),
// whatever the stroke; while the bar is hidden the knob goes back to its
// base.
TEST(WalkRubBar, MoreThanTwoHundredFortyDownIsOne) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(0, 2) + MenuSection(0, 50, nullptr, 320, 100, -1) +
                       MenuSection(1, 51, "MG-Walk-Rub Bar", 0, 0, -1, 50)));
  AI_WalkTeach* w = rig.Start<AI_WalkTeach>(MakeWalkTeachProcess());
  rig.Process()->SetRunning(false);
  rig.Idle(3, kDt);
  ASSERT_EQ(2, Behaviour(rig, 51)->GetCurrent());  // RUB
  EXPECT_EQ(rig.ById(51), w->GetRubBar());
  Actor* knob = rig.ById(50);
  const f32 base = Y(knob);
  struct Case {
    f32 below;
    u8 side;
  } const cases[] = {{240.0f, 0}, {240.5f, 1}, {300.0f, 1}, {0.0f, 0}, {-300.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    SetY(knob, base - c.below);
    w->SetRubSide(2);
    rig.Idle();
    EXPECT_EQ(c.side, w->GetRubSide());
  }
  SetY(knob, base - 300.0f);
  rig.ById(51)->Hide(true);
  rig.Idle();
  EXPECT_EQ(base, Y(knob));
  EXPECT_EQ(0, w->GetRubSide());
}

// On the "wii" platform mode the knob goes down while pad 0 is shaken
// harder than the knob's depth asks and back up otherwise, within base ..
// 260 below it; the side is 1 beyond 60 % of the way.
TEST(WalkRubBar, PadShakesLowerTheKnob) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(0, 2) + MenuSection(0, 50, nullptr, 320, 100, -1) +
                       MenuSection(1, 51, "MG-Walk-Rub Bar", 0, 0, -1, 50)));
  AI_WalkTeach* w = rig.Start<AI_WalkTeach>(MakeWalkTeachProcess());
  rig.Process()->SetRunning(false);
  rig.Idle(3, kDt);
  Actor* knob = rig.ById(50);
  const f32 base = Y(knob);
  const u32 platform = GetPlatform();
  SetPlatform(PLATFORM_WII);
  Input* pad = Input::Get(0);
  ASSERT_NE(nullptr, pad);
  pad->current.acc[1] = 4.0f;  // harder than 3.4 at the bottom
  for (s32 i = 0; i < 200; ++i) rig.Idle();
  EXPECT_EQ(base - 260.0f, Y(knob));
  EXPECT_EQ(1, w->GetRubSide());
  pad->current.acc[1] = 0.0f;
  for (s32 i = 0; i < 200; ++i) rig.Idle();
  EXPECT_EQ(base, Y(knob));
  EXPECT_EQ(2, w->GetRubSide());
  SetPlatform(platform);
}

// ---------------------------------------------------------------------------
// "MG-Slidebar Cook", "MG-Slidebar Cook912"

// A requested slide takes the cooking step's time: 5 s, or 3.5 s with a
// cooking tool whose "Var Health" is positive; the bar then clears the
// request and waits at its start, hidden. The meal's bar slides for 10 s
// and stops. A bar without a parent says so once and stops.
TEST(SlideBar, FiveOrThreeAndAHalfSeconds) {
  struct Case {
    const char* bhv;
    bool tools;
    f32 seconds;
  } const cases[] = {
      {"MG-Slidebar Cook", false, 5.0f}, {"MG-Slidebar Cook", true, 3.5f}, {"MG-Slidebar Cook912", false, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bhv);
    SCOPED_TRACE(c.tools);
    Rig rig;
    if (c.tools) {
      for (s32 id = 11; id <= 14; ++id) rig.G().GetInventory().AddObj(Objects::Get(2, id), 2, 1);
      ASSERT_EQ(1, rig.G().CheckActivity(6, "f"));
    }
    ASSERT_TRUE(rig.Load(LevelHead(0, 2) + MenuSection(0, 60, nullptr, 100, 0, -1) +
                         MenuSection(1, 61, c.bhv, 0, 0, -1, 60)));
    const bool meal = std::string(c.bhv) == "MG-Slidebar Cook912";
    AI_Cook* k = rig.Start<AI_Cook>(meal ? MakeCookMealProcess() : MakeCookBiberonProcess());
    rig.Process()->SetRunning(false);
    rig.Idle(2, kDt);
    Actor* bar = rig.ById(61);
    ASSERT_EQ(1, Behaviour(rig, 61)->GetCurrent());  // WAIT
    EXPECT_TRUE(Rig::Hidden(bar));
    const f32 start = X(bar);
    k->SetStep(1);  // sterilising: the sterilizer's bonus
    k->SetSlideRequest(true);
    s32 frames = 0;
    while (k->IsSlideRequested() && frames < 64 * 12) {
      rig.Idle();
      ++frames;
      if (frames == 32) {
        EXPECT_FALSE(Rig::Hidden(bar));
        EXPECT_GT(X(bar), start);
      }
    }
    // The frame that takes the request, then the slide.
    EXPECT_NEAR(c.seconds * 64.0f + 1.0f, static_cast<f32>(frames), 1.5f);
    EXPECT_TRUE(Rig::Hidden(bar));
    if (meal) {
      EXPECT_FALSE(Behaviour(rig, 61)->IsRunning());
    } else {
      EXPECT_EQ(start, X(bar));
      rig.Idle(2, kDt);
      EXPECT_EQ(1, Behaviour(rig, 61)->GetCurrent());
    }
  }
  Rig rig;
  LogRecorder log;
  ASSERT_TRUE(rig.Load(LevelHead(0, 1) + MenuSection(0, 61, "MG-Slidebar Cook", 0, 0, -1)));
  rig.Start<AI_Cook>(MakeCookBiberonProcess());
  rig.Idle(3, kDt);
  EXPECT_FALSE(Behaviour(rig, 61)->IsRunning());
  s32 said = 0;
  for (const LogRecord& r : log.records()) said += r.text.find("SlideBar AI needs a super") != std::string::npos;
  EXPECT_EQ(1, said);
}

// ---------------------------------------------------------------------------
// Another kind of process

// Under a process of another kind (the clean room, then the dish) each
// control waits where its process would first be needed, however the touch
// and tilt go: the sliders, the marker, the rub bars and the thermometer in
// their first state, the slide bars in WAIT, the swing slider in
// ROTATE_LOST (entered at once after its second), with nothing followed.
TEST(MiniGameControls, UnderAnotherKindOfProcessTheyWait) {
  struct Case {
    const char* bhv;
    u8 waits;  // the state it stays in
  } const cases[] = {{"MG-Lull-Slider", 0},      {"MG-Swing-Slider", 3},       {"MG-Biberon-Slider", 0},
                     {"MG-Balance-Marker", 0},   {"MG-Balance-Rub Bar", 0},    {"MG-Walk-Rub Bar", 0},
                     {"MG-Slidebar Cook", 1},    {"MG-Slidebar Cook912", 1},   {"Thermometer", 0}};
  for (const char* process : {"MG-Clean Room", "MG-Dish"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(process) + " / " + c.bhv);
      Rig rig;
      ASSERT_TRUE(rig.Load(SliderLevel(c.bhv)));
      CBehavior* p = GetAI(Hash(process), 11);
      ASSERT_NE(nullptr, p);
      rig.Start<AI_Process>(p);
      RMotion::EnableTilt();
      for (s32 f = 0; f < 96; ++f) {
        if (f % 3 == 0)
          rig.Frame((f % 2 ? 1 : -1) * (f % 200), 0, true);
        else
          rig.Idle();
      }
      const CBehavior* control = Behaviour(rig, 35);
      ASSERT_NE(nullptr, control);
      EXPECT_EQ(c.waits, control->GetCurrent()) << control->GetStateName(control->GetCurrent());
      EXPECT_EQ(0.0f, X(rig.ById(30)));  // the marker never followed
    }
  }
}

// The prop mechanics: picking a prop with a new press, dragging its icon to
// the 3D target and releasing on or off it, the hand tools, scrubbing at a
// minimum speed, and props whose icon or target is missing. A level of
// three squares seen by the renderer's camera, the touch fed frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/FastMath.h"
#include "engine/device/Touch.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Actor.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Menu.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/PropMechanics.h"
#include "tests/game/GameAiTestKit.h"
#include "tests/scene/EngineAIsTestKit.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

using gameai::CameraScope;
using gameai::TouchDriver;

// The recorded lines that hold the text.
int CountWith(const LogRecorder& log, const std::string& text) {
  int n = 0;
  for (const LogRecord& r : log.records()) n += r.text.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// The target (id 1) at x = 40, its screen-space icon (id 2, a menu) and the
// prop (id 3) at x = -40 below it; a prop without icon (id 4) and one whose
// icon has no target (id 5, icon 6).
const char kLevel[] =
    "[LEVEL]\nint N_Entity = 4\nint N_Menu = 2\n"
    "[Entity_0]\nid _id = 1\nname id = square\n29 Pos = 40 0 0\n"
    "[Menu_0]\nid _id = 2\nid superID = 1\nu16 flag = 128\n"
    "[Entity_1]\nid _id = 3\nid superID = 2\nname id = square\nname bhv = AI_TestProp\n29 Pos = -40 0 0\n"
    "[Entity_2]\nid _id = 4\nname id = square\nname bhv = AI_TestProp\n29 Pos = -40 30 0\n"
    "[Menu_1]\nid _id = 6\nu16 flag = 128\n"
    "[Entity_3]\nid _id = 5\nid superID = 6\nname id = square\nname bhv = AI_TestProp\n29 Pos = -40 -30 0\n";

class PropMechanicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets.Scene("square", gameai::SquareScene(8.0f));
    root.emplace(assets.dir.path);
    RegisterAI(gameai::MakeWaitingProp, Hash("AI_TestProp"), CLASS_ENTITY);
    ASSERT_TRUE(level.Load(kLevel));
    RFile::ChangeDir("/", false);
    target = level.ById(1);
    icon = level.ById(2);
    prop = level.ById(3);
    ASSERT_TRUE(target && icon && prop);
    for (Actor* a : {target, icon, prop}) a->GetTransform().UpdateWorld();
    CameraScope::Project(-40, 0, 0, onProp);
    CameraScope::Project(40, 0, 0, onTarget);
    CameraScope::Project(0, 0, 0, between);
    for (Actor* a : {prop, level.ById(4), level.ById(5)}) a->GetBehavior()->SetRunning(true);
  }

  bool Hidden(const Actor* a) const { return aitest::AiLevel::Hidden(a); }
  void IconAt(const s32 p[2]) {
    s32 at[2];
    icon->GetTransform().UpdateWorld();
    at[0] = static_cast<s32>(icon->GetTransform().world.t[0]);
    at[1] = static_cast<s32>(icon->GetTransform().world.t[1]);
    EXPECT_EQ(p[0], at[0]);
    EXPECT_EQ(p[1], at[1]);
  }
  bool Parked() {
    icon->GetTransform().UpdateWorld();
    return icon->GetTransform().world.t[0] == -640.0f && icon->GetTransform().world.t[1] == -480.0f;
  }

  gametest::Screens screens;
  timelinetest::AssetRoot assets;
  std::optional<DataRootScope> root;
  aitest::AiLevel level;
  CameraScope camera;
  TouchDriver touch;
  Actor* target = nullptr;
  Actor* icon = nullptr;
  Actor* prop = nullptr;
  s32 onProp[2] = {0, 0}, onTarget[2] = {0, 0}, between[2] = {0, 0};
};

}  // namespace

// Only a new press on the prop picks it: it hides with what hangs below it
// and the icon comes to the finger. A held touch, a press beside the prop
// and a press on a screen that takes no touch pick nothing.
TEST_F(PropMechanicsTest, PickTakesANewPressOnTheProp) {
  touch.Frame(between[0], between[1], true);
  EXPECT_FALSE(PickProp(prop, icon));
  touch.Frame(onProp[0], onProp[1], true);  // dragged onto it: not a new press
  EXPECT_FALSE(PickProp(prop, icon));
  touch.Up();
  Process_GetSlot(0)->SetTouch(false);
  touch.Frame(onProp[0], onProp[1], true);
  EXPECT_FALSE(PickProp(prop, icon));
  Process_GetSlot(0)->SetTouch(true);
  touch.Up();
  touch.Frame(onProp[0], onProp[1], true);
  EXPECT_TRUE(PickProp(prop, icon));
  EXPECT_TRUE(Hidden(prop));
}

TEST_F(PropMechanicsTest, DragToTheTargetAndBackToInitOffIt) {
  // INIT: shown, icon parked, target shown; the new press on the prop picks.
  prop->Hide(true);
  target->Hide(false);
  touch.Frame(between[0], between[1], false);
  EXPECT_FALSE(DragPropInit(prop));
  EXPECT_FALSE(Hidden(prop));
  EXPECT_FALSE(Hidden(target));
  EXPECT_TRUE(Parked());
  touch.Frame(onProp[0], onProp[1], true);
  ASSERT_TRUE(DragPropInit(prop));
  EXPECT_TRUE(Hidden(prop));
  IconAt(onProp);
  // DRAG: the icon follows while held.
  touch.Frame(between[0], between[1], true);
  EXPECT_FALSE(DragPropDrag(prop));
  IconAt(between);
  // Released off the target: back to state 2 (INIT) at once, said.
  prop->GetBehavior()->SetState(1);
  {
    LogRecorder log;
    touch.Up();
    EXPECT_FALSE(DragPropDrag(prop));
    EXPECT_EQ(1, CountWith(log, ": dropped off its target"));
  }
  EXPECT_EQ(2, prop->GetBehavior()->GetCurrent());
  // Picked again, released on the target: the prop and the icon go.
  touch.Frame(onProp[0], onProp[1], true);
  ASSERT_TRUE(DragPropInit(prop));
  touch.Frame(onTarget[0], onTarget[1], true);
  EXPECT_FALSE(DragPropDrag(prop));
  touch.Up();
  EXPECT_TRUE(DragPropDrag(prop));
  EXPECT_TRUE(Hidden(prop));
  EXPECT_TRUE(Parked());
  // The variant for the new nappy leaves the target as it is.
  target->Hide(false);
  touch.Frame(between[0], between[1], false);
  EXPECT_FALSE(DragPropInitKeepTarget(prop));
  EXPECT_TRUE(Hidden(target));
}

TEST_F(PropMechanicsTest, ToolsFollowTheFingerAndGoBackToInitOnRelease) {
  touch.Frame(onTarget[0], onTarget[1], true);
  EXPECT_FALSE(ToolInit(prop));
  EXPECT_TRUE(Parked());
  touch.Up();
  touch.Frame(onProp[0], onProp[1], true);
  ASSERT_TRUE(ToolInit(prop));
  EXPECT_TRUE(Hidden(prop));
  IconAt(onProp);
  prop->GetBehavior()->SetState(2);
  touch.Frame(between[0], between[1], true);
  EXPECT_FALSE(ToolDrag(prop));
  IconAt(between);
  EXPECT_EQ(2, prop->GetBehavior()->GetCurrent());
  LogRecorder log;
  touch.Up();
  EXPECT_FALSE(ToolDrag(prop));
  EXPECT_EQ(1, prop->GetBehavior()->GetCurrent());
  EXPECT_EQ(1, CountWith(log, ": let go"));
}

// A parked icon lies wholly off the window, whatever the window shows of the
// logical screen (640 x 480): 1:1, twice as large (where minus the logical
// size alone, scaled, is the window's corner and a quarter of the icon
// shows), and a wide window whose sides show beyond the logical screen. The
// icon is 64 logical pixels, as the mini-games' icons; its world point is
// in window pixels from the centre, y up.
TEST_F(PropMechanicsTest, ParkedIconsAreWhollyOffTheWindow) {
  struct Case {
    u16 width, height;
  };
  const u16 logical[2] = {BlueRoses::GetLogicalWidth(), BlueRoses::GetLogicalHeight()};
  const u16 window[2] = {BlueRoses::GetWindowWidth(), BlueRoses::GetWindowHeight()};
  BlueRoses::SetLogicalSize(640, 480);
  for (const Case& c : {Case{640, 480}, Case{1280, 960}, Case{1920, 960}, Case{800, 1200}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    BlueRoses::SetWindowSize(c.width, c.height);
    const f32 scale = BlueRoses::GetScreenScale()[0];
    ParkOffScreen(icon);
    icon->GetTransform().UpdateWorld();
    const f32* at = icon->GetTransform().world.t;
    const f32 half = 32.0f * scale;  // half the icon, in window pixels
    EXPECT_LT(at[0] + half, -0.5f * c.width);
    EXPECT_LT(at[1] + half, -0.5f * c.height);
  }
  BlueRoses::SetLogicalSize(logical[0], logical[1]);
  BlueRoses::SetWindowSize(window[0], window[1]);
}

// Scrubbing at 40 pixels a second counts (10 pixels in a quarter second),
// 9 pixels does not; a movement beside the target, a first frame of touch
// and a menu tool not under the finger do not either.
TEST_F(PropMechanicsTest, ScrubCountsFromFortyPixelsASecondOverTheTarget) {
  struct Case {
    const char* what;
    s32 dx;
    const s32* at;
    bool hit;
  } const cases[] = {{"40 px/s over the target", 10, onTarget, true},
                     {"36 px/s", 9, onTarget, false},
                     {"fast, beside the target", 40, between, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch.Frame(c.at[0], c.at[1], true, 0.25f);
    EXPECT_FALSE(ScrubTest(target, nullptr, 40.0f, 2));  // first frame: no movement yet
    touch.Frame(c.at[0] + c.dx, c.at[1], true, 0.25f);
    EXPECT_EQ(c.hit, ScrubTest(target, nullptr, 40.0f, 2));
    touch.Up();
  }
  // Ending on the target from beside it hits through the samples.
  touch.Frame(onTarget[0] - 60, onTarget[1], true, 0.25f);
  touch.Frame(onTarget[0], onTarget[1], true, 0.25f);
  EXPECT_TRUE(ScrubTest(target, nullptr, 40.0f, 2));
  // A menu tool must hold the touch that began on it.
  Menu* tool = static_cast<Menu*>(icon);
  tool->SetPointerBits(0);
  EXPECT_FALSE(ScrubTest(target, tool, 40.0f, 2));
  tool->SetPointerBits(MENU_PTR_TOUCH_DOWN);
  EXPECT_TRUE(ScrubTest(target, tool, 40.0f, 2));
}

// A prop without an icon, or whose icon has no target, is deactivated with
// one error line naming it.
TEST_F(PropMechanicsTest, MissingIconOrTargetDeactivatesTheProp) {
  LogRecorder log;
  Actor* orphan = level.ById(4);
  touch.Frame(onProp[0], onProp[1], true);
  EXPECT_FALSE(DragPropInit(orphan));
  EXPECT_FALSE(orphan->IsActive());
  EXPECT_FALSE(ToolInit(orphan));
  Actor* noTarget = level.ById(5);
  EXPECT_FALSE(DragPropDrag(noTarget));
  EXPECT_FALSE(noTarget->IsActive());
  s32 errors = 0;
  for (const LogRecord& r : log.records()) errors += r.severity == 'E';
  EXPECT_EQ(3, errors);
}

// Pause stops the timeline (frame rate 0, play mode 0); restart runs it
// from time 0 at 60 frames a second.
TEST_F(PropMechanicsTest, TimelinePauseAndRestart) {
  REventTable* t = new REventTable(prop);
  REvent* e = t->SetEvent(EvtPos, prop, true);
  timelinetest::AddVec(e, 0, 0, 0, 0);
  timelinetest::AddVec(e, 60, 10, 0, 0);
  prop->SetTimeline(t);
  PauseTimeline(prop);
  EXPECT_EQ(0, t->fps);
  EXPECT_EQ(0, t->GetPlayMode());
  t->SetTime(30.0f, true, true);
  RestartTimeline(prop);
  EXPECT_EQ(60, t->fps);
  EXPECT_EQ(TIMELINE_RUNNING, prop->GetTimelineState());
  EXPECT_EQ(0.0f, e->time);
  prop->SetTimeline(nullptr);
  delete t;
  PauseTimeline(nullptr);
  RestartTimeline(level.ById(4));  // no timeline: nothing
}

// A turning prop's angle about one axis replaces that angle alone, and the
// world matrix follows: each axis in turn on a prop already turned about
// the other two.
TEST_F(PropMechanicsTest, EulerAngleByAxisTurnsAboutThatAxisOnly) {
  const f32 others[3] = {0.3f, -0.2f, 0.1f};
  for (s32 axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    for (s32 k = 0; k < 3; ++k) SetPropEulerAngle(prop, k, others[k]);
    SetPropEulerAngle(prop, axis, 0.7f);
    for (s32 k = 0; k < 3; ++k) EXPECT_NEAR(PropEulerAngle(prop, k), k == axis ? 0.7f : others[k], 1e-5f) << k;
    EXPECT_EQ(0, prop->GetTransform().flags & PIVOT_WORLD_VALID);
  }
}

// A stroke tested with a box (the target's screen box, and boxes cut through
// it) answers as the walk over every sample, each tested against the box,
// does: the samples the box lets the walk skip never hold the first hit.
// Strokes of every direction, from inside, beside and far from the target,
// long and short, with sample steps of 1 to 3.
TEST_F(PropMechanicsTest, MovementWithABoxAnswersAsTheWholeWalk) {
  s32 screenBox[4];
  ASSERT_TRUE(minigame::ScreenBox(target, screenBox));
  const s32 w = screenBox[2] - screenBox[0], h = screenBox[3] - screenBox[1];
  const s32 boxes[][4] = {{screenBox[0] - 1, screenBox[1] - 1, screenBox[2] + 1, screenBox[3] + 1},
                          {screenBox[0], screenBox[1], screenBox[0] + w / 3, screenBox[3]},
                          {screenBox[0], screenBox[1] + h / 2, screenBox[2], screenBox[1] + h / 2}};
  // The walk written out: every sample from the far end back, the box
  // first, the first hit ends it.
  const auto whole = [this](const s32 prev[2], const s32 cur[2], s32 length, s32 step, const s32 box[4]) {
    const f32 a = FastAtan2(static_cast<f32>(cur[1] - prev[1]), static_cast<f32>(cur[0] - prev[0]));
    const f32 c = std::cos(a), s = std::sin(a);
    for (s32 k = length; k > 0; k -= step) {
      const s32 p[2] = {prev[0] + static_cast<s32>(static_cast<f32>(k) * c),
                        prev[1] + static_cast<s32>(static_cast<f32>(k) * s)};
      if (p[0] < box[0] || p[0] > box[2] || p[1] < box[1] || p[1] > box[3]) continue;
      if (GameTouch::HitsPoint(target, p)) return true;
    }
    return false;
  };
  s32 hits = 0, strokes = 0;
  const s32 starts[][2] = {{onTarget[0], onTarget[1]},         {onTarget[0] - 25, onTarget[1]},
                           {onTarget[0] + 3, onTarget[1] + 30}, {onTarget[0] - 60, onTarget[1] - 7},
                           {between[0], between[1]},            {onTarget[0], onTarget[1] - 200}};
  for (const auto& start : starts) {
    for (int angle = 0; angle < 24; ++angle) {
      const f32 t = static_cast<f32>(angle) * 0.2618f;
      for (s32 length : {3, 17, 64, 100, 250}) {
        const s32 cur[2] = {start[0] + static_cast<s32>(std::cos(t) * 100.0f),
                            start[1] + static_cast<s32>(std::sin(t) * 100.0f)};
        for (s32 step = 1; step <= 3; ++step) {
          for (const auto& box : boxes) {
            const bool expected = whole(start, cur, length, step, box);
            ASSERT_EQ(expected, GameTouch::HitsAlongMovement(target, start, cur, length, step, box))
                << "from " << start[0] << "," << start[1] << " angle " << angle << " length " << length << " step "
                << step;
            hits += expected;
            ++strokes;
          }
        }
      }
    }
  }
  // The table holds both answers in number.
  EXPECT_GT(hits, strokes / 10);
  EXPECT_LT(hits, strokes - strokes / 10);
}

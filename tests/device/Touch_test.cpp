// The touch point from the mouse: centring, double taps, the touch-screen
// test, the motion sensor made from it, and the pads' one-frame lag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/device/PressScripts.h"
#include "tests/device/ScriptedKeys.h"

namespace {

// Scripted answers to the touch module's questions: a 640x480 screen.
struct FakeProcesses {
  static bool takesTouch;
  static bool idle;
  static bool TakesTouch() { return takesTouch; }
  static bool Idle() { return idle; }
  static void Size(s32 size[2]) {
    size[0] = 640;
    size[1] = 480;
  }
};
bool FakeProcesses::takesTouch = true;
bool FakeProcesses::idle = true;

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeProcesses::takesTouch = true;
    FakeProcesses::idle = true;
    static const TouchHooks kHooks = {FakeProcesses::TakesTouch, FakeProcesses::Idle, FakeProcesses::Size,
                                      FakeProcesses::Size};
    RTouch::SetHooks(&kHooks);
  }
  void TearDown() override {
    RMotion::DisableTilt();
    RMotion::DisableAcc();
  }

  // One host view frame at game time t with the cursor at (x, y).
  void Mouse(f32 t, s32 x, s32 y, bool down) {
    RTimer::gameTime = t;
    const s32 p[2] = {x, y};
    RTouch::UpdateFromMouse(p, down);
  }
  // A click (press frame, then release frame) at game time t.
  bool ClickIsDoubleTap(f32 t) {
    Mouse(t, 100, 100, true);
    const bool doubleTap = RTouch::IsDoubleTap();
    Mouse(t + 0.01f, 100, 100, false);
    return doubleTap;
  }

  KeyScope scope;  // starts input: RTouch::Init, RMotion::Init
};

TEST_F(TouchTest, CursorIsCentredWithYUp) {
  const struct {
    s32 x, y, tx, ty;
  } table[] = {{0, 0, -320, 240}, {320, 240, 0, 0}, {639, 479, 319, -239}, {-10, 600, -330, -360}};
  for (const auto& row : table) {
    Mouse(1.0f, row.x, row.y, false);
    RTouchPos pos;
    EXPECT_EQ(RTouch::GetPos(&pos), 1);
    EXPECT_EQ(pos.x, row.tx);
    EXPECT_EQ(pos.y, row.ty);
  }
  RTouchPos prev;
  RTouch::GetPrevPos(&prev);
  EXPECT_EQ(prev.x, 319);
  EXPECT_EQ(prev.y, -239);
}

TEST_F(TouchTest, NoPointBeforeTheFirstUpdate) {
  RTouchPos pos;
  RTouch::GetPos(&pos);
  EXPECT_FALSE(RTouch::IsValid(pos));
  EXPECT_EQ(RTouch::GetPickDistance(), 520093696.0f);
  RTouch::SetPickDistance(5.0f);
  Mouse(0.5f, 1, 1, false);
  EXPECT_EQ(RTouch::GetPickDistance(), 520093696.0f);
  RTouch::GetPos(&pos);
  EXPECT_TRUE(RTouch::IsValid(pos));
}

TEST_F(TouchTest, DoubleTapWithinThreeTenthsOfASecond) {
  // The first click after start: the last press time starts at 0.
  EXPECT_TRUE(ClickIsDoubleTap(0.25f));
  // Exactly 0.3 s later (0.55f - 0.25f is 0.3f exactly).
  EXPECT_TRUE(ClickIsDoubleTap(0.55f));
  // Every press restarts the interval.
  const struct {
    f32 t;
    bool doubleTap;
  } clicks[] = {{1.0f, false}, {1.25f, true}, {1.5f, true}, {2.5f, false}, {2.75f, true}, {3.2f, false}};
  for (const auto& c : clicks) EXPECT_EQ(ClickIsDoubleTap(c.t), c.doubleTap) << c.t;

  Input::Init(0x60800, 1);
  EXPECT_FALSE(ClickIsDoubleTap(0.4f));
}

TEST_F(TouchTest, PressReleaseAndHeldStates) {
  Mouse(5.0f, 10, 10, true);
  EXPECT_TRUE(RTouch::IsTouching());
  EXPECT_TRUE(RTouch::IsPressed());
  EXPECT_FALSE(RTouch::WasTouching());
  Mouse(5.1f, 10, 10, true);
  EXPECT_TRUE(RTouch::IsTouching());
  EXPECT_FALSE(RTouch::IsPressed());
  EXPECT_FALSE(RTouch::IsDoubleTap());  // only in the update of the press
  Mouse(5.2f, 10, 10, false);
  EXPECT_TRUE(RTouch::IsReleased());
  EXPECT_FALSE(RTouch::IsTouching());
}

// The host's press events against the once-a-frame samples of the button
// (the scripts of PressScripts.h).
TEST_F(TouchTest, APressToldBetweenSamplesIsShownOnceThenReleased) {
  std::vector<PressScript> table = SharedPressScripts();
  // The click that brings the window back is told while it is inactive.
  table.push_back({"told while the window is inactive, shown once it is back", "NXuu", "PR"});
  for (const PressScript& row : table) {
    SCOPED_TRACE(row.what);
    RTouch::Clear();
    f32 t = 10.0f;
    const std::string reads =
        RunPressScript(row.script, [] { RTouch::NotePress(); }, [&](char c, ScriptClock& clock, std::string& out) {
          t += 1.0f;  // no double taps
          clock.Step(17);
          Mouse(t, 100, 100, c == 'd');
          out += RTouch::IsPressed() ? 'P' : RTouch::IsReleased() ? 'R' : RTouch::IsTouching() ? 'H' : '-';
        });
    EXPECT_EQ(reads, row.reads);
  }
}

TEST_F(TouchTest, NoTouchDuringAProcessChangeOrOnTheOtherScreen) {
  const struct {
    const char* what;
    bool takesTouch, idle;
  } cases[] = {{"process change", true, false}, {"other screen", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcesses::takesTouch = c.takesTouch;
    FakeProcesses::idle = c.idle;
    Mouse(9.0f, 0, 0, false);
    Mouse(9.1f, 0, 0, true);
    EXPECT_FALSE(RTouch::IsTouching());
    EXPECT_FALSE(RTouch::IsPressed());
    EXPECT_FALSE(RTouch::IsDoubleTap());
    Mouse(9.2f, 0, 0, false);
    EXPECT_FALSE(RTouch::IsReleased());
    EXPECT_FALSE(RTouch::WasTouching());
    // Pointer mode: the position is still there.
    EXPECT_EQ(RTouch::GetX(), -320);
    EXPECT_EQ(RTouch::GetY(), 240);
  }
  FakeProcesses::takesTouch = FakeProcesses::idle = true;
  Mouse(9.3f, 0, 0, true);
  EXPECT_TRUE(RTouch::IsTouching());
}

TEST_F(TouchTest, TiltAndAccelerationFollowThePressedPoint) {
  const struct {
    s32 mx, my;  // cursor
    f32 tilt1, tilt2, acc0, acc1, acc2;
  } table[] = {
      {640, 240, 180.0f, 0.0f, -2.0f, 0.0f, 1.0f},   // right edge
      {320, 0, 0.0f, -90.0f, 0.0f, 2.0f, 0.0f},      // top edge
      {480, 360, 90.0f, 45.0f, -1.0f, -1.0f, 0.5f},  // x = 160, y = -120
  };
  RMotion::EnableTilt();
  RMotion::EnableAcc();
  for (const auto& row : table) {
    Mouse(20.0f, row.mx, row.my, true);
    RMotion::Update();
    f32 tilt[3], acc[3];
    RMotion::GetTilt(tilt);
    RMotion::GetAcc(acc);
    EXPECT_FLOAT_EQ(tilt[0], 0.0f);
    EXPECT_FLOAT_EQ(tilt[1], row.tilt1);
    EXPECT_FLOAT_EQ(tilt[2], row.tilt2);
    EXPECT_FLOAT_EQ(RMotion::GetTiltX(), row.tilt1);
    EXPECT_FLOAT_EQ(RMotion::GetTiltY(), row.tilt2);
    EXPECT_FLOAT_EQ(acc[0], row.acc0);
    EXPECT_FLOAT_EQ(acc[1], row.acc1);
    EXPECT_FLOAT_EQ(acc[2], row.acc2);
  }
  // Released: both back to zero at the next update.
  Mouse(21.0f, 640, 240, false);
  RMotion::Update();
  f32 tilt[3], acc[3];
  RMotion::GetTilt(tilt);
  RMotion::GetAcc(acc);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tilt[i], 0.0f);
    EXPECT_EQ(acc[i], 0.0f);
  }
  // A disabled sensor is left alone.
  RMotion::DisableAcc();
  Mouse(22.0f, 640, 240, true);
  RMotion::Update();
  RMotion::GetAcc(acc);
  EXPECT_EQ(acc[0], 0.0f);
  EXPECT_FLOAT_EQ(RMotion::GetTiltX(), 180.0f);
}

TEST_F(TouchTest, MotionInitAndSampleRates) {
  EXPECT_EQ(RMotion::GetTiltSampleRate(), 50u);  // Input::Init passes rate 0
  EXPECT_EQ(RMotion::GetAccSampleRate(), 50u);
  EXPECT_FALSE(RMotion::Init(RMotion::SENSOR_TILT, 7));
  EXPECT_EQ(RMotion::GetTiltSampleRate(), 7u);
  EXPECT_EQ(RMotion::GetAccSampleRate(), 50u);
  EXPECT_TRUE(RMotion::Init(0x08, 0));
  EXPECT_EQ(RMotion::GetMaxSampleRate(), 0x1F000000u);
}

TEST_F(TouchTest, PadsAndTiltSeeThePreviousFramesPoint) {
  RMotion::EnableTilt();
  // Frame 1: input first (no point yet), then the host's view frame.
  Input::UpdateAll();
  EXPECT_EQ(Input::Get(0)->current.x, 32767);
  Mouse(30.0f, 640, 240, true);
  EXPECT_FLOAT_EQ(RMotion::GetTiltX(), 0.0f);
  // Frame 2: the pad and the tilt take frame 1's point.
  Input::UpdateAll();
  EXPECT_EQ(Input::Get(0)->current.x, 320);
  EXPECT_EQ(Input::Get(0)->current.y, 0);
  EXPECT_FLOAT_EQ(RMotion::GetTiltX(), 180.0f);
}

TEST_F(TouchTest, LeftButtonComesFromTheKeyStateSource) {
  scope.keys.Press(KEY_LBUTTON);
  const s32 p[2] = {320, 240};
  RTouch::UpdateFromMouse(p);
  EXPECT_TRUE(RTouch::IsPressed());
  scope.keys.Release(KEY_LBUTTON);
  RTouch::UpdateFromMouse(p);
  EXPECT_TRUE(RTouch::IsReleased());
}

}  // namespace

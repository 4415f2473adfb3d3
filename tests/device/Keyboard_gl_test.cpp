// The system key-state source against a real X server: keys, mouse buttons
// and a lock pressed through the XTest extension reach the keyboard table
// and pad 0.
#include <gtest/gtest.h>
// Xlib after the test framework: its macros (None, Bool) clash with names there.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/KeyStateSource.h"
#include "engine/device/Keyboard.h"
#include "engine/device/Touch.h"

namespace {

class XKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // XOpenDisplay(nullptr) uses the DISPLAY environment variable; when no server answers, the
    // assertion ends SetUp, and so the test, at once.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display_, &event, &error, &major, &minor));
    // Passing null is expected to fall back to the X11 state source; the next assertion checks
    // that this source holds a display, so the tests read the same server the fake events reach.
    SetKeyStateSource(nullptr);
    ASSERT_TRUE(X11KeyStateSourceHasDisplay(GetKeyStateSource()));
    RTimer::frameTime = 1.0f / 60.0f;
    Input::Init(0x60800, 1);
  }
  void TearDown() override {
    Input::Shutdown();
    // TearDown runs even when SetUp failed at its first assertion, so display_ may still be null
    // here.
    if (display_) XCloseDisplay(display_);
  }

  void Key(KeySym sym, bool down) {
    // The keysym is turned into a keycode of the current keyboard map, and XSync waits until the
    // server has handled the fake event, so the next update already reads the new state.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void Button(unsigned int button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

  Display* display_ = nullptr;
};

TEST_F(XKeyboardTest, ZShowsAsButtonAOfPadZeroWithOneEdge) {
  // One update before the press sets a zero baseline, so the press later shows as a new edge.
  Input::UpdateAll();
  ASSERT_EQ(Input::Get(0)->current.buttons, 0u);
  Key(XK_z, true);
  int edges = 0;
  // Ten updates with Z held: buttons stays 0x0001 each time, but Pressed() reports bit 0x0001 only
  // on the first, so edges ends at 1.
  for (int frame = 0; frame < 10; ++frame) {
    Input::UpdateAll();
    EXPECT_EQ(Input::Get(0)->current.buttons, 0x0001u);
    if (Input::Get(0)->Pressed() & 0x0001) ++edges;
  }
  EXPECT_EQ(edges, 1);
  EXPECT_TRUE(RKEYBOARD::IsDown('Z'));
  Key(XK_z, false);
  Input::UpdateAll();
  EXPECT_EQ(Input::Get(0)->current.buttons, 0u);
  EXPECT_EQ(Input::Get(0)->Released(), 0x0001u);
}

TEST_F(XKeyboardTest, ModifiersArrowsAndFunctionKeys) {
  const struct {
    KeySym sym;
    s32 code;
  } table[] = {{XK_Shift_L, KEY_SHIFT},   {XK_Shift_R, KEY_SHIFT}, {XK_Control_R, KEY_CONTROL},
               {XK_Up, KEY_UP},           {XK_F2, KEY_F2},         {XK_Print, KEY_SNAPSHOT},
               {XK_BackSpace, KEY_BACK},  {XK_Return, KEY_RETURN}, {XK_5, '5'}};
  for (const auto& row : table) {
    // Keycode 0 means the keysym has no key on this map, so that row is skipped instead of
    // failing.
    if (XKeysymToKeycode(display_, row.sym) == 0) continue;  // not on this keyboard map
    SCOPED_TRACE(row.code);
    Key(row.sym, true);
    RKEYBOARD::Update();
    EXPECT_TRUE(RKEYBOARD::IsPressed(row.code));
    Key(row.sym, false);
    RKEYBOARD::Update();
    EXPECT_FALSE(RKEYBOARD::IsDown(row.code));
  }
}

TEST_F(XKeyboardTest, MouseButtonsAndTheTouchPoint) {
  // In X numbering button 1 is the left mouse button and 3 the right.
  Button(1, true);
  RKEYBOARD::Update();
  EXPECT_TRUE(RKEYBOARD::IsDown(KEY_LBUTTON));
  EXPECT_FALSE(RKEYBOARD::IsDown(KEY_RBUTTON));
  const s32 p[2] = {0, 0};
  RTouch::UpdateFromMouse(p);
  EXPECT_TRUE(RTouch::GetFlags() & RTouch::FLAG_PRESSED);
  Button(1, false);
  Button(3, true);
  RKEYBOARD::Update();
  EXPECT_FALSE(RKEYBOARD::IsDown(KEY_LBUTTON));
  EXPECT_TRUE(RKEYBOARD::IsDown(KEY_RBUTTON));
  Button(3, false);
  RTouch::UpdateFromMouse(p);
  // Both buttons are up by now, so the touch point no longer reads pressed.
  EXPECT_FALSE(RTouch::GetFlags() & RTouch::FLAG_PRESSED);
}

TEST_F(XKeyboardTest, CapsLockReadsHeldWhileTheLockIsOn) {
  if (XKeysymToKeycode(display_, XK_Caps_Lock) == 0) GTEST_SKIP() << "no Caps Lock key";
  // One press and release turns the lock on; KEY_CAPITAL then reads down although the key itself
  // is up.
  Key(XK_Caps_Lock, true);
  Key(XK_Caps_Lock, false);
  RKEYBOARD::Update();
  const bool lockOn = RKEYBOARD::IsDown(KEY_CAPITAL);
  // Toggle it back before judging, so that no other test sees the lock.
  Key(XK_Caps_Lock, true);
  Key(XK_Caps_Lock, false);
  RKEYBOARD::Update();
  EXPECT_TRUE(lockOn);
  EXPECT_FALSE(RKEYBOARD::IsDown(KEY_CAPITAL));
}

}  // namespace

// The player's mouse on the game's screen, the launcher as a process on a
// private X display (XSession): points of the 640 x 480 game screen mapped
// through the view's scale and offset to screen pixels, tapped and dragged
// through XTest, reach the game at those points. The Game library is the
// touch probe (tests/launcher/stub/TouchProbe), the real library whose game
// object logs each press and release it receives, on the boot data root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/LauncherSessionTest.h"
#include "tests/support/Spawn.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Touch {
  bool press = false;
  int x = 0, y = 0, width = 0, height = 0;
};

// The probe's lines in a log, in order.
std::vector<Touch> TouchesIn(const std::string& log) {
  std::vector<Touch> touches;
  const std::string tag = "Touch probe: ";
  for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
    char kind[16] = {};
    Touch t;
    if (std::sscanf(log.c_str() + at + tag.size(), "%15s at %d %d on %d x %d", kind, &t.x, &t.y, &t.width,
                    &t.height) == 5) {
      t.press = std::string(kind) == "press";
      touches.push_back(t);
    }
  }
  return touches;
}

// The key codes the probe logged pressed, in order.
std::vector<int> KeyPressesIn(const std::string& log) {
  std::vector<int> keys;
  const std::string tag = "Key probe: press ";
  for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1))
    keys.push_back(std::atoi(log.c_str() + at + tag.size()));
  return keys;
}

// The game screen's point that a touch names: the touch is in pixels of the
// drawn screen from its centre, y up; the drawn screen shows 640 x 480.
void GamePointOf(const Touch& t, double* gx, double* gy) {
  *gx = (t.x + t.width / 2.0) * 640.0 / t.width;
  *gy = (t.height / 2.0 - t.y) * 480.0 / t.height;
}

class GameMouseTest : public LauncherSessionTest {
 protected:
  void SetUp() override {
    LauncherSessionTest::SetUp();
    if (HasFatalFailure()) return;
    tmp.MakeDir("home");
    UseTouchProbeGame();
    if (HasFatalFailure()) return;
    std::vector<std::string> env = {"DISPLAY=" + session->Name(), "HOME=" + tmp.At("home"),
                                    "XDG_CONFIG_HOME=" + tmp.At("home/.config"), "ALSOFT_DRIVERS=null",
                                    "GDK_BACKEND"};
    if (frameMs > 0) env.push_back("DVK_TOUCH_PROBE_FRAME_MS=" + std::to_string(frameMs));
    ASSERT_TRUE(launcher.Start({DVK_LAUNCHER}, tmp.path, env, tmp.At("out.txt"), tmp.At("err.txt")));
    ASSERT_TRUE(session->WaitForFocus("Dorvelkin", 30000)) << tmp.ReadText("err.txt");
    // The window fills the screen ("-fullscreen"), then the title level runs.
    int screenW = 0, screenH = 0, w = 0, h = 0;
    ASSERT_TRUE(session->ScreenSize(&screenW, &screenH));
    for (int waited = 0; waited < 15000 && !(w == screenW && h == screenH); waited += 50) {
      ASSERT_TRUE(session->FocusedSize(&w, &h));
      Sleep(50);
    }
    Sleep(1500);
  }
  void TearDown() override {
    if (launcher.Running()) {
      session->SendKey("F4", {"Alt_L"});
      EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
    }
    launcher.Kill();
  }

  std::string GameLog() { return tmp.ReadText("home/DorvelkinSavegame/Game.log"); }
  // Waits for the probe's touches to reach count.
  std::vector<Touch> WaitForTouches(size_t count, int timeoutMs = 5000) {
    std::vector<Touch> touches = TouchesIn(GameLog());
    for (int waited = 0; waited < timeoutMs && touches.size() < count; waited += 20) {
      Sleep(20);
      touches = TouchesIn(GameLog());
    }
    return touches;
  }

  Spawned launcher;
  int frameMs = 0;  // the probe's least frame time (0: as fast as it runs)
};

// Frames of 400 ms, as a heavily loaded machine draws them.
class SlowFrameMouseTest : public GameMouseTest {
 protected:
  void SetUp() override {
    frameMs = 400;
    GameMouseTest::SetUp();
  }
};

TEST_F(GameMouseTest, TapsAndADragReachTheGameAtTheMappedPoints) {
  XSession::Rect view;
  ASSERT_TRUE(session->GameView("Dorvelkin", &view));
  // The view shows the whole 4:3 game screen, larger than 640 x 480 on this
  // display: the mapping has a scale to go through.
  EXPECT_GT(view.width, 640);
  EXPECT_NEAR(static_cast<double>(view.width) / view.height, 4.0 / 3.0, 0.01);

  struct Point {
    int x, y;
  };
  const Point taps[] = {{320, 240}, {40, 30}, {600, 450}, {100, 400}, {639, 0}};
  size_t seen = 0;
  for (const Point& p : taps) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    ASSERT_TRUE(session->TapGame("Dorvelkin", p.x, p.y));
    const std::vector<Touch> touches = WaitForTouches(seen + 2);
    ASSERT_GE(touches.size(), seen + 2) << GameLog();
    const Touch& press = touches[seen];
    const Touch& release = touches[seen + 1];
    seen += 2;
    EXPECT_TRUE(press.press);
    EXPECT_FALSE(release.press);
    // The drawn screen is the view the session found.
    EXPECT_EQ(press.width, view.width);
    EXPECT_EQ(press.height, view.height);
    double gx = 0, gy = 0;
    GamePointOf(press, &gx, &gy);
    EXPECT_NEAR(gx, p.x + 0.5, 1.0);
    EXPECT_NEAR(gy, p.y + 0.5, 1.0);
    GamePointOf(release, &gx, &gy);
    EXPECT_NEAR(gx, p.x + 0.5, 1.0);
    EXPECT_NEAR(gy, p.y + 0.5, 1.0);
  }

  // A drag: pressed at its start, released at its end.
  ASSERT_TRUE(session->DragGame("Dorvelkin", 80, 120, 520, 380));
  const std::vector<Touch> touches = WaitForTouches(seen + 2);
  ASSERT_GE(touches.size(), seen + 2) << GameLog();
  double gx = 0, gy = 0;
  ASSERT_TRUE(touches[seen].press);
  GamePointOf(touches[seen], &gx, &gy);
  EXPECT_NEAR(gx, 80.5, 1.0);
  EXPECT_NEAR(gy, 120.5, 1.0);
  ASSERT_FALSE(touches[seen + 1].press);
  GamePointOf(touches[seen + 1], &gx, &gy);
  EXPECT_NEAR(gx, 520.5, 1.0);
  EXPECT_NEAR(gy, 380.5, 1.0);

  ASSERT_TRUE(session->SendKey("F4", {"Alt_L"}));
  EXPECT_EQ(launcher.Wait(20000), 0) << tmp.ReadText("err.txt");
  EXPECT_EQ(GameLog().find("[E]: "), std::string::npos) << GameLog();
}

// Clicks shorter than a frame, pressed and released between two of the
// game's looks at the button: each reaches the game as a press, then a
// release, at its point (a tap lost so made the title's Quit go unanswered).
TEST_F(SlowFrameMouseTest, ClicksShorterThanAFrameReachTheGame) {
  XSession::Rect view;
  ASSERT_TRUE(session->GameView("Dorvelkin", &view));
  const int points[][2] = {{320, 240}, {100, 400}, {600, 60}};
  size_t seen = 0;
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
    int sx = 0, sy = 0;
    XSession::MapGamePoint(view, p[0], p[1], &sx, &sy);
    ASSERT_TRUE(session->MoveMouse(sx, sy));
    Sleep(900);  // two frames with the pointer there
    ASSERT_TRUE(session->PressMouse());
    Sleep(20);
    ASSERT_TRUE(session->ReleaseMouse());
    const std::vector<Touch> touches = WaitForTouches(seen + 2);
    ASSERT_GE(touches.size(), seen + 2) << GameLog();
    EXPECT_TRUE(touches[seen].press);
    EXPECT_FALSE(touches[seen + 1].press);
    double gx = 0, gy = 0;
    GamePointOf(touches[seen], &gx, &gy);
    EXPECT_NEAR(gx, p[0] + 0.5, 1.0);
    EXPECT_NEAR(gy, p[1] + 0.5, 1.0);
    seen += 2;
  }
  EXPECT_EQ(TouchesIn(GameLog()).size(), seen) << GameLog();
}

// Key presses shorter than a frame, pressed and released between two of the
// game's looks at the key table: each reaches the game as one press (a lost
// Return left the straps unanswered; a lost Escape kept a mini-game open).
TEST_F(SlowFrameMouseTest, KeyPressesShorterThanAFrameReachTheGame) {
  const struct {
    const char* key;
    int code;
  } keys[] = {{"Return", 13}, {"Escape", 27}, {"BackSpace", 8}, {"Left", 314}, {"Up", 315}, {"Return", 13}};
  size_t seen = 0;
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    Sleep(900);  // two frames with every key up
    ASSERT_TRUE(session->SendKey(k.key, {}, 20));
    std::vector<int> presses = KeyPressesIn(GameLog());
    for (int waited = 0; waited < 5000 && presses.size() <= seen; waited += 20) {
      Sleep(20);
      presses = KeyPressesIn(GameLog());
    }
    ASSERT_GT(presses.size(), seen) << GameLog();
    EXPECT_EQ(presses[seen], k.code);
    ++seen;
  }
  Sleep(900);
  // Each once: a press both sampled and told is not shown twice.
  EXPECT_EQ(KeyPressesIn(GameLog()).size(), seen) << GameLog();
}

}  // namespace

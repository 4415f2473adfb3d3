// The player's mouse on the game's screen, the launcher as a process on a
// private X display (XSession): points of the 640 x 480 game screen mapped
// through the view's scale and offset to screen pixels, tapped and dragged
// through XTest, reach the game at those points. The Game library is the
// touch probe (tests/launcher/stub/TouchProbe), the real library whose game
// object logs each press and release it receives, on the boot data root.
#include <dirent.h>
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

// The probe's "keys read" lines in a log: the frames that have begun.
size_t FrameLooksIn(const std::string& log) {
  size_t count = 0;
  const std::string tag = "Frame probe: keys read";
  for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) ++count;
  return count;
}

// The finished files in a folder (the shots; not a temporary one being
// written).
size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++count;
    ::closedir(d);
  }
  return count;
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
    if (eventMs > 0) env.push_back("DVK_TOUCH_PROBE_EVENT_MS=" + std::to_string(eventMs));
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
  // Waits for the probe's key presses to reach count.
  std::vector<int> WaitForKeyPresses(size_t count, int timeoutMs = 5000) {
    std::vector<int> presses = KeyPressesIn(GameLog());
    for (int waited = 0; waited < timeoutMs && presses.size() < count; waited += 20) {
      Sleep(20);
      presses = KeyPressesIn(GameLog());
    }
    return presses;
  }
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
  int eventMs = 0;  // the time each key event takes (0: as fast as it runs)
};

// Frames of 400 ms, as a heavily loaded machine draws them.
constexpr int kFrameMs = 400;

class SlowFrameMouseTest : public GameMouseTest {
 protected:
  void SetUp() override {
    frameMs = kFrameMs;
    GameMouseTest::SetUp();
  }
};

// Slow frames, and key events slow to handle (as a loaded machine's): the
// toolkit hands on one event between two frames, so a key's event comes
// frames after the frames that read the key down.
class SlowEventTest : public GameMouseTest {
 protected:
  void SetUp() override {
    frameMs = kFrameMs;
    eventMs = 60;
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

  // Shift (a key the table never repeats) held across several frames: one
  // press, though the frames look at it down again and again and the
  // toolkit's own repeats come as events.
  Sleep(900);
  ASSERT_TRUE(session->SendKey("Shift_L", {}, 1700));
  std::vector<int> presses = WaitForKeyPresses(seen + 1);
  ASSERT_GT(presses.size(), seen) << GameLog();
  EXPECT_EQ(presses[seen], 306);
  ++seen;

  // Return pressed just before a frame's look at the keys, at several
  // distances from it: the look sees some of them down before their events
  // come, others come as events first; each press reaches the game once.
  for (const int early : {60, 30, 15, 5, 0, -10}) {
    SCOPED_TRACE(early);
    Sleep(900);
    const size_t frames = FrameLooksIn(GameLog());
    for (int waited = 0; waited < 5000 && FrameLooksIn(GameLog()) == frames; waited += 2) Sleep(2);
    Sleep(kFrameMs - early);
    ASSERT_TRUE(session->SendKey("Return", {}, 40));
    presses = WaitForKeyPresses(seen + 1);
    ASSERT_GT(presses.size(), seen) << GameLog();
    EXPECT_EQ(presses[seen], 13);
    ++seen;
  }

  Sleep(1300);
  // Each once: a press both sampled and told is not shown twice, however
  // late its event comes.
  EXPECT_EQ(KeyPressesIn(GameLog()).size(), seen) << GameLog();
}

// Print takes one shot a press, whether its press is shorter than a frame,
// longer or pressed just before a frame's look at the keys (the host's own
// key: a picture too many is a file too many). Not held across two looks:
// a held key repeats.
TEST_F(SlowFrameMouseTest, EachPrintPressTakesOneShot) {
  const std::string shots = tmp.At("Data/+shot");
  struct Press {
    int holdMs;
    int early;  // ms before a frame's look, or -1: not timed
  };
  const Press presses[] = {{20, -1}, {150, -1}, {40, 30}, {40, 5}, {40, 0}};
  size_t count = 0;
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << p.holdMs << " ms, " << p.early << " ms before a look");
    Sleep(900);
    if (p.early >= 0) {
      const size_t frames = FrameLooksIn(GameLog());
      for (int waited = 0; waited < 5000 && FrameLooksIn(GameLog()) == frames; waited += 2) Sleep(2);
      Sleep(kFrameMs - p.early);
    }
    ASSERT_TRUE(session->SendKey("Print", {}, p.holdMs));
    ++count;
    for (int waited = 0; waited < 5000 && FilesIn(shots) < count; waited += 20) Sleep(20);
    ASSERT_EQ(FilesIn(shots), count) << GameLog();
    Sleep(1300);  // three frames more: no second shot
    EXPECT_EQ(FilesIn(shots), count) << GameLog();
  }
}

// Presses the frames read down whose events come many frames later, behind
// taps of a key the game does not take: each reaches the game once, and
// Print takes one shot (the late event of a press already shown is not a
// second press).
TEST_F(SlowEventTest, KeyEventsComingFramesLateAreNotShownAgain) {
  const std::string shots = tmp.At("Data/+shot");
  const auto tapsAhead = [this] {
    for (int tap = 0; tap < 4; ++tap)
      if (!session->SendKey("a", {}, 5)) return false;
    return true;
  };
  size_t seen = 0, taken = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Shift never repeats: held across several frames, one press.
    ASSERT_TRUE(tapsAhead());
    ASSERT_TRUE(session->SendKey("Shift_L", {}, 1500));
    std::vector<int> presses = WaitForKeyPresses(seen + 1, 20000);
    ASSERT_GT(presses.size(), seen) << GameLog();
    EXPECT_EQ(presses[seen], 306);
    ++seen;
    // Held less than a frame, so that no frame reads it held twice (a held
    // key repeats).
    ASSERT_TRUE(tapsAhead());
    ASSERT_TRUE(session->SendKey("Print", {}, 380));
    ++taken;
    for (int waited = 0; waited < 20000 && FilesIn(shots) < taken; waited += 20) Sleep(20);
    ASSERT_EQ(FilesIn(shots), taken) << GameLog();
    ASSERT_TRUE(tapsAhead());
    ASSERT_TRUE(session->SendKey("Return", {}, 380));
    presses = WaitForKeyPresses(seen + 1, 20000);
    ASSERT_GT(presses.size(), seen) << GameLog();
    EXPECT_EQ(presses[seen], 13);
    ++seen;
  }
  // Every event handed on: the frames go on for as long as the events
  // sent could take.
  Sleep(8000);
  EXPECT_EQ(KeyPressesIn(GameLog()).size(), seen) << GameLog();
  EXPECT_EQ(FilesIn(shots), taken) << GameLog();
}

}  // namespace

#pragma once
// The game toured as a player tours it: the launcher started as a process
// (as scripts/run.sh starts it, with start-up words of the test's) on a
// folder whose Data/ holds the build's data root (its entries linked, the
// texts copied, since the game writes there), with a fresh HOME, on a private
// X display with a window manager. Taps, presses held and drags go through
// XTest to points of the game's 640 x 480 screen given from its middle, y up
// (as the levels place their menus and props).
//
// Every wait reads Game.log for a line with a deadline, never a fixed time
// of the game: a loaded machine plays slower, not differently. What the game
// was doing when a wait ran out (its log's last lines) goes into the failure.
// The pictures (the game's own screenshot key, Print) and the run's log are
// kept in build/test-output/<folder>/.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/LauncherSessionTest.h"
#include "tests/launcher/ScreenPicture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

namespace tour {

using game_session::CopyTree;
using game_session::kTitle;
using game_session::LinesFrom;
using game_session::Sleep;

class TourGame : public GameSessionTest {
 public:
  // The pictures and the log go to build/test-output/<folder>/<name>, made
  // afresh.
  void KeepIn(const std::string& folder, const std::string& name) {
    ::mkdir(DVK_TEST_OUTPUT_DIR, 0755);
    const std::string top = std::string(DVK_TEST_OUTPUT_DIR) + "/" + folder;
    ::mkdir(top.c_str(), 0755);
    out = top + "/" + name;
    TempDir::Remove(out);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0) << out;
  }
  void TearDown() override {
    if (launcher.Running()) launcher.Kill();
    if (!out.empty()) KeepLogIn(out);
  }

  // Starts the launcher with the start-up words and waits for its focused,
  // full-screen window.
  void StartGame(const std::vector<std::string>& words) {
    ASSERT_NO_FATAL_FAILURE(StartLauncher(words, 60000, 30000));
    ASSERT_TRUE(session->GameView(kTitle, &view));
  }

  std::string LogTail(size_t lines = 30) { return LogTailOf(lines); }
  ::testing::AssertionResult WaitLevel(const std::string& level, int timeoutMs = 60000) {
    return WaitLevelFrom(level, timeoutMs);
  }

  // The X screen's point of a point of the game's screen (from its middle,
  // y up).
  void ToScreen(int x, int y, int* sx, int* sy) { XSession::MapGamePoint(view, 320 + x, 240 - y, sx, sy); }
  // The pointer on the point, the button held there for holdMs, let go.
  bool Tap(int x, int y, int holdMs = 120) {
    int sx = 0, sy = 0;
    ToScreen(x, y, &sx, &sy);
    return PressAt(sx, sy, 60, holdMs, 120);
  }
  // Two short presses whose starts are about 150 ms apart (the game takes
  // presses beginning less than 0.3 s apart as a double tap).
  bool DoubleTap(int x, int y) {
    int sx = 0, sy = 0;
    ToScreen(x, y, &sx, &sy);
    return DoublePressAt(sx, sy, 100, 70, 200);
  }
  // Held at the first point, moved to the second in steps of stepMs each,
  // let go there unless keep.
  bool Drag(int x0, int y0, int x1, int y1, int steps = 8, int stepMs = 40, bool keep = false) {
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    ToScreen(x0, y0, &sx0, &sy0);
    ToScreen(x1, y1, &sx1, &sy1);
    return DragAcross(sx0, sy0, sx1, sy1, steps, 60, 100, stepMs, 80, keep);
  }
  // The pointer moved while the button stays as it is.
  bool MoveTo(int x, int y) {
    int sx = 0, sy = 0;
    ToScreen(x, y, &sx, &sy);
    return session->MoveMouse(sx, sy);
  }
  bool Press() { return session->PressMouse(); }
  bool Release() { return session->ReleaseMouse(); }

  // The step's picture: Print until a new file is in the screenshot folder;
  // copied as NN_<step>.jpg, it decodes and is not one colour. A picture
  // taken while the screen still fades in (all black) is taken again, for
  // ten seconds at most.
  void Shot(const std::string& step) {
    SCOPED_TRACE("picture " + step);
    std::string bytes;
    Picture picture;
    for (int take = 0; take < 10; ++take) {
      ASSERT_NO_FATAL_FAILURE(TakePicture(&bytes, &picture));
      if (Distinct(Samples(picture)) > 1) break;
      Sleep(1000);
    }
    char name[160];
    std::snprintf(name, sizeof name, "%02d_%s.jpg", ++shots_, step.c_str());
    ASSERT_TRUE(WriteText(out + "/" + name, bytes));
    EXPECT_GT(Distinct(Samples(picture)), 1) << name << " is blank";
  }
  void TakePicture(std::string* bytes, Picture* picture) {
    const std::string shots = tmp.At("Data/+shot");
    // The pictures written whole (one being written has a hidden name).
    const auto pictures = [&shots] {
      std::vector<std::string> names;
      for (const std::string& name : FolderNames(shots))
        if (!name.empty() && name[0] != '.') names.push_back(name);
      return names;
    };
    const std::vector<std::string> before = pictures();
    std::vector<std::string> now = before;
    for (int press = 0; press < 5 && now.size() == before.size(); ++press) {
      ASSERT_TRUE(session->SendKey("Print", {}, 150));
      for (int waited = 0; waited < 4000 && now.size() == before.size(); waited += 50) {
        Sleep(50);
        now = pictures();
      }
    }
    std::string newest;
    for (const std::string& name : now)
      if (std::find(before.begin(), before.end(), name) == before.end()) newest = name;
    ASSERT_FALSE(newest.empty()) << "no screenshot came";
    // Written whole: it decodes.
    for (int waited = 0; waited < 5000; waited += 100) {
      *bytes = ReadAll(shots + "/" + newest);
      if (DecodeJpeg(*bytes, *picture)) break;
      Sleep(100);
    }
    ASSERT_TRUE(picture->pixels) << newest << " does not decode";
  }

  // The box (game points: left, bottom, right, top) of what changed on the
  // game's screen within gapMs: a thing that moves, with the places it
  // covered then and now. False when nothing changed or no picture came.
  bool Changed(int gapMs, int box[4]) {
    std::vector<uint32_t> a, b;
    if (!session->Capture(view, &a)) return false;
    Sleep(gapMs);
    if (!session->Capture(view, &b) || a.size() != b.size()) return false;
    int x0 = view.width, y0 = view.height, x1 = -1, y1 = -1;
    for (int y = 0; y < view.height; y += 2)
      for (int x = 0; x < view.width; x += 2) {
        const uint32_t p = a[static_cast<size_t>(y) * view.width + x], q = b[static_cast<size_t>(y) * view.width + x];
        const int d = std::abs(static_cast<int>(p >> 16) - static_cast<int>(q >> 16)) +
                      std::abs(static_cast<int>(p >> 8 & 255) - static_cast<int>(q >> 8 & 255)) +
                      std::abs(static_cast<int>(p & 255) - static_cast<int>(q & 255));
        if (d < 60) continue;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    if (x1 < 0) return false;
    GamePoint(view.x + x0, view.y + y1, &box[0], &box[1]);
    GamePoint(view.x + x1, view.y + y0, &box[2], &box[3]);
    return true;
  }
  // The game point (from the middle, y up) an X screen pixel shows.
  void GamePoint(int sx, int sy, int* x, int* y) {
    const double scale = std::min(view.width / 640.0, view.height / 480.0);
    *x = static_cast<int>((sx - view.x - (view.width - 640 * scale) / 2) / scale) - 320;
    *y = 240 - static_cast<int>((sy - view.y - (view.height - 480 * scale) / 2) / scale);
  }

  XSession::Rect view;
  std::string out;
  int shots_ = 0;
};

}  // namespace tour

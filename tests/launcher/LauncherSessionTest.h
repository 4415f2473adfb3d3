#pragma once
// The base of the launcher's display tests: one private X display with a
// window manager (XSession) for each test suite, and a temporary folder with
// "Data" for each test. A test fails at once when the display could not be
// made.
//
// GameSessionTest, on it, plays the real game as a player does: the launcher
// started as a process on a folder whose Data/ holds the build's data root
// (its entries linked, the texts copied, since the game writes there), with
// a fresh HOME; its Game.log read for lines with a deadline; the pointer
// pressed, moved and let go through XTest at points of the X screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FullDisk.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

class LauncherSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = new XSession; }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(session->Ok()) << session->Error();
    tmp.MakeDir("Data");
  }

  // "Data" as the touch probe's game (tests/launcher/stub/TouchProbe): the
  // probe as Game.so, on the boot data root's pak, parameters and languages.
  void UseTouchProbeGame() {
    ASSERT_EQ(::symlink(DVK_TOUCH_PROBE, tmp.At("Data/Game.so").c_str()), 0);
    for (const char* name : {"Game.pak", "params+.bin", "languages"}) {
      const std::string from = std::string(DVK_FIXTURE_DIR) + "/bootgame/" + name;  // the boot game's root
      ASSERT_EQ(::symlink(from.c_str(), tmp.At(std::string("Data/") + name).c_str()), 0) << from;
    }
  }

  inline static XSession* session = nullptr;
  TempDir tmp;
};

namespace game_session {

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A copy of a folder's tree (files and folders; links followed).
inline bool CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return WriteText(to, ReadAll(from));
  if (::mkdir(to.c_str(), 0755) != 0) return false;
  for (const std::string& name : FolderNames(from))
    if (!CopyTree(from + "/" + name, to + "/" + name)) return false;
  return true;
}

// The log's whole lines from the offset on.
inline std::vector<std::string> LinesFrom(const std::string& log, size_t from) {
  std::vector<std::string> out;
  size_t start = std::min(from, log.size());
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    if (end == std::string::npos) break;  // a line still being written
    out.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

constexpr char kTitle[] = "Dorvelkin";

}  // namespace game_session

class GameSessionTest : public LauncherSessionTest {
 public:
  // A fresh HOME and the data root as the game's: the build's entries
  // linked, the texts copied (the game writes the text store there), the
  // screenshots the game's own.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LauncherSessionTest::SetUp());
    tmp.MakeDir("home");
    const std::string data = DVK_BOOT_DATA;
    for (const std::string& name : FolderNames(data)) {
      if (name == "+shot") continue;
      if (name == "languages") {
        ASSERT_TRUE(game_session::CopyTree(data + "/" + name, tmp.At("Data/" + name))) << name;
      } else {
        ASSERT_EQ(::symlink((data + "/" + name).c_str(), tmp.At("Data/" + name).c_str()), 0) << name;
      }
    }
  }

  // Starts the launcher with the words after it and waits, each within its
  // time, for its focused window and for that window to fill the screen.
  void StartLauncher(const std::vector<std::string>& words, int focusMs, int fullMs) {
    std::vector<std::string> argv = {DVK_LAUNCHER};
    argv.insert(argv.end(), words.begin(), words.end());
    ASSERT_TRUE(launcher.Start(argv, tmp.path,
                               {"DISPLAY=" + session->Name(), "HOME=" + tmp.At("home"),
                                "XDG_CONFIG_HOME=" + tmp.At("home/.config"), "ALSOFT_DRIVERS=null", "GDK_BACKEND"},
                               tmp.At("out.txt"), tmp.At("err.txt")));
    ASSERT_TRUE(session->WaitForFocus(game_session::kTitle, focusMs)) << tmp.ReadText("err.txt");
    int screenW = 0, screenH = 0, w = 0, h = 0;
    ASSERT_TRUE(session->ScreenSize(&screenW, &screenH));
    for (int waited = 0; waited < fullMs && !(w == screenW && h == screenH); waited += 50) {
      game_session::Sleep(50);
      if (!session->FocusedSize(&w, &h)) w = h = 0;
    }
    ASSERT_EQ(w, screenW);
    ASSERT_EQ(h, screenH);
  }

  std::string GameLog() { return tmp.ReadText("home/DorvelkinSavegame/Game.log"); }
  // What the game was doing when a wait ran out: its log's last lines and
  // whether it still runs.
  std::string LogTailOf(size_t lines) {
    const std::string log = GameLog();
    size_t at = log.size();
    for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = log.rfind('\n', at - 1);
    const size_t from = at == std::string::npos ? 0 : at + 1;
    return std::string(launcher.Running() ? "the game still runs" : "the game has ended") + "; its log ends:\n" +
           log.substr(from);
  }
  // This run's log and standard error, into the folder.
  void KeepLogIn(const std::string& folder) {
    WriteText(folder + "/Game.log", GameLog());
    WriteText(folder + "/err.txt", tmp.ReadText("err.txt"));
  }

  // Waits for a log line holding the text after the offset; the offset past
  // that line (npos after the deadline or when the game ended).
  size_t WaitLog(const std::string& text, size_t from, int timeoutMs = 30000) {
    for (int waited = 0;; waited += 50) {
      const std::string log = GameLog();
      const size_t at = log.find(text, from);
      if (at != std::string::npos && log.find('\n', at) != std::string::npos) return log.find('\n', at) + 1;
      if (waited >= timeoutMs || !launcher.Running()) return std::string::npos;
      game_session::Sleep(50);
    }
  }
  // The whole lines after the offset holding the text.
  std::vector<std::string> LinesWith(const std::string& text, size_t from) {
    std::vector<std::string> found;
    for (const std::string& line : game_session::LinesFrom(GameLog(), from))
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  // Waits for the game to go to the level and finish the change: the mark
  // is moved past it, the level's start kept in levelFrom.
  ::testing::AssertionResult WaitLevelFrom(const std::string& level, int timeoutMs) {
    const size_t went = WaitLog("Go2Level: <" + level + ">", mark, timeoutMs);
    if (went == std::string::npos)
      return ::testing::AssertionFailure() << "no \"Go2Level: <" << level << ">\" within " << timeoutMs << " ms; "
                                           << LogTailOf(logTailLines);
    const size_t shown = WaitLog("screen change finished", went, timeoutMs);
    if (shown == std::string::npos)
      return ::testing::AssertionFailure() << "<" << level << ">: no \"screen change finished\"; "
                                           << LogTailOf(logTailLines);
    levelFrom = went;
    mark = shown;
    return ::testing::AssertionSuccess();
  }

  // Taps at the game's point (tap: the test's own tap) until the game goes
  // to a level, preferably the one named: a tap that came while the screen
  // was still fading in is not taken, so one the game did not answer within
  // five seconds is given again (three at most). The caller then waits for
  // the level in its own way.
  template <typename Tap>
  ::testing::AssertionResult TapUntilLevelChange(Tap tap, int x, int y, const std::string& level) {
    for (int tries = 0; tries < 3; ++tries) {
      if (!tap(x, y)) return ::testing::AssertionFailure() << "no game view to tap";
      if (WaitLog("Go2Level: <" + level + ">", mark, 5000) != std::string::npos ||
          WaitLog("Go2Level: <", mark, 0) != std::string::npos)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "three taps at (" << x << ", " << y << ") did not reach <" << level
                                         << ">; " << LogTailOf(logTailLines);
  }

  // The pointer resting on the X screen's point for restMs, the button held
  // there for holdMs, let go, then afterMs.
  bool PressAt(int sx, int sy, int restMs, int holdMs, int afterMs) {
    if (!session->MoveMouse(sx, sy)) return false;
    game_session::Sleep(restMs);
    if (!session->PressMouse()) return false;
    game_session::Sleep(holdMs);
    const bool ok = session->ReleaseMouse();
    game_session::Sleep(afterMs);
    return ok;
  }
  // Two short presses there (pressMs down, pressMs up each) after resting
  // restMs, then afterMs.
  bool DoublePressAt(int sx, int sy, int restMs, int pressMs, int afterMs) {
    if (!session->MoveMouse(sx, sy)) return false;
    game_session::Sleep(restMs);
    for (int press = 0; press < 2; ++press) {
      if (!session->PressMouse()) return false;
      game_session::Sleep(pressMs);
      if (!session->ReleaseMouse()) return false;
      game_session::Sleep(pressMs);
    }
    game_session::Sleep(afterMs);
    return true;
  }
  // Held at the first X point (after restMs, for holdMs), moved to the
  // second in steps of stepMs each, let go there after endMs unless keep.
  bool DragAcross(int sx0, int sy0, int sx1, int sy1, int steps, int restMs, int holdMs, int stepMs, int endMs,
                  bool keep) {
    if (!session->MoveMouse(sx0, sy0)) return false;
    game_session::Sleep(restMs);
    if (!session->PressMouse()) return false;
    game_session::Sleep(holdMs);
    for (int i = 1; i <= steps; ++i) {
      if (!session->MoveMouse(sx0 + (sx1 - sx0) * i / steps, sy0 + (sy1 - sy0) * i / steps)) return false;
      game_session::Sleep(stepMs);
    }
    game_session::Sleep(endMs);
    return keep || session->ReleaseMouse();
  }

  Spawned launcher;
  // How many of the log's last lines a failure shows.
  size_t logTailLines = 30;
  size_t mark = 0;
  // Where the last level waited for began (its "Go2Level" line's end).
  size_t levelFrom = 0;
};

// The mini-games toured by a player's taps and drags alone, on the real
// launcher (TourGame.h): each started with the start-up words "-up <level>
// -phase <n>", as a player reaches it from its room's menu, played by what
// its screen shows, one row of the table a mini-game. The advice the game
// shows is read back from Game.log ("mini-game <level>: advice "..."" each
// time it changes) and the row's steps wait on it; the mini-game ends with
// its result line ("mini-game <level>: success, advice "...""), the screen's
// pictures at its start and its end are kept in
// build/test-output/minigames/<row>/, and a tap goes back to the room.
// A step that the screen does not lead to fails naming the step, the
// advice it waited for, the advice shown so far and the log's end.
//
// A row the tour cannot play by following the screen yet is skipped with
// the step that stops it.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/tour/TourGame.h"

namespace {

using tour::Sleep;

class MiniGameTour;

struct Row {
  const char* name;   // the row's folder of pictures
  const char* level;  // the mini-game's level
  int phase;          // the baby's phase
  // The row's play, from the first advice on; empty: the reason it is
  // skipped is in skipped.
  std::function<void(MiniGameTour&)> play;
  const char* skipped = nullptr;
};

class MiniGameTour : public tour::TourGame, public ::testing::WithParamInterface<Row> {
 public:
  // The step the play is at, for the failures.
  void Doing(const std::string& what) {
    step_ = what;
    std::printf("tour %s: %s\n", level_.c_str(), what.c_str());
  }
  // Waits for the advice that begins with the text (shown after the mark);
  // moves the mark past it.
  ::testing::AssertionResult Advice(const std::string& text, int timeoutMs = 30000) {
    const std::string line = "mini-game " + level_ + ": advice \"" + text;
    const size_t at = WaitLog(line, mark, timeoutMs);
    if (at == std::string::npos) return Stuck("the advice \"" + text + "\" did not come within " +
                                              std::to_string(timeoutMs) + " ms");
    mark = at;
    return ::testing::AssertionSuccess();
  }
  // Whether the advice beginning with the text was shown after the mark
  // (no wait).
  bool Shown(const std::string& text) {
    return !LinesWith("mini-game " + level_ + ": advice \"" + text, mark).empty();
  }
  bool Ended() { return !LinesWith("mini-game " + level_ + ": success", 0).empty() ||
                        !LinesWith("mini-game " + level_ + ": failure", 0).empty(); }
  ::testing::AssertionResult Stuck(const std::string& why) {
    std::string shown;
    for (const std::string& line : LinesWith("mini-game " + level_ + ": ", 0)) shown += "  " + line + "\n";
    return ::testing::AssertionFailure() << "step \"" << step_ << "\": " << why << "; the mini-game's lines:\n"
                                         << shown << LogTail();
  }

  std::string level_;
  std::string step_ = "start";
};

// The quick action: the baby slides sideways; seen moving, it is held and
// pulled back past where it started.
void PlayQuickAction(MiniGameTour& t) {
  t.Doing("see the baby slide");
  int a[4], b[4];
  ASSERT_TRUE(t.Changed(250, a)) << t.Stuck("nothing moves on the screen");
  ASSERT_TRUE(t.Changed(250, b)) << t.Stuck("nothing moves on the screen");
  const int x = (b[0] + b[2]) / 2, y = (b[1] + b[3]) / 2;
  const int away = x > (a[0] + a[2]) / 2 ? 1 : -1;
  std::printf("tour: the baby at %d %d, sliding %s\n", x, y, away > 0 ? "right" : "left");
  t.Doing("hold the baby and pull it back");
  // Held a little ahead of where it was last seen, pulled back 200 points.
  ASSERT_TRUE(t.Drag(x + away * 10, y, x - away * 190, y, 40, 30));
}

const Row kRows[] = {
    {"quick-action", "MgQA_Romper01", 0, PlayQuickAction},
};

TEST_P(MiniGameTour, FinishedByTapsFollowingTheScreen) {
  const Row& row = GetParam();
  if (!row.play) GTEST_SKIP() << row.skipped;
  level_ = row.level;
  ASSERT_NO_FATAL_FAILURE(KeepIn("minigames", row.name));
  ASSERT_NO_FATAL_FAILURE(StartGame({"-up", row.level, "-phase", std::to_string(row.phase)}));
  ASSERT_TRUE(WaitLevel(row.level));
  ASSERT_NO_FATAL_FAILURE(Shot("start"));
  ASSERT_NO_FATAL_FAILURE(row.play(*this));
  Doing("the result");
  const size_t success = WaitLog("mini-game " + level_ + ": success", 0, 30000);
  ASSERT_NE(success, std::string::npos) << Stuck("no success line");
  ASSERT_NO_FATAL_FAILURE(Shot("end"));
  Doing("back to the room");
  for (int tap = 0; tap < 3 && WaitLog("Go2Level: <Room_", mark, 0) == std::string::npos; ++tap) {
    ASSERT_TRUE(Tap(0, -100));
    WaitLog("Go2Level: <Room_", mark, 5000);
  }
  EXPECT_NE(WaitLog("Go2Level: <Room_", mark, 0), std::string::npos) << Stuck("the ending tap did not go back");
}

INSTANTIATE_TEST_SUITE_P(Tour, MiniGameTour, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace

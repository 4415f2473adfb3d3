// The mini-games toured by a player's taps and drags alone, on the real
// launcher (TourGame.h): each started with the start-up words "-up <level>
// -phase <n>", as a player reaches it from its room's menu (one that needs a
// toy placed in the room started in the room, "-up <room>", and reached by
// buying the toy in the shop, placing it and the room menu), played by what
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
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  // The row's play, from the first advice on; with skipped, the reason the
  // row is skipped (a play given then runs when DVK_TOUR_ALL is set).
  std::function<void(MiniGameTour&)> play;
  const char* skipped = nullptr;
  // A mini-game that needs a thing the player buys and places first: the
  // room the game starts in and the player's way from it to the level
  // (ending on the level); none: the game starts on the level.
  const char* room = nullptr;
  std::function<void(MiniGameTour&)> reach = nullptr;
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

  // Taps until the game goes to the level (given again when not answered),
  // then waits for it and its first frames (a tap at once may come before
  // the new screen takes touch).
  ::testing::AssertionResult TapTo(int x, int y, const std::string& level) {
    const ::testing::AssertionResult went =
        TapUntilLevelChange([this](int tx, int ty) { return Tap(tx, ty); }, x, y, level);
    if (!went) return ::testing::AssertionFailure() << "step \"" << step_ << "\": " << went.message();
    const ::testing::AssertionResult shown = WaitLevel(level);
    if (shown) Sleep(300);
    return shown;
  }

  std::string level_;
  std::string step_ = "start";
};

// The quick action: the balloon says to catch the baby first; then the baby
// slides sideways. Seen moving (what changes between two captures of the
// screen, twice: where and how fast), it is held where it is by the time the
// press comes; held, it stops sliding (nothing on the screen moves). The
// first time it is held it is pulled back only part of the way and let go:
// it slides away again (seen moving), and is caught again as the balloon
// still says. Then it is pulled back past where it started; the game keeps
// it until it is let go. A press that missed it (a loaded machine is slow
// to show where it is) leaves it sliding: let go and tried again while the
// baby is in play.
void PlayQuickAction(MiniGameTour& t) {
  using Clock = std::chrono::steady_clock;
  t.Doing("read the opening advice");
  ASSERT_TRUE(t.Advice("Catch the baby before it slides away"));
  // What changed, when it is the baby alone: below the balloon and the Back
  // button, no wider than the baby (the level's fade or the balloon's new
  // text is taken again).
  const auto seeBaby = [&t](int box[4], Clock::time_point* seen) {
    for (int look = 0; look < 20 && !t.Ended(); ++look) {
      if (t.Changed(150, box) && box[3] < 160 && box[2] - box[0] < 200) {
        *seen = Clock::now();
        return true;
      }
    }
    return false;
  };
  bool letGo = false;  // let go once, part of the way back
  for (int attempt = 1; attempt <= 8 && !t.Ended(); ++attempt) {
    t.Doing("see the baby slide, attempt " + std::to_string(attempt));
    int a[4], b[4];
    Clock::time_point seenA, seenB;
    const bool seen = seeBaby(a, &seenA) && seeBaby(b, &seenB);
    if (!seen && t.Ended()) return;
    ASSERT_TRUE(seen) << t.Stuck("no sliding baby on the screen").message();
    // The side it slides to, and its leading edge's speed (the edge of what
    // changed on that side is where the baby is last), held to what a
    // sliding baby may show: a slow frame moves an edge by fits and starts.
    const int away = (b[0] + b[2]) > (a[0] + a[2]) ? 1 : -1;
    const double edgeA = away > 0 ? a[2] : a[0], edgeB = away > 0 ? b[2] : b[0];
    const double measured = (edgeB - edgeA) / std::chrono::duration<double>(seenB - seenA).count();
    const double speed = std::max(0.0, std::min(150.0, measured * away)) * away;
    // The middle of what changed is where the baby was half-way through the
    // second look; by the press (some 60 ms after the pointer is there) it
    // has slid on.
    const double centre = (b[0] + b[2]) / 2.0;
    const double ahead = std::chrono::duration<double>(Clock::now() - seenB).count() + 0.075 + 0.06;
    const int x = static_cast<int>(centre + speed * ahead);
    const int y = (b[1] + b[3]) / 2;
    std::printf("tour: the baby at %d %d, sliding %s at %.0f points a second\n", x, y, away > 0 ? "right" : "left",
                speed);
    t.Doing("hold the baby, attempt " + std::to_string(attempt));
    ASSERT_TRUE(t.MoveTo(x, y));
    Sleep(60);
    ASSERT_TRUE(t.Press());
    Sleep(100);
    // Held, the baby stops under the touch: nothing moves on the screen. A
    // press beside it leaves it sliding: let go, and look again.
    int c[4];
    if (t.Changed(150, c)) {
      std::printf("tour: the press missed the baby\n");
      ASSERT_TRUE(t.Release());
      Sleep(60);
      if (t.Ended()) return;
      continue;
    }
    // Pulled back all the way, to the other side of the screen's middle
    // (it started in the middle), some 4 points every 20 ms; the first time
    // only a third of the way to the middle, and let go there.
    const int toX = letGo ? -away * 150 : x - x / 3, steps = std::max(10, std::abs(toX - x) / 4);
    t.Doing(std::string(letGo ? "pull the baby back" : "pull the baby back a little and let go") + ", attempt " +
            std::to_string(attempt));
    for (int i = 1; i <= steps; ++i) {
      ASSERT_TRUE(t.MoveTo(x + (toX - x) * i / steps, y));
      Sleep(20);
    }
    Sleep(80);
    ASSERT_TRUE(t.Release());
    if (!letGo) {
      letGo = true;
      // Let go, it slides away again: something moves where it is, and the
      // game goes on.
      t.Doing("see the baby slide away again");
      int d[4];
      Clock::time_point seenD;
      ASSERT_TRUE(seeBaby(d, &seenD)) << t.Stuck("the baby let go does not slide").message();
      ASSERT_FALSE(t.Ended()) << t.Stuck("the game ended when the baby was let go").message();
      ASSERT_NO_FATAL_FAILURE(t.Shot("let-go"));
      continue;
    }
    if (t.WaitLog("mini-game " + t.level_ + ": ", t.mark, 2000) != std::string::npos) return;
  }
}

// Rubs with a tool over spots: pressed on the tool, carried to each spot
// in turn and moved back and forth over it (fast enough to scrub, some 500
// points a second) until the advice that follows shows (or the time runs
// out), then let go.
::testing::AssertionResult Rub(MiniGameTour& t, int toolX, int toolY, const std::vector<std::pair<int, int>>& spots,
                               const std::string& until, int timeoutMs = 20000) {
  if (!t.MoveTo(toolX, toolY)) return t.Stuck("no pointer");
  Sleep(60);
  t.Press();
  Sleep(100);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < end) {
    for (const auto& spot : spots) {
      for (int k = 0; k < 6; ++k) {  // carried there
        t.MoveTo(toolX + (spot.first - toolX) * (k + 1) / 6, toolY + (spot.second - toolY) * (k + 1) / 6);
        Sleep(20);
      }
      for (int swing = 0; swing < 16; ++swing) {
        t.MoveTo(spot.first + (swing % 2 ? 30 : -30), spot.second + (swing % 4 < 2 ? 12 : -12));
        Sleep(25);
      }
      toolX = spot.first;
      toolY = spot.second;
    }
    done = t.Shown(until) || t.Ended();
  }
  t.Release();
  Sleep(100);
  if (!done && !t.Shown(until)) return t.Stuck("rubbing did not bring \"" + until + "\"");
  return ::testing::AssertionSuccess();
}

// Taps that must be given in turn, each taken only while the game waits for
// it: given round and round until the advice (or the end) shows.
::testing::AssertionResult TapInTurn(MiniGameTour& t, const std::vector<std::pair<int, int>>& points,
                                     const std::string& until, int timeoutMs = 90000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    for (const auto& p : points) {
      if (!t.Tap(p.first, p.second, 100)) return t.Stuck("no pointer");
      if (t.Shown(until) || t.Ended()) return ::testing::AssertionSuccess();
    }
  }
  return t.Stuck("the taps did not bring \"" + until + "\"");
}

// Defined with the meal's play below.
::testing::AssertionResult DragUntil(MiniGameTour& t, int x0, int y0, int x1, int y1, const std::string& until,
                                     int tries);

// The text of the last advice the game showed on this level ("" before
// any).
std::string LastAdvice(MiniGameTour& t) {
  const std::string head = "mini-game " + t.level_ + ": advice \"";
  const std::vector<std::string> lines = t.LinesWith(head, t.levelFrom);
  if (lines.empty()) return "";
  const std::string& line = lines.back();
  const size_t at = line.find(head) + head.size();
  const size_t end = line.rfind('"');
  return end > at ? line.substr(at, end - at) : "";
}

// Whether the game said, after the log's point from, that the player let a
// prop go before its place ("prop <name>: dropped off its target" or
// "prop <name>: let go"), waiting up to timeoutMs.
bool SaidLetGo(MiniGameTour& t, size_t from, int timeoutMs) {
  return t.WaitLog(": dropped off its target", from, timeoutMs) != std::string::npos ||
         t.WaitLog(": let go", from, 0) != std::string::npos;
}

// A mistake made on purpose: the prop at (x0, y0) dragged to (x1, y1), which
// is not its place, and let go there (given again until the game says so):
// the prop goes back where it was taken, to be taken again. The picture of
// what the screen then shows is kept, and the balloon still says what it
// said: nothing moved on.
void DropAside(MiniGameTour& t, int x0, int y0, int x1, int y1, const std::string& picture) {
  const std::string said = LastAdvice(t);
  bool dropped = false;
  for (int tries = 0; tries < 4 && !dropped; ++tries) {
    const size_t from = t.GameLog().size();
    ASSERT_TRUE(t.Drag(x0, y0, x1, y1, 10, 40));
    dropped = SaidLetGo(t, from, 2000);
  }
  ASSERT_TRUE(dropped) << t.Stuck("the prop was not let go off its place").message();
  Sleep(400);
  ASSERT_NO_FATAL_FAILURE(t.Shot(picture));
  EXPECT_EQ(said, LastAdvice(t)) << t.Stuck("the balloon moved on after the mistake").message();
}

// A tool taken at (toolX, toolY), carried over the spots in turn and rubbed
// on each for rubMs (some 500 points a second, as Rub does), brought back
// and let go where it was taken.
void RubAndPutBack(MiniGameTour& t, int toolX, int toolY, const std::vector<std::pair<int, int>>& spots, int rubMs) {
  ASSERT_TRUE(t.MoveTo(toolX, toolY));
  Sleep(60);
  ASSERT_TRUE(t.Press());
  Sleep(100);
  int x = toolX, y = toolY;
  const auto carry = [&t, &x, &y](int toX, int toY) {
    for (int k = 1; k <= 6; ++k) {
      t.MoveTo(x + (toX - x) * k / 6, y + (toY - y) * k / 6);
      Sleep(20);
    }
    x = toX;
    y = toY;
  };
  for (const auto& spot : spots) {
    carry(spot.first, spot.second);
    for (int swing = 0; swing * 25 < rubMs; ++swing) {
      t.MoveTo(spot.first + (swing % 2 ? 30 : -30), spot.second + (swing % 4 < 2 ? 12 : -12));
      Sleep(25);
    }
  }
  carry(toolX, toolY);
  Sleep(80);
  ASSERT_TRUE(t.Release());
  Sleep(150);
}

// A hand tool taken at (toolX, toolY), moved over the spot (spotX, spotY)
// a few times (too few to finish it) and let go at (x1, y1), off the spot:
// the game says it was let go (the tool goes back where it was taken); its
// picture kept; the balloon unchanged.
void LetGoMidway(MiniGameTour& t, int toolX, int toolY, int spotX, int spotY, int x1, int y1,
                 const std::string& picture) {
  const std::string said = LastAdvice(t);
  bool let = false;
  for (int tries = 0; tries < 4 && !let; ++tries) {
    const size_t from = t.GameLog().size();
    ASSERT_TRUE(t.MoveTo(toolX, toolY));
    Sleep(60);
    ASSERT_TRUE(t.Press());
    Sleep(100);
    for (int k = 1; k <= 6; ++k) {
      t.MoveTo(toolX + (spotX - toolX) * k / 6, toolY + (spotY - toolY) * k / 6);
      Sleep(20);
    }
    for (int swing = 0; swing < 3; ++swing) {
      t.MoveTo(spotX + (swing % 2 ? 30 : -30), spotY);
      Sleep(25);
    }
    for (int k = 1; k <= 6; ++k) {
      t.MoveTo(spotX + (x1 - spotX) * k / 6, spotY + (y1 - spotY) * k / 6);
      Sleep(20);
    }
    Sleep(80);
    ASSERT_TRUE(t.Release());
    let = SaidLetGo(t, from, 2000);
  }
  ASSERT_TRUE(let) << t.Stuck("the tool was not let go").message();
  Sleep(300);
  ASSERT_NO_FATAL_FAILURE(t.Shot(picture));
  EXPECT_EQ(said, LastAdvice(t)) << t.Stuck("the balloon moved on after the tool was let go").message();
}

// The nappy: the tabs opened, the dirty nappy slipped out and dragged to the
// bin, the bottom wiped with the towel and creamed from the jar, the new
// nappy dragged under the baby, its tabs closed. The mistakes on the way:
// the dirty nappy dropped beside the bin (it goes back on the baby, to be
// taken again), the poo rubbed with the cream jar (nothing happens: the
// balloon says the towel), the towel let go before the poo is clean (back
// in its place, taken again), the new nappy dropped beside the baby (back
// in its place, dragged again).
void PlayNappy(MiniGameTour& t) {
  t.Doing("open the tabs");
  ASSERT_TRUE(t.Advice("Open the nappy's two tabs"));
  ASSERT_TRUE(TapInTurn(t, {{-48, -25}, {48, -25}}, "Slip the dirty nappy out", 20000));
  t.Doing("slip the dirty nappy out");
  ASSERT_TRUE(TapInTurn(t, {{0, -25}}, "Throw the dirty nappy in the bin", 20000));
  t.Doing("drop the dirty nappy beside the bin (a mistake)");
  ASSERT_NO_FATAL_FAILURE(DropAside(t, 0, -25, -60, -170, "mistake-nappy-beside-the-bin"));
  t.Doing("throw it in the bin, taken again from the baby");
  ASSERT_TRUE(DragUntil(t, 0, -25, 130, -80, "Clean the baby with the towel", 6));
  t.Doing("rub the poo with the cream jar (a mistake)");
  ASSERT_NO_FATAL_FAILURE(RubAndPutBack(t, -130, -40, {{0, -25}}, 1500));
  ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-wrong-tool"));
  EXPECT_EQ("Clean the baby with the towel.", LastAdvice(t)) << t.Stuck("the jar did what the towel does").message();
  t.Doing("let the towel go before the poo is clean (a mistake)");
  ASSERT_NO_FATAL_FAILURE(LetGoMidway(t, 130, 60, 0, -25, 70, -160, "mistake-towel-let-go"));
  t.Doing("wipe with the towel, taken again from its place");
  ASSERT_TRUE(Rub(t, 130, 60, {{0, -25}}, "Spread a little cream"));
  t.Doing("cream from the jar");
  ASSERT_TRUE(Rub(t, -130, -40, {{0, -25}}, "Take a new nappy"));
  t.Doing("drop the new nappy beside the baby (a mistake)");
  ASSERT_NO_FATAL_FAILURE(DropAside(t, -130, 60, -60, -170, "mistake-new-nappy-beside-the-baby"));
  t.Doing("the new nappy under the baby, taken again from its place");
  ASSERT_TRUE(DragUntil(t, -130, 60, 0, -25, "Close the new nappy", 6));
  t.Doing("close the tabs");
  ASSERT_TRUE(TapInTurn(t, {{-48, -25}, {48, -25}}, "All clean and dry", 20000));
}

// The tidying: each tool's spots (three in its band) scrubbed with it: its
// tile on the right tapped, the press begun in its band. The mistake first:
// the brush's spots rubbed with the sponge (the press begun in the
// sponge's band) clean nothing; the balloon still says to take a tool on
// the right, whose band then cleans them.
void PlayClean(MiniGameTour& t) {
  t.Doing("scrub the spots");
  ASSERT_TRUE(t.Advice("Scrub the dirt away"));
  const int spots[3][3][2] = {{{-128, 96}, {96, 144}, {-16, 112}},
                              {{144, 16}, {-160, -16}, {32, 0}},
                              {{176, -96}, {-80, -144}, {64, -128}}};
  const char* done[3] = {"The sponge's spots are gone", "The brush's spots are gone", "The cloth's spots are gone"};
  t.Doing("rub the brush's spots with the sponge (a mistake)");
  ASSERT_TRUE(t.Tap(260, 120));
  ASSERT_NO_FATAL_FAILURE(RubAndPutBack(t, 200, 120, {{144, 16}, {-160, -16}, {32, 0}}, 600));
  ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-wrong-band"));
  EXPECT_FALSE(t.Shown("A few spots are left for the brush") || t.Shown("The brush's spots are gone"))
      << t.Stuck("the sponge cleaned the brush's spots").message();
  for (int tool = 0; tool < 3; ++tool) {
    t.Doing(std::string("scrub with tool ") + std::to_string(tool));
    std::vector<std::pair<int, int>> at;
    for (const auto& s : spots[tool]) at.push_back({s[0], s[1]});
    if (t.Ended()) break;
    // The tool's tile tapped, then the press begun in its band (left of the
    // tiles) carried over the spots.
    ASSERT_TRUE(t.Tap(260, 120 - 120 * tool));
    ASSERT_TRUE(Rub(t, 200, 120 - 120 * tool, at, tool == 2 ? "The room is clean" : done[tool], 30000));
  }
}

// The crawl: the baby's hands touched in turn (a touch on the hand it does
// not wait for is not taken) until it has crawled all the way. After its
// first move the hands are left alone until the baby rests (4 s without the
// hand it waits for: it lies down, tired, and no hand shows); once it is up
// on all fours again (its idle animation, in the log) the hand that shows
// is touched, as the balloon says, and the crawl goes on.
void PlayCrawl(MiniGameTour& t) {
  t.Doing("touch the hands in turn");
  ASSERT_TRUE(t.Advice("Help the baby crawl"));
  // Over the baby's own hands (its left on +x).
  const std::vector<std::pair<int, int>> hands = {{29, -10}, {-29, -10}};
  ASSERT_TRUE(TapInTurn(t, hands, "Well done, keep going", 20000));
  t.Doing("leave the hands alone until the baby rests");
  ASSERT_TRUE(t.Advice("The baby is resting", 15000));
  Sleep(600);  // down on its tummy (its tired animation, after its blend)
  ASSERT_NO_FATAL_FAILURE(t.Shot("resting"));
  t.Doing("wait until the baby is up again");
  const size_t up = t.WaitLog("----- idle=1", t.mark, 10000);
  ASSERT_NE(up, std::string::npos) << t.Stuck("the baby did not get up from its rest").message();
  t.mark = up;
  ASSERT_NO_FATAL_FAILURE(t.Shot("rested"));
  t.Doing("touch the hand that shows, and on in turn");
  ASSERT_TRUE(TapInTurn(t, hands, "The baby crawled all the way"));
}

// The walk's rub track on the right of the screen (genminigames.py): its
// middle x, the knob's start at its top, its foot (the green end) below.
constexpr int kWalkTrackX = 280;
constexpr int kWalkKnobY = 150;
constexpr int kWalkTrackFoot = -140;

// The walk's track rubbed as a person rubs it: pressed on the knob, then
// the touch held and moved up and down along the whole track, 60 points a
// move with 25 ms between moves (some 50 ms a move in all on the tour's X
// server: a move every third frame), until the advice beginning with the
// text shows (or the game ends, or the time is out). A picture is taken the
// first time the knob reaches the foot.
::testing::AssertionResult RubTrack(MiniGameTour& t, const std::string& until, const std::string& picture,
                                    int timeoutMs = 4000) {
  const std::string line = "mini-game " + t.level_ + ": advice \"" + until;
  if (!t.MoveTo(kWalkTrackX, kWalkKnobY)) return t.Stuck("no pointer");
  Sleep(30);
  t.Press();
  Sleep(30);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool done = false, pictured = false;
  int y = kWalkKnobY, dir = -1;
  for (int k = 0; !done && std::chrono::steady_clock::now() < end; ++k) {
    y += dir * 60;
    if (y <= kWalkTrackFoot) y = kWalkTrackFoot, dir = 1;
    if (y >= kWalkKnobY - 10) y = kWalkKnobY - 10, dir = -1;
    t.MoveTo(kWalkTrackX + (k % 2 ? 6 : -6), y);
    Sleep(25);
    if (!pictured && y == kWalkTrackFoot) {
      // The knob at the track's foot, held there a moment: the baby
      // wobbling, the balloon's words.
      t.Shot(picture);
      pictured = true;
    }
    if (k % 4 == 3) done = t.WaitLog(line, t.mark, 0) != std::string::npos || t.Ended();
  }
  t.Release();
  Sleep(60);
  const size_t at = t.WaitLog(line, t.mark, 0);
  if (at == std::string::npos) return t.Stuck("rubbing the track did not bring \"" + until + "\"");
  t.mark = at;
  return ::testing::AssertionSuccess();
}

// The walk: a foot touched, then the baby left standing until it wobbles
// (4 s without a step); the track on the right rubbed up and down, as the
// balloon says, until the baby is steady again; then the feet touched in
// turn until the baby has walked (a later wobble rubbed away the same way).
void PlayWalk(MiniGameTour& t) {
  t.Doing("touch a foot");
  ASSERT_TRUE(t.Advice("Help the baby walk"));
  // Over the baby's own feet (its left on +x).
  ASSERT_TRUE(t.Tap(21, -76, 100));
  t.Doing("stand still until the baby wobbles");
  ASSERT_TRUE(t.Advice("The baby wobbles: stroke the bar down", 15000));
  t.Doing("rub the track on the right");
  ASSERT_TRUE(RubTrack(t, "Steady again", "wobble"));
  t.Doing("touch the feet in turn");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!t.Shown("The baby walked") && !t.Ended() && std::chrono::steady_clock::now() < end) {
    if (t.Shown("The baby wobbles") && !t.Shown("Steady again")) {
      t.Doing("rub the track again");
      ASSERT_TRUE(RubTrack(t, "Steady again", "wobble_again"));
      t.Doing("touch the feet in turn");
    }
    ASSERT_TRUE(t.Tap(-21, -76, 100));
    ASSERT_TRUE(t.Tap(21, -76, 100));
  }
}

// With the touch held: carried to the point and moved back and forth about
// it (the amplitude each way, some 25 ms a move) until the advice that
// begins with the text shows (the mark moved past it) or the game ends.
::testing::AssertionResult HeldScrub(MiniGameTour& t, int x, int y, int amplitude, const std::string& until,
                                     int timeoutMs = 20000) {
  const std::string line = "mini-game " + t.level_ + ": advice \"" + until;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int k = 0; std::chrono::steady_clock::now() < end; ++k) {
    t.MoveTo(x + (k % 2 ? amplitude : -amplitude), y + (k % 4 < 2 ? amplitude / 4 : -amplitude / 4));
    Sleep(25);
    if (k % 8 != 7) continue;
    const size_t at = t.WaitLog(line, t.mark, 0);
    if (at != std::string::npos) {
      t.mark = at;
      return ::testing::AssertionSuccess();
    }
    if (t.Ended()) return ::testing::AssertionSuccess();
  }
  return t.Stuck("moving the held touch about " + std::to_string(x) + " " + std::to_string(y) +
                 " did not bring \"" + until + "\"");
}

// The meal from the dish: the spoon held all along, dipped in the dish
// (rubbed over it) until the food steams, blown on (the held touch waved)
// until it is cool, brought to the mouth, seven spoonfuls. The mistakes on
// the way: the spoon let go while it dips (it goes back beside the dish, to
// be taken again), and the first steaming spoonful brought to the mouth
// before it is blown on (the baby turns away and the balloon says to wave
// it: waved, it cools and goes to the mouth).
void PlayDish(MiniGameTour& t) {
  t.Doing("take a spoonful");
  ASSERT_TRUE(t.Advice("Take a spoonful"));
  t.Doing("let the spoon go while it dips (a mistake)");
  ASSERT_NO_FATAL_FAILURE(LetGoMidway(t, 110, -40, 110, -74, 110, -74, "mistake-spoon-let-go"));
  t.Doing("take the spoon again");
  ASSERT_TRUE(t.MoveTo(110, -40));  // the spoon, back on the table
  Sleep(60);
  ASSERT_TRUE(t.Press());
  Sleep(150);
  for (int spoonful = 1; spoonful <= 7 && !t.Ended(); ++spoonful) {
    // The first spoonful dipped with small moves: the waving that cools it
    // counts from the steam on, and the mistake after it must come first.
    t.Doing("spoonful " + std::to_string(spoonful) + ": dip the spoon in the dish");
    ASSERT_TRUE(HeldScrub(t, 110, -74, spoonful == 1 ? 4 : 20, "Blow on the spoon"));
    if (spoonful == 1) {
      // Carried there in small steps and nudged over the mouth: a short way,
      // well within the waving that cools the spoon.
      t.Doing("spoonful 1: to the mouth while it steams (a mistake)");
      for (int k = 1; k <= 10; ++k) {
        t.MoveTo(110 - 110 * k / 10, -74 + 112 * k / 10);
        Sleep(25);
      }
      ASSERT_TRUE(HeldScrub(t, 0, 38, 3, "Too hot for the baby"));
      ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-too-hot"));
    }
    // Waved up and down beside the baby, clear of its mouth.
    t.Doing("spoonful " + std::to_string(spoonful) + ": blow on it");
    ASSERT_TRUE(HeldScrub(t, 170, 60, 50, "It has cooled"));
    t.Doing("spoonful " + std::to_string(spoonful) + ": to the mouth");
    ASSERT_TRUE(HeldScrub(t, 0, 38, 12, spoonful < 7 ? "Take a spoonful" : "The dish is empty"));
  }
  t.Release();
}

// The points of the game's screen of a unit of the props' plane (z 0): 2.01.
int Px(double units) { return static_cast<int>(units * 2.01 + (units < 0 ? -0.5 : 0.5)); }

// The bottle: dragged from its place to the baby's mouth (the baby of phase
// 0's, at 0 24), a sip each time,
// until it is empty. The mistakes first: the bottle let go away from the
// mouth (it goes back to its place), then let go at the mouth at once, the
// knob left to leave the bar's green: the sip runs out and the baby pauses,
// and the balloon says to bring the bottle back, which starts the next sip.
void PlayBottle(MiniGameTour& t) {
  t.Doing("bring the bottle to the mouth");
  ASSERT_TRUE(t.Advice("Bring the bottle to the baby's mouth"));
  t.Doing("let the bottle go away from the mouth (a mistake)");
  ASSERT_NO_FATAL_FAILURE(DropAside(t, Px(-50), Px(0), Px(-50), Px(-75), "mistake-bottle-let-go"));
  t.Doing("the bottle to the mouth, let go there");
  ASSERT_TRUE(DragUntil(t, Px(-50), Px(0), 0, 24, "Tilt the bottle", 6));
  ASSERT_NO_FATAL_FAILURE(t.Shot("drinking"));
  t.Doing("the baby pauses, the bottle left alone");
  ASSERT_TRUE(t.Advice("The baby stopped drinking", 30000));
  ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-the-baby-pauses"));
  t.Doing("bring the bottle back");
  ASSERT_TRUE(DragUntil(t, Px(-50), Px(0), 0, 24, "Tilt the bottle", 6));
  t.Doing("a sip each time until it is empty");
  for (int sip = 0; sip < 40 && !t.Ended(); ++sip) {
    ASSERT_TRUE(t.Drag(Px(-50), Px(0), 0, 24));
    t.WaitLog("mini-game " + t.level_ + ": success", 0, 2500);
  }
}

// Drags from a point to another until the advice that begins with the text
// shows (a drag a loaded machine missed is given again).
::testing::AssertionResult DragUntil(MiniGameTour& t, int x0, int y0, int x1, int y1, const std::string& until,
                                     int tries = 6) {
  for (int k = 0; k < tries && !t.Shown(until) && !t.Ended(); ++k) {
    if (!t.Drag(x0, y0, x1, y1, 10, 40)) return t.Stuck("no pointer");
    t.WaitLog("mini-game " + t.level_ + ": advice \"" + until, t.mark, 3000);
  }
  if (!t.Shown(until)) return t.Stuck("dragging from " + std::to_string(x0) + " " + std::to_string(y0) + " to " +
                                      std::to_string(x1) + " " + std::to_string(y1) + " did not bring \"" + until +
                                      "\"");
  return ::testing::AssertionSuccess();
}

// The meal's chopping: the knife taken and drawn down across the vegetables
// on the board until they are chopped, then put back.
void MealChop(MiniGameTour& t) {
  t.Doing("chop the vegetables");
  ASSERT_TRUE(t.Advice("Chop the vegetables"));
  const std::string chopped = "Drag the vegetables into the pot";
  for (int attempt = 0; attempt < 4 && !t.Shown(chopped); ++attempt) {
    ASSERT_TRUE(t.MoveTo(60, 150));  // the knife
    Sleep(80);
    ASSERT_TRUE(t.Press());
    Sleep(150);
    for (int k = 1; k <= 8; ++k) {  // carried to the vegetables
      t.MoveTo(60 - 150 * k / 8, 150 - 6 * k / 8);
      Sleep(30);
    }
    // Down across them and back up, a chop a stroke; held until the board
    // gives way to the next step.
    for (int stroke = 0; stroke < 8 && !t.Shown(chopped); ++stroke) {
      Sleep(150);
      for (int k = 1; k <= 8; ++k) {
        t.MoveTo(-90, 144 - 150 * k / 8);
        Sleep(30);
      }
      Sleep(150);
      for (int k = 1; k <= 8; ++k) {
        t.MoveTo(-90, -6 + 150 * k / 8);
        Sleep(30);
      }
      if (stroke >= 2) t.WaitLog("mini-game " + t.level_ + ": advice \"" + chopped, t.mark, 1500);
    }
    t.WaitLog("mini-game " + t.level_ + ": advice \"" + chopped, t.mark, 5000);
    for (int k = 1; k <= 8; ++k) {  // the knife back to its place
      t.MoveTo(-90 + 150 * k / 8, 144 + 6 * k / 8);
      Sleep(30);
    }
    t.Release();
    Sleep(200);
  }
  ASSERT_TRUE(t.Advice(chopped, 1000));
}

// The vegetables from the row at the bottom into the pot on the stove
// (first dropped beside it, a mistake, when asked: they go back to their
// place), then the fire lit at its knob.
void MealToTheFire(MiniGameTour& t, bool dropFirst) {
  if (dropFirst) {
    t.Doing("drop the vegetables beside the pot (a mistake)");
    ASSERT_NO_FATAL_FAILURE(DropAside(t, -150, -110, -20, -165, "mistake-vegetables-beside-the-pot"));
  }
  t.Doing("the vegetables into the pot");
  ASSERT_TRUE(DragUntil(t, -150, -110, 90, -18, "Light the fire", 6));
  t.Doing("light the fire");
  ASSERT_TRUE(t.Advice("Light the fire", 1000));
  ASSERT_TRUE(TapInTurn(t, {{165, -50}}, "Stir the pot", 20000));
  ASSERT_TRUE(t.Advice("Stir the pot", 1000));
}

// The meal from nine months, by its advice: the knife taken and drawn down
// across the vegetables on the board until they are chopped, the
// vegetables from the row at the bottom into the pot on the stove, the fire
// lit at its knob, the pot stirred with the top spoon until it is cooked,
// the pot onto the dish, a touch, the cream and the oil into the pot, the
// meal stirred with the bottom spoon. The mistakes: the vegetables dropped
// beside the pot (back in their place), and the first meal left to burn,
// the spoon held over the pot without stirring through the fire's ten
// seconds: the balloon says a touch starts again, and the game starts over
// on the touch, to be cooked right the second time.
void PlayMeal(MiniGameTour& t) {
  ASSERT_NO_FATAL_FAILURE(MealChop(t));
  ASSERT_NO_FATAL_FAILURE(t.Shot("chopped"));
  ASSERT_NO_FATAL_FAILURE(MealToTheFire(t, true));
  t.Doing("hold the spoon over the pot without stirring (a mistake)");
  ASSERT_TRUE(t.MoveTo(140, 100));  // the first spoon
  Sleep(80);
  ASSERT_TRUE(t.Press());
  Sleep(150);
  for (int k = 1; k <= 6; ++k) {
    t.MoveTo(140 - 50 * k / 6, 100 - 118 * k / 6);
    Sleep(30);
  }
  ASSERT_TRUE(t.Advice("The meal burnt", 30000));
  // Held on: the balloon keeps saying that a touch starts again.
  Sleep(2000);
  EXPECT_EQ(0u, LastAdvice(t).find("The meal burnt")) << t.Stuck("the balloon left the burnt meal").message();
  t.Release();
  Sleep(200);
  ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-burnt"));
  t.Doing("touch the screen to start again");
  ASSERT_TRUE(t.TapTo(0, -150, t.level_));
  // The first advice may come while the level fades in.
  t.mark = t.levelFrom;
  ASSERT_NO_FATAL_FAILURE(t.Shot("started-again"));
  ASSERT_NO_FATAL_FAILURE(MealChop(t));
  ASSERT_NO_FATAL_FAILURE(MealToTheFire(t, false));
  t.Doing("stir the pot");
  ASSERT_TRUE(t.MoveTo(140, 100));  // the first spoon
  Sleep(80);
  ASSERT_TRUE(t.Press());
  Sleep(150);
  // A picture of the pot stirred while the fire's timer runs (taken after
  // the second of stirring the meal needs).
  const auto shotAt = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int k = 0; std::chrono::steady_clock::now() < shotAt && !t.Shown("Cooked!"); ++k) {
    t.MoveTo(90 + (k % 2 ? 30 : -30), -18 + (k % 4 < 2 ? 8 : -8));
    Sleep(25);
  }
  if (!t.Shown("Cooked!")) {
    ASSERT_NO_FATAL_FAILURE(t.Shot("cooking"));
  }
  ASSERT_TRUE(HeldScrub(t, 90, -18, 30, "Cooked!"));
  t.Release();
  ASSERT_NO_FATAL_FAILURE(t.Shot("cooked"));
  t.Doing("the pot onto the dish");
  ASSERT_TRUE(t.Advice("Drag the pot onto the dish"));
  ASSERT_TRUE(DragUntil(t, 90, -18, -20, 20, "Served!", 6));
  ASSERT_NO_FATAL_FAILURE(t.Shot("served"));
  t.Doing("the touch that finishes it");
  ASSERT_TRUE(TapInTurn(t, {{0, -150}}, "Now drag the cream", 20000));
  t.Doing("the cream into the pot");
  ASSERT_TRUE(DragUntil(t, -95, -110, 90, -18, "Now drag the oil", 6));
  t.Doing("the oil into the pot");
  ASSERT_TRUE(DragUntil(t, -50, -110, 90, -18, "Stir the meal", 6));
  ASSERT_NO_FATAL_FAILURE(t.Shot("mixed"));
  t.Doing("stir the meal");
  ASSERT_TRUE(t.MoveTo(140, -110));  // the second spoon
  Sleep(80);
  ASSERT_TRUE(t.Press());
  Sleep(150);
  // Over the pot and the meal it shows near the end of the stirring.
  ASSERT_TRUE(HeldScrub(t, 90, -12, 30, "The meal is ready"));
  t.Release();
}

// The bottle's making: each prop offered in turn dragged to its place (the
// dirty bottle into the sterilizer, the milk and the spoon to the board,
// the final bottle onto the warmer); a prop not offered yet stays. The
// mistake first: the dirty bottle dropped on the board, not in the
// sterilizer (it goes back to its place, to be dragged again).
void PlayBottleMaking(MiniGameTour& t) {
  t.Doing("put the dirty bottle in the sterilizer");
  ASSERT_TRUE(t.Advice("Put the dirty bottle in the sterilizer"));
  t.Doing("drop the dirty bottle on the board (a mistake)");
  ASSERT_NO_FATAL_FAILURE(DropAside(t, -160, 100, 0, -50, "mistake-dirty-bottle-on-the-board"));
  t.Doing("the dirty bottle into the sterilizer, taken again from its place");
  ASSERT_TRUE(DragUntil(t, -160, 100, 150, 100, "The bottle is being sterilized", 6));
  Sleep(1500);
  ASSERT_NO_FATAL_FAILURE(t.Shot("sterilizing"));
  const double drags[4][4] = {
      {-82.4, 51.5, 77.2, 51.5}, {-20.6, 29.3, 0, -25.7}, {-10.3, -72.1, 0, -25.7}, {-82.4, -25.7, 77.2, -25.7}};
  for (int round = 0; round < 12 && !t.Ended(); ++round) {
    t.Doing("the props to their places, round " + std::to_string(round + 1));
    for (const auto& d : drags) ASSERT_TRUE(t.Drag(Px(d[0]), Px(d[1]), Px(d[2]), Px(d[3])));
    t.WaitLog("mini-game " + t.level_ + ": success", 0, 1000);
  }
}

// The bath's readout as the game last showed it ("<degrees> C <sign>" while
// the tub fills; no sign once it is full): false before the first.
bool LastReadout(MiniGameTour& t, double* degrees, int* trend, bool* filling) {
  const std::vector<std::string> lines = t.LinesWith("bath: the thermometer reads \"", t.levelFrom);
  if (lines.empty()) return false;
  const std::string& line = lines.back();
  const size_t q = line.find('"');
  char sign[4] = "";
  const int got = std::sscanf(line.c_str() + q + 1, "%lf C %3[-+=]", degrees, sign);
  if (got < 1) return false;
  *filling = got == 2;
  const std::string s = sign;
  *trend = s == "++" ? 2 : s == "+" ? 1 : s == "-" ? -1 : s == "--" ? -2 : 0;
  return true;
}

// The bath's thermometer into the tub (first dropped beside it, a mistake,
// when asked: it goes back to its place) and its mixer opened.
void BathThermometerAndMixer(MiniGameTour& t, bool dropFirst) {
  t.Doing("put the thermometer in the tub");
  ASSERT_TRUE(t.Advice("Put the thermometer in the tub"));
  if (dropFirst) {
    t.Doing("drop the thermometer beside the tub (a mistake)");
    ASSERT_NO_FATAL_FAILURE(DropAside(t, -120, 90, -200, -170, "mistake-thermometer-beside-the-tub"));
  }
  ASSERT_TRUE(DragUntil(t, -120, 90, 0, -40, "Fill the tub with the mixer", 6));
  t.Doing("open the mixer");
  ASSERT_TRUE(t.Advice("Fill the tub with the mixer"));
  ASSERT_TRUE(t.Tap(100, 80));
}

// The bath: the thermometer into the tub, the mixer opened and turned the
// way its readout says (left hotter, right colder) until the water is
// between 36 and 38 and steady, then soaped, the spots washed with the
// sponge, dried with the towel and the hair dryer. The mistakes: the
// thermometer dropped beside the tub, the first tub filled too hot (the
// mixer turned all the way left and left there: the balloon says a touch
// starts again, and the game starts over on the touch), the soap dropped
// beside the tub.
void PlayBath(MiniGameTour& t) {
  ASSERT_NO_FATAL_FAILURE(BathThermometerAndMixer(t, true));
  t.Doing("turn the mixer all the way to hot and let the tub fill (a mistake)");
  ASSERT_TRUE(t.Drag(100, 80, -60, 80, 8, 30));
  ASSERT_TRUE(t.Advice("The water is not right", 40000));
  double degrees = 0;
  int trend = 0;
  bool filling = true;
  ASSERT_TRUE(LastReadout(t, &degrees, &trend, &filling));
  EXPECT_FALSE(filling);
  EXPECT_GT(degrees, 38.05) << "the water should be too hot";
  ASSERT_NO_FATAL_FAILURE(t.Shot("mistake-water-too-hot"));
  t.Doing("touch the screen to start again");
  ASSERT_TRUE(t.TapTo(-200, -150, t.level_));
  // The first advice may come while the level fades in.
  t.mark = t.levelFrom;
  ASSERT_NO_FATAL_FAILURE(t.Shot("started-again"));
  ASSERT_NO_FATAL_FAILURE(BathThermometerAndMixer(t, false));
  t.Doing("turn the mixer by its readout");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  bool full = false;
  while (!full && std::chrono::steady_clock::now() < end) {
    if (!LastReadout(t, &degrees, &trend, &filling)) {
      Sleep(100);
      continue;
    }
    if (!filling) {
      full = true;
      break;
    }
    // The trend wanted at these degrees: fast up while cold, steady in range.
    const int want = degrees < 33.0 ? 2 : degrees < 36.5 ? 1 : degrees <= 37.5 ? 0 : -1;
    if (trend != want) {
      const int dx = (trend < want ? -22 : 22) * (trend - want > 0 ? trend - want : want - trend);
      ASSERT_TRUE(t.Drag(100, 80, 100 + dx, 80, 4, 30));
    }
    Sleep(150);
  }
  ASSERT_TRUE(full) << t.Stuck("the tub did not fill").message();
  t.Doing("the water approved");
  ASSERT_TRUE(t.Advice("The water is just right", 5000));
  ASSERT_TRUE(t.Tap(-200, -150));
  t.Doing("soap the baby");
  ASSERT_TRUE(t.Advice("Soap the baby"));
  t.Doing("drop the soap beside the tub (a mistake)");
  ASSERT_NO_FATAL_FAILURE(DropAside(t, -120, 10, -200, -170, "mistake-soap-beside-the-tub"));
  t.Doing("the soap into the tub, taken again from its place");
  ASSERT_TRUE(DragUntil(t, -120, 10, 0, -40, "Wash every spot", 6));
  t.Doing("wash the spots with the sponge");
  ASSERT_TRUE(t.Advice("Wash every spot with the sponge"));
  ASSERT_TRUE(Rub(t, 125, 10, {{0, 40}, {0, 0}, {0, -40}}, "Dry the baby"));
  t.Doing("dry with the towel");
  ASSERT_TRUE(t.Advice("Dry the baby with the towel"));
  ASSERT_TRUE(Rub(t, 125, -70, {{0, -10}}, "Dry the baby's hair"));
  t.Doing("dry the hair with the hair dryer");
  ASSERT_TRUE(t.Advice("Dry the baby's hair"));
  ASSERT_TRUE(Rub(t, -120, -70, {{0, 45}}, "The baby is clean"));
}

// The rest of the last line after the mark that begins with the text (the
// game's lines of what its screen shows), "" before the first.
std::string LastShown(MiniGameTour& t, const std::string& text) {
  const std::string log = t.GameLog();
  const size_t at = log.rfind(text);
  if (at == std::string::npos || at < t.levelFrom) return "";
  const size_t end = log.find('\n', at);
  if (end == std::string::npos) return "";
  return log.substr(at + text.size(), end - at - text.size());
}

// The balance: while the baby leans (the marker under the knob turned to
// the side), the touch held on that side of the screen, as the balloon
// says, let go once it is upright, for fifty seconds of pushes. The first
// lean is left alone a moment (the baby leans further), then steadied the
// same way; its pictures show the lean and the baby upright again.
void PlayBalance(MiniGameTour& t) {
  t.Doing("keep the baby upright");
  ASSERT_TRUE(t.Advice("Keep the baby upright"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int held = 0;  // the side held: -1 left, 1 right, 0 none
  int leans = 0;
  while (!t.Ended() && std::chrono::steady_clock::now() < end) {
    const std::string lean = LastShown(t, "balance: the baby ");
    const int want = lean == "leans left" ? -1 : lean == "leans right" ? 1 : 0;
    if (want != held) {
      if (held) t.Release();
      held = want;
      if (held) {
        if (++leans == 1) {
          t.Doing(std::string("the baby ") + lean + ": left alone a moment");
          ASSERT_TRUE(t.Advice("The baby is leaning: hold the touch on the side it leans", 3000));
          ASSERT_NO_FATAL_FAILURE(t.Shot("leaning"));
        }
        t.Doing(std::string("the baby ") + lean + ": hold the touch " + (held < 0 ? "left" : "right"));
        ASSERT_TRUE(t.MoveTo(held * 120, -60));
        Sleep(20);
        ASSERT_TRUE(t.Press());
      } else {
        t.Doing("the baby is upright: let go");
        if (leans == 1) {
          Sleep(700);  // the baby sits up (its animation's blend)
          ASSERT_NO_FATAL_FAILURE(t.Shot("upright"));
        }
      }
    }
    Sleep(30);
  }
  if (held) t.Release();
}

// A slider's marker steered by the held touch, as a player watching both
// does. Kept on its zone: while the game says the marker is left of the
// zone the touch goes well right of where the marker stands (it follows the
// touch, a touch 53 points right of the middle aiming it at the bar's right
// end, and trails it: the further the touch, the faster it comes), while it
// is right of the zone well left of it, and while it is in the zone on the
// marker itself, nudged to and fro (a marker standing still does not
// count). Taken off its zone: the touch held far to the side away from the
// marker's half of the bar, so the marker runs to that end and stays there.
// Where the marker stands is what the screen shows; the hand keeps it as
// the player's eye does, from where the touch has been (the marker closes
// 0.99 of its distance to the touch's aim a second, within the bar's
// -100..100). The touch is held from the first step to the hand's end.
class SliderHand {
 public:
  SliderHand(MiniGameTour& t, const std::string& game) : t_(t), game_(game) {}
  ~SliderHand() {
    if (held_) t_.Release();
  }
  // Until the advice that begins with the text shows (the mark moved past
  // it) or the game ends.
  ::testing::AssertionResult OnZone(const std::string& until, int timeoutMs) {
    return Steer(false, AdviceLine(until), timeoutMs);
  }
  ::testing::AssertionResult OffZone(const std::string& until, int timeoutMs) {
    return Steer(true, AdviceLine(until), timeoutMs);
  }
  // The same, until the game writes a line with that text.
  ::testing::AssertionResult OnZoneUntilLine(const std::string& line, int timeoutMs) {
    return Steer(false, line, timeoutMs);
  }
  ::testing::AssertionResult OffZoneUntilLine(const std::string& line, int timeoutMs) {
    return Steer(true, line, timeoutMs);
  }

 private:
  std::string AdviceLine(const std::string& advice) const {
    return "mini-game " + t_.level_ + ": advice \"" + advice;
  }
  ::testing::AssertionResult Steer(bool off, const std::string& line, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const double unitsPerPoint = 100.0 / 53.3;  // the aim of a point of touch
    if (!held_) {
      if (!t_.MoveTo(0, kY)) return t_.Stuck("no pointer");
      Sleep(20);
      t_.Press();
      held_ = true;
      last_ = Clock::now();
    }
    const double away = marker_ >= 0 ? -500 : 500;
    for (int k = 0; Clock::now() < end; ++k) {
      const std::string where = LastShown(t_, game_ + ": the marker is ");
      if (off)
        aim_ = away;
      else if (where == "left of the zone")
        aim_ = marker_ + 150;
      else if (where == "right of the zone")
        aim_ = marker_ - 150;
      else
        aim_ = marker_ + (k % 2 ? 5 : -5);
      aim_ = std::max(-500.0, std::min(500.0, aim_));
      t_.MoveTo(static_cast<int>(aim_ / unitsPerPoint), kY);
      Sleep(25);
      const Clock::time_point now = Clock::now();
      const double dt = std::chrono::duration<double>(now - last_).count();
      last_ = now;
      marker_ = std::max(-100.0, std::min(100.0, marker_ + std::min(1.0, 0.99 * dt) * (aim_ - marker_)));
      if (k % 8 != 7) continue;
      const size_t at = t_.WaitLog(line, t_.mark, 0);
      if (at != std::string::npos) {
        t_.mark = at;
        return ::testing::AssertionSuccess();
      }
      if (t_.Ended()) return ::testing::AssertionSuccess();
    }
    return t_.Stuck(std::string(off ? "holding the marker off" : "steering the marker onto") +
                    " the zone did not bring \"" + line + "\"");
  }

  static constexpr int kY = -60;
  MiniGameTour& t_;
  std::string game_;
  bool held_ = false;
  double marker_ = 0, aim_ = 0;
  std::chrono::steady_clock::time_point last_;
};

// The lullaby: the marker on the top bar kept on the rocking zone until the
// baby sleeps. Once the balloon says it is on the zone, the marker is taken
// off it until the balloon says it left, then brought back toward the zone,
// as the balloon then says, until it says it is on it again.
void PlayLullaby(MiniGameTour& t) {
  t.Doing("keep the marker on the rocking zone");
  ASSERT_TRUE(t.Advice("Hold the touch left or right"));
  SliderHand hand(t, "lullaby");
  ASSERT_TRUE(hand.OnZone("Well done: the marker is on the rocking zone", 30000));
  t.Doing("take the marker off the zone");
  ASSERT_TRUE(hand.OffZone("The marker left the zone", 10000));
  ASSERT_NO_FATAL_FAILURE(t.Shot("marker-off"));
  t.Doing("bring the marker back toward the zone");
  ASSERT_TRUE(hand.OnZone("Well done: the marker is on the rocking zone", 10000));
  ASSERT_FALSE(t.Ended()) << t.Stuck("the lullaby ended while the marker was off the zone").message();
  ASSERT_NO_FATAL_FAILURE(t.Shot("marker-back"));
  t.Doing("keep the marker on the rocking zone");
  ASSERT_TRUE(hand.OnZone("The baby is fast asleep", 120000));
}

// The lullaby in the cradle (the cradle's mobile placed): the zone runs
// left and right along the top bar and the cradle rocks to and fro with
// it, the baby in it; the marker kept on the zone until the baby sleeps.
// Once the balloon says it is on the zone, the marker is taken off it and
// held off until the cradle and the zone stop (the game says the cradle
// stops rocking, and the balloon what to do), then brought back toward the
// zone, as the balloon says, until the cradle rocks again; then kept on
// the zone (the game stops the cradle again whenever the marker was off
// long enough, and it is brought back each time) until the baby sleeps.
void PlayLullabyCradle(MiniGameTour& t) {
  t.Doing("keep the marker on the swaying zone");
  ASSERT_TRUE(t.Advice("Hold the touch left or right"));
  SliderHand hand(t, "lullaby");
  ASSERT_TRUE(hand.OnZone("Well done: the marker is on the rocking zone", 30000));
  ASSERT_NO_FATAL_FAILURE(t.Shot("rocking"));
  Sleep(400);
  ASSERT_NO_FATAL_FAILURE(t.Shot("rocking-later"));
  t.Doing("take the marker off the zone until the cradle stops");
  ASSERT_TRUE(hand.OffZoneUntilLine("lullaby: the cradle stops rocking", 15000));
  ASSERT_TRUE(t.Advice("The marker left the zone", 3000));
  ASSERT_FALSE(t.Ended()) << t.Stuck("the lullaby ended as the cradle stopped").message();
  ASSERT_NO_FATAL_FAILURE(t.Shot("cradle-stopped"));
  t.Doing("bring the marker back toward the zone, as the balloon says");
  ASSERT_TRUE(hand.OnZoneUntilLine("lullaby: the cradle rocks again", 3000));
  ASSERT_FALSE(t.Ended()) << t.Stuck("the lullaby ended while the cradle stood still").message();
  ASSERT_NO_FATAL_FAILURE(t.Shot("cradle-rocks-again"));
  t.Doing("keep the marker on the swaying zone");
  ASSERT_TRUE(hand.OnZone("The baby is fast asleep", 150000));
}

// The swing: the marker on the bottom bar kept in the swinging zone until
// the baby loves the swing, then OK. Once the balloon says to push, the
// marker is taken off the zone until the balloon tells again how to push
// (the zone lost: the swing slows), then brought back into the zone until
// it says to push again.
void PlaySwing(MiniGameTour& t) {
  t.Doing("push when the marker is in the zone");
  const std::string howTo = "Hold the touch left or right: push the swing";
  ASSERT_TRUE(t.Advice(howTo));
  SliderHand hand(t, "swing");
  ASSERT_TRUE(hand.OnZone("Push now", 40000));
  t.Doing("take the marker off the zone");
  ASSERT_TRUE(hand.OffZone(howTo, 10000));
  ASSERT_NO_FATAL_FAILURE(t.Shot("zone-lost"));
  t.Doing("push again with the marker in the zone");
  ASSERT_TRUE(hand.OnZone("Push now", 20000));
  ASSERT_FALSE(t.Ended()) << t.Stuck("the swing ended while the zone was lost").message();
  ASSERT_NO_FATAL_FAILURE(t.Shot("zone-found"));
  t.Doing("keep the marker in the zone");
  ASSERT_TRUE(hand.OnZone("The baby loves the swing", 60000));
  ASSERT_NO_FATAL_FAILURE(t.Shot("loved"));
  t.Doing("OK");
  ASSERT_TRUE(t.Tap(220, -200));
}

// A toy bought and placed as a player does, from the room (its level
// given): the room's menu, Shop, the toys' department, the toy (its slot on
// the department's first page, the toys sold at the baby's age in the
// shop's order), Buy (the log says what was bought: the toy, within the
// baby's starting money), Back to the room; the room's menu, Objects, the
// toys' department, the toy (the first of the toys held for this room),
// Use: placed in the room, the game goes to the level after (the room, or
// the toy's mini-game).
void BuyAndPlace(MiniGameTour& t, const std::string& room, int shopSlot, const std::string& toy,
                 const std::string& after) {
  const std::string menu = "Menu_" + room.substr(room.find('_') + 1);
  std::string tag = toy;  // the pictures' names
  for (char& c : tag) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  t.Doing("the room's menu, its shop");
  ASSERT_TRUE(t.TapTo(230, -210, menu));
  ASSERT_TRUE(t.TapTo(-195, -60, "Menu_Shop"));
  t.Doing("the shop's toys");
  ASSERT_TRUE(t.TapTo(-225, 150, "Menu_Shop"));
  t.Doing("buy the " + toy);
  ASSERT_TRUE(t.Tap(-240 + 120 * shopSlot, 70));
  const size_t beforeBuy = t.mark;
  ASSERT_TRUE(t.Tap(-100, -150));
  const size_t bought = t.WaitLog("Shops::Buy: ", beforeBuy, 5000);
  ASSERT_NE(bought, std::string::npos) << t.Stuck("Buy bought nothing").message();
  const std::vector<std::string> lines = t.LinesWith("Shops::Buy: ", beforeBuy);
  ASSERT_FALSE(lines.empty());
  std::printf("tour: %s\n", lines[0].c_str());
  ASSERT_NE(lines[0].find("Shops::Buy: 1 x " + toy + " for "), std::string::npos)
      << t.Stuck("the shop's slot " + std::to_string(shopSlot) + " is not the " + toy).message();
  ASSERT_NO_FATAL_FAILURE(t.Shot("shop-" + tag));
  t.Doing("back to the room");
  ASSERT_TRUE(t.TapTo(100, -150, room));
  t.Doing("the room's menu, its objects");
  ASSERT_TRUE(t.TapTo(230, -210, menu));
  ASSERT_TRUE(t.TapTo(-65, -60, "Menu_Inventory"));
  t.Doing("the objects' toys");
  ASSERT_TRUE(t.TapTo(-225, 158, "Menu_Inventory"));
  t.Doing("use the " + toy);
  ASSERT_TRUE(t.Tap(-259, 95));
  ASSERT_NO_FATAL_FAILURE(t.Shot("objects-" + tag));
  const size_t beforeUse = t.mark;
  ASSERT_TRUE(t.TapTo(-110, -200, after));
  const std::vector<std::string> used = t.LinesWith("GameState::UseInventoryObj: entry", beforeUse);
  ASSERT_FALSE(used.empty()) << t.Stuck("Use used nothing").message();
  ASSERT_NE(used[0].find(toy), std::string::npos) << t.Stuck("Use did not use the " + toy).message();
}

// The lullaby's way: the teddy bear (the toys' second at five months)
// bought and placed in the bedroom, then the bedroom menu's lullaby.
void ReachLullaby(MiniGameTour& t) {
  ASSERT_NO_FATAL_FAILURE(BuyAndPlace(t, "Room_Bedroom", 1, "Teddy bear", "Room_Bedroom"));
  ASSERT_NO_FATAL_FAILURE(t.Shot("bedroom-bear"));
  t.Doing("the bedroom's menu, its lullaby");
  ASSERT_TRUE(t.TapTo(230, -210, "Menu_Bedroom"));
  ASSERT_TRUE(t.TapTo(0, -12, "MiniG_Lull"));
}

// The cradle's way: the cradle's mobile (the toys' fourth at five months,
// after the toys the shop listed before it) bought and placed in the
// bedroom, then the bedroom menu's lullaby.
void ReachLullabyCradle(MiniGameTour& t) {
  ASSERT_NO_FATAL_FAILURE(BuyAndPlace(t, "Room_Bedroom", 3, "Cradle mobile", "Room_Bedroom"));
  ASSERT_NO_FATAL_FAILURE(t.Shot("bedroom-mobile"));
  t.Doing("the bedroom's menu, its lullaby");
  ASSERT_TRUE(t.TapTo(230, -210, "Menu_Bedroom"));
  ASSERT_TRUE(t.TapTo(0, -12, "MiniG_Lull"));
}

// The swing's way: the swing (the toys' fourth at ten months) bought and
// placed in the garden, whose use starts the swing.
void ReachSwing(MiniGameTour& t) { BuyAndPlace(t, "Room_Garden", 3, "Swing", "MiniG_Swing"); }

const Row kRows[] = {
    {"quick-action", "MgQA_Romper01", 0, PlayQuickAction},
    {"nappy", "MiniG_ChNappy", 1, PlayNappy},
    {"tidying", "Clean_romper", 1, PlayClean},
    {"crawl", "MGCwl_Romper", 2, PlayCrawl},
    {"walk", "MGWlk_Romper", 3, PlayWalk},
    {"bottle", "MiniG_Bottle0", 0, PlayBottle},
    {"bottle-making", "MiniG_CkBottle", 0, PlayBottleMaking},
    {"bath", "MiniG_BathFill", 2, PlayBath},
    {"meal", "MiniG_Cook_9_12", 2, PlayMeal},
    {"dish", "MiniG_Dish", 2, PlayDish},
    {"balance", "MGBal_Romper", 2, PlayBalance},
    // The lullaby and the swing play once their toy stands in the room (the
    // bear, or the cradle's mobile, in the bedroom; the garden's swing): the
    // game starts in the room, where the toy is bought and placed first.
    {"lullaby", "MiniG_Lull", 1, PlayLullaby, nullptr, "Room_Bedroom", ReachLullaby},
    {"lullaby-cradle", "MiniG_Lull", 1, PlayLullabyCradle, nullptr, "Room_Bedroom", ReachLullabyCradle},
    {"swing", "MiniG_Swing", 2, PlaySwing, nullptr, "Room_Garden", ReachSwing},
};

TEST_P(MiniGameTour, FinishedByTapsFollowingTheScreen) {
  const Row& row = GetParam();
  // A skipped row with a play runs when DVK_TOUR_ALL is set.
  if (!row.play || (row.skipped && !std::getenv("DVK_TOUR_ALL"))) GTEST_SKIP() << row.skipped;
  level_ = row.level;
  ASSERT_NO_FATAL_FAILURE(KeepIn("minigames", row.name));
  if (row.room) {
    ASSERT_NO_FATAL_FAILURE(StartGame({"-up", row.room, "-phase", std::to_string(row.phase)}));
    ASSERT_TRUE(WaitLevel(row.room));
    ASSERT_NO_FATAL_FAILURE(Shot("room"));
    ASSERT_NO_FATAL_FAILURE(row.reach(*this));
  } else {
    ASSERT_NO_FATAL_FAILURE(StartGame({"-up", row.level, "-phase", std::to_string(row.phase)}));
    ASSERT_TRUE(WaitLevel(row.level));
  }
  ASSERT_NO_FATAL_FAILURE(Shot("start"));
  // The first advice may come while the level fades in.
  mark = levelFrom;
  ASSERT_NO_FATAL_FAILURE(row.play(*this));
  Doing("the result");
  const size_t success = WaitLog("mini-game " + level_ + ": success", 0, 30000);
  ASSERT_NE(success, std::string::npos) << Stuck("no success line").message();
  ASSERT_NO_FATAL_FAILURE(Shot("end"));
  Doing("back to the room");
  for (int tap = 0; tap < 3 && WaitLog("Go2Level: <Room_", mark, 0) == std::string::npos; ++tap) {
    ASSERT_TRUE(Tap(0, -100));
    WaitLog("Go2Level: <Room_", mark, 5000);
  }
  EXPECT_NE(WaitLog("Go2Level: <Room_", mark, 0), std::string::npos)
      << Stuck("the ending tap did not go back").message();
  // Every layer of the way (the room's, the mini-game's) was placed on the
  // screen: none had its place held to the sprites' 16 bits.
  EXPECT_TRUE(LinesWith("layer offset held", 0).empty()) << LinesWith("layer offset held", 0)[0];
}

INSTANTIATE_TEST_SUITE_P(Tour, MiniGameTour, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace

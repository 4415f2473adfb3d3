// The game played as a player plays it: the launcher started as a process
// (as scripts/run.sh starts it) on a folder whose Data/ holds the build's
// data root (its entries linked, the texts copied, since the game writes
// there), with a fresh HOME, on a private X display with a window manager.
// Taps and drags go through XTest to points of the game's screen.
//
// The steps: the straps, the title, a new baby (the parents' traits chosen,
// the name typed on the screen's keyboard), the room, the bedroom and the
// garden through the rooms' menus (a first visit: the nanny's tutorial),
// the garden's swing refused, the swing bought, placed, played and ended,
// the bottle's four tools bought in the shop, the bottle made and the baby
// fed in the kitchen, the kitchen's shop (the rattle and the T-shirt
// bought, the bathtub too dear), the rattle given and the T-shirt worn in
// the romper room, a photo taken with its comment, sent to the contest from
// the photo view, the book's list of babies, the baby's photo again and
// back to the room's menu (all tapped where the photo's frame draws them),
// the game saved into the first slot from the status screen, the program
// quit from the title menu (exit code 0), started again, the slot loaded,
// back in the romper room it was saved in. Every wait reads Game.log
// ("Go2Level: <level>", then "screen change finished"; "save done") with a
// time-out. At each step the game's screenshot key (Print) takes a
// picture: it is copied under the step's name into the output folder,
// decodes, is not one colour and is not the last step's picture
// (docs/testing.md lists the pictures, and scripts/check-docs.sh holds that
// list to the Shot calls below: each at the test's own level, its name
// written out). The game's summary line logged by the save and by the load
// is the same.
//
// The output folder (printed) keeps the pictures and the two runs' logs.
// The plain run of the tests plays it once; the shuffled rounds skip it
// (tests/run-program.sh --once).
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/launcher/LauncherSessionTest.h"
#include "tests/launcher/ScreenPicture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"
#include "tests/support/XSession.h"

namespace {

using game_session::CopyTree;
using game_session::kTitle;
using game_session::LinesFrom;
using game_session::Sleep;

// The log's error lines, less those of a machine without a microphone.
std::vector<std::string> Errors(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& line : LinesFrom(log, 0))
    if (line.rfind("[E]: ", 0) == 0 && line.find("Microphone") == std::string::npos) out.push_back(line);
  return out;
}

// The text from "Game summary: " to the end of the first line after the
// offset holding it and the marker ("" when none).
std::string SummaryAfter(const std::string& log, size_t from, const std::string& marker) {
  for (const std::string& line : LinesFrom(log, from)) {
    const size_t at = line.find("Game summary: ");
    if (at != std::string::npos && line.find(marker) != std::string::npos) return line.substr(at);
  }
  return std::string();
}

class Playthrough : public GameSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GameSessionTest::SetUp());
    out = std::string(DVK_TEST_OUTPUT_DIR) + "/playthrough";
    TempDir::Remove(out);
    ::mkdir(DVK_TEST_OUTPUT_DIR, 0755);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0) << out;
    std::printf("playthrough: the pictures and logs are kept in %s\n", out.c_str());
    logTailLines = 40;
  }

  void TearDown() override {
    if (launcher.Running()) launcher.Kill();
    KeepLog();
  }

  // Starts the launcher as scripts/run.sh does (it adds "-fullscreen" and
  // the title itself) and waits for its focused, full-screen window.
  void StartGame() { ASSERT_NO_FATAL_FAILURE(StartLauncher({}, 30000, 15000)); }

  std::string LogTail() { return LogTailOf(logTailLines); }
  // This run's log and standard error, into the output folder.
  void KeepLog() { KeepLogIn(out); }

  // Waits for the game to go to the level and finish the change; moves the
  // mark past it.
  ::testing::AssertionResult WaitLevel(const std::string& level, int timeoutMs = 30000) {
    const ::testing::AssertionResult went = WaitLevelFrom(level, timeoutMs);
    if (went) Sleep(300);  // the first frames drawn
    return went;
  }

  // A point of the game's screen given from its middle, y up (as the menus
  // are placed), on the X screen: the game's view draws its 640 x 480
  // screen grown to the view's size, in the view's middle.
  bool ToScreen(int x, int y, int* sx, int* sy) {
    XSession::Rect view;
    if (!viewWidth || !session->GameView(kTitle, &view)) return false;
    XSession::MapGamePoint(view, 320 + x, 240 - y, sx, sy);
    return true;
  }
  // A drag from one point to another: held at the first, moved there in
  // four steps, let go at the second.
  bool Drag(int x0, int y0, int x1, int y1) {
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    if (!ToScreen(x0, y0, &sx0, &sy0) || !ToScreen(x1, y1, &sx1, &sy1)) return false;
    return DragAcross(sx0, sy0, sx1, sy1, 4, 60, 60, 35, 60, false);
  }
  // A touch there: the pointer rests on the point, the button is held 150 ms.
  bool Tap(int x, int y) {
    int sx = 0, sy = 0;
    return ToScreen(x, y, &sx, &sy) && PressAt(sx, sy, 150, 150, 250);
  }
  // A touch on a photo screen, at a point of its layout: the photo's frame
  // ((18, 13) to (201, 151) of the handheld's 256 x 192 screen, rows from
  // the bottom) narrows the screen it is drawn in, whose middle lies at
  // (-45, -34) of the 640 x 480 screen.
  bool TapPhoto(int x, int y) { return Tap(x - 45, y - 34); }
  ::testing::AssertionResult TapPhotoTo(int x, int y, const std::string& level) { return TapTo(x - 45, y - 34, level); }
  // A double tap there: two short presses whose starts are 160 ms apart
  // (the game takes presses beginning less than 0.3 s apart as one).
  bool DoubleTap(int x, int y) {
    int sx = 0, sy = 0;
    return ToScreen(x, y, &sx, &sy) && DoublePressAt(sx, sy, 150, 80, 250);
  }
  // Taps until the game goes to the level (given again when not answered),
  // then waits for it.
  ::testing::AssertionResult TapTo(int x, int y, const std::string& level) {
    const ::testing::AssertionResult went =
        TapUntilLevelChange([this](int tx, int ty) { return Tap(tx, ty); }, x, y, level);
    return went ? WaitLevel(level) : went;
  }

  // A key of the name or comment keyboard: the characters ten a row from
  // the top left (0..26), the blank (36) and BACKSPACE (39) in the row
  // under them, beside the page key.
  static constexpr int kKeyPageX = -164, kKeyRow4Y = -40;
  bool TapKey(int index) {
    if (index == 36) return Tap(34, kKeyRow4Y);
    if (index == 39) return Tap(232, kKeyRow4Y);
    return Tap(-190 + 52 * (index % 10), 95 - 45 * (index / 10));
  }
  // The money a "Shops::Buy" or "EnterContest" line says is left (-1 when
  // the line says none).
  static double MoneyLeft(const std::string& line) {
    const size_t at = line.rfind(", ");
    if (at == std::string::npos) return -1.0;
    return std::atof(line.c_str() + at + 2);
  }

  // Presses the key until the game goes to the level: the keys are sampled
  // once a frame, and a press shorter than a frame of a loaded machine is
  // not seen, so one the game did not answer within five seconds is given
  // again (three at most).
  ::testing::AssertionResult KeyTo(const std::string& key, const std::string& level) {
    for (int press = 0; press < 3; ++press) {
      if (!session->SendKey(key.c_str(), {}, 150)) return ::testing::AssertionFailure() << "no key " << key << " sent";
      if (WaitLog("Go2Level: <" + level + ">", mark, 5000) != std::string::npos) return WaitLevel(level);
      if (WaitLog("Go2Level: <", mark, 0) != std::string::npos) return WaitLevel(level);
    }
    return ::testing::AssertionFailure() << "three presses of " << key << " did not reach <" << level << ">; "
                                         << LogTail();
  }

  // The step's picture: Print until a new file is in the screenshot folder;
  // it is copied as NN_<step>.jpg, decodes, is not one colour and is not the
  // last step's picture.
  void Shot(const std::string& step) {
    SCOPED_TRACE("step " + step);
    const std::string shots = tmp.At("Data/+shot");
    const std::vector<std::string> before = FolderNames(shots);
    std::vector<std::string> now = before;
    for (int press = 0; press < 5 && now.size() == before.size(); ++press) {
      ASSERT_TRUE(session->SendKey("Print", {}, 150));
      for (int waited = 0; waited < 2000 && now.size() == before.size(); waited += 50) {
        Sleep(50);
        now = FolderNames(shots);
      }
    }
    std::string newest;
    for (const std::string& name : now)
      if (std::find(before.begin(), before.end(), name) == before.end()) newest = name;
    ASSERT_FALSE(newest.empty()) << "no screenshot came";
    Sleep(200);  // written whole
    const std::string bytes = ReadAll(shots + "/" + newest);
    char name[128];
    std::snprintf(name, sizeof name, "%02d_%s.jpg", ++steps, step.c_str());
    ASSERT_TRUE(WriteText(out + "/" + name, bytes));
    Picture picture;
    ASSERT_TRUE(DecodeJpeg(bytes, picture)) << newest;
    const std::vector<int> samples = Samples(picture);
    EXPECT_GT(Distinct(samples), 1) << name << " is blank";
    // Unlike the last step's on a finer grid: two mini-games' screens are
    // mostly the same background with a few small props.
    const std::vector<int> fine = Samples(picture, 64);
    if (!lastSamples.empty()) {
      EXPECT_GT(Differing(lastSamples, fine), 8) << name << " is the last step's picture";
    }
    viewWidth = picture.width;
    viewHeight = picture.height;
    std::printf("playthrough: %s (%s, %dx%d, %d colours) at %.1f s\n", name, newest.c_str(), picture.width,
                picture.height, Distinct(samples),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    lastSamples = fine;
  }

  // Closes the program through the title menu's Quit: exit code 0. The
  // title's menu is a list: the first tap on Quit selects it, a tap on the
  // selected voice fires it. A tap the game did not answer within five
  // seconds is given again (five taps at most); a loaded machine may drop a
  // tap shorter than its frames were, before the game told each press.
  void QuitFromTitle() {
    int code = -2;
    for (int tap = 0; tap < 5 && code == -2; ++tap) {
      if (!Tap(0, -60)) break;  // the window is gone: the game is ending
      code = launcher.Wait(tap == 0 ? 1000 : 5000);
    }
    if (code == -2) code = launcher.Wait(20000);  // quitting, slowly, or no view to tap
    EXPECT_EQ(code, 0) << tmp.ReadText("err.txt") << LogTail();
  }

  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::string out;
  int steps = 0, viewWidth = 0, viewHeight = 0;
  std::vector<int> lastSamples;
};


TEST_F(Playthrough, ANewBabyPlayedSavedQuitAndLoadedAgain) {
  const auto start = std::chrono::steady_clock::now();
  // The straps, then the title menu.
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_TRUE(WaitLevel("BootScreen"));
  ASSERT_NO_FATAL_FAILURE(Shot("straps"));
  ASSERT_TRUE(KeyTo("Return", "Menu_Title"));
  ASSERT_NO_FATAL_FAILURE(Shot("title"));

  // Play: the slots (read by the save level first); the first slot, empty,
  // picked and chosen: a new game.
  ASSERT_TRUE(TapTo(0, 40, "Menu_Slots"));
  ASSERT_NO_FATAL_FAILURE(Shot("slots"));
  ASSERT_TRUE(Tap(0, 100));
  ASSERT_TRUE(TapTo(0, 100, "Menu_Traits"));
  // The parents: the father's ethnicity and the mother's hair colour changed.
  ASSERT_TRUE(Tap(-160, 110 - 44 * 1 - 6));
  ASSERT_TRUE(Tap(160, 110 - 44 * 2 - 6));
  ASSERT_NO_FATAL_FAILURE(Shot("traits"));
  ASSERT_TRUE(TapTo(0, -200, "Room_Name"));
  // The screen's keyboard, ten keys a row: A N N A, then BACKSPACE: "ANN";
  // the page key shows the accented capitals, whose ninth is "\xC9": the
  // name is "ANN\xC9".
  for (int key : {0, 13, 13, 0, 39}) ASSERT_TRUE(TapKey(key));
  ASSERT_TRUE(Tap(kKeyPageX, kKeyRow4Y));
  ASSERT_TRUE(TapKey(8));
  ASSERT_NO_FATAL_FAILURE(Shot("name"));
  // OK: the new baby saved into its slot, then the room.
  ASSERT_TRUE(TapTo(250, -200, "Room_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("room"));

  // To the bedroom: the room's menu, the bedroom's target touched (the
  // marker goes there). Its first visit in the phase: the nanny's tutorial,
  // whose OK goes on.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("room-menu"));
  ASSERT_TRUE(Tap(-120, 40));
  ASSERT_TRUE(WaitLevel("Tutorial")) << GameLog().substr(mark);
  ASSERT_NO_FATAL_FAILURE(Shot("tutorial"));
  ASSERT_TRUE(TapTo(0, -160, "Room_Bedroom"));
  ASSERT_NO_FATAL_FAILURE(Shot("bedroom"));
  // On to the garden (by day) from the bedroom's menu: its tutorial, the
  // garden.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Bedroom"));
  ASSERT_NO_FATAL_FAILURE(Shot("bedroom-menu"));
  ASSERT_TRUE(Tap(240, 40));
  ASSERT_TRUE(WaitLevel("Tutorial")) << GameLog().substr(mark);
  ASSERT_TRUE(TapTo(0, -160, "Room_Garden"));
  ASSERT_NO_FATAL_FAILURE(Shot("garden"));
  // The swing: the garden menu's Swing refuses while no swing stands in the
  // garden (the nanny says to buy and place one). The swing bought in the
  // room menu's shop (the toys' second at three months) and used from
  // Objects (the garden's only toy): placed, it starts the swing, a
  // mini-game the player ends: its OK books it and goes back to the garden.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Garden"));
  const size_t beforeSwing = mark;
  ASSERT_TRUE(Tap(186, -12));
  EXPECT_EQ(std::string::npos, WaitLog("Go2Level: <", beforeSwing, 2500)) << "the swing started with no swing";
  ASSERT_NO_FATAL_FAILURE(Shot("swing-refused"));
  ASSERT_TRUE(TapTo(-195, -60, "Menu_Shop"));
  ASSERT_TRUE(TapTo(-225, 150, "Menu_Shop"));
  ASSERT_TRUE(Tap(-120, 70));
  ASSERT_TRUE(Tap(-100, -150));
  ASSERT_NE(WaitLog("Shops::Buy: 1 x Swing for 20.00", mark, 5000), std::string::npos) << LogTail();
  ASSERT_TRUE(TapTo(100, -150, "Room_Garden"));
  ASSERT_TRUE(TapTo(230, -210, "Menu_Garden"));
  ASSERT_TRUE(TapTo(-65, -60, "Menu_Inventory"));
  ASSERT_TRUE(TapTo(-225, 158, "Menu_Inventory"));
  ASSERT_TRUE(Tap(-259, 95));
  ASSERT_TRUE(TapTo(-110, -200, "MiniG_Swing"));
  ASSERT_NO_FATAL_FAILURE(Shot("swing"));
  Sleep(3000);
  ASSERT_TRUE(TapTo(250, -200, "Room_Garden"));
  ASSERT_NO_FATAL_FAILURE(Shot("garden-after-swing"));

  // The feeding. A new game owns none of the bottle's four tools: the room
  // menu's shop (the toys), its care department, whose third page sells the
  // bottle, the formula, the sterilizer and the warmer (its slots 1 to 4),
  // each selected and bought; Back goes to the room.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Garden"));
  ASSERT_TRUE(TapTo(-195, -60, "Menu_Shop"));
  ASSERT_TRUE(TapTo(75, 150, "Menu_Shop"));
  ASSERT_TRUE(Tap(220, 0));
  ASSERT_TRUE(Tap(220, 0));
  for (int slot = 1; slot <= 4; ++slot) {
    ASSERT_TRUE(Tap(-240 + 120 * slot, 70));
    ASSERT_TRUE(Tap(-100, -150));
  }
  ASSERT_NO_FATAL_FAILURE(Shot("shop-care"));
  ASSERT_TRUE(TapTo(100, -150, "Room_Garden"));
  // The kitchen (its first visit: the tutorial), its menu's Bottle: the
  // bottle made. Each prop offered in turn is dragged from where it lies
  // (x, y of the props' plane, z 0: 2.01 points of the game's screen a
  // unit, the 3D view grown with the window as its 2D layer is; the milk
  // powder where it settles as it is offered) to its place: the dirty
  // bottle into the sterilizer, the milk and the spoon to the board, the
  // final bottle onto the warmer. A drag of a
  // prop not offered yet, or already placed, moves nothing: the drags go
  // round until the ending tap goes back to the kitchen.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Garden"));
  ASSERT_TRUE(Tap(120, 40));
  ASSERT_TRUE(WaitLevel("Tutorial")) << GameLog().substr(mark);
  ASSERT_TRUE(TapTo(0, -160, "Room_Kitchen"));
  ASSERT_TRUE(TapTo(230, -210, "Menu_Kitchen"));
  ASSERT_NO_FATAL_FAILURE(Shot("kitchen-menu"));
  ASSERT_TRUE(TapTo(-124, -12, "MiniG_CkBottle")) << GameLog().substr(mark);
  ASSERT_NO_FATAL_FAILURE(Shot("bottle-making"));
  const auto px = [](double units) { return static_cast<int>(units * 2.01 + (units < 0 ? -0.5 : 0.5)); };
  const double cook[4][4] = {
      {-82.4, 51.5, 77.2, 51.5}, {-20.6, 29.3, 0, -25.7}, {-10.3, -72.1, 0, -25.7}, {-82.4, -25.7, 77.2, -25.7}};
  bool made = false;
  for (int round = 0; round < 12 && !made; ++round) {
    for (const auto& d : cook) ASSERT_TRUE(Drag(px(d[0]), px(d[1]), px(d[2]), px(d[3])));
    ASSERT_TRUE(Tap(0, 220));
    made = WaitLog("Go2Level: <Room_Kitchen>", mark, 300) != std::string::npos;
    std::printf("playthrough: bottle making, round %d%s\n", round + 1, made ? ": made" : "");
  }
  ASSERT_TRUE(made) << "the bottle was not made";
  ASSERT_TRUE(WaitLevel("Room_Kitchen"));
  // The feeding: the menu's Feed; the bottle dragged from its place to the
  // baby's mouth (the baby of phase 0's, at 0 24), a sip each time, until it
  // is empty; a tap ends it.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Kitchen"));
  ASSERT_TRUE(TapTo(248, -12, "MiniG_Bottle0")) << GameLog().substr(mark);
  ASSERT_NO_FATAL_FAILURE(Shot("feeding"));
  bool fed = false;
  for (int sip = 0; sip < 30 && !fed; ++sip) {
    ASSERT_TRUE(Drag(px(-50), px(0), 0, 24));
    Sleep(2000);
    if (sip >= 14) {
      ASSERT_TRUE(Tap(0, 0));
      fed = WaitLog("Go2Level: <Room_Kitchen>", mark, 800) != std::string::npos;
    }
    std::printf("playthrough: feeding, drag %d%s\n", sip + 1, fed ? ": fed" : "");
  }
  ASSERT_TRUE(fed) << "the bottle was not emptied";
  ASSERT_TRUE(WaitLevel("Room_Kitchen"));
  ASSERT_NO_FATAL_FAILURE(Shot("kitchen-fed"));

  // The kitchen's shop (its food department first): the toys' rattle bought
  // (within the money); the clothes' second page, its T-shirt bought; the
  // care's second page, its bathtub dearer than the money left: Buy greyed,
  // its tap buys nothing. Each purchase says what it cost and what is left.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Kitchen"));
  ASSERT_TRUE(TapTo(-195, -60, "Menu_Shop"));
  ASSERT_TRUE(TapTo(-225, 150, "Menu_Shop"));
  size_t beforeBuy = mark;
  ASSERT_TRUE(Tap(-240, 70));
  ASSERT_TRUE(Tap(-100, -150));
  ASSERT_NE(WaitLog("Shops::Buy: 1 x Rattle for 5.00", beforeBuy, 5000), std::string::npos) << LogTail();
  ASSERT_NO_FATAL_FAILURE(Shot("shop-toy"));
  ASSERT_TRUE(TapTo(225, 150, "Menu_Shop"));
  ASSERT_TRUE(Tap(220, 0));
  beforeBuy = mark;
  ASSERT_TRUE(Tap(-120, 70));
  ASSERT_TRUE(Tap(-100, -150));
  ASSERT_NE(WaitLog("Shops::Buy: 1 x T-shirt for 7.00", beforeBuy, 5000), std::string::npos) << LogTail();
  const std::vector<std::string> bought = LinesWith("Shops::Buy: 1 x T-shirt", beforeBuy);
  ASSERT_EQ(1u, bought.size());
  const double money = MoneyLeft(bought[0]);
  std::printf("playthrough: %.2f of money left\n", money);
  ASSERT_GE(money, 10.0) << "the contest's fee is to be paid later";
  ASSERT_LT(money, 40.0) << "the bathtub (40.00) is to be too dear";
  ASSERT_NO_FATAL_FAILURE(Shot("shop-cloth"));
  ASSERT_TRUE(TapTo(75, 150, "Menu_Shop"));
  ASSERT_TRUE(Tap(220, 0));
  ASSERT_TRUE(Tap(-240, 70));  // the bathtub
  const size_t beforeRefused = mark;
  ASSERT_TRUE(Tap(-100, -150));
  Sleep(1500);
  EXPECT_EQ(LinesWith("Shops::Buy", beforeRefused), std::vector<std::string>{}) << "the dear bathtub was bought";
  ASSERT_NO_FATAL_FAILURE(Shot("shop-refused"));
  ASSERT_TRUE(TapTo(100, -150, "Room_Kitchen"));

  // To the romper room (its menu's target; the nanny's tutorial first when
  // it has one), where the rattle belongs: Objects lists the toys held for
  // the room; the rattle selected and used: given to the baby, whose
  // happiness rises once it has taken it.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Kitchen"));
  ASSERT_TRUE(Tap(0, 40));
  const size_t toRomper = WaitLog("Go2Level: <", mark, 10000);
  ASSERT_NE(toRomper, std::string::npos) << LogTail();
  if (GameLog().substr(mark, toRomper - mark).find("Go2Level: <Tutorial>") != std::string::npos) {
    ASSERT_TRUE(WaitLevel("Tutorial"));
    ASSERT_TRUE(TapTo(0, -160, "Room_Romper"));
  } else {
    ASSERT_TRUE(WaitLevel("Room_Romper"));
  }
  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_TRUE(TapTo(-65, -60, "Menu_Inventory"));
  ASSERT_TRUE(TapTo(-225, 158, "Menu_Inventory"));  // the toys' department
  ASSERT_NO_FATAL_FAILURE(Shot("objects-toys"));
  ASSERT_TRUE(Tap(-259, 95));
  const size_t beforeUse = mark;
  ASSERT_TRUE(TapTo(-110, -200, "Room_Romper"));
  ASSERT_NE(WaitLog("GameState::UseInventoryObj: entry", beforeUse, 5000), std::string::npos) << LogTail();
  // The baby plays with it until a double tap ends the play: the rattle's
  // use is booked (a double tap the game did not take is given again).
  bool played = false;
  for (int tries = 0; tries < 6 && !played; ++tries) {
    Sleep(1000);
    ASSERT_TRUE(DoubleTap(0, 0));
    played = WaitLog("GameState::UseSelectedObj: Rattle given", beforeUse, 2000) != std::string::npos;
  }
  ASSERT_TRUE(played) << LogTail();
  ASSERT_TRUE(WaitLevel("Room_Romper"));
  const std::vector<std::string> given = LinesWith("GameState::UseSelectedObj: Rattle given", beforeUse);
  ASSERT_FALSE(given.empty());
  {
    // Happiness (the third stat) rises by the rattle's 2 within its limit.
    int b[6] = {0}, a[6] = {0};
    const size_t at = given[0].find("stats ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(12, std::sscanf(given[0].c_str() + at, "stats %d %d %d %d %d %d -> %d %d %d %d %d %d", &b[0], &b[1],
                              &b[2], &b[3], &b[4], &b[5], &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]))
        << given[0];
    EXPECT_GT(a[2], b[2]) << given[0];
  }
  ASSERT_NO_FATAL_FAILURE(Shot("rattle-given"));

  // The T-shirt worn: Objects, the clothes' department (the bodysuit the
  // game starts with, then the T-shirt), the T-shirt used: put on.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_TRUE(TapTo(-65, -60, "Menu_Inventory"));
  ASSERT_TRUE(TapTo(225, 158, "Menu_Inventory"));
  ASSERT_TRUE(Tap(-259 + 74, 95));
  ASSERT_NO_FATAL_FAILURE(Shot("objects-clothes"));
  const size_t beforeWear = mark;
  ASSERT_TRUE(TapTo(-110, -200, "Room_Romper"));
  ASSERT_EQ(LinesWith("T-shirt of object category 11", beforeWear).size(), 1u) << LogTail();
  ASSERT_NO_FATAL_FAILURE(Shot("t-shirt-worn"));

  // A photo: the camera, the shutter, the comment typed on its keyboard
  // ("\xC9T\xC9": the accented page, the capitals, the accented again), OK
  // keeps it in the book.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_TRUE(TapTo(65, -60, "Menu_Camera"));
  ASSERT_TRUE(TapTo(0, -190, "PhtCom_Romper"));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(TapKey(39));
  ASSERT_TRUE(Tap(kKeyPageX, kKeyRow4Y));
  ASSERT_TRUE(TapKey(8));
  ASSERT_TRUE(Tap(kKeyPageX, kKeyRow4Y));
  ASSERT_TRUE(TapKey(19));
  ASSERT_TRUE(Tap(kKeyPageX, kKeyRow4Y));
  ASSERT_TRUE(TapKey(8));
  ASSERT_NO_FATAL_FAILURE(Shot("photo-comment"));
  const size_t beforeKeep = mark;
  ASSERT_TRUE(TapTo(220, -200, "Menu_SaveGameProcess"));
  ASSERT_TRUE(WaitLevel("Room_Romper")) << GameLog().substr(beforeKeep);

  // The contest: the room menu's Photos shows the baby's photo; Contest
  // tapped sends it (the fee taken once; the save level, then the photo
  // again); a second tap of Contest, greyed, sends nothing. Book shows the
  // book's babies (the contest's announcement above them); the baby
  // tapped shows its photo again, whose Back goes to the room's menu.
  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_TRUE(TapTo(60, -165, "Photo_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("photo-view"));
  const size_t beforeContest = mark;
  ASSERT_TRUE(TapPhotoTo(150, -90, "Menu_SaveGameProcess"));
  ASSERT_TRUE(WaitLevel("Photo_Romper")) << GameLog().substr(beforeContest);
  const std::vector<std::string> sent = LinesWith("GameState::EnterContest: the photo is in contest", beforeContest);
  ASSERT_EQ(1u, sent.size()) << GameLog().substr(beforeContest);
  EXPECT_NEAR(money - 10.0, MoneyLeft(sent[0]), 0.005) << sent[0];
  ASSERT_NO_FATAL_FAILURE(Shot("contest-sent"));
  const size_t beforeSecond = mark;
  ASSERT_TRUE(TapPhoto(150, -90));
  Sleep(1500);
  EXPECT_EQ(LinesWith("EnterContest", beforeSecond), std::vector<std::string>{});
  EXPECT_EQ(WaitLog("Go2Level: <", beforeSecond, 0), std::string::npos) << "the second send went on";
  ASSERT_TRUE(TapPhotoTo(-150, -90, "Menu_PhotoSelect"));
  ASSERT_NO_FATAL_FAILURE(Shot("book-contest"));
  ASSERT_TRUE(TapTo(0, 70, "Photo_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("book-baby"));
  ASSERT_TRUE(TapPhotoTo(0, 148, "Menu_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("photo-back"));

  // The game saved from the status screen: the room's status button, Save;
  // the save level goes back to the status screen.
  ASSERT_TRUE(TapTo(195, -60, "Menu_GameStatus"));
  ASSERT_NO_FATAL_FAILURE(Shot("status"));
  const size_t beforeSave = mark;
  ASSERT_TRUE(TapTo(-200, -190, "Menu_SaveGameProcess"));
  ASSERT_NE(WaitLog("save done: 'baby1.bin'", beforeSave), std::string::npos) << GameLog().substr(beforeSave);
  ASSERT_TRUE(WaitLevel("Menu_GameStatus"));
  const std::string saved = SummaryAfter(GameLog(), beforeSave, "Saving 'baby1.bin'");
  EXPECT_NE(saved, "") << GameLog().substr(beforeSave);

  // Out to the title menu, and Quit.
  ASSERT_TRUE(TapTo(200, -190, "Menu_Title"));
  ASSERT_NO_FATAL_FAILURE(QuitFromTitle());
  EXPECT_EQ(Errors(GameLog()), std::vector<std::string>{});
  // The first run's log kept aside: the second starts a log of its own.
  WriteText(out + "/Game-first.log", GameLog());
  ASSERT_EQ(::unlink(tmp.At("home/DorvelkinSavegame/Game.log").c_str()), 0);

  // Again: the first slot loaded, in the room it was saved in (the romper
  // room).
  mark = 0;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_TRUE(WaitLevel("BootScreen"));
  ASSERT_TRUE(KeyTo("Return", "Menu_Title"));
  ASSERT_TRUE(TapTo(0, 40, "Menu_Slots"));
  ASSERT_NO_FATAL_FAILURE(Shot("slots-again"));
  ASSERT_TRUE(Tap(0, 100));
  const size_t beforeLoad = mark;
  ASSERT_TRUE(TapTo(0, 100, "Menu_SaveGameProcess"));
  ASSERT_TRUE(WaitLevel("Room_Romper")) << GameLog().substr(beforeLoad);
  ASSERT_NO_FATAL_FAILURE(Shot("room-loaded"));
  const std::string loaded = SummaryAfter(GameLog(), beforeLoad, "Loaded 'baby1.bin'");
  EXPECT_NE(loaded, "") << GameLog().substr(beforeLoad);
  EXPECT_EQ(saved, loaded);
  std::printf("playthrough: saved  %s\nplaythrough: loaded %s\n", saved.c_str(), loaded.c_str());

  ASSERT_TRUE(TapTo(230, -210, "Menu_Romper"));
  ASSERT_TRUE(TapTo(195, -60, "Menu_GameStatus"));
  ASSERT_TRUE(TapTo(200, -190, "Menu_Title"));
  ASSERT_NO_FATAL_FAILURE(QuitFromTitle());
  EXPECT_EQ(Errors(GameLog()), std::vector<std::string>{});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Its length is told, not held to a limit: a loaded machine plays it slower.
  std::printf("playthrough: %.1f s\n", seconds);
}

}  // namespace

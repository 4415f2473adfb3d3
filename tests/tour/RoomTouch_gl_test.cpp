// The baby in the room touched as a player touches it, on the real launcher
// (TourGame.h): started in the romper room ("-up Room_Romper -phase <n>"),
// the baby found on the screen as the thing that moves (its idle
// animation), a double tap on it in the far view picks it up: the game logs
// "baby in the room: picked up", the baby giggles ("sound "baby_giggle"
// played") and the pictures before and after differ where the baby is. A
// double tap the game did not take (the baby's mood refused it, or a loaded
// machine dropped a press) is given again; the log says when one was taken.
#include <string>

#include "tests/tour/TourGame.h"

namespace {

class RoomTouch : public tour::TourGame, public ::testing::WithParamInterface<int> {};

TEST_P(RoomTouch, ADoubleTapOnTheBabyInTheFarViewPicksItUp) {
  const int phase = GetParam();
  ASSERT_NO_FATAL_FAILURE(KeepIn("room", "double-tap-phase" + std::to_string(phase)));
  ASSERT_NO_FATAL_FAILURE(StartGame({"-up", "Room_Romper", "-phase", std::to_string(phase)}));
  ASSERT_TRUE(WaitLevel("Room_Romper"));
  ASSERT_NO_FATAL_FAILURE(Shot("room"));
  // The baby: what moves on the room's picture, as big as a baby is (a
  // small thing that moves is something else).
  int box[4] = {0, 0, 0, 0};
  bool seen = false;
  for (int look = 0; look < 20 && !seen; ++look)
    seen = Changed(400, box) && box[2] - box[0] >= 60 && box[3] - box[1] >= 100 && box[2] - box[0] < 400 &&
           box[3] - box[1] < 400;
  ASSERT_TRUE(seen) << "no baby moves on the screen; " << LogTail();
  const int x = (box[0] + box[2]) / 2, y = (box[1] + box[3]) / 2;
  std::printf("room: the baby moves within %d %d .. %d %d\n", box[0], box[1], box[2], box[3]);
  // The baby lets itself be picked up by a draw against its mood, as it
  // takes every touch (a tired baby of the first months takes few): tapped
  // again until one is taken.
  size_t picked = std::string::npos;
  for (int tries = 0; tries < 20 && picked == std::string::npos; ++tries) {
    ASSERT_TRUE(DoubleTap(x, y));
    picked = WaitLog("baby in the room: picked up", 0, 2000);
  }
  ASSERT_NE(picked, std::string::npos) << "twenty double taps at " << x << " " << y << " did not pick the baby up; "
                                       << LogTail();
  // The tap is heard: the baby giggles, played through the sound device
  // (the line after the pick-up's own: a double tap beside the baby waves
  // and giggles too).
  EXPECT_NE(WaitLog("baby in the room: sound \"baby_giggle\" played", picked, 3000), std::string::npos) << LogTail();
  ASSERT_NO_FATAL_FAILURE(Shot("held"));
}

// Closer (the near view), a double tap on the baby tickles it and a quick
// stroke across it is taken as one: each is heard (a giggle, a coo: the
// sound's line after the reaction's); the pictures "tickled" and "stroked"
// are kept to look at.
TEST_P(RoomTouch, CloserATapAndAStrokeOnTheBabyAreHeard) {
  const int phase = GetParam();
  ASSERT_NO_FATAL_FAILURE(KeepIn("room", "near-touch-phase" + std::to_string(phase)));
  ASSERT_NO_FATAL_FAILURE(StartGame({"-up", "Room_Romper", "-phase", std::to_string(phase)}));
  ASSERT_TRUE(WaitLevel("Room_Romper"));
  // "Closer", bottom left.
  ASSERT_TRUE(Tap(-120, -210));
  int box[4] = {0, 0, 0, 0};
  bool seen = false;
  for (int look = 0; look < 20 && !seen; ++look)
    seen = Changed(400, box) && box[2] - box[0] >= 60 && box[3] - box[1] >= 100;
  ASSERT_TRUE(seen) << "no baby moves on the screen; " << LogTail();
  ASSERT_NO_FATAL_FAILURE(Shot("closer"));
  const int x = (box[0] + box[2]) / 2, y = (box[1] + box[3]) / 2;
  std::printf("room, closer: the baby moves within %d %d .. %d %d\n", box[0], box[1], box[2], box[3]);
  const struct {
    const char* reaction;
    const char* sound;
    const char* picture;
  } kTouches[] = {{"baby in the room: tickled", "baby in the room: sound \"baby_giggle\" played", "tickled"},
                  {"baby in the room: stroked", "baby in the room: sound \"baby_coo\" played", "stroked"}};
  for (const auto& touch : kTouches) {
    SCOPED_TRACE(touch.picture);
    // The baby takes a touch by a draw against its mood (a tired baby of
    // the first months takes few): touched again until one is taken.
    size_t at = std::string::npos;
    for (int tries = 0; tries < 20 && at == std::string::npos; ++tries) {
      if (touch.picture == kTouches[0].picture)
        ASSERT_TRUE(DoubleTap(x, y));
      else
        ASSERT_TRUE(Drag(x - 90, y, x + 90, y, 6, 30));
      at = WaitLog(touch.reaction, 0, 1500);
    }
    ASSERT_NE(at, std::string::npos) << "twenty touches did not give \"" << touch.reaction << "\"; " << LogTail();
    ASSERT_NO_FATAL_FAILURE(Shot(touch.picture));
    EXPECT_NE(WaitLog(touch.sound, at, 3000), std::string::npos) << LogTail();
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, RoomTouch, ::testing::Values(0, 2));

}  // namespace

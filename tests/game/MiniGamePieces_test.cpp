// Level pieces a mini-game needs but a level may lack: the clean room's
// emitter, the bottle's placeholder and its milk, the swing's second node.
// The game goes on without that part and says so once, naming the level,
// however often the part comes up (the crawling baby's parent and the walk's
// rub bar are said the same way). The black cover the mini-games' fade test
// brings about.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MoveProcesses.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::PropSection;
using minigametest::Rig;

}  // namespace

TEST(MiniGamePieces, AMissingPieceIsLeftOutAndSaidOnceNamingTheLevel) {
  struct Case {
    const char* name;
    std::string level;
    std::function<void(Rig&)> play;
    const char* said;
  } const cases[] = {
      {"emitter", LevelHead(0, 0),
       [](Rig& rig) {
         rig.Start<AI_CleanRoom>(MakeCleanRoomProcess());
         rig.Idle(30, minigametest::kDt);
       },
       "No Emitter in the level"},
      {"bottle placeholder", LevelHead(0, 0),
       [](Rig& rig) {
         AI_FeedBiberon* f = rig.Start<AI_FeedBiberon>(MakeFeedBiberonProcess());
         rig.Idle();
         f->SetDrinking(true);
         rig.Idle(140, minigametest::kDt);  // two sips, the placeholder's tilt each frame
         f->SyncMilk();
         EXPECT_GT(f->GetMilkLevel(), 0.03f);  // the milk still goes
       },
       "no bottle placeholder"},
      {"milk", LevelHead(1, 0) + PropSection(0, 5, nullptr, 0, 0, 400),
       [](Rig& rig) {
         AI_FeedBiberon* f = rig.Start<AI_FeedBiberon>(MakeFeedBiberonProcess());
         f->SetBottle(rig.ById(5));
         f->SyncMilk();
         f->SyncMilk();
       },
       "no milk at the mouth"},
      {"swing's second node", LevelHead(1, 0) + PropSection(0, 8, nullptr, 0, 100, 400),
       [](Rig& rig) {
         AI_Swing* s = rig.Start<AI_Swing>(MakeSwingProcess());
         rig.Process()->SetRunning(false);
         s->SetSwingActor(rig.ById(8));
         rig.Idle();
         for (s32 i = 0; i < 10; ++i) s->GetSwingAngle();
         EXPECT_NE(0.0f, s->GetSwingAngle());  // the angle still runs
       },
       "no second node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    minigame::ForgetWarnings();
    Rig rig;
    rig.NameLevel("Test");
    LogRecorder log;
    ASSERT_TRUE(rig.Load(c.level));
    c.play(rig);
    s32 said = 0;
    for (const LogRecord& r : log.records())
      if (r.text.find(c.said) != std::string::npos) {
        ++said;
        EXPECT_NE(std::string::npos, r.text.find("Test")) << r.text;
      }
    EXPECT_EQ(1, said);
  }
  minigame::ForgetWarnings();
}

// The fade test brings about the black cover it waits for: with nothing on
// the screen a black fade-out starts; once it has covered the screen its
// fade-in is queued, the turning point, which lasts while the fade-in
// uncovers the screen (no new cover meanwhile); after it a new cover starts
// only when asked again.
TEST(MiniGamePieces, TheFadeTestBringsAboutItsCover) {
  Rig rig;
  Process_InitFader(PROCESS_SELECT_CURRENT);
  Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, f);
  f->SetAlpha(0);
  EXPECT_FALSE(minigame::FadeAtTurningPoint());
  EXPECT_EQ(&FadeOutBlackProcess, f->GetPending());
  s32 frames = 0;
  while (!(f->GetAlpha() == 255 && !f->IsPending() && f->GetRemaining() == 0.0f) && frames < 64) {
    Process_UpdateFaders(minigametest::kDt);
    EXPECT_FALSE(f->IsAtTurningPoint());
    ++frames;
  }
  EXPECT_EQ(9, frames);  // 0.1367 s in frames of 1/64 s
  EXPECT_TRUE(minigame::FadeAtTurningPoint());
  EXPECT_EQ(&FadeInBlackProcess, f->GetPending());
  Process_UpdateFaders(minigametest::kDt);
  EXPECT_TRUE(minigame::FadeAtTurningPoint());  // uncovering
  EXPECT_FALSE(f->IsPending());
  for (frames = 0; f->GetAlpha() > 0 && frames < 64; ++frames) Process_UpdateFaders(minigametest::kDt);
  EXPECT_FALSE(f->IsAtTurningPoint());
  EXPECT_FALSE(minigame::FadeAtTurningPoint());  // asked again: a new cover
  EXPECT_EQ(&FadeOutBlackProcess, f->GetPending());
  Process_InitFader(PROCESS_SELECT_CURRENT);  // nothing left for the next test
  f->SetAlpha(0);
}

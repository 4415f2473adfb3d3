// The baby's behaviours outside the rooms on the content's baby: the
// process's animation request ("Baby ExternAnim"), tickling, the test bench
// that steps through the animations and gives back what it changed, and
// the face alone.
#include <gtest/gtest.h>

#include "engine/core/Hash.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/SpecialBabyAIs.h"
#include "tests/game/BabyTestKit.h"
#include "tests/scene/SceneTestKit.h"

namespace {

class SpecialBabyTest : public babytest::BabyRoom {
 protected:
  // The romper room's baby on another behaviour; the room process (its
  // animation request) stays the screen's process.
  Entity* Baby(const char* behaviour, s32 phase = 0) {
    Entity* b = Load("Room_Romper", phase);
    if (!b) return nullptr;
    b->SetBehavior(Hash(behaviour));
    EXPECT_NE(nullptr, b->GetBehavior()) << behaviour;
    BabyPoint(b, onBaby);
    return b;
  }
  static AI_Process* Process() { return AI_Process::OfScreen(PROCESS_SELECT_CURRENT); }
  s32 onBaby[2] = {0, 0};
};

}  // namespace

// INIT plays the activity's default (activity 0: 55) and takes it as the
// external id. A request waits for the animation's end when its wait flag
// is set, plays at once otherwise; the same id replays only at the end. A
// request of id 0 differs from 55 at first, plays the default once more
// and then counts as the current id.
TEST_F(SpecialBabyTest, ExternAnimFollowsTheProcessRequest) {
  G().SetActivity(0);
  Entity* baby = Baby("Baby ExternAnim");
  ASSERT_NE(nullptr, baby);
  G().SetActivity(0);  // the room's load set "none"
  Step(baby);
  EXPECT_EQ(55, GetBabyExternalAnim());
  EXPECT_EQ(IndexOf(55), Playing(baby));
  EXPECT_EQ(1, State(baby));
  AI_Process* p = Process();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, p->GetBabyAnim()->anim);  // id 0, waiting, at construction
  Step(baby);
  EXPECT_EQ(55, GetBabyExternalAnim());  // waits for the end
  FinishAnimation(baby);
  Step(baby);
  EXPECT_EQ(0, GetBabyExternalAnim());
  EXPECT_EQ(IndexOf(55), Playing(baby));
  // Each case shows another animation (92) first, ended or not.
  struct Case {
    s16 request;  // negative: wait for the end
    bool ended;
    s32 external;  // after the step
    s32 playing;   // the id shown after it
  } const cases[] = {{12, false, 12, 12},  {12, false, 12, 92}, {12, true, 12, 12}, {-20, false, 12, 92},
                     {-20, true, 20, 20},  {20, false, 20, 92}, {20, true, 20, 20}, {0, false, 0, 55}};
  for (const Case& c : cases) {
    p->SetBabyAnim(c.request, 0, 0.3f);
    PlayBabyActivityAnim(baby, 92, 0.0f);
    if (c.ended) {
      FinishAnimation(baby);
    } else {
      StillPlaying(baby);
    }
    Step(baby);
    EXPECT_EQ(c.external, GetBabyExternalAnim()) << c.request << (c.ended ? " ended" : "");
    EXPECT_EQ(IndexOf(c.playing), Playing(baby)) << c.request << (c.ended ? " ended" : "");
  }
  // Without a game process nothing happens.
  CBehavior* room = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
  p = nullptr;
  FinishAnimation(baby);
  PlayBabyActivityAnim(baby, 3, 0.0f);
  FinishAnimation(baby);
  Step(baby);
  EXPECT_EQ(IndexOf(3), Playing(baby));
  Process_SetBehavior(room, PROCESS_SELECT_CURRENT);
}

// Tickling: INIT leaves for IDLE once a process runs; a double tap on the
// baby plays the requested id (room mode 1), whose end plays the default
// again (mode 0).
TEST_F(SpecialBabyTest, TicklingPlaysTheRequestOnADoubleTap) {
  SetStat(G(), BabyStats::kEnergy, 10);
  Entity* baby = Baby("Baby Tickling");
  ASSERT_NE(nullptr, baby);
  Step(baby);
  EXPECT_EQ(1, State(baby));
  Process()->SetBabyAnim(12, 0, 0.25f);
  gameai::Seeded seed(gameai::SeedForUnit(0.0f, 0.5f));
  touch.DoubleTap(onBaby[0], onBaby[1]);
  StillPlaying(baby);
  Step(baby);
  EXPECT_EQ(IndexOf(12), Playing(baby));
  EXPECT_EQ(ROOM_MODE_INTERACTION, G().GetRoomMode());
  touch.Up();
  FinishAnimation(baby);
  Step(baby);
  EXPECT_EQ(IndexOf(0), Playing(baby));
  EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
  EXPECT_EQ(1, State(baby));
}

// The test bench: double taps show 0 .. N-1, then N (no animation), then 0;
// the money shows the index. A stroke sets Love and Happiness to 10 (lock
// 0, then they decay fast), a double tap on the baby to 5 (lock 1). Money
// and stats come back when the bench goes.
TEST_F(SpecialBabyTest, TestAnimStepsThroughAndGivesBackWhatItChanged) {
  Entity* baby = Load("Room_Romper", 0);
  ASSERT_NE(nullptr, baby);
  G().Baby().SetMoney(321.5f);
  SetStat(G(), BabyStats::kLove, 7);
  SetStat(G(), BabyStats::kHappiness, 6);
  baby->SetBehavior(Hash("Baby TestAnim"));
  BabyPoint(baby, onBaby);
  Step(baby);  // INIT
  const s32 n = static_cast<s32>(baby->GetEntityTemplate()->anims.size());
  ASSERT_EQ(26, n);
  for (s32 i = 1; i <= n + 1; ++i) {
    touch.DoubleTap(300, 200);  // beside the baby
    Step(baby);
    touch.Up();
    const s32 want = i <= n ? i : 0;
    EXPECT_EQ(want, GetBabyTestAnimIndex());
    EXPECT_EQ(want < n ? want : -1, Playing(baby));
    EXPECT_FLOAT_EQ(static_cast<f32>(want), G().Baby().GetMoney());
  }
  // A stroke: 10 and 10, lock 0; the decay of a second of frames.
  touch.Frame(onBaby[0] - 80, onBaby[1], true, 0.25f);
  touch.Frame(onBaby[0], onBaby[1], true, 0.25f);
  {
    gameai::Seeded seed(gameai::SeedForUnit(0.0f, 0.4f));
    Step(baby);
  }
  EXPECT_EQ(0, GetBabyTestLock());
  EXPECT_EQ(0, G().GetExpressionLock());
  touch.Up();
  for (s32 i = 0; i < 8; ++i) {
    touch.Frame(300, 200, false, 0.25f);
    Step(baby);
  }
  EXPECT_LT(G().Baby().Stats().Get(BabyStats::kHappiness), 10);  // an hour a second
  EXPECT_LT(G().Baby().Stats().Get(BabyStats::kLove), 10);
  // A double tap on the baby: 5 and 5, lock 1.
  SetStat(G(), BabyStats::kEnergy, 10);
  {
    gameai::Seeded seed(gameai::SeedForUnit(0.0f, 0.5f));
    touch.DoubleTap(onBaby[0], onBaby[1]);
    Step(baby);
  }
  EXPECT_EQ(5, G().Baby().Stats().Get(BabyStats::kLove));
  EXPECT_EQ(5, G().Baby().Stats().Get(BabyStats::kHappiness));
  EXPECT_EQ(1, GetBabyTestLock());
  // The bench goes with its behaviour: money and stats as before it.
  baby->SetBehavior(Hash());
  EXPECT_FLOAT_EQ(321.5f, G().Baby().GetMoney());
  EXPECT_EQ(7, G().Baby().Stats().Get(BabyStats::kLove));
  EXPECT_EQ(6, G().Baby().Stats().Get(BabyStats::kHappiness));
}

// The face alone: its blinks go on frame after frame.
TEST_F(SpecialBabyTest, MorphingKeepsTheFaceAlive) {
  Entity* baby = Baby("AI_Baby_Morphing");
  ASSERT_NE(nullptr, baby);
  scenetest::FrameTime frame(0.1f);
  f32 changes = 0;
  f32 last = G().GetBlinkValue();
  for (s32 i = 0; i < 200; ++i) {
    Step(baby);
    changes += G().GetBlinkValue() != last;
    last = G().GetBlinkValue();
    EXPECT_EQ(0, State(baby));
  }
  EXPECT_GT(changes, 4);
}

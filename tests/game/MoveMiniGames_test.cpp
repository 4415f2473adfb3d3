// The movement mini-games: "MG-Crawl Teach" with the baby's hands, "MG-Lull"
// with its rocking object and cradle, "MG-Swing" with its swing,
// "MG-Balance" and "MG-Walk Teach" with the baby's feet. Processes run as
// the slot's level behaviour, props in levels of test squares, the touch
// fed frame by frame (MiniGameTestKit.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/Minigames.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::PropSection;
using minigametest::Rig;

constexpr s32 kFourSeconds = 256;  // frames of 1/64 s

void TapActor(Rig& rig, Actor* a) {
  s32 at[2];
  Rig::On(a, at);
  rig.Tap(at[0], at[1]);
}

// The baby with its two limbs (left at -100, right at 100).
std::string Limbs(const char* left, const char* right) {
  return LevelHead(3, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
         PropSection(1, 2, left, -100, 0, 400, 1) + PropSection(2, 3, right, 100, 0, 400, 1);
}

// The crawl's level: the baby 1 (under the carrier 5, or alone) with its
// hands 2 and 3. The baby, left out of the pool's update, plays a crawl that
// never ends: a timeline of 200 frames, stopped, which the test keeps while
// the level runs. Null when the level does not load.
std::unique_ptr<REventTable> LoadLongCrawl(Rig& rig, bool parent) {
  if (!rig.Load(LevelHead(4, 0) + PropSection(0, 5, nullptr, 0, -150, 400) +
                PropSection(1, 1, nullptr, 0, 0, 0, parent ? 5 : 0, "baby") +
                PropSection(2, 2, "Crawl-Left Hand", -100, 0, 400, 1) +
                PropSection(3, 3, "Crawl-Right Hand", 100, 0, 400, 1)))
    return nullptr;
  Actor* baby = rig.ById(1);
  baby->Deactivate();
  std::unique_ptr<REventTable> crawl(new REventTable(baby));
  baby->SetTimeline(crawl.get());
  REvent* track = crawl->SetEvent(EvtPos, baby, true);
  if (!track->Reserve(2)) {
    baby->SetTimeline(nullptr);
    return nullptr;
  }
  track->count = 2;
  const s16 times[2] = {0, 200};
  for (s32 k = 0; k < 2; ++k) std::memcpy(track->KeyAt(k), &times[k], sizeof times[k]);
  baby->SetTimelineState(0);
  return crawl;
}

u32 RowTime(s32 row, bool success) {
  const MiniGame* m = Minigames::Get(row);
  return static_cast<u32>(success ? m->successTime : m->failedTime);
}

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Crawl Teach"

// The hands are tapped in turn (left first; a hand out of turn does
// nothing); ten moves succeed (advice 33, row 2 booked), the hands leave and
// a tap ends the game.
TEST(CrawlTeach, TenMovesSucceed) {
  Rig rig;
  ASSERT_TRUE(rig.Load(Limbs("Crawl-Left Hand", "Crawl-Right Hand")));
  AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(MakeCrawlTeachProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  ASSERT_EQ(1, rig.State());
  EXPECT_EQ(30, rig.G().GetShownAdvice());
  EXPECT_EQ('1', c->GetHand());
  EXPECT_EQ(rig.ById(1), c->GetBaby());
  TapActor(rig, rig.ById(3));  // the right hand out of turn
  EXPECT_EQ(30, rig.G().GetShownAdvice());
  EXPECT_EQ(0, c->GetStepCount());
  rig.G().SetPendingTime(0);
  for (s32 move = 1; move <= 10; ++move) {
    SCOPED_TRACE(move);
    TapActor(rig, rig.ById(move % 2 ? 2 : 3));
    EXPECT_EQ(move, c->GetStepCount());
    EXPECT_EQ(move == 10 ? 33 : 31, rig.G().GetShownAdvice());
    rig.Idle();
  }
  EXPECT_EQ(2, rig.State());
  EXPECT_TRUE(c->IsEnded());
  EXPECT_EQ(RowTime(2, true), rig.G().GetPendingTime());
  EXPECT_FALSE(rig.ById(2)->IsActive());
  rig.Tap(0, 0);
  EXPECT_FALSE(rig.Process()->IsRunning());
  EXPECT_EQ(1u, rig.Levels().size());
}

// Three four-second idles (each a rest) fail even after nine moves: advice
// 34 and row 2's failed time.
TEST(CrawlTeach, ThreeRestsFailEvenAfterNineMoves) {
  Rig rig;
  ASSERT_TRUE(rig.Load(Limbs("Crawl-Left Hand", "Crawl-Right Hand")));
  AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(MakeCrawlTeachProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  for (s32 move = 1; move <= 9; ++move) {
    TapActor(rig, rig.ById(move % 2 ? 2 : 3));
    rig.Idle();
  }
  ASSERT_EQ(9, c->GetStepCount());
  rig.G().SetPendingTime(0);
  for (s32 rest = 1; rest <= 3; ++rest) {
    SCOPED_TRACE(rest);
    rig.Idle(kFourSeconds - 2, minigametest::kDt);
    EXPECT_FALSE(c->IsResting());
    rig.Idle(2, minigametest::kDt);
    EXPECT_TRUE(c->IsResting());
    EXPECT_EQ(32, rig.G().GetShownAdvice());
    EXPECT_EQ('2' + 4, c->GetCurrentAnim());  // tired
    rig.Idle();
    EXPECT_FALSE(c->IsResting());
    EXPECT_EQ(rest, c->GetFailCount());
  }
  rig.Idle();
  EXPECT_EQ(2, rig.State());
  EXPECT_EQ(34, rig.G().GetShownAdvice());
  EXPECT_EQ(RowTime(2, false), rig.G().GetPendingTime());
}

// However long the crawl's move plays, the baby goes forward (-X) every
// frame at 299.52 units a second, with or without the parent it carries
// along: the crawl's level lays a floor for the longest run and its camera
// follows, so nothing holds the baby back. The baby plays a crawl that never
// ends (LoadLongCrawl).
TEST(CrawlTeach, TheCrawlMovesTheBabyForwardEveryFrameOfItsMove) {
  for (bool parent : {true, false}) {
    SCOPED_TRACE(parent);
    Rig rig;
    std::unique_ptr<REventTable> crawl = LoadLongCrawl(rig, parent);
    ASSERT_NE(nullptr, crawl);
    Actor* baby = rig.ById(1);
    AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(MakeCrawlTeachProcess());
    rig.G().SetBabyActor(baby);
    rig.Idle(2, minigametest::kDt);
    auto worldX = [baby] {
      baby->GetTransform().UpdateWorld();
      return baby->GetTransform().world.t[0];
    };
    const f32 start = worldX();
    TapActor(rig, rig.ById(2));
    ASSERT_EQ(1, c->GetStepCount());
    const f32 perFrame = 299.52f * minigametest::kDt;
    s32 moving = 0;
    for (s32 f = 0; f < 400; ++f) {
      const f32 from = worldX();
      rig.Idle();
      const f32 moved = from - worldX();
      if (moved != 0.0f) {
        ++moving;
        EXPECT_NEAR(perFrame, moved, 1e-3f) << "frame " << f;
      }
    }
    // Past 1,900 units: far beyond the rooms' floor, which the crawl's
    // level outreaches.
    EXPECT_GE(moving, 398);
    EXPECT_NEAR(start - worldX(), perFrame * static_cast<f32>(moving), 0.5f);
    EXPECT_GT(start - worldX(), 1800.0f);
    rig.G().SetBabyActor(nullptr);
    baby->SetTimeline(nullptr);
  }
}

// Once the crawl has ended, a last move still carries the baby on, but the
// baby on all fours after it stays where it is, its idle playing on (here a
// timeline that does not end), until the ending tap.
TEST(CrawlTeach, AfterTheLastMoveTheIdleBabyStaysPut) {
  Rig rig;
  std::unique_ptr<REventTable> crawl = LoadLongCrawl(rig, true);
  ASSERT_NE(nullptr, crawl);
  Actor* baby = rig.ById(1);
  baby->SetTimeline(nullptr);  // each move ends at once
  AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(MakeCrawlTeachProcess());
  rig.G().SetBabyActor(baby);
  rig.Idle(2, minigametest::kDt);
  for (s32 move = 1; move <= 10; ++move) {
    TapActor(rig, rig.ById(move % 2 ? 2 : 3));
    rig.Idle(2, minigametest::kDt);
  }
  ASSERT_EQ(2, rig.State());
  ASSERT_TRUE(c->GetCurrentAnim() == '1' || c->GetCurrentAnim() == '2') << c->GetCurrentAnim();
  baby->SetTimeline(crawl.get());  // the idle plays on
  const f32 x = baby->GetTransform().transform.position.x;
  rig.Idle(128, minigametest::kDt);
  EXPECT_EQ(x, baby->GetTransform().transform.position.x);
  EXPECT_TRUE(rig.Process()->IsRunning());
  rig.G().SetBabyActor(nullptr);
  baby->SetTimeline(nullptr);
}

// ---------------------------------------------------------------------------
// "MG-Lull"

// The lull's judge: 4.0 s of error is not yet a failure, 4.01 s is, even
// with 25 s lulled; 25 s lulled succeed. The process then shows its advice,
// asks for the asleep (71) or crying (72) animation and books row 5.
TEST(Lull, ResultTable) {
  struct Case {
    f32 error, lull;
    s8 result;
    s32 advice, anim;
  } const cases[] = {{4.0f, 10.0f, 0, 42, 70}, {4.01f, 30.0f, -1, 46, 72}, {0.0f, 25.0f, 1, 47, 71}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Rig rig;
    AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
    EXPECT_TRUE(RMotion::IsTiltEnabled());
    EXPECT_EQ(70, l->GetBabyAnim()->anim);
    EXPECT_EQ(1, l->GetBabyAnim()->wait);
    l->SetErrorTime(c.error);
    l->AddLull(c.lull);
    EXPECT_EQ(c.result != 0, l->GetLullResult());
    EXPECT_EQ(static_cast<f32>(c.result), l->GetProgress(0));
    rig.G().SetPendingTime(0);
    rig.Idle(2, minigametest::kDt);
    EXPECT_EQ(c.advice, rig.G().GetShownAdvice());
    EXPECT_EQ(c.anim, l->GetBabyAnim()->anim);
    EXPECT_EQ(c.result == 0 ? 1 : 2, rig.State());
    EXPECT_EQ(c.result == 0 ? 0u : RowTime(5, c.result > 0), rig.G().GetPendingTime());
  }
  EXPECT_FALSE(RMotion::IsTiltEnabled());
}

// A lull object placed in the room takes the baby (the baby hangs on its
// node where the object's parent holds it) and rocks it; one not placed in
// the room leaves, the baby staying where it was. The cradle moves toward
// rest + 32 or rest - 32 at its speed, never past.
TEST(Lull, ObjectsTakeTheBabyOnlyWhenPlaced) {
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed);
    Rig rig;
    const GameObject* bear = Objects::Get(0, 1);
    rig.G().GetInventory().AddObj(bear, 0, 1);
    if (placed) rig.G().GetInventory().SetInvObjInRoom(rig.G().GetInventory().FindEntry(bear));
    // The holder 5 at (50, 20, 400); the rocking object 6 under it naming
    // the bear; the baby 1.
    ASSERT_TRUE(rig.Load(LevelHead(3, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                         PropSection(1, 5, nullptr, 50, 20, 400) + PropSection(2, 6, "Lull-ObjectInRoom", 50, 20, 400, 5) +
                         "[AI_DATA_6]\nlink Toys = Toys 1\n"));
    AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
    Actor* baby = rig.ById(1);
    rig.Idle();  // no baby yet: the object waits
    EXPECT_TRUE(Rig::Running(rig.ById(6)));
    rig.G().SetBabyActor(baby);
    rig.Idle();
    EXPECT_FALSE(Rig::Running(rig.ById(6)));
    EXPECT_EQ(placed, rig.ById(6)->IsActive());
    baby->GetTransform().UpdateWorld();
    if (!placed) {
      EXPECT_EQ(AI_Lull::kNoMode, l->GetMode());
      EXPECT_FLOAT_EQ(-150.0f, baby->GetTransform().world.t[1]);
      continue;
    }
    EXPECT_EQ(AI_Lull::kRocker, l->GetMode());
    EXPECT_EQ(&rig.ById(6)->GetTransform(), baby->GetTransform().parent);
    EXPECT_NEAR(20.0f, baby->GetTransform().world.t[1], 1e-3f);
    // Rocking turns the object about X.
    for (s32 i = 0; i < 64; ++i) l->RockLull();
    EXPECT_NE(0.0f, rig.ById(6)->GetTransform().transform.rotation.x);
  }
}

TEST(Lull, CradleMovesWithinThirtyTwoOfRest) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(1, 0) + PropSection(0, 7, nullptr, 0, 0, 400)));
  AI_Lull* l = rig.Start<AI_Lull>(MakeLullProcess());
  RPivot& cradle = rig.ById(7)->GetTransform();
  l->SetLullCradle(&cradle);
  EXPECT_EQ(AI_Lull::kCradle, l->GetMode());
  EXPECT_FLOAT_EQ(64.0f, l->GetCradleSpeed());
  RTimer::frameTime = 0.25f;
  l->MoveCradle(1);
  EXPECT_FLOAT_EQ(416.0f, cradle.transform.position.z);
  for (s32 i = 0; i < 4; ++i) l->MoveCradle(1);
  EXPECT_FLOAT_EQ(432.0f, cradle.transform.position.z);
  l->MoveCradle(2);
  EXPECT_EQ(2, l->GetDirection());
  for (s32 i = 0; i < 8; ++i) l->MoveCradle(2);
  EXPECT_FLOAT_EQ(368.0f, cradle.transform.position.z);
  // The rocking object's operation leaves the cradle's mode alone.
  EXPECT_EQ(0.0f, l->RockLull());
  EXPECT_EQ(AI_Lull::kCradle, l->GetMode());
}

// ---------------------------------------------------------------------------
// "MG-Swing"

// The swing's angle follows amplitude x sin(phase x 120 degrees) on its
// second node; the result turns positive at 15 s of good swings, which the
// process tells once (advice 104); the baby rides the seat. A swing not
// placed in the room leaves.
TEST(Swing, AngleResultAndAdviceOnce) {
  Rig rig;
  const GameObject* bear = Objects::Get(0, 1);
  rig.G().GetInventory().AddObj(bear, 0, 1);
  rig.G().GetInventory().SetInvObjInRoom(rig.G().GetInventory().FindEntry(bear));
  ASSERT_TRUE(rig.Load(LevelHead(3, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 8, "Swing-ObjectInRoom", 0, 100, 400, 0, "mg_swing") +
                       PropSection(2, 9, "Swing-ObjectInRoom", 0, 100, 400, 0, "mg_swing") +
                       "[AI_DATA_8]\nlink Toys = Toys 1\n[AI_DATA_9]\nlink Toys = Toys 2\n"));
  AI_Swing* s = rig.Start<AI_Swing>(MakeSwingProcess());
  EXPECT_TRUE(RMotion::IsTiltEnabled());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  EXPECT_EQ(1, rig.State());
  EXPECT_EQ(102, rig.G().GetShownAdvice());
  EXPECT_EQ(rig.ById(8), s->GetSwingActor());
  EXPECT_FALSE(rig.ById(9)->IsActive());  // the blocks are not in the room
  // A quarter of the period (0.75 s) in: the full amplitude.
  RTimer::frameTime = 0.75f;
  EXPECT_EQ(0.0f, s->GetSwingAngle());
  EXPECT_NEAR(0.5235988f, s->GetSwingAngle(), 1e-5f);
  EXPECT_NE(0.0f, rig.ById(8)->GetScene()->nodes[1].transform.rotation.x);
  // The baby rides the seat: 250 below the bar, turned 30 degrees about it.
  const RTransform& baby = rig.ById(1)->GetTransform().transform;
  EXPECT_NEAR(100.0f - 250.0f * std::cos(0.5235988f), baby.position.y, 0.01f);
  EXPECT_NEAR(125.0f, std::fabs(baby.position.z - 400.0f), 0.01f);
  EXPECT_NEAR(0.0f, baby.position.x, 0.01f);
  EXPECT_NE(0.0f, baby.rotation.x);
  RTimer::frameTime = minigametest::kDt;
  EXPECT_EQ(0, s->CheckSwingResult());
  EXPECT_EQ(0.0f, s->GetProgress(0));
  s->AddGoodTime(15.0f);
  EXPECT_EQ(0, s->CheckSwingResult());
  EXPECT_EQ(1.0f, s->GetProgress(0));
  rig.Idle();
  EXPECT_EQ(104, rig.G().GetShownAdvice());
  rig.G().SetNannyAdvice(5, 0.0f, true);
  rig.Idle(10, minigametest::kDt);
  EXPECT_EQ(5, rig.G().GetShownAdvice());
  EXPECT_EQ(1, rig.State());
}

// ---------------------------------------------------------------------------
// "MG-Balance"

// Pushes corrected at once (the rub bar against the push) bring the baby
// back each time; 50 s of balancing end in success (advice 86, row 4).
// Without correction a push takes the tilt 85 degrees from rest: the baby
// falls (advice 87 once its animation is near its end, row 4 failed).
TEST(Balance, FiftySecondsOrAFall) {
  for (bool correct : {true, false}) {
    SCOPED_TRACE(correct);
    Rig rig;
    AI_Balance* b = rig.Start<AI_Balance>(MakeBalanceProcess());
    EXPECT_TRUE(RMotion::IsTiltEnabled());
    rig.Idle(161, minigametest::kDt);  // the 2.5 s of instructions
    EXPECT_EQ(83, rig.G().GetShownAdvice());
    rig.Idle(2, minigametest::kDt);
    ASSERT_EQ(3, rig.State());
    f32 worst = 0.0f;
    s32 frames = 0;
    while (rig.State() < 6 && frames < 64 * 60) {
      // A push to the left (side 1) is corrected by the knob held left
      // (rub side 2), one to the right by the knob held right.
      if (correct && b->GetPushSide() != 0) b->SetRubSide(b->GetPushSide() == 1 ? 2 : 1);
      rig.Idle();
      worst = std::max(worst, std::fabs(b->GetTilt() - b->GetRest()));
      ++frames;
    }
    rig.G().SetPendingTime(0);
    if (correct) {
      EXPECT_EQ(7, rig.State());
      EXPECT_GE(b->GetBalanceTime(), 50.0f);
      EXPECT_LT(worst, 1.4835298f);
      rig.Idle();
      EXPECT_EQ(86, rig.G().GetShownAdvice());
      rig.Tap(0, 0);
      EXPECT_EQ(RowTime(4, true), rig.G().GetPendingTime());
      continue;
    }
    EXPECT_EQ(6, rig.State());
    EXPECT_GE(std::fabs(b->GetTilt() - b->GetRest()), 1.4835298f);
    EXPECT_LT(b->GetBalanceTime(), 50.0f);
    rig.Idle(18, minigametest::kDt);  // 0.25 s falling
    EXPECT_EQ(9, rig.State());
    EXPECT_EQ(87, rig.G().GetShownAdvice());
    rig.Tap(0, 0);
    EXPECT_EQ(RowTime(4, false), rig.G().GetPendingTime());
    EXPECT_FALSE(rig.Process()->IsRunning());
  }
}

// ---------------------------------------------------------------------------
// "MG-Walk Teach"

// The feet in turn (left first, a foot out of turn does nothing): five
// steps succeed (advice 97, row 3) and a tap ends at once, whatever advice
// shows by then.
TEST(WalkTeach, FiveStepsSucceed) {
  Rig rig;
  LogRecorder log;
  ASSERT_TRUE(rig.Load(Limbs("Walk-Left Foot", "Walk-Right Foot")));
  AI_WalkTeach* w = rig.Start<AI_WalkTeach>(MakeWalkTeachProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(3, minigametest::kDt);
  ASSERT_EQ(2, rig.State());
  EXPECT_EQ(93, rig.G().GetShownAdvice());
  TapActor(rig, rig.ById(3));  // right first: not its turn
  EXPECT_EQ(0, w->GetStepCount());
  rig.G().SetPendingTime(0);
  for (s32 step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    TapActor(rig, rig.ById(step % 2 ? 2 : 3));
    rig.Idle();
    EXPECT_EQ(step, w->GetStepCount());
  }
  rig.Idle();
  EXPECT_EQ(4, rig.State());
  EXPECT_TRUE(w->IsSuccess());
  EXPECT_EQ(97, rig.G().GetShownAdvice());
  EXPECT_EQ(RowTime(3, true), rig.G().GetPendingTime());
  // The level has no rub bar: said once.
  s32 warnings = 0;
  for (const LogRecord& r : log.records()) warnings += r.text.find("no walk rub bar") != std::string::npos;
  EXPECT_EQ(1, warnings);
  // Another advice closing the success one changes nothing of the ending.
  rig.G().SetNannyAdvice(5, 0.0f, true);
  rig.Tap(0, 0);
  EXPECT_FALSE(rig.Process()->IsRunning());
  EXPECT_EQ(RowTime(3, true), rig.G().GetPendingTime());
}

// Four seconds without a step: the baby wobbles; without the rub for 0.5 s
// in 2.5 s it falls (row 3 failed); taps are taken after 7 s only.
TEST(WalkTeach, AWobbleWithoutRubFalls) {
  for (bool rub : {true, false}) {
    SCOPED_TRACE(rub);
    Rig rig;
    ASSERT_TRUE(rig.Load(LevelHead(3, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                         PropSection(1, 2, "Walk-Left Foot", -100, 0, 400, 1) +
                         PropSection(2, 3, "Walk-Right Foot", 100, 0, 400, 1) +
                         MenuSection(0, 20, "MG-Walk-Rub Bar", 250, 0, -1)));
    AI_WalkTeach* w = rig.Start<AI_WalkTeach>(MakeWalkTeachProcess());
    rig.G().SetBabyActor(rig.ById(1));
    rig.Idle(3, minigametest::kDt);
    EXPECT_EQ(rig.ById(20), w->GetRubBar());
    rig.Idle(kFourSeconds, minigametest::kDt);
    ASSERT_EQ(3, rig.State());
    EXPECT_EQ('U', w->GetCurrentAnim());
    rig.G().SetPendingTime(0);
    for (s32 i = 0; i < 161 && rig.State() == 3; ++i) {
      if (rub) w->SetRubSide(1);
      rig.Idle();
    }
    if (rub) {
      EXPECT_EQ(2, rig.State());
      EXPECT_EQ(96, rig.G().GetShownAdvice());
      EXPECT_EQ('T', w->GetCurrentAnim());
      continue;
    }
    EXPECT_EQ(4, rig.State());
    EXPECT_EQ('V', w->GetCurrentAnim());
    EXPECT_EQ(RowTime(3, false), rig.G().GetPendingTime());
    EXPECT_TRUE(Rig::Hidden(rig.ById(20)));
    rig.Idle(40, minigametest::kDt);
    EXPECT_EQ(98, rig.G().GetShownAdvice());
    rig.Tap(0, 0);
    EXPECT_TRUE(rig.Process()->IsRunning());
    rig.Idle(7 * 64, minigametest::kDt);
    rig.Tap(0, 0);
    EXPECT_FALSE(rig.Process()->IsRunning());
  }
}

// The crawling baby carries its parent along; a baby without a parent
// crawls alone, and the level says so once (a warning naming the level),
// however many frames it moves. The baby (left out of the pool's update)
// plays a long crawl: a timeline of 200 frames, not ended.
TEST(CrawlTeach, ABabyWithoutParentCrawlsAloneWithOneWarning) {
  for (bool parent : {true, false}) {
    SCOPED_TRACE(parent);
    Rig rig;
    rig.NameLevel("MGCwl_Romper");
    std::unique_ptr<REventTable> crawl = LoadLongCrawl(rig, parent);
    ASSERT_NE(nullptr, crawl);
    Actor* baby = rig.ById(1);
    Actor* carrier = rig.ById(5);
    AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(MakeCrawlTeachProcess());
    rig.G().SetBabyActor(baby);
    LogRecorder log;
    rig.Idle(2, minigametest::kDt);
    const f32 babyX = baby->GetTransform().transform.position.x;
    const f32 carrierX = carrier->GetTransform().transform.position.x;
    TapActor(rig, rig.ById(2));
    rig.Idle(80, minigametest::kDt);  // 80 frames of crawling
    EXPECT_EQ(1, c->GetStepCount());
    EXPECT_LT(baby->GetTransform().transform.position.x, babyX);
    if (parent) {
      EXPECT_LT(carrier->GetTransform().transform.position.x, carrierX);
    } else {
      EXPECT_EQ(carrierX, carrier->GetTransform().transform.position.x);  // not its parent: left alone
    }
    s32 warnings = 0;
    for (const LogRecord& r : log.records()) {
      if (r.severity != 'W') continue;
      ++warnings;
      EXPECT_EQ(0u, r.text.find("MGCwl_Romper: ")) << r.text;
      EXPECT_NE(std::string::npos, r.text.find("no parent")) << r.text;
    }
    EXPECT_EQ(parent ? 0 : 1, warnings);
    rig.G().SetBabyActor(nullptr);
    baby->SetTimeline(nullptr);
  }
}

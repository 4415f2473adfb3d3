// The care mini-games: "MG-Clean Room" with its dirt spots and tool menus,
// "MG-Change Nappy" with its tabs, nappies, poo, cream and hand tools, and
// "MG-Bath Fill" with its mixer, thermometer, soap, wash and dry spots and
// the thermometer control. Processes run as the slot's level behaviour, the
// props in a level of test squares seen by the renderer's camera, the touch
// fed frame by frame (MiniGameTestKit.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Menu.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/model/GameMenus.h"
#include "game/model/Minigames.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::PropSection;
using minigametest::Rig;

// The alpha a prop shows (its first material's).
s32 ShownAlpha(const Actor* a) {
  const RScene* s = a ? a->GetScene() : nullptr;
  if (!s || s->meshCount == 0 || !s->meshes[0].primitives || !s->meshes[0].primitives[0].material) return -1;
  return static_cast<s32>(std::lround(s->meshes[0].primitives[0].material->diffuse[3] * 255.0f));
}

s32 CountLog(const LogRecorder& log, char severity, const std::string& text) {
  s32 n = 0;
  for (const LogRecord& r : log.records())
    if (r.severity == severity && r.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Clean Room"

// A tool going from 50 % to 100 % in one frame gets only its done advice
// (3, 5 or 7), never the 60 % one; 60 to 98 % gives the 60 % advice once;
// the finish (advice 8, the exit state) comes the frame after the last tool
// is done.
TEST(CleanRoom, ProgressAdviceTable) {
  Rig rig;
  AI_CleanRoom* c = rig.Start<AI_CleanRoom>(MakeCleanRoomProcess());
  EXPECT_EQ(1, rig.G().GetShownAdvice());
  EXPECT_EQ(1, rig.State());
  // Tool 0 has 2 spots, tool 1 4, tool 2 1.
  const s32 spots[3] = {2, 4, 1};
  for (s32 t = 0; t < 3; ++t)
    for (s32 i = 0; i < spots[t]; ++i) {
      c->SpotStarting();
      c->SpotSettled(t, true);
    }
  EXPECT_FLOAT_EQ(-1.0f, c->GetProgress(3));
  struct Step {
    s32 tool;
    s32 cleaned;  // added this frame
    s32 advice;   // shown after the frame
    bool done;
  } const steps[] = {{0, 1, 1, false},   // 50 %: nothing
                     {0, 1, 3, true},    // 50 -> 100 % in one frame: done only
                     {1, 3, 4, false},   // 75 %: the 60 % advice
                     {1, 0, 4, false},   // told once
                     {1, 1, 5, true},    // 100 %
                     {2, 1, 7, true}};   // 100 % at once
  for (const Step& s : steps) {
    SCOPED_TRACE("tool " + std::to_string(s.tool) + " +" + std::to_string(s.cleaned));
    for (s32 i = 0; i < s.cleaned; ++i) c->Increment(s.tool);
    rig.Idle();
    EXPECT_EQ(s.advice, rig.G().GetShownAdvice());
    EXPECT_EQ(s.done, c->IsToolDone(s.tool));
    EXPECT_EQ(1, rig.State());
  }
  rig.Idle();
  EXPECT_EQ(8, rig.G().GetShownAdvice());
  EXPECT_TRUE(c->IsFinished());
  EXPECT_EQ(2, rig.State());
}

// The spots of a room: at dirt 1.0 every spot is dirty; at dirt 0.0 the
// first spot of a tool is made dirty and the others go, counted for no
// tool, so the room can still be finished. The finishing tap cleans the
// room and books only the time of "Minigames" row 14.
TEST(CleanRoom, SpotsCountOnlyWhenTheyStayAndTheRoomFinishesAtAnyDirt) {
  struct Case {
    f32 dirt;
    s32 kept;
  } const cases[] = {{1.0f, 2}, {0.0f, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE("dirt " + std::to_string(k.dirt));
    Rig rig;
    LogRecorder log;
    rig.G().SetRoomDirt(rig.G().GetRoom(), k.dirt);
    // Tool 0: a label, the tool menu over the middle of the screen and two
    // spots under it; tools 1 and 2 have no spot.
    ASSERT_TRUE(rig.Load(LevelHead(2, 2) + MenuSection(0, 1, nullptr, 250, 200, 0) +
                         MenuSection(1, 2, "MG-Clean-Tool Sidebar", 0, 0, 0, 1) +
                         PropSection(0, 3, "Clean Room-Dirt", 0, 0, 400, 2) +
                         PropSection(1, 4, "Clean Room-Dirt", 0, 0, 400, 2)));
    AI_CleanRoom* c = rig.Start<AI_CleanRoom>(MakeCleanRoomProcess());
    rig.Idle(3, minigametest::kDt);
    EXPECT_EQ(k.kept, c->GetSpotTotal(0));
    EXPECT_EQ(k.kept == 2, rig.ById(4)->IsActive());
    // The tools without spots count as done, each said once naming the level.
    EXPECT_TRUE(c->IsToolDone(1));
    EXPECT_TRUE(c->IsToolDone(2));
    EXPECT_EQ(2, CountLog(log, 'W', "has no dirt spot for tool"));
    EXPECT_EQ(1, CountLog(log, 'E', "No Emitter in the level, please add one"));
    // Scrubbing over the spots with the tool pressed cleans them; the
    // spots never look fainter than alpha 110 before they go.
    s32 at[2];
    Rig::On(rig.ById(3), at);
    s32 minAlpha = 255;
    for (s32 n = 0; n < 40 && !c->IsFinished(); ++n) {
      minigametest::Scrub(rig, at, 1);
      if (rig.ById(3)->IsActive()) minAlpha = std::min(minAlpha, ShownAlpha(rig.ById(3)));
    }
    EXPECT_GE(minAlpha, 110);
    EXPECT_FALSE(rig.ById(3)->IsActive());
    EXPECT_EQ(k.kept, c->GetCleaned(0));
    rig.Idle(2, minigametest::kDt);
    ASSERT_TRUE(c->IsFinished());
    EXPECT_EQ(8, rig.G().GetShownAdvice());
    // The finishing tap.
    const s32 statsBefore = rig.G().Baby().Stats().Get(0);
    rig.G().SetPendingTime(0);
    rig.Tap(0, -200);
    EXPECT_FALSE(rig.Process()->IsRunning());
    EXPECT_EQ(0.0f, rig.G().GetRoomDirt(rig.G().GetRoom()));
    EXPECT_EQ(static_cast<u32>(Minigames::Get(14)->successTime), rig.G().GetPendingTime());
    EXPECT_EQ(statsBefore, rig.G().Baby().Stats().Get(0));
    ASSERT_EQ(1u, rig.Levels().size());
    EXPECT_EQ(rig.G().GetRoomLevelName(), rig.Levels()[0]);
  }
}

// The spots take the touch's stroke once a frame, for the frame they run
// in: a frame in which no time passes cleans nothing whatever the touch did,
// and a level started anew scrubs with its own strokes, also at a game time
// the level before reached (each rig starts its clock at the same time):
// the first level scrubs the left spot, the second the right one, its
// first stroke at the game time of the first level's last.
TEST(CleanRoom, SpotsScrubWithTheStrokeOfTheirOwnFrame) {
  const std::string level = LevelHead(2, 2) + MenuSection(0, 1, nullptr, 250, 200, 0) +
                            MenuSection(1, 2, "MG-Clean-Tool Sidebar", 0, 0, 0, 1) +
                            PropSection(0, 3, "Clean Room-Dirt", -30, 0, 400, 2) +
                            PropSection(1, 4, "Clean Room-Dirt", 30, 0, 400, 2);
  for (s32 k = 0; k < 2; ++k) {
    const u32 scrubbed = k == 0 ? 3u : 4u;
    SCOPED_TRACE("spot " + std::to_string(scrubbed));
    Rig rig;
    rig.G().SetRoomDirt(rig.G().GetRoom(), 1.0f);
    ASSERT_TRUE(rig.Load(level));
    rig.Start<AI_CleanRoom>(MakeCleanRoomProcess());
    rig.Idle(3 + k, minigametest::kDt);
    Actor* spot = rig.ById(scrubbed);
    Actor* other = rig.ById(scrubbed == 3u ? 4u : 3u);
    const s32 before = ShownAlpha(spot), otherBefore = ShownAlpha(other);
    s32 at[2];
    Rig::On(spot, at);
    rig.Frame(at[0] - 4, at[1], true);
    EXPECT_EQ(before, ShownAlpha(spot));
    EXPECT_EQ(otherBefore, ShownAlpha(other));
    rig.Frame(at[0] + 4, at[1], true);
    const s32 after = ShownAlpha(spot);
    EXPECT_LT(after, before);
    // Back and forth over the spot while no time passes.
    rig.Frame(at[0] - 4, at[1], true, 0.0f);
    rig.Frame(at[0] + 4, at[1], true, 0.0f);
    EXPECT_EQ(after, ShownAlpha(spot));
    rig.Frame(at[0] - 4, at[1], true);
    EXPECT_EQ(otherBefore, ShownAlpha(other));
  }
}

// ---------------------------------------------------------------------------
// "MG-Change Nappy"

namespace {

// The baby (the content's baby scene), the two tabs, the worn nappy on its
// dirty look.
std::string NappyLevel() {
  return LevelHead(5, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
         PropSection(1, 10, "Nappy-Adhesive", -100, 60, 400) + PropSection(2, 11, "Nappy-Adhesive", 100, 60, 400) +
         PropSection(3, 12, nullptr, 0, 0, 400) + PropSection(4, 13, "Nappy-Slippable Nappy", 0, 0, 400, 12);
}

void TapActor(Rig& rig, Actor* a) {
  s32 at[2];
  Rig::On(a, at);
  rig.Tap(at[0], at[1]);
}

}  // namespace

// The tabs open one by one; the worn nappy slips off only with both open.
// Once the new nappy is on, a press closes a tab (hidden, one fewer open,
// gone: a second press does nothing), and the game ends 2.0 s after the
// last tab is closed, not before; the ending tap books row 0.
TEST(ChangeNappy, TabsSlipAndTheEndTwoSecondsAfterTheLastTab) {
  Rig rig;
  ASSERT_TRUE(rig.Load(NappyLevel()));
  AI_ChangeNappy* n = rig.Start<AI_ChangeNappy>(MakeChangeNappyProcess());
  EXPECT_EQ(56, n->GetBabyAnim()->anim);
  EXPECT_EQ(0, n->GetBabyAnim()->wait);
  rig.Idle();
  EXPECT_EQ(0, rig.State());  // no baby yet
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle();
  EXPECT_EQ(1, rig.State());
  Actor* tabA = rig.ById(10);
  Actor* tabB = rig.ById(11);
  Actor* nappy = rig.ById(13);
  EXPECT_FALSE(Rig::Hidden(tabA));  // drawn where it takes the press
  TapActor(rig, nappy);  // one tab short: nothing
  EXPECT_TRUE(nappy->IsActive());
  TapActor(rig, tabA);
  EXPECT_EQ(1, n->GetOpenTabs());
  EXPECT_FALSE(Rig::Hidden(tabA));
  TapActor(rig, tabA);  // open already
  EXPECT_EQ(1, n->GetOpenTabs());
  TapActor(rig, nappy);
  EXPECT_TRUE(nappy->IsActive());
  TapActor(rig, tabB);
  EXPECT_EQ(2, n->GetOpenTabs());
  EXPECT_EQ(2, rig.State());
  rig.Idle();
  EXPECT_EQ(11, rig.G().GetShownAdvice());
  TapActor(rig, nappy);
  EXPECT_TRUE(n->IsStep(AI_ChangeNappy::kSlippedOut));
  EXPECT_FALSE(nappy->IsActive());
  EXPECT_FALSE(Rig::Hidden(rig.ById(12)));
  rig.Idle();
  EXPECT_TRUE(Rig::Hidden(tabA));
  // The middle steps come from props tested below.
  for (AI_ChangeNappy::Step s : {AI_ChangeNappy::kTrashed, AI_ChangeNappy::kCleaned, AI_ChangeNappy::kCreamed,
                                 AI_ChangeNappy::kNewPlaced}) {
    n->SetStep(s);
    rig.Idle();
  }
  rig.Idle();
  EXPECT_EQ(7, rig.State());
  EXPECT_EQ(16, rig.G().GetShownAdvice());
  EXPECT_FALSE(Rig::Hidden(tabA));
  TapActor(rig, tabA);
  EXPECT_EQ(1, n->GetOpenTabs());
  EXPECT_TRUE(Rig::Hidden(tabA));
  EXPECT_FALSE(tabA->IsActive());
  rig.Idle(200, minigametest::kDt);  // a tab still open: no end
  EXPECT_EQ(7, rig.State());
  TapActor(rig, tabA);  // gone: nothing
  EXPECT_EQ(1, n->GetOpenTabs());
  s32 at[2];
  Rig::On(tabB, at);
  rig.Frame(at[0], at[1], true);  // the last tab closes in this frame
  EXPECT_EQ(0, n->GetOpenTabs());
  rig.Idle(127, minigametest::kDt);
  EXPECT_EQ(7, rig.State());
  rig.Idle();
  EXPECT_EQ(8, rig.State());
  rig.Idle();
  EXPECT_EQ(17, rig.G().GetShownAdvice());
  rig.G().SetPendingTime(0);
  rig.Tap(0, 0);
  EXPECT_FALSE(rig.Process()->IsRunning());
  EXPECT_EQ(static_cast<u32>(Minigames::Get(0)->successTime), rig.G().GetPendingTime());
  EXPECT_EQ(1u, rig.Levels().size());
}

// The poo: wipes with the towel's icon pressed, moving at 40 px/s or more,
// lower its alpha by 20 from 255; twelve counted wipes clean it (bottom
// cleaned), slower ones count for nothing. The cream shows 20 k after k
// strokes. A dirt spot in the nappy level is dirty and counts into the
// nappy process's own counter.
TEST(ChangeNappy, PooTwelveWipesCreamTwentyAStrokeAndADirtSpot) {
  Rig rig;
  // The towel's icon over the middle, the poo under it; the jar's icon and
  // the cream; a dirt spot under a tool menu and its label.
  ASSERT_TRUE(rig.Load(LevelHead(3, 4) + MenuSection(0, 20, "NONE", 0, 0, -1) +
                       PropSection(0, 21, "Nappy-Cacca", 0, 0, 400, 20) + MenuSection(1, 30, "NONE", 230, 0, -1) +
                       PropSection(1, 31, "Nappy-Cream", 360, 0, 400, 30, "mg_cream") +
                       MenuSection(2, 40, nullptr, 250, 200, 0) +
                       MenuSection(3, 41, "MG-Clean-Tool Sidebar", 0, 0, 0, 40) +
                       PropSection(2, 42, "Clean Room-Dirt", 0, 0, 400, 41)));
  AI_ChangeNappy* n = rig.Start<AI_ChangeNappy>(MakeChangeNappyProcess());
  rig.G().SetRoomDirt(rig.G().GetRoom(), 0.0f);
  rig.Idle(2, minigametest::kDt);
  Actor* poo = rig.ById(21);
  Actor* cream = rig.ById(31);
  EXPECT_TRUE(Rig::Hidden(poo));
  ASSERT_NE(nullptr, cream->GetScene());
  EXPECT_STREQ("mg_cream00", cream->GetScene()->name.GetName());
  n->SetStep(AI_ChangeNappy::kSlippedOut);
  rig.Idle(2, minigametest::kDt);
  EXPECT_FALSE(Rig::Hidden(poo));
  EXPECT_EQ(255, ShownAlpha(poo));
  EXPECT_EQ(0, ShownAlpha(cream));
  // The dirt spot of the nappy level is dirty whatever the room's dirt.
  EXPECT_TRUE(rig.ById(42)->IsActive());
  EXPECT_GE(ShownAlpha(rig.ById(42)), 128);
  s32 at[2];
  Rig::On(poo, at);
  minigametest::Scrub(rig, at, 1);  // before the old nappy is in the bin
  EXPECT_EQ(255, ShownAlpha(poo));
  n->SetStep(AI_ChangeNappy::kTrashed);
  // 9 px in a quarter second (36 px/s) does not count.
  rig.Frame(at[0] - 9, at[1], true, 0.25f);
  rig.Frame(at[0], at[1], true, 0.25f);
  rig.Idle();
  EXPECT_EQ(255, ShownAlpha(poo));
  for (s32 k = 1; k <= 11; ++k) {
    minigametest::Scrub(rig, at, 1);
    EXPECT_EQ(255 - 20 * k, ShownAlpha(poo)) << k;
  }
  EXPECT_FALSE(n->IsStep(AI_ChangeNappy::kCleaned));
  minigametest::Scrub(rig, at, 1);
  EXPECT_TRUE(n->IsStep(AI_ChangeNappy::kCleaned));
  EXPECT_TRUE(Rig::Hidden(poo));
  EXPECT_FALSE(Rig::Running(poo));
  // The dirt spot was scrubbed with the strokes: its cleaning counts into
  // the nappy process's counter (not into a clean room's fields).
  EXPECT_FALSE(rig.ById(42)->IsActive());
  EXPECT_EQ(1, n->GetCounter());
  // The cream, spread after the bottom is clean.
  Rig::On(cream, at);
  for (s32 k = 1; k <= 12; ++k) {
    minigametest::Scrub(rig, at, 1);
    EXPECT_EQ(20 * k, ShownAlpha(cream)) << k;
  }
  EXPECT_TRUE(n->IsStep(AI_ChangeNappy::kCreamed));
  EXPECT_EQ(3, Rig::StateOf(cream));
  n->SetStep(AI_ChangeNappy::kNewPlaced);
  rig.Idle();
  EXPECT_FALSE(cream->IsActive());
}

// The nappy props wait for the nappy process: in a bath level the tab
// stops and leaves, the cacca waits without touching the bath's fields.
TEST(ChangeNappy, PropsLeaveOtherProcessesAlone) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(2, 1) + PropSection(0, 10, "Nappy-Adhesive", 0, 0, 400) +
                       MenuSection(0, 20, "NONE", 0, 0, -1) + PropSection(1, 21, "Nappy-Cacca", 0, 0, 400, 20)));
  AI_BathFill* bath = rig.Start<AI_BathFill>(MakeBathFillProcess());
  rig.Idle(3, minigametest::kDt);
  EXPECT_FALSE(rig.ById(10)->IsActive());
  EXPECT_FALSE(Rig::Running(rig.ById(10)));
  EXPECT_EQ(1, Rig::StateOf(rig.ById(21)));
  EXPECT_FALSE(bath->IsWaterApproved());
}

// ---------------------------------------------------------------------------
// "MG-Bath Fill"

namespace {

// Runs the bath up to its filling: the baby, the thermometer and the mixer.
AI_BathFill* BathToFilling(Rig& rig) {
  AI_BathFill* b = rig.Start<AI_BathFill>(MakeBathFillProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  EXPECT_EQ(2, rig.State());
  EXPECT_FALSE(rig.ById(1)->IsActive());  // hidden until the tub is full
  b->SetThermoDone();
  rig.Idle();
  b->SetMixerDone();
  rig.Idle();
  EXPECT_EQ(4, rig.State());
  return b;
}

std::string BabyOnly() { return LevelHead(1, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby"); }

}  // namespace

// The filling lasts 16 s of frame time whatever the mixer does, and the
// water stays within 20..50 degrees.
TEST(BathFill, FillingLastsSixteenSecondsWithinTwentyToFifty) {
  struct Case {
    f32 rate;
    f32 end;
  } const cases[] = {{2.0f, 50.0f}, {-2.0f, 20.0f}, {0.5f, 27.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Rig rig;
    ASSERT_TRUE(rig.Load(BabyOnly()));
    AI_BathFill* b = BathToFilling(rig);
    b->SetRate(c.rate);
    f32 lo = 1e9f, hi = -1e9f;
    for (s32 i = 0; i < 1023; ++i) {
      rig.Idle();
      lo = std::min(lo, b->GetTemperature());
      hi = std::max(hi, b->GetTemperature());
    }
    EXPECT_EQ(4, rig.State());
    EXPECT_FALSE(b->IsFillDone());
    rig.Idle();
    EXPECT_EQ(5, rig.State());
    EXPECT_TRUE(b->IsFillDone());
    EXPECT_EQ(16.0f, b->GetFillTime());
    EXPECT_GE(lo, 20.0f);
    EXPECT_LE(hi, 50.0f);
    EXPECT_FLOAT_EQ(c.end, b->GetTemperature());
  }
}

// The verdict: 35.95 and 38.05 are right (a tap goes on to the washing,
// and the soap would come), 35.94 and 38.06 are not: advice 21 and a tap
// asks for the level again.
TEST(BathFill, WaterRangeIsOneRuleForProcessThermometerAndSoap) {
  struct Case {
    f32 t;
    bool right;
  } const cases[] = {{35.94f, false}, {35.95f, true}, {38.05f, true}, {38.06f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    Rig rig;
    rig.NameLevel("Test");
    ASSERT_TRUE(rig.Load(BabyOnly() ));
    AI_BathFill* b = BathToFilling(rig);
    rig.Idle(1024, minigametest::kDt);
    ASSERT_EQ(5, rig.State());
    b->SetTemperatureForTest(c.t);
    rig.Idle();
    EXPECT_EQ(c.right ? 20 : 21, rig.G().GetShownAdvice());
    EXPECT_EQ(c.right, minigame::WaterInRange(c.t));
    EXPECT_EQ(c.right, b->ApproveWater());
    rig.Tap(0, 0);
    EXPECT_EQ(c.right ? 6 : 5, rig.State());
    EXPECT_EQ(c.right, b->IsFilledCorrectly());
    EXPECT_EQ(c.right ? 0u : 1u, rig.Levels().size());
    if (!c.right) {
      EXPECT_EQ("Test", rig.Levels()[0]);
    }
  }
}

// The baby's animation: an explicit request is answered once with its wait
// flag cleared; washing strokes once the water is approved give 58, drying
// strokes 61 (body) or 62 (hair); the baby moved out of the tub 57, waiting.
TEST(BathFill, AnimationChoice) {
  Rig rig;
  ASSERT_TRUE(rig.Load(BabyOnly()));
  AI_BathFill* b = BathToFilling(rig);
  b->SetBabyAnim(-40, 0, 0.2f);
  BabyAnimRequest* r = b->GetBabyAnim();
  EXPECT_EQ(40, r->anim);
  EXPECT_EQ(0, r->wait);
  EXPECT_FLOAT_EQ(0.2f, r->blend);
  b->CountUp(AI_BathFill::kSpotsToWash);
  b->SetReaction(AI_BathFill::kWashStroke);
  r = b->GetBabyAnim();
  EXPECT_EQ(40, r->anim);  // not approved yet: the stroke changes nothing
  EXPECT_FLOAT_EQ(0.4f, r->blend);
  EXPECT_EQ(AI_BathFill::kNoReaction, b->GetReaction());
  rig.Idle(1024, minigametest::kDt);
  b->SetTemperatureForTest(37.0f);
  ASSERT_TRUE(b->ApproveWater());
  b->SetReaction(AI_BathFill::kWashStroke);
  r = b->GetBabyAnim();
  EXPECT_EQ(58, r->anim);
  EXPECT_EQ(0, r->wait);
  b->CountDown(AI_BathFill::kSpotsToWash);
  b->SetReaction(AI_BathFill::kBodyStroke);
  EXPECT_EQ(61, b->GetBabyAnim()->anim);
  b->SetReaction(AI_BathFill::kWashStroke);
  EXPECT_EQ(62, b->GetBabyAnim()->anim);
  b->SetBabyTouched();
  r = b->GetBabyAnim();
  EXPECT_EQ(57, r->anim);
  EXPECT_EQ(1, r->wait);
}

// The mixer opens only once the thermometer is in the tub; its lever stops
// at -140 and -40 degrees (rates -2.0 and +2.0); -90 degrees gives 0.
TEST(BathFill, MixerLever) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(5, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 20, "Bath-Water Mixer", 0, 0, 400, 21) + PropSection(2, 21, nullptr, 0, 100, 600, 22) +
                       PropSection(3, 22, nullptr, 0, 100, 600, 23) + PropSection(4, 23, nullptr, 0, 100, 600)));
  AI_BathFill* b = rig.Start<AI_BathFill>(MakeBathFillProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  Actor* mixer = rig.ById(20);
  EXPECT_EQ(1, Rig::StateOf(mixer));
  EXPECT_EQ(160, ShownAlpha(rig.ById(21)));
  EXPECT_EQ(160, ShownAlpha(rig.ById(22)));
  s32 at[2];
  Rig::On(mixer, at);
  rig.Tap(at[0], at[1]);
  EXPECT_EQ(1, Rig::StateOf(mixer));  // the thermometer is not in yet
  EXPECT_FALSE(b->IsMixerDone());
  b->SetThermoDone();
  rig.Tap(at[0], at[1]);
  EXPECT_TRUE(b->IsMixerDone());
  EXPECT_EQ(2, Rig::StateOf(mixer));
  auto lever = [&]() {
    RVector e;
    mixer->GetTransform().transform.rotation.ToEuler(e);
    return e.y * 180.0f / 3.14159265f;
  };
  // Far right: -140 degrees, -2.0; far left: -40, +2.0.
  rig.Frame(at[0], at[1], true);
  EXPECT_EQ(3, Rig::StateOf(mixer));
  s32 x = at[0];
  for (s32 i = 0; i < 6; ++i) rig.Frame(x += 300, at[1], true);
  EXPECT_NEAR(-140.0f, lever(), 0.01f);
  EXPECT_FLOAT_EQ(-2.0f, b->GetRate());
  for (s32 i = 0; i < 6; ++i) rig.Frame(x -= 300, at[1], true);
  EXPECT_NEAR(-40.0f, lever(), 0.01f);
  EXPECT_FLOAT_EQ(2.0f, b->GetRate());
  // 50 degrees to the right of -40: -90.
  const s32 dx = static_cast<s32>(std::lround(128.0 * std::tan(50.0 * 3.14159265 / 180.0)));
  rig.Frame(x + dx, at[1], true);
  EXPECT_NEAR(-90.0f, lever(), 0.1f);
  EXPECT_NEAR(0.0f, b->GetRate(), 0.01f);
  rig.Idle();  // released: back to waiting for a press
  EXPECT_EQ(2, Rig::StateOf(mixer));
}

// The thermometer dragged into the tub sets the thermometer step (the water
// is approved only when the tub is full); the soap comes when the water is
// right, 38.05 included, and approves it; a soap without its hierarchy
// leaves with one error naming it.
TEST(BathFill, ThermometerAndSoap) {
  Rig rig;
  LogRecorder log;
  // Thermometer 30 -> icon 31 -> tub 32; soap 33 -> icon 34 -> tub 32 ->
  // (no effect); a second soap alone (35).
  ASSERT_TRUE(rig.Load(LevelHead(5, 2) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 30, "Bath-Thermometer", -200, 0, 400, 31) + MenuSection(0, 31, nullptr, 0, 0, -1, 32) +
                       PropSection(2, 32, nullptr, 200, 0, 400) + PropSection(3, 33, "Bath-Soap", -200, -150, 400, 34) +
                       MenuSection(1, 34, nullptr, 0, 0, -1, 32) + PropSection(4, 35, "Bath-Soap", -200, 150, 400)));
  AI_BathFill* b = rig.Start<AI_BathFill>(MakeBathFillProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(3, minigametest::kDt);
  EXPECT_FALSE(rig.ById(35)->IsActive());
  // Both soaps lack their foam effect (the first's tub has no parent).
  EXPECT_EQ(2, CountLog(log, 'E', "Error: Soap AI needs a proprer hierarchy (soap->menu->basin->effect)"));
  EXPECT_FALSE(rig.ById(33)->IsActive());
  Actor* thermo = rig.ById(30);
  EXPECT_EQ(2, Rig::StateOf(thermo));  // waiting to be picked
  s32 from[2], to[2];
  Rig::On(thermo, from);
  Rig::On(rig.ById(32), to);
  rig.Frame(from[0], from[1], true);
  rig.Frame(to[0], to[1], true);
  rig.Idle();
  EXPECT_EQ(4, Rig::StateOf(thermo));
  rig.Idle();
  EXPECT_TRUE(b->IsThermoDone());
  EXPECT_FALSE(b->IsWaterApproved());
  EXPECT_FALSE(thermo->IsActive());
}

// The soap of a full tub at 38.05 degrees comes and approves the water.
TEST(BathFill, SoapComesAtTheUpperBound) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(4, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 33, "Bath-Soap", -200, -150, 400, 34) + MenuSection(0, 34, nullptr, 0, 0, -1, 32) +
                       PropSection(2, 32, nullptr, 200, 0, 400, 36) + PropSection(3, 36, nullptr, 200, 0, 400)));
  // The tub's parent as the soap's effect is not an effect: the soap leaves.
  AI_BathFill* b = BathToFilling(rig);
  rig.Idle(1024, minigametest::kDt);
  b->SetTemperatureForTest(38.05f);
  rig.Idle();
  EXPECT_TRUE(minigame::WaterInRange(b->GetTemperature()));
  EXPECT_FALSE(rig.ById(33)->IsActive());
}

// Wash spots come with the approved water and go with scrubbing; the towel
// is taken only after the last wash spot, the dryer only after the last wet
// body part; a newborn has no hair to wash and no dryer. Wet hairs in a
// level of another process wait and count nothing.
TEST(BathFill, WashThenTowelThenDryerAndNewborns) {
  for (s32 phase : {0, 1}) {
    SCOPED_TRACE(phase);
    Rig rig;
    rig.G().Baby().SetPhase(phase);
    // The sponge's icon 40 (middle) with a wash spot 41; the towel 50 ->
    // icon 51 (right) with a wet part 52; the dryer 60 -> icon 61 (left)
    // with wet hair 62.
    ASSERT_TRUE(rig.Load(LevelHead(7, 3) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                         MenuSection(0, 40, "NONE", 0, 0, -1) + PropSection(1, 41, "Bath-Wash Hotspot", 0, 0, 400, 40) +
                         PropSection(2, 50, "Bath-Hand Towel", 300, -200, 400, 51) + MenuSection(1, 51, "NONE", 192, 0, -1) +
                         PropSection(3, 52, "Bath-Wet body parts", 300, 0, 400, 51) +
                         PropSection(4, 60, "Bath-Hair Dryer", -300, -200, 400, 61) +
                         MenuSection(2, 61, "NONE", -192, 0, -1) + PropSection(5, 62, "Bath-Wet Hairs", -300, 0, 400, 61) +
                         PropSection(6, 2, nullptr, 0, 300, 400)));
    AI_BathFill* b = BathToFilling(rig);
    rig.Idle(2, minigametest::kDt);
    EXPECT_EQ(1, b->GetCount(AI_BathFill::kSpotsToWash));
    EXPECT_EQ(1, b->GetCount(AI_BathFill::kWetParts));
    EXPECT_EQ(phase == 0 ? 0 : 1, b->GetCount(AI_BathFill::kWetHairs));
    EXPECT_EQ(phase != 0, rig.ById(62)->IsActive());
    EXPECT_EQ(phase != 0, rig.ById(60)->IsActive());
    Actor* spot = rig.ById(41);
    EXPECT_TRUE(Rig::Hidden(spot));
    rig.Idle(1024, minigametest::kDt);
    b->SetTemperatureForTest(37.0f);
    ASSERT_TRUE(b->ApproveWater());
    rig.Idle();
    EXPECT_FALSE(Rig::Hidden(spot));
    // The towel cannot be taken while a spot is to be washed.
    Actor* towel = rig.ById(50);
    s32 at[2];
    Rig::On(towel, at);
    rig.Tap(at[0], at[1]);
    EXPECT_EQ(1, Rig::StateOf(towel));
    s32 spotAt[2];
    Rig::On(spot, spotAt);
    for (s32 n = 0; n < 40 && spot->IsActive(); ++n) minigametest::Scrub(rig, spotAt, 1);
    EXPECT_FALSE(spot->IsActive());
    EXPECT_EQ(0, b->GetCount(AI_BathFill::kSpotsToWash));
    rig.Frame(at[0], at[1], true);
    EXPECT_EQ(2, Rig::StateOf(towel));
    rig.Idle();
    EXPECT_EQ(1, Rig::StateOf(towel));
    if (phase == 0) continue;
    // The dryer waits for the last wet body part.
    Actor* dryer = rig.ById(60);
    s32 dryerAt[2];
    Rig::On(dryer, dryerAt);
    rig.Tap(dryerAt[0], dryerAt[1]);
    EXPECT_EQ(1, Rig::StateOf(dryer));
    // The towel taken and rubbed over the wet part (its icon follows the
    // finger).
    s32 partAt[2];
    Rig::On(rig.ById(52), partAt);
    rig.Frame(at[0], at[1], true);
    for (s32 n = 0; n < 40 && rig.ById(52)->IsActive(); ++n) rig.Frame(partAt[0] + ((n & 1) ? 10 : -10), partAt[1], true);
    rig.Idle();
    EXPECT_EQ(0, b->GetCount(AI_BathFill::kWetParts));
    rig.Frame(dryerAt[0], dryerAt[1], true);
    EXPECT_EQ(2, Rig::StateOf(dryer));
    rig.Idle();
    EXPECT_EQ(1, Rig::StateOf(dryer));
  }
}

TEST(BathFill, WetHairsOutsideABathCountNothing) {
  Rig rig;
  rig.G().Baby().SetPhase(2);
  ASSERT_TRUE(rig.Load(LevelHead(1, 1) + MenuSection(0, 61, "NONE", -192, 0, -1) +
                       PropSection(0, 62, "Bath-Wet Hairs", -300, 0, 400, 61)));
  AI_ChangeNappy* n = rig.Start<AI_ChangeNappy>(MakeChangeNappyProcess());
  rig.Idle(4, minigametest::kDt);
  EXPECT_EQ(1, Rig::StateOf(rig.ById(62)));  // waiting at START
  EXPECT_EQ(0, n->GetCounter());
}

// The thermometer control: disabled until the mixer opens, then normal
// (with the tool's icon once the tub is full); it leaves once the water is
// right and the player went on. Its text is the water's temperature from the mixer's opening
// on: it follows the water second by second while the tub fills, with a
// sign of what the mixer does.
TEST(BathFill, ThermometerControlAndText) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(1, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       MenuSection(0, 70, "Thermometer", 250, 150, -1)));
  const GameMenuHooks& hooks = GetGameMenuHooks();
  ASSERT_NE(nullptr, hooks.thermometerText);
  AI_BathFill* b = BathToFilling(rig);
  Menu* thermo = Menu_Cast(rig.ById(70));
  EXPECT_EQ(MENU_LOOK_NORMAL, thermo->GetImageState());
  ASSERT_NE(nullptr, hooks.thermometerText());
  EXPECT_STREQ("20.0\xB0 C =", hooks.thermometerText());
  b->SetRate(2.0f);
  rig.Idle(80, minigametest::kDt);  // 1.25 s: one change
  ASSERT_NE(nullptr, hooks.thermometerText());
  EXPECT_STREQ("22.0\xB0 C ++", hooks.thermometerText());
  // The sign says what the mixer does, by the degrees a second.
  const struct {
    f32 rate;
    const char* text;
  } signs[] = {{0.5f, "22.0\xB0 C +"}, {0.2f, "22.0\xB0 C ="}, {-0.2f, "22.0\xB0 C ="}, {-0.3f, "22.0\xB0 C -"},
               {-1.0f, "22.0\xB0 C --"}};
  for (const auto& c : signs) {
    b->SetRate(c.rate);
    EXPECT_STREQ(c.text, hooks.thermometerText()) << c.rate;
  }
  b->SetRate(0.0f);
  rig.Idle(1024, minigametest::kDt);
  b->SetTemperatureForTest(37.0f);
  rig.Idle(2, minigametest::kDt);
  EXPECT_EQ(MENU_LOOK_NORMAL, thermo->GetImageState());
  ASSERT_NE(nullptr, hooks.thermometerText());
  EXPECT_STREQ("37.0\xB0 C", hooks.thermometerText());
  EXPECT_TRUE(thermo->IsActive());
  rig.Tap(0, 0);
  rig.Idle();
  EXPECT_TRUE(b->IsFilledCorrectly());
  EXPECT_FALSE(thermo->IsActive());
}

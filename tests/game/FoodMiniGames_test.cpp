// The feeding and cooking mini-games: "MG-Feed Biberon" with its bottle,
// "MG-Cook Biberon" with the recipe's props, "MG-Cook Bib9-12" with the
// chopping, the stove, the pot and the ingredients, and "MG-Dish" with its
// spoon. Processes run as the slot's level behaviour, props in levels of
// test squares, the touch fed frame by frame (MiniGameTestKit.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/RQuat.h"
#include "engine/scene/Channel.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/model/Minigames.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::PropSection;
using minigametest::Rig;

constexpr f32 kDegree = 0.017453292f;

// Wellness rows of the tools (content/root/database/Wellness.txt).
enum : s32 { kBottle = 11, kFormula, kSterilizer, kWarmer, kSpoon, kPot, kKnife, kOil, kRice, kTapioca, kMeat, kFish };

void Give(GameState& g, s32 id) { g.GetInventory().AddObj(Objects::Get(2, id), 2, 1); }

// The baby: an entity left out of the pool's update whose timeline the test
// says ended (animation done) or not.
class StillBaby {
 public:
  explicit StillBaby(Actor* baby) : baby_(baby), table_(new REventTable(baby)) {
    baby_->Deactivate();
    baby_->SetTimeline(table_);
    Done(true);
  }
  ~StillBaby() {
    baby_->SetTimeline(nullptr);
    delete table_;
  }
  StillBaby(const StillBaby&) = delete;
  StillBaby& operator=(const StillBaby&) = delete;
  void Done(bool done) { baby_->SetTimelineState(done ? EVT_ENDED : 0); }

 private:
  Actor* baby_;
  REventTable* table_;
};

// The last 4-byte word a receiver has from its channel (0xFFFFFFFF none),
// taken.
u32 TakeWord(Actor* receiver) {
  Channel* c = receiver->GetChannel();
  Signal* s = c ? c->GetSignal(receiver) : nullptr;
  if (!s) return 0xFFFFFFFFu;
  u32 w;
  std::memcpy(&w, s->GetData(), sizeof w);
  c->RemoveSignal(s);
  return w;
}

f32 TakeSeconds(Actor* receiver) {
  const u32 w = TakeWord(receiver);
  f32 f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

std::string OnChannel(const char* name, s32 type) {
  return std::string("name ChannelName = ") + name + "\nu8 ChnType = " + std::to_string(type) + "\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Feed Biberon"

// The bottle is offered, dragged to the mouth (feeding starts there, without
// a release; dropped elsewhere it goes back); each sip lasts two seconds of
// drinking; fifteen sips empty the bottle and the sixteenth never starts.
// The tilt sensor is on exactly while the process exists.
TEST(FeedBiberon, SipsOfTwoSecondsFifteenToEmptyTiltWhileItRuns) {
  Rig rig;
  // Baby 1, placeholder 2, the bottle at the mouth 3 <- icon 4 <- bottle 5.
  ASSERT_TRUE(rig.Load(LevelHead(4, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 2, "Feed-Bottle-Biberon PlaceHolder", 0, 100, 400) +
                       PropSection(2, 3, nullptr, 200, 0, 400) + MenuSection(0, 4, nullptr, 0, 0, -1, 3) +
                       PropSection(3, 5, "Feed-Bottle-Biberon", -200, 0, 400, 4)));
  EXPECT_FALSE(RMotion::IsTiltEnabled());
  AI_FeedBiberon* f = rig.Start<AI_FeedBiberon>(MakeFeedBiberonProcess());
  EXPECT_TRUE(RMotion::IsTiltEnabled());
  EXPECT_EQ(38, rig.G().GetShownAdvice());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(2, minigametest::kDt);
  EXPECT_EQ(rig.ById(2), f->GetPlaceholder());
  Actor* bottle = rig.ById(5);
  EXPECT_EQ(1, Rig::StateOf(bottle));
  s32 at[2], mouth[2], away[2] = {0, -200};
  Rig::On(bottle, at);
  Rig::On(rig.ById(3), mouth);
  // Dropped off the mouth: back to its offer.
  rig.Frame(at[0], at[1], true);
  EXPECT_EQ(2, Rig::StateOf(bottle));
  rig.Frame(away[0], away[1], true);
  rig.Idle();
  EXPECT_EQ(1, Rig::StateOf(bottle));
  EXPECT_FALSE(f->IsDrinking());
  // Held over the mouth: drinking at once.
  rig.Frame(at[0], at[1], true);
  rig.Frame(mouth[0], mouth[1], true);
  EXPECT_TRUE(f->IsDrinking());
  EXPECT_EQ(3, Rig::StateOf(bottle));
  rig.Idle();
  EXPECT_EQ(2, rig.State());
  rig.Idle(127, minigametest::kDt);
  EXPECT_EQ(2, rig.State());
  EXPECT_TRUE(f->IsDrinking());
  rig.Idle();
  EXPECT_EQ(3, rig.State());
  EXPECT_FALSE(f->IsDrinking());
  EXPECT_NEAR(2.0f * kDegree, f->GetMilkLevel(), 1e-5f);
  EXPECT_EQ(f->GetMilkLevel(), f->GetSyncedLevel());
  rig.Idle(2, minigametest::kDt);
  EXPECT_EQ(1, rig.State());
  EXPECT_EQ(1, Rig::StateOf(bottle));  // offered again
  // Fourteen sips more: the last one empties the bottle.
  for (s32 sip = 2; sip <= 15; ++sip) {
    SCOPED_TRACE(sip);
    f->SetDrinking(true);
    rig.Idle();
    ASSERT_EQ(2, rig.State());
    s32 frames = 0;
    while (rig.State() == 2 && frames < 200) {
      rig.Idle();
      ++frames;
    }
    EXPECT_EQ(128, frames);
    if (sip < 15) {
      EXPECT_EQ(3, rig.State());
      rig.Idle(2, minigametest::kDt);
    }
  }
  EXPECT_EQ(4, rig.State());
  EXPECT_TRUE(f->IsEmpty());
  EXPECT_FLOAT_EQ(30.0f * kDegree, f->GetMilkLevel());
  f->SetDrinking(true);
  rig.Idle();
  EXPECT_FALSE(f->IsDrinking());
  EXPECT_EQ(4, rig.State());
  rig.G().SetPendingTime(0);
  rig.Tap(0, 0);
  EXPECT_EQ(static_cast<u32>(Minigames::Get(8)->successTime), rig.G().GetPendingTime());
  // Leaving the mini-game (its process goes) switches the tilt off.
  rig.Start<AI_Dish>(MakeDishProcess());
  EXPECT_FALSE(RMotion::IsTiltEnabled());
}

// ---------------------------------------------------------------------------
// "MG-Cook Biberon"

// Sterilising takes 5.0 s, or 3.5 s with a sterilizer whose "Var Health" is
// positive; warming with a warmer of "Var Health" 0 takes 5.0 s. Each timed
// step ends on its first frame at or past its duration with the step's
// advice.
TEST(CookBiberon, TimedStepsByTool) {
  struct Case {
    bool tools;
    s32 sterilise;  // frames of 1/64 s
  } const cases[] = {{false, 320}, {true, 224}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tools);
    Rig rig;
    if (c.tools) {
      for (s32 id = kBottle; id <= kWarmer; ++id) Give(rig.G(), id);
      ASSERT_EQ(1, rig.G().CheckActivity(6, "f"));
    }
    AI_Cook* k = rig.Start<AI_Cook>(MakeCookBiberonProcess());
    EXPECT_EQ(48, rig.G().GetShownAdvice());
    EXPECT_EQ(48, k->GetAdviceBase());
    rig.Idle();
    EXPECT_EQ(1, rig.State());
    k->SetStep(1);
    rig.Idle();
    ASSERT_EQ(2, rig.State());
    EXPECT_FLOAT_EQ(c.sterilise / 64.0f, k->GetStepTime());
    rig.Idle(c.sterilise - 1, minigametest::kDt);
    EXPECT_EQ(2, rig.State());
    rig.Idle();
    EXPECT_EQ(3, rig.State());
    EXPECT_EQ(2, k->GetStep());
    EXPECT_EQ(50, rig.G().GetShownAdvice());
    EXPECT_EQ(0.0f, k->GetStepTimer());
    k->SetStep(5);
    rig.Idle();
    ASSERT_EQ(4, rig.State());
    EXPECT_FLOAT_EQ(5.0f, k->GetStepTime());
    rig.Idle(319, minigametest::kDt);
    EXPECT_EQ(4, rig.State());
    rig.Idle();
    EXPECT_EQ(5, rig.State());
    EXPECT_EQ(54, rig.G().GetShownAdvice());
    rig.G().SetPendingTime(0);
    rig.Tap(0, 0);
    EXPECT_EQ(static_cast<u32>(Minigames::Get(6)->successTime), rig.G().GetPendingTime());
  }
}

// The recipe's props count its steps: the dirty bottle's drop is step 1 and
// its sound plays until step 2; the milk's drop takes two steps (2 to 4);
// the final bottle's is step 5 and it comes back to its place at step 6;
// the biscuits never take part. The bottles send 5.0 s to their slide
// bars.
TEST(CookBiberon, RecipeStepCounts) {
  Rig rig;
  // Dirty bottle 10 -> icon 11 -> sink 12; milk 20 -> icon 21 -> bottle
  // 22; final bottle 30 -> icon 31 -> warmer's top 32 -> warmer 33;
  // biscuits 40; a slide bar 50 listening.
  ASSERT_TRUE(rig.Load(
      LevelHead(8, 4) + PropSection(0, 10, "Cook-Bottle-Dirt Biberon", -200, 100, 400, 11, "mg_square", OnChannel("Slide", 1).c_str()) +
      MenuSection(0, 11, nullptr, 0, 0, -1, 12) + PropSection(1, 12, nullptr, 200, 100, 400) +
      PropSection(2, 20, "Cook-Bottle-Milk", -200, 0, 400, 21) + MenuSection(1, 21, nullptr, 0, 0, -1, 22) +
      PropSection(3, 22, nullptr, 200, 0, 400) +
      PropSection(4, 30, "Cook-Bottle-Final Biberon", -200, -100, 400, 31, "mg_square", OnChannel("Slide", 1).c_str()) +
      MenuSection(2, 31, nullptr, 0, 0, -1, 32) + PropSection(5, 32, nullptr, 200, -100, 400, 33) +
      PropSection(6, 33, nullptr, 300, -100, 400) + PropSection(7, 40, "Cook-Bottle-Biscuits", 0, 200, 400) +
      "[Menu_3]\nid _id = 50\nu16 flag = 0x80\nbool bImage = 1\nname MeshName = b_icon\n" + OnChannel("Slide", 2)));
  AI_Cook* k = rig.Start<AI_Cook>(MakeCookBiberonProcess());
  rig.Idle(3, minigametest::kDt);
  EXPECT_FALSE(Rig::Running(rig.ById(40)));
  EXPECT_EQ(0, Rig::StateOf(rig.ById(40)));
  auto drag = [&](u32 prop, u32 target) {
    s32 from[2], to[2];
    Rig::On(rig.ById(prop), from);
    Rig::On(rig.ById(target), to);
    rig.Frame(from[0], from[1], true);
    rig.Frame(to[0], to[1], true);
    rig.Idle();
    rig.Idle();
  };
  Actor* bar = rig.ById(50);
  drag(10, 12);
  EXPECT_EQ(1, k->GetStep());
  EXPECT_EQ(49, rig.G().GetShownAdvice());
  EXPECT_TRUE(k->IsSlideRequested());
  EXPECT_FLOAT_EQ(5.0f, TakeSeconds(bar));
  EXPECT_EQ(5, Rig::StateOf(rig.ById(10)));
  EXPECT_TRUE(rig.ById(10)->IsActive());  // its sound plays until step 2
  rig.Idle(400, minigametest::kDt);       // the sterilising (5.0 s)
  EXPECT_EQ(2, k->GetStep());
  EXPECT_FALSE(rig.ById(10)->IsActive());
  EXPECT_FALSE(k->IsSlideRequested());
  drag(20, 22);
  EXPECT_EQ(4, k->GetStep());
  EXPECT_EQ(52, rig.G().GetShownAdvice());
  rig.Idle();
  const RVector place = rig.ById(30)->GetTransform().transform.position;
  drag(30, 32);
  EXPECT_EQ(5, k->GetStep());
  EXPECT_FLOAT_EQ(5.0f, TakeSeconds(bar));
  EXPECT_NE(place.x, rig.ById(30)->GetTransform().transform.position.x);  // on the warmer
  rig.Idle(400, minigametest::kDt);  // the warming
  EXPECT_EQ(6, k->GetStep());
  EXPECT_EQ(place.x, rig.ById(30)->GetTransform().transform.position.x);
  EXPECT_FALSE(Rig::Running(rig.ById(30)));
}

// ---------------------------------------------------------------------------
// "MG-Cook Bib9-12"

// Ten seconds of cooking with 0.99 s of stirring burn the meal (step 6,
// advice 61) and a tap starts the level over; with 1.0 s it cooks. In the
// success state taps before the props reach step 8 do nothing; at step 8 a
// tap serves it (step 9, advice 64, done); at step 13 a tap ends the game.
TEST(CookMeal, StirTimeDecidesAndTapsWaitForTheirStep) {
  struct Case {
    f32 stir;
    bool cooked;
  } const cases[] = {{0.99f, false}, {1.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stir);
    Rig rig;
    rig.NameLevel("Test");
    AI_Cook* k = rig.Start<AI_Cook>(MakeCookMealProcess());
    EXPECT_EQ(55, rig.G().GetShownAdvice());
    k->SetStep(3);
    rig.Idle();
    ASSERT_EQ(2, rig.State());
    k->SetStirTime(c.stir);
    rig.Idle(639, minigametest::kDt);
    EXPECT_EQ(2, rig.State());
    rig.Idle();
    if (!c.cooked) {
      EXPECT_EQ(4, rig.State());
      EXPECT_EQ(6, k->GetStep());
      EXPECT_EQ(61, rig.G().GetShownAdvice());
      rig.Tap(0, 0);
      ASSERT_EQ(1u, rig.Levels().size());
      EXPECT_EQ("Test", rig.Levels()[0]);
      continue;
    }
    EXPECT_EQ(3, rig.State());
    EXPECT_EQ(4, k->GetStep());
    for (u8 step : {4, 5, 7}) {
      k->SetStep(step);
      rig.Tap(0, 0);
      EXPECT_EQ(step, k->GetStep());
      EXPECT_FALSE(k->IsDone());
    }
    k->SetStep(8);
    rig.Tap(0, 0);
    EXPECT_EQ(9, k->GetStep());
    EXPECT_EQ(64, rig.G().GetShownAdvice());
    EXPECT_TRUE(k->IsDone());
    rig.Tap(0, 0);
    EXPECT_EQ(3, rig.State());
    k->SetStep(13);
    rig.Idle();
    EXPECT_EQ(5, rig.State());
    rig.G().SetPendingTime(0);
    rig.Tap(0, 0);
    EXPECT_EQ(static_cast<u32>(Minigames::Get(7)->successTime), rig.G().GetPendingTime());
    EXPECT_FALSE(rig.Process()->IsRunning());
  }
}

// A chop counts when the knife is held and the stroke reaches past a
// quarter of the screen's height (exactly a quarter does not); each chop
// shows the next stage; the third ends the chopping.
TEST(CookMeal, ChopsAreStrokesOfMoreThanAQuarterHeight) {
  Rig rig;
  // Piece 10 under its stages 11 <- 12 <- 13.
  ASSERT_TRUE(rig.Load(LevelHead(4, 0) + PropSection(0, 10, "Cook-9-12-Choppables", 0, 0, 400, 11) +
                       PropSection(1, 11, nullptr, 0, 0, 400, 12) + PropSection(2, 12, nullptr, 0, 0, 400, 13) +
                       PropSection(3, 13, nullptr, 0, 0, 400)));
  AI_Cook* k = rig.Start<AI_Cook>(MakeCookMealProcess());
  rig.Idle(2, minigametest::kDt);
  Actor* piece = rig.ById(10);
  EXPECT_EQ(2, Rig::StateOf(piece));
  EXPECT_TRUE(Rig::Hidden(rig.ById(11)));
  s32 at[2];
  Rig::On(piece, at);
  const s32 quarter = 480 / 4;
  // Without the knife nothing counts.
  rig.Frame(at[0], at[1], true);
  rig.Frame(at[0], at[1] - quarter - 1, true);
  rig.Idle();
  EXPECT_FALSE(Rig::Hidden(piece));
  k->SetKnifeHeld(true);
  rig.Frame(at[0], at[1], true);
  rig.Frame(at[0], at[1] - quarter, true);  // exactly a quarter
  EXPECT_FALSE(Rig::Hidden(piece));
  rig.Frame(at[0], at[1] - quarter - 1, true);
  EXPECT_TRUE(Rig::Hidden(piece));
  EXPECT_FALSE(Rig::Hidden(rig.ById(11)));
  rig.Idle();
  for (s32 chop = 2; chop <= 3; ++chop) {
    rig.Frame(at[0], at[1], true);
    rig.Frame(at[0], at[1] + quarter + 1, true);
    rig.Idle();
  }
  EXPECT_TRUE(Rig::Hidden(rig.ById(11)));
  EXPECT_FALSE(Rig::Hidden(rig.ById(13)));
  EXPECT_EQ(3, Rig::StateOf(piece));
  EXPECT_FALSE(k->IsReady());
  rig.Idle(94, minigametest::kDt);  // 1.5 s of fading, the first frame in the loop above
  EXPECT_EQ(3, Rig::StateOf(piece));
  rig.Idle();
  EXPECT_EQ(4, Rig::StateOf(piece));
  EXPECT_TRUE(k->IsReady());
}

// The meal's first spoon over its pot (spoon 10 -> icon 11 -> pot 12), the
// process at its cooking step, the spoon taken in hand by a press on it;
// pot gets where the pot is on the screen. Null when the level does not
// load or the spoon was not taken.
AI_Cook* SpoonOverThePot(Rig& rig, s32 pot[2]) {
  if (!rig.Load(LevelHead(2, 1) + PropSection(0, 10, "Cook-9-12-Spoon", -200, 0, 400, 11) +
                MenuSection(0, 11, nullptr, 0, 0, -1, 12) + PropSection(1, 12, nullptr, 200, 0, 400)))
    return nullptr;
  AI_Cook* k = rig.Start<AI_Cook>(MakeCookMealProcess());
  k->SetStep(3);
  rig.Idle(3, minigametest::kDt);
  Actor* spoon = rig.ById(10);
  if (rig.State() != 2 || Rig::StateOf(spoon) != 2) return nullptr;
  s32 at[2];
  Rig::On(spoon, at);
  Rig::On(rig.ById(12), pot);
  rig.Frame(at[0], at[1], true);
  return Rig::StateOf(spoon) == 3 ? k : nullptr;
}

// The spoon's stirring turns the pot, which keeps turning after the player
// stops, slowing by 0.0012217305 a frame: the step ends only when its speed
// is exactly 0.
TEST(CookMeal, ThePotStopsAtZero) {
  Rig rig;
  s32 pot[2];
  AI_Cook* k = SpoonOverThePot(rig, pot);
  ASSERT_NE(nullptr, k);
  Actor* spoon = rig.ById(10);
  for (s32 i = 0; i < 40; ++i) rig.Frame(pot[0] + ((i & 1) ? 12 : -12), pot[1], true);
  EXPECT_GT(k->GetStirTime(), 0.5f);
  EXPECT_NEAR(0.10471976f, k->GetPotSpeed(), 1e-6f);
  k->SetStep(4);  // the process's cooking time took the step
  rig.Idle();
  EXPECT_EQ(4, Rig::StateOf(spoon));
  s32 frames = 0;
  while (Rig::StateOf(spoon) == 4 && frames < 200) {
    EXPECT_GT(k->GetPotSpeed(), 0.0f);
    rig.Idle();
    ++frames;
  }
  EXPECT_EQ(0.0f, k->GetPotSpeed());
  EXPECT_EQ(85, frames);  // 0.10471976 / 0.0012217305 = 85.7, one slowing in the step's frame
  EXPECT_TRUE(k->IsReady());
}

// The spoon held over the pot without stirring while the fire's ten seconds
// run: the meal burns (advice 61) and the spoon is put down without taking
// a step, so the balloon keeps telling the player that a touch starts
// again, and the touch does.
TEST(CookMeal, ABurntMealPutsTheHeldSpoonDown) {
  Rig rig;
  rig.NameLevel("Test");
  s32 pot[2];
  AI_Cook* k = SpoonOverThePot(rig, pot);
  ASSERT_NE(nullptr, k);
  Actor* spoon = rig.ById(10);
  for (s32 i = 0; i < 700 && rig.State() == 2; ++i) rig.Frame(pot[0], pot[1], true);
  ASSERT_EQ(4, rig.State());
  EXPECT_LT(k->GetStirTime(), 1.0f);
  for (s32 i = 0; i < 200; ++i) rig.Frame(pot[0], pot[1], true);
  EXPECT_EQ(6, k->GetStep());
  EXPECT_EQ(61, rig.G().GetShownAdvice());
  EXPECT_FALSE(spoon->GetBehavior()->IsRunning());
  EXPECT_FALSE(Rig::Hidden(spoon));
  rig.Idle();
  EXPECT_TRUE(rig.Levels().empty());
  rig.Tap(0, 0);
  ASSERT_EQ(1u, rig.Levels().size());
  EXPECT_EQ("Test", rig.Levels()[0]);
}

// The meal's creams and homogenized products: the cream tells its receivers
// to hide and take "elem_rice" with a rice cream in use, "elem_tapioc" with
// only tapioca, neither without; below phase 3 the homogenized product takes
// its step itself at step 11.
TEST(CookMeal, RiceOrTapiocaAndHomogenizedBelowPhaseThree) {
  struct Case {
    bool rice, tapioca;
    u32 word;
  } const cases[] = {{true, true, 0x1400}, {false, true, 0x2400}, {false, false, 0x400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Rig rig;
    rig.G().Baby().SetPhase(2);
    if (c.rice) Give(rig.G(), kRice);
    if (c.tapioca) Give(rig.G(), kTapioca);
    for (s32 id = kSpoon; id <= kOil; ++id) Give(rig.G(), id);
    rig.G().Baby().SetPhase(3);
    rig.G().CheckActivity(7, c.rice ? "rice" : "tapioc");
    rig.G().Baby().SetPhase(2);
    ASSERT_TRUE(rig.Load(LevelHead(4, 0) +
                         PropSection(0, 10, "Cook-9-12-Cream", 0, 0, 400, 0, "mg_square", OnChannel("Cream", 1).c_str()) +
                         PropSection(1, 11, nullptr, 0, 0, 400, 0, "mg_square", OnChannel("Cream", 2).c_str()) +
                         PropSection(2, 20, "Cook-9-12-Homogenized", 0, 0, 400, 0, "mg_square", OnChannel("Meat", 1).c_str()) +
                         PropSection(3, 21, nullptr, 0, 0, 400, 0, "mg_square", OnChannel("Meat", 2).c_str())));
    AI_Cook* k = rig.Start<AI_Cook>(MakeCookMealProcess());
    rig.Idle(2, minigametest::kDt);
    EXPECT_EQ(rig.ById(10), k->GetCream());
    EXPECT_EQ(nullptr, k->GetHomogenized());  // below phase 3
    EXPECT_TRUE(Rig::Hidden(rig.ById(20)));
    EXPECT_EQ(0xFFFFFFFFu, TakeWord(rig.ById(11)));
    k->SetStep(8);
    rig.Idle();
    EXPECT_EQ(c.word, TakeWord(rig.ById(11)));
    k->SetStep(11);
    rig.Idle();
    EXPECT_EQ(12, k->GetStep());
    EXPECT_FALSE(Rig::Running(rig.ById(20)));
  }
}

// The second stirring fades the receivers out by 255 - 51 x the step time,
// a byte whatever the last frame's time (past 5.0 s it stays 0, never a
// negative word that would carry the receivers' flags).
TEST(CookMeal, SecondStirringFadesWithinAByte) {
  Rig rig;
  // Spoon 10 -> icon 11 -> pot 12; the cream 20 and its receiver 21.
  ASSERT_TRUE(rig.Load(LevelHead(4, 1) + PropSection(0, 10, "Cook-9-12-Fase 2 Spoon", -200, 0, 400, 11) +
                       MenuSection(0, 11, nullptr, 0, 0, -1, 12) + PropSection(1, 12, nullptr, 200, 0, 400) +
                       PropSection(2, 20, "Cook-9-12-Cream", 0, 200, 400, 0, "mg_square", OnChannel("Cream", 1).c_str()) +
                       PropSection(3, 21, nullptr, 0, 200, 400, 0, "mg_square", OnChannel("Cream", 2).c_str())));
  AI_Cook* k = rig.Start<AI_Cook>(MakeCookMealProcess());
  rig.Idle(2, minigametest::kDt);
  ASSERT_EQ(rig.ById(20), k->GetCream());
  k->SetStep(12);
  rig.Idle(2, minigametest::kDt);
  Actor* spoon = rig.ById(10);
  ASSERT_EQ(2, Rig::StateOf(spoon));
  s32 at[2], pot[2];
  Rig::On(spoon, at);
  Rig::On(rig.ById(12), pot);
  rig.Frame(at[0], at[1], true);
  ASSERT_EQ(3, Rig::StateOf(spoon));
  Actor* receiver = rig.ById(21);
  TakeWord(receiver);
  // The one-shot "done" word gone out already, a stroke frame of 0.5 s
  // from 4.9 s takes the timer past 5.02 s at once: 255 - 51 x 5.4 is
  // below 0 and is sent as 0.
  k->SetStepTimer(4.9f);
  ASSERT_TRUE(k->FireOnce(0.0f));
  rig.Frame(pot[0] - 12, pot[1], true, 0.25f);  // up to the pot: no stroke yet
  EXPECT_EQ(5u, TakeWord(receiver));            // 255 - 51 x 4.9
  rig.Frame(pot[0] + 12, pot[1], true, 0.5f);
  EXPECT_EQ(0u, TakeWord(receiver));
  EXPECT_EQ(4, Rig::StateOf(spoon));
}

// ---------------------------------------------------------------------------
// "MG-Dish"

// The game cannot end while the baby's request is the success animation
// (78) or the spoonful (74); once the baby's animation is done the request
// is 73 and a tap ends it, booking row 9.
TEST(Dish, CannotEndOnSeventyEightOrSeventyFour) {
  Rig rig;
  ASSERT_TRUE(rig.Load(LevelHead(1, 0) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby")));
  StillBaby baby(rig.ById(1));
  AI_Dish* d = rig.Start<AI_Dish>(MakeDishProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle();
  EXPECT_EQ(1, rig.State());
  EXPECT_EQ(71, rig.G().GetShownAdvice());
  EXPECT_EQ(73, d->GetBabyAnim()->anim);
  EXPECT_EQ(1, d->GetBabyAnim()->wait);
  for (s32 i = 0; i < 7; ++i) d->AddSpoonful();
  rig.Idle();
  EXPECT_EQ(2, rig.State());
  EXPECT_EQ(78, d->GetBabyAnim()->anim);
  baby.Done(false);  // the success animation plays
  rig.Idle();
  EXPECT_EQ(3, rig.State());
  EXPECT_EQ(78, d->GetBabyAnim()->anim);
  rig.Tap(0, 0);
  EXPECT_TRUE(rig.Process()->IsRunning());
  d->SetBabyAnim(74, 0, 0.4f);
  rig.Tap(0, 0);
  EXPECT_TRUE(rig.Process()->IsRunning());
  baby.Done(true);
  rig.Idle();
  EXPECT_EQ(73, d->GetBabyAnim()->anim);
  EXPECT_EQ(77, rig.G().GetShownAdvice());
  rig.G().SetPendingTime(0);
  rig.Tap(0, 0);
  EXPECT_FALSE(rig.Process()->IsRunning());
  EXPECT_EQ(static_cast<u32>(Minigames::Get(9)->successTime), rig.G().GetPendingTime());
}

// A spoonful: the spoon picked, stirred in the dish for 0.3 s (steam),
// blown 768 pixels, then held at the mouth for 0.1 s: one spoonful and the
// spoon digs again.
TEST(Dish, ASpoonful) {
  Rig rig;
  // Spoon 10 -> icon 11 -> dish target 12 -> dish 13 -> mouth 14.
  ASSERT_TRUE(rig.Load(LevelHead(5, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                       PropSection(1, 10, "Feed-Dish-Spoon", -200, 0, 400, 11) + MenuSection(0, 11, nullptr, 0, 0, -1, 12) +
                       PropSection(2, 12, nullptr, 0, 0, 400, 13) + PropSection(3, 13, nullptr, 0, 0, 400, 14) +
                       PropSection(4, 14, nullptr, 200, 0, 400)));
  StillBaby baby(rig.ById(1));
  AI_Dish* d = rig.Start<AI_Dish>(MakeDishProcess());
  rig.G().SetBabyActor(rig.ById(1));
  rig.Idle(3, minigametest::kDt);
  Actor* spoon = rig.ById(10);
  ASSERT_EQ(1, Rig::StateOf(spoon));
  s32 at[2], dish[2], mouth[2];
  Rig::On(spoon, at);
  Rig::On(rig.ById(12), dish);
  Rig::On(rig.ById(14), mouth);
  rig.Frame(at[0], at[1], true);
  EXPECT_EQ(2, Rig::StateOf(spoon));
  for (s32 i = 0; i < 30 && Rig::StateOf(spoon) == 2; ++i) rig.Frame(dish[0] + ((i & 1) ? 6 : -6), dish[1], true);
  EXPECT_EQ(3, Rig::StateOf(spoon));
  EXPECT_EQ(72, rig.G().GetShownAdvice());
  // Blowing: 24 px a frame far from the mouth until 768 px (well before
  // 7 s).
  s32 frames = 0;
  while (Rig::StateOf(spoon) == 3 && frames < 100) rig.Frame(-200 + ((frames++ & 1) ? 24 : 0), -200, true);
  EXPECT_LT(frames, 40);
  EXPECT_GE(d->GetBlowDistance(), 768);
  EXPECT_EQ(0.0f, d->GetBlowMeter());
  EXPECT_EQ(4, Rig::StateOf(spoon));
  EXPECT_EQ(73, rig.G().GetShownAdvice());
  for (s32 i = 0; i < 20 && Rig::StateOf(spoon) == 4; ++i) rig.Frame(mouth[0] + ((i & 1) ? 6 : -6), mouth[1], true);
  EXPECT_EQ(5, Rig::StateOf(spoon));
  EXPECT_EQ(74, d->GetBabyAnim()->anim);
  rig.Idle();
  EXPECT_EQ(1, d->GetSpoonfuls());
  EXPECT_EQ(2, Rig::StateOf(spoon));
  EXPECT_EQ(71, rig.G().GetShownAdvice());
}

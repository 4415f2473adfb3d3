/*
 * Runs three food mini-games as tables of behaviour states: bottle feeding, cooking (the bottle
 * recipe and the meal share one process type) and the dish. Each process's handler runs for its
 * current state, and its condition methods, returning 1 or 0, pick the next state by index in the
 * tables near the end. Feeding turns the bottle by one degree of milk level per second of frame
 * time and matches the milk actor's angle to it at each sip and when the bottle empties. Cooking
 * counts steps, and each step's advice index is a base plus the step. The dish counts spoonfuls
 * and follows the baby's animation; each game ends by reporting a result and, on a tap, updating
 * the baby's status.
 */
#include "game/behaviours/FoodProcesses.h"

#include "engine/core/RQuat.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Effect.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/BabyStats.h"
#include "game/model/DisplayHelpers.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"

using minigame::Advice;

namespace {

// One degree in radians; the milk level and every angle here are in radians.
constexpr f32 kDegree = 0.017453292f;
// A full bottle is 30 degrees in radians; the level is clamped to it.
constexpr f32 kThirtyDegrees = 0.5235988f;
// One sip is 2 degrees in radians, so fifteen sips empty the bottle.
constexpr f32 kSip = 0.034906585f;
// Sums of frame times fall short of a whole sip by a few ulps.
constexpr f32 kSipSlack = 1e-6f;

// The bottle and its milk turn about z.
f32 EulerZ(const Actor* a) { return PropEulerAngle(a, 2); }
void SetEulerZ(Actor* a, f32 z) { SetPropEulerAngle(a, 2, z); }

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Feed Biberon"

AI_FeedBiberon::AI_FeedBiberon() {
  minigame::ForgetWarnings();
  RMotion::EnableTilt();
}

AI_FeedBiberon::~AI_FeedBiberon() { RMotion::DisableTilt(); }

void AI_FeedBiberon::SetBottle(Actor* placeholder) {
  placeholder_ = placeholder;
  // The start angle is the reference that SyncMilk subtracts; with no placeholder it is 0.
  bottleStart_ = placeholder ? EulerZ(placeholder) : 0.0f;
}

void AI_FeedBiberon::SetMilk(Actor* milk, Actor* baby) {
  milk_ = milk;
  milkStart_ = milk ? EulerZ(milk) : 0.0f;
  baby_ = baby;
  minigame::AdoptBaby(baby);
}

namespace {
const char kNoPlaceholder[] = "MG-Feed Biberon: the level has no bottle placeholder: the bottle does not tilt";
const char kNoMilk[] = "MG-Feed Biberon: the bottle has no milk at the mouth: the milk does not turn";
}  // namespace

void AI_FeedBiberon::SyncMilk() {
  // This is recorded before the null checks, so sips are still counted from here even when a prop
  // is missing and the milk cannot turn.
  syncedLevel_ = milkLevel_;
  if (!placeholder_) {
    minigame::WarnOnce(nullptr, kNoPlaceholder);
    return;
  }
  if (!milk_) {
    minigame::WarnOnce(nullptr, kNoMilk);
    return;
  }
  // The milk turns by the angle the bottle has turned since registration: a bottle start of 0.1, a
  // bottle now at 0.3 and a milk start of 0.5 give 0.7.
  SetEulerZ(milk_, EulerZ(placeholder_) - bottleStart_ + milkStart_);
}

void AI_FeedBiberon::HidePlaceholder() {
  if (placeholder_) placeholder_->Hide(true);
}

void AI_FeedBiberon::Play(s32 id) {
  if (baby_) minigame::PlayBabyAnim(baby_, id, 0.4f);
}

void AI_FeedBiberon::PreInit(void*) {
  Advice(38);
  Play(63);
}

void AI_FeedBiberon::Init(void*) {
  HidePlaceholder();
  // This runs only once the current animation has finished, so it is not cut short; it picks 63 or
  // 66 with even odds.
  if (baby_ && minigame::AnimDone(baby_)) Play(GetRandom().GetUnit() >= 0.5f ? 63 : 66);
}

s32 AI_FeedBiberon::StartsDrinking(void*) {
  if (!drinking_) return 0;
  Play(64);
  return 1;
}

void AI_FeedBiberon::Loop(void*) {
  HidePlaceholder();
  Advice(39);
  // This is the level gained this frame: at 60 frames a second, a frameTime of about 0.0167 gives
  // about 0.00029 rad, so 30 s of drinking empty the bottle.
  const f32 d = RTimer::frameTime * kDegree;
  drinkTime_ += d;
  milkLevel_ += d;
  // The level is clamped at full, and the milk is synced one last time before empty_ is raised;
  // the bottle then stops turning.
  if (milkLevel_ >= kThirtyDegrees) {
    milkLevel_ = kThirtyDegrees;
    SyncMilk();
    empty_ = 1;
    return;
  }
  // Only the bottle turns every frame; the milk catches up in steps, at SyncMilk.
  if (placeholder_)
    SetEulerZ(placeholder_, EulerZ(placeholder_) + d);
  else
    minigame::WarnOnce(nullptr, kNoPlaceholder);
}

s32 AI_FeedBiberon::Empty(void*) {
  if (!empty_) return 0;
  Play(67);
  return 1;
}

s32 AI_FeedBiberon::SipDone(void*) {
  // This is true once the level is a sip past the last sync: a synced level of 0.0349 needs a
  // level of at least 0.0698, less the slack. Clearing drinking_ makes StartsDrinking wait for the
  // player again.
  if (milkLevel_ + kSipSlack < syncedLevel_ + kSip) return 0;
  drinking_ = 0;
  SyncMilk();
  Play(65);
  return 1;
}

void AI_FeedBiberon::Regret(void*) {
  Advice(40);
  HidePlaceholder();
}

s32 AI_FeedBiberon::Again(void*) { return 1; }

void AI_FeedBiberon::Exit(void*) {
  HidePlaceholder();
  Advice(41);
  minigame::Result(true);
  drinking_ = 0;
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(8, 1);
  if (baby_ && minigame::AnimDone(baby_)) Play(63);
}

// ---------------------------------------------------------------------------
// "MG-Cook Biberon", "MG-Cook Bib9-12"

AI_Cook::AI_Cook(bool meal) : meal_(meal) { minigame::ForgetWarnings(); }

f32 AI_Cook::GetCookStepTime() {
  stepTime_ = 5.0f;
  s32 category = -1;
  if (step_ == 1) category = 32;
  if (step_ == 5) category = 33;
  // Steps other than 1 and 5 keep category -1, do no tool lookup and stay at 5.0 s.
  const GameObject* tool = category >= 0 ? GetToolObjectInUse(category) : nullptr;
  if (tool && tool->var[BabyStats::kHealth] > 0) stepTime_ = 5.0f - 1.5f;
  return stepTime_;
}

void AI_Cook::TakeStep() {
  ++step_;
  // The advice index is the base plus the new step: in the meal (base 55), going from step 2 to
  // step 3 gives 58.
  Advice(adviceBase_ + step_);
}

bool AI_Cook::TimedStep(bool restart) {
  stepTimer_ += RTimer::frameTime;
  // A 3.5 s duration fires on the first frame the summed frame times reach 3.5; until then nothing
  // changes.
  if (stepTimer_ < stepTime_) return false;
  TakeStep();
  // Without a restart, the timer keeps its total; Warmed passes false because its next state,
  // Stop, runs no timed step.
  if (restart) stepTimer_ = 0.0f;
  return true;
}

void AI_Cook::BottlePreInit(void*) {
  adviceBase_ = 48;
  Advice(48);
}

// The duration is known when the timed step begins (the slide bar asks for
// it again when it starts: the same answer).
s32 AI_Cook::Sterilizing(void*) {
  // The counter is moved by callers of TakeStep or SetStep; this condition only waits for it to
  // reach 1.
  if (step_ != 1) return 0;
  GetCookStepTime();
  return 1;
}

// The timer restarts so that warming, at step 5, is timed from zero rather than from the
// sterilizing total.
s32 AI_Cook::Sterilized(void*) { return TimedStep(true); }

s32 AI_Cook::Warming(void*) {
  if (step_ != 5) return 0;
  GetCookStepTime();
  return 1;
}

s32 AI_Cook::Warmed(void*) { return TimedStep(false); }

void AI_Cook::Stop(void*) {
  minigame::Result(true);
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(6, 1);
}

void AI_Cook::MealPreInit(void*) {
  adviceBase_ = 55;
  Advice(55);
}

// Step 3 is reached through TakeStep or SetStep from outside these conditions; CookTime then adds
// up the cooking time.
s32 AI_Cook::CookingStarts(void*) { return step_ == 3; }

void AI_Cook::CookTime(void*) { stepTimer_ += RTimer::frameTime; }

s32 AI_Cook::Cooked(void*) {
  // Cooked and Burnt both wait for 10 s of cooking and split on stirring, so once the timer
  // reaches 10 exactly one of them is true: a timer of 10.2 with 0.8 s of stirring is Burnt.
  if (stepTimer_ < 10.0f || stirTime_ < 1.0f) return 0;
  // Cooked: the player is told to let go of the spoon (the pot then slows).
  TakeStep();
  return 1;
}

s32 AI_Cook::Burnt(void*) {
  if (stepTimer_ < 10.0f || stirTime_ >= 1.0f) return 0;
  // Step 6 is set directly, not through TakeStep; advice 61 is the meal's base 55 plus 6.
  step_ = 6;
  Advice(61);
  return 1;
}

void AI_Cook::Success(void*) {
  // This waits for step 8 and a fresh touch; step 9 gives advice 64, again the base plus the step.
  if (step_ != 8 || !minigame::NewTouch()) return;
  step_ = 9;
  Advice(64);
  SetDone();
  ReturnToParentCamera();
}

// Step 13 is set outside these methods; Step2 checks it again before reporting.
s32 AI_Cook::Served(void*) { return step_ == 13; }

void AI_Cook::Fail(void*) {
  if (minigame::NewTouch()) minigame::RestartLevel();
}

void AI_Cook::Step2(void*) {
  if (step_ != 13) return;
  minigame::Result(true);
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(7, 1);
}

// ---------------------------------------------------------------------------
// "MG-Dish"

AI_Dish::AI_Dish() { minigame::ForgetWarnings(); }

namespace {

Effect* EffectParent(const Actor* a) {
  Actor* p = a ? a->GetParent() : nullptr;
  // The class id is checked before the static_cast; any other parent, or none, gives null, and the
  // smoke's effect calls are skipped.
  return p && p->GetClassId() == CLASS_EFFECT ? static_cast<Effect*>(p) : nullptr;
}

}  // namespace

void AI_Dish::SmokeEffect(bool on) {
  Effect* e = EffectParent(smoke_);
  if (!e) return;
  if (on)
    e->Activate();
  else
    e->Deactivate();
}

void AI_Dish::HideSmoke() {
  if (!smoke_) return;
  smoke_->Hide(false);
  if (Effect* e = EffectParent(smoke_)) e->EnableGeneration(false);
}

void AI_Dish::ShowSmoke() {
  if (!smoke_) return;
  smoke_->Show(true, false);
  if (Effect* e = EffectParent(smoke_)) e->EnableGeneration(true);
}

s32 AI_Dish::BabyReady(void*) {
  Actor* baby = minigame::Baby();
  if (!baby) return 0;
  minigame::AdoptBaby(baby);
  Advice(71);
  SetBabyAnim(-73, 0, 0.4f);
  return 1;
}

void AI_Dish::Init(void*) {
  // The idle animations alternate only until seven spoonfuls, and only after the current animation
  // has finished.
  if (spoonfuls_ >= 7 || !minigame::AnimDone(minigame::Baby())) return;
  SetBabyAnim(GetRandom().GetUnit() < 0.5f ? 73 : 77, 0, 0.4f);
}

s32 AI_Dish::Eaten(void*) {
  // Spoonfuls are counted by AddSpoonful; after the seventh, once the animation is done, 78 plays
  // and the table passes through SUCCESS to EXIT.
  if (spoonfuls_ < 7 || !minigame::AnimDone(minigame::Baby())) return 0;
  SetBabyAnim(78, 0, 0.4f);
  return 1;
}

void AI_Dish::Exit(void*) {
  // Finished: a way out waits for the last spoonful's animation.
  MarkEnd();
  if (minigame::AnimDone(minigame::Baby())) {
    Advice(77);
    minigame::Result(true);
    SetBabyAnim(73, 0, 0.4f);
  }
  // While the requested animation is 78 or 74, a tap cannot end the game; once Exit has requested
  // 73, the tap is checked.
  if (request_.anim == 78 || request_.anim == 74) return;
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(9, 1);
}

// ---------------------------------------------------------------------------
// Accessors

AI_FeedBiberon* FeedBiberonOfScreen() {
  // The static_cast assumes OfScreen returns a process of the kind asked for.
  return static_cast<AI_FeedBiberon*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_FEED_BIBERON));
}

AI_Cook* CookOfScreen() {
  return static_cast<AI_Cook*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_COOK));
}

AI_Dish* DishOfScreen() { return static_cast<AI_Dish*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_DISH)); }

// ---------------------------------------------------------------------------
// State tables

namespace {

using gamestates::kStay;
using gamestates::kTo;

typedef AI_FeedBiberon Fb;
// The last field is the index of the target state in the table: StartsDrinking moves Init (1) to
// Loop (2).
const BehaviorTransition kFb1[] = {{AsCondition(&Fb::StartsDrinking), -1.0f, 2}};
// Empty is listed ahead of SipDone; after Loop's final sync, SipDone is false, so on the emptying
// frame only Empty holds.
const BehaviorTransition kFb2[] = {{AsCondition(&Fb::Empty), -1.0f, 4}, {AsCondition(&Fb::SipDone), -1.0f, 3}};
const BehaviorTransition kFb3[] = {{AsCondition(&Fb::Empty), -1.0f, 4}, {AsCondition(&Fb::Again), -1.0f, 1}};
// The third field equals each state's transition count (kFb2 and kFb3 hold two), so it must change
// with the array.
const BehaviorState kFeed[] = {{AsHandler(&Fb::PreInit), kTo<1>, 1, "P_AI_BIBERON_PRE_INIT"},
                               {AsHandler(&Fb::Init), kFb1, 1, "P_AI_BIBERON_INIT"},
                               {AsHandler(&Fb::Loop), kFb2, 2, "P_AI_BIBERON_LOOP"},
                               {AsHandler(&Fb::Regret), kFb3, 2, "P_AI_BIBERON_REGRET"},
                               {AsHandler(&Fb::Exit), kStay, 1, "P_AI_BIBERON_EXIT"}};

typedef AI_Cook Ck;
const BehaviorTransition kCk1[] = {{AsCondition(&Ck::Sterilizing), -1.0f, 2}};
const BehaviorTransition kCk2[] = {{AsCondition(&Ck::Sterilized), -1.0f, 3}};
const BehaviorTransition kCk3[] = {{AsCondition(&Ck::Warming), -1.0f, 4}};
const BehaviorTransition kCk4[] = {{AsCondition(&Ck::Warmed), -1.0f, 5}};
// States 1 to 4 have no handler and only wait on their conditions; Stop (5) never leaves.
const BehaviorState kCookBottle[] = {{AsHandler(&Ck::BottlePreInit), kTo<1>, 1, "P_AI_COOKBOTTLE_PREINIT"},
                                     {nullptr, kCk1, 1, "P_AI_COOKBOTTLE_INIT"},
                                     {nullptr, kCk2, 1, "P_AI_COOKBOTTLE_STERILIZE"},
                                     {nullptr, kCk3, 1, "P_AI_COOKBOTTLE_FILL"},
                                     {nullptr, kCk4, 1, "P_AI_COOKBOTTLE_WARM"},
                                     {AsHandler(&Ck::Stop), kStay, 1, "P_AI_COOKBOTTLE_STOP"}};

const BehaviorTransition kCm1[] = {{AsCondition(&Ck::CookingStarts), -1.0f, 2}};
const BehaviorTransition kCm2[] = {{AsCondition(&Ck::Cooked), -1.0f, 3}, {AsCondition(&Ck::Burnt), -1.0f, 4}};
const BehaviorTransition kCm3[] = {{AsCondition(&Ck::Served), -1.0f, 5}};
// COOKTIME goes to SUCCESS (3) when Cooked or to FAIL (4) when Burnt; SUCCESS goes to STEP2_INIT
// (5) once Served.
const BehaviorState kCookMeal[] = {{AsHandler(&Ck::MealPreInit), kTo<1>, 1, "P_AI_COOK912_PREINIT"},
                                   {nullptr, kCm1, 1, "P_AI_COOK912_INIT"},
                                   {AsHandler(&Ck::CookTime), kCm2, 2, "P_AI_COOK912_COOKTIME"},
                                   {AsHandler(&Ck::Success), kCm3, 1, "P_AI_COOK912_SUCCESS"},
                                   {AsHandler(&Ck::Fail), kStay, 1, "P_AI_COOK912_FAIL"},
                                   {AsHandler(&Ck::Step2), kStay, 1, "P_AI_COOK912_STEP2_INIT"}};

typedef AI_Dish Ds;
const BehaviorTransition kDs0[] = {{AsCondition(&Ds::BabyReady), -1.0f, 1}};
const BehaviorTransition kDs1[] = {{AsCondition(&Ds::Eaten), -1.0f, 2}};
// PREINIT waits for a baby, INIT waits for the seventh spoonful, and SUCCESS passes straight on to
// EXIT.
const BehaviorState kDish[] = {{nullptr, kDs0, 1, "P_AI_DISH_PREINIT"},
                               {AsHandler(&Ds::Init), kDs1, 1, "P_AI_DISH_INIT"},
                               {nullptr, kTo<3>, 1, "P_AI_DISH_SUCCESS"},
                               {AsHandler(&Ds::Exit), kStay, 1, "P_AI_DISH_EXIT"}};

}  // namespace

CBehavior* MakeFeedBiberonProcess() { return gamestates::Make(kFeed, new AI_FeedBiberon); }
// Both cook games use AI_Cook; the flag only sets meal_, while the table decides which handlers
// run.
CBehavior* MakeCookBiberonProcess() { return gamestates::Make(kCookBottle, new AI_Cook(false)); }
CBehavior* MakeCookMealProcess() { return gamestates::Make(kCookMeal, new AI_Cook(true)); }
CBehavior* MakeDishProcess() { return gamestates::Make(kDish, new AI_Dish); }

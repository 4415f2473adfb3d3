/*
 * Runs three care mini-games (room cleaning, nappy change, bath) as state tables, where each
 * state's handler shows advice and its condition decides when the table moves one state on. The
 * props' behaviours find the running process through the OfScreen accessors and report into it:
 * dirt spots settle and count cleaning, nappy tabs and steps are set, and bath props set the
 * thermometer, mixer, water approval, counters and stroke reactions. The process states poll those
 * values. The bath process also hands the baby its animation requests and formats the
 * thermometer's readout.
 */
#include "game/behaviours/CareProcesses.h"

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Fader.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"

using minigame::Advice;

// ---------------------------------------------------------------------------
// "MG-Clean Room"

AI_CleanRoom::AI_CleanRoom() { minigame::ForgetWarnings(); }

// The share of a tool's kept spots that are cleaned, in percent: 3 of 4 gives 75.0. It gives -1
// for a tool out of range or one with no kept spot, so Loop's 60 test skips such a tool.
f32 AI_CleanRoom::GetProgress(s32 tool) const {
  if (!InRange(tool) || total_[tool] <= 0) return -1.0f;
  return static_cast<f32>(cleaned_[tool]) * 100.0f / static_cast<f32>(total_[tool]);
}

void AI_CleanRoom::Increment(s32 tool) {
  if (InRange(tool)) ++cleaned_[tool];
}

void AI_CleanRoom::Decrement(s32 tool) {
  if (InRange(tool)) --cleaned_[tool];
}

// Each spot reports once after setting itself up. settling_ counts those still to report (and
// stops at 0), and only a kept spot adds to the tool's total.
void AI_CleanRoom::SpotSettled(s32 tool, bool kept) {
  if (settling_ > 0) --settling_;
  if (kept && InRange(tool)) ++total_[tool];
}

// Stamps the sample with the game time so that GetStroke answers only within the same game time. A
// stroke read later counts as stale.
void AI_CleanRoom::SampleStroke() {
  strokeTime_ = RTimer::gameTime;
  stroking_ = GameTouch::GetMovement(stroke_, stroke_ + 2, stroke_ + 4) ? 1 : 0;
}

// fresh is false when no sample was taken at this game time; the result is also false while no
// movement was read. prev, cur and length are written only when it returns true.
bool AI_CleanRoom::GetStroke(s32 prev[2], s32 cur[2], s32* length, bool* fresh) const {
  *fresh = strokeTime_ == RTimer::gameTime;
  if (!*fresh || !stroking_) return false;
  prev[0] = stroke_[0];
  prev[1] = stroke_[1];
  cur[0] = stroke_[2];
  cur[1] = stroke_[3];
  *length = stroke_[4];
  return true;
}

void AI_CleanRoom::Init(void*) {
  SampleStroke();
  Advice(1);
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  // The first active effect in the current pool serves as the emitter; the level is expected to
  // hold one.
  emitter_ = pool ? pool->FindFirstActiveByClass(CLASS_EFFECT) : nullptr;
  if (!emitter_) minigame::ErrorOnce(nullptr, "No Emitter in the level, please add one");
}

void AI_CleanRoom::Loop(void*) {
  SampleStroke();
  // This is checked before the tool loop, so the result comes the frame after the last tool is
  // marked done.
  if (done_[0] && done_[1] && done_[2]) {
    Advice(8);
    minigame::Result(true);
    finished_ = 1;
  }
  // The spots set themselves up in the pool's first two updates, which
  // follow this state's first frame.
  if (loopFrames_ < 2) ++loopFrames_;
  for (s32 tool = 0; tool < kTools; ++tool) {
    // A tool for which the level keeps no spot has nothing to clean: done
    // once every spot has set itself up.
    if (total_[tool] == 0 && settling_ == 0 && loopFrames_ >= 2 && !done_[tool]) {
      LogWarning(LOG_BEHAVIOURS, "MG-Clean Room: level '%s' has no dirt spot for tool %d: the tool counts as done",
                 minigame::LevelName(), static_cast<int>(tool));
      done_[tool] = told_[tool] = 1;
      continue;
    }
    // Advice by progress: from 60 up to 99, advice 2, 4 or 6 plays once for tools 0, 1 and 2. At
    // 99 or more, advice 3, 5 or 7 plays and the tool is done. A tool that jumps straight past 99
    // gets only the second advice.
    const f32 p = GetProgress(tool);
    if (p < 60.0f) continue;
    if (!done_[tool] && p >= 99.0f) {
      Advice(2 * tool + 3);
      done_[tool] = told_[tool] = 1;
    } else if (!told_[tool]) {
      Advice(2 * (tool + 1));
      told_[tool] = 1;
    }
  }
}

s32 AI_CleanRoom::Finished(void*) { return finished_ != 0; }

// Only when EndOnTap lets the game end does the room become clean and the mini-game time get
// recorded.
void AI_CleanRoom::Exit(void*) {
  SampleStroke();
  if (!minigame::EndOnTap()) return;
  if (GameState* g = minigame::Game()) {
    g->SetRoomDirt(g->GetRoom(), 0.0f);
    g->SetMinigameTime(14, 1);
  }
}

// ---------------------------------------------------------------------------
// "MG-Change Nappy"

AI_ChangeNappy::AI_ChangeNappy() {
  minigame::ForgetWarnings();
  // The baby's animation request starts as id 56 with no wait.
  request_.anim = 56;
  request_.wait = 0;
}

namespace {

// Puts the body presets on the baby and then the nappy; it does nothing without a game or a baby.
void DressForNappy(Actor* baby) {
  GameState* g = minigame::Game();
  if (!g || !baby) return;
  g->Baby().Body().ApplyPresets(baby);
  g->Baby().Body().SetNappy(baby);
}

}  // namespace

// Holds the table in its first state until the game's baby exists, then adopts and dresses it.
s32 AI_ChangeNappy::BabyReady(void*) {
  Actor* baby = minigame::Baby();
  if (!baby) return 0;
  minigame::AdoptBaby(baby);
  Advice(9);
  DressForNappy(baby);
  return 1;
}

void AI_ChangeNappy::Open(void*) { Advice(10); }
// Exactly two open tabs move on; one or three do not.
s32 AI_ChangeNappy::TwoTabsOpen(void*) { return openTabs_ == 2; }
void AI_ChangeNappy::Slip(void*) { Advice(11); }
s32 AI_ChangeNappy::SlippedOut(void*) { return IsStep(kSlippedOut); }

void AI_ChangeNappy::Trash(void*) {
  GameState* g = minigame::Game();
  // The legs' part is reset only while advice 12 is not yet the shown one, so the reset happens on
  // entering the state rather than every frame.
  if (g && g->GetShownAdvice() != 12) {
    // The worn nappy is off: the legs' part shows the baby's own look.
    if (Actor* baby = minigame::Baby()) {
      g->Baby().Body().ResetPart(2);
      g->Baby().Body().ApplyToMesh(baby, 2);
    }
  }
  Advice(12);
}

s32 AI_ChangeNappy::Trashed(void*) { return IsStep(kTrashed); }
void AI_ChangeNappy::Brush(void*) { Advice(13); }
s32 AI_ChangeNappy::Cleaned(void*) { return IsStep(kCleaned); }
void AI_ChangeNappy::Cream(void*) { Advice(14); }
s32 AI_ChangeNappy::Creamed(void*) { return IsStep(kCreamed); }
void AI_ChangeNappy::PickNappy(void*) { Advice(15); }
s32 AI_ChangeNappy::NewPlaced(void*) { return IsStep(kNewPlaced); }

void AI_ChangeNappy::Close(void*) {
  // Same pattern: the baby is dressed again only before advice 16 is shown.
  if (minigame::ShownAdvice() != 16) DressForNappy(minigame::Baby());
  Advice(16);
}

// At 60 frames a second this is 120 frames with no tab open. Opening a tab at frame 100 restarts
// the count.
s32 AI_ChangeNappy::Closed(void*) {
  // 2.0 s of frame time with every tab closed, counted again from 0 when a
  // tab opens.
  if (openTabs_ != 0) {
    closeTimer_ = 0.0f;
    return 0;
  }
  closeTimer_ += RTimer::frameTime;
  return closeTimer_ >= 2.0f;
}

void AI_ChangeNappy::EndGame(void*) {
  Advice(17);
  minigame::Result(true);
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(0, 1);
}

// ---------------------------------------------------------------------------
// "MG-Bath Fill"

AI_BathFill::AI_BathFill() { minigame::ForgetWarnings(); }

// An explicit request (SetBabyAnim) is returned once as set, with its wait cleared. Otherwise a
// pending stroke reaction is consumed. After the washing, a body stroke gives 61 and a wash stroke
// 62. While spots remain and the water is approved, a stroke gives 58. Before approval the request
// keeps its previous anim and wait. With no reaction and spots left, a draw picks the idle: r =
// 0.45 gives 59, and r = 0.1 gives 57, or 60 for phase 0. While babyTouched_ is set, 57 with wait
// overrides all of these.
BabyAnimRequest* AI_BathFill::GetBabyAnim() {
  if (explicit_) {
    explicit_ = 0;
    request_.wait = 0;
    return &request_;
  }
  request_.blend = 0.4f;
  request_.extra = 0;
  const u8 reaction = reaction_;
  reaction_ = kNoReaction;
  const bool spotsLeft = counts_[kSpotsToWash] > 0;
  if (reaction != kNoReaction) {
    // A stroke while spots are left: the washing reaction once the water is
    // approved (before it, only the touched test below); after the washing,
    // the drying reactions.
    if (!spotsLeft) {
      request_.anim = reaction == kBodyStroke ? 61 : 62;
      request_.wait = 0;
    } else if (approved_) {
      request_.anim = 58;
      request_.wait = 0;
    }
  } else if (spotsLeft) {
    request_.wait = 1;
    const f32 r = GetRandom().GetUnit();
    const GameState* g = minigame::Game();
    const s32 phase = g ? g->Baby().GetPhase() : 0;
    if (r < 0.3f)
      request_.anim = phase != 0 ? 57 : 60;
    else if (r < 0.6f)
      request_.anim = 59;
    else
      request_.anim = 60;
  }
  if (babyTouched_) {
    request_.anim = 57;
    request_.wait = 1;
  }
  return &request_;
}

// The flag makes the next GetBabyAnim return this request untouched instead of choosing one.
void AI_BathFill::SetBabyAnim(s16 id, u8 extra, f32 blend) {
  explicit_ = 1;
  AI_Process::SetBabyAnim(id, extra, blend);
}

// Once set, approval stays even if the temperature later leaves the range.
bool AI_BathFill::ApproveWater() {
  if (fillDone_ && minigame::WaterInRange(temperature_)) approved_ = 1;
  return approved_ != 0;
}

// Nothing is shown before the mixer opens. Once full, only the degrees are shown. While filling, a
// sign follows the rate: 0.5 gives "+", 0.1 "=", -1.5 "--".
const char* AI_BathFill::TemperatureText() {
  // From the mixer's opening: the player reads what the mixer does to the
  // water while the tub fills, and turns it to the right degrees in time.
  if (!fillDone_ && !mixerDone_) return nullptr;
  if (fillDone_) {
    text_.Printf("%02.1f\xB0 C", static_cast<double>(temperature_));
    return text_.c_str();
  }
  // While it fills, what the mixer does: "++" or "+" getting hotter, "="
  // steady, "-" or "--" getting colder (by the degrees a second).
  const char* sign = rate_ >= 1.0f ? "++" : rate_ >= 0.25f ? "+" : rate_ > -0.25f ? "=" : rate_ > -1.0f ? "-" : "--";
  text_.Printf("%02.1f\xB0 C %s", static_cast<double>(temperature_), sign);
  return text_.c_str();
}

s32 AI_BathFill::BabyReady(void*) {
  GameState* g = minigame::Game();
  Actor* baby = minigame::Baby();
  if (!g || !baby) return 0;
  minigame::AdoptBaby(baby);
  g->Baby().Body().ApplyPresets(baby);
  // Kept inactive until WaitFadeIn adds it to the pool under the fade.
  baby->Deactivate();
  return 1;
}

s32 AI_BathFill::Always(void*) { return 1; }
void AI_BathFill::Thermo(void*) { Advice(18); }
s32 AI_BathFill::ThermoDone(void*) { return thermoDone_ != 0; }
void AI_BathFill::LoopAdvice(void*) { Advice(19); }
s32 AI_BathFill::MixerDone(void*) { return mixerDone_ != 0; }

// fillTime_ grows every frame. The temperature moves by rate_ only when more than a second has
// gathered, then stays within 20..50: at 49.0 with rate 2.0 it becomes 50.0.
void AI_BathFill::Fill(void*) {
  const f32 dt = RTimer::frameTime;
  fillTime_ += dt;
  second_ += dt;
  if (second_ > 1.0f) {
    second_ = 0.0f;
    temperature_ += rate_;
    temperature_ = temperature_ < 20.0f ? 20.0f : temperature_ > 50.0f ? 50.0f : temperature_;
  }
}

// fillTime_ is capped at 16 so the mixer's ShowFill reads exactly 1.0 from here on.
s32 AI_BathFill::Filled(void*) {
  if (fillTime_ < 16.0f) return 0;
  fillTime_ = 16.0f;
  fillDone_ = 1;
  return 1;
}

// Right water: a new touch returns to the parent camera and marks the fill correct. Wrong water: a
// new touch restarts the level.
void AI_BathFill::Response(void*) {
  if (fillDone_ && minigame::WaterInRange(temperature_)) {
    Advice(20);
    if (minigame::NewTouch()) {
      ReturnToParentCamera();
      filledCorrectly_ = 1;
    }
    return;
  }
  Advice(21);
  if (minigame::NewTouch()) minigame::RestartLevel();
}

s32 AI_BathFill::RightAndTouched(void*) {
  return fillDone_ && minigame::WaterInRange(temperature_) && filledCorrectly_ && minigame::NewTouch();
}

namespace {

// The fade-in after a fade-out is queued on the current screen.
bool FadeInQueued() {
  // True when the fader has a pending entry that is the one after the current one and it is still
  // pending.
  const Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  return f && f->GetCurrent() && f->GetPending() == f->GetCurrent()->next && f->IsPending();
}

}  // namespace

void AI_BathFill::WaitFadeIn(void*) {
  Advice(22);
  // The baby comes into the full tub under the black cover.
  minigame::TendCover();
  if (!FadeInQueued()) return;
  Actor* baby = minigame::Baby();
  // The baby is added to the pool only once, while it is inactive.
  if (baby && !baby->IsActive())
    if (NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT)) pool->AddActivate(baby);
}

s32 AI_BathFill::FadeQueued(void*) {
  minigame::TendCover();
  return FadeInQueued();
}
void AI_BathFill::Soap(void*) { Advice(22); }
s32 AI_BathFill::Approved(void*) { return approved_ != 0; }
void AI_BathFill::Wash(void*) { Advice(23); }

// The camera returns only at the frame the last spot is washed, the same frame the table moves on.
s32 AI_BathFill::Washed(void*) {
  if (counts_[kSpotsToWash] > 0) return 0;
  ReturnToParentCamera();
  return 1;
}

// Advice 24 when the body parts are dry and the baby is past phase 0 (so the hairs remain); 25
// otherwise.
void AI_BathFill::Dry(void*) {
  const GameState* g = minigame::Game();
  const s32 phase = g ? g->Baby().GetPhase() : 0;
  Advice(counts_[kWetParts] <= 0 && phase != 0 ? 24 : 25);
}

s32 AI_BathFill::Dried(void*) { return counts_[kWetHairs] <= 0 && counts_[kWetParts] <= 0; }

void AI_BathFill::Done(void*) {
  Advice(26);
  minigame::Result(true);
  if (minigame::EndOnTap())
    if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(1, 1);
}

// ---------------------------------------------------------------------------
// Accessors

AI_CleanRoom* CleanRoomOfScreen() {
  // The current screen's process, cast to the type its id names.
  return static_cast<AI_CleanRoom*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CLEAN_ROOM));
}

AI_ChangeNappy* ChangeNappyOfScreen() {
  return static_cast<AI_ChangeNappy*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CHANGE_NAPPY));
}

AI_BathFill* BathFillOfScreen() {
  return static_cast<AI_BathFill*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_BATH_FILL));
}

// Null when there is no bath process or its behaviour is not running, so the thermometer shows
// nothing then.
const char* BathThermometerText() {
  AI_BathFill* bath = BathFillOfScreen();
  const CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  if (!bath || !b || !b->IsRunning()) return nullptr;
  return bath->ShownTemperatureText();
}

const char* AI_BathFill::ShownTemperatureText() {
  const char* text = TemperatureText();
  // One line each time the readout changes (the degrees move once a
  // second), the degree sign left out of the log.
  if (text && !(logged_ == text)) {
    logged_ = text;
    char plain[24];
    size_t n = 0;
    for (const char* c = text; *c && n + 1 < sizeof(plain); ++c)
      if (*c != '\xB0') plain[n++] = *c;
    plain[n] = 0;
    LogInfo(LOG_BEHAVIOURS, "bath: the thermometer reads \"%s\"", plain);
  }
  return text;
}

// ---------------------------------------------------------------------------
// State tables

namespace {

using gamestates::kStay;
using gamestates::kTo;

typedef AI_CleanRoom Cr;
const BehaviorTransition kCrLoop[] = {{AsCondition(&Cr::Finished), -1.0f, 2}};
// Init moves straight to Loop, Loop goes to Exit once Finished holds, and Exit stays.
const BehaviorState kCleanRoom[] = {{AsHandler(&Cr::Init), kTo<1>, 1, "P_AI_CLEANROOM_INIT"},
                                    {AsHandler(&Cr::Loop), kCrLoop, 1, "P_AI_CLEANROOM_LOOP"},
                                    {AsHandler(&Cr::Exit), kStay, 1, "P_AI_CLEANROOM_EXIT"}};

typedef AI_ChangeNappy Cn;
const BehaviorTransition kCn0[] = {{AsCondition(&Cn::BabyReady), -1.0f, 1}};
const BehaviorTransition kCn1[] = {{AsCondition(&Cn::TwoTabsOpen), -1.0f, 2}};
const BehaviorTransition kCn2[] = {{AsCondition(&Cn::SlippedOut), -1.0f, 3}};
const BehaviorTransition kCn3[] = {{AsCondition(&Cn::Trashed), -1.0f, 4}};
const BehaviorTransition kCn4[] = {{AsCondition(&Cn::Cleaned), -1.0f, 5}};
const BehaviorTransition kCn5[] = {{AsCondition(&Cn::Creamed), -1.0f, 6}};
const BehaviorTransition kCn6[] = {{AsCondition(&Cn::NewPlaced), -1.0f, 7}};
const BehaviorTransition kCn7[] = {{AsCondition(&Cn::Closed), -1.0f, 8}};
// Each condition moves one state on, in the order of the nappy steps, ending in EndGame, which
// stays.
const BehaviorState kChangeNappy[] = {{nullptr, kCn0, 1, "P_AI_CHANGENAPPY_INIT"},
                                      {AsHandler(&Cn::Open), kCn1, 1, "P_AI_CHANGENAPPY_OPEN"},
                                      {AsHandler(&Cn::Slip), kCn2, 1, "P_AI_CHANGENAPPY_SLIP"},
                                      {AsHandler(&Cn::Trash), kCn3, 1, "P_AI_CHANGENAPPY_TRASH"},
                                      {AsHandler(&Cn::Brush), kCn4, 1, "P_AI_CHANGENAPPY_BRUSH"},
                                      {AsHandler(&Cn::Cream), kCn5, 1, "P_AI_CHANGENAPPY_CREAM"},
                                      {AsHandler(&Cn::PickNappy), kCn6, 1, "P_AI_CHANGENAPPY_PICKNAPPY"},
                                      {AsHandler(&Cn::Close), kCn7, 1, "P_AI_CHANGENAPPY_CLOSE"},
                                      {AsHandler(&Cn::EndGame), kStay, 1, "P_AI_CHANGENAPPY_ENDGAME"}};

typedef AI_BathFill Bf;
const BehaviorTransition kBf0[] = {{AsCondition(&Bf::BabyReady), -1.0f, 1}};
const BehaviorTransition kBf1[] = {{AsCondition(&Bf::Always), -1.0f, 2}};
const BehaviorTransition kBf2[] = {{AsCondition(&Bf::ThermoDone), -1.0f, 3}};
const BehaviorTransition kBf3[] = {{AsCondition(&Bf::MixerDone), -1.0f, 4}};
const BehaviorTransition kBf4[] = {{AsCondition(&Bf::Filled), -1.0f, 5}};
const BehaviorTransition kBf5[] = {{AsCondition(&Bf::RightAndTouched), -1.0f, 6}};
const BehaviorTransition kBf6[] = {{AsCondition(&Bf::FadeQueued), -1.0f, 7}};
const BehaviorTransition kBf7[] = {{AsCondition(&Bf::Approved), -1.0f, 8}};
const BehaviorTransition kBf8[] = {{AsCondition(&Bf::Washed), -1.0f, 9}};
const BehaviorTransition kBf9[] = {{AsCondition(&Bf::Dried), -1.0f, 10}};
// States 0..10 in order. PRE_INIT waits for the baby, INIT passes at once, and each later
// condition leads to the next state until DONE, which stays.
const BehaviorState kBathFill[] = {{nullptr, kBf0, 1, "P_AI_BATHFILL_PRE_INIT"},
                                   {nullptr, kBf1, 1, "P_AI_BATHFILL_INIT"},
                                   {AsHandler(&Bf::Thermo), kBf2, 1, "P_AI_BATHFILL_THERMO"},
                                   {AsHandler(&Bf::LoopAdvice), kBf3, 1, "P_AI_BATHFILL_LOOP"},
                                   {AsHandler(&Bf::Fill), kBf4, 1, "P_AI_BATHFILL_FILL"},
                                   {AsHandler(&Bf::Response), kBf5, 1, "P_AI_BATHFILL_FILLRESPONSE"},
                                   {AsHandler(&Bf::WaitFadeIn), kBf6, 1, "P_AI_BATHFILL_WAIT4FADEIN"},
                                   {AsHandler(&Bf::Soap), kBf7, 1, "P_AI_BATHFILL_SOAP"},
                                   {AsHandler(&Bf::Wash), kBf8, 1, "P_AI_BATHFILL_WASH"},
                                   {AsHandler(&Bf::Dry), kBf9, 1, "P_AI_BATHFILL_DRY"},
                                   {AsHandler(&Bf::Done), kStay, 1, "P_AI_BATHFILL_DONE"}};

}  // namespace

// Each call makes a new process object with its own counters and flags.
CBehavior* MakeCleanRoomProcess() { return gamestates::Make(kCleanRoom, new AI_CleanRoom); }
CBehavior* MakeChangeNappyProcess() { return gamestates::Make(kChangeNappy, new AI_ChangeNappy); }
CBehavior* MakeBathFillProcess() { return gamestates::Make(kBathFill, new AI_BathFill); }

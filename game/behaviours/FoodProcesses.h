#pragma once
// The feeding and cooking mini-games' processes (list 11):
//   "MG-Feed Biberon" (kind 7)  the baby drinks one degree of the bottle's
//                               tilt a second while the bottle is held at
//                               its mouth, in sips of 2 degrees; 30 degrees
//                               (fifteen sips) empty the bottle. The
//                               emulated tilt sensor is on while the
//                               process exists. Books row 8.
//   "MG-Cook Biberon" (kind 9)  the bottle's recipe: the props count its
//                               steps; sterilising (step 1 to 2) and
//                               warming (5 to 6) are timed (5.0 s, 3.5 s
//                               with a sterilizer or heater whose "Var
//                               Health" is positive). Books row 6.
//   "MG-Cook Bib9-12" (kind 9)  the meal from nine months: 10 s of cooking
//                               with at least 1.0 s of stirring, or the
//                               level starts over. Books row 7.
//   "MG-Dish" (kind 10)         seven spoonfuls. Books row 9.
// Each ends on a tap (MiniGameCommon.h). Props and controls reach a process
// only through the accessors at the end.
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class Actor;
class CBehavior;
class Channel;

class AI_FeedBiberon final : public AI_Process {
 public:
  AI_FeedBiberon();
  ~AI_FeedBiberon() override;
  bool Is(s32 kind) const override { return kind == PROCESS_FEED_BIBERON; }

  // The placeholder prop's registration: the bottle as the player tilts it.
  void SetBottle(Actor* placeholder);
  // The bottle prop's registration: the milk (its start angle kept) and the
  // game's baby.
  void SetMilk(Actor* milk, Actor* baby);
  bool IsDrinking() const { return drinking_ != 0; }
  void SetDrinking(bool on) { drinking_ = on ? 1 : 0; }
  bool IsEmpty() const { return empty_ != 0; }
  f32 GetMilkLevel() const { return milkLevel_; }
  f32 GetSyncedLevel() const { return syncedLevel_; }
  f32 GetDrinkTime() const { return drinkTime_; }
  Actor* GetPlaceholder() const { return placeholder_; }
  // The synced level becomes the milk level; the milk turns to match the
  // bottle.
  void SyncMilk();

  void PreInit(void* owner);
  void Init(void* owner);
  s32 StartsDrinking(void* owner);
  void Loop(void* owner);
  s32 Empty(void* owner);
  s32 SipDone(void* owner);
  void Regret(void* owner);
  s32 Again(void* owner);
  void Exit(void* owner);

 private:
  void HidePlaceholder();
  void Play(s32 id);

  u8 empty_ = 0;
  u8 drinking_ = 0;
  f32 bottleStart_ = 0.0f;
  f32 milkStart_ = 0.0f;
  f32 milkLevel_ = 0.0f;
  f32 syncedLevel_ = 0.0f;
  f32 drinkTime_ = 0.0f;
  Actor* placeholder_ = nullptr;
  Actor* milk_ = nullptr;
  Actor* baby_ = nullptr;
};

// "MG-Cook Biberon" and "MG-Cook Bib9-12".
class AI_Cook : public AI_Process {
 public:
  explicit AI_Cook(bool meal);
  bool Is(s32 kind) const override { return kind == PROCESS_COOK; }
  f32 GetProgress(s32) const override { return static_cast<f32>(progress_); }
  bool IsMeal() const { return meal_; }

  // The step's duration: 5.0 s, or 3.5 s at step 1 with a sterilizer
  // (category 32) or at step 5 with a heater (33) in use whose "Var
  // Health" is above 0. Kept as the step duration and answered.
  f32 GetCookStepTime();
  // One step: the counter + 1 and the advice of the new step.
  void TakeStep();
  u8 GetStep() const { return step_; }
  void SetStep(u8 step) { step_ = step; }
  u8 GetAdviceBase() const { return adviceBase_; }
  f32 GetStepTime() const { return stepTime_; }
  f32 GetStepTimer() const { return stepTimer_; }
  void SetStepTimer(f32 t) { stepTimer_ = t; }
  f32 GetStirTime() const { return stirTime_; }
  void SetStirTime(f32 t) { stirTime_ = t; }
  bool IsSlideRequested() const { return slideRequest_ != 0; }
  void SetSlideRequest(bool on) { slideRequest_ = on ? 1 : 0; }
  bool IsReady() const { return ready_ != 0; }
  void SetReady(bool on) { ready_ = on ? 1 : 0; }
  bool IsKnifeHeld() const { return knifeHeld_ != 0; }
  void SetKnifeHeld(bool on) { knifeHeld_ = on ? 1 : 0; }
  f32 GetPotSpeed() const { return potSpeed_; }
  void SetPotSpeed(f32 s) { potSpeed_ = s; }
  f32 GetLighterAngle() const { return lighterAngle_; }
  void SetLighterAngle(f32 a) { lighterAngle_ = a; }
  f32 GetPhaseTimer(s32 i) const { return phaseTimers_[i & 1]; }
  void SetPhaseTimer(s32 i, f32 t) { phaseTimers_[i & 1] = t; }
  // The cream's and the homogenized product's receivers (by channel).
  void SetCream(Channel* channel, Actor* actor) {
    creamChannel_ = channel;
    cream_ = actor;
  }
  void SetHomogenized(Channel* channel, Actor* actor) {
    homChannel_ = channel;
    homogenized_ = actor;
  }
  Channel* GetCreamChannel() const { return creamChannel_; }
  Actor* GetCream() const { return cream_; }
  Channel* GetHomogenizedChannel() const { return homChannel_; }
  Actor* GetHomogenized() const { return homogenized_; }
  void SaveFinalPosition(const f32 p[3]) {
    for (s32 i = 0; i < 3; ++i) saved_[i] = p[i];
  }
  const f32* GetFinalPosition() const { return saved_; }
  // The second stirring's one-shot test: true once, the first time the step
  // timer reaches the threshold.
  bool FireOnce(f32 threshold) {
    if (!oneShot_ || stepTimer_ < threshold) return false;
    oneShot_ = 0;
    return true;
  }

  // "MG-Cook Biberon".
  void BottlePreInit(void* owner);
  s32 Sterilizing(void* owner);
  s32 Sterilized(void* owner);
  s32 Warming(void* owner);
  s32 Warmed(void* owner);
  void Stop(void* owner);
  // "MG-Cook Bib9-12".
  void MealPreInit(void* owner);
  s32 CookingStarts(void* owner);
  void CookTime(void* owner);
  s32 Cooked(void* owner);
  s32 Burnt(void* owner);
  void Success(void* owner);
  s32 Served(void* owner);
  void Fail(void* owner);
  void Step2(void* owner);

 private:
  // The timed step: the timer runs; on the first frame it reaches the
  // duration one step is taken (the timer restarts when asked).
  bool TimedStep(bool restart);

  bool meal_;
  s8 progress_ = 0;
  u8 step_ = 0;
  u8 oneShot_ = 1;
  u8 adviceBase_ = 0;
  f32 stepTimer_ = 0.0f;
  f32 stirTime_ = 0.0f;
  f32 stepTime_ = 0.0f;
  f32 phaseTimers_[2] = {0.0f, 0.0f};
  f32 potSpeed_ = 0.0f;
  f32 lighterAngle_ = 0.0f;
  u8 slideRequest_ = 0;
  u8 ready_ = 0;
  u8 knifeHeld_ = 0;
  Channel* creamChannel_ = nullptr;
  Actor* cream_ = nullptr;
  Channel* homChannel_ = nullptr;
  Actor* homogenized_ = nullptr;
  f32 saved_[3] = {0.0f, 0.0f, 0.0f};
};

class AI_Dish final : public AI_Process {
 public:
  AI_Dish();
  bool Is(s32 kind) const override { return kind == PROCESS_DISH; }
  f32 GetBlowMeter() const { return blowMeter_; }
  void SetBlowMeter(f32 t) { blowMeter_ = t; }
  u8 GetSpoonfuls() const { return spoonfuls_; }
  void AddSpoonful() { ++spoonfuls_; }
  s32 GetBlowDistance() const { return blowDistance_; }
  void SetBlowDistance(s32 d) { blowDistance_ = d; }
  Actor* GetSmoke() const { return smoke_; }
  void SetSmoke(Actor* menu) { smoke_ = menu; }
  // The steam: the smoke's parent effect (when it is one) activated or not;
  // the smoke hidden with its effect's generation off, or shown with it on.
  void SmokeEffect(bool on);
  void HideSmoke();
  void ShowSmoke();

  s32 BabyReady(void* owner);
  void Init(void* owner);
  s32 Eaten(void* owner);
  void Exit(void* owner);

 private:
  f32 blowMeter_ = 0.0f;
  u8 spoonfuls_ = 0;
  Actor* smoke_ = nullptr;
  s32 blowDistance_ = 0;
};

// The running process of the current screen when it is of the kind.
AI_FeedBiberon* FeedBiberonOfScreen();
AI_Cook* CookOfScreen();
AI_Dish* DishOfScreen();

CBehavior* MakeFeedBiberonProcess();
CBehavior* MakeCookBiberonProcess();
CBehavior* MakeCookMealProcess();
CBehavior* MakeDishProcess();

#pragma once
// The care mini-games' processes (list 11): "MG-Clean Room" (kind 0),
// "MG-Change Nappy" (kind 1) and "MG-Bath Fill" (kind 4). Each guides the
// player with the nanny's advice, reads what the level's props report and
// ends on a tap (MiniGameCommon.h), booking its result:
//   clean room  the room's dirt 0.0 and Minigames row 14's time (success);
//   nappy       row 0, success, once the new nappy is on and no tab has
//               been open for 2.0 s;
//   bath        row 1, success, once washed and dried; water outside
//               35.95..38.05 after the 16 s filling restarts the level.
//               The water's temperature is read out from the mixer's
//               opening on, so the player turns the mixer while it fills.
//
// Props and controls reach a process only through the accessors at the end
// (the running process of the current screen when it is of the kind), never
// by casting another kind's process.
//
// The clean room counts, for each of its three tools (the MenuID 0..2 of a
// dirt spot's tool icon), the spots that stay in the level and those
// cleaned. A spot registers when it starts setting up (SpotStarting) and
// reports whether it stays once it is set (SpotSettled); a spot that goes
// (clean while its tool has one already) is not counted, so the progress
// can reach 100 %. A tool for which the level keeps no spot counts as done
// once no spot is still setting up, with one warning naming the level.
#include "engine/core/FastString.h"
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class Actor;
class CBehavior;

class AI_CleanRoom final : public AI_Process {
 public:
  enum : s32 { kTools = 3 };
  AI_CleanRoom();
  bool Is(s32 kind) const override { return kind == PROCESS_CLEAN_ROOM; }
  // cleaned x 100 / spots of the tool; -1.0 for a tool outside 0..2 or
  // without spots.
  f32 GetProgress(s32 tool) const override;
  void Increment(s32 tool) override;
  void Decrement(s32 tool) override;

  void SpotStarting() { ++settling_; }
  void SpotSettled(s32 tool, bool kept);
  s32 GetSpotTotal(s32 tool) const { return InRange(tool) ? total_[tool] : 0; }
  s32 GetCleaned(s32 tool) const { return InRange(tool) ? cleaned_[tool] : 0; }
  bool IsToolDone(s32 tool) const { return InRange(tool) && done_[tool] != 0; }
  bool IsFinished() const { return finished_ != 0; }
  Actor* GetEmitter() const { return emitter_; }
  // The touch's movement as the process read it this frame (its step runs
  // before the level's props): false when it read none this frame (the
  // caller then reads the touch itself) or the touch was not dragging.
  bool GetStroke(s32 prev[2], s32 cur[2], s32* length, bool* fresh) const;

  void Init(void* owner);
  void Loop(void* owner);
  s32 Finished(void* owner);
  void Exit(void* owner);

 private:
  void SampleStroke();

  f32 strokeTime_ = -1.0f;  // the game time of the sample
  s32 stroke_[5] = {0, 0, 0, 0, 0};
  u8 stroking_ = 0;
  static bool InRange(s32 tool) { return tool >= 0 && tool < kTools; }

  s32 cleaned_[kTools] = {0, 0, 0};
  s32 total_[kTools] = {0, 0, 0};
  u8 done_[kTools] = {0, 0, 0};
  u8 told_[kTools] = {0, 0, 0};
  u8 finished_ = 0;
  u8 loopFrames_ = 0;
  s32 settling_ = 0;
  Actor* emitter_ = nullptr;
};

class AI_ChangeNappy final : public AI_Process {
 public:
  // The nappy objects' steps.
  enum Step : s32 { kSlippedOut, kTrashed, kCleaned, kCreamed, kNewPlaced, kSteps };
  AI_ChangeNappy();
  bool Is(s32 kind) const override { return kind == PROCESS_CHANGE_NAPPY; }
  f32 GetProgress(s32) const override { return 0.0f; }
  void Increment(s32) override { ++counter_; }
  void Decrement(s32) override { --counter_; }

  s32 GetOpenTabs() const { return openTabs_; }
  void OpenTab() { ++openTabs_; }
  void CloseTab() { --openTabs_; }
  bool IsStep(Step s) const { return s >= 0 && s < kSteps && steps_[s] != 0; }
  void SetStep(Step s) {
    if (s >= 0 && s < kSteps) steps_[s] = 1;
  }
  s32 GetCounter() const { return counter_; }

  s32 BabyReady(void* owner);
  void Open(void* owner);
  s32 TwoTabsOpen(void* owner);
  void Slip(void* owner);
  s32 SlippedOut(void* owner);
  void Trash(void* owner);
  s32 Trashed(void* owner);
  void Brush(void* owner);
  s32 Cleaned(void* owner);
  void Cream(void* owner);
  s32 Creamed(void* owner);
  void PickNappy(void* owner);
  s32 NewPlaced(void* owner);
  void Close(void* owner);
  s32 Closed(void* owner);
  void EndGame(void* owner);

 private:
  s32 openTabs_ = 0;
  s32 steps_[kSteps] = {0, 0, 0, 0, 0};
  f32 closeTimer_ = 0.0f;
  s32 counter_ = 0;
};

class AI_BathFill final : public AI_Process {
 public:
  // What a stroke of the baby made it do (the animation choice takes it).
  enum Reaction : u8 { kNoReaction = 0, kBodyStroke = 1, kWashStroke = 2 };
  enum Counter : s32 { kSpotsToWash, kWetHairs, kWetParts, kCounters };
  AI_BathFill();
  bool Is(s32 kind) const override { return kind == PROCESS_BATH_FILL; }
  BabyAnimRequest* GetBabyAnim() override;
  void SetBabyAnim(s16 id, u8 extra, f32 blend) override;

  f32 GetTemperature() const { return temperature_; }
  f32 GetRate() const { return rate_; }
  void SetRate(f32 rate) { rate_ = rate; }
  f32 GetFillTime() const { return fillTime_; }
  bool IsFillDone() const { return fillDone_ != 0; }
  bool IsFilledCorrectly() const { return filledCorrectly_ != 0; }
  bool IsThermoDone() const { return thermoDone_ != 0; }
  void SetThermoDone() { thermoDone_ = 1; }
  bool IsMixerDone() const { return mixerDone_ != 0; }
  void SetMixerDone() { mixerDone_ = 1; }
  bool IsWaterApproved() const { return approved_ != 0; }
  // The water approved when the tub is full and the water right (the
  // thermometer's and the soap's arrival); answers whether it is.
  bool ApproveWater();
  void SetBabyTouched() { babyTouched_ = 1; }
  bool IsBabyTouched() const { return babyTouched_ != 0; }
  void SetReaction(u8 reaction) { reaction_ = reaction; }
  u8 GetReaction() const { return reaction_; }
  s32 GetCount(Counter c) const { return c >= 0 && c < kCounters ? counts_[c] : 0; }
  void CountUp(Counter c) {
    if (c >= 0 && c < kCounters) ++counts_[c];
  }
  void CountDown(Counter c) {
    if (c >= 0 && c < kCounters) --counts_[c];
  }
  // The thermometer's text: "%02.1f° C" of the water once the tub is full;
  // while it fills (from the mixer's opening), the same followed by what
  // the mixer does: " ++" or " +" getting hotter (1 or 0.25 degrees a
  // second and more), " =" steady, " -" or " --" getting colder. Null
  // before the mixer opens.
  const char* TemperatureText();
  // The readout's text as the panel shows it, logged when it changes.
  const char* ShownTemperatureText();

  s32 BabyReady(void* owner);
  s32 Always(void* owner);
  void Thermo(void* owner);
  s32 ThermoDone(void* owner);
  void LoopAdvice(void* owner);
  s32 MixerDone(void* owner);
  void Fill(void* owner);
  s32 Filled(void* owner);
  void Response(void* owner);
  s32 RightAndTouched(void* owner);
  void WaitFadeIn(void* owner);
  s32 FadeQueued(void* owner);
  void Soap(void* owner);
  s32 Approved(void* owner);
  void Wash(void* owner);
  s32 Washed(void* owner);
  void Dry(void* owner);
  s32 Dried(void* owner);
  void Done(void* owner);

  // Test hook: the water's temperature as the mixer and time left it.
  void SetTemperatureForTest(f32 t) { temperature_ = t; }

 private:
  u8 reaction_ = kNoReaction;
  u8 explicit_ = 0;
  u8 thermoDone_ = 0;
  u8 fillDone_ = 0;
  u8 mixerDone_ = 0;
  u8 filledCorrectly_ = 0;
  f32 temperature_ = 20.0f;
  f32 rate_ = 0.0f;
  f32 fillTime_ = 0.0f;
  f32 second_ = 0.0f;
  u8 approved_ = 0;
  u8 babyTouched_ = 0;
  s32 counts_[kCounters] = {0, 0, 0};
  FastString<16> text_;
  FastString<16> text2_;
  FastString<16> logged_;  // the readout's text last written to the log
};

// The running process of the current screen when it is of the kind.
AI_CleanRoom* CleanRoomOfScreen();
AI_ChangeNappy* ChangeNappyOfScreen();
AI_BathFill* BathFillOfScreen();

// The thermometer's text of menu text 14: the bath's while its tub fills
// and once it is full, else null.
const char* BathThermometerText();

CBehavior* MakeCleanRoomProcess();
CBehavior* MakeChangeNappyProcess();
CBehavior* MakeBathFillProcess();

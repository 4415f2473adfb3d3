#pragma once
// The movement mini-games' processes (list 11):
//   "MG-Crawl Teach" (kind 5)  the player taps the baby's hands in turn:
//                              ten moves succeed, three rests (4 s idle
//                              each; 10 s before the first move) fail.
//                              Books row 2.
//   "MG-Lull" (kind 8)         the lull slider rocks an object or moves the
//                              cradle; 25 s lulled succeed, more than 4 s
//                              off the rhythm fail. Books row 5.
//   "MG-Swing" (kind 15)       the swing slider pushes the swing; 15 s of
//                              good swings make the result positive. The
//                              menu action that ends the swing books row 15.
//   "MG-Balance" (kind 11)     the sitting baby is pushed left or right; the
//                              rub bar brings it back; 50 s succeed, 85
//                              degrees from rest make it fall (a way out
//                              while it falls ends the fall and books it).
//                              Books row 4.
//   "MG-Walk Teach" (kind 14)  the feet are tapped in turn; a wobble after
//                              4 s without a step wants the rub bar within
//                              2.5 s. Five steps succeed. Books row 3.
// The crawl and the walk carry the baby forward (-X) on every step; their
// levels' floor and camera go with it.
// "MG-Lull", "MG-Swing" and "MG-Balance" hold the emulated tilt sensor on
// while they exist. Each ends on a tap (MiniGameCommon.h), the swing by its
// menu action. Props and controls reach a process only through the
// accessors at the end.
//
// A level part a process moves but does not find (the swing's second scene
// node, the crawling or walking baby's parent, the walk's rub bar) is left
// out with one warning naming the level.
#include "engine/core/RVector.h"
#include "engine/core/Types.h"
#include "game/behaviours/AI_Process.h"

class Actor;
class CBehavior;
struct RPivot;

class AI_CrawlTeach final : public AI_Process {
 public:
  AI_CrawlTeach();
  bool Is(s32 kind) const override { return kind == PROCESS_CRAWL_TEACH; }
  void SetCrawlStep() { request_step_ = 1; }
  // '1' (the left hand) or '2'.
  u8 GetHand() const { return hand_; }
  bool IsResting() const { return resting_ != 0; }
  bool IsEnded() const { return end_ != 0; }
  bool IsIdle() const { return idle_ != 0; }
  u8 GetStepCount() const { return steps_; }
  u8 GetFailCount() const { return fails_; }
  u8 GetCurrentAnim() const { return current_; }
  void SetBaby(Actor* baby) { baby_ = baby; }
  Actor* GetBaby() const { return baby_; }

  s32 BabyReady(void* owner);
  void Loop(void* owner);
  s32 Over(void* owner);
  void End(void* owner);

 private:
  void PlayCrawl(s32 id);
  bool MoveStep();
  void Creep();

  s32 request_step_ = 0;
  u8 hand_ = '1';
  u8 current_ = 0;
  f32 idleTimer_ = 0.0f;
  f32 afterIdle_ = 0.0f;
  u8 resting_ = 0;
  u8 end_ = 0;
  u8 idle_ = 1;
  u8 fails_ = 0;
  u8 steps_ = 0;
  Actor* baby_ = nullptr;
};

class AI_Lull final : public AI_Process {
 public:
  enum Mode : u8 { kNoMode = 0, kRocker = 1, kCradle = 2 };
  AI_Lull();
  ~AI_Lull() override;
  bool Is(s32 kind) const override { return kind == PROCESS_LULL; }
  f32 GetProgress(s32) const override { return static_cast<f32>(result_); }

  void SetLullRocker(Actor* actor);
  void SetLullCradle(RPivot* cradle);
  // Error time above 4.0 s: result -1 (yes); else lull amount at least
  // 25.0: result 1 (yes); else result 0 (no).
  bool GetLullResult();
  // The rocking object's angle this frame (it turns to it about X).
  f32 RockLull();
  // The cradle toward rest + 32 (direction 1) or rest - 32.
  void MoveCradle(s32 direction);

  u8 GetMode() const { return mode_; }
  f32 GetLullAmount() const { return lull_; }
  void AddLull(f32 t) { lull_ += t; }
  f32 GetErrorTime() const { return error_; }
  void SetErrorTime(f32 t) { error_ = t; }
  s32 GetDirection() const { return direction_; }
  f32 GetZoneSpeed() const { return zoneSpeed_; }
  void SetZoneSpeed(f32 s) { zoneSpeed_ = s; }
  f32 GetCradleSpeed() const { return cradleSpeed_; }
  void SetCradleSpeed(f32 s) { cradleSpeed_ = s; }
  f32 GetAmplitude() const { return amplitude_; }
  void SetAmplitude(f32 a) { amplitude_ = a; }
  f32 GetAngularSpeed() const { return angularSpeed_; }

  void Init(void* owner);
  void Loop(void* owner);
  s32 Decided(void* owner);
  void Stop(void* owner);

 private:
  u8 adopted_ = 0;
  s8 result_ = 0;
  u8 mode_ = kNoMode;
  f32 lull_ = 0.0f;
  f32 error_ = 0.0f;
  Actor* rocked_ = nullptr;
  RPivot* cradle_ = nullptr;
  s32 direction_ = 1;
  f32 cradleRest_ = 0.0f;
  f32 zoneSpeed_ = 50.0f;
  f32 cradleSpeed_ = 64.0f;
  f32 amplitude_ = 0.17453292f;
  f32 angularSpeed_ = 1.0f;
};

class AI_Swing final : public AI_Process {
 public:
  AI_Swing();
  ~AI_Swing() override;
  bool Is(s32 kind) const override { return kind == PROCESS_SWING; }
  f32 GetProgress(s32) const override { return static_cast<f32>(result_); }

  void SetSwingActor(Actor* actor);
  Actor* GetSwingActor() const { return swing_; }
  // amplitude x sin(phase x 2.0943952); the swing's second scene node (the
  // seat) turns to it, the baby on it; the phase moves on by the frame time.
  f32 GetSwingAngle();
  // The result becomes 1 once the good-swing time reaches 15.0 s; always 0.
  s32 CheckSwingResult();

  f32 GetGoodTime() const { return good_; }
  void AddGoodTime(f32 t) { good_ += t; }
  f32 GetLostTime() const { return lost_; }
  void SetLostTime(f32 t) { lost_ = t; }
  s32 GetDirection() const { return direction_; }
  u8 GetPeakSide() const { return peak_; }
  void SetPeakSide(u8 side) { peak_ = side; }
  f32 GetLastAngle() const { return lastAngle_; }
  void SetLastAngle(f32 a) { lastAngle_ = a; }
  f32 GetZoneSpeed() const { return zoneSpeed_; }
  void SetZoneSpeed(f32 s) { zoneSpeed_ = s; }
  f32 GetAmplitude() const { return amplitude_; }
  void SetAmplitude(f32 a) { amplitude_ = a; }

  s32 BabyReady(void* owner);
  void Loop(void* owner);
  s32 Never(void* owner);

 private:
  void RideSeat(f32 angle);

  f32 good_ = 0.0f;
  f32 lost_ = 0.0f;
  Actor* swing_ = nullptr;
  RVector riderOffset_ = {0.0f, 0.0f, 0.0f};
  bool rides_ = false;
  s32 direction_ = 1;
  s8 result_ = 0;
  u8 peak_ = 0;
  u8 adviceShown_ = 0;
  f32 lastAngle_ = 0.0f;
  f32 zoneSpeed_ = 50.0f;
  f32 amplitude_ = 0.5235988f;
};

class AI_Balance final : public AI_Process {
 public:
  AI_Balance();
  ~AI_Balance() override;
  bool Is(s32 kind) const override { return kind == PROCESS_BALANCE; }

  f32 GetBalanceTime() const { return balance_; }
  f32 GetTilt() const { return tilt_; }
  f32 GetRest() const { return rest_; }
  // The marker's start: its rotation about z is both.
  void SetTiltAndRest(f32 angle) { tilt_ = rest_ = angle; }
  u8 GetRubSide() const { return rubSide_; }
  void SetRubSide(u8 side) { rubSide_ = side; }
  u8 GetPushSide() const { return pushSide_; }
  f32 GetCountdown() const { return countdown_; }

  void PreInit(void* owner);
  void Instructions(void* owner);
  void Init(void* owner);
  void Choose(void* owner);
  s32 Balanced(void* owner);
  s32 PushedLeft(void* owner);
  s32 PushedRight(void* owner);
  void Left(void* owner);
  void Right(void* owner);
  s32 Fell(void* owner);
  s32 BackToRest(void* owner);
  void Fall(void* owner);
  s32 WayOutAsked(void* owner);
  void Success(void* owner);
  s32 FallOver(void* owner);
  void Exit(void* owner);

 private:
  void Lean(f32 drift, u8 correctingSide, s16 anim);

  u8 adopted_ = 0;
  f32 balance_ = 0.0f;
  f32 countdown_ = 0.0f;
  f32 tilt_ = 0.0f;
  f32 rest_ = 0.0f;
  u8 rubSide_ = 0;
  u8 pushSide_ = 0;
  u8 started_ = 0;
};

class AI_WalkTeach final : public AI_Process {
 public:
  AI_WalkTeach();
  bool Is(s32 kind) const override { return kind == PROCESS_WALK_TEACH; }
  // foot 0 left, 1 right.
  void SetWalkStep(u8 foot) {
    foot_ = foot;
    request_step_ = 1;
  }
  // 0 expects the right foot, any other value the left.
  u8 GetToggle() const { return toggle_; }
  bool IsEnded() const { return end_ != 0; }
  bool IsIdle() const { return idle_ != 0; }
  u8 GetStepCount() const { return steps_; }
  u8 GetCurrentAnim() const { return current_; }
  void SetBaby(Actor* baby) { baby_ = baby; }
  Actor* GetBaby() const { return baby_; }
  void SetRubBar(Actor* menu) { rubBar_ = menu; }
  Actor* GetRubBar() const { return rubBar_; }
  u8 GetRubSide() const { return rubSide_; }
  void SetRubSide(u8 side) { rubSide_ = side; }
  bool IsSuccess() const { return success_ != 0; }
  f32 GetElapsed() const { return elapsed_; }

  s32 BabyReady(void* owner);
  s32 BabyStored(void* owner);
  void Loop(void* owner);
  s32 Walked(void* owner);
  s32 Wobbles(void* owner);
  void Balance(void* owner);
  s32 Steadied(void* owner);
  s32 Fell(void* owner);
  void End(void* owner);

 private:
  void Stand();
  // The rub bar and the actors above it (its knob) shown or hidden.
  void ShowRubBar(bool show);

  s32 request_step_ = 0;
  u8 foot_ = 0;
  f32 stepTimer_ = 0.0f;
  f32 stepTime_ = 0.0f;
  u8 toggle_ = 'T';
  u8 current_ = 'T';
  u8 rubSide_ = 0;
  u8 end_ = 0;
  u8 idle_ = 1;
  f32 goodRub_ = 0.0f;
  f32 wobble_ = 0.0f;
  u8 steps_ = 0;
  u8 success_ = 0;
  f32 elapsed_ = 0.0f;
  Actor* baby_ = nullptr;
  Actor* rubBar_ = nullptr;
};

// The running process of the current screen when it is of the kind.
AI_CrawlTeach* CrawlTeachOfScreen();
AI_Lull* LullOfScreen();
AI_Swing* SwingOfScreen();
AI_Balance* BalanceOfScreen();
AI_WalkTeach* WalkTeachOfScreen();

CBehavior* MakeCrawlTeachProcess();
CBehavior* MakeLullProcess();
CBehavior* MakeSwingProcess();
CBehavior* MakeBalanceProcess();
CBehavior* MakeWalkTeachProcess();

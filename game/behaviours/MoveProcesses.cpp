/*
 * Runs the five movement mini-games as state machines. Each AI_ class keeps one game's counters
 * and timers, and its handlers and conditions are wired into a BehaviorState table near the end;
 * gamestates::Make pairs each table with a new process. Props and controls feed a process through
 * its setters (step requests, rub side, lull and good-swing time), reaching it through the
 * OfScreen accessors. The handlers advance their timers by RTimer::frameTime every frame, play
 * baby animations and show advice. Each game decides once, books its row through Book, and then
 * waits for the ending tap.
 */
#include "game/behaviours/MoveProcesses.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/RPivot.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"

using minigame::Advice;

namespace {

// Records the outcome for a status row as 1 or 0. This file uses row 2 for the crawl, 3 for the
// walk, 4 for the balance and 5 for the lull. With no game state, nothing is recorded.
void Book(s32 row, bool success) {
  if (GameState* g = minigame::Game()) g->UpdateBabyStatusAfterMinigame(row, success ? 1 : 0);
}

// Moves the baby and its parent along X (a crawl or a step forward); a
// missing parent is left out with a warning. The crawl's and the walk's
// levels lay a floor long enough for their longest run and hang their camera
// on the baby's parent, so the baby stays on the floor and in the picture.
void MoveBabyAlongX(Actor* baby, f32 dx) {
  if (!baby) return;
  baby->GetTransform().transform.position.x += dx;
  // Clearing PIVOT_WORLD_VALID after each position change keeps the pivot's world transform from
  // counting as valid; the parent's pivot gets the same treatment.
  baby->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  Actor* parent = baby->GetParent();
  if (!parent) {
    minigame::WarnOnce(baby, "the moving baby has no parent to carry along: only the baby moves");
    return;
  }
  parent->GetTransform().transform.position.x += dx;
  parent->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

void StopTimeline(Actor* a) {
  // Clears only the TIMELINE_RUNNING bit and keeps the rest of the timeline state. A null actor is
  // ignored.
  if (a) a->SetTimelineState(static_cast<u8>(a->GetTimelineState() & ~TIMELINE_RUNNING));
}

}  // namespace

// ---------------------------------------------------------------------------
// "MG-Crawl Teach"

// How long the baby waits on its hands for the player's first move before it
// rests: a new player first finds the hand to touch (4 s once crawling).
constexpr f32 kFirstMoveWait = 10.0f;

AI_CrawlTeach::AI_CrawlTeach() { minigame::ForgetWarnings(); }

// The ids are character codes. '1' and '2' (49 and 50) are the waiting poses, hand_ + 2 gives the
// step 51 or 52, and hand_ + 4 gives the rest 53 or 54. A step clears idle_ and afterIdle_, a pose
// sets idle_, and anything else clears it. Every call restarts the idle timer and stores the id in
// current_, which Loop tests.
void AI_CrawlTeach::PlayCrawl(s32 id) {
  if (id == 51 || id == 52) {
    idle_ = 0;
    afterIdle_ = 0.0f;
  } else {
    idle_ = (id == 49 || id == 50) ? 1 : 0;
  }
  minigame::PlayBabyAnim(baby_, id, 0.4f);
  idleTimer_ = 0.0f;
  current_ = static_cast<u8>(id);
  LogInfo(LOG_BEHAVIOURS, "Animation =%s ----- idle=%d", minigame::BabyAnimName(id), static_cast<int>(idle_));
}

// Condition of the first state. It returns 0 until the baby exists; then it adopts the baby, shows
// advice 30 and starts on the left-hand pose '1'.
s32 AI_CrawlTeach::BabyReady(void*) {
  Actor* baby = minigame::Baby();
  if (!baby) return 0;
  minigame::AdoptBaby(baby);
  Advice(30);
  baby_ = baby;
  PlayCrawl('1');
  return 1;
}

// Consumes one request set by SetCrawlStep. It plays the step of the waiting hand, then switches
// hand_ so the next pose asks for the other hand: with hand '1', '3' plays and hand_ becomes '2'.
// The request is a flag, so several taps in one frame count as one step.
bool AI_CrawlTeach::MoveStep() {
  if (!request_step_) return false;
  PlayCrawl(hand_ + 2);
  hand_ = hand_ == '1' ? '2' : '1';
  ++steps_;
  request_step_ = 0;
  return true;
}

// While a step plays, the baby and its parent creep 299.52 units per second along -X. Once
// AnimNearEnd(5) or AnimReachedEnd holds, the pose of the now-current hand plays. Frames where the
// animation is still changing do nothing.
void AI_CrawlTeach::Creep() {
  if (minigame::AnimChanging(baby_)) return;
  if (!minigame::AnimNearEnd(baby_, 5.0f) && !minigame::AnimReachedEnd(baby_))
    MoveBabyAlongX(baby_, -299.52f * RTimer::frameTime);
  else
    PlayCrawl(hand_);
}

// Priority each frame: a rest in progress runs to its end, then counts one failure and returns to
// the pose. Otherwise a pending step wins. A pose counts idle time until the wait runs out and
// then rests with advice 32. Any other animation, a step, creeps.
void AI_CrawlTeach::Loop(void*) {
  if (resting_) {
    if (!minigame::AnimReachedEnd(baby_)) return;
    PlayCrawl(hand_);
    ++fails_;
    resting_ = 0;
    return;
  }
  if (MoveStep()) return;
  if (current_ == '1' || current_ == '2') {
    idleTimer_ += RTimer::frameTime;
    if (idleTimer_ >= (steps_ == 0 ? kFirstMoveWait : 4.0f)) {
      idleTimer_ = 0.0f;
      Advice(32);
      PlayCrawl(hand_ + 4);
      resting_ = 1;
    }
    return;
  }
  Creep();
}

// Failures are checked first, so a third rest fails even with ten steps. With neither limit
// reached, the game goes on. The Result argument repeats the branch taken.
s32 AI_CrawlTeach::Over(void*) {
  if (fails_ >= 3) {
    Advice(34);
    Book(2, false);
  } else if (steps_ >= 10) {
    Advice(33);
    Book(2, true);
  } else {
    return 0;
  }
  minigame::Result(steps_ >= 10 && fails_ < 3);
  end_ = 1;
  return 1;
}

// Steps requested after the decision still play and creep while the game waits for the ending tap.
void AI_CrawlTeach::End(void*) {
  if (!MoveStep()) Creep();
  minigame::EndOnTap();
}

// ---------------------------------------------------------------------------
// "MG-Lull"

AI_Lull::AI_Lull() {
  minigame::ForgetWarnings();
  RMotion::EnableTilt();
}

AI_Lull::~AI_Lull() { RMotion::DisableTilt(); }

// The rocking phase lives in the actor's userTime and is reset here, so RockLull starts from angle
// 0.
void AI_Lull::SetLullRocker(Actor* actor) {
  mode_ = kRocker;
  rocked_ = actor;
  if (actor) actor->userTime = 0.0f;
}

// Choosing the cradle resets both speeds and takes the cradle's current z as the rest that
// MoveCradle works about. Without a cradle, the rest is 0.
void AI_Lull::SetLullCradle(RPivot* cradle) {
  mode_ = kCradle;
  zoneSpeed_ = 50.0f;
  cradleSpeed_ = 64.0f;
  cradle_ = cradle;
  cradleRest_ = cradle ? cradle->transform.position.z : 0.0f;
}

// The error time is checked first, so 5 s of error with 30 s lulled still gives -1. Returns
// whether a result of either sign was reached; Decided acts on result_.
bool AI_Lull::GetLullResult() {
  if (error_ > 4.0f) {
    result_ = -1;
    return true;
  }
  if (lull_ >= 25.0f) {
    result_ = 1;
    return true;
  }
  result_ = 0;
  return false;
}

// The sine's argument is phase x 0.3490658, so one full rock spans 18 phase units, that is 18 /
// angularSpeed_ seconds. A sign change of the cosine means the angle just passed an extreme; a new
// speed is then drawn from 2 to 5 (9 s to 3.6 s per rock). The angle returned is the one before
// the phase advances.
f32 AI_Lull::RockLull() {
  if (!rocked_) return 0.0f;
  f32& phase = rocked_->userTime;
  const f32 angle = amplitude_ * std::sin(phase * 0.3490658f);
  rocked_->GetTransform().SetRotX(angle);
  rocked_->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  const f32 before = std::cos(phase * 0.3490658f);
  phase += RTimer::frameTime * angularSpeed_;
  const f32 after = std::cos(phase * 0.3490658f);
  if ((before < 0.0f) != (after < 0.0f)) angularSpeed_ = GetRandom().GetRange(2.0f, 5.0f);
  return angle;
}

// Moves z toward the goal by at most cradleSpeed_ x frame time and never past it. Example: rest 0,
// direction 1, z 31.5, speed 64 at 1/60 s gives a step of about 1.07, so z lands on 32. Any
// direction other than 1 aims at rest - 32, and the direction is stored even without a cradle.
void AI_Lull::MoveCradle(s32 direction) {
  direction_ = direction;
  if (!cradle_) return;
  f32& z = cradle_->transform.position.z;
  const f32 goal = direction == 1 ? cradleRest_ + 32.0f : cradleRest_ - 32.0f;
  const f32 step = cradleSpeed_ * RTimer::frameTime;
  if (z < goal)
    z = z + step > goal ? goal : z + step;
  else if (z > goal)
    z = z - step < goal ? goal : z - step;
  cradle_->flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
}

void AI_Lull::Init(void*) {
  SetBabyAnim(-70, 0, 0.4f);
  Advice(42);
}

// The baby may appear after the process starts, so it is looked for every frame until adopted
// once.
void AI_Lull::Loop(void*) {
  if (adopted_) return;
  if (Actor* baby = minigame::Baby()) {
    minigame::AdoptBaby(baby);
    adopted_ = 1;
  }
}

// Stays in the loop while result_ is 0. A negative result plays 72 with advice 46; a positive one
// plays 71 with advice 47. Either way the game then books row 5.
s32 AI_Lull::Decided(void*) {
  if (result_ == 0) return 0;
  if (result_ < 0) {
    Advice(46);
    SetBabyAnim(72, 0, 0.4f);
  } else {
    Advice(47);
    SetBabyAnim(71, 0, 0.4f);
  }
  minigame::Result(result_ > 0);
  Book(5, result_ > 0);
  return 1;
}

void AI_Lull::Stop(void*) { minigame::EndOnTap(); }

// ---------------------------------------------------------------------------
// "MG-Swing"

AI_Swing::AI_Swing() {
  minigame::ForgetWarnings();
  RMotion::EnableTilt();
}

AI_Swing::~AI_Swing() { RMotion::DisableTilt(); }

// Setting a new actor stops the riding until the offset is taken again. With no baby, or with the
// baby under another parent, the baby stays where the level put it.
void AI_Swing::SetSwingActor(Actor* actor) {
  swing_ = actor;
  rides_ = false;
  if (!actor) return;
  actor->userTime = 0.0f;
  // The baby sits on the seat where the level puts it: it rides the seat
  // about the swing's bar, its place kept as an offset from the bar, both in
  // the frame the baby and the swing share.
  Actor* baby = minigame::Baby();
  if (!baby) return;
  const RPivot& bar = actor->GetTransform();
  const RPivot& rider = baby->GetTransform();
  if (rider.parent != bar.parent) {
    minigame::WarnOnce(actor, "the baby and the swing stand in different frames: the baby does not ride the seat");
    return;
  }
  riderOffset_.Set(rider.transform.position.x - bar.transform.position.x,
                   rider.transform.position.y - bar.transform.position.y,
                   rider.transform.position.z - bar.transform.position.z);
  rides_ = true;
}

// The baby turns with the seat: its offset from the bar turned by the
// seat's angle, and itself tilted as much.
void AI_Swing::RideSeat(f32 angle) {
  Actor* baby = minigame::Baby();
  // Needs an offset recorded by SetSwingActor, plus both the baby and the swing.
  if (!rides_ || !baby || !swing_) return;
  Rotmatrix turn;
  turn.SetRotX(angle);
  RVector offset;
  MulVectorRotmatrix(&offset, &riderOffset_, &turn);
  const RVector& bar = swing_->GetTransform().transform.position;
  RPivot& rider = baby->GetTransform();
  rider.SetPosition(bar.x + offset.x, bar.y + offset.y, bar.z + offset.z);
  rider.SetRotX(angle);
}

// The phase advances by the frame time alone, so a full swing takes 2π / 2.0943952, about 3 s, at
// any amplitude. Only scene node 1 is turned here.
f32 AI_Swing::GetSwingAngle() {
  if (!swing_) return 0.0f;
  f32& phase = swing_->userTime;
  const f32 angle = amplitude_ * std::sin(phase * 2.0943952f);
  RScene* scene = swing_->GetScene();
  if (scene && scene->nodes && scene->nodeCount >= 2) {
    scene->nodes[1].SetRotX(angle);
    scene->nodes[1].flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
    RideSeat(angle);
  } else {
    minigame::WarnOnce(swing_, "the swing's scene has no second node to swing: the seat stays still");
  }
  phase += RTimer::frameTime;
  return angle;
}

s32 AI_Swing::CheckSwingResult() {
  // result_ is only ever raised to 1 here, never lowered.
  if (good_ >= 15.0f) result_ = 1;
  return 0;
}

s32 AI_Swing::BabyReady(void*) {
  Actor* baby = minigame::Baby();
  if (!baby) return 0;
  minigame::AdoptBaby(baby);
  SetBabyAnim(-42, 0, 0.4f);
  Advice(102);
  return 1;
}

void AI_Swing::Loop(void*) {
  // Whenever the baby's animation is done, it is replayed: -42 while the amplitude is at most
  // 0.43633232, -43 above. Advice 104 shows once, on the first frame the result is above 0.
  if (minigame::AnimDone(minigame::Baby())) SetBabyAnim(amplitude_ <= 0.43633232f ? -42 : -43, 0, 0.4f);
  if (!adviceShown_ && GetProgress(0) > 0.0f) {
    adviceShown_ = 1;
    Advice(104);
  }
}

// The loop's only condition never holds, so the swing stays in its loop until its menu action ends
// it.
s32 AI_Swing::Never(void*) { return 0; }

// ---------------------------------------------------------------------------
// "MG-Balance"

AI_Balance::AI_Balance() {
  minigame::ForgetWarnings();
  RMotion::EnableTilt();
}

AI_Balance::~AI_Balance() { RMotion::DisableTilt(); }

// Only PreInit clears the balance time, so the 50 s count runs across every push and every return
// to rest.
void AI_Balance::PreInit(void*) {
  balance_ = 0.0f;
  tilt_ = rest_;
  rubSide_ = 0;
  SetBabyAnim(79, 0, 0.4f);
}

void AI_Balance::Instructions(void*) {
  Advice(83);
  if (adopted_) return;
  if (Actor* baby = minigame::Baby()) {
    minigame::AdoptBaby(baby);
    adopted_ = 1;
  }
}

// Every return to rest comes through here. The tilt snaps to rest, the rub side clears, and the
// next push waits 2 to 4 s.
void AI_Balance::Init(void*) {
  tilt_ = rest_;
  rubSide_ = 0;
  SetBabyAnim(79, 0, 0.4f);
  countdown_ = 2.0f + 2.0f * GetRandom().GetUnit();
}

// pushSide_ clears every frame, so PushedLeft or PushedRight holds only on the frame the countdown
// runs out. That frame also kicks the tilt by 0.5236 to 0.8727: down for side 1, up for side 2.
// Advice 84 appears only after a lean has run.
void AI_Balance::Choose(void*) {
  if (started_) Advice(84);
  pushSide_ = 0;
  const f32 dt = RTimer::frameTime;
  balance_ += dt;
  countdown_ -= dt;
  if (countdown_ > 0.0f) return;
  RRandom& r = GetRandom();
  if (r.GetUnit() > 0.5f) {
    pushSide_ = 1;
    tilt_ -= r.GetRange(0.5235988f, 0.87266463f);
  } else {
    pushSide_ = 2;
    tilt_ += r.GetRange(0.5235988f, 0.87266463f);
  }
}

s32 AI_Balance::Balanced(void*) { return balance_ >= 50.0f; }
s32 AI_Balance::PushedLeft(void*) { return pushSide_ == 1; }
s32 AI_Balance::PushedRight(void*) { return pushSide_ == 2; }

// The tilt drifts away from rest at the drift rate. Rubbing on the correcting side subtracts four
// times that, a net pull back of three times the drift. For Left, the tilt falls 0.4363 per second
// alone and rises 1.309 per second while side 2 is rubbed.
void AI_Balance::Lean(f32 drift, u8 correctingSide, s16 anim) {
  Advice(85);
  started_ = 1;
  const f32 dt = RTimer::frameTime;
  balance_ += dt;
  SetBabyAnim(anim, 0, 0.4f);
  tilt_ += drift * dt;
  if (rubSide_ == correctingSide) tilt_ -= 4.0f * drift * dt;
}

void AI_Balance::Left(void*) { Lean(-0.4363323f, 2, 80); }
void AI_Balance::Right(void*) { Lean(0.4363323f, 1, 81); }

// Example: a kick of 0.8727 with no rubbing reaches 1.4835 from rest after (1.4835 - 0.8727) /
// 0.4363, about 1.4 s.
s32 AI_Balance::Fell(void*) { return std::fabs(tilt_ - rest_) >= 1.4835298f; }

s32 AI_Balance::BackToRest(void*) {
  // Within 0.0349 of rest, the tilt snaps to rest and the table returns to Init for the next push.
  if (std::fabs(tilt_ - rest_) > 0.034906585f) return 0;
  tilt_ = rest_;
  return 1;
}

// The fall decides the game: from its first frame a way out (Back, Select,
// Escape) is the final tap, and it cuts the fall short to the end, which
// books the fall as that tap does.
void AI_Balance::Fall(void*) {
  MarkEnd();
  // The animation follows the last push: 82 after side 1, 83 otherwise.
  SetBabyAnim(pushSide_ == 1 ? 82 : 83, 0, 0.4f);
}

s32 AI_Balance::WayOutAsked(void*) { return wayOut_ != 0; }

// The result is set every frame. Booking row 4 and leaving wait for EndingTap.
void AI_Balance::Success(void*) {
  Advice(86);
  minigame::Result(true);
  if (!minigame::EndingTap()) return;
  Book(4, true);
  minigame::Leave();
}

// Unless a way out was asked, this waits for AnimNearEnd(3.0). It then stops the baby's timeline,
// and the exit state books the failure on the tap.
s32 AI_Balance::FallOver(void*) {
  MarkEnd();
  Actor* baby = minigame::Baby();
  if (!wayOut_ && !minigame::AnimNearEnd(baby, 3.0f)) return 0;
  Advice(87);
  minigame::Result(false);
  StopTimeline(baby);
  return 1;
}

void AI_Balance::Exit(void*) {
  if (!minigame::EndingTap()) return;
  Book(4, false);
  minigame::Leave();
}

// ---------------------------------------------------------------------------
// "MG-Walk Teach"

AI_WalkTeach::AI_WalkTeach() { minigame::ForgetWarnings(); }

// current_ mirrors the animation id: 'T' is 84, the standing animation, and Wobbles and Fell use
// 85 ('U') and 86 ('V'). Loop's tests on current_ are therefore tests on the playing animation.
void AI_WalkTeach::Stand() {
  SetBabyAnim(84, 0, 0.4f);
  idle_ = 1;
  stepTimer_ = 0.0f;
  current_ = 'T';
}

// Walks up from the bar through at most kParentChainLimit actors, showing or hiding each one. A
// missing bar is warned about only on a request to show.
void AI_WalkTeach::ShowRubBar(bool show) {
  if (!rubBar_) {
    if (show)
      minigame::WarnOnce(nullptr, "MG-Walk Teach: the level has no walk rub bar: the wobble cannot be steadied");
    return;
  }
  s32 n = 0;
  for (Actor* a = rubBar_; a && n < Actor::kParentChainLimit; a = a->GetParent(), ++n) a->Show(show, false);
}

s32 AI_WalkTeach::BabyReady(void*) {
  Actor* baby = minigame::Baby();
  if (!baby) return 0;
  minigame::AdoptBaby(baby);
  Advice(93);
  baby_ = baby;
  Stand();
  return 1;
}

// With a stored baby, this stands it again and enters the loop.
s32 AI_WalkTeach::BabyStored(void*) {
  if (!baby_) return 0;
  Stand();
  return 1;
}

// The bar is shown on every loop frame. A request plays 87 for foot 0 or 89 for foot 1, clears the
// timers and flips toggle_. toggle_ starts at 'T', which is non-zero (left foot expected), and
// becomes 0 after the first step.
void AI_WalkTeach::Loop(void*) {
  ShowRubBar(true);
  if (request_step_) {
    const s32 id = 2 * foot_ + 87;
    SetBabyAnim(static_cast<s16>(id), 0, 0.4f);
    stepTime_ = 0.0f;
    idle_ = 0;
    stepTimer_ = 0.0f;
    current_ = static_cast<u8>(id);
    toggle_ = toggle_ ? 0 : 1;
    request_step_ = 0;
    return;
  }
  if (current_ == 'T' || current_ == 'U') {
    stepTimer_ += RTimer::frameTime;
    return;
  }
  if (!minigame::AnimDone(baby_)) {
    Advice(94);
    // A step does not move for its first 0.7 s. stepTime_ then stops counting, so the baby and its
    // parent move 300 units per second along -X until the animation is done, which counts the
    // step.
    if (stepTime_ < 0.7f)
      stepTime_ += RTimer::frameTime;
    else if (stepTime_ <= 1.0f && (current_ == 87 || current_ == 89))
      MoveBabyAlongX(baby_, -300.0f * RTimer::frameTime);
    return;
  }
  Stand();
  ++steps_;
}

// The fifth step ends the game with success, books row 3 and clears the rub and wobble timers.
s32 AI_WalkTeach::Walked(void*) {
  if (steps_ < 5) return 0;
  Advice(97);
  minigame::Result(true);
  end_ = 1;
  success_ = 1;
  Book(3, true);
  goodRub_ = wobble_ = 0.0f;
  return 1;
}

s32 AI_WalkTeach::Wobbles(void*) {
  // Fires only while standing or wobbling, after 4 s without a step. It starts animation 85 and
  // clears the timers.
  if ((current_ != 'T' && current_ != 'U') || stepTimer_ < 4.0f) return 0;
  stepTimer_ = 0.0f;
  Advice(95);
  idle_ = 0;
  SetBabyAnim(85, 0, 0.4f);
  current_ = 'U';
  ShowRubBar(true);
  goodRub_ = wobble_ = stepTime_ = 0.0f;
  return 1;
}

void AI_WalkTeach::Balance(void*) {
  Advice(95);
  const f32 dt = RTimer::frameTime;
  // Every wobble frame counts toward wobble_; frames with the rub on side 1 also count toward
  // goodRub_.
  if (rubSide_ == 1) goodRub_ += dt;
  wobble_ += dt;
}

s32 AI_WalkTeach::Steadied(void*) {
  // Both this and Fell wait until the wobble has lasted 2.5 s. The outcome is whether 0.5 s of
  // rubbing gathered by then: 0.4 s means a fall.
  if (wobble_ <= 2.5f || goodRub_ < 0.5f) return 0;
  Advice(96);
  Stand();
  return 1;
}

s32 AI_WalkTeach::Fell(void*) {
  if (wobble_ <= 2.5f) return 0;
  // The bar goes with its knob: a knob without its track takes nothing.
  ShowRubBar(false);
  SetBabyAnim(86, 0, 0.4f);
  current_ = 'V';
  Book(3, false);
  return 1;
}

// After a fall, advice 98 and the failure result come once, 0.4 s in and with the animation near
// its end. The tap is not taken before 7 s. A success goes straight to the tap.
void AI_WalkTeach::End(void*) {
  elapsed_ += RTimer::frameTime;
  if (!success_) {
    if (elapsed_ >= 0.4f && minigame::AnimNearEnd(baby_, 5.0f) && minigame::ShownAdvice() != 98) {
      StopTimeline(baby_);
      Advice(98);
      minigame::Result(false);
    }
    if (elapsed_ < 7.0f) return;
  }
  // The fall is said with its advice; a way out taken before it showed
  // says it here.
  if (minigame::EndOnTap()) minigame::Result(success_ != 0);
}

// ---------------------------------------------------------------------------
// Accessors

AI_CrawlTeach* CrawlTeachOfScreen() {
  return static_cast<AI_CrawlTeach*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_CRAWL_TEACH));
}
AI_Lull* LullOfScreen() { return static_cast<AI_Lull*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_LULL)); }
AI_Swing* SwingOfScreen() { return static_cast<AI_Swing*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_SWING)); }
AI_Balance* BalanceOfScreen() {
  return static_cast<AI_Balance*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_BALANCE));
}
AI_WalkTeach* WalkTeachOfScreen() {
  return static_cast<AI_WalkTeach*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_WALK_TEACH));
}

// ---------------------------------------------------------------------------
// State tables

namespace {

using gamestates::kStay;
using gamestates::kTo;

typedef AI_CrawlTeach Cw;
const BehaviorTransition kCw0[] = {{AsCondition(&Cw::BabyReady), -1.0f, 1}};
const BehaviorTransition kCw1[] = {{AsCondition(&Cw::Over), -1.0f, 2}};
// A state with a null handler only tests its conditions. BabyReady leads to the loop, and Over
// leads to the end state, which stays.
const BehaviorState kCrawl[] = {{nullptr, kCw0, 1, "P_AI_CRAWLTEACH_INIT"},
                                {AsHandler(&Cw::Loop), kCw1, 1, "P_AI_CRAWLTEACH_LOOP"},
                                {AsHandler(&Cw::End), kStay, 1, "P_AI_CRAWLTEACH_END"}};

typedef AI_Lull Lu;
const BehaviorTransition kLu1[] = {{AsCondition(&Lu::Decided), -1.0f, 2}};
const BehaviorState kLull[] = {{AsHandler(&Lu::Init), kTo<1>, 1, "P_AI_LULL_INIT"},
                               {AsHandler(&Lu::Loop), kLu1, 1, "P_AI_LULL_LOOP"},
                               {AsHandler(&Lu::Stop), kStay, 1, "P_AI_LULL_STOP"}};

typedef AI_Swing Sw;
const BehaviorTransition kSw0[] = {{AsCondition(&Sw::BabyReady), -1.0f, 1}};
const BehaviorTransition kSw1[] = {{AsCondition(&Sw::Never), -1.0f, 2}};
const BehaviorState kSwing[] = {{nullptr, kSw0, 1, "P_AI_SWING_INIT"},
                                {AsHandler(&Sw::Loop), kSw1, 1, "P_AI_SWING_LOOP"},
                                {nullptr, kStay, 1, "P_AI_SWING_STOP"}};

typedef AI_Balance Ba;
const BehaviorTransition kBa1[] = {{nullptr, 2.5f, 2}};
const BehaviorTransition kBa3[] = {{AsCondition(&Ba::Balanced), -1.0f, 7},
                                   {AsCondition(&Ba::PushedLeft), -1.0f, 4},
                                   {AsCondition(&Ba::PushedRight), -1.0f, 5}};
const BehaviorTransition kBaLean[] = {{AsCondition(&Ba::Fell), -1.0f, 6}, {AsCondition(&Ba::BackToRest), -1.0f, 2}};
const BehaviorTransition kBa6[] = {{AsCondition(&Ba::WayOutAsked), -1.0f, 8}, {nullptr, 0.25f, 8}};
const BehaviorTransition kBa8[] = {{AsCondition(&Ba::FallOver), -1.0f, 9}};
// States by index: 0 preinit, 1 instructions (2.5 to init), 2 init, 3 choose, 4 and 5 lean, 6
// fall, 7 success, 8 wait for the fall, 9 exit. Balanced is listed before the pushes, and Fell
// before BackToRest.
const BehaviorState kBalance[] = {{AsHandler(&Ba::PreInit), kTo<1>, 1, "P_AI_BALANCE_PREINIT"},
                                  {AsHandler(&Ba::Instructions), kBa1, 1, "P_AI_BALANCE_INSTR"},
                                  {AsHandler(&Ba::Init), kTo<3>, 1, "P_AI_BALANCE_INIT"},
                                  {AsHandler(&Ba::Choose), kBa3, 3, "P_AI_BALANCE_CHOOSE"},
                                  {AsHandler(&Ba::Left), kBaLean, 2, "P_AI_BALANCE_LEFT"},
                                  {AsHandler(&Ba::Right), kBaLean, 2, "P_AI_BALANCE_RIGHT"},
                                  {AsHandler(&Ba::Fall), kBa6, 2, "P_AI_BALANCE_FALL"},
                                  {AsHandler(&Ba::Success), kStay, 1, "P_AI_BALANCE_SUCCESS"},
                                  {nullptr, kBa8, 1, "P_AI_BALANCE_EXIT_WAIT"},
                                  {AsHandler(&Ba::Exit), kStay, 1, "P_AI_BALANCE_EXIT"}};

typedef AI_WalkTeach Wk;
const BehaviorTransition kWk0[] = {{AsCondition(&Wk::BabyReady), -1.0f, 1}};
const BehaviorTransition kWk1[] = {{AsCondition(&Wk::BabyStored), -1.0f, 2}};
const BehaviorTransition kWk2[] = {{AsCondition(&Wk::Walked), -1.0f, 4}, {AsCondition(&Wk::Wobbles), -1.0f, 3}};
const BehaviorTransition kWk3[] = {{AsCondition(&Wk::Steadied), -1.0f, 2}, {AsCondition(&Wk::Fell), -1.0f, 4}};
// Index 2 is the loop and 3 the wobble. Walked and Fell both lead to state 4, whose End tells
// success from a fall by success_.
const BehaviorState kWalk[] = {{nullptr, kWk0, 1, "P_AI_WALKTEACH_PRE_INIT"},
                               {nullptr, kWk1, 1, "P_AI_WALKTEACH_INIT"},
                               {AsHandler(&Wk::Loop), kWk2, 2, "P_AI_WALKTEACH_LOOP"},
                               {AsHandler(&Wk::Balance), kWk3, 2, "P_AI_WALKTEACH_BALANCE"},
                               {AsHandler(&Wk::End), kStay, 1, "P_AI_WALKTEACH_END"}};

}  // namespace

CBehavior* MakeCrawlTeachProcess() { return gamestates::Make(kCrawl, new AI_CrawlTeach); }
CBehavior* MakeLullProcess() { return gamestates::Make(kLull, new AI_Lull); }
CBehavior* MakeSwingProcess() { return gamestates::Make(kSwing, new AI_Swing); }
CBehavior* MakeBalanceProcess() { return gamestates::Make(kBalance, new AI_Balance); }
CBehavior* MakeWalkTeachProcess() { return gamestates::Make(kWalk, new AI_WalkTeach); }

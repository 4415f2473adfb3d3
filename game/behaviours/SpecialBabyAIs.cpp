/*
 * Four baby behaviours for use outside the rooms, each a CBehavior built from a state table and an
 * AI_Base object. ExternAnim, Tickling and TestAnim share SpecialBaby's first state, which plays
 * the activity's default animation and stores the returned id as the external animation.
 * ExternAnim and Tickling then take the BabyAnimRequest of the current screen's AI_Process. All
 * four share one static SpecialState that outlives each behaviour and is cleared only by
 * ResetSpecialBabyState.
 */
#include "game/behaviours/SpecialBabyAIs.h"

#include "engine/core/RTimer.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/PropMechanics.h"
#include "game/model/GameState.h"

namespace {

// externalAnim is -1 until an animation id has been stored. testIndex and testLock are used only
// by TestAnim.
struct SpecialState {
  s32 externalAnim = -1;
  s32 testIndex = 0;
  u8 testLock = 0;
};

// A function-local static, so every behaviour and getter in the process sees the same values.
SpecialState& State() {
  static SpecialState s;
  return s;
}

void UpdateFace() {
  if (GameState* gs = GameState::Get()) gs->UpdateBabyFace(RTimer::frameTime);
}

u8 CurrentRoomMode() {
  const GameState* gs = GameState::Get();
  return gs ? gs->GetRoomMode() : static_cast<u8>(ROOM_MODE_FREE);
}

void SetRoomMode(u8 mode) {
  if (GameState* gs = GameState::Get()) gs->SetRoomMode(mode);
}

// Change takes a delta, so the stat moves by the target minus its present value; Love at 37 set to
// 10 is changed by -27.
void SetStat(GameState& gs, s32 index, s32 value) {
  BabyStats& stats = gs.Baby().Stats();
  stats.Change(index, value - stats.Get(index), 0);
}

// The first state of ExternAnim, Tickling and TestAnim.
class SpecialBaby : public AI_Base {
 public:
  // If the default animation gives -1, the room mode and face are left as they were, and
  // IsExternalChosen keeps ExternAnim in this state on later frames.
  void Init(void* owner) {
    State().externalAnim = PlayBabyActivityAnim(static_cast<Actor*>(owner), 0, 0.0f);
    if (State().externalAnim == -1) return;
    SetRoomMode(ROOM_MODE_FREE);
    UpdateFace();
  }
  s32 IsExternalChosen(void*) { return State().externalAnim != -1; }
  // Tickling leaves its first state only once the current screen runs a process with behaviour
  // data.
  s32 IsProcessRunning(void*) { return Process_GetBehaviorData(PROCESS_SELECT_CURRENT) != nullptr; }
};

class ExternAnim final : public SpecialBaby {
 public:
  void Idle(void* owner) {
    Actor* baby = static_cast<Actor*>(owner);
    AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
    if (!process) return;
    const BabyAnimRequest* request = process->GetBabyAnim();
    if (!request) return;
    // A request for the id already stored is replayed only when the animation ends. A different id
    // plays at once when wait is 0, otherwise after the current animation ends, and then becomes
    // the stored id.
    if (request->anim == State().externalAnim) {
      if (IsBabyAnimDone(baby)) PlayBabyActivityAnim(baby, request->anim, request->blend);
    } else if (request->wait == 0 || IsBabyAnimDone(baby)) {
      PlayBabyActivityAnim(baby, request->anim, request->blend);
      State().externalAnim = request->anim;
    }
    UpdateFace();
  }
};

class Tickling final : public SpecialBaby {
 public:
  void Idle(void* owner) {
    if (!Process_GetBehaviorData(PROCESS_SELECT_CURRENT)) return;
    Actor* baby = static_cast<Actor*>(owner);
    // Outside free mode an interaction animation is running; when it ends, the default animation
    // (0, blend 0.4) plays and the mode returns to free. In free mode a double tap on the baby
    // plays the requested animation and enters interaction mode. Otherwise the default animation
    // loops.
    if (CurrentRoomMode() != ROOM_MODE_FREE) {
      if (IsBabyAnimDone(baby)) {
        PlayBabyActivityAnim(baby, 0, 0.4f);
        SetRoomMode(ROOM_MODE_FREE);
      }
    } else if (IsDoubleTapOnBaby(baby, 2)) {
      const AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
      const BabyAnimRequest* request = process ? const_cast<AI_Process*>(process)->GetBabyAnim() : nullptr;
      if (request) PlayBabyActivityAnim(baby, request->anim, request->blend);
      SetRoomMode(ROOM_MODE_INTERACTION);
    } else if (IsBabyAnimDone(baby)) {
      PlayBabyActivityAnim(baby, 0, 0.4f);
    }
    UpdateFace();
  }
};

// The test bench keeps what it changes of the game and gives it back.
class TestAnim final : public SpecialBaby {
 public:
  // The money and stats are written back in the destructor only when GameState::Get still returns
  // the same object, so a game state that has been replaced is never written to.
  TestAnim() : game_(GameState::Get()) {
    if (game_) {
      money_ = game_->Baby().GetMoney();
      stats_ = game_->Baby().Stats();
    }
  }
  ~TestAnim() override {
    if (game_ && GameState::Get() == game_) {
      game_->Baby().SetMoney(money_);
      game_->Baby().Stats() = stats_;
    }
  }

  void Idle(void* owner) {
    Actor* baby = static_cast<Actor*>(owner);
    GameState* gs = GameState::Get();
    SpecialState& s = State();
    if (GameTouch::IsDoubleTap()) {
      const NodeEntity* t = baby && baby->IsEntity() ? static_cast<Entity*>(baby)->GetEntityTemplate() : nullptr;
      const s32 count = t ? static_cast<s32>(t->anims.size()) : 0;
      // The index steps through 0..count and wraps; with three animations, taps give 1, 2, 3, 0.
      // The value count lies past the last animation.
      ++s.testIndex;
      if (s.testIndex < 0) s.testIndex = count;
      if (s.testIndex > count) s.testIndex = 0;
      if (baby && baby->IsEntity()) static_cast<Entity*>(baby)->AttachAnim(s.testIndex, 0.4f, 0);
      SetRoomMode(ROOM_MODE_INTERACTION);
      s.testLock = 1;
    }
    // A stroke sets both stats to 10 and releases the lock. A double tap on the baby in the same
    // frame sets them to 5 and locks them again.
    if (gs && IsBabyStroked(baby)) {
      SetStat(*gs, BabyStats::kLove, 10);
      SetStat(*gs, BabyStats::kHappiness, 10);
      s.testLock = 0;
    }
    if (gs && IsDoubleTapOnBaby(baby, 2)) {
      SetStat(*gs, BabyStats::kLove, 5);
      SetStat(*gs, BabyStats::kHappiness, 5);
      s.testLock = 1;
    } else if (gs && s.testLock == 0) {
      // Decay runs only while unlocked. It is given the frame time times 3600 for Happiness and
      // times 21600 (0.25 × 86400) for Love.
      gs->Baby().Stats().ApplyDecay(BabyStats::kHappiness, RTimer::frameTime * 3600.0f);
      gs->Baby().Stats().ApplyDecay(BabyStats::kLove, RTimer::frameTime * 0.25f * 86400.0f);
    }
    if (gs) {
      // The lock is also handed to the face as the expression lock. The money shows the test
      // index.
      gs->SetExpressionLock(s.testLock);
      gs->UpdateBabyFace(RTimer::frameTime);
      gs->Baby().SetMoney(static_cast<f32>(s.testIndex));
    }
  }

 private:
  GameState* game_;
  f32 money_ = 0.0f;
  BabyStats stats_;
};

class Morphing final : public AI_Base {
 public:
  void Step(void*) { UpdateFace(); }
};

// Init leaves for state 1 through these conditions: ExternAnim once an id is stored, Tickling once
// a process runs. kAlways1 and kAlways0 carry no condition.
const BehaviorTransition kExternInitT[] = {{AsCondition(&SpecialBaby::IsExternalChosen), -1.0f, 1}};
const BehaviorTransition kTicklingInitT[] = {{AsCondition(&SpecialBaby::IsProcessRunning), -1.0f, 1}};
const BehaviorTransition kAlways1[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kNever1[] = {{nullptr, -1.0f, 1}};
const BehaviorTransition kAlways0[] = {{nullptr, 0.0f, 0}};

const BehaviorState kExternStates[] = {
    {AsHandler(&SpecialBaby::Init), kExternInitT, 1, "AI_BABY_EXTERNANIM_INIT"},
    {AsHandler(&ExternAnim::Idle), kAlways1, 1, "AI_BABY_EXTERNANIM_IDLE"}};
const BehaviorState kTicklingStates[] = {
    {AsHandler(&SpecialBaby::Init), kTicklingInitT, 1, "AI_BABY_TICKLING_INIT"},
    {AsHandler(&Tickling::Idle), kNever1, 1, "AI_BABY_TICKLING_IDLE"}};
const BehaviorState kTestStates[] = {{AsHandler(&SpecialBaby::Init), kAlways1, 1, "AI_BABY_ANIMTEST_INIT"},
                                     {AsHandler(&TestAnim::Idle), kAlways1, 1, "AI_BABY_ANIMTEST_IDLE"}};
const BehaviorState kMorphingStates[] = {{AsHandler(&Morphing::Step), kAlways0, 1, "AI_BABY_MORPHING"}};

}  // namespace

// The state counts passed here match the lengths of the tables.
CBehavior* MakeBabyExternAnim() { return new CBehavior(kExternStates, 2, new ExternAnim); }
CBehavior* MakeBabyTickling() { return new CBehavior(kTicklingStates, 2, new Tickling); }
CBehavior* MakeBabyTestAnim() { return new CBehavior(kTestStates, 2, new TestAnim); }
CBehavior* MakeBabyMorphing() { return new CBehavior(kMorphingStates, 1, new Morphing); }

s32 GetBabyExternalAnim() { return State().externalAnim; }
s32 GetBabyTestAnimIndex() { return State().testIndex; }
u8 GetBabyTestLock() { return State().testLock; }

void ResetSpecialBabyState() { State() = SpecialState(); }

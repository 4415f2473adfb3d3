/*
 * Defines two menu behaviours, each a three-state table over its own data object. Init runs once
 * in state 0 and reads the actor template's behaviour parameters. The test data then switches
 * between two dummy states on conditions over its counter. The probe data moves the actor along x
 * from its rest position, adding its offset in state 1 and subtracting it in state 2.
 */
#include "game/behaviours/ParamTestAIs.h"

#include <cstring>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CommonAIs.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameStates.h"

namespace {

Actor* A(void* owner) { return static_cast<Actor*>(owner); }

// "Game2 - Test".
class AiParamTestData final : public AI_Base {
 public:
  void Init(void* owner) {
    const NodeEvent* t = A(owner)->GetTemplate();
    if (AiHasData(t)) {
      char cut[64] = {};
      // The zeroed buffer and the length one short of its size keep the copy terminated, so a
      // longer text is cut to 63 characters.
      std::strncpy(cut, AiGetText(t, "stringa"), sizeof cut - 1);
      text_ = cut;
      number_ = AiGetS32(t, "essetrentadue", 0);
      value_ = AiGetF32(t, "effetrentadue", 0.0f);
      // Any non-zero value is stored as 1.
      flag_ = AiGetS32(t, "biotto", 0) != 0 ? 1 : 0;
    }
    // Reset on every Init; templates without parameters keep the field defaults.
    counter_ = 0;
  }
  s32 Many(void*) { return counter_ >= 9; }
  s32 Few(void*) { return counter_ < 1; }

 private:
  FastString<64> text_;
  s32 number_ = 0;
  f32 value_ = 0.0f;
  u8 flag_ = 0;
  s32 counter_ = 0;
};

// "Game2 - Prova".
class AiParamProbeData final : public AI_Base {
 public:
  void Init(void* owner) {
    Actor* a = A(owner);
    const NodeEvent* t = a->GetTemplate();
    if (!AiHasData(t)) return;
    const RDb::KeyRef k = t->aiData->record->FindKey("essetrentadue");
    // An absent key, or a key of any type other than 9 or 13, ends Init here, so offset_ stays 0.
    if (!k || (k.GetType() != 9 && k.GetType() != 13)) {
      LogError(LOG_GAME, "Ai Parameter named `essetrentadue` expected");
      a->EnableBehavior(false, false);
      return;
    }
    offset_ = AiGetS32(t, "essetrentadue", 0);
  }
  void Plus(void* owner) { Place(A(owner), static_cast<f32>(offset_)); }
  void Minus(void* owner) { Place(A(owner), -static_cast<f32>(offset_)); }
  s32 Always(void*) { return 1; }

 private:
  static void Place(Actor* a, f32 dx) {
    // The new x is always taken from the rest position, not the current one, so moves do not add
    // up: rest x 100 and offset 5 give 105, then 95. Clearing the flag marks the world matrix
    // stale.
    a->GetTransform().transform.position.x = a->GetRest().position.x + dx;
    a->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  }
  s32 offset_ = 0;
};

typedef AiParamTestData Pt;
const BehaviorTransition kToB[] = {{AsCondition(&Pt::Many), -1.0f, 2}};
const BehaviorTransition kToA[] = {{AsCondition(&Pt::Few), -1.0f, 1}};
const BehaviorState kParamTest[] = {{AsHandler(&Pt::Init), gamestates::kTo<1>, 1, "MENUAI_DUMMYINIT"},
                                    {nullptr, kToB, 1, "MENUAI_DUMMYA"},
                                    {nullptr, kToA, 1, "MENUAI_DUMMYB"}};

typedef AiParamProbeData Pp;
const BehaviorTransition kAlwaysToB[] = {{AsCondition(&Pp::Always), -1.0f, 2}};
const BehaviorState kParamProbe[] = {{AsHandler(&Pp::Init), gamestates::kTo<1>, 1, "MENUAI_PROVAINIT"},
                                     {AsHandler(&Pp::Plus), kAlwaysToB, 1, "MENUAI_PROVAA"},
                                     {AsHandler(&Pp::Minus), gamestates::kTo<1>, 1, "MENUAI_PROVAB"}};

}  // namespace

CBehavior* MakeParamTest() { return gamestates::Make(kParamTest, new AiParamTestData); }
CBehavior* MakeParamProbe() { return gamestates::Make(kParamProbe, new AiParamProbeData); }

#include "engine/scene/LevelAIs.h"

#include "engine/core/ActorList.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

template <class D, size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  return new CBehavior(states, static_cast<u8>(N), new D);
}

// ---- "AI_LayerNone" ----------------------------------------------------------

struct LayerNone : BehaviorData {
  void Stop(void* owner) { AiSelf(owner)->EnableBehavior(false, false); }
};
const BehaviorState kLayerNoneStates[] = {{AsHandler(&LayerNone::Stop), nullptr, 0, "AI_LAYERNONE_INIT"}};

// ---- "AiProcessDummy" --------------------------------------------------------

struct ProcessDummy : BehaviorData {
  s32 counter = 0;
  void Init(void*) { counter = 0; }
  s32 Full(void*) { return counter >= 9 ? 1 : 0; }
  s32 Empty(void*) { return counter < 1 ? 1 : 0; }
};
const BehaviorTransition kDummyInit[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kDummyA[] = {{AsCondition(&ProcessDummy::Full), -1.0f, 2}};
const BehaviorTransition kDummyB[] = {{AsCondition(&ProcessDummy::Empty), -1.0f, 1}};
const BehaviorState kProcessDummyStates[] = {{AsHandler(&ProcessDummy::Init), kDummyInit, 1, "AI_DUMMYINIT"},
                                             {nullptr, kDummyA, 1, "AI_DUMMYA"},
                                             {nullptr, kDummyB, 1, "AI_DUMMYB"}};

// ---- "AiProcessTestAnim" -----------------------------------------------------

struct ProcessTestAnim : BehaviorData {
  void Setup(void* owner) {
    ProcessSlot* slot = static_cast<ProcessSlot*>(owner);
    NodePool* pool = Process_GetCurPool();
    Actor* entity = pool ? pool->FindFirstByClass(CLASS_ENTITY) : nullptr;
    Actor* camera = pool ? pool->FindFirstByClass(CLASS_CAMERA) : nullptr;
    if (!entity) LogError(LOG_GAME, "AiProcessTestAnim: actor Entity not found, AI will be disabled");
    if (!camera) LogError(LOG_GAME, "AiProcessTestAnim: actor Camera not found, AI will be disabled");
    if (entity && camera) {
      for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) n->actor->Deactivate();
      for (Actor* a : {camera, entity}) {
        if (!a->IsActive()) pool->AddActivate(a);
        a->Activate();
      }
      camera->EnableBehavior(true, false);
      entity->EnableBehavior(false, false);
      if (GameInfo* game = GameInfo::Get()) game->SetFollowedActor(entity, reinterpret_cast<uintptr_t>(entity));
    }
    if (CBehavior* self = slot ? slot->GetBehavior() : nullptr) self->SetRunning(false);
  }
};
const BehaviorState kProcessTestAnimStates[] = {
    {AsHandler(&ProcessTestAnim::Setup), nullptr, 0, "P_AI_TESTANIM_INIT"}};

}  // namespace

CBehavior* MakeLayerNoneAI() { return Make<LayerNone>(kLayerNoneStates); }
CBehavior* MakeProcessDummyAI() { return Make<ProcessDummy>(kProcessDummyStates); }
CBehavior* MakeProcessTestAnimAI() { return Make<ProcessTestAnim>(kProcessTestAnimStates); }

void RegisterLevelAIs() {
  RegisterAI(MakeProcessDummyAI, Hash("AiProcessDummy"), ACTOR_CLASS_LEVEL);
  RegisterAI(MakeProcessTestAnimAI, Hash("AiProcessTestAnim"), ACTOR_CLASS_LEVEL);
}

/*
 * Defines small state-machine behaviours for layer, sound, effect and level actors, each built by
 * a Make function from a constant state table plus a new instance of its data struct. Each
 * BehaviorState names an entry handler, its transitions and their count. Each transition pairs a
 * condition method with a target state, and a condition that returns nonzero moves the machine
 * there. Every handler and condition receives the owner pointer and reaches the actor through
 * AiSelf. The only exception is the level test behaviour, which treats the owner as a ProcessSlot.
 * RegisterLevelAIs adds the two level behaviours to the registry under ACTOR_CLASS_LEVEL.
 */
#include "engine/scene/LevelAIs.h"

#include "engine/core/ActorList.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Effect.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/Sound.h"

namespace {

// The state count is taken from the array size, so a table has at most 255 states; the behaviour
// gets a freshly made D as its data.
template <class D, size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  return new CBehavior(states, static_cast<u8>(N), new D);
}

// ---- "AI_LayerNone" ----------------------------------------------------------

struct LayerNone : BehaviorData {
  // The behaviour switches itself off the first time its only state is entered.
  void Stop(void* owner) { AiSelf(owner)->EnableBehavior(false, false); }
};
const BehaviorState kLayerNoneStates[] = {{AsHandler(&LayerNone::Stop), nullptr, 0, "AI_LAYERNONE_INIT"}};

// ---- "Random", "Random No Repetition" ---------------------------------------

Sound* AsSound(Actor* a) { return a && a->GetClassId() == CLASS_SOUND ? static_cast<Sound*>(a) : nullptr; }

// Both handlers disable the behaviour before doing anything, so each makes one choice per enable
// and then stops.
struct SoundRandom : BehaviorData {
  // A weighted pick of the template's entries.
  void Pick(void* owner) {
    Actor* a = AiSelf(owner);
    a->EnableBehavior(false, false);
    // AsSound checks the class id before the static cast, so a behaviour attached to another class
    // does nothing.
    Sound* sound = AsSound(a);
    const NodeSound* t = sound ? sound->GetSoundTemplate() : nullptr;
    if (!t || t->GetSfxCount() == 0) return;
    u64 total = 0;
    for (s32 i = 0; i < t->GetSfxCount(); ++i) total += t->GetSfxInfo(i)->param;
    // The sum is kept in 64 bits so that the overflow check itself cannot wrap.
    if (total == 0 || total > 0xFFFFFFFFu) {
      LogWarning(LOG_LEVELS, "%s: Random: the weights of its samples add up to %s: no sample picked", a->GetName(),
                 total == 0 ? "0" : "more than 32 bits hold");
      return;
    }
    // The 16-bit draw g is scaled into 0..total-1 with rounding. For example, with weights 1 and 3
    // (total 4), g = 0 gives r = 0 and picks entry 0, while g = 65535 gives (65535*3 + 32768) >>
    // 16 = 3 and picks entry 1, since only the running sum 4 reaches r + 1.
    const u64 r = (static_cast<u64>(GetRandom().Get(65535)) * (total - 1) + 32768u) >> 16;
    u64 sum = 0;
    for (s32 i = 0; i < t->GetSfxCount(); ++i) {
      sum += t->GetSfxInfo(i)->param;
      if (sum >= r + 1) {
        sound->SelectSfx(i);
        return;
      }
    }
  }
  // Another entry than the one last picked for the template, when seven
  // draws can find one.
  void PickAnother(void* owner) {
    Actor* a = AiSelf(owner);
    a->EnableBehavior(false, false);
    Sound* sound = AsSound(a);
    const NodeSound* t = sound ? sound->GetSoundTemplate() : nullptr;
    if (!t || t->GetSfxCount() == 0) return;
    const u32 n = static_cast<u32>(t->GetSfxCount());
    // lastSfx is read from the template, so the choice to avoid is shared by every sound actor
    // that uses the same template.
    const s32 previous = t->lastSfx;
    for (int pass = 1; pass <= 7; ++pass) {
      const s32 i = static_cast<s32>(AiDrawIndex(n));
      if (i != previous) {
        sound->SelectSfx(i);
        return;
      }
    }
    // After seven repeats the eighth draw is taken whatever it gives, which matches the 8 in the
    // message.
    sound->SelectSfx(static_cast<s32>(AiDrawIndex(n)));
    LogInfo(LOG_LEVELS, "Cannot avoid double Random repetition (%d pass)...!!!", 8);
  }
};
const BehaviorState kSoundRandomStates[] = {{AsHandler(&SoundRandom::Pick), nullptr, 0, "AISOUNDRANDOM_INIT"}};
const BehaviorState kSoundRandomNoRepStates[] = {
    {AsHandler(&SoundRandom::PickAnother), nullptr, 0, "AISOUNDRANDOMNOREP_INIT"}};

// ---- "AI_ParticlesEffect" ------------------------------------------------------

Effect* AsEffect(Actor* a) { return a && a->GetClassId() == CLASS_EFFECT ? static_cast<Effect*>(a) : nullptr; }

// A system's bit 0x1 (Effect::SetEnabled) is the particle code's stop bit:
// set, the system makes no new particles.
struct ParticlesEffect : BehaviorData {
  // Every condition but TimedShot returns 1 once it has acted, so its transition to state 0 fires
  // at once and the action runs a single time.
  s32 Restart(void* owner) {
    if (Effect* e = AsEffect(AiSelf(owner))) e->Clear();
    return 1;
  }
  // States 2 and 3 make the calls their data was written for.
  s32 State2(void* owner) {
    if (Effect* e = AsEffect(AiSelf(owner))) e->SetEnabled(false);
    return 1;
  }
  s32 State3(void* owner) {
    if (Effect* e = AsEffect(AiSelf(owner))) e->SetEnabled(true);
    return 1;
  }
  // Generation runs while the actor's timer is above 0, then stops.
  s32 TimedShot(void* owner) {
    Actor* a = AiSelf(owner);
    Effect* e = AsEffect(a);
    // The timer drops by one frame's time on each evaluation; a timer of 0.5 s at 60 frames a
    // second keeps the state for about 30 evaluations.
    a->userTime -= RTimer::frameTime;
    if (a->userTime > 0.0f) {
      if (e) e->SetEnabled(false);
      return 0;
    }
    if (e) e->SetEnabled(true);
    return 1;
  }
  s32 Shoot(void* owner) {
    if (Effect* e = AsEffect(AiSelf(owner))) e->Clear();
    return 1;
  }
  s32 ShootOnce(void* owner) {
    if (Effect* e = AsEffect(AiSelf(owner))) {
      e->Clear();
      // EFFECT_ONE_SHOT is set after Clear, so the flag survives the restart.
      e->effectFlags |= EFFECT_ONE_SHOT;
    }
    return 1;
  }
  // Finish makes the same call as state 3.
  s32 Finish(void* owner) { return State3(owner); }
};
// Idle's transition has no condition, so state 0 waits until the state is set from outside.
const BehaviorTransition kParticlesIdle[] = {{nullptr, 0.0f, 0}};
const BehaviorTransition kParticlesRestart[] = {{AsCondition(&ParticlesEffect::Restart), -1.0f, 0}};
const BehaviorTransition kParticlesStop[] = {{AsCondition(&ParticlesEffect::State2), -1.0f, 0}};
const BehaviorTransition kParticlesStart[] = {{AsCondition(&ParticlesEffect::State3), -1.0f, 0}};
const BehaviorTransition kParticlesTimed[] = {{AsCondition(&ParticlesEffect::TimedShot), -1.0f, 0}};
const BehaviorTransition kParticlesShoot[] = {{AsCondition(&ParticlesEffect::Shoot), -1.0f, 0}};
const BehaviorTransition kParticlesShootOnce[] = {{AsCondition(&ParticlesEffect::ShootOnce), -1.0f, 0}};
const BehaviorTransition kParticlesFinish[] = {{AsCondition(&ParticlesEffect::Finish), -1.0f, 0}};
// The state order must match the PARTICLES_ enum in the header, since outside code selects states
// by those numbers.
const BehaviorState kParticlesEffectStates[] = {{nullptr, kParticlesIdle, 1, "PARTICLES_IDLE"},
                                                {nullptr, kParticlesRestart, 1, "PARTICLES_RESTART"},
                                                {nullptr, kParticlesStop, 1, "PARTICLES_ENABLEGENERATION"},
                                                {nullptr, kParticlesStart, 1, "PARTICLES_DISABLEGENERATION"},
                                                {nullptr, kParticlesTimed, 1, "PARTICLES_TIMEDSHOOT"},
                                                {nullptr, kParticlesShoot, 1, "PARTICLES_SHOOT"},
                                                {nullptr, kParticlesShootOnce, 1, "PARTICLES_SHOOT_ONCE"},
                                                {nullptr, kParticlesFinish, 1, "PARTICLES_DISABLE_ACTOR"}};

// ---- "AiProcessDummy" --------------------------------------------------------

struct ProcessDummy : BehaviorData {
  s32 counter = 0;
  void Init(void*) { counter = 0; }
  // The thresholds 9 and 1 decide the moves between states 1 and 2; counter is only ever set to 0,
  // by Init.
  s32 Full(void*) { return counter >= 9 ? 1 : 0; }
  s32 Empty(void*) { return counter < 1 ? 1 : 0; }
};
// A transition with no condition moves from the init state straight to state 1.
const BehaviorTransition kDummyInit[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kDummyA[] = {{AsCondition(&ProcessDummy::Full), -1.0f, 2}};
const BehaviorTransition kDummyB[] = {{AsCondition(&ProcessDummy::Empty), -1.0f, 1}};
const BehaviorState kProcessDummyStates[] = {{AsHandler(&ProcessDummy::Init), kDummyInit, 1, "AI_DUMMYINIT"},
                                             {nullptr, kDummyA, 1, "AI_DUMMYA"},
                                             {nullptr, kDummyB, 1, "AI_DUMMYB"}};

// ---- "AiProcessTestAnim" -----------------------------------------------------

struct ProcessTestAnim : BehaviorData {
  void Setup(void* owner) {
    // The owner of a level behaviour is its process slot, not an actor.
    ProcessSlot* slot = static_cast<ProcessSlot*>(owner);
    NodePool* pool = Process_GetCurPool();
    Actor* entity = pool ? pool->FindFirstByClass(CLASS_ENTITY) : nullptr;
    Actor* camera = pool ? pool->FindFirstByClass(CLASS_CAMERA) : nullptr;
    if (!entity) LogError(LOG_GAME, "AiProcessTestAnim: actor Entity not found, AI will be disabled");
    if (!camera) LogError(LOG_GAME, "AiProcessTestAnim: actor Camera not found, AI will be disabled");
    if (entity && camera) {
      // Every actor on the update list is deactivated first, so only the two actors activated next
      // keep running.
      for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) n->actor->Deactivate();
      for (Actor* a : {camera, entity}) {
        // An inactive actor is put on the pool's activate list before Activate is called.
        if (!a->IsActive()) pool->AddActivate(a);
        a->Activate();
      }
      camera->EnableBehavior(true, false);
      entity->EnableBehavior(false, false);
      // The entity's own address is passed as the second argument.
      if (GameInfo* game = GameInfo::Get()) game->SetFollowedActor(entity, reinterpret_cast<uintptr_t>(entity));
    }
    // The behaviour stops itself after one run, whether or not both actors were found.
    if (CBehavior* self = slot ? slot->GetBehavior() : nullptr) self->SetRunning(false);
  }
};
const BehaviorState kProcessTestAnimStates[] = {
    {AsHandler(&ProcessTestAnim::Setup), nullptr, 0, "P_AI_TESTANIM_INIT"}};

}  // namespace

CBehavior* MakeLayerNoneAI() { return Make<LayerNone>(kLayerNoneStates); }
CBehavior* MakeSoundRandomAI() { return Make<SoundRandom>(kSoundRandomStates); }
CBehavior* MakeSoundRandomNoRepetitionAI() { return Make<SoundRandom>(kSoundRandomNoRepStates); }
CBehavior* MakeParticlesEffectAI() { return Make<ParticlesEffect>(kParticlesEffectStates); }
CBehavior* MakeProcessDummyAI() { return Make<ProcessDummy>(kProcessDummyStates); }
CBehavior* MakeProcessTestAnimAI() { return Make<ProcessTestAnim>(kProcessTestAnimStates); }

void RegisterLevelAIs() {
  // Both are registered under the level class, where GetAI looks up a level's "bhv" name.
  RegisterAI(MakeProcessDummyAI, Hash("AiProcessDummy"), ACTOR_CLASS_LEVEL);
  RegisterAI(MakeProcessTestAnimAI, Hash("AiProcessTestAnim"), ACTOR_CLASS_LEVEL);
}

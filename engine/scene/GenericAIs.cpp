/*
 * Implements the engine's built-in actor behaviours as small state machines. Each BehaviorData
 * struct keeps one actor's state between frames. Its methods become state handlers (AsHandler) or
 * transition conditions (AsCondition), and a BehaviorState table lists each state's handler, its
 * transitions, the transition count and the state name. Make pairs a table with a fresh data
 * object in a CBehavior. Several behaviours read and consume signals from the actor's queue. The
 * pick-up behaviour asks about cars only through the file-wide g_carHooks, which
 * AiEntityBonus_SetCarHooks replaces.
 */
#include "engine/scene/GenericAIs.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Occluders.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Channel.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Entity.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/RPathFollow.h"
#include "engine/scene/Spline.h"

namespace {

// A transition with no condition to state 1. Each INIT state uses it, so its handler runs once and
// the behaviour then stays in its loop state.
const BehaviorTransition kNext[] = {{nullptr, 0.0f, 1}};

// Clears both validity bits so that code reading the pivot knows its matrices are stale after a
// handler edits the transform directly.
void MarkMoved(Actor* a) {
  a->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
}

// Gives 0 when there is no game object, so the check for 200 in EntityBonus::Check cannot pass
// without one.
u8 GameStateByte() {
  GameInfo* game = GameInfo::Get();
  return game ? game->GetByte() : 0;
}

// ---- "AI_BlinkParent" ------------------------------------------------------

struct BlinkParent : BehaviorData {
  f32 blinkTime = 0.0f;
  f32 remaining = 0.0f;

  void Start(void* owner) {
    Actor* a = AiSelf(owner);
    // Both fields start at BlinkTime, so the first flip comes one full period after the parent is
    // shown.
    blinkTime = remaining = AiGetF32(a->GetTemplate(), "BlinkTime", 0.0f);
    if (Actor* parent = a->GetParent())
      parent->Show(true, false);
    else
      a->Deactivate();
  }
  void Blink(void* owner) {
    Actor* parent = AiSelf(owner)->GetParent();
    if (!parent) return;
    // With BlinkTime 0.5 and 0.2 s frames, remaining goes 0.3, 0.1, -0.1 and the flip happens on
    // the third frame. It then reloads to 0.5, so the overshoot is dropped rather than carried
    // over.
    remaining -= RTimer::frameTime;
    if (remaining > 0.0f) return;
    remaining = blinkTime;
    // Passes true when the parent is hidden and false when it is visible, so each call inverts its
    // visibility.
    parent->Show((parent->GetFlags() & ACTOR_HIDDEN) != 0, false);
  }
};
const BehaviorState kBlinkParentStates[] = {
    {AsHandler(&BlinkParent::Start), kNext, 1, "AI_BLINKPARENT_INIT"},
    {AsHandler(&BlinkParent::Blink), nullptr, 0, "AI_BLINKPARENT_LOOP"}};

// ---- "AI_HideMeOnStart" ----------------------------------------------------

struct HideMeOnStart : BehaviorData {
  // Its LOOP state has no handler and no transitions, so the hide happens exactly once.
  void Hide(void* owner) { AiSelf(owner)->Show(false, true); }
};
const BehaviorState kHideMeOnStartStates[] = {
    {AsHandler(&HideMeOnStart::Hide), kNext, 1, "AI_HideMeOnStart_INIT"},
    {nullptr, nullptr, 0, "AI_HideMeOnStart_LOOP"}};

// ---- "SWITCH_OCCLUDER" -----------------------------------------------------

struct SwitchOccluder : BehaviorData {
  void Add(void* owner) {
    Actor* a = AiSelf(owner);
    RPivot& node = a->GetTransform();
    // Refreshes the world matrix first so the corners reflect the actor's current placement.
    node.UpdateWorld();
    const RMatrix& world = node.world;
    const f32* box = a->GetBox();
    // Only the box's x and z position and size are read, so the rectangle lies on local y = 0.
    const f32 x0 = box[0], z0 = box[2], w = box[3], d = box[5];
    RVector local[4], corner[4];
    local[0].Set(x0, 0, z0);
    local[1].Set(x0 + w, 0, z0);
    local[2].Set(x0 + w, 0, z0 + d);
    local[3].Set(x0, 0, z0 + d);
    // The corners go around the rectangle in order: (x0,z0), (x0+w,z0), (x0+w,z0+d), (x0,z0+d).
    for (int k = 0; k < 4; ++k) MulVectorMatrix(&corner[k], &local[k], &world);
    Occluder* o = new Occluder();
    o->edgeCount = 4;
    f32 lo[3] = {corner[0].x, corner[0].y, corner[0].z};
    f32 hi[3] = {lo[0], lo[1], lo[2]};
    // Edge k runs from corner k to corner (k+1)&3, so edge 3 closes the loop back to corner 0. The
    // same pass collects the bounds.
    for (int k = 0; k < 4; ++k) {
      const RVector& p = corner[k];
      const RVector& q = corner[(k + 1) & 3];
      const f32 pv[3] = {p.x, p.y, p.z};
      for (int i = 0; i < 3; ++i) {
        o->edges[k][0][i] = pv[i];
        lo[i] = std::fmin(lo[i], pv[i]);
        hi[i] = std::fmax(hi[i], pv[i]);
      }
      o->edges[k][1][0] = q.x;
      o->edges[k][1][1] = q.y;
      o->edges[k][1][2] = q.z;
    }
    // Stores the centre, then the half extents. Corners spanning x 2 to 6 give box[0] = 4 and
    // box[3] = 2.
    for (int i = 0; i < 3; ++i) {
      o->box[i] = (lo[i] + hi[i]) * 0.5f;
      o->box[3 + i] = (hi[i] - lo[i]) * 0.5f;
    }
    RVector up;
    // Uses matrix entries 3 to 5 as the plane normal and scales them to unit length. A zero-length
    // vector is left at zero.
    up.Set(world.m[3], world.m[4], world.m[5]);
    const f32 len = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    if (len > 0.0f) up.Set(up.x / len, up.y / len, up.z / len);
    o->facePlane.n[0] = up.x;
    o->facePlane.n[1] = up.y;
    o->facePlane.n[2] = up.z;
    // Sets d so that n·p + d = 0 at corner 0, which puts the plane through the occluder.
    o->facePlane.d = -(up.x * corner[0].x + up.y * corner[0].y + up.z * corner[0].z);
    BlueRoses::AddOccluder(o);
    a->Deactivate();
    // Once: a switch activated again does not add a second record.
    a->EnableBehavior(false, false);
  }
};
// One state with no transitions: the handler runs only while the behaviour is enabled, and Add
// turns it off.
const BehaviorState kSwitchOccluderStates[] = {{AsHandler(&SwitchOccluder::Add), nullptr, 0, "ADD_OCCLUDER"}};

// ---- "AI_TestAnim" -----------------------------------------------------------

Entity* AsEntity(Actor* a) { return a && a->GetClassId() == CLASS_ENTITY ? dynamic_cast<Entity*>(a) : nullptr; }

// Gives 0 for a null entity or an entity without a template, so callers treat either as having no
// animations.
s32 AnimCount(Entity* e) {
  const NodeEntity* t = e ? e->GetEntityTemplate() : nullptr;
  return t ? static_cast<s32>(t->anims.size()) : 0;
}

struct TestAnim : BehaviorData {
  s32 startAnim = 0;
  s32 blend = 0;

  // Attaches StartAnim with no blend, and only when the template lists animations.
  void Start(void* owner) {
    Actor* a = AiSelf(owner);
    startAnim = AiGetS32(a->GetTemplate(), "StartAnim", 0);
    blend = AiGetS32(a->GetTemplate(), "BlendValue", 0);
    if (Entity* e = AsEntity(a)) {
      if (AnimCount(e) > 0) e->AttachAnim(startAnim, 0.0f);
    }
  }
  void Step(void* owner) {
    Actor* a = AiSelf(owner);
    Entity* e = AsEntity(a);
    if (!e) return;
    if (RTouch::IsTouching() && RTouch::IsPressed() && Process_IsIdle(PROCESS_SELECT_CURRENT)) {
      const s32 pixel[2] = {RTouch::GetX(), RTouch::GetY()};
      f32 distance = kPhysicsNoHit;
      (void)e->HitTest(pixel, &distance);  // asked as the data expects; not used
    }
    const s32 count = AnimCount(e);
    // A negative index (nothing attached) is stepped as if it were 0.
    s32 current = e->GetAnimIndex(nullptr);
    if (current < 0) current = 0;
    s32 i = current;
    // Every waiting signal is consumed. Wrapping jumps to an end rather than taking a modulo: with
    // count 5, index 3 plus 4 gives 0 (not 2), and index 1 minus 3 gives 4. The s64 sum keeps
    // large signal values from overflowing.
    while (Signal* s = AiPeekSignal(a)) {
      const s64 next = static_cast<s64>(i) + AiSignalValue(s);
      i = next < 0 ? count - 1 : next >= count ? 0 : static_cast<s32>(next);
      AiConsumeSignal(a, s);
    }
    // Without animations there is nothing to step to.
    if (count <= 0) return;
    // The blend is the integer BlendValue, converted to a float.
    if (i != current) e->AttachAnim(i, static_cast<f32>(blend));
  }
};
const BehaviorState kTestAnimStates[] = {{AsHandler(&TestAnim::Start), kNext, 1, "AI_TESTANIM_INIT"},
                                         {AsHandler(&TestAnim::Step), nullptr, 0, "AI_TESTANIM_IDLE"}};

// ---- "AiEntityBonus" ---------------------------------------------------------

BonusCarHooks g_carHooks = {nullptr, nullptr, nullptr};

// Gives -1 for a non-car actor or when no carId hook is installed.
s32 CarIdOf(const Actor* a) {
  if (!a || a->GetClassId() != CLASS_CAR || !g_carHooks.carId) return -1;
  return g_carHooks.carId(a);
}

void StopColliding(MassCenter* body) {
  if (body) body->SetFlag(MC_ACTIVE, false);
}

struct EntityBonus : BehaviorData {
  Actor* collector = nullptr;

  // Without a current physics world, Setup returns and leaves the body unregistered, yet the state
  // still advances to CHECK. A missing mass center instead turns the behaviour off.
  void Setup(void* owner) {
    Actor* a = AiSelf(owner);
    PhysicsWorld* world = PhysicsWorld::GetCurrent();
    if (!world) return;
    MassCenter* body = a->GetMassCenter(0);
    if (!body) {
      LogError(LOG_LEVELS, "AI_BonusInit need a mass center.");
      a->EnableBehavior(false, false);
      return;
    }
    // Binds the body to the actor's pivot and copies its placement before the world sees it.
    body->SetOwner(&a->GetTransform());
    body->SetTransform(a->GetTransform());
    world->Add(body);  // refused when the world's list is full
    body->SetFlag(0x90001u, true);
    body->SetFlag(MC_DYNAMIC, false);
  }
  // In mode 0, a car with id 0 to 7 sets the collected flag plus bit 24 + id (car 3 gives 1 <<
  // 27), and the car is remembered. In any other mode, only the followed actor counts: its sync
  // record gets this pick-up's id and the body stops colliding, but no collected flag is set.
  s32 Check(void* owner) {
    Actor* a = AiSelf(owner);
    MassCenter* body = a->GetMassCenter(0);
    if (body) {
      Actor* hit = Actor::GetHitActor(body);
      if (hit && hit->GetClassId() == CLASS_CAR) {
        const u8 mode = g_carHooks.bonusMode ? g_carHooks.bonusMode() : 0;
        if (mode == 0) {
          const s32 car = CarIdOf(hit);
          if (car < 0 || car >= 8) {
            LogWarning(LOG_LEVELS, "%s: a car of id %d cannot collect a bonus (ids 0 to 7)", a->GetName(),
                       static_cast<int>(car));
          } else {
            a->SetFlags(a->GetFlags() | ACTOR_BONUS_COLLECTED | (1u << (car + 24)));
            hit->SetFlags(hit->GetFlags() | ACTOR_BONUS_CARRIER);
            collector = hit;
          }
        } else {
          GameInfo* game = GameInfo::Get();
          if (game && hit == game->GetFollowedActor()) {
            if (g_carHooks.writeSync) g_carHooks.writeSync(hit, a->GetId());
            StopColliding(body);
          }
        }
      }
    }
    // At game state byte 200 the pick-up stops colliding and its behaviour is turned off.
    if (GameStateByte() == 200) {
      StopColliding(body);
      a->EnableBehavior(false, false);
    }
    // Tests the flag rather than this frame's hit, so a flag set earlier, or from elsewhere, also
    // moves the machine on to ASSIGN.
    return (a->GetFlags() & ACTOR_BONUS_COLLECTED) != 0 ? 1 : 0;
  }
  // Setting userTime to 1 starts the shrink countdown. The pick-up links to the collector when one
  // is known, and its body stops colliding.
  void Attach(void* owner) {
    Actor* a = AiSelf(owner);
    a->userTime = 1.0f;
    if (collector) a->LinkToNode(&collector->GetTransform());
    StopColliding(a->GetMassCenter(0));
  }
  // Each frame multiplies position and scale by the time left, so the shrink compounds. With 0.25
  // s frames the factors are 0.75, 0.5 and 0.25, leaving about 0.094 of the start scale before the
  // actor deactivates.
  void Shrink(void* owner) {
    Actor* a = AiSelf(owner);
    a->userTime -= RTimer::frameTime;
    if (a->userTime > 0.0f) {
      RTransform& t = a->GetTransform().transform;
      const f32 k = a->userTime;
      t.position.Set(t.position.x * k, t.position.y * k, t.position.z * k);
      t.scale.Set(t.scale.x * k, t.scale.y * k, t.scale.z * k);
      MarkMoved(a);
    } else {
      a->Deactivate();
    }
  }
};
const BehaviorTransition kBonusCheck[] = {{AsCondition(&EntityBonus::Check), -1.0f, 2}};
// ASSIGN runs once and moves on unconditionally to GOT (state 3).
const BehaviorTransition kBonusAssign[] = {{nullptr, 0.0f, 3}};
const BehaviorState kEntityBonusStates[] = {{AsHandler(&EntityBonus::Setup), kNext, 1, "AI_BONUS_INIT"},
                                            {nullptr, kBonusCheck, 1, "AI_BONUS_CHECK"},
                                            {AsHandler(&EntityBonus::Attach), kBonusAssign, 1, "AI_BONUS_ASSIGN"},
                                            {AsHandler(&EntityBonus::Shrink), nullptr, 0, "AI_BONUS_GOT"}};

// ---- "AiEntityRotate" --------------------------------------------------------

struct EntityRotate : BehaviorData {
  void Spin(void* owner) {
    Actor* a = AiSelf(owner);
    // 0.9424778 is 0.3π, so one full turn takes about 6.67 s.
    a->GetTransform().transform.rotation.RotateY(0.9424778f * RTimer::frameTime);
    MarkMoved(a);
  }
};
const BehaviorState kEntityRotateStates[] = {{AsHandler(&EntityRotate::Spin), nullptr, 0, "AI_ANIMSROTATE_LOOP"}};

// ---- "AI_FollowPath" ---------------------------------------------------------

constexpr f32 kKmhToUnits = 71.111115f;

struct FollowPath : BehaviorData {
  RPathFollow follow;
  FollowParams params;
  s32 triggerId = -1;
  u8 triggerHide = 0;

  void Start(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeEvent* t = a->GetTemplate();
    // Both speeds are read in km/h and scaled by kKmhToUnits, so the default 100 becomes
    // 7111.1115.
    params.speed = AiGetF32(t, "speed", 100.0f) * kKmhToUnits;
    params.maxSpeed = AiGetF32(t, "maxSpeed", 150.0f) * kKmhToUnits;
    // The array is seeded with the current RotationPerc values so they serve as the defaults.
    f32 rot[3] = {params.pctRot.x, params.pctRot.y, params.pctRot.z};
    AiGetF32s(t, "RotationPerc", rot, 3);
    params.pctRot.Set(rot[0], rot[1], rot[2]);
    params.omega = AiGetF32(t, "omega", params.omega);
    triggerId = AiGetS32(t, "triggerID", -1);
    triggerHide = static_cast<u8>(AiGetS32(t, "triggerHide", 0));
    Actor* parent = a->GetParent();
    // The parent must be of the spline class. With no parent the actor deactivates silently; with
    // the wrong kind it logs a warning first.
    Spline* path = parent && parent->GetClassId() == CLASS_SPLINE ? static_cast<Spline*>(parent) : nullptr;
    if (!path) {
      if (parent) LogWarning(LOG_LEVELS, "%s: AI_FollowPath: the parent is not a spline", a->GetName());
      triggerId = -1;
      a->Deactivate();
      return;
    }
    follow.Init(&a->GetTransform(), &params);
    follow.SetPath(path);
    follow.Restart(true);
    Channel* channel = a->GetChannel();
    // An actor outside any channel drops its trigger. HasTrigger then sends it to LOOP, and
    // because EndReached never fires it follows the path indefinitely.
    const u8 member = channel ? channel->FindMember(a) : 0;
    if (!member) {
      triggerId = -1;
    } else if (triggerId != -1 && !(member & CHANNEL_RECEIVE)) {
      // The channel's membership is fixed when the actor joins ("ChnType").
      LogWarning(LOG_LEVELS, "%s: AI_FollowPath: trigger %d cannot arrive: the actor does not receive on its channel",
                 a->GetName(), static_cast<int>(triggerId));
      triggerId = -1;
    } else if (triggerId != -1 && triggerHide) {
      a->Show(false, true);
    }
  }
  s32 HasTrigger(void*) { return triggerId != -1 ? 1 : 0; }
  void Follow(void* owner) {
    Actor* a = AiSelf(owner);
    // Signals that arrive while following are consumed and dropped, so they cannot start the next
    // run early.
    follow.Update(nullptr);
    if (triggerId != -1) {
      if (Signal* s = AiPeekSignal(a)) AiConsumeSignal(a, s);
    }
  }
  s32 EndReached(void* owner) {
    if (triggerId == -1) return 0;
    const f32 length = follow.GetLength();
    // A zero or non-number length never counts as the end. For a length of 200, the end is reached
    // at distance 190.
    if (!(length > 0.0f) || follow.GetPathDistance() / length < 0.95f) return 0;
    if (triggerHide) AiSelf(owner)->Show(false, true);
    return 1;
  }
  // Consumes one signal per frame even when its value does not match. A match shows the actor,
  // restarts the path and returns to LOOP.
  s32 Triggered(void* owner) {
    Actor* a = AiSelf(owner);
    Signal* s = AiPeekSignal(a);
    if (!s) return 0;
    const s32 value = AiSignalValue(s);
    AiConsumeSignal(a, s);
    if (value != triggerId) return 0;
    if (triggerHide) a->Show(true, true);
    follow.Restart(true);
    return 1;
  }
};
// The trigger check comes first: with an id the machine goes to WAIT (2), otherwise it falls
// through to LOOP.
const BehaviorTransition kFollowInit[] = {{AsCondition(&FollowPath::HasTrigger), -1.0f, 2}, {nullptr, 0.0f, 1}};
const BehaviorTransition kFollowLoop[] = {{AsCondition(&FollowPath::EndReached), -1.0f, 2}};
const BehaviorTransition kFollowWait[] = {{AsCondition(&FollowPath::Triggered), -1.0f, 1}};
const BehaviorState kFollowPathStates[] = {{AsHandler(&FollowPath::Start), kFollowInit, 2, "AI_FOLLOW_INIT"},
                                           {AsHandler(&FollowPath::Follow), kFollowLoop, 1, "AI_FOLLOW_LOOP"},
                                           {nullptr, kFollowWait, 1, "AI_FOLLOW_WAIT"}};

// ---- "Animations Trigger" ----------------------------------------------------

enum { kTriggers = 10 };
constexpr f32 kTriggerBlend = 0.4f;

struct AnimationsTrigger : BehaviorData {
  Hash loopAnim;
  s32 specialState = 0;
  struct {
    Hash name;
    u16 value;
  } triggers[kTriggers] = {};
  s32 types[kTriggers] = {};
  f32 randomValue = 0.0f;
  s32 currentTrigger = -1;
  s32 currentAnim = -1;
  s32 loopIndex = -1;

  // Extracts one decimal digit: type 1021 has units 1, tens 2, hundreds 0 and thousands 1. Units:
  // 0 fires automatically, 1 fires on a signal only over the loop or nothing, 2 fires on any
  // signal. Tens adds a random chance, hundreds sets PIVOT_CHAIN_2D, and thousands places mass
  // centers when the animation changes.
  static s32 Digit(s32 type, s32 place) { return (type / place) % 10; }

  void ReadKeys(void* owner) {
    Actor* a = AiSelf(owner);
    const NodeEvent* t = a->GetTemplate();
    loopAnim = AiGetText(t, "LoopAnim");
    specialState = AiGetS32(t, "AnimSpecialState", 0);
    char key[32];
    for (int i = 0; i < kTriggers; ++i) {
      std::snprintf(key, sizeof key, "TriggerAnim%d", i + 1);
      triggers[i].name = AiGetText(t, key);
      triggers[i].value = 0;
      std::snprintf(key, sizeof key, "TriggerAnimType%d", i + 1);
      types[i] = AiGetS32(t, key, 0);
    }
    randomValue = AiGetF32(t, "RandomValue", 0.0f);
    currentTrigger = currentAnim = loopIndex = -1;
    Entity* e = AsEntity(a);
    if (e && !loopAnim.IsEmpty()) {
      // loopIndex stays -1 when the entity has no animation by that name.
      loopIndex = currentAnim = e->GetAnimIndex(loopAnim.GetName());
      if (loopIndex >= 0) e->AttachAnim(loopIndex, 0.0f);
    }
  }

  // Attaches the animation (or restarts it when it plays already) and lets
  // the timeline run.
  void Play(Entity* e, s32 index) {
    // Play blends into a new animation, or rewinds the timeline when the same one is asked for
    // again. Either way the timeline runs.
    if (index != currentAnim) {
      e->AttachAnim(index, kTriggerBlend);
    } else if (REventTable* timeline = e->GetTimeline()) {
      timeline->SetTime(0.0f, true, true);
    }
    currentAnim = index;
    e->SetTimelineState(static_cast<u8>(e->GetTimelineState() | TIMELINE_RUNNING));
  }

  bool Fire(Entity* e, s32 t) {
    if (triggers[t].name.IsEmpty()) return false;
    const s32 index = e->GetAnimIndex(triggers[t].name.GetName());
    if (index < 0) return false;
    const s32 type = types[t];
    if (Digit(type, 10) > 0) {
      // Scales the random draw by 100 / 65535 into a percentage. The trigger fires only when the
      // result does not exceed RandomValue.
      const f32 r = static_cast<f32>(GetRandom().Get(65535)) / 65535.0f * 100.0f;
      if (r > randomValue) return false;
    }
    RPivot& node = e->GetTransform();
    if (Digit(type, 100) > 0)
      node.flags |= PIVOT_CHAIN_2D;
    else
      node.flags &= static_cast<u16>(~PIVOT_CHAIN_2D);
    if (Digit(type, 1000) > 0 && index != currentAnim) e->PlaceMassCenters(nullptr);
    Play(e, index);
    currentTrigger = t;
    return true;
  }

  void Loop(void* owner) {
    Actor* a = AiSelf(owner);
    Entity* e = AsEntity(a);
    if (!e) return;
    if (Signal* s = AiPeekSignal(a)) {
      const s32 t = AiSignalValue(s);
      AiConsumeSignal(a, s);
      // An out-of-range trigger index is logged and the signal is dropped.
      if (t < 0 || t >= kTriggers) {
        LogWarning(LOG_LEVELS, "%s: Animations Trigger: signal names trigger %d (0 to 9)", a->GetName(),
                   static_cast<int>(t));
        return;
      }
      const s32 units = Digit(types[t], 1);
      if (units == 2 || (units == 1 && (currentAnim == loopIndex || currentAnim < 0))) Fire(e, t);
      return;
    }
    if (!e->IsAnimPlaying() && currentAnim >= 0 && e->GetTimeline()) return;
    // Automatic triggers are tried from index 0 upward, and the first one that fires ends the
    // frame.
    for (s32 t = 0; t < kTriggers; ++t)
      if (Digit(types[t], 1) == 0 && Fire(e, t)) return;
    // When nothing fires, the machine falls back to the loop animation. Without one, it rewinds
    // and stops the timeline.
    e->GetTransform().flags &= static_cast<u16>(~PIVOT_CHAIN_2D);
    if (loopIndex >= 0) {
      Play(e, loopIndex);
    } else {
      if (REventTable* timeline = e->GetTimeline()) timeline->SetTime(0.0f, true, true);
      e->SetTimelineState(static_cast<u8>(e->GetTimelineState() & ~TIMELINE_RUNNING));
    }
    currentTrigger = -1;
  }
  // States 2 to 4 have no transitions and are entered only from outside the behaviour. While in
  // them, Loop does not run.
  void Pause(void* owner) {
    Actor* a = AiSelf(owner);
    a->SetTimelineState(static_cast<u8>(a->GetTimelineState() & ~TIMELINE_RUNNING));
  }
  void Run(void* owner) {
    Actor* a = AiSelf(owner);
    a->SetTimelineState(static_cast<u8>(a->GetTimelineState() | TIMELINE_RUNNING));
  }
  void Stop(void* owner) {
    Actor* a = AiSelf(owner);
    a->SetTimelineState(0);
    if (REventTable* timeline = a->GetTimeline()) timeline->SetTime(0.0f, true, true);
  }
};
const BehaviorState kAnimationsTriggerStates[] = {
    {AsHandler(&AnimationsTrigger::ReadKeys), kNext, 1, "AiTriggerBehavior_INIT"},
    {AsHandler(&AnimationsTrigger::Loop), nullptr, 0, "AiTriggerBehavior_LOOP"},
    {AsHandler(&AnimationsTrigger::Pause), nullptr, 0, "AiTriggerBehavior_PAUSE"},
    {AsHandler(&AnimationsTrigger::Run), nullptr, 0, "AiTriggerBehavior_PLAY"},
    {AsHandler(&AnimationsTrigger::Stop), nullptr, 0, "AiTriggerBehavior_STOP"}};

// Each call creates a new data object, so actors never share state. The table's length becomes the
// state count.
template <class D, size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  return new CBehavior(states, static_cast<u8>(N), new D);
}

}  // namespace

CBehavior* MakeBlinkParentAI() { return Make<BlinkParent>(kBlinkParentStates); }
CBehavior* MakeHideMeOnStartAI() { return Make<HideMeOnStart>(kHideMeOnStartStates); }
CBehavior* MakeSwitchOccluderAI() { return Make<SwitchOccluder>(kSwitchOccluderStates); }
CBehavior* MakeTestAnimAI() { return Make<TestAnim>(kTestAnimStates); }
CBehavior* MakeEntityBonusAI() { return Make<EntityBonus>(kEntityBonusStates); }
CBehavior* MakeEntityRotateAI() { return Make<EntityRotate>(kEntityRotateStates); }
CBehavior* MakeFollowPathAI() { return Make<FollowPath>(kFollowPathStates); }
CBehavior* MakeAnimationsTriggerAI() { return Make<AnimationsTrigger>(kAnimationsTriggerStates); }

// Returns the previous hooks so the caller can restore them later. A null argument clears all
// three hooks.
BonusCarHooks AiEntityBonus_SetCarHooks(const BonusCarHooks* hooks) {
  const BonusCarHooks previous = g_carHooks;
  g_carHooks = hooks ? *hooks : BonusCarHooks{nullptr, nullptr, nullptr};
  return previous;
}

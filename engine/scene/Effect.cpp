/*
 * Reads an effect template's particle-system parameter sets and runs an actor with one
 * ParticlesSystem per set. NodeEffect::ReadClass fills the template's systems vector, and the
 * Effect constructor binds each ParticlesSystem to one of those sets and to a matrix chosen by
 * Mode. Effects count themselves in g_liveEffects and acquire the particle pool. State requests go
 * to the behaviour through EnableBehavior and SetBehaviorState. Draw sets the on-screen flag that
 * gates the next Update, draws mesh particles at once and registers DrawDeferred for billboards.
 */
#include "engine/scene/Effect.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Particle.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/NodePool.h"

namespace {

// Effects alive (the particle pool's holders among them).
s32 g_liveEffects = 0;

// The restart state of the effect behaviour.
const u32 kRestartState = 1;

}  // namespace

// ---------------------------------------------------------------------------
// NodeEffect

NodeEffect::NodeEffect() {
  eventID = CLASS_EFFECT;
  // The cap is reserved up front only when IsKeepLittleEndian() is true. Otherwise ReadClass
  // reserves the exact count.
  if (IsKeepLittleEndian()) systems.reserve(EFFECT_MAX_SYSTEMS);
}

NodeEffect::~NodeEffect() = default;

ParticlesSystemData* NodeEffect::GetSystemData(s32 i) const {
  return i >= 0 && i < GetSystemCount() ? systems[static_cast<size_t>(i)].get() : nullptr;
}

void NodeEffect::ReadClass(RDb& store, const char* section) {
  // Cleared so that re-reading a template replaces its sets rather than appending.
  systems.clear();
  char record[80];
  std::snprintf(record, sizeof record, "%s_GROUP", section);
  Mode = store.Get<u8, 7>("Mode", record, 1);
  s32 count = store.Get<s32, 13>("Num sys", record, 0);
  if (count < 0) {
    LogWarning(LOG_LEVELS, "%s: Num sys %d is negative: the systems are counted", section, count);
    count = 0;
  }
  if (count > EFFECT_MAX_SYSTEMS) {
    LogWarning(LOG_LEVELS, "%s: Num sys %d capped at %d", section, count, static_cast<s32>(EFFECT_MAX_SYSTEMS));
    count = EFFECT_MAX_SYSTEMS;
  }
  if (count == 0) {
    // Counted on the template's "id" name; read below from the section's.
    const char* idName = id.GetName();
    // Counts consecutive id-named records. If "<I>_System_1" and "_2" exist but "_3" does not,
    // count is 2.
    while (count < EFFECT_MAX_SYSTEMS) {
      std::snprintf(record, sizeof record, "%s_System_%d", idName, count + 1);
      if (!store.FindRecord(record)) break;
      ++count;
    }
    if (count == 0) {
      LogWarning(LOG_LEVELS, "Effect '%s - %s' without particles system!", section, idName);
      return;
    }
  }
  if (systems.capacity() < static_cast<size_t>(count)) systems.reserve(static_cast<size_t>(count));
  // Descending order: with count 3, systems[0] holds set 3 and systems[2] holds set 1.
  for (s32 n = count; n >= 1; --n) {
    std::unique_ptr<ParticlesSystemData> data(new ParticlesSystemData);
    data->Load(&store, section, n, -1);
    systems.push_back(std::move(data));
  }
}

// ---------------------------------------------------------------------------
// Effect

Effect::Effect(NodePool* pool, NodeEvent* t) : Actor(pool) {
  Setup(t, GetClassSceneName(CLASS_EFFECT, t), CLASS_EFFECT);
  // A template of another class gives null here, hence m_count 0 and no systems.
  m_node = dynamic_cast<NodeEffect*>(t);
  ++g_liveEffects;
  // Whether this effect acquired the pool is kept, so only an acquirer releases it.
  m_holdsPool = ParticlePoolAcquire();
  const NodeEffect* te = GetEffectTemplate();
  m_count = te ? te->GetSystemCount() : 0;
  if (m_count) {
    m_systems.reset(new ParticlesSystem[static_cast<size_t>(m_count)]);
    // In Mode 1 systems get no matrix. Otherwise they point into this actor's own transform, which
    // lives as long as the actor.
    const RMatrix* world = te->Mode == 1 ? nullptr : &GetTransform().world;
    for (s32 i = 0; i < m_count; ++i) {
      m_systems[i].data = te->GetSystemData(i);
      m_systems[i].matrix = world;
    }
  }
  effectFlags = 0;
  // Systems are switched on at construction only when a behaviour exists.
  if (GetBehavior()) SetEnabled(true);
}

Effect::~Effect() {
  // Particles go back to the pool while the systems still exist. The pool is released last, after
  // the live count drops.
  Clear();
  m_systems.reset();
  m_count = 0;
  --g_liveEffects;
  if (m_holdsPool) ParticlePoolRelease();
}

s32 Effect::GetLiveCount() { return g_liveEffects; }



ParticlesSystem* Effect::GetSystem(s32 i) const { return i >= 0 && i < m_count ? &m_systems[i] : nullptr; }

s32 Effect::CountParticles() const {
  s32 n = 0;
  // Sums every system, running or not.
  for (s32 i = 0; i < m_count; ++i) n += m_systems[i].particles.count;
  return n;
}

void Effect::SetEnabled(bool on) {
  for (s32 i = 0; i < m_count; ++i) {
    if (on)
      m_systems[i].flags |= EFFECT_SYSTEM_ENABLED;
    else
      m_systems[i].flags &= static_cast<u8>(~EFFECT_SYSTEM_ENABLED);
  }
}

void Effect::SetRunning(bool on) {
  for (s32 i = 0; i < m_count; ++i) {
    if (on)
      m_systems[i].flags |= EFFECT_SYSTEM_RUNNING;
    else
      m_systems[i].flags &= static_cast<u8>(~EFFECT_SYSTEM_RUNNING);
  }
}

void Effect::Clear() {
  for (s32 i = 0; i < m_count; ++i) m_systems[i].Clear();
}

void Effect::Restart() {
  CBehavior* b = GetBehavior();
  // State 1 must exist, which needs more than one state. Otherwise the particles are simply
  // cleared.
  if (b && b->GetStateCount() > kRestartState) {
    EnableBehavior(true, false);
    SetBehaviorState(kRestartState);
  } else {
    Clear();
  }
}

void Effect::EnableGeneration(bool on) {
  EnableBehavior(true, false);
  SetBehaviorState(on ? EFFECT_STATE_ENABLE_GENERATION : EFFECT_STATE_DISABLE_GENERATION);
}

void Effect::TimedShoot(f32 seconds) {
  userTime = seconds;
  EnableBehavior(true, false);
  SetBehaviorState(EFFECT_STATE_TIMED_SHOOT);
}

void Effect::DisableActor() {
  EnableBehavior(true, false);
  SetBehaviorState(EFFECT_STATE_DISABLE_ACTOR);
}

void Effect::Shoot() {
  if (!IsActive()) {
    NodePool* pool = NodePool::GetCurrent();
    // Activate runs only if the pool accepted the actor into its activation list.
    if (pool && pool->AddActivate(this)) Activate();
  }
  EnableBehavior(true, false);
  SetBehaviorState(EFFECT_STATE_SHOOT);
}

void Effect::ShootOnce() {
  NodePool* pool = NodePool::GetCurrent();
  if (pool && pool->AddActivate(this)) Activate();
  EnableBehavior(true, false);
  SetBehaviorState(EFFECT_STATE_SHOOT_ONCE);
}

void Effect::Update() {
  Actor::Update();
  // The flag comes from the previous Draw, so an effect off screen does not advance its particles.
  if (!(GetFlags() & ACTOR_ON_SCREEN)) return;
  // ParticleScale is shared across effects, so it is set from this effect's x scale before its
  // systems update.
  ParticleScale = GetTransform().transform.scale.x;
  if (m_count == 0) {
    // With no systems, a one-shot effect deactivates on its first on-screen update.
    if (effectFlags & EFFECT_ONE_SHOT) Deactivate();
    return;
  }
  const f32 dt = RTimer::frameTime;
  bool alive = false;
  for (s32 i = 0; i < m_count; ++i) {
    ParticlesSystem& s = m_systems[i];
    if (!(s.flags & EFFECT_SYSTEM_RUNNING)) continue;
    // Only running systems count toward alive. A nonzero return from any of them keeps a one-shot
    // effect active.
    if (s.Update(dt) != 0) alive = true;
  }
  if (!alive && (effectFlags & EFFECT_ONE_SHOT)) Deactivate();
}

void Effect::BeginDraw(f32 saved[12]) const {
  BlueRoses::GetMatrix43(saved);
  // A screen-pivot effect starts from LoadMatrix43(null) instead of the saved matrix before the
  // world matrix is applied.
  if (GetTransform().flags & PIVOT_SCREEN) BlueRoses::LoadMatrix43(static_cast<const f32*>(nullptr));
  BlueRoses::MultMatrix43(&GetTransform().world);
}

void Effect::Draw() {
  // The visibility test passes on this platform: an effect drawn is on screen.
  if (!BlueRoses::IsVisible(this)) {
    // Clearing the flag makes the next Update skip this effect.
    SetFlags(GetFlags() & ~static_cast<u32>(ACTOR_ON_SCREEN));
    return;
  }
  SetFlags(GetFlags() | ACTOR_ON_SCREEN);
  ParticleScale = GetTransform().transform.scale.x;
  const NodeEffect* te = GetEffectTemplate();
  // Mesh particles draw now under the effect's matrix (not in mode 2, whose
  // particles are in world space already).
  bool meshes = false;
  // A first pass checks for mesh particles, so the matrix is changed and restored only when
  // something will draw.
  for (s32 i = 0; i < m_count; ++i) {
    const ParticlesSystem& s = m_systems[i];
    if ((s.flags & (EFFECT_SYSTEM_RUNNING | EFFECT_SYSTEM_DRAWN)) && s.particles.count && s.data &&
        s.data->PSType == PS_MESH)
      meshes = true;
  }
  if (meshes) {
    f32 saved[12];
    const bool own = !te || te->Mode != 2;
    if (own) BeginDraw(saved);
    for (s32 i = 0; i < m_count; ++i) {
      ParticlesSystem& s = m_systems[i];
      if (s.flags & (EFFECT_SYSTEM_RUNNING | EFFECT_SYSTEM_DRAWN)) s.DrawMeshes();
    }
    if (own) BlueRoses::LoadMatrix43(saved);
  }
  // The billboards draw later in the frame; an effect without particles
  // has none to draw.
  if (CountParticles()) BlueRoses::AddRenderCallback(DrawDeferred, this);
}

void Effect::DrawDeferred(void* arg) {
  Effect* e = static_cast<Effect*>(arg);
  // An effect with no live particles returns before touching the matrix.
  if (e->CountParticles() == 0) return;
  const NodeEffect* te = e->GetEffectTemplate();
  const bool own = !te || te->Mode != 2;
  f32 saved[12];
  if (own) e->BeginDraw(saved);
  // Reset because other effects' updates and draws since Draw may have changed the shared
  // ParticleScale.
  ParticleScale = e->GetTransform().transform.scale.x;
  for (s32 i = 0; i < e->m_count; ++i) {
    ParticlesSystem& s = e->m_systems[i];
    if (s.flags & (EFFECT_SYSTEM_RUNNING | EFFECT_SYSTEM_DRAWN)) s.Draw();
  }
  if (own) BlueRoses::LoadMatrix43(saved);
}

/*
 * Runs a particle system over shared data: spawning, updating and retiring particles, and swapping
 * the data's texture, sprite or mesh by name. Emit takes particles from the list and
 * GenerateParticle fills each one: emitter position, then InitParticle's random values, then the
 * emission matrix. Update picks UpdateTrail for trails and UpdateParticles otherwise; both pass
 * dead particles through PassDead, which removes them unless PS_KEEP_DEAD is set. The Set methods
 * go through ReplaceSpecialName, which releases the old special data before the new is made.
 */
#include "engine/render/ParticlesSystem.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"

namespace {

// A + u * AVar with a fresh unit draw.
f32 Vary(f32 base, f32 var) { return base + GetRandom().GetUnit() * var; }

// a / b for the colour position of a trail particle; the end of the ramp
// when the divisor is 0 (a system without a life or a particle count).
f32 RampPosition(f32 a, f32 b) { return b != 0.0f ? a / b : 1.0f; }

void Recolour(Particle* p, const ParticleColor& start, const ParticleColor& end, f32 t) {
  ParticleColor::Lerp(p->colour, start, end, t);
  p->colour.Clamp(0.0f, 255.0f);
}

}  // namespace

ParticlesSystem::ParticlesSystem() : ParticlesSystem(nullptr) {}

// Starts with timer 0 and only PS_UPDATE, so a one-shot system bursts on its first update.
ParticlesSystem::ParticlesSystem(ParticlesSystemData* d)
    : data(d), matrix(nullptr), timer(0.0f), flags(PS_UPDATE) {}

ParticlesSystem::~ParticlesSystem() {
  // Particles go back only while the pool exists; once it is gone the list is left as it is.
  if (GetParticlePool().IsCreated()) particles.Clear();
}

void ParticlesSystem::Clear() {
  particles.Clear();
  timer = 0.0f;
}

void ParticlesSystem::SetMark(s32 on) {
  if (on)
    flags |= PS_MARK;
  else
    flags &= static_cast<u8>(~PS_MARK);
}

// Needs data set; callers check it. Example: life 2, start size 10, end size 30 gives sizeChange
// (30 - 10) * 0.5 = 10 per second. A zero life uses inv 1, avoiding a division by zero.
void ParticlesSystem::InitParticle(Particle* p) {
  const ParticlesSystemData& d = *data;
  p->delay = d.PSType == PS_FACING ? PARTICLE_FROZEN : 0.0f;
  p->life = Vary(d.LifeTime, d.LifeTimeVar);
  p->age = 0.0f;
  const f32 inv = p->life != 0.0f ? 1.0f / p->life : 1.0f;
  p->startSize = Vary(d.Size, d.SizeVar);
  // With GrowFor set, the particle shows size 0 until its first update.
  p->size = d.GrowFor != 0.0f ? 0.0f : p->startSize;
  p->sizeChange = (Vary(d.EndSize, d.EndSizeVar) - p->startSize) * inv;
  p->colour = d.colors[0];
  ParticleColor::ScaledDelta(p->colourChange, d.colors[1], d.colors[0], inv);
  const f32 yaw = Vary(d.Yaw, d.YawVar);
  const f32 pitch = Vary(d.Pitch, d.PitchVar);
  const f32 speed = Vary(d.Speed, d.SpeedVar);
  const f32 cp = std::cos(pitch);
  // Yaw 0 and pitch 0 give (0, 0, speed), so +z is forward; pitch tilts toward +y.
  p->velocity.Set(-std::sin(yaw) * cp * speed, std::sin(pitch) * speed, std::cos(yaw) * cp * speed);
  // Mesh emitters set rotation and spin in GeneratePosition, so they are not overwritten here.
  if (!d.emitter || d.emitter->type != EMITTER_MESH) {
    p->rotation = Vary(d.IniRot2D, d.IniRot2DVar);
    p->spin = Vary(d.Spin, d.SpinVar);
  }
}

void ParticlesSystem::GenerateParticle(Particle* p) {
  R_GUARD_MSG(p, "particle");
  if (!data) return;
  // A data block without an emitter starts its particles at the origin.
  if (data->emitter) {
    data->emitter->GeneratePosition(p);
  } else {
    p->position.Set(0.0f, 0.0f, 0.0f);
    p->rotation = 0.0f;
    p->spin = 0.0f;
  }
  InitParticle(p);
  // Position takes the full transform, velocity only the rotation, so the translation never adds
  // to speed.
  if (matrix) {
    RVector v = p->position;
    MulVectorMatrix(&p->position, &v, matrix);
    v = p->velocity;
    MulVectorRotmatrix(&p->velocity, &v, matrix);
  }
}

void ParticlesSystem::Emit(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    Particle* p = particles.Add();
    if (!p) return;
    GenerateParticle(p);
  }
}

// Written as !(life <= 0), so a NaN life counts as live.
bool ParticlesSystem::PassDead(Particle*& p) {
  if (!(p->life <= 0.0f)) return false;
  p = (flags & PS_KEEP_DEAD) ? p->next : particles.Remove(p);
  return true;
}

s32 ParticlesSystem::Update(f32 dt) {
  if (!data) return 0;
  if (data->PSType == PS_TRAIL) return UpdateTrail(dt);
  return UpdateParticles(dt);
}

s32 ParticlesSystem::UpdateParticles(f32 dt) {
  if (!data) return 0;
  const ParticlesSystemData& d = *data;
  // timer 0 means not yet burst; -1 marks the burst done until Clear sets 0 again.
  if (!d.bCyclic && timer == 0.0f) {
    timer = -1.0f;
    Emit(d.NumAtom);
  }
  if (!d.bCyclic && particles.count == 0) return flags & PS_KEEP_DEAD;

  const f32 invGrow = d.GrowFor != 0.0f ? 1.0f / d.GrowFor : 0.0f;
  const f32 invFade = d.FadeFor != 0.0f ? 1.0f / d.FadeFor : 0.0f;
  const bool gravity = d.Gravity != 0.0f;
  const f32 fall = d.Gravity * dt;
  for (Particle* p = particles.first; p;) {
    if (PassDead(p)) continue;
    if (p->delay > 0.0f) {
      p->delay -= dt;
      p = p->next;
      continue;
    }
    p->position.x += p->velocity.x * dt;
    p->position.y += p->velocity.y * dt;
    p->position.z += p->velocity.z * dt;
    if (gravity) p->velocity.y += fall;
    p->rotation += p->spin * dt;
    p->colour.r += p->colourChange.r * dt;
    p->colour.g += p->colourChange.g * dt;
    p->colour.b += p->colourChange.b * dt;
    p->colour.a += p->colourChange.a * dt;
    p->colour.Clamp(0.0f, 255.0f);
    p->life -= dt;
    p->age += dt;
    // Example: start size 10, sizeChange 10, age 0.5, GrowFor 1: s = 15 * 0.5 = 7.5; the fade
    // factor works the same from the remaining life.
    f32 s = p->startSize + p->age * p->sizeChange;
    if (invGrow != 0.0f) {
      const f32 g = p->age * invGrow;
      if (g < 1.0f) s *= g;
    }
    if (invFade != 0.0f) {
      const f32 f = p->life * invFade;
      if (f < 1.0f) s *= f;
    }
    p->size = s;
    p = p->next;
  }

  if (!d.bCyclic || (flags & PS_STOPPED)) return 1;
  const f32 b = d.Birthrate;
  const s64 room = static_cast<s64>(d.NumAtom) - particles.count;
  // The timer fills at b per second and each tick emits one particle when there is room; e.g. b =
  // 0.5 gives one particle every 2/30 s.
  if (b > 0.0f && b < 1.0f) {
    timer += dt * b;
    while (timer > PARTICLE_TICK) {
      timer -= PARTICLE_TICK;
      if (static_cast<s64>(d.NumAtom) - particles.count >= 1) Emit(1);
    }
  } else if (b >= 1.0f) {
    timer += dt;
    // Rates of 1 and above emit floor(b) each tick, and only when all of them fit.
    const u32 n = b < 4294967295.0f ? static_cast<u32>(b) : 0xFFFFFFFFu;
    while (timer > PARTICLE_TICK) {
      timer -= PARTICLE_TICK;
      if (n != 0 && static_cast<s64>(n) <= static_cast<s64>(d.NumAtom) - particles.count) Emit(n);
    }
  } else if (b == 0.0f) {
    if (room > 0) Emit(static_cast<u32>(room));
  } else if (b < 0.0f) {
    if (room > 0) Emit(1);
  }
  return 1;
}

s32 ParticlesSystem::UpdateTrail(f32 dt) {
  if (!data) return 0;
  ParticlesSystemData& d = *data;
  s32 k = particles.count;
  // k counts down from the count, dead ones included, so with PS_KEEP_DEAD the first particle sits
  // at k/NumAtom on the colour ramp.
  for (Particle* p = particles.first; p; --k) {
    if (PassDead(p)) continue;
    if (flags & PS_KEEP_DEAD) {
      Recolour(p, d.colors[0], d.colors[1], RampPosition(static_cast<f32>(k), static_cast<f32>(d.NumAtom)));
    } else {
      Recolour(p, d.colors[0], d.colors[1], RampPosition(p->age, d.LifeTime));
      p->life -= dt;
      p->age += dt;
    }
    p = p->next;
  }

  if (flags & PS_STOPPED) {
    // Size 1 on the newest particle makes DrawTrail close the strip there.
    if (particles.last) particles.last->size = 1.0f;
    return 1;
  }

  ParticleEmitter* emitter = d.emitter;
  Particle* newest = particles.last;
  Particle* a = emitter ? particles.Add() : nullptr;
  Particle* b = a ? particles.Add() : nullptr;
  // Both particles or neither: a lone a goes back to the pool.
  if (a && !b) particles.Remove(a);
  if (a && b) {
    const f32 x0 = emitter->Position.x;
    // The emitter's x is shifted for the pair, a at +Size and b at -EndSize (scaled), and restored
    // after.
    emitter->Position.x = x0 + d.Size * ParticleScale;
    GenerateParticle(a);
    f32 gap = 0.0f;
    bool keep = true;
    if (newest) {
      // The first pair is always kept; later ones only beyond TRAIL_MIN_GAP from the newest.
      // sizeChange carries the texture advance DrawTrail reads.
      gap = RVector::ApproxDistance(newest->position, a->position);
      keep = gap > TRAIL_MIN_GAP;
    }
    if (keep) {
      emitter->Position.x = x0 - d.EndSize * ParticleScale;
      GenerateParticle(b);
      a->sizeChange = b->sizeChange = gap * TRAIL_TEX_PER_UNIT;
      a->size = b->size = 0.0f;
    } else {
      particles.Remove(a);
      particles.Remove(b);
    }
    emitter->Position.x = x0;
  }

  // Over NumAtom, the oldest pair is dropped, at most one pair per update.
  if (particles.count > static_cast<s64>(d.NumAtom)) {
    particles.Remove(particles.first);
    if (particles.first) particles.Remove(particles.first);
  }
  return 1;
}

bool ParticlesSystem::ReplaceSpecialName(const char* name, bool mesh) {
  // A matching hash means the name is already set, so nothing is released.
  if (!data || Hash::Compute(name) == data->specialDataStr.GetHash()) return false;
  data->ReleaseData();
  data->specialDataStr = name;
  if (data->specialDataStr.IsEmpty()) return false;
  // Special data is released by its kind, which the type decides: a mesh on
  // a texture type (or a texture on the mesh type) could not be released.
  if ((data->PSType == PS_MESH) != mesh) {
    LogError(LOG_ENGINE, "%s: wrong kind of data for particle type %d", name, data->PSType);
    return false;
  }
  return true;
}

void ParticlesSystem::SetTexture(const char* name) {
  if (!ReplaceSpecialName(name, false)) return;
  data->specialData = ParticlesSystemData::MakeTexture(name, false);
  // The texture scale is computed only when a texture was made.
  if (data->specialData) data->ComputeTexScale();
}

void ParticlesSystem::SetSprite(const char* name) {
  if (!ReplaceSpecialName(name, false)) return;
  if (!ParticlesSystemData::IsSpriteName(name)) {
    LogError(LOG_ENGINE, "%s: is not valid name for OAM", name);
    return;
  }
  data->specialData = ParticlesSystemData::MakeTexture(name, true);
}

void ParticlesSystem::SetMesh(const char* name) {
  if (!ReplaceSpecialName(name, true)) return;
  RScene* scene = GetSceneList().Get(data->specialDataStr, 0);
  // A found scene without meshes is released again.
  if (scene && scene->meshCount && scene->meshes)
    data->specialData = &scene->meshes[0];
  else if (scene)
    ReleaseSceneByName(data->specialDataStr);
}

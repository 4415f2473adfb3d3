#pragma once
// The particle side of an effect actor.
//
// Until actors are built this holds what the particle code asks of its
// owner: it holds the particle pool while it lives, builds one data block
// (loaded with the type its records give) and one running system per system
// of its effect, points every system at the actor's world matrix (or none),
// sets ParticleScale right before it updates and before it draws, updates
// the systems marked for update, draws those marked for update or drawing,
// and switches, stops and clears them together.
#include "engine/core/Types.h"

class RDb;
class ParticlesSystem;
class ParticlesSystemData;
struct RMatrix;

class ParticleEffect {
 public:
  // Holds the particle pool (the first effect makes it).
  ParticleEffect();
  // Returns every particle, frees the data blocks and lets go of the pool
  // (the last effect frees it).
  ~ParticleEffect();
  ParticleEffect(const ParticleEffect&) = delete;
  ParticleEffect& operator=(const ParticleEffect&) = delete;

  // Builds the systems 0 .. count - 1 of the effect name from db; world is
  // the emission matrix of every system (null keeps particles in the
  // actor's space). An earlier set is freed first. False when the pool could
  // not be had or count is not positive.
  bool Load(RDb* db, const char* name, s32 count, const RMatrix* world);
  void Free();

  // Updates the systems with PS_UPDATE at the given scale; true when one of
  // them is still running (the actor may deactivate itself otherwise).
  bool Update(f32 dt, f32 scale);
  // Draws the systems with PS_UPDATE or PS_DRAW: their meshes in the mesh
  // pass, everything else outside it.
  void Draw(f32 scale, bool meshPass);

  // PS_UPDATE on or off for every system.
  void Enable(bool on);
  // PS_STOPPED on or off for every system.
  void Stop(bool on);
  // Every system cleared: one-shot systems burst again.
  void Reset();

  s32 GetSystemCount() const { return count_; }
  ParticlesSystem* GetSystem(s32 i) const;

 private:
  void SetFlag(u8 bit, bool on);

  ParticlesSystemData* data_ = nullptr;
  ParticlesSystem* systems_ = nullptr;
  s32 count_ = 0;
  bool holdsPool_ = false;
};

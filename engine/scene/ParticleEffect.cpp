/*
 * Owns the particle data blocks and running systems of one effect, built together by Load and
 * released together by Free, and passes update, draw and flag changes to each system in turn. The
 * constructor takes a hold on the shared particle pool, and the destructor lets go only when that
 * hold was had; Load builds nothing without it. Update and Draw both set the global ParticleScale
 * before their walk.
 */
#include "engine/scene/ParticleEffect.h"

#include "engine/render/ParticlesSystem.h"

ParticleEffect::ParticleEffect() : holdsPool_(ParticlePoolAcquire()) {}

ParticleEffect::~ParticleEffect() {
  Free();
  if (holdsPool_) ParticlePoolRelease();
}

void ParticleEffect::Free() {
  for (s32 i = 0; i < count_; ++i) systems_[i].Clear();
  delete[] systems_;
  delete[] data_;
  systems_ = nullptr;
  data_ = nullptr;
  count_ = 0;
}

bool ParticleEffect::Load(RDb* db, const char* name, s32 count, const RMatrix* world) {
  // Freed first, so a refused Load leaves no systems and count_ at 0.
  Free();
  if (!holdsPool_ || !db || count <= 0) return false;
  data_ = new ParticlesSystemData[count];
  systems_ = new ParticlesSystem[count];
  count_ = count;
  for (s32 i = 0; i < count; ++i) {
    data_[i].Load(db, name, i, -1);
    // Data and system i share index i; each system reads its data block through this pointer, so
    // data_ must outlive systems_.
    systems_[i].data = &data_[i];
    systems_[i].matrix = world;
  }
  return true;
}

ParticlesSystem* ParticleEffect::GetSystem(s32 i) const {
  return i >= 0 && i < count_ ? &systems_[i] : nullptr;
}

bool ParticleEffect::Update(f32 dt, f32 scale) {
  bool running = false;
  ParticleScale = scale;
  for (s32 i = 0; i < count_; ++i) {
    if (!(systems_[i].flags & PS_UPDATE)) continue;
    // A nonzero result from any one system keeps the effect reported as running.
    if (systems_[i].Update(dt) != 0) running = true;
  }
  return running;
}

void ParticleEffect::Draw(f32 scale, bool meshPass) {
  ParticleScale = scale;
  for (s32 i = 0; i < count_; ++i) {
    ParticlesSystem& s = systems_[i];
    if (!(s.flags & (PS_UPDATE | PS_DRAW))) continue;
    if (meshPass)
      s.DrawMeshes();
    else
      s.Draw();
  }
}

void ParticleEffect::SetFlag(u8 bit, bool on) {
  for (s32 i = 0; i < count_; ++i) {
    if (on)
      systems_[i].flags |= bit;
    else
      systems_[i].flags &= static_cast<u8>(~bit);
  }
}

void ParticleEffect::Enable(bool on) { SetFlag(PS_UPDATE, on); }
void ParticleEffect::Stop(bool on) { SetFlag(PS_STOPPED, on); }

void ParticleEffect::Reset() {
  for (s32 i = 0; i < count_; ++i) systems_[i].Clear();
}

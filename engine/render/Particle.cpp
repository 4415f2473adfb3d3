/*
 * Implements the particle colour arithmetic, the counted particle pool and the intrusive particle
 * lists. Pool() holds the one block pool and its holder count. Every list takes blocks from that
 * pool and returns them to it, so the pool must be held while lists contain particles.
 */
#include "engine/render/Particle.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/NODE.h"

f32 ParticleScale = 1.0f;

namespace {
// The particles' block pool and how many holders keep it.
struct ParticlePoolState {
  MemBlockResource pool;
  s32 holders = 0;
};

ParticlePoolState& Pool() {
  static ParticlePoolState s;
  return s;
}

// A component as a byte: truncated, and kept to 0..255 (not-a-number gives 0).
u8 ColourByte(f32 v) {
  // The test !(v > 0) also catches not-a-number; within range, 127.9 becomes 127.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<u8>(static_cast<s32>(v));
}
}  // namespace

void ParticleColor::FromU32(u32 c) {
  // Byte 0 is red: 0x80FF0000 gives r 0, g 0, b 255, a 128.
  r = static_cast<f32>(c & 0xFF);
  g = static_cast<f32>((c >> 8) & 0xFF);
  b = static_cast<f32>((c >> 16) & 0xFF);
  a = static_cast<f32>(c >> 24);
}

u32 ParticleColor::ToU32() const {
  return static_cast<u32>(ColourByte(r)) | (static_cast<u32>(ColourByte(g)) << 8) |
         (static_cast<u32>(ColourByte(b)) << 16) | (static_cast<u32>(ColourByte(a)) << 24);
}

// A t outside 0..1 extrapolates, and the results are not clamped.
void ParticleColor::Lerp(ParticleColor& out, const ParticleColor& a, const ParticleColor& b, f32 t) {
  out.r = a.r + (b.r - a.r) * t;
  out.g = a.g + (b.g - a.g) * t;
  out.b = a.b + (b.b - a.b) * t;
  out.a = a.a + (b.a - a.a) * t;
}

void ParticleColor::ScaledDelta(ParticleColor& out, const ParticleColor& a, const ParticleColor& b,
                                f32 t) {
  out.r = (a.r - b.r) * t;
  out.g = (a.g - b.g) * t;
  out.b = (a.b - b.b) * t;
  out.a = (a.a - b.a) * t;
}

void ParticleColor::Clamp(f32 lo, f32 hi) {
  f32* c[4] = {&r, &g, &b, &a};
  for (f32* v : c) {
    // The lower bound is applied first, so when lo exceeds hi every component ends at hi.
    if (*v < lo) *v = lo;
    if (*v > hi) *v = hi;
  }
}

MemBlockResource& GetParticlePool() { return Pool().pool; }

bool ParticlePoolAcquire() {
  // Only the first holder creates the pool; a failed creation leaves the count at zero, so the
  // next acquire tries again.
  if (Pool().holders == 0 && !Pool().pool.Create(PARTICLE_POOL_BLOCKS, static_cast<s32>(sizeof(Particle)))) {
    LogError(LOG_ENGINE, "Particles: the pool of %d particles cannot be made", PARTICLE_POOL_BLOCKS);
    return false;
  }
  ++Pool().holders;
  return true;
}

void ParticlePoolRelease() {
  R_GUARD_MSG(Pool().holders > 0, "particle pool released without a holder");
  // Destroying the pool frees every block, particles still in lists included.
  if (--Pool().holders == 0) Pool().pool.Destroy();
}

s32 GetParticlePoolHolders() { return Pool().holders; }

Particle* AllocParticle() { return static_cast<Particle*>(Pool().pool.Alloc()); }

Particle* ParticleList::Add() {
  Particle* p = AllocParticle();
  if (!p) return nullptr;
  Append(p);
  return p;
}

void ParticleList::Append(Particle* p) {
  if (!p) return;
  LinkNodeAtTail(first, last, p);
  ++count;
}

Particle* ParticleList::Remove(Particle* p) {
  if (!p) return nullptr;
  // The particle is unlinked before its block goes back, so the list never points at a freed
  // block.
  Particle* following = UnlinkNode(first, last, p);
  --count;
  Pool().pool.Free(p);
  return following;
}

void ParticleList::Clear() {
  for (Particle* p = first; p;) {
    // The successor is read before the block is freed.
    Particle* following = p->next;
    Pool().pool.Free(p);
    p = following;
  }
  first = last = nullptr;
  count = 0;
}

// For example, lo 0x1234 and hi 0xABCD give 0xABCD1234.
void PackU16Pair(u32* out, u16 lo, u16 hi) { *out = (static_cast<u32>(hi) << 16) | lo; }

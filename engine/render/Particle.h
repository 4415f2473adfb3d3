#pragma once
// Particles: one live particle of a particle system, the lists systems keep
// them in, the process-wide pool every particle is a block of, and the
// process-wide size factor of the effect being updated or drawn.
//
// The pool holds PARTICLE_POOL_BLOCKS blocks whose payload is sizeof
// (Particle): emission allocates nothing from the heap, and a full pool caps
// the number of particles in the whole process. The effects that run
// particle systems hold the pool with ParticlePoolAcquire/ParticlePoolRelease:
// the first acquire makes it, the last release frees it.
#include "engine/core/MemBlockResource.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

// One colour of the particle code: red, green, blue and alpha as floats in
// 0..255. As a 32-bit word the bytes from the lowest are red, green, blue and
// alpha (the order in which GL reads vertex colours).
struct ParticleColor {
  f32 r, g, b, a;

  void Set(f32 red, f32 green, f32 blue, f32 alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
  void FromU32(u32 c);
  // Each component truncated to an integer and packed, red in byte 0.
  u32 ToU32() const;
  // out = a + (b - a) * t per component.
  static void Lerp(ParticleColor& out, const ParticleColor& a, const ParticleColor& b, f32 t);
  // out = (a - b) * t per component.
  static void ScaledDelta(ParticleColor& out, const ParticleColor& a, const ParticleColor& b, f32 t);
  // Each component raised to lo when below it, then lowered to hi when above.
  void Clamp(f32 lo, f32 hi);
};

struct Particle {
  RVector position;  // system space (world space with an emission transform)
  RVector velocity;  // units per second
  f32 rotation;      // radians, about the quad's facing axis
  f32 spin;          // radians per second
  ParticleColor colour;        // current colour
  ParticleColor colourChange;  // per second
  f32 delay;      // while positive the particle is frozen and counts it down
  f32 life;       // seconds left; dead at 0 or below
  f32 age;        // seconds since birth
  f32 size;       // size drawn this frame (trails: strip-break marker)
  f32 startSize;
  f32 sizeChange;  // per second (trails: texture advance of the segment)
  Particle* next;
  Particle* prev;

  Particle* GetNext() const { return next; }
};

// The pool's payload is the particle itself: its size follows the pointer
// width (104 bytes with 64-bit links), and every payload is 16-byte aligned.
static_assert(sizeof(Particle) == 22 * sizeof(f32) + 2 * sizeof(Particle*), "particle fields are packed");
static_assert(alignof(Particle) <= MemBlockResource::ELEMENT_ALIGN, "pool payloads are 16-byte aligned");

enum : s32 { PARTICLE_POOL_BLOCKS = 5000 };

// The pool of every particle (created or not).
MemBlockResource& GetParticlePool();
// One more holder of the pool: the first makes it. False when it cannot be
// made (logged); the holder is then not counted.
bool ParticlePoolAcquire();
// One holder fewer: the last frees the pool (every particle becomes invalid).
// A release without a holder is reported and changes nothing.
void ParticlePoolRelease();
s32 GetParticlePoolHolders();
// One block from the pool, not linked; null when the pool is empty or absent.
Particle* AllocParticle();

// Live particles, oldest first, linked through their own links.
struct ParticleList {
  Particle* first = nullptr;
  Particle* last = nullptr;
  s32 count = 0;

  // A block from the pool, appended with a cleared next link; null when the
  // pool is empty.
  Particle* Add();
  // Appends a given particle.
  void Append(Particle* p);
  // Unlinks the particle, returns its block to the pool and gives the one that
  // followed it; null in, null out.
  Particle* Remove(Particle* p);
  // Every particle back to the pool; the list is empty afterwards.
  void Clear();
};

// The size factor of the effect whose systems are updated or drawn now. An
// owner sets it right before each update and draw of its systems.
extern f32 ParticleScale;

// *out = hi << 16 | lo.
void PackU16Pair(u32* out, u16 lo, u16 hi);

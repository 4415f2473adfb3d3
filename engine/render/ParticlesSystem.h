#pragma once
// ParticlesSystem: one running particle system. It binds a shared
// ParticlesSystemData to a list of live particles, an optional emission
// transform, an emission timer and a flag byte. Update emits new particles
// through the data's emitter, moves, ages, recolours and resizes the live
// ones and retires the dead; Draw turns them into pixels as the data's
// PSType says. Systems run on the GUI thread only.
//
// The owner (an effect) holds the particle pool while it has systems, sets
// ParticleScale right before each update and draw, and points the matrix at
// its world matrix (or leaves it null to keep particles in its own space).
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"
#include "engine/render/Particle.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/render/VertexDraw.h"

// Flag bits.
enum : u8 {
  PS_STOPPED = 0x01,    // no new particles; a trail ends its strip at the newest
  PS_KEEP_DEAD = 0x02,  // dead particles stay listed; trails colour by list position
  PS_UPDATE = 0x04,     // the owner updates and draws the system
  PS_MARK = 0x08,
  PS_DRAW = 0x10,       // the owner draws the system even without PS_UPDATE
  PS_VIEW_SPACE = 0x20  // drawing takes positions as view-space coordinates
};

// Delay that freezes a particle of a facing system (and its "runs" marker
// when negative).
const f32 PARTICLE_FROZEN = 520093696.0f;
// One emission tick of continuous systems: 1/30 s.
const f32 PARTICLE_TICK = 0.033333335f;
// Trail pairs closer than this to the previous pair are not kept.
const f32 TRAIL_MIN_GAP = 153.6f;
// Texture advance of a trail segment per unit of its length.
const f32 TRAIL_TEX_PER_UNIT = 2.4039063f;
// Bytes of one particle vertex (u, v, colour, position) and of a quad.
enum : u32 { PARTICLE_VERTEX_BYTES = 20, PARTICLE_QUAD_BYTES = 80 };

class ParticlesSystem {
 public:
  ParticlesSystemData* data;
  ParticleList particles;
  const RMatrix* matrix;  // emission transform, or null
  f32 timer;              // burst marker (one-shot) or emission accumulator
  u8 flags;

  ParticlesSystem();
  explicit ParticlesSystem(ParticlesSystemData* d);
  // Returns the particles to the pool.
  ~ParticlesSystem();
  ParticlesSystem(const ParticlesSystem&) = delete;
  ParticlesSystem& operator=(const ParticlesSystem&) = delete;

  // Advances the system by dt seconds; non-zero while it is still running
  // (a one-shot system with no particle left gives 0, or 2 with
  // PS_KEEP_DEAD). A system without data gives 0.
  s32 Update(f32 dt);
  s32 UpdateParticles(f32 dt);
  s32 UpdateTrail(f32 dt);
  // Every particle back to the pool; a one-shot system bursts again.
  void Clear();
  // Fills a new particle: emitter position, random start values, then the
  // emission transform.
  void GenerateParticle(Particle* p);
  void InitParticle(Particle* p);

  // Drawing by PSType (billboards, trail, facing, sprites, flat quads);
  // DrawMeshes draws the meshes of a PSType 2 system.
  void Draw();
  void DrawMeshes();
  void DrawBillboards();
  void DrawFlat();
  void DrawFacing();
  void DrawTrail();
  void DrawSprites();
  void DrawMeshParticles();

  ParticleEmitter* GetEmitter() const { return data ? data->emitter : nullptr; }
  void SetMark(s32 on);
  s32 IsStopped() const { return flags & PS_STOPPED; }
  s32 IsKeepingDead() const { return flags & PS_KEEP_DEAD; }
  s32 IsViewSpace() const { return flags & PS_VIEW_SPACE; }

  // Change the shared data's texture, sprite picture or mesh by name.
  void SetTexture(const char* name);
  void SetSprite(const char* name);
  void SetMesh(const char* name);

 private:
  // A dead particle (life 0 or below) stays listed with PS_KEEP_DEAD and is
  // retired otherwise; p moves on to the following particle. False, with p
  // unchanged, for a live one.
  bool PassDead(Particle*& p);
  // Appends and generates up to n particles (fewer when the pool runs out).
  void Emit(u32 n);
  // Writes the particles' quads into the vertex cache and draws them; the
  // caller has set up state and matrices.
  void EmitBillboardQuads(const f32 view[12], f32 scale);
  void EmitFlatQuads(f32 scale);
  // When name differs from the data's special data name: the old data is
  // released and the name stored; true when the name is not empty and fits
  // the data's type (a mesh for PSType 2, a texture otherwise).
  bool ReplaceSpecialName(const char* name, bool mesh);
};

// One particle quad (four 20-byte vertices) in the plane of (a, b) around
// the centre, half size s, rotation r; the third coordinate of every corner
// is depth, placed at index depthAxis (2: (a, b, depth); 1: (a, depth, b)).
void WriteParticleQuad(u8* out, f32 a, f32 b, f32 depth, s32 depthAxis, f32 s, f32 r, u32 colour);
// Scale factor of a sprite particle: size * ParticleScale * k / image width,
// with k the projection scale over the view depth.
f32 SpriteParticleScale(f32 size, f32 projectionScale, f32 depth, s32 imageWidth);

// The function that draws particle quads and strips (the textured, coloured
// strip of the vertex-format draws unless replaced); returns the one in use
// before. Null restores the default.
DrawFunction SetParticleStripDraw(DrawFunction draw);

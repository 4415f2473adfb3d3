#pragma once
// ParticlesSystemData: the parameters of one particle system, read from a
// level's records "<effect>_Emitter_<n>" and "<effect>_System_<n>": how many
// particles it keeps, how fast it emits them, their life, size, colour,
// speed, spin and direction ranges, gravity, how it is drawn (PSType), the
// render-state word it draws with, the texture or mesh it draws, and its
// emitter. Every field whose name ends in Var widens its base field into the
// range base .. base + Var (below the base when negative).
//
// Several running systems may share one data block; it is read-only while
// they run, except that drawing a PSType 3 system turns depth testing on in
// Blending.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/render/Particle.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RScene.h"

class RDb;
class RMesh;
class RTexture;

// Drawing types.
enum : u8 {
  PS_BILLBOARD = 0,  // camera-facing textured quads
  PS_TRAIL = 1,      // a strip through pairs of particles
  PS_MESH = 2,       // one mesh per particle
  PS_FACING = 3,     // flat quads that run only while turned toward the camera
  PS_BILLBOARD2 = 4, // as 0
  PS_SPRITE = 5,     // 2D sprites of the current screen
  PS_FLAT = 6,       // flat quads in the horizontal plane
  PS_TYPE_LAST = 6
};

// Scene flag: the scene's texture animation speeds were scaled for particle
// meshes (done once per loaded scene, however many systems share it).
enum : u16 { SCENE_PARTICLE_SPEED_SCALED = 0x0010 };
static_assert((SCENE_PARTICLE_SPEED_SCALED & (SCENE_SHARED_MATERIALS | SCENE_CLONE)) == 0,
              "scene flag bits must not overlap");

// Divisor of the texture animation speeds of a particle mesh.
const f32 PARTICLE_MESH_TEX_SPEED = 358.4f;

class ParticlesSystemData {
 public:
  Hash Name;
  Hash specialDataStr;  // name of the texture or mesh
  u32 NumAtom;          // most particles alive at once
  f32 Birthrate;
  f32 Size;
  f32 SizeVar;
  f32 EndSize;
  f32 EndSizeVar;
  f32 GrowFor;  // seconds of size fade-in after birth; 0 = none
  f32 FadeFor;  // seconds of size fade-out before death; 0 = none
  ParticleColor colors[3];  // start, end, and a third one nothing uses
  u32 Blending;             // render-state word for drawing
  f32 texScale;             // nothing reads it
  f32 LifeTime;
  f32 LifeTimeVar;
  f32 Speed;
  f32 SpeedVar;
  f32 IniRot2D;
  f32 IniRot2DVar;
  f32 Spin;
  f32 SpinVar;
  f32 Yaw;
  f32 YawVar;
  f32 Pitch;
  f32 PitchVar;
  f32 Gravity;
  u8 bCyclic;     // emits continuously; 0: one burst
  u8 bCollision;  // stored only
  u8 PSType;
  void* specialData;         // RTexture* (every type but 2) or RMesh* (type 2)
  ParticleEmitter* emitter;  // owned

  ParticlesSystemData();
  ~ParticlesSystemData();
  ParticlesSystemData(const ParticlesSystemData&) = delete;
  ParticlesSystemData& operator=(const ParticlesSystemData&) = delete;

  void SetDefaults(u8 type);
  // Reads the emitter and the parameters of system index of the effect name.
  // forceType -1 reads "PSType" and loads the texture or mesh; any other value
  // is the type, and nothing is loaded. Meant for a freshly built block.
  void Load(RDb* db, const char* name, s32 index, s32 forceType);
  void LoadTexture(RDb* db, const char* record);
  void LoadMesh(RDb* db, const char* record);
  void ComputeTexScale();
  // Releases the texture or the scene of the mesh; special data becomes null.
  void ReleaseData();

  RTexture* GetTexture() const { return PSType == PS_MESH ? nullptr : static_cast<RTexture*>(specialData); }
  RMesh* GetMesh() const { return PSType == PS_MESH ? static_cast<RMesh*>(specialData) : nullptr; }
  ParticleColor& StartColor() { return colors[0]; }
  ParticleColor& EndColor() { return colors[1]; }

  // The scene's first mesh with its texture animation speeds divided by
  // PARTICLE_MESH_TEX_SPEED, once per loaded scene; null for null or a scene
  // without meshes.
  static RMesh* PrepareMesh(RScene* scene);
  // A texture loaded from the current folder (pixel units when asked); null,
  // with nothing kept, when it does not load.
  static RTexture* MakeTexture(const char* name, bool pixelUnits);
  // True when the name begins with "s_" (any case): a sprite picture.
  static bool IsSpriteName(const char* name);

 private:
  // A name value (a Hash image, type 37) into out; the empty name when
  // missing.
  static void ReadName(RDb* db, const char* key, const char* record, Hash& out);
  // specialDataStr from the record, no special data yet; true when the name
  // is not empty.
  bool ReadSpecialName(RDb* db, const char* record);
};

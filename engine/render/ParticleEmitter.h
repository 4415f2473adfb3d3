#pragma once
// Particle emitters: the shape in which a particle system's new particles
// start. An emitter has a type, a surface switch (points on the shape's
// surface or inside it), a centre and two angles that turn the shape; the
// derived classes add the shape's extents. Emitters are read from a level's
// records ("<effect>_Emitter_<n>") by ParticlesSystemData::Load.
//
// Points are drawn from the engine's global RRandom in a fixed order, so a
// fixed seed reproduces an effect.
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

class RDb;
class RMesh;
struct Particle;

enum : u8 {
  EMITTER_CUBE = 0,
  EMITTER_SPHERE = 1,
  EMITTER_CYLINDER = 2,
  EMITTER_MESH = 3,
  EMITTER_POINTER = 4
};

// The emitter type of a record: "TypeID" when it is not 255, else the name
// "Type" compared by hash ("CUBE", "SPHERE", "CYLINDER", "MESH", "POINTER";
// the empty name and any other name give the cube).
u8 GetEmitterType(RDb* db, const char* record);

// The pointer emitter: every particle starts at Position. Any type value
// without a shape of its own makes one of these.
class ParticleEmitter {
 public:
  u8 type;
  u8 Surface;
  RVector Position;
  f32 Yaw;
  f32 Pitch;

  ParticleEmitter();
  virtual ~ParticleEmitter();

  // "Surface", "Position", "Yaw" and "Pitch" of the record (0 when missing).
  virtual void Load(RDb* db, const char* record);
  // Writes the start position of a new particle.
  virtual void GeneratePosition(Particle* p);
  // Draws the shape for inspection with the debug drawing.
  virtual void DrawShape();

  void Reset();
  ParticleEmitter& operator=(const ParticleEmitter& other);
  ParticleEmitter(const ParticleEmitter&) = delete;

 protected:
  explicit ParticleEmitter(u8 emitterType);
  enum ShapeTurn { TURN_NONE, TURN_ALWAYS, TURN_NON_ZERO };
  // Debug drawing shared by the shapes: the centre point and the wire state.
  void DrawCentre();
  // DrawCentre, then the modelview pushed and moved to Position, turned by
  // Yaw about Y and Pitch about X (never, always, or each only when not 0).
  void BeginShape(ShapeTurn turn);
  // Position of a particle at the shape's point (x, y, z), turned.
  void Place(Particle* p, f32 x, f32 y, f32 z) const;
  // (x, y, z) turned by Pitch about X, then by Yaw about Y (each only when
  // not 0).
  void Turn(f32& x, f32& y, f32& z) const;
};

class CubeEmitter : public ParticleEmitter {
 public:
  f32 Width = 0.0f;  // half extents along x, y and z
  f32 Height = 0.0f;
  f32 Depth = 0.0f;

  CubeEmitter() : ParticleEmitter(EMITTER_CUBE) {}
  void Load(RDb* db, const char* record) override;
  void GeneratePosition(Particle* p) override;
  void DrawShape() override;
};

class SphereEmitter : public ParticleEmitter {
 public:
  f32 Ray = 0.0f;

  SphereEmitter() : ParticleEmitter(EMITTER_SPHERE) {}
  void Load(RDb* db, const char* record) override;
  void GeneratePosition(Particle* p) override;
  void DrawShape() override;
};

// A cylinder about the z axis, centred on Position.
class CylinderEmitter : public ParticleEmitter {
 public:
  f32 Ray = 0.0f;
  f32 Height = 0.0f;

  CylinderEmitter() : ParticleEmitter(EMITTER_CYLINDER) {}
  void Load(RDb* db, const char* record) override;
  void GeneratePosition(Particle* p) override;
  void DrawShape() override;
};

// Particles start on the vertices of a mesh's first vertex block, taken in
// pairs: the first of a pair is the position, the direction to the second
// the particle's rotation. No loader binds a mesh (the owner may set one);
// without a mesh every particle starts at the origin.
class MeshEmitter : public ParticleEmitter {
 public:
  u32 cursor = 0;          // next vertex pair
  RMesh* mesh = nullptr;   // not owned

  MeshEmitter() : ParticleEmitter(EMITTER_MESH) {}
  void Load(RDb* db, const char* record) override;
  void GeneratePosition(Particle* p) override;
  void DrawShape() override;
};

/*
 * Builds emitters from database records and places new particles in their shapes: a point, a box,
 * a sphere, a cylinder or a mesh's vertices. Load reads the shared placement fields, then each
 * shape's extents. GeneratePosition draws from the global random generator; cube and cylinder
 * points go through Place, which turns them by Pitch then Yaw and adds Position, the sphere is
 * never turned, and mesh points are turned without Position. DrawShape draws a debug view:
 * BeginShape pushes the matrix and each DrawShape pops it.
 */
#include "engine/render/ParticleEmitter.h"

#include "engine/render/GlExtensions.h"

#include <cmath>
#include <cstring>

#include "engine/core/FastMath.h"
#include "engine/core/Hash.h"
#include "engine/core/RDb.h"
#include "engine/core/RRandom.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/OTable.h"
#include "engine/render/Particle.h"
#include "engine/render/Primitive.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RMesh.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

const f32 kTwoPi = 6.2831855f;
const u32 kShapeColour = 0xFF00FFFFu;

// U(lo, hi) with a fresh unit draw.
f32 Uniform(f32 lo, f32 hi) { return lo + (hi - lo) * GetRandom().GetUnit(); }
// +v or -v by a random bit.
f32 Signed(f32 v) { return GetRandom().Get(1) ? -v : v; }

}  // namespace

// TypeID wins unless it holds the 255 default; otherwise the hash in bytes 32 to 35 of Type's
// value is compared. A missing or shorter key leaves hash 0, which gives the cube like any unknown
// hash.
u8 GetEmitterType(RDb* db, const char* record) {
  const u8 id = db->Get<u8, 7>("TypeID", record, 255);
  if (id != 255) return id;
  // "Type" is a name image: the text's hash stands in bytes 32 to 35.
  const RDb::KeyRef key = db->GetKey("Type", record);
  u32 hash = 0;
  if (key && key->size >= 36) std::memcpy(&hash, key->value + 32, 4);
  if (hash == 0 || hash == Hash::Compute("CUBE")) return EMITTER_CUBE;
  if (hash == Hash::Compute("CYLINDER")) return EMITTER_CYLINDER;
  if (hash == Hash::Compute("SPHERE")) return EMITTER_SPHERE;
  if (hash == Hash::Compute("MESH")) return EMITTER_MESH;
  if (hash == Hash::Compute("POINTER")) return EMITTER_POINTER;
  return EMITTER_CUBE;
}

// The default constructor gives the pointer type.
ParticleEmitter::ParticleEmitter() : ParticleEmitter(EMITTER_POINTER) {}

ParticleEmitter::ParticleEmitter(u8 emitterType) : type(emitterType), Surface(1), Yaw(0.0f), Pitch(0.0f) {
  Position.Set(0.0f, 0.0f, 0.0f);
}

ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::Reset() {
  Surface = 1;
  Position.Set(0.0f, 0.0f, 0.0f);
  Yaw = 0.0f;
  Pitch = 0.0f;
}

// Copies only the placement fields; type and any shape extents of a derived class stay as they
// were.
ParticleEmitter& ParticleEmitter::operator=(const ParticleEmitter& other) {
  Surface = other.Surface;
  Position = other.Position;
  Yaw = other.Yaw;
  Pitch = other.Pitch;
  return *this;
}

// Surface is read as a bool, so it is 0 or 1; a missing Position leaves the origin.
void ParticleEmitter::Load(RDb* db, const char* record) {
  Surface = static_cast<u8>(db->Get<bool, 14>("Surface", record, 0));
  const RDb::KeyRef key = db->GetKey("Position", record);
  f32 p[3] = {0.0f, 0.0f, 0.0f};
  if (key) RDb::ReadValue(key, p, sizeof p);
  Position.Set(p[0], p[1], p[2]);
  Yaw = db->Get<f32, 6>("Yaw", record, 0.0f);
  Pitch = db->Get<f32, 6>("Pitch", record, 0.0f);
}

void ParticleEmitter::GeneratePosition(Particle* p) { p->position = Position; }

// Pitch rotates in y-z, then Yaw in x-z; e.g. Yaw pi/2 turns (1, 0, 0) into about (0, 0, -1).
void ParticleEmitter::Turn(f32& x, f32& y, f32& z) const {
  if (Pitch != 0.0f) {
    const f32 c = std::cos(Pitch), s = std::sin(Pitch);
    const f32 ny = y * c - z * s;
    const f32 nz = y * s + z * c;
    y = ny;
    z = nz;
  }
  if (Yaw != 0.0f) {
    const f32 c = std::cos(Yaw), s = std::sin(Yaw);
    const f32 nx = z * s + x * c;
    const f32 nz = z * c - x * s;
    x = nx;
    z = nz;
  }
}

void ParticleEmitter::Place(Particle* p, f32 x, f32 y, f32 z) const {
  Turn(x, y, z);
  p->position.Set(Position.x + x, Position.y + y, Position.z + z);
}

void ParticleEmitter::BeginShape(ShapeTurn turn) {
  DrawCentre();
  glPushMatrix();
  glTranslatef(Position.x, Position.y, Position.z);
  if (turn == TURN_ALWAYS || (turn == TURN_NON_ZERO && Yaw != 0.0f)) glRotatef(Yaw * 57.29578f, 0.0f, 1.0f, 0.0f);
  if (turn == TURN_ALWAYS || (turn == TURN_NON_ZERO && Pitch != 0.0f))
    glRotatef(Pitch * 57.29578f, 1.0f, 0.0f, 0.0f);
}

void ParticleEmitter::DrawCentre() {
  f32 centre[3];
  const f32 at[3] = {Position.x, Position.y, Position.z};
  BlueRoses::ViewTransformPoint(centre, at);
  BlueRoses::AddPoint(centre, 0xFFFFFF00u, 1, 1);
  BlueRoses::BindTexture(nullptr);
  BlueRoses::SetRenderState(0x40000090u);
}

void ParticleEmitter::DrawShape() { DrawCentre(); }

void CubeEmitter::Load(RDb* db, const char* record) {
  ParticleEmitter::Load(db, record);
  Width = db->Get<f32, 4>("Width", record, 0.0f);
  Height = db->Get<f32, 4>("Height", record, 0.0f);
  Depth = db->Get<f32, 4>("Depth", record, 0.0f);
}

void CubeEmitter::GeneratePosition(Particle* p) {
  f32 x, y, z;
  if (Surface) {
    // Face 0 with probability 1/4, 1 with 1/2, 2 with 1/4.
    const u32 face = (GetRandom().Get(65535) * 2 + 32768) >> 16;
    if (face == 0) {
      // One coordinate is pinned to ± its half extent, the other two are uniform across that face.
      x = Signed(Width);
      y = Uniform(-Height, Height);
      z = Uniform(-Depth, Depth);
    } else if (face == 1) {
      x = Uniform(-Width, Width);
      y = Signed(Height);
      z = Uniform(-Depth, Depth);
    } else {
      x = Uniform(-Width, Width);
      y = Uniform(-Height, Height);
      z = Signed(Depth);
    }
  } else {
    // The draws run z, y, x; reordering them changes which random value each axis gets, and so the
    // effect under a fixed seed.
    z = Uniform(-Depth, Depth);
    y = Uniform(-Height, Height);
    x = Uniform(-Width, Width);
  }
  Place(p, x, y, z);
}

void CubeEmitter::DrawShape() {
  BeginShape(TURN_ALWAYS);
  BlueRoses::DrawBox(Width, Height, Depth, kShapeColour);
  glPopMatrix();
}

void SphereEmitter::Load(RDb* db, const char* record) {
  ParticleEmitter::Load(db, record);
  Ray = db->Get<f32, 4>("Ray", record, 0.0f);
}

void SphereEmitter::GeneratePosition(Particle* p) {
  // A zero radius returns before any angle is drawn, so it consumes two fewer random values.
  const f32 r = Surface ? Ray : Uniform(0.0f, Ray);
  p->position = Position;
  if (r == 0.0f) return;
  const f32 a1 = Uniform(0.0f, kTwoPi);
  const f32 a2 = Uniform(0.0f, kTwoPi);
  p->position.x += r * std::cos(a1) * std::sin(a2);
  p->position.y += -r * std::sin(a1);
  p->position.z += r * std::cos(a1) * std::cos(a2);
}

void SphereEmitter::DrawShape() {
  BeginShape(TURN_NONE);
  BlueRoses::DrawSphere(Ray, kShapeColour);
  glPopMatrix();
}

void CylinderEmitter::Load(RDb* db, const char* record) {
  ParticleEmitter::Load(db, record);
  Ray = db->Get<f32, 4>("Ray", record, 0.0f);
  Height = db->Get<f32, 4>("Height", record, 0.0f);
}

void CylinderEmitter::GeneratePosition(Particle* p) {
  const f32 a = Uniform(0.0f, kTwoPi);
  const f32 r = Surface ? Ray : Uniform(0.0f, Ray);
  f32 x = r * std::cos(a);
  f32 y = -r * std::sin(a);
  // z runs from +Height/2 down to -Height/2 as the unit draw goes from 0 to 1, centring the range
  // on Position.
  f32 z = Height * 0.5f - GetRandom().GetUnit() * Height;
  Place(p, x, y, z);
}

void CylinderEmitter::DrawShape() {
  BeginShape(TURN_NON_ZERO);
  // Moves the drawing origin to the low end of the emission range in z.
  glTranslatef(0.0f, 0.0f, -Height * 0.5f);
  BlueRoses::DrawCylinder(Ray, Height, kShapeColour);
  glPopMatrix();
}

void MeshEmitter::Load(RDb* db, const char* record) {
  ParticleEmitter::Load(db, record);
  // Load always clears the mesh; one must be set after loading.
  mesh = nullptr;
}

void MeshEmitter::GeneratePosition(Particle* p) {
  p->position.Set(0.0f, 0.0f, 0.0f);
  // Each failed check leaves the particle at the origin.
  if (!mesh || !mesh->primitiveCount || !mesh->primitives) return;
  const Primitive& prim = mesh->primitives[0];
  if (!prim.vertices || prim.vertexBytes < VERTEX_BLOCK_HEADER || prim.stride < 12) return;
  u16 n;
  // The block starts with a u16 vertex count, capped by how many whole strides fit after the
  // header.
  std::memcpy(&n, prim.vertices, 2);
  // Only the vertices that lie inside the data.
  const u32 fit = (prim.vertexBytes - VERTEX_BLOCK_HEADER) / prim.stride;
  const u32 count = n < fit ? n : fit;
  if (count == 0) return;
  if (cursor >= count) cursor = 0;
  const u32 end = VERTEX_BLOCK_HEADER + count * prim.stride;
  // The position is the last 12 bytes of each stride; e.g. stride 20, cursor 2 gives at = header +
  // 40 + 8.
  const u32 at = VERTEX_BLOCK_HEADER + cursor * prim.stride + prim.stride - 12;
  RVector p0, p1;
  std::memcpy(&p0, prim.vertices + at, 12);
  // The three floats after the position: the next vertex's position for
  // position-only vertices; the same point at the block's end.
  if (at + 24 <= end)
    std::memcpy(&p1, prim.vertices + at + 12, 12);
  else
    p1 = p0;
  f32 x = p0.x, y = p0.y, z = p0.z;
  Turn(x, y, z);
  p->position.Set(x, y, z);
  // pi/2 minus the x-z direction angle from p0 to p1.
  p->rotation = 1.5707964f - FastAtan2(p1.z - p0.z, p1.x - p0.x);
  p->spin = 0.0f;
  // Steps by two so each pair is used once; with count 5 the cursors run 0, 2, 4, and at 4 the
  // second point lies past the end, so p1 = p0.
  cursor += 2;
  if (cursor >= count) cursor = 0;
}

void MeshEmitter::DrawShape() {
  BeginShape(TURN_ALWAYS);
  if (mesh) BlueRoses::Render(mesh, 0);
  glPopMatrix();
}

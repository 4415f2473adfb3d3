// Debug drawing of the bodies and the world (the one part of the physics
// code that needs GL): render state 0x40000090 without texture, green for a
// body on the terrain, the ground triangle lifted in magenta and a vector per
// terrain contact (red for the best one).
#include <cmath>

#include "engine/physics/MassBox.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassMesh.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

using namespace physmath;

namespace {

const u32 kOnTerrain = 0xFF00FF00;
const u32 kGroundColour = 0xFFFF00FF;
const u32 kBestContact = 0xFF0000FF;
const u32 kOtherContact = 0xFF00FFFF;
const u32 kDefaultColour = 0xFFFFFFFF;

void BeginDebug() {
  BlueRoses::SetRenderState(0x40000090);
  BlueRoses::ApplyTexture(nullptr);
}

// Draws with the body's pose multiplied onto the current matrix (scaled by
// s), restoring the matrix afterwards.
template <class F>
void WithPose(const Rotmatrix& r, const RVector& p, f32 s, F draw) {
  f32 saved[12];
  BlueRoses::GetMatrix43(saved);
  RMatrix m;
  for (int i = 0; i < 9; ++i) m.m[i] = r.m[i] * s;
  m.t[0] = p.x;
  m.t[1] = p.y;
  m.t[2] = p.z;
  BlueRoses::MultMatrix43(&m);
  draw();
  BlueRoses::LoadMatrix43(saved);
}

f32 LargestAbs(const f32* s) {
  return s ? std::fmax(std::fabs(s[0]), std::fmax(std::fabs(s[1]), std::fabs(s[2]))) : 1.0f;
}

}  // namespace

void MassSphere::Draw(const f32* scale, u32 colour) {
  BeginDebug();
  const u32 c = (m_flags & MC_ON_TERRAIN) ? kOnTerrain : colour;
  const f32 s = scale && !PhysicsWorld::GetCurrent() ? LargestAbs(scale) : 1.0f;
  WithPose(m_rotation, m_position, s, [&] { BlueRoses::DrawSphere(m_radius, c); });
}

void MassCylinder::Draw(const f32* scale, u32 colour) {
  BeginDebug();
  const u32 c = (m_flags & MC_ON_TERRAIN) ? kOnTerrain : colour;
  const f32 s = scale && !PhysicsWorld::GetCurrent() ? LargestAbs(scale) : 1.0f;
  // The GL cylinder runs along z from 0: turn it onto body y and centre it.
  Rotmatrix r;
  r.SetRotX(3.14159265f * 0.5f);
  r.MulBy(m_rotation);
  const RVector base = m_position - Row(m_rotation, 1) * (m_halfHeight * s);
  WithPose(r, base, s, [&] { BlueRoses::DrawCylinder(m_radius, m_halfHeight * 2.0f, c); });
}

void MassMesh::Draw(const f32*, u32 colour) {
  BeginDebug();
  const u32 c = (m_flags & MC_ON_TERRAIN) ? kOnTerrain : colour;
  for (const RPolyColl& t : m_triangles) BlueRoses::DrawTriangle3(&t.A.x, &t.B.x, &t.C.x, c);
}

void MassBox::Draw(const f32* scale, u32 colour) { MassMesh::Draw(scale, colour); }

void PhysicsWorld::Draw() {
  for (MassCenter* b : m_active) {
    b->Draw(nullptr, kDefaultColour);
    BeginDebug();
    if (const RPolyColl* g = b->m_ground) {
      const RVector lift = g->normal * 25.6f;
      const RVector a = g->A + lift, bb = g->B + lift, c = g->C + lift;
      BlueRoses::DrawTriangle3(&a.x, &bb.x, &c.x, kGroundColour);
    }
    for (int i = 0; i < b->m_contactCount; ++i) {
      const CollisionPoint& c = b->m_contacts[i];
      const f32 length = 2.0f * b->m_boundingRadius + std::fabs(c.impactVelocity);
      const RVector v = c.normal * (c.impactVelocity <= 0.0f ? length : -length);
      BlueRoses::DrawVector(&c.deepPoint.x, &v.x, i == b->m_bestContact ? kBestContact : kOtherContact);
    }
  }
}

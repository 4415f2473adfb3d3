/*
 * Implements the base rigid body: it builds a body from an RDb record, keeps its box extents,
 * bounding radius and inertia, syncs its pose with an RPivot owner in both directions, and gathers
 * forces and torques. Load picks the subclass (box, sphere, cylinder, mesh) from the record's
 * Primitive value and fills the shared coefficients. Extents feed BoundFromExtents and
 * ComputeInertia, and ComputeInertia needs the current mass and rotation. External and internal
 * forces are merged into m_force/m_torque by Totals. Velocity queries on a part of a compound are
 * answered by its parent.
 */
#include "engine/physics/MassCenter.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassMesh.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RPivot.h"

using namespace physmath;

const f32 kPhysicsNoHit = 520093696.0f;
const f32 kDefaultExtent = 76.8f;
const f32 kDefaultDrag = 0.0018392578f;
const f32 kEarthGravity = 2511.36f;

// Resets a contact to empty: zero vectors and scalars, surface SURFACE_CLEARED, no other body.
void CollisionPoint::Clear() {
  point = Zero();
  deepPoint = Zero();
  normal = Zero();
  depth = 0.0f;
  impactVelocity = 0.0f;
  surface = SURFACE_CLEARED;
  other = nullptr;
}

// Builds the same contact as seen from the other body: point and deepPoint swap, the normal flips,
// and other points back at first, while depth, surface and impact velocity carry over.
void CollisionPoint::SetMirror(const CollisionPoint& c, MassCenter* first) {
  other = first;
  point = c.deepPoint;
  deepPoint = c.point;
  depth = c.depth;
  surface = c.surface;
  impactVelocity = c.impactVelocity;
  normal = -c.normal;
}

// Default body is a cube of ±76.8 with mass 100, so BoundFromExtents gives a radius of about
// 76.8·√3 ≈ 133.0. Mass and extents must be set before ComputeInertia runs.
MassCenter::MassCenter() {
  m_aim.Identity();
  m_type = MC_TYPE_PLAIN;
  m_coordIndex = -1;
  m_owner = nullptr;
  m_parent = nullptr;
  m_ownGravity = kEarthGravity;
  m_flags = m_frameFlags = MC_DEFAULT_FLAGS;
  m_gravityDir = Vec(0.0f, -1.0f, 0.0f);
  // Matches the default mass 100 times kEarthGravity 2511.36.
  m_weight = 251136.02f;
  m_ground = nullptr;
  m_bodyContact.Clear();
  for (CollisionPoint& c : m_contacts) c.Clear();
  m_contactCount = m_bestContact = 0;
  m_momentum = m_velocity = m_angMomentum = m_angularVelocity = Zero();
  m_position = m_prevPosition = Zero();
  m_rotation.Identity();
  m_quat.SetRotmatrix(m_rotation);
  m_quat.Normalize();
  m_mass = 100.0f;
  m_axisNeg = Vec(-kDefaultExtent, -kDefaultExtent, -kDefaultExtent);
  m_axisPos = Vec(kDefaultExtent, kDefaultExtent, kDefaultExtent);
  BoundFromExtents();
  ComputeInertia();
  m_kDamping = m_kSpring = m_uKinetic = 10.0f;
  m_kElastic = 0.01f;
  m_kDrag = kDefaultDrag;
  m_extForce = m_extTorque = m_intForce = m_intTorque = m_force = m_torque = Zero();
}

// Unregisters from the current world and drops the debug pointer, so neither keeps a pointer to a
// destroyed body.
MassCenter::~MassCenter() {
  if (PhysicsWorld* world = PhysicsWorld::GetCurrent()) world->Forget(this);
  PhysicsWorking& w = GetPhysicsWorking();
  if (w.debugBody == this) w.debugBody = nullptr;
}

namespace {

bool Finite(f32 v) { return std::isfinite(v); }

// Three floats of a key, zero-extended when shorter; def when missing.
RVector ReadVector(RDb& store, const char* key, const char* section, const RVector& def) {
  const RDb::KeyRef k = store.GetKey(key, section);
  if (!k) return def;
  f32 v[3];
  RDb::ReadValue(k, v, sizeof v);
  return Vec(v[0], v[1], v[2]);
}

}  // namespace

// Returns nullptr for a missing section, Primitive 0, a non-body primitive, a non-finite or
// non-positive mass, any non-finite coefficient, or bad shape sizes, and logs each case except the
// first two. On success the caller owns the new body.
MassCenter* MassCenter::Load(RDb& store, const char* section, const char* label) {
  if (!section || !store.FindRecord(section)) return nullptr;
  if (!label) label = "";
  const u16 primitive = store.Get<u16, 8>("Primitive", section, 0);
  if (primitive == 0) return nullptr;  // no body here
  const u16 coord = store.Get<u16, 8>("Coord Idx", section, 0);
  const f32 mass = store.Get<f32, 2>("Mass", section, 100.0f);
  const f32 drag = store.Get<f32, 2>("kDrag", section, kDefaultDrag);
  const f32 damping = store.Get<f32, 2>("kDamping", section, 10.0f);
  const f32 spring = store.Get<f32, 2>("kSpring", section, 10.0f);
  const f32 kinetic = store.Get<f32, 2>("uKinetic", section, 10.0f);
  const f32 elastic = store.Get<f32, 2>("kElastic", section, 0.01f);
  // Valid primitives run from MC_TYPE_BOX to MC_TYPE_MESH; the message lists them as 2 to 5.
  if (primitive < MC_TYPE_BOX || primitive > MC_TYPE_MESH) {
    LogError(LOG_LEVELS, "%s: [%s] Primitive %u is not a body shape (2 box, 3 sphere, 4 cylinder, 5 mesh)", label,
             section, primitive);
    return nullptr;
  }
  if (!Finite(mass) || mass <= 0.0f) {
    LogError(LOG_LEVELS, "%s: [%s] Mass %g must be finite and above 0", label, section, static_cast<double>(mass));
    return nullptr;
  }
  if (!Finite(drag) || !Finite(damping) || !Finite(spring) || !Finite(kinetic) || !Finite(elastic)) {
    LogError(LOG_LEVELS, "%s: [%s] a coefficient is not finite", label, section);
    return nullptr;
  }
  MassCenter* body = nullptr;
  switch (primitive) {
    case MC_TYPE_BOX: {
      const RVector dn = Vec(-kDefaultExtent, -kDefaultExtent, -kDefaultExtent);
      const RVector neg = ReadVector(store, "axisNeg", section, dn);
      // Default pos is -dn, so a record without either key yields the ±76.8 cube.
      const RVector pos = ReadVector(store, "axisPos", section, -dn);
      // Signs are strict, so a zero extent on any axis is rejected and the origin stays strictly
      // inside the box.
      if (!IsFinite(neg) || !IsFinite(pos) || !(neg.x < 0 && neg.y < 0 && neg.z < 0) ||
          !(pos.x > 0 && pos.y > 0 && pos.z > 0)) {
        LogError(LOG_LEVELS, "%s: [%s] box extents must be finite, axisNeg below 0 and axisPos above 0", label,
                 section);
        return nullptr;
      }
      MassBox* box = new MassBox;
      box->FreeTriangles();
      box->SetExtents(neg, pos);
      body = box;
      break;
    }
    case MC_TYPE_SPHERE: {
      const f32 ray = store.Get<f32, 5>("ray", section, kDefaultExtent);
      if (!Finite(ray) || ray <= 0.0f) {
        LogError(LOG_LEVELS, "%s: [%s] sphere ray %g must be finite and above 0", label, section,
                 static_cast<double>(ray));
        return nullptr;
      }
      MassSphere* sphere = new MassSphere;
      sphere->SetRadiusField(ray);
      body = sphere;
      break;
    }
    case MC_TYPE_CYLINDER: {
      const f32 ray = store.Get<f32, 5>("ray", section, kDefaultExtent);
      const f32 half = store.Get<f32, 5>("semiHeight", section, kDefaultExtent);
      if (!Finite(ray) || !Finite(half) || ray <= 0.0f || half <= 0.0f) {
        LogError(LOG_LEVELS, "%s: [%s] cylinder ray %g and semiHeight %g must be finite and above 0", label, section,
                 static_cast<double>(ray), static_cast<double>(half));
        return nullptr;
      }
      MassCylinder* cylinder = new MassCylinder;
      cylinder->SetSizeFields(ray, half);
      body = cylinder;
      break;
    }
    default:
      // Mesh bodies get no size check here.
      body = new MassMesh;
      break;
  }
  // The u16 is narrowed to s16, so stored values above 32767 come out negative.
  body->m_coordIndex = static_cast<s16>(coord);
  body->m_mass = mass;
  body->m_kDamping = damping;
  body->m_kSpring = spring;
  body->m_uKinetic = kinetic;
  body->m_kElastic = elastic;
  body->m_kDrag = drag;
  return body;
}

// ---------------------------------------------------------------------------
// Extents and inertia

void MassCenter::BoundFromExtents() {
  // Per axis takes the larger magnitude of the two extents, so the radius reaches the farthest
  // corner from the origin. Example: neg (-10,-2,-3), pos (4,5,3) gives (10,5,3) and radius √134 ≈
  // 11.58.
  const RVector m = Vec(std::fmax(std::fabs(m_axisNeg.x), m_axisPos.x), std::fmax(std::fabs(m_axisNeg.y), m_axisPos.y),
                        std::fmax(std::fabs(m_axisNeg.z), m_axisPos.z));
  m_boundingRadius = Len(m);
}

void MassCenter::SetExtents(const RVector& neg, const RVector& pos) {
  m_axisNeg = neg;
  m_axisPos = pos;
}

// For each axis the expression reduces to -m·a·b/3, which is positive because a > 0 > b. For mass
// 100 and ±76.8, s = 196608 per axis and each inertia component is 393216. A zero-width axis gives
// s = 0, and a zero inertia component gives an inverse of 0 rather than infinity.
void MassCenter::ComputeInertia() {
  f32 s[3];
  for (int i = 0; i < 3; ++i) {
    const f32 a = Comp(m_axisPos, i), b = Comp(m_axisNeg, i);
    const f32 d = a - b;
    s[i] = d != 0.0f ? (m_mass / 3.0f) * (a * b * b - b * a * a) / d : 0.0f;
  }
  m_inertia = Vec(s[1] + s[2], s[2] + s[0], s[1] + s[0]);
  m_invInertia = Vec(m_inertia.x != 0.0f ? 1.0f / m_inertia.x : 0.0f, m_inertia.y != 0.0f ? 1.0f / m_inertia.y : 0.0f,
                     m_inertia.z != 0.0f ? 1.0f / m_inertia.z : 0.0f);
  // Uses the current m_rotation, so the world tensors match the pose at the time of the call.
  UpdateWorldInertia();
  m_centreOffset = (m_axisPos + m_axisNeg) * 0.5f;
  const RVector e = m_axisPos - m_axisNeg;
  // Each face area is the product of the other two edge lengths, divided by 65536.
  m_faceAreas = Vec(e.y * e.z / 65536.0f, e.x * e.z / 65536.0f, e.x * e.y / 65536.0f);
}

// Rotates both body-space diagonals into world tensors; it must follow any change to the rotation
// or the inertia.
void MassCenter::UpdateWorldInertia() {
  WorldTensor(m_worldInertia, m_rotation, m_inertia);
  WorldTensor(m_worldInvInertia, m_rotation, m_invInertia);
}

// ---------------------------------------------------------------------------
// Base forms of the per-class operations

void MassCenter::RefreshShape(int, int) {}
void MassCenter::Draw(const f32*, u32) {}
int MassCenter::CollideSphere(MassCenter*) { return 0; }
int MassCenter::CollideBox(MassCenter*) { return 0; }
int MassCenter::CollideCylinder(MassCenter*) { return 0; }
int MassCenter::CollideCarBody(MassCenter*) { return 0; }
int MassCenter::CollideCarPart(MassCenter*) { return 0; }
int MassCenter::BindShape(const ShapeSource&) { return 0; }
int MassCenter::FitScale(const f32*) { return 0; }
int MassCenter::TestTriangle(const RPolyColl&, CollisionPoint&) const { return 0; }

// ---------------------------------------------------------------------------
// Placement

int MassCenter::AttachMesh(const ShapeSource& source) {
  // Non-mesh bodies report 1 without binding; mesh bodies return whatever BindShape gives, and the
  // base BindShape gives 0.
  return m_type == MC_TYPE_MESH ? BindShape(source) : 1;
}

// The matrix is orthonormalised first; the quaternion and world inertia are then derived from it,
// keeping all three in step.
void MassCenter::SetRotation(const Rotmatrix& r) {
  m_rotation.SetOrthonormal(r);
  m_quat.SetRotmatrix(m_rotation);
  m_quat.Normalize();
  UpdateWorldInertia();
}

// Acts as a teleport: setting prev to the new position implies no movement, the ground link is
// dropped and all motion is cleared. The rotation is set before RefreshShape so the shape uses the
// new orientation.
void MassCenter::SetTransform(const RPivot& pivot) {
  m_position = m_prevPosition = Vec(pivot.world.t[0], pivot.world.t[1], pivot.world.t[2]);
  m_ground = nullptr;
  SetRotation(pivot.world);
  RefreshShape(0, 0);
  ClearMotion();
}

// Only active bodies follow; the old position is kept in m_prevPosition so the step between frames
// is recorded.
void MassCenter::FollowTransform(const RMatrix& world) {
  if (!(m_flags & MC_ACTIVE)) return;
  m_prevPosition = m_position;
  m_position = Vec(world.t[0], world.t[1], world.t[2]);
  SetRotation(world);
  RefreshShape(1, 1);
}

// Unlike FollowTransform, this does not check MC_ACTIVE.
void MassCenter::FollowOwner() {
  if (!m_owner) return;
  m_prevPosition = m_position;
  m_position = Vec(m_owner->world.t[0], m_owner->world.t[1], m_owner->world.t[2]);
  SetRotation(m_owner->world);
  RefreshShape(0, 1);
}

// Parts of a compound and unowned bodies are skipped. The world matrix is m_rotation with column c
// scaled by the owner's scale component c.
void MassCenter::WriteBack() {
  if (!m_owner || m_parent) return;
  RPivot& o = *m_owner;
  o.transform.position = m_position;
  o.world.t[0] = m_position.x;
  o.world.t[1] = m_position.y;
  o.world.t[2] = m_position.z;
  o.transform.rotation = m_quat;
  const f32 s[3] = {o.transform.scale.x, o.transform.scale.y, o.transform.scale.z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) o.world.m[3 * r + c] = m_rotation.m[3 * r + c] * s[c];
  o.flags = static_cast<u16>((o.flags & ~0x3u) | 0x21u);
}

void MassCenter::ClearMotion() {
  m_momentum = m_velocity = m_angMomentum = m_angularVelocity = Zero();
  m_extForce = m_extTorque = m_intForce = m_intTorque = m_force = m_torque = Zero();
  RefreshShape(1, 1);
}

// Reports the other body's owner only when this frame's flags show a body touch.
RPivot* MassCenter::GetHitOwner() const {
  if (!(m_frameFlags & MC_BODY_TOUCH)) return nullptr;
  const MassCenter* other = m_bodyContact.other;
  return other ? other->m_owner : nullptr;
}

// ---------------------------------------------------------------------------
// Parameters

void MassCenter::SetCoefficients(f32 damping, f32 spring, f32 kinetic, f32 elastic) {
  m_kDamping = damping;
  m_kSpring = spring;
  m_uKinetic = kinetic;
  m_kElastic = elastic;
}

void MassCenter::GetCoefficients(f32 out[4]) const {
  out[0] = m_kDamping;
  out[1] = m_kSpring;
  out[2] = m_uKinetic;
  out[3] = m_kElastic;
}

void MassCenter::CopyCoefficients(const MassCenter& other) {
  m_kDamping = other.m_kDamping;
  m_kSpring = other.m_kSpring;
  m_uKinetic = other.m_uKinetic;
  m_kElastic = other.m_kElastic;
}

void MassCenter::SetDrag(f32 value, bool scaled) { m_kDrag = scaled ? value * 0.0025195312f : value; }

// With recompute false, inertia keeps the old mass until ComputeInertia is called.
void MassCenter::SetMass(f32 mass, bool recompute) {
  m_mass = mass;
  if (recompute) ComputeInertia();
}

// Unlike SetTransform, this keeps velocity, momentum and rotation.
void MassCenter::SetPosition(const RVector& p) {
  m_position = m_prevPosition = p;
  m_ground = nullptr;
}

// Momentum is kept equal to mass times velocity; for example, mass 100 and v (1,0,0) give
// (100,0,0).
void MassCenter::SetVelocity(const RVector& v) {
  m_velocity = v;
  m_momentum = v * m_mass;
}

// Takes the box centre in x and z and the lowest y in body space, then rotates and shifts it to
// world space.
void MassCenter::GetFootPoint(RVector& out) const {
  out = ToWorld(Vec(m_centreOffset.x, m_axisNeg.y, m_centreOffset.z), m_rotation) + m_position;
}

void MassCenter::SetExternalForceAtPoint(const RVector& r, const RVector& f) {
  SetExternalForceAtOffset(r - m_position, f);
}

void MassCenter::AddExternalForceAtPoint(const RVector& r, const RVector& f) {
  AddExternalForceAtOffset(r - m_position, f);
}

// Replaces both force and torque. Torque is Cross(f, o), the same operand order PointVelocity uses
// with ω.
void MassCenter::SetExternalForceAtOffset(const RVector& o, const RVector& f) {
  m_extForce = f;
  m_extTorque = Cross(f, o);
}

void MassCenter::AddExternalForceAtOffset(const RVector& o, const RVector& f) {
  m_extForce += f;
  m_extTorque += Cross(f, o);
}

void MassCenter::AddForceAtPoint(const RVector& r, const RVector& f) { AddForceAtOffset(r - m_position, f); }

// Adds straight to the totals; Totals overwrites m_force and m_torque, so anything added here
// before Totals is lost.
void MassCenter::AddForceAtOffset(const RVector& o, const RVector& f) {
  m_force += f;
  m_torque += Cross(f, o);
}

// Only the moment of f is applied; no linear force is added.
void MassCenter::AddTorqueAtPoint(const RVector& r, const RVector& f) { m_torque += Cross(f, r - m_position); }

void MassCenter::AddTorqueAtOffset(const RVector& o, const RVector& f) { m_torque += Cross(f, o); }

// k selects a row of the rotation matrix as the direction; any k outside 0..2 is ignored.
void MassCenter::AddExternalForceAlong(f32 s, int k) {
  if (k >= 0 && k <= 2) m_extForce += Row(m_rotation, k) * s;
}

void MassCenter::SetExternalForceAlong(f32 s, int k) {
  if (k >= 0 && k <= 2) m_extForce = Row(m_rotation, k) * s;
}

void MassCenter::AddExternalTorqueAbout(f32 s, int k) {
  if (k >= 0 && k <= 2) m_extTorque += Row(m_rotation, k) * s;
}

void MassCenter::SetExternalTorqueAbout(f32 s, int k) {
  if (k >= 0 && k <= 2) m_extTorque = Row(m_rotation, k) * s;
}

// v is given in body axes and rotated to world space before it is added.
void MassCenter::AddExternalForceBody(const RVector& v) { m_extForce += ToWorld(v, m_rotation); }

void MassCenter::AddExternalTorqueBody(const RVector& v) { m_extTorque += ToWorld(v, m_rotation); }

void MassCenter::ClearExternal() { m_extForce = m_extTorque = Zero(); }
void MassCenter::ClearInternal() { m_intForce = m_intTorque = Zero(); }
void MassCenter::ClearTotals() { m_force = m_torque = Zero(); }
void MassCenter::ClearLinear() { m_momentum = m_velocity = Zero(); }
void MassCenter::ClearAngular() { m_angMomentum = m_angularVelocity = Zero(); }

void MassCenter::Translate(const RVector& v, f32 s) { m_position += v * s; }

// Rebuilds the totals from external plus internal parts, discarding whatever they held.
void MassCenter::Totals() {
  m_force = m_extForce + m_intForce;
  m_torque = m_extTorque + m_intTorque;
}

RVector MassCenter::PointVelocity(const RVector& p) const {
  // A part of a compound moves with the compound.
  if (m_parent) return m_parent->PointVelocity(p);
  // Rigid-body point velocity: linear velocity plus the lever arm crossed with angular velocity.
  return m_velocity + Cross(p - m_position, m_angularVelocity);
}

RVector MassCenter::OffsetVelocity(const RVector& o) const {
  // The offset is turned into a world point using this part's own position, then handed to the
  // parent.
  if (m_parent) return m_parent->PointVelocity(m_position + o);
  return m_velocity + Cross(o, m_angularVelocity);
}

void MassCenter::MarkShapeReady(bool force) {
  // Ready is set when the body is neither dynamic nor linked, or when forced; otherwise the flag
  // is cleared.
  SetFlag(MC_SHAPE_READY, !(m_flags & (MC_DYNAMIC | MC_LINKED)) || force);
}

bool MassCenter::IsTouchingGround() const {
  // When the frame flags allow terrain penetration, any current contact with surface 2 counts as
  // ground; otherwise the stored MC_TOUCH_GROUND flag decides.
  if (m_frameFlags & MC_TERRAIN_PENETRATE)
    for (int i = 0; i < m_contactCount; ++i)
      if (m_contacts[i].surface == 2) return true;
  return (m_flags & MC_TOUCH_GROUND) != 0;
}

/*
 * Compound bodies pass their pose down to their part bodies and answer every test through them. A
 * part is placed (PlacePart) before it is asked anything. Triangle, body and terrain tests keep
 * the part contact that is fastest into the surface and at least as deep as the best so far, and
 * copy it into the compound's own records. BuildCompound sums the part masses and extents before
 * inertia is derived.
 */
#include "engine/physics/MassCompound.h"

#include <cmath>

#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"

using namespace physmath;

MassCompound::MassCompound() { m_type = MC_TYPE_COMPOUND; }

MassCompound::~MassCompound() { ClearParts(); }

void MassCompound::AddPart(const MassConstraint& part) {
  m_parts.push_back(part);
  // A null body is stored as it is; every loop below skips it.
  if (part.body) part.body->m_parent = this;
}

void MassCompound::AddPartKeepParent(const MassConstraint& part) { m_parts.push_back(part); }

void MassCompound::ClearParts() {
  std::vector<MassConstraint> parts;
  // The list is emptied before any part is deleted, so m_parts never holds a pointer to a deleted
  // body.
  parts.swap(m_parts);
  for (MassConstraint& p : parts) delete p.body;
}

void MassCompound::PlacePart(MassConstraint& part, int keepPrevious) {
  MassCenter* b = part.body;
  if (!b) return;
  // The old position is saved first, so the part's previous-position front tests follow the
  // compound's move.
  if (keepPrevious) b->m_prevPosition = b->m_position;
  b->m_position = ToWorld(part.offset, m_rotation) + m_position;
  RQuat q;
  RQuat::Mul(q, part.rotation, m_quat);
  q.Normalize();
  b->m_quat = q;
  q.ToRotmatrix(b->m_rotation);
  b->UpdateWorldInertia();
}

void MassCompound::RefreshShape(int, int keepPrevious) {
  for (MassConstraint& p : m_parts) {
    if (!p.body) continue;
    PlacePart(p, keepPrevious);
    p.body->RefreshShape(1, 0);
  }
}

void MassCenter::BuildCompound() {
  if (m_type != MC_TYPE_COMPOUND && m_type != MC_TYPE_CAR) return;
  MassCompound& c = static_cast<MassCompound&>(*this);
  // Extents start from their current values and m_mass is not reset here, so each call grows the
  // extents and adds the parts' masses again.
  RVector lo = m_axisNeg, hi = m_axisPos;
  for (s32 i = 0; i < c.GetPartCount(); ++i) {
    MassConstraint& p = c.Part(i);
    if (!p.body) continue;
    c.PlacePart(p, 0);
    p.body->RefreshShape(1, 0);
    m_mass += p.body->m_mass;
    Rotmatrix r;
    p.rotation.ToRotmatrix(r);
    const RVector& n = p.body->m_axisNeg;
    const RVector& x = p.body->m_axisPos;
    for (int k = 0; k < 8; ++k) {
      // Bits 0, 1 and 2 of k choose the positive extent on x, y and z: k = 5 gives (pos.x, neg.y,
      // pos.z).
      const RVector corner = Vec(k & 1 ? x.x : n.x, k & 2 ? x.y : n.y, k & 4 ? x.z : n.z);
      // Only the part's relative rotation is used, so the corners stay in the compound's own
      // frame, like its extents.
      const RVector at = ToWorld(corner, r) + p.offset;
      lo = Vec(std::fmin(lo.x, at.x), std::fmin(lo.y, at.y), std::fmin(lo.z, at.z));
      hi = Vec(std::fmax(hi.x, at.x), std::fmax(hi.y, at.y), std::fmax(hi.z, at.z));
    }
  }
  SetExtents(lo, hi);
  BoundFromExtents();
  ComputeInertia();
}

void MassCompound::Draw(const f32* scale, u32 colour) {
  for (MassConstraint& p : m_parts)
    if (p.body) p.body->Draw(scale, colour);
}

int MassCompound::TestTriangle(const RPolyColl& tri, CollisionPoint& out) const {
  CollisionPoint scratch;
  f32 best = kPhysicsNoHit, bestDepth = -kPhysicsNoHit;
  bool hit = false;
  for (const MassConstraint& p : m_parts) {
    if (!p.body) continue;
    scratch.Clear();
    if (!p.body->TestTriangle(tri, scratch)) continue;
    const f32 vn = Dot(tri.normal, PointVelocity(scratch.deepPoint));
    // Both conditions must hold: a part with vn -5 and depth 2 beats a later part with vn -8 and
    // depth 1, which is faster but shallower.
    if (vn <= best && bestDepth <= scratch.depth) {
      best = vn;
      bestDepth = scratch.depth;
      out = scratch;
      out.impactVelocity = vn;
      hit = true;
    }
  }
  return hit ? 1 : 0;
}

int MassCompound::CollideParts(MassCenter* other, int slot) {
  // bestDepth starts at 0, so a best contact of depth exactly 0 is reported as no contact.
  f32 best = kPhysicsNoHit, bestDepth = 0.0f;
  CollisionPoint taken;
  taken.Clear();
  for (MassConstraint& p : m_parts) {
    MassCenter* b = p.body;
    if (!b) continue;
    int hit = 0;
    switch (slot) {
      case MC_TYPE_SPHERE: hit = b->CollideSphere(other); break;
      case MC_TYPE_BOX: hit = b->CollideBox(other); break;
      case MC_TYPE_CYLINDER: hit = b->CollideCylinder(other); break;
      default: hit = b->CollideCarBody(other); break;
    }
    if (!hit) continue;
    CollisionPoint& c = b->m_bodyContact;
    const f32 vn = Dot(c.normal, PointVelocity(c.deepPoint));
    c.impactVelocity = vn;
    if (vn <= best && bestDepth <= c.depth) {
      best = vn;
      bestDepth = c.depth;
      taken = c;
    }
  }
  if (bestDepth == 0.0f) return 0;
  m_bodyContact = taken;
  m_bodyContact.other = other;
  // Mirroring after the loop makes the other body's record match the chosen part, not the last
  // part tested.
  other->m_bodyContact.SetMirror(m_bodyContact, this);
  MarkBodyContact(other, best);
  return 1;
}

int MassCompound::CollideSphere(MassCenter* other) { return CollideParts(other, MC_TYPE_SPHERE); }
int MassCompound::CollideBox(MassCenter* other) { return CollideParts(other, MC_TYPE_BOX); }
int MassCompound::CollideCylinder(MassCenter* other) { return CollideParts(other, MC_TYPE_CYLINDER); }
int MassCompound::CollideCarBody(MassCenter* other) { return CollideParts(other, MC_TYPE_COMPOUND); }
// Roles are swapped: the other body runs its car-body test against this compound.
int MassCompound::CollideCarPart(MassCenter* other) { return other->CollideCarBody(this); }

int MassCompound::CollideTerrain(const RTerrain* terrain) {
  if (!terrain) return 0;
  int k = 0;
  f32 bestVn = kPhysicsNoHit, bestDepth = -kPhysicsNoHit;
  s32 bestIndex = 0;
  bool materialHit = false;
  for (MassConstraint& p : m_parts) {
    MassCenter* b = p.body;
    if (!b || k >= 5) continue;
    // The part's class bits are cleared first, so only this test's bits are copied up; the
    // compound's own bits are only ever added to here.
    b->m_flags &= ~static_cast<u32>(MC_TOUCHED_GROUND_CLASS | MC_TOUCHED_OTHER_CLASS);
    if (!b->CollideTerrain(terrain)) continue;
    m_flags |= b->m_flags & (MC_TOUCHED_GROUND_CLASS | MC_TOUCHED_OTHER_CLASS);
    for (int i = 0; i < b->m_contactCount && k < 5; ++i) {
      const CollisionPoint& c = b->m_contacts[i];
      m_contacts[k] = c;
      m_contacts[k].other = this;
      if (c.impactVelocity <= bestVn && bestDepth <= c.depth) {
        bestVn = c.impactVelocity;
        bestDepth = c.depth;
        bestIndex = k;
      }
      materialHit |= (c.surface & 0xFF0) != 0;
      ++k;
    }
  }
  return FinishTerrain(k, bestVn, bestIndex, materialHit);
}

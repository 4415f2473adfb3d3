// Contact tests of the bodies: shapes against collision triangles, the
// terrain contact, the push out of the terrain, and the body pair tests.
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassMesh.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"

using namespace physmath;

// ---------------------------------------------------------------------------
// Shapes against one triangle

int SphereTriangle(const RVector& c, f32 r, const RPolyColl& tri, CollisionPoint& out) {
  // d is the centre's signed distance above the plane and pen how far the sphere's surface is past
  // it: r = 50 and d = 20 give pen = -30, a sphere 30 units into the plane, kept while 30 is
  // within maxDepth.
  const RVector& n = tri.normal;
  const f32 d = Dot(n, c - tri.A);
  const f32 pen = d - r;
  if (pen > 0.0f || pen < -GetPhysicsWorking().maxDepth) return 0;
  // Edge normals point out of the triangle, so s0..s2 are the centre's distances outside each
  // edge; edge 2 does not pass through A, hence B.
  const f32 s0 = Dot(tri.edgeNormal[0], c - tri.A);
  const f32 s1 = Dot(tri.edgeNormal[1], c - tri.A);
  const f32 s2 = Dot(tri.edgeNormal[2], c - tri.B);
  // A centre right above a shared edge (s = 0) counts as inside the face:
  // otherwise neither the face nor an edge of either triangle would hold it.
  if (s0 <= 0.0f && s1 <= 0.0f && s2 <= 0.0f) {
    // Face contact: point is the centre dropped onto the plane, deepPoint the sphere's lowest
    // point along -n.
    out.point = c - n * d;
    out.deepPoint = c - n * r;
    out.depth = std::fmax(-pen, 0.0f);
  } else {
    // rr is the squared radius of the circle the plane cuts from the sphere; when d < -r it is
    // negative and no edge can qualify.
    const f32 rr = r * r - d * d;
    struct Edge {
      f32 s;
      const RVector* dir;
      const RVector* en;
      const RVector* first;
      const RVector* second;
    };
    const Edge edges[3] = {{s0, &tri.edge[0], &tri.edgeNormal[0], &tri.B, &tri.A},
                           {s1, &tri.edge[1], &tri.edgeNormal[1], &tri.A, &tri.C},
                           {s2, &tri.edge[2], &tri.edgeNormal[2], &tri.C, &tri.B}};
    bool found = false;
    for (const Edge& e : edges) {
      // An edge counts only when the centre is outside it and closer to its line than the cut
      // circle's radius.
      if (!(e.s > 0.0f && e.s * e.s < rr)) continue;
      // e1 and e2 measure the centre along the edge from each end; opposite signs put its foot
      // between the two ends.
      const f32 e1 = Dot(*e.dir, c - *e.first);
      const f32 e2 = Dot(*e.dir, c - *e.second);
      const RVector onLine = c - *e.en * e.s;
      if (e1 * e2 < 0.0f) {
        // Along the edge, h is how far the sphere reaches below onLine: r = 10, s = 6 and d = 2
        // give h = 8 and a depth of 6 below the plane.
        const f32 h = std::sqrt(r * r - e.s * e.s);
        out.point = onLine - n * d;
        out.deepPoint = onLine - n * h;
        out.depth = std::fmax(h - d, 0.0f);
        found = true;
      } else if ((e1 < 0.0f && e1 * e1 + e.s * e.s < rr) || (e2 > 0.0f && e2 * e2 + e.s * e.s < rr)) {
        const f32 ev = e1 < 0.0f && e1 * e1 + e.s * e.s < rr ? e1 : e2;
        const RVector corner = onLine - *e.dir * ev;
        const f32 h = std::sqrt(r * r - e.s * e.s - ev * ev);
        out.point = corner - n * d;
        out.deepPoint = corner - n * h;
        out.depth = std::fmax(h - d, 0.0f);
        found = true;
      }
      // Edges are tried in the order 0, 1, 2, and the first that yields a contact is kept.
      if (found) break;
    }
    if (!found) return 0;
  }
  // Edge and vertex contacts still take the face normal.
  out.normal = n;
  out.surface = tri.material;
  return 1;
}

int MassSphere::TestTriangle(const RPolyColl& tri, CollisionPoint& c) const {
  return SphereTriangle(m_position, m_boundingRadius, tri, c);
}

namespace {

struct Pt2 {
  f32 x, z;
};

// Nearest point of segment [a, b] to the origin (XZ).
Pt2 NearestToAxis(const Pt2& a, const Pt2& b) {
  const f32 dx = b.x - a.x, dz = b.z - a.z;
  const f32 len = std::sqrt(dx * dx + dz * dz);
  if (len < 1e-7f) return a;
  const f32 ux = dx / len, uz = dz / len;
  // t is the origin's projection onto the segment from a; clamping it to [0, len] keeps the result
  // on the segment.
  const f32 t = ux * -a.x + uz * -a.z;
  if (t <= 0.0f) return a;
  if (t >= len) return b;
  return Pt2{a.x + ux * t, a.z + uz * t};
}

}  // namespace

int MassCylinder::TestTriangle(const RPolyColl& tri, CollisionPoint& out) const {
  const RVector& c = m_position;
  // The bounding sphere against the plane rejects the triangle first, as for a sphere.
  const f32 pen = Dot(tri.normal, c - tri.A) - m_boundingRadius;
  if (pen > 0.0f || pen < -GetPhysicsWorking().maxDepth) return 0;
  const RVector v[3] = {ToBody(tri.A - c, m_rotation), ToBody(tri.B - c, m_rotation), ToBody(tri.C - c, m_rotation)};
  Pt2 pts[8];
  int n = 0;
  const f32 h = m_halfHeight;
  for (int e = 0; e < 3; ++e) {
    const RVector& a = v[e];
    const RVector& b = v[(e + 1) % 3];
    for (f32 plane : {h, -h}) {
      // Each edge that strictly crosses a cap plane gives an XZ point: three edges times two caps
      // make at most six, which leaves room in pts for the wrap-around copy.
      if ((a.y - plane) * (b.y - plane) < 0.0f) {
        const f32 t = (plane - a.y) / (b.y - a.y);
        pts[n++] = Pt2{a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t};
      }
    }
  }
  // Only when no edge crosses a cap are the vertices strictly between the caps used.
  if (n == 0)
    for (int i = 0; i < 3; ++i)
      if (v[i].y > -h && v[i].y < h) pts[n++] = Pt2{v[i].x, v[i].z};
  if (n == 0) return 0;
  // Closing the outline lets segment i run to pts[i + 1]; with one point, the only segment is that
  // point.
  pts[n] = pts[0];
  Pt2 best = pts[0];
  f32 bestDist = kPhysicsNoHit;
  for (int i = 0; i < n; ++i) {
    const Pt2 q = NearestToAxis(pts[i], pts[i + 1]);
    const f32 dist = std::sqrt(q.x * q.x + q.z * q.z);
    if (dist < bestDist) {
      bestDist = dist;
      best = q;
    }
  }
  // The nearest outline point must lie strictly inside the radius: radius 40 and distance 25 give
  // depth 15, measured sideways from the axis.
  if (!(bestDist < m_radius)) return 0;
  const RVector point = ToWorld(Vec(best.x, 0.0f, best.z), m_rotation) + c;
  const RVector u = Normalized(c - point);
  out.point = point;
  out.deepPoint = c - u * m_radius;
  out.depth = m_radius - bestDist;
  // The normal is the triangle's, though the depth was measured across the axis.
  out.normal = tri.normal;
  out.surface = tri.material;
  return 1;
}

int MassBox::TestTriangle(const RPolyColl& tri, CollisionPoint& out) const {
  const RVector& c = m_position;
  const f32 pen = Dot(tri.normal, c - tri.A) - m_boundingRadius;
  if (pen > 0.0f || pen < -GetPhysicsWorking().maxDepth) return 0;
  // The triangle and the extents are both in body space around the centre, so the box is the
  // axis-aligned box lo..hi.
  const RVector v[3] = {ToBody(tri.A - c, m_rotation), ToBody(tri.B - c, m_rotation), ToBody(tri.C - c, m_rotation)};
  const RVector& lo = m_axisNeg;
  const RVector& hi = m_axisPos;
  // The triangle's own box must overlap the box on each body axis; a gap on any axis means no
  // contact.
  for (int i = 0; i < 3; ++i) {
    const f32 mn = std::fmin(Comp(v[0], i), std::fmin(Comp(v[1], i), Comp(v[2], i)));
    const f32 mx = std::fmax(Comp(v[0], i), std::fmax(Comp(v[1], i), Comp(v[2], i)));
    if (mn > Comp(hi, i) || mx < Comp(lo, i)) return 0;
  }
  const RVector n = ToBody(tri.normal, m_rotation);
  const RVector en[3] = {ToBody(tri.edgeNormal[0], m_rotation), ToBody(tri.edgeNormal[1], m_rotation),
                         ToBody(tri.edgeNormal[2], m_rotation)};
  // Candidates as found; the deepest decides, and candidates as deep as it
  // (within a unit) share the contact: a box lying flat on a triangle gets
  // one contact under the middle of what rests on it, not under one corner.
  struct Candidate {
    RVector point, deep;
    f32 depth;
  };
  // Room for 8 corners, 3 vertices and 18 edge crossings (3 edges, 3 axes, 2 faces); take ignores
  // any beyond that.
  Candidate cands[8 + 3 + 18];
  int nc = 0;
  auto take = [&](const RVector& point, const RVector& deep, f32 depth) {
    if (nc < static_cast<int>(sizeof cands / sizeof cands[0])) cands[nc++] = Candidate{point, deep, depth};
  };
  // Box corners below the plane and inside the edge planes.
  for (int k = 0; k < 8; ++k) {
    const RVector corner = Vec(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
    const f32 d = Dot(n, corner - v[0]);
    if (!(d < 0.0f)) continue;
    // The corner must also lie inside every edge plane; edge 2 is measured from v[1] because it
    // runs through B.
    if (Dot(en[0], corner - v[0]) > 0.0f || Dot(en[1], corner - v[0]) > 0.0f || Dot(en[2], corner - v[1]) > 0.0f)
      continue;
    take(corner - n * d, corner, -d);
  }
  // How far the box reaches below a point inside it, along -n.
  auto reach = [&](const RVector& p) {
    // Gives the smallest step along -n that reaches a face of the box: n = (0, 1, 0), p.y = -3 and
    // lo.y = -10 give 7.
    f32 t = kPhysicsNoHit;
    for (int i = 0; i < 3; ++i) {
      const f32 dir = -Comp(n, i);
      if (dir > 0.0f) t = std::fmin(t, (Comp(hi, i) - Comp(p, i)) / dir);
      if (dir < 0.0f) t = std::fmin(t, (Comp(lo, i) - Comp(p, i)) / dir);
    }
    return std::fmax(t, 0.0f);
  };
  auto inside = [&](const RVector& p, int skip) {
    for (int i = 0; i < 3; ++i)
      if (i != skip && (Comp(p, i) < Comp(lo, i) || Comp(p, i) > Comp(hi, i))) return false;
    return true;
  };
  // Triangle vertices inside the box.
  for (int k = 0; k < 3; ++k) {
    if (!inside(v[k], -1)) continue;
    const f32 t = reach(v[k]);
    take(v[k], v[k] - n * t, t);
  }
  // Triangle edges crossing the box faces.
  for (int e = 0; e < 3; ++e) {
    const RVector& a = v[e];
    const RVector& b = v[(e + 1) % 3];
    for (int i = 0; i < 3; ++i) {
      for (f32 bound : {Comp(lo, i), Comp(hi, i)}) {
        const f32 da = Comp(a, i) - bound, db = Comp(b, i) - bound;
        if (!(da * db < 0.0f)) continue;
        const RVector x = a + (b - a) * (da / (da - db));
        if (!inside(x, i)) continue;
        const f32 t = reach(x);
        take(x, x - n * t, t);
      }
    }
  }
  if (nc == 0) return 0;
  f32 bestDepth = cands[0].depth;
  for (int i = 1; i < nc; ++i) bestDepth = std::fmax(bestDepth, cands[i].depth);
  RVector point = Zero(), deep = Zero();
  int shared = 0;
  // Every candidate within one unit of the deepest is averaged: depths 5, 5, 4.5 and 3.8 average
  // the first three; the deepest always qualifies, so shared is at least 1.
  for (int i = 0; i < nc; ++i) {
    if (cands[i].depth < bestDepth - 1.0f) continue;
    point += cands[i].point;
    deep += cands[i].deep;
    ++shared;
  }
  const f32 k = 1.0f / static_cast<f32>(shared);
  out.point = ToWorld(point * k, m_rotation) + c;
  out.deepPoint = ToWorld(deep * k, m_rotation) + c;
  out.depth = bestDepth;
  out.normal = tri.normal;
  out.surface = tri.material;
  return 1;
}

// ---------------------------------------------------------------------------
// Terrain contact

bool MassCenter::InFront(const RPolyColl& tri, const RVector& previous, bool strict) const {
  const f32 d = Dot(tri.normal, previous - tri.A);
  return strict ? d > 0.0f : d >= 0.0f;
}

int MassCenter::FinishTerrain(int k, f32 bestVn, s32 bestIndex, bool materialHit) {
  // No contact marks the body in the air; ON_TERRAIN follows whether any contact's surface has a
  // bit in 0xFF0.
  SetFlag(MC_IN_AIR, k == 0);
  SetFlag(MC_ON_TERRAIN, materialHit);
  // With no contact, the count and best index keep their old values, so only the return value
  // tells whether this test found anything.
  if (k == 0) {
    m_flags &= ~static_cast<u32>(MC_TERRAIN_COLLIDE | MC_TERRAIN_PENETRATE);
    return 0;
  }
  // A contact approaching at impactThreshold or faster is a collision; one with vn at or below 0
  // is a penetration.
  SetFlag(MC_TERRAIN_COLLIDE, bestVn <= -GetPhysicsWorking().impactThreshold);
  SetFlag(MC_TERRAIN_PENETRATE, bestVn <= 0.0f);
  m_contactCount = static_cast<u8>(k);
  m_bestContact = static_cast<u8>(bestIndex);
  return 1;
}

namespace {

bool Reaches(const RVector& c, f32 r, const RPolyColl& t) {
  const f32 lo[3] = {c.x - r, c.y - r, c.z - r}, hi[3] = {c.x + r, c.y + r, c.z + r};
  const f32* v[3] = {&t.A.x, &t.B.x, &t.C.x};
  for (int i = 0; i < 3; ++i) {
    if (v[0][i] < lo[i] && v[1][i] < lo[i] && v[2][i] < lo[i]) return false;
    if (v[0][i] > hi[i] && v[1][i] > hi[i] && v[2][i] > hi[i]) return false;
  }
  return true;
}

// The terrain contact over any sequence of triangles (tri(i) for i < count).
template <class Get>
int GatherContacts(MassCenter& body, CollisionPoint* records, s32 count, s32 maxContacts, Get tri, int& k,
                   f32& bestVn, s32& bestIndex, bool& materialHit, u32& touched) {
  f32 bestDepth = -kPhysicsNoHit;
  const RVector& c = body.GetPosition();
  const f32 r = body.GetBoundingRadius();
  // Filling stops at maxContacts; records[k] is written in place, and a failed or separating test
  // leaves slot k to the next triangle.
  for (s32 i = 0; i < count && k < maxContacts; ++i) {
    const RPolyColl* t = tri(i);
    if (!t) continue;
    // Every shape lies inside its bounding sphere: a triangle whose box is
    // farther on some axis cannot touch it (the shape tests would say so too).
    if (!Reaches(c, r, *t)) continue;
    // Triangles the body was not strictly in front of at its previous position are skipped, so one
    // it has already passed does not push it back.
    if (!(Dot(t->normal, body.GetPrevPosition() - t->A) > 0.0f)) continue;
    CollisionPoint& c = records[k];
    if (!body.TestTriangle(*t, c)) continue;
    c.other = &body;
    const f32 vn = Dot(t->normal, body.PointVelocity(c.deepPoint));
    if (vn > 0.0f) continue;
    c.impactVelocity = vn;
    // The best contact is the fastest into the surface that is at least as deep as the best so
    // far; bestDepth is local, so it restarts with each call.
    if (vn <= bestVn && bestDepth <= c.depth) {
      bestIndex = k;
      bestVn = vn;
      bestDepth = c.depth;
    }
    const bool m = (t->material & 0xFF0) != 0;
    materialHit |= m;
    touched |= m ? MC_TOUCHED_GROUND_CLASS : MC_TOUCHED_OTHER_CLASS;
    ++k;
  }
  return k;
}

}  // namespace

int MassCenter::CollideTriangles(const RPolyColl* const* triangles, s32 count, s32 maxContacts) {
  int k = 0;
  f32 bestVn = kPhysicsNoHit;
  s32 bestIndex = 0;
  bool materialHit = false;
  u32 touched = 0;
  if (maxContacts > 5) maxContacts = 5;
  GatherContacts(*this, m_contacts, count, maxContacts, [triangles](s32 i) { return triangles[i]; }, k, bestVn,
                 bestIndex, materialHit, touched);
  // Touched bits are only added here; the compound clears its parts' bits before each of their
  // tests.
  m_flags |= touched;
  return FinishTerrain(k, bestVn, bestIndex, materialHit);
}

int MassCenter::CollideTerrain(const RTerrain* terrain) {
  if (!terrain) return 0;
  const s16* list = nullptr;
  u32 count = 0;
  // The cell around the position gives the triangle array and an index list; without either, k
  // stays 0 and the body counts as in the air.
  const RPolyColl* triangles = terrain->GetCell(m_position, &list, &count);
  int k = 0;
  f32 bestVn = kPhysicsNoHit;
  s32 bestIndex = 0;
  bool materialHit = false;
  u32 touched = 0;
  if (triangles && list) {
    const s32 n = terrain->GetTriangleCount();
    GatherContacts(*this, m_contacts, static_cast<s32>(count), 5,
                   [&](s32 i) -> const RPolyColl* {
                     const s32 index = list[i];
                     return index >= 0 && index < n ? &triangles[index] : nullptr;
                   },
                   k, bestVn, bestIndex, materialHit, touched);
  }
  m_flags |= touched;
  return FinishTerrain(k, bestVn, bestIndex, materialHit);
}

void MassCenter::ResolvePenetration() {
  // Pushes the body out along the best contact's normal by its depth, then by the deepest contact
  // on a different surface word, so a floor and a wall met together are both left; contacts that
  // share the best one's surface are never added.
  const CollisionPoint& best = m_contacts[m_bestContact];
  m_position += best.normal * best.depth;
  f32 deepest = 0.0f;
  int second = -1;
  for (int i = 0; i < m_contactCount; ++i) {
    const CollisionPoint& c = m_contacts[i];
    if (c.surface == best.surface || !(c.depth > deepest)) continue;
    deepest = c.depth;
    second = i;
  }
  if (second >= 0) m_position += m_contacts[second].normal * m_contacts[second].depth;
}

int MassCenter::CollideGathered() {
  return CollideTriangles(CollisionList::Data(), static_cast<s32>(CollisionList::Count()), 2);
}

void MassCenter::PlaceOnGround(const RVector* p, const RVector* forward) {
  // Without a terrain, or without both p and a ground triangle, the body stays as it is.
  const RTerrain* terrain = GetCurrentTerrain();
  if (!terrain) return;
  RVector at;
  if (p) {
    at = *p;
  } else {
    if (!m_ground) return;
    at = (m_ground->A + m_ground->B + m_ground->C) * (1.0f / 3.0f);
  }
  f32 dd = 0.0f;
  m_ground = terrain->NearestInCell(at, &dd, 0xFF0);
  if (!m_ground) return;
  const RVector& n = m_ground->normal;
  // at moves along the normal by -dd onto the plane, then lifts by -m_axisNeg.y, which is positive
  // because the extents straddle 0: with m_axisNeg.y = -64 the body sits 64 units above the plane.
  m_position = m_prevPosition = at + n * (-dd - m_axisNeg.y);
  RVector r0, r2;
  // Rows are body axes: row 1 is the ground normal, row 2 the forward direction and row 0 their
  // cross product; without forward, x runs along the edge from B to A.
  if (forward) {
    r2 = *forward;
    r0 = Cross(n, r2);
  } else {
    r0 = Normalized(m_ground->A - m_ground->B);
    r2 = Cross(r0, n);
  }
  const f32 rows[9] = {r0.x, r0.y, r0.z, n.x, n.y, n.z, r2.x, r2.y, r2.z};
  for (int i = 0; i < 9; ++i) m_rotation.m[i] = rows[i];
  m_quat.SetRotmatrix(m_rotation);
  m_quat.Normalize();
  UpdateWorldInertia();
  ClearMotion();
}

CollisionPoint* MassCenter::FindContact(u16 surfaceMask) {
  CollisionPoint* found = nullptr;
  // Unlike the gathering rule, this keeps the contact with the highest impact velocity and a
  // strictly greater depth; null when no contact's surface shares a bit with surfaceMask.
  f32 bestVn = -kPhysicsNoHit, bestDepth = -kPhysicsNoHit;
  for (int i = 0; i < m_contactCount; ++i) {
    CollisionPoint& c = m_contacts[i];
    if (!(c.surface & surfaceMask)) continue;
    if (c.impactVelocity > bestVn && c.depth > bestDepth) {
      found = &c;
      bestVn = c.impactVelocity;
      bestDepth = c.depth;
    }
  }
  return found;
}

int MassCenter::ResolveSphere(const RVector& previous, RMatrix& m, f32 radius) {
  MassSphere body;
  body.SetRadius(radius);
  body.m_prevPosition = previous;
  body.m_position = Vec(m.t[0], m.t[1], m.t[2]);
  body.m_ground = nullptr;
  body.SetRotation(m);
  if (!body.CollideTerrain(GetCurrentTerrain())) return 0;
  body.ResolvePenetration();
  m.t[0] = body.m_position.x;
  m.t[1] = body.m_position.y;
  m.t[2] = body.m_position.z;
  return 1;
}

// ---------------------------------------------------------------------------
// Body pairs

void MassCenter::MarkBodyContact(MassCenter* other, f32 vn) {
  if (vn <= 0.0f) {
    m_frameFlags |= MC_BODY_TOUCH;
    other->m_frameFlags |= MC_BODY_TOUCH;
  }
  if (vn <= -GetPhysicsWorking().impactThreshold) {
    m_frameFlags |= MC_BODY_IMPACT;
    other->m_frameFlags |= MC_BODY_IMPACT;
  }
}

int MassCenter::Collide(MassCenter* other) {
  // Either body's NO_COLLISION skips the pair; so do bounding spheres that do not meet.
  if ((m_flags | other->m_flags) & MC_NO_COLLISION) return 0;
  const f32 d = Len(other->m_position - m_position);
  if (m_boundingRadius + other->m_boundingRadius < d) return 0;
  for (MassCenter* b : {this, other}) {
    if (b->m_flags & MC_SHAPE_READY) continue;
    b->RefreshShape(1, 0);
    b->m_flags |= MC_SHAPE_READY;
  }
  // The other body's type picks which of this body's slots runs, so each class answers every
  // partner type through its own override.
  switch (other->m_type) {
    case MC_TYPE_COMPOUND:
      return CollideCarBody(other);
    case MC_TYPE_BOX:
      return CollideBox(other);
    case MC_TYPE_SPHERE:
      return CollideSphere(other);
    case MC_TYPE_CYLINDER:
      return CollideCylinder(other);
    case MC_TYPE_MESH:
      return PenetrationMesh(other);
    case MC_TYPE_CAR:
      return CollideCarPart(other);
    default:
      return 0;
  }
}

int MassCenter::SphereSphere(MassCenter* other) {
  // this must be a sphere for the cast; the other body is measured by its bounding radius.
  const f32 rA = static_cast<MassSphere*>(this)->GetRadius();
  const f32 rB = other->m_boundingRadius;
  const RVector delta = m_position - other->m_position;
  const f32 d2 = LenSq(delta);
  const f32 s = rA + rB;
  if (s * s < d2) return 0;
  const f32 dist = std::sqrt(d2);
  RVector n;
  if (dist > 0.0f) {
    n = delta * (1.0f / dist);
  } else {
    n = Normalized(m_velocity - other->m_velocity);
    if (IsZero(n)) n = Vec(0.0f, 1.0f, 0.0f);
  }
  CollisionPoint& c = m_bodyContact;
  // rA = 10, rB = 20 and centres 25 apart give depth 5; point lies on the other body's sphere and
  // deepPoint on this one's.
  c.depth = s - dist;
  c.point = m_position - n * (dist - rB);
  c.deepPoint = m_position - n * rA;
  c.normal = n;
  c.surface = SURFACE_BODY;
  c.other = other;
  const f32 vn = Dot(n, PointVelocity(c.deepPoint) - other->PointVelocity(c.point));
  c.impactVelocity = vn;
  other->m_bodyContact.SetMirror(c, this);
  MarkBodyContact(other, vn);
  return 1;
}

int MassCenter::PenetrationMesh(MassCenter* meshBody) {
  // Box bodies are read through MassMesh as well; any other type leaves n at 0.
  MassMesh* mesh = meshBody->m_type == MC_TYPE_MESH || meshBody->m_type == MC_TYPE_BOX
                       ? static_cast<MassMesh*>(meshBody)
                       : nullptr;
  const int n = mesh ? mesh->GetTriangleCount() : 0;
  R_ASSERT_MSG(n > 0, "polyInfo&&nPoly>0");
  if (n == 0) return 0;
  // This body's previous position is moved by the mesh body's last step, so the front test sees
  // the motion relative to the mesh.
  const RVector previous = m_prevPosition + (meshBody->m_position - meshBody->m_prevPosition);
  CollisionPoint scratch, best;
  best.Clear();
  f32 bestVn = kPhysicsNoHit, bestDepth = -kPhysicsNoHit;
  int hits = 0;
  for (int i = 0; i < n; ++i) {
    const RPolyColl& tri = mesh->GetTriangle(i);
    if (!InFront(tri, previous, false)) continue;
    if (!TestTriangle(tri, scratch)) continue;
    ++hits;
    const f32 vn = Dot(tri.normal, PointVelocity(scratch.deepPoint) - meshBody->PointVelocity(scratch.point));
    if (vn <= bestVn && bestDepth <= scratch.depth) {
      best = scratch;
      best.impactVelocity = vn;
      bestVn = vn;
      bestDepth = scratch.depth;
    }
  }
  if (!hits) return 0;
  m_bodyContact = best;
  m_bodyContact.other = meshBody;
  meshBody->m_bodyContact.SetMirror(m_bodyContact, this);
  MarkBodyContact(meshBody, bestVn);
  return 1;
}

// Pair slots by class.
int MassSphere::CollideSphere(MassCenter* other) { return SphereSphere(other); }
int MassSphere::CollideBox(MassCenter* other) { return PenetrationMesh(other); }
int MassSphere::CollideCarBody(MassCenter* other) { return other->CollideSphere(this); }
int MassSphere::CollideCarPart(MassCenter* other) { return other->CollideSphere(this); }
int MassCylinder::CollideBox(MassCenter* other) { return PenetrationMesh(other); }
int MassCylinder::CollideCarBody(MassCenter* other) { return other->CollideCylinder(this); }
int MassCylinder::CollideCarPart(MassCenter* other) { return other->CollideCylinder(this); }
// A mesh partner always reverses the roles, so the other body tests its own shape against this
// mesh's triangles.
int MassMesh::CollideSphere(MassCenter* other) { return other->PenetrationMesh(this); }
int MassMesh::CollideBox(MassCenter* other) { return other->PenetrationMesh(this); }
int MassMesh::CollideCylinder(MassCenter* other) { return other->PenetrationMesh(this); }
int MassMesh::CollideCarBody(MassCenter* other) { return other->PenetrationMesh(this); }
int MassMesh::CollideCarPart(MassCenter* other) { return other->PenetrationMesh(this); }
int MassBox::CollideSphere(MassCenter* other) { return other->PenetrationMesh(this); }
int MassBox::CollideBox(MassCenter* other) { return PenetrationMesh(other); }
int MassBox::CollideCylinder(MassCenter* other) { return other->PenetrationMesh(this); }

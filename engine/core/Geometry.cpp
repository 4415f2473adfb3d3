/*
 * Holds the engine's plane, box, ray and screen-segment tests, built on the small three-float
 * helpers Dot, Sub, Cross, Normalize and HalfExtent. RPlane::Set stores a plane as a unit normal
 * and offset, and the box-behind tests compare the centre's signed distance with the box's radius
 * projected on that normal. RBox::Contain and GateSide first bring the point into the box's frame
 * with ToBoxFrame. RBox::RayHit brings the ray into the box's local frame, splits each of the six
 * faces into two triangles for RayTriangleIntersect, and maps the normal of the nearest hit back
 * through the box matrix.
 */
#include "engine/core/Geometry.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/FastMath.h"

namespace {

// Used as the determinant and parallel threshold in the ray tests, and returned by
// ScreenSegmentDistance for a point exactly on the segment, because 0 there means no answer.
const f32 kEpsilon = 1e-7f;

f32 Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Sub(f32* out, const f32* a, const f32* b) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// The results go into temporaries first, so out may be the same array as a or b.
void Cross(f32* out, const f32* a, const f32* b) {
  const f32 x = a[1] * b[2] - a[2] * b[1];
  const f32 y = a[2] * b[0] - a[0] * b[2];
  const f32 z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void Normalize(f32* v) {
  const f32 len = std::sqrt(Dot(v, v));
  for (int i = 0; i < 3; ++i) v[i] /= len;
}

// Radius of a box with half sizes half, projected on n: for half (1,2,3) and n (0,0,1) it is 3.
f32 HalfExtent(const f32 half[3], const f32 n[3]) {
  return std::fabs(half[0] * n[0]) + std::fabs(half[1] * n[1]) + std::fabs(half[2] * n[2]);
}

// Corner indices of the faces and the bit each face sets.
const u8 kFaces[6][4] = {{0, 3, 7, 4}, {3, 2, 6, 7}, {1, 5, 6, 2},
                         {4, 5, 1, 0}, {7, 6, 5, 4}, {0, 1, 2, 3}};
// One bit per kFaces row. With RayHit's corner numbering (x at max for corners 1,2,5,6, y for
// 2,3,6,7, z for 4..7) the rows are the faces x0, y1, x1, y0, z1, z0.
const u32 kFaceBits[6] = {1, 2, 4, 8, 16, 32};

// The point in the box's frame.
void ToBoxFrame(f32 q[3], const RMatrix* tm, const f32 p[3]) {
  // The translation of tm is taken off before the rotation is applied through
  // MulVectorColumnRotmatrix.
  RVector v;
  v.Set(p[0] - tm->t[0], p[1] - tm->t[1], p[2] - tm->t[2]);
  MulVectorColumnRotmatrix(&v, &v, tm);
  q[0] = v.x;
  q[1] = v.y;
  q[2] = v.z;
}

// Both ends are inclusive. A negative size rejects every v.
bool InRange(f32 v, f32 lo, f32 size) { return lo <= v && v <= lo + size; }

}  // namespace

void RPlane::Set(const f32 p0[3], const f32 p1[3], const f32 p2[3]) {
  f32 e1[3], e2[3];
  Sub(e1, p1, p0);
  Sub(e2, p2, p0);
  Cross(n, e1, e2);
  Normalize(n);
  // d = -n.p0, so Distance(p0) is 0 and points on the side of n are positive.
  d = -Dot(n, p0);
}

f32 RPlane::Distance(const f32 p[3]) const { return Dot(n, p) + d; }

bool RPlane::BoxBehind(const f32 centre[3], const f32 half[3]) const {
  // The farthest point of the box toward n is behind. For n (0,0,1), d 0, centre z -5: half z 3
  // gives -2 (behind), half z 5 gives 0 (not behind).
  return Distance(centre) + HalfExtent(half, n) < 0.0f;
}

bool RPlane::BoxBehindMoved(const f32 centre[3], const f32 half[3], const RMatrix* m) const {
  RVector c;
  c.Set(centre[0], centre[1], centre[2]);
  // Only the centre goes through m. The half sizes keep their axes.
  MulVectorMatrix(&c, &c, m);
  return BoxBehind(&c.x, half);
}

bool RPlane::BoxBehindInFrame(const f32 centre[3], const f32 half[3], const RMatrix* m) const {
  RPlane local;
  TransformPlane(local.n, n, m);
  return local.BoxBehind(centre, half);
}

void TransformPlane(f32 out[4], const f32 plane[4], const RMatrix* m) {
  RVector n, p;
  n.Set(plane[0], plane[1], plane[2]);
  // The point is plane[3] along the normal, shifted by m's translation. Both the normal and the
  // point are then rotated, and out[3] is their dot product.
  p.Set(plane[3] * plane[0] + m->t[0], plane[3] * plane[1] + m->t[1], plane[3] * plane[2] + m->t[2]);
  MulVectorColumnRotmatrix(&n, &n, m);
  MulVectorColumnRotmatrix(&p, &p, m);
  out[0] = n.x;
  out[1] = n.y;
  out[2] = n.z;
  out[3] = n.x * p.x + n.y * p.y + n.z * p.z;
}

void RPlane::Transform(const RMatrix& m) {
  // The plane is packed into separate in and out arrays for TransformPlane, then copied back.
  f32 in[4] = {n[0], n[1], n[2], d};
  f32 out[4];
  TransformPlane(out, in, &m);
  n[0] = out[0];
  n[1] = out[1];
  n[2] = out[2];
  d = out[3];
}

bool RayTriangleIntersect(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 origin[3],
                          const f32 dir[3], f32* t, bool twoSided) {
  f32 e1[3], e2[3], pv[3], tv[3], qv[3];
  Sub(e1, p1, p0);
  Sub(e2, p2, p0);
  Cross(pv, dir, e2);
  const f32 det = Dot(e1, pv);
  // A det below kEpsilon covers back faces and rays nearly parallel to the triangle. The two-sided
  // retry swaps p1 and p2, which flips the sign of det, and passes false so there is at most one
  // retry.
  if (det < kEpsilon) {
    if (twoSided) return RayTriangleIntersect(p0, p2, p1, origin, dir, t, false);
    return false;
  }
  Sub(tv, origin, p0);
  const f32 u = Dot(tv, pv);
  // u and v stay scaled by det, so they are bounded by det without a division. Only t is divided.
  if (u < 0.0f || u > det) return false;
  Cross(qv, tv, e1);
  const f32 v = Dot(dir, qv);
  if (v < 0.0f || u + v > det) return false;
  if (t) *t = FDIV(Dot(e2, qv), det);
  return true;
}

// Per axis the union of [pos, pos+size] and [p, p+s]: pos 0 size 2 with p 1 s 3 gives pos 0 size
// 4.
void RBox::Extend(f32 px, f32 py, f32 pz, f32 sx, f32 sy, f32 sz) {
  const f32 p[3] = {px, py, pz};
  const f32 s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i) {
    const f32 lo = pos[i] < p[i] ? pos[i] : p[i];
    const f32 a = pos[i] + size[i], b = p[i] + s[i];
    const f32 hi = a > b ? a : b;
    pos[i] = lo;
    size[i] = hi - lo;
  }
}

void RBox::MakeCentered(const RBox& box) { SetCentered(box.size, box.pos); }

// boxPos 2 with size 6 gives pos 5 and size 3. Each axis reads both inputs before it writes, so
// MakeCentered works on itself.
void RBox::SetCentered(const f32 boxSize[3], const f32 boxPos[3]) {
  for (int i = 0; i < 3; ++i) {
    const f32 half = boxSize[i] * 0.5f;
    pos[i] = boxPos[i] + half;
    size[i] = half;
  }
}

void RBox::SetCentreHalfSize(const f32 centre[3], f32 h) {
  for (int i = 0; i < 3; ++i) {
    pos[i] = centre[i] - h;
    size[i] = 2.0f * h;
  }
}

bool RBox::Contain(const RMatrix* tm, const f32 p[3]) const {
  if (!tm) {
    // The failure is reported only when an assert handler is set, and gives false either way.
    if (GetAssertHandler()) ReportAssert("math3d", __LINE__, "RBox::Contain", "tm", nullptr);
    return false;
  }
  f32 q[3];
  ToBoxFrame(q, tm, p);
  if (!InRange(q[0], pos[0], size[0]) || !InRange(q[2], pos[2], size[2])) return false;
  return size[1] == 0.0f || InRange(q[1], pos[1], size[1]);
}

s32 RBox::GateSide(const RMatrix* tm, const f32 p[3]) const {
  if (!tm) return 0;
  f32 q[3];
  ToBoxFrame(q, tm, p);
  // range is twice the larger of |min x| and |max x|: pos -1 with size 3 gives 4. z exactly 0
  // counts as behind (2), and y is never tested.
  const f32 a = std::fabs(pos[0]), b = std::fabs(pos[0] + size[0]);
  const f32 range = 2.0f * (a > b ? a : b);
  if (!InRange(q[0], pos[0], size[0])) return 0;
  if (0.0f < q[2] && q[2] < range) return 1;
  if (-range < q[2] && q[2] <= 0.0f) return 2;
  return 0;
}

bool RBox::StraddlesPlane(const RPlane& plane) const {
  const f32 half[3] = {size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f};
  const f32 centre[3] = {pos[0] + half[0], pos[1] + half[1], pos[2] + half[2]};
  const f32 dist = plane.Distance(centre);
  const f32 r = HalfExtent(half, plane.n);
  // Touching the plane counts as straddling.
  return -r <= dist && dist <= r;
}

u32 RBox::RayHit(const f32 origin[3], const f32 dir[3], f32* nearest, const f32* scale,
                 const RMatrix* tm, f32* normal) const {
  if (!tm || !nearest) return 0;
  // *nearest is in and out. Only hits nearer than its value count, so it must start large. -1
  // returns 1 with a zero normal and tests nothing.
  if (*nearest == -1.0f) {
    if (normal) normal[0] = normal[1] = normal[2] = 0.0f;
    return 1;
  }
  RMatrix placed = *tm;
  if (scale) placed.Scale(scale);
  RMatrix inverse;
  inverse.SetInverse(placed);
  RVector o, d;
  o.Set(origin[0], origin[1], origin[2]);
  d.Set(dir[0], dir[1], dir[2]);
  MulVectorRotmatrix(&d, &d, &inverse);
  // The direction is normalised after the inversion, so t is a distance in the box's scaled local
  // frame.
  RVector::Normalize(d, d);
  MulVectorMatrix(&o, &o, &inverse);

  f32 corners[8][3];
  for (int c = 0; c < 8; ++c) {
    const bool x1 = c == 1 || c == 2 || c == 5 || c == 6;
    const bool y1 = c == 2 || c == 3 || c == 6 || c == 7;
    corners[c][0] = pos[0] + (x1 ? size[0] : 0.0f);
    corners[c][1] = pos[1] + (y1 ? size[1] : 0.0f);
    corners[c][2] = pos[2] + (c >= 4 ? size[2] : 0.0f);
  }
  u32 bits = 0;
  f32 n[3] = {0.0f, 0.0f, 0.0f};
  for (int f = 0; f < 6; ++f) {
    const f32* a = corners[kFaces[f][0]];
    const f32* b = corners[kFaces[f][1]];
    const f32* c = corners[kFaces[f][2]];
    const f32* e = corners[kFaces[f][3]];
    const f32* second[2] = {c, e};
    const f32* firsts[2] = {b, c};
    for (int k = 0; k < 2; ++k) {
      f32 t;
      const f32* p1 = firsts[k];
      // Triangles (c, b, a) and (e, c, a) cover face a-b-c-e. The test is one-sided.
      if (!RayTriangleIntersect(second[k], p1, a, &o.x, &d.x, &t, false)) continue;
      if (!(t > 0.0f && t < *nearest)) continue;
      *nearest = t;
      bits |= kFaceBits[f];
      if (normal) {
        f32 ab[3], other[3];
        Sub(ab, b, a);
        Sub(other, second[k], a);
        // Each hit that lowers *nearest replaces n, so n belongs to the nearest hit.
        Cross(n, ab, other);
      }
    }
  }
  if (bits && normal) {
    RVector v;
    v.Set(n[0], n[1], n[2]);
    RVector::Normalize(v, v);
    // Only the rotation of placed (scale included) is applied to the normal, which is normalised
    // again by the caller's convention no further.
    MulVectorRotmatrix(&v, &v, &placed);
    normal[0] = v.x;
    normal[1] = v.y;
    normal[2] = v.z;
  }
  return bits;
}

bool RRay::HitPlane(const RPlane& plane, f32* t) const {
  const f32 nd = Dot(plane.n, dir);
  if (std::fabs(nd) <= kEpsilon) return false;
  const f32 num = -(Dot(plane.n, origin) + plane.d);
  // A plane whose nd and num differ in sign would give a negative t and is rejected.
  if (!SameSign(nd, num)) return false;
  if (t) *t = FDIV(num, nd);
  return true;
}

bool RRay::HitSphere(const f32 centre[3], f32 radius, f32* out) const {
  f32 w[3];
  Sub(w, origin, centre);
  const f32 b = Dot(dir, w);
  // The discriminant of |w + t dir|^2 = r^2 with a quadratic coefficient of 1, so dir is taken as
  // unit. For w.w 25, b -5, r 3: 100 - 64 = 36. The negated test also rejects NaN.
  const f32 disc = (2.0f * b) * (2.0f * b) - 4.0f * (Dot(w, w) - radius * radius);
  if (!(disc >= 0.0f)) return false;
  if (out) {
    RVector a, c;
    a.Set(origin[0], origin[1], origin[2]);
    c.Set(centre[0], centre[1], centre[2]);
    *out = RVector::ApproxDistance(a, c);
  }
  return true;
}

bool RRay::HitCylinder(const f32 point[3], const f32 axis[3], f32 radius, f32* t) const {
  f32 unit[3] = {axis[0], axis[1], axis[2]};
  Normalize(unit);
  f32 w[3];
  Sub(w, origin, point);
  f32 c[3];
  Cross(c, dir, unit);
  const f32 cc = Dot(c, c);
  // Components perpendicular to the axis.
  f32 wp[3], dp[3];
  const f32 wa = Dot(w, unit), da = Dot(dir, unit);
  for (int i = 0; i < 3; ++i) {
    wp[i] = w[i] - wa * unit[i];
    dp[i] = dir[i] - da * unit[i];
  }
  if (cc > kEpsilon) {
    // |w.c| / |c| is the distance between the line and the axis.
    const f32 s = std::fabs(Dot(w, c)) / std::sqrt(cc);
    if (s > radius) return false;
    const f32 a = Dot(dp, dp);
    const f32 b = Dot(wp, dp);
    const f32 disc = b * b - a * (Dot(wp, wp) - radius * radius);
    // The smaller root of a t^2 + 2 b t + (wp.wp - r^2) = 0 in the components across the axis.
    // disc is clamped to 0 against rounding at a grazing hit.
    if (t) *t = (-b - std::sqrt(disc > 0.0f ? disc : 0.0f)) / a;
    return true;
  }
  // A line parallel to the axis hits only from inside, with t the largest float.
  if (!(Dot(wp, wp) < radius * radius)) return false;
  if (t) *t = 3.4028235e38f;
  return true;
}

f32 ScreenSegmentDistance(const s32 a[2], const s32 b[2], const s32 q[2], s32* closest, f32* t) {
  const f32 dx = static_cast<f32>(b[0] - a[0]), dy = static_cast<f32>(b[1] - a[1]);
  const f32 length = std::sqrt(dx * dx + dy * dy);
  if (length < 2.0f) return 0.0f;
  const f32 qax = static_cast<f32>(q[0] - a[0]), qay = static_cast<f32>(q[1] - a[1]);
  const f32 qbx = static_cast<f32>(q[0] - b[0]), qby = static_cast<f32>(q[1] - b[1]);
  const f32 s0 = qax * dx + qay * dy, s1 = qbx * dx + qby * dy;
  // s0 < 0 puts q before a, and s1 > 0 puts q past b.
  if (s0 < 0.0f || s1 > 0.0f) return 0.0f;
  // a (0,0), b (10,0), q (4,3) gives dist -3, p 4, closest (4,0) and t 0.4. The sign tells the
  // side of q.
  const f32 dist = (qax * dy - qay * dx) / length;
  const f32 p = s0 / length;
  if (closest) {
    closest[0] = a[0] + RoundPixel(p * dx / length);
    closest[1] = a[1] + RoundPixel(p * dy / length);
  }
  if (t) *t = FDIV(p, length);
  return dist == 0.0f ? kEpsilon : dist;
}

f32 Length2D(const f32 v[2]) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

void DirFromAngle(f32 out[3], f32 angle) {
  out[0] = 0.0f;
  // Angle 0 gives (0,0,1).
  out[1] = -std::sin(angle);
  out[2] = std::cos(angle);
}

void AxisAngleBetween(const f32 a[3], const f32 b[3], f32 axis[3], f32* angle) {
  f32 na[3] = {a[0], a[1], a[2]}, nb[3] = {b[0], b[1], b[2]};
  Normalize(na);
  Normalize(nb);
  f32 c = Dot(na, nb);
  // Rounding can push the dot product just outside [-1, 1], where acos gives NaN.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  const f32 ang = std::acos(c);
  if (std::fabs(ang) < 8.726646502812704e-05f) {
    axis[0] = 0.0f;
    axis[1] = 0.0f;
    axis[2] = 1.0f;
    *angle = 0.0f;
    return;
  }
  // For opposite vectors the cross product nearly vanishes, so na is replaced by a fixed direction
  // to get a usable axis.
  if (std::fabs(ang - R_PI) < 0.0008726646502812704f) DirFromAngle(na, 0.5235988f);
  Cross(axis, na, nb);
  Normalize(axis);
  *angle = ang;
}

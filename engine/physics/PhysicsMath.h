#pragma once
// Small vector and matrix helpers of the physics code (engine/physics only).
//
// Conventions: row vectors. A body-space vector v goes to world space as
// v x R + position, where row k of R is the world direction of body axis k;
// a world vector w goes to body space as R x w (each row dotted with w).
// Inertia matrices are symmetric 3x3 (Rotmatrix storage), so multiplying a
// vector from either side gives the same result.
#include <cmath>

#include "engine/core/RMatrix.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

namespace physmath {

inline RVector Vec(f32 x, f32 y, f32 z) {
  RVector v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}
inline RVector Zero() { return Vec(0.0f, 0.0f, 0.0f); }
inline RVector operator+(const RVector& a, const RVector& b) { return Vec(a.x + b.x, a.y + b.y, a.z + b.z); }
inline RVector operator-(const RVector& a, const RVector& b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }
inline RVector operator-(const RVector& a) { return Vec(-a.x, -a.y, -a.z); }
inline RVector operator*(const RVector& a, f32 s) { return Vec(a.x * s, a.y * s, a.z * s); }
inline RVector& operator+=(RVector& a, const RVector& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}
inline RVector& operator-=(RVector& a, const RVector& b) {
  a.x -= b.x;
  a.y -= b.y;
  a.z -= b.z;
  return a;
}
inline RVector& operator*=(RVector& a, f32 s) {
  a.x *= s;
  a.y *= s;
  a.z *= s;
  return a;
}
inline f32 Dot(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RVector Cross(const RVector& a, const RVector& b) {
  return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline f32 LenSq(const RVector& a) { return Dot(a, a); }
inline f32 Len(const RVector& a) { return std::sqrt(Dot(a, a)); }
inline RVector Mul(const RVector& a, const RVector& b) { return Vec(a.x * b.x, a.y * b.y, a.z * b.z); }
inline bool IsZero(const RVector& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
inline bool IsFinite(const RVector& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
inline f32 Comp(const RVector& a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); }
inline f32& Comp(RVector& a, int i) { return i == 0 ? a.x : (i == 1 ? a.y : a.z); }
// a / |a|, or zero for a zero vector.
inline RVector Normalized(const RVector& a) {
  const f32 l = Len(a);
  return l > 0.0f ? a * (1.0f / l) : Zero();
}

// Row k of a rotation.
inline RVector Row(const Rotmatrix& m, int k) { return Vec(m.m[3 * k], m.m[3 * k + 1], m.m[3 * k + 2]); }
// v x R: body to world direction.
inline RVector ToWorld(const RVector& v, const Rotmatrix& m) {
  return Vec(v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
             v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]);
}
// R x w: world to body direction.
inline RVector ToBody(const RVector& w, const Rotmatrix& m) {
  return Vec(w.x * m.m[0] + w.y * m.m[1] + w.z * m.m[2], w.x * m.m[3] + w.y * m.m[4] + w.z * m.m[5],
             w.x * m.m[6] + w.y * m.m[7] + w.z * m.m[8]);
}
// M x v for a 3x3 (column form; equals v x M for the symmetric inertia).
inline RVector MulMat(const Rotmatrix& m, const RVector& v) {
  return Vec(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
             m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}
// R^T diag(d) R: a body-space diagonal tensor in world space.
inline void WorldTensor(Rotmatrix& out, const Rotmatrix& r, const RVector& d) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[3 * i + j] = r.m[i] * d.x * r.m[j] + r.m[3 + i] * d.y * r.m[3 + j] + r.m[6 + i] * d.z * r.m[6 + j];
}
// Each component clamped to +-limit.
inline RVector Clamp(const RVector& v, f32 limit) {
  auto c = [limit](f32 x) { return x > limit ? limit : (x < -limit ? -limit : x); };
  return Vec(c(v.x), c(v.y), c(v.z));
}

}  // namespace physmath

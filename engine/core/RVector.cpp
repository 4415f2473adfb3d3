#include "engine/core/RVector.h"

#include <cmath>

#include "engine/core/FastMath.h"

void RVector::Scale(RVector& out, const RVector& v, f32 s) {
  out.x = v.x * s;
  out.y = v.y * s;
  out.z = v.z * s;
}

void RVector::MulAdd(RVector& out, const RVector& a, const RVector& b, f32 s) {
  out.x = a.x + b.x * s;
  out.y = a.y + b.y * s;
  out.z = a.z + b.z * s;
}

void RVector::Normalize(RVector& out, const RVector& v) {
  f32 inv = 1.0f / std::sqrt(LengthSq(v));
  Scale(out, v, inv);
}

void RVector::NormalizeInPlace() { Normalize(*this, *this); }

RVector& RVector::NormalizeFast(RVector& out, const RVector& v) {
  Scale(out, v, FastInvSqrt(LengthSq(v)));
  return out;
}

f32 RVector::ApproxDistance(const RVector& a, const RVector& b) {
  f32 d0 = std::fabs(a.x - b.x);
  f32 d1 = std::fabs(a.y - b.y);
  f32 d2 = std::fabs(a.z - b.z);
  f32 t;
  if (d0 < d1) t = d0, d0 = d1, d1 = t;
  if (d1 < d2) t = d1, d1 = d2, d2 = t;
  if (d0 < d1) t = d0, d0 = d1, d1 = t;
  return d0 + (d1 + d2) * 0.25f;
}

void RVector::Cross(RVector& out, const RVector& a, const RVector& b) {
  f32 x = a.y * b.z - a.z * b.y;
  f32 y = a.z * b.x - a.x * b.z;
  f32 z = a.x * b.y - a.y * b.x;
  out.Set(x, y, z);
}

f32 RVector::LengthSq(const RVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

void RVector::NegateInPlace() {
  x = -x;
  y = -y;
  z = -z;
}

void ScalePair(f32* xy, f32 s) {
  xy[0] *= s;
  xy[1] *= s;
}

f32 PairLengthSq(s32 x, s32 y) {
  u32 ux = (u32)x, uy = (u32)y;
  return (f32)(s32)(ux * ux + uy * uy);
}

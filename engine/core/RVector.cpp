/*
 * Implements the arithmetic of the float vector and of the small integer vertex types. In-place
 * RVector members call the static forms with *this as both output and input. That works because
 * each component is read before its own output is written, or, in Cross and RotateX, all results
 * are held in locals first. The integer types do their 16- and 32-bit arithmetic through unsigned
 * casts, so overflow wraps instead of trapping.
 */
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
  // The reciprocal of the length is computed once and then multiplies all three components.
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
  // Three compare-and-swap steps sort the differences in descending order. For differences (1, 4,
  // 2): (4, 1, 2), then (4, 2, 1), so the result is 4 + 3 * 0.25 = 4.75, against an exact 4.58.
  if (d0 < d1) t = d0, d0 = d1, d1 = t;
  if (d1 < d2) t = d1, d1 = d2, d2 = t;
  if (d0 < d1) t = d0, d0 = d1, d1 = t;
  return d0 + (d1 + d2) * 0.25f;
}

void RVector::Cross(RVector& out, const RVector& a, const RVector& b) {
  // All three results are computed before Set, so an out that is a or b still reads the original
  // components.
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

void RVector::Sub(RVector& out, const RVector& a, const RVector& b) {
  out.x = a.x - b.x;
  out.y = a.y - b.y;
  out.z = a.z - b.z;
}

void RVector::Negate(RVector& out, const RVector& v) {
  out.x = -v.x;
  out.y = -v.y;
  out.z = -v.z;
}

f32 RVector::Dot(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

f32 RVector::Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void RVector::SetFromBytes(const s8 v[3]) { Set((f32)v[0], (f32)v[1], (f32)v[2]); }

void RVector::SetFromShorts(const s16 v[3]) { Set((f32)v[0], (f32)v[1], (f32)v[2]); }

void RVector::SumShorts(const s16 a[3], const s16 b[3]) {
  // The sum is taken in s32, so 30000 + 30000 gives 60000.0 instead of wrapping.
  Set((f32)((s32)a[0] + b[0]), (f32)((s32)a[1] + b[1]), (f32)((s32)a[2] + b[2]));
}

void RVector::AddScaled(const RVector& v, f32 s) { MulAdd(*this, *this, v, s); }

void RVector::SubInPlace(const RVector& v) { Sub(*this, *this, v); }

void RVector::CrossInPlace(const RVector& v) { Cross(*this, *this, v); }

void RVector::RotateX(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  // Both new values are held in locals because nz still needs the old y.
  const f32 ny = y * c - z * s;
  const f32 nz = y * s + z * c;
  y = ny;
  z = nz;
}

void RVector::SetDirection(f32 yaw, f32 pitch) {
  const f32 cp = std::cos(pitch);
  // yaw 0 and pitch 0 give (0, 0, 1); yaw pi/2 gives (-1, 0, 0).
  Set(-std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp);
}

void ShortVector::Set(u16 vx, u16 vy, u16 vz) {
  // The bit pattern is kept: 0xFFFF is stored as -1.
  x = (s16)vx;
  y = (s16)vy;
  z = (s16)vz;
}

void ShortVector::Sub(ShortVector& out, const ShortVector& a, const ShortVector& b) {
  // The subtraction is unsigned, so it wraps: 32767 - (-1) gives 0x8000, which is stored as
  // -32768.
  out.x = (s16)(u16)((u32)(u16)a.x - (u32)(u16)b.x);
  out.y = (s16)(u16)((u32)(u16)a.y - (u32)(u16)b.y);
  out.z = (s16)(u16)((u32)(u16)a.z - (u32)(u16)b.z);
}

void ShortVector::Cross(const ShortVector& v) {
  const s32 nx = (s32)y * v.z - (s32)z * v.y;
  // y and z use f32 products, so magnitudes above 2^24 are rounded before the difference is taken.
  const f32 ny = (f32)z * (f32)v.x - (f32)x * (f32)v.z;
  const f32 nz = (f32)x * (f32)v.y - (f32)y * (f32)v.x;
  // Truncated toward zero, then kept to 16 bits (products of s16 fit in s64).
  x = (s16)(u16)(u32)nx;
  y = (s16)(u16)(u64)(s64)ny;
  z = (s16)(u16)(u64)(s64)nz;
}

f32 ShortVector::Length() const {
  const f32 fx = x, fy = y, fz = z;
  return std::sqrt(fx * fx + fy * fy + fz * fz);
}

void ByteVector::Set(u8 vx, u8 vy, u8 vz) {
  x = vx;
  y = vy;
  z = vz;
}

void ShortPair::Clear() { u = v = 0; }

void Vec2::Sub(Vec2& out, const Vec2& a, const Vec2& b) {
  out.x = a.x - b.x;
  out.y = a.y - b.y;
}

f32 Vec2::Cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }

f32 IVec2::MaxAbs() const {
  // Both values are made floats before the absolute value is taken.
  const f32 ax = std::fabs((f32)x), ay = std::fabs((f32)y);
  return ax > ay ? ax : ay;
}

void ScalePair(f32* xy, f32 s) {
  xy[0] *= s;
  xy[1] *= s;
}

f32 PairLengthSq(s32 x, s32 y) {
  u32 ux = (u32)x, uy = (u32)y;
  // The u32 products wrap, and the sum is read back as s32: x = 50000, y = 0 gives -1794967296.
  return (f32)(s32)(ux * ux + uy * uy);
}

#pragma once
// The engine's three-float vector. Plain data without a constructor: a
// vector holds whatever was last stored. Operations that take an output write
// all three components; output and input may be the same vector.
#include <cstddef>

#include "engine/core/Types.h"

struct RVector {
  f32 x, y, z;

  void Set(f32 vx, f32 vy, f32 vz) {
    x = vx;
    y = vy;
    z = vz;
  }

  static void Scale(RVector& out, const RVector& v, f32 s);
  // out = a + b * s
  static void MulAdd(RVector& out, const RVector& a, const RVector& b, f32 s);
  // out = v / |v|; a zero vector gives not-a-number components.
  static void Normalize(RVector& out, const RVector& v);
  void NormalizeInPlace();
  // out = v * FastInvSqrt(|v|^2); a zero vector stays zero.
  static RVector& NormalizeFast(RVector& out, const RVector& v);
  // max + (mid + min) / 4 of the sorted absolute coordinate differences.
  static f32 ApproxDistance(const RVector& a, const RVector& b);
  // out = a x b (out may be a or b).
  static void Cross(RVector& out, const RVector& a, const RVector& b);
  static f32 LengthSq(const RVector& v);
  f32 LengthSq() const { return LengthSq(*this); }
  void NegateInPlace();

  // out = a - b per component.
  static void Sub(RVector& out, const RVector& a, const RVector& b);
  // out = -v per component.
  static void Negate(RVector& out, const RVector& v);
  // a . b
  static f32 Dot(const RVector& a, const RVector& b);
  // The same over three floats at a and b.
  static f32 Dot(const f32* a, const f32* b);

  // The float vector of three integer components.
  void SetFromBytes(const s8 v[3]);
  void SetFromShorts(const s16 v[3]);
  // The float vector of a + b (summed in 32 bits, no 16-bit wrap).
  void SumShorts(const s16 a[3], const s16 b[3]);
  // this += v * s
  void AddScaled(const RVector& v, f32 s);
  // this -= v
  void SubInPlace(const RVector& v);
  // this = this x v
  void CrossInPlace(const RVector& v);
  // Rotation by a radians about X: y' = y cos a - z sin a, z' = y sin a + z cos a.
  void RotateX(f32 a);
  // The unit direction of a yaw and a pitch (radians):
  // (-sin yaw * cos pitch, sin pitch, cos yaw * cos pitch).
  void SetDirection(f32 yaw, f32 pitch);
};

// Small vertex component types (plain data, no constructor).

// Three signed 16-bit components: positions of the 16-bit vertex layouts.
struct ShortVector {
  s16 x, y, z;

  // Stores three components (given as u16, kept bit for bit).
  void Set(u16 vx, u16 vy, u16 vz);
  // out = a - b in 16 bits (wrapping).
  static void Sub(ShortVector& out, const ShortVector& a, const ShortVector& b);
  // this = this x v: x in integer arithmetic (wrapping to 16 bits), y and z
  // through floating point, truncated toward zero.
  void Cross(const ShortVector& v);
  // sqrt(x^2 + y^2 + z^2).
  f32 Length() const;
};

// Three unsigned bytes: packed normals and colours.
struct ByteVector {
  u8 x, y, z;

  void Set(u8 vx, u8 vy, u8 vz);
};

// Two unsigned 16-bit components: packed texture coordinates.
struct ShortPair {
  u16 u, v;

  // Both components 0.
  void Clear();
};

// Two floats.
struct Vec2 {
  f32 x, y;

  // out = a - b
  static void Sub(Vec2& out, const Vec2& a, const Vec2& b);
  // The 2D cross product a.x * b.y - a.y * b.x.
  static f32 Cross(const Vec2& a, const Vec2& b);
};

// A pair of ints.
struct IVec2 {
  s32 x, y;

  // max(|x|, |y|) as a float.
  f32 MaxAbs() const;
};

// Address of element i of a block of 4-byte elements, and of 12-byte
// (RVector) elements.
inline void* ElementAt4(void* base, u32 i) { return static_cast<u8*>(base) + (size_t)i * 4u; }
inline const void* ElementAt4(const void* base, u32 i) {
  return static_cast<const u8*>(base) + (size_t)i * 4u;
}
inline void* ElementAt12(void* base, u32 i) { return static_cast<u8*>(base) + (size_t)i * 12u; }
inline const void* ElementAt12(const void* base, u32 i) {
  return static_cast<const u8*>(base) + (size_t)i * 12u;
}

// Scales a pair of floats in place.
void ScalePair(f32* xy, f32 s);
// x*x + y*y in 32-bit integer arithmetic (wrapping), returned as a float.
f32 PairLengthSq(s32 x, s32 y);

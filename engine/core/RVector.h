#pragma once
// The engine's three-float vector. Plain data without a constructor: a
// vector holds whatever was last stored. Operations that take an output write
// all three components; output and input may be the same vector.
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
};

// Scales a pair of floats in place.
void ScalePair(f32* xy, f32 s);
// x*x + y*y in 32-bit integer arithmetic (wrapping), returned as a float.
f32 PairLengthSq(s32 x, s32 y);

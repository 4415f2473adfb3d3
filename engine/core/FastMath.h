#pragma once
// Float helpers: sign tests, the guarded division, and fast approximations of
// atan2, square root and inverse square root by bit manipulation. All
// arithmetic is single precision.
#include <cstring>

#include "engine/core/Types.h"

// The sign bits of a and b are equal (+0 and -0 differ).
bool SameSign(f32 a, f32 b);
// f >= 0 (-0 included, not-a-number excluded).
bool IsNonNegative(f32 f);
// |a - b| <= eps.
bool NearlyEqual(f32 a, f32 b, f32 eps);

// a / b; a zero divisor is reported ("division by zero") and the division is
// made all the same.
f32 FDIV(f32 a, f32 b);

// Piecewise approximation of atan2, exact at multiples of 45 degrees.
f32 FastAtan2(f32 y, f32 x);

inline u32 FloatBits(f32 f) {
  u32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

inline f32 BitsToFloat(u32 bits) {
  f32 f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// 1/sqrt(x) from a magic-constant guess and one Newton step. Inline: these
// sit in per-vertex and per-particle loops.
inline f32 FastInvSqrt(f32 x) {
  f32 g = BitsToFloat(0x5F375A86u - (FloatBits(x) >> 1));
  return g * (1.5f - x * (g * g) * 0.5f);
}

inline f32 FastInvSqrt2(f32 x) {
  f32 g = BitsToFloat(0x5F3759DFu - (FloatBits(x) >> 1));
  return (1.5f - 0.5f * x * (g * g)) * g;
}

// sqrt(x) by halving the exponent, no refinement.
inline f32 FastSqrt(f32 x) {
  s32 bits = (s32)FloatBits(x);
  return BitsToFloat((u32)(((s32)((u32)bits - 0x800000u) >> 1) + 0x20000000));
}

inline f32 FastSqrt2(f32 x) { return BitsToFloat((FloatBits(x) >> 1) + 0x1FBB4000u); }

constexpr f32 R_PI = 3.1415927f;
constexpr f32 R_HALF_PI = 1.5707964f;

// Nearest integer of a pixel value, halves away from zero; a value past the
// s32 range (an infinity) gives the nearest end of it (+-2147483647), NaN 0.
s32 RoundPixel(f32 value);

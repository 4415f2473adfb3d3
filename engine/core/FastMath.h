#pragma once
// Float helpers: sign tests, the guarded division, and fast approximations of
// atan2, square root and inverse square root by bit manipulation. All
// arithmetic is single precision.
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

// 1/sqrt(x) from a magic-constant guess and one Newton step.
f32 FastInvSqrt(f32 x);
f32 FastInvSqrt2(f32 x);
// sqrt(x) by halving the exponent, no refinement.
f32 FastSqrt(f32 x);
f32 FastSqrt2(f32 x);

u32 FloatBits(f32 f);
f32 BitsToFloat(u32 bits);

constexpr f32 R_PI = 3.1415927f;
constexpr f32 R_HALF_PI = 1.5707964f;

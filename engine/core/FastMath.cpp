/*
 * Implements the out-of-line float helpers: the sign-bit comparison, the asserted division, a
 * piecewise atan2 approximation and pixel rounding that saturates.
 */
#include "engine/core/FastMath.h"

#include <cmath>

#include "engine/core/Assert.h"

bool SameSign(f32 a, f32 b) { return ((FloatBits(a) ^ FloatBits(b)) & 0x80000000u) == 0; }

bool IsNonNegative(f32 f) { return f >= 0.0f; }

bool NearlyEqual(f32 a, f32 b, f32 eps) { return std::fabs(a - b) <= eps; }

f32 FDIV(f32 a, f32 b) {
  R_ASSERT_MSG(b != 0, "division by zero");
  return a / b;
}

f32 FastAtan2(f32 y, f32 x) {
  if (x >= 0.0f) {
    if (y == 0.0f) return 0.0f;
    // For x >= 0 the ratio y/(x+|y|) lies in [-1, 1], so the result stays within half pi; x = y =
    // 1 gives R_HALF_PI/2.
    return R_HALF_PI * y / (x + std::fabs(y));
  }
  if (y <= 0.0f) return R_HALF_PI * y / (x + y) - R_PI;
  return R_PI - R_HALF_PI * y / (y - x);
}

s32 RoundPixel(f32 value) {
  // Beyond the s32 range (infinities too) the nearest end; NaN gives 0.
  if (value != value) return 0;
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483520.0f) return -2147483647;
  if (value >= 0.0f) return static_cast<s32>(std::floor(value + 0.5f));
  return -static_cast<s32>(std::floor(0.5f - value));
}

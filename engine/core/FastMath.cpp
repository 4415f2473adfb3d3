#include "engine/core/FastMath.h"

#include <cmath>
#include <cstring>

#include "engine/core/Assert.h"

u32 FloatBits(f32 f) {
  u32 bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

f32 BitsToFloat(u32 bits) {
  f32 f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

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
    return R_HALF_PI * y / (x + std::fabs(y));
  }
  if (y <= 0.0f) return R_HALF_PI * y / (x + y) - R_PI;
  return R_PI - R_HALF_PI * y / (y - x);
}

f32 FastInvSqrt(f32 x) {
  f32 g = BitsToFloat(0x5F375A86u - (FloatBits(x) >> 1));
  return g * (1.5f - x * (g * g) * 0.5f);
}

f32 FastInvSqrt2(f32 x) {
  f32 g = BitsToFloat(0x5F3759DFu - (FloatBits(x) >> 1));
  return (1.5f - 0.5f * x * (g * g)) * g;
}

f32 FastSqrt(f32 x) {
  s32 bits = (s32)FloatBits(x);
  return BitsToFloat((u32)(((s32)((u32)bits - 0x800000u) >> 1) + 0x20000000));
}

f32 FastSqrt2(f32 x) { return BitsToFloat((FloatBits(x) >> 1) + 0x1FBB4000u); }

/*
 * Checks RHalf's conversions between 16-bit half floats and f32. Decoding must be exact for
 * normals, subnormals, infinities, signed zero and NaN. Encoding truncates rather than rounds and
 * turns magnitudes past the half range into infinity. A round trip is then run over all 65536 bit
 * patterns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/FastMath.h"
#include "engine/core/Half.h"

namespace {
// ToF and FromF wrap RHalf so cases can be written as raw bit patterns.
f32 ToF(u16 bits) {
  RHalf h{bits};
  return h.ToFloat();
}

u16 FromF(f32 f) {
  RHalf h{0};
  h.FromFloat(f);
  return h.bits;
}
}  // namespace

TEST(RHalf, HalfToFloat) {
  struct Case {
    u16 half;
    f32 value;
  };
  const f32 inf = std::numeric_limits<f32>::infinity();
  const Case cases[] = {
      {0x3C00, 1.0f},          {0x7C00, inf},           {0xFC00, -inf},
      {0x0001, std::ldexp(1.0f, -24)},                  {0x03FF, std::ldexp(1023.0f, -24)},
      {0x0400, std::ldexp(1.0f, -14)},                  {0x7BFF, 65504.0f},
      {0xC000, -2.0f},         {0x3555, 0.333251953125f}, {0x0000, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(ToF(c.half), c.value) << std::hex << c.half;
  EXPECT_EQ(FloatBits(ToF(0x8000)), 0x80000000u);  // negative zero
  EXPECT_TRUE(std::isnan(ToF(0x7E00)));
}

TEST(RHalf, FloatToHalfTruncates) {
  struct Case {
    f32 value;
    u16 half;
  };
  const f32 inf = std::numeric_limits<f32>::infinity();
  const Case cases[] = {
      {65520.0f, 0x7BFF},  // truncated, not rounded up to infinity
      {65536.0f, 0x7C00},  {1e10f, 0x7C00},    {-1e10f, 0xFC00},
      {inf, 0x7C00},       {-inf, 0xFC00},     {1.0f, 0x3C00},
      {-2.0f, 0xC000},     {1.0009765f, 0x3C00},  // below the next half: truncated
      {std::ldexp(1.0f, -24), 0x0001},         {std::ldexp(1.0f, -25), 0x0000},
      {std::ldexp(1.0f, -14), 0x0400},         {-std::ldexp(1.0f, -20), 0x8010},
      {1e-10f, 0x0000},    {-0.0f, 0x8000},
  };
  for (const Case& c : cases) EXPECT_EQ(FromF(c.value), c.half) << c.value;
}

TEST(RHalf, EveryHalfRoundTrips) {
  // Every pattern is covered, so both zeros and every NaN payload must come back unchanged.
  for (u32 h = 0; h < 0x10000; ++h) EXPECT_EQ(FromF(ToF((u16)h)), h) << std::hex << h;
}

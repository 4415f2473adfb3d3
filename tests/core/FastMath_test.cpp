/*
 * Pins the fast math and vector helpers to exact values and error bounds. FastAtan2 is checked at
 * the origin and the eight 45-degree directions, and the square-root approximations against
 * relative tolerances. The sign tests tell -0 from +0, FDIV reports a zero divisor, and RVector's
 * scale, multiply-add, normalize and cross forms are checked with the output aliasing an input. An
 * AssertRecorder built inside a test is read afterwards for the count, condition, message and
 * function of the reports made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/FastMath.h"
#include "engine/core/RVector.h"
#include "tests/support/Recorders.h"

TEST(FastMath, FastAtan2IsExactAtMultiplesOf45Degrees) {
  struct Case {
    f32 y, x, expected;
  };
  // These are compared with EXPECT_EQ and no tolerance, so each must equal the returned float bit
  // for bit; the last two are 3pi/4 and -3pi/4 written as pi minus and minus pi plus a quarter
  // turn.
  const Case cases[] = {
      {1, 1, 0.7853982f},
      {0, -1, -3.1415927f},  // (0, negative x) gives -pi
      {0, 0, 0},
      {0, 5, 0},
      {1, 0, 1.5707964f},
      {-1, 0, -1.5707964f},
      {-1, 1, -0.7853982f},
      {1, -1, 3.1415927f - 0.7853982f},
      {-1, -1, 0.7853982f - 3.1415927f},
  };
  // Streaming y and x makes a failure name its case.
  for (const Case& c : cases) EXPECT_EQ(FastAtan2(c.y, c.x), c.expected) << c.y << "," << c.x;
  // Between the exact points it stays within 0.08 rad of atan2.
  for (int i = 0; i < 360; ++i) {
    // The factor is pi/180, so the loop walks the full circle in one-degree steps, passing through
    // the exact 45-degree points too.
    f32 a = (f32)i * 0.0174533f;
    EXPECT_NEAR(FastAtan2(std::sin(a), std::cos(a)), std::atan2(std::sin(a), std::cos(a)), 0.08f);
  }
}

TEST(FastMath, InverseSquareRootAndSquareRootApproximations) {
  // FastInvSqrt(4) is 0.49915, not 0.5, yet FastSqrt gives 4 and 16 exactly, which is why
  // EXPECT_EQ can be used for those two.
  EXPECT_NEAR(FastInvSqrt(4.0f), 0.49915f, 5e-6f);
  EXPECT_EQ(FastSqrt(4.0f), 2.0f);
  EXPECT_EQ(FastSqrt(16.0f), 4.0f);
  // x grows by a factor of 1.37 from 0.001 to under 1e6, about 66 samples over nine decades; the
  // bounds are relative, 0.2 percent for the inverse roots and 7 percent for the roots.
  for (f32 x = 0.001f; x < 1e6f; x *= 1.37f) {
    f32 exact = 1.0f / std::sqrt(x);
    EXPECT_NEAR(FastInvSqrt(x), exact, exact * 2e-3f) << x;
    EXPECT_NEAR(FastInvSqrt2(x), exact, exact * 2e-3f) << x;
    EXPECT_NEAR(FastSqrt(x), std::sqrt(x), std::sqrt(x) * 0.07f) << x;
    EXPECT_NEAR(FastSqrt2(x), std::sqrt(x), std::sqrt(x) * 0.07f) << x;
  }
}

TEST(FastMath, SignTestsAndNearlyEqual) {
  EXPECT_TRUE(SameSign(-1.0f, -2.0f));
  EXPECT_TRUE(SameSign(0.0f, 3.0f));
  // SameSign treats +0 and -0 as opposite signs, while IsNonNegative below counts -0 as
  // non-negative and NaN as not.
  EXPECT_FALSE(SameSign(0.0f, -0.0f));
  EXPECT_FALSE(SameSign(1.0f, -1.0f));
  EXPECT_TRUE(IsNonNegative(-0.0f));
  EXPECT_TRUE(IsNonNegative(0.0f));
  EXPECT_FALSE(IsNonNegative(-1e-30f));
  EXPECT_FALSE(IsNonNegative(std::numeric_limits<f32>::quiet_NaN()));
  // 1.0f + 5e-8f rounds back to 1.0f, since the float spacing at 1 is about 1.2e-7; 2e-7 from 0
  // lies outside the 1e-7 tolerance.
  EXPECT_TRUE(NearlyEqual(1.0f, 1.0f + 5e-8f, 1e-7f));
  EXPECT_FALSE(NearlyEqual(0.0f, 2e-7f, 1e-7f));
}

TEST(FastMath, FdivReportsZeroDivisorAndStillDivides) {
  AssertRecorder rec;
  EXPECT_EQ(FDIV(3.0f, 4.0f), 0.75f);
  EXPECT_TRUE(rec.empty());
  // A zero divisor is reported once with its condition, message and function, and the division
  // still runs, so 1/0 gives +infinity.
  EXPECT_EQ(FDIV(1.0f, 0.0f), std::numeric_limits<f32>::infinity());
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "b != 0");
  EXPECT_EQ(rec.last().msg, "division by zero");
  EXPECT_EQ(rec.last().func, "FDIV");
}

TEST(RVector, ScaleMulAddAndNormalize) {
  RVector v{3, 4, 0}, out;
  RVector::Scale(out, v, 0.5f);
  EXPECT_EQ(out.x, 1.5f);
  EXPECT_EQ(out.y, 2.0f);
  // This leaves v = v + out * 2 = (3,4,0) + (1.5,2,0) * 2 = (6,8,0), correct even though the
  // output is also the first input.
  RVector::MulAdd(v, v, out, 2.0f);  // output aliasing the input
  EXPECT_EQ(v.x, 6.0f);
  EXPECT_EQ(v.y, 8.0f);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(v.LengthSq(), 100.0f);

  // Length 10, so the exact form gives 6/10 and 8/10, compared within float rounding.
  RVector::Normalize(out, v);
  EXPECT_FLOAT_EQ(out.x, 0.6f);
  EXPECT_FLOAT_EQ(out.y, 0.8f);
  v.NormalizeInPlace();
  EXPECT_EQ(v.x, out.x);
  EXPECT_EQ(v.y, out.y);

  RVector zero{0, 0, 0};
  // 0/0 makes the exact form return NaN.
  RVector::Normalize(out, zero);
  EXPECT_TRUE(std::isnan(out.x));
  RVector::NormalizeFast(out, zero);  // the fast form keeps a zero vector zero
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
  EXPECT_EQ(out.z, 0.0f);

  RVector p{3, 4, 0};
  // NormalizeFast returns its output, so calls can be chained.
  RVector& r = RVector::NormalizeFast(out, p);
  EXPECT_EQ(&r, &out);
  // Both 0.59907/3 and 0.79876/4 give 0.19969, a shared factor just below 1/sqrt(25) = 0.2, so the
  // fast form scales by an approximate inverse length.
  EXPECT_NEAR(out.x, 0.59907f, 5e-6f);
  EXPECT_NEAR(out.y, 0.79876f, 5e-6f);
  EXPECT_EQ(out.z, 0.0f);

  p.NegateInPlace();
  EXPECT_EQ(p.x, -3.0f);
  EXPECT_EQ(p.y, -4.0f);
}

TEST(RVector, ApproxDistanceSortsTheDifferences) {
  const RVector origin{0, 0, 0};
  const RVector points[] = {{4, 2, 1}, {1, 2, 4}, {2, 4, 1}, {-4, -1, 2}, {-1, 4, -2}};
  for (const RVector& p : points) {
    // Every point's absolute differences are 4, 2 and 1 in some order, and each gives 4.75 in both
    // directions, against an exact sqrt(21) of about 4.58: only the sorted magnitudes count, not
    // axis, sign or order.
    EXPECT_EQ(RVector::ApproxDistance(origin, p), 4.75f);
    EXPECT_EQ(RVector::ApproxDistance(p, origin), 4.75f);
  }
}

TEST(RVector, CrossWithAliasedOutput) {
  RVector x{1, 0, 0}, y{0, 1, 0}, out;
  RVector::Cross(out, x, y);
  EXPECT_EQ(out.z, 1.0f);
  RVector a{1, 2, 3}, b{4, 5, 6};
  // (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3); the aliased call on the
  // next line must match it.
  RVector::Cross(out, a, b);
  RVector::Cross(a, a, b);
  EXPECT_EQ(out.x, -3.0f);
  EXPECT_EQ(out.y, 6.0f);
  EXPECT_EQ(out.z, -3.0f);
  EXPECT_EQ(a.x, out.x);
  EXPECT_EQ(a.y, out.y);
  EXPECT_EQ(a.z, out.z);
}

TEST(RVector, PairHelpers) {
  f32 xy[2] = {1.5f, -2.0f};
  ScalePair(xy, 2.0f);
  EXPECT_EQ(xy[0], 3.0f);
  EXPECT_EQ(xy[1], -4.0f);
  EXPECT_EQ(PairLengthSq(3, -4), 25.0f);
  EXPECT_EQ(PairLengthSq(65536, 0), 0.0f);  // 32-bit integer arithmetic wraps
}

// Pixels round halves away from zero; a value no s32 holds saturates (NaN
// gives 0) instead of an undefined conversion.
TEST(FastMath, RoundPixelRoundsHalvesOutAndSaturates) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  // -inf and -3e9 saturate to -2147483647, not to the s32 minimum -2147483648, so the two ends are
  // symmetric.
  const struct {
    f32 value;
    s32 pixel;
  } cases[] = {{2.5f, 3},         {-2.5f, -3},         {2.49f, 2},          {-0.5f, -1},
               {0.0f, 0},         {inf, 2147483647},   {-inf, -2147483647}, {3e9f, 2147483647},
               {-3e9f, -2147483647}, {std::numeric_limits<f32>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(RoundPixel(c.value), c.pixel) << c.value;
}

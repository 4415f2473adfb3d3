/*
 * Tests RQuat against the Rotmatrix builders and against hand-worked values for the product,
 * inversion, Euler and axis-angle conversion, interpolation, 16-bit packing and the rate-limited
 * approach. The helpers build quaternions through Set and compare them either exactly or as
 * rotations, treating q and -q as equal. One test overwrites RTimer::frameTime and restores it
 * afterwards. Invalid input is observed through an AssertRecorder rather than by crashing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/RMatrix.h"
#include "engine/core/RQuat.h"
#include "engine/core/RTimer.h"
#include "tests/support/Recorders.h"

namespace {
RQuat Q(f32 x, f32 y, f32 z, f32 w) {
  RQuat q;
  q.Set(x, y, z, w);
  return q;
}

void ExpectQuatEq(const RQuat& a, const RQuat& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.w, b.w);
}

// Same rotation: q or -q, to rounding.
void ExpectSameRotation(const RQuat& a, const RQuat& b, f32 eps = 2e-6f) {
  // The sign follows the dot product, so a result that lands on -b still passes when it is the
  // same rotation as b.
  f32 s = a.Dot(b) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, s * b.x, eps);
  EXPECT_NEAR(a.y, s * b.y, eps);
  EXPECT_NEAR(a.z, s * b.z, eps);
  EXPECT_NEAR(a.w, s * b.w, eps);
}
}  // namespace

TEST(RQuat, HamiltonProductAndAliasing) {
  RQuat a = Q(1, 2, 3, 4), b = Q(5, 6, 7, 8), out;
  RQuat::Mul(out, a, b);
  // Worked value for x: aw*bx + ax*bw + ay*bz - az*by = 20 + 8 + 14 - 18 = 24. For w: 32 - 5 - 12
  // - 21 = -6.
  ExpectQuatEq(out, Q(24, 48, 48, -6));
  RQuat a2 = a, b2 = b;
  // With the output aliasing either input, Mul must still read both inputs before writing;
  // otherwise the terms computed later would use overwritten components.
  RQuat::Mul(a2, a2, b);
  ExpectQuatEq(a2, out);
  RQuat::Mul(b2, a, b2);
  ExpectQuatEq(b2, out);
}

TEST(RQuat, AxisBuildersMatchMatrixBuilders) {
  const f32 angles[] = {0.3f, -1.2f, 1.5707964f, 2.9f};
  for (f32 a : angles) {
    for (int axis = 0; axis < 3; ++axis) {
      RQuat q;
      Rotmatrix expected, got;
      if (axis == 0) q.SetRotX(a), expected.SetRotX(a);
      if (axis == 1) q.SetRotY(a), expected.SetRotY(a);
      if (axis == 2) q.SetRotZ(a), expected.SetRotZ(a);
      q.ToRotmatrix(got);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(got.m[i], expected.m[i], 1e-6f) << axis << " " << a;
    }
    // SetAxisAngle uses +angle/2: about Z it is the inverse of SetRotZ.
    RQuat q, inverse;
    q.SetAxisAngle(a, RVector{0, 0, 1});
    inverse.SetRotZ(-a);
    ExpectSameRotation(q, inverse);
  }
}

TEST(RQuat, RotateFamiliesComposeInTheirOrder) {
  RQuat base;
  base.Set(0.1f, 0.2f, 0.3f, 0.9f);
  base.Normalize();
  RQuat rx, ry, rz, expected, got;
  rx.SetRotX(0.4f);
  ry.SetRotY(-0.7f);
  rz.SetRotZ(1.1f);

  got = base;
  got.RotateXYZ(0.4f, -0.7f, 1.1f);
  // RotateXYZ post-multiplies, giving base * rx * ry * rz.
  RQuat::Mul(expected, base, rx);
  RQuat::Mul(expected, expected, ry);
  RQuat::Mul(expected, expected, rz);
  ExpectSameRotation(got, expected, 1e-6f);

  got = base;
  got.PreRotateXYZ(0.4f, -0.7f, 1.1f);
  RQuat t;
  // PreRotateXYZ pre-multiplies in the reverse order, giving rz * ry * rx * base.
  RQuat::Mul(t, ry, rx);
  RQuat::Mul(t, rz, t);
  RQuat::Mul(expected, t, base);
  ExpectSameRotation(got, expected, 1e-6f);

  got = base;
  // Axis index 2 is Z, and the single-axis form matches base * rz exactly, not just to rounding.
  got.Rotate(1.1f, 2);
  RQuat::Mul(expected, base, rz);
  ExpectQuatEq(got, expected);
  got = base;
  got.Rotate(1.1f, 3);  // no such axis: unchanged
  ExpectQuatEq(got, base);
  got = base;
  // PreRotateY puts the rotation on the left: ry * base.
  got.PreRotateY(-0.7f);
  RQuat::Mul(expected, ry, base);
  ExpectQuatEq(got, expected);
}

TEST(RQuat, EulerMatchesMatrixEuler) {
  const RVector angles[] = {{0.3f, 0.5f, -0.2f}, {-1.0f, 2.0f, 3.0f}, {1.5707964f, 0.3f, 0.7f}};
  for (const RVector& e : angles) {
    RQuat q;
    q.SetEuler(e);
    Rotmatrix fromQuat, expected;
    q.ToRotmatrix(fromQuat);
    expected.SetEuler(e);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(fromQuat.m[i], expected.m[i], 2e-6f);

    q.SetEulerXYZ(e);
    q.ToRotmatrix(fromQuat);
    expected.SetEulerXYZ(e);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(fromQuat.m[i], expected.m[i], 2e-6f);
  }
  RQuat q;
  q.SetEuler(RVector{0.3f, 0.5f, -0.2f});
  RVector back;
  // ToEuler inverts SetEuler for these angles, which lie inside each axis's principal range.
  q.ToEuler(back);
  EXPECT_NEAR(back.x, 0.3f, 2e-6f);
  EXPECT_NEAR(back.y, 0.5f, 2e-6f);
  EXPECT_NEAR(back.z, -0.2f, 2e-6f);
  q.SetEulerXYZ(RVector{0.3f, 0.5f, -0.2f});
  q.ToEulerXYZ(back);
  EXPECT_NEAR(back.x, 0.3f, 2e-6f);
  EXPECT_NEAR(back.y, 0.5f, 2e-6f);
  EXPECT_NEAR(back.z, -0.2f, 2e-6f);
}

TEST(RQuat, InvertConjugateAndNorm) {
  AssertRecorder rec;
  RQuat unit;
  unit.SetRotY(0.8f);
  RQuat inv;
  // The identity inverts to itself. The expected zeros compare equal whatever their sign.
  inv.Invert(Q(0, 0, 0, 1));
  ExpectQuatEq(inv, Q(-0.0f, -0.0f, -0.0f, 1));

  RQuat q = Q(1, 2, 3, 4), product;
  // q = (1,2,3,4) is not unit, with norm squared 30. The product with its inverse is still the
  // identity, so Invert scales the conjugate by 1/30 here rather than only negating.
  inv.Invert(q);
  RQuat::Mul(product, q, inv);
  ExpectSameRotation(product, Q(0, 0, 0, 1), 1e-6f);
  q.Invert();
  ExpectQuatEq(q, inv);
  EXPECT_TRUE(rec.empty());

  RQuat zero = Q(0, 0, 0, 0);
  // A zero quaternion has no inverse. It reports exactly one assertion, with the condition and
  // message checked below.
  zero.Invert();
  ASSERT_EQ(rec.count(), 1u);
  EXPECT_EQ(rec.last().cond, "norm > 0");
  EXPECT_EQ(rec.last().msg, "RQuat::Inverse: Invalid Quaternion");

  RQuat c;
  c.SetConjugate(Q(1, -2, 3, 4));
  ExpectQuatEq(c, Q(-1, 2, -3, 4));
  // 1 + 4 + 9 + 16 = 30.
  EXPECT_EQ(Q(1, 2, 3, 4).NormSq(), 30.0f);
  RQuat n = Q(0, 3, 0, 4);
  // The static Normalize returns its argument. (0,3,0,4) has length 5, which gives 0.6 and 0.8.
  EXPECT_EQ(RQuat::Normalize(&n), &n);
  EXPECT_FLOAT_EQ(n.y, 0.6f);
  EXPECT_FLOAT_EQ(n.w, 0.8f);
  // Component index 3 addresses w.
  EXPECT_EQ(*n.Component(3), n.w);
}

TEST(RQuat, AxisAngleRoundTripsAndAngularVelocity) {
  RQuat q;
  q.SetAxisAngle(1.2f, RVector{0, 0.6f, 0.8f});
  f32 angle;
  RVector axis;
  q.ToAxisAngle(angle, axis);
  EXPECT_NEAR(angle, 1.2f, 1e-6f);
  EXPECT_NEAR(axis.y, 0.6f, 1e-6f);
  EXPECT_NEAR(axis.z, 0.8f, 1e-6f);

  // The identity has no defined axis. The conversion reports angle 0 with the x axis as its
  // fallback.
  Q(0, 0, 0, 1).ToAxisAngle(angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis.x, 1.0f);
  EXPECT_EQ(axis.y, 0.0f);

  RQuat w;
  w.SetAngularVelocity(RVector{0, 0, 2.0f}, 0.25f);  // 2 rad/s for 0.25 s about Z
  RQuat expected;
  // 2 rad/s for 0.25 s is 0.5 rad about Z.
  expected.SetAxisAngle(0.5f, RVector{0, 0, 1});
  ExpectSameRotation(w, expected);
}

TEST(RQuat, LerpAndSlerpThresholds) {
  const RQuat a = Q(0, 0, 0, 1);
  RQuat out;
  // d exactly 0.99: the linear form toward b.
  RQuat near = Q(0.5f, 0, 0, 0.99f);
  // Linear form: a + 0.5 * (near - a) = (0.25, 0, 0, 1 + 0.5 * (0.99 - 1)) = (0.25, 0, 0, 0.995).
  // It is not renormalised.
  RQuat::Slerp(out, a, near, 0.5f);
  ExpectQuatEq(out, Q(0.25f, 0, 0, 0.995f));
  // d exactly -0.99: the linear form toward -b.
  RQuat far = Q(0.5f, 0, 0, -0.99f);
  // Here b is replaced by -b = (-0.5, 0, 0, 0.99), which gives x = -0.25 and the same w as before.
  RQuat::Slerp(out, a, far, 0.5f);
  ExpectQuatEq(out, Q(-0.25f, 0, 0, 1.0f - 0.5f * 0.01f));
  RQuat::Lerp(out, a, far, 0.5f);
  ExpectQuatEq(out, Q(-0.25f, 0, 0, 1.0f - 0.5f * 0.01f));
  RQuat::Lerp(out, a, near, 0.5f);
  ExpectQuatEq(out, Q(0.25f, 0, 0, 0.995f));

  // Between: the spherical form, the short way for either sign of b.
  RQuat b, half;
  // The target is 90 degrees about Z, and half of it is 45 degrees.
  b.SetRotZ(1.5707964f);
  half.SetRotZ(0.7853982f);
  RQuat::Slerp(out, a, b, 0.5f);
  ExpectSameRotation(out, half);
  EXPECT_NEAR(out.NormSq(), 1.0f, 1e-6f);
  RQuat negB = b;
  negB.ScaleBy(-1.0f);
  // The negated target is the same rotation, and the result still takes the short path: w stays
  // positive.
  RQuat::Slerp(out, a, negB, 0.5f);
  ExpectSameRotation(out, half);
  EXPECT_GT(out.w, 0.0f);
  // Output aliasing the first input.
  RQuat a2 = a;
  RQuat::Slerp(a2, a2, b, 0.5f);
  RQuat::Slerp(out, a, b, 0.5f);
  ExpectQuatEq(a2, out);
}

TEST(RQuat, PackAndUnpack) {
  // w is not stored, so the identity packs to three zeros.
  RQuatPacked p = RQuat::Pack(Q(0, 0, 0, 1));
  EXPECT_EQ(p.a, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.c, 0);

  RQuat negW;
  negW.SetRotX(0.5f);
  negW.ScaleBy(-1.0f);  // same rotation, w < 0
  p = RQuat::Pack(negW);
  // The low bit of a carries the sign of w, so unpacking can restore w < 0.
  EXPECT_EQ(p.a & 1, 1);
  RQuat back;
  back.Unpack(p);
  EXPECT_LT(back.w, 0.0f);
  ExpectSameRotation(back, negW, 2.0f / 16384.0f);

  p = RQuat::Pack(Q(1, 0, 0, 0));
  // x = +1 and x = -1 both pack to 0x8000 and unpack as -1, which is the same rotation.
  EXPECT_EQ((u16)p.a, 0x8000);
  back.Unpack(p);
  ExpectQuatEq(back, Q(-1, 0, 0, 0));
  p = RQuat::Pack(Q(-1, 0, 0, 0));
  EXPECT_EQ((u16)p.a, 0x8000);

  // Not normalised on input: packing normalises a copy.
  p = RQuat::Pack(Q(0, 0, 3, 4));
  // (0,0,3,4) is normalised to (0,0,0.6,0.8) before scaling by 16384 and flooring.
  EXPECT_EQ(p.c, (s16)std::floor(0.6f * 16384.0f));

  const RVector es[] = {{0.1f, 0.2f, 0.3f}, {-2.0f, 1.0f, 0.5f}, {3.0f, -0.4f, -2.2f}};
  for (const RVector& e : es) {
    RQuat q;
    q.SetEuler(e);
    back.Unpack(RQuat::Pack(q));
    ExpectSameRotation(back, q, 3.0f / 16384.0f);
  }

  // Damaged keys outside the unit sphere give w = 0, never not-a-number.
  RQuatPacked bad{0x7FFE, 0x7FFF, 0x7FFF};
  // Components whose squares sum past 1 would need the square root of a negative number for w, so
  // w is clamped to 0.
  back.Unpack(bad);
  EXPECT_EQ(back.w, 0.0f);
}

// One frame of a limited approach from the identity about z. A turn within
// the frame's 120-degrees-per-second budget moves by rate x dt of the gap;
// a wider one is cut to the budget; a target on the far side (dot < 0) is
// met from its negation, uncut; no time, no move.
TEST(RQuatApproachLimited, StepsByRateAndCapsTheTurnPerFrame) {
  struct Case {
    const char* what;
    f32 halfAngle;  // of the target about z
    bool negated;   // target given as -q
    f32 dt;
    f32 z, w;       // expected result
  };
  const Case cases[] = {
      {"no time", 0.5f, false, 0.0f, 0.0f, 1.0f},
      {"negative time", 0.5f, false, -0.1f, 0.0f, 1.0f},
      {"small angle, unscaled", 0.01f, false, 1.0f / 60.0f, 0.0006667f, 0.9999998f},
      {"angle above the step, cut to it", 0.5f, false, 1.0f / 60.0f, 0.0022326f, 0.9999975f},
      {"opposite side, toward -to", 0.1f, true, 1.0f / 60.0f, 0.0066576f, 0.9999778f},
  };
  const RQuat from = Q(0.0f, 0.0f, 0.0f, 1.0f);
  for (const Case& c : cases) {
    // Negating the target keeps the rotation but flips its dot product with from to below zero.
    const f32 s = c.negated ? -1.0f : 1.0f;
    const RQuat to = Q(0.0f, 0.0f, s * std::sin(c.halfAngle), s * std::cos(c.halfAngle));
    // Small-angle case: the gap of 0.01 times rate * dt = 4/60 gives z near 0.000667.
    const RQuat r = RQuat::ApproachLimited(from, to, 4.0f, c.dt);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f) << c.what;
    EXPECT_NEAR(r.y, 0.0f, 1e-6f) << c.what;
    EXPECT_NEAR(r.z, c.z, 1e-6f) << c.what;
    EXPECT_NEAR(r.w, c.w, 1e-6f) << c.what;
    EXPECT_NEAR(r.NormSq(), 1.0f, 1e-5f) << c.what;
  }
}

TEST(RQuatApproachLimited, FrameFormTakesTheFrameTime) {
  const f32 saved = RTimer::frameTime;
  const RQuat from = Q(0.0f, 0.0f, 0.0f, 1.0f);
  const RQuat to = Q(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f));
  for (f32 dt : {0.0f, 1.0f / 60.0f, 0.1f}) {
    RTimer::frameTime = dt;
    // The form without a time argument reads RTimer::frameTime, which is restored after the loop.
    const RQuat a = RQuat::ApproachLimited(from, to, 4.0f);
    const RQuat b = RQuat::ApproachLimited(from, to, 4.0f, dt);
    ExpectQuatEq(a, b);
  }
  RTimer::frameTime = saved;
  // Repeated frames converge on the target and stay there.
  RQuat q = from;
  // 600 steps at 1/60 s simulate ten seconds, long enough to reach the target.
  for (int i = 0; i < 600; ++i) q = RQuat::ApproachLimited(q, to, 4.0f, 1.0f / 60.0f);
  EXPECT_NEAR(q.Dot(to), 1.0f, 1e-5f);
}

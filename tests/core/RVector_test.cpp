// The vector's component operations and the small vertex component types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/RVector.h"

namespace {

// Builds a vector through Set so that table rows can state components inline.
RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

// eps defaults to 0, which demands exact equality; rotation checks pass a small tolerance for sine
// and cosine rounding. what names the failing row.
void ExpectVec(const RVector& got, const RVector& want, const std::string& what, f32 eps = 0.0f) {
  EXPECT_NEAR(got.x, want.x, eps) << what;
  EXPECT_NEAR(got.y, want.y, eps) << what;
  EXPECT_NEAR(got.z, want.z, eps) << what;
}

TEST(RVector, ComponentOperationsTable) {
  const RVector a = V(1.5f, -2.0f, 4.0f), b = V(-3.0f, 0.5f, 2.0f);
  const s8 bytes[3] = {-128, 0, 127};
  const s16 shortsA[3] = {32767, -32768, 7}, shortsB[3] = {1, -1, -9};
  // Each row runs a lambda on fixed inputs. Aliasing rows show the result stays right when the
  // output is also an operand. For CrossInPlace with a = (1.5, -2, 4) and b = (-3, 0.5, 2): x =
  // -2·2 - 4·0.5 = -6, y = 4·-3 - 1.5·2 = -15 and z = 1.5·0.5 - (-2)(-3) = -5.25. AddScaled by 2
  // gives a + 2b = (-4.5, -1, 8).
  struct Case {
    const char* name;
    std::function<RVector()> run;
    RVector want;
  } cases[] = {
      {"Sub", [&] { RVector o; RVector::Sub(o, a, b); return o; }, V(4.5f, -2.5f, 2.0f)},
      {"Sub into the first operand", [&] { RVector o = a; RVector::Sub(o, o, b); return o; }, V(4.5f, -2.5f, 2.0f)},
      {"Sub into the second operand", [&] { RVector o = b; RVector::Sub(o, a, o); return o; }, V(4.5f, -2.5f, 2.0f)},
      {"Negate", [&] { RVector o; RVector::Negate(o, a); return o; }, V(-1.5f, 2.0f, -4.0f)},
      {"Negate in place", [&] { RVector o = a; RVector::Negate(o, o); return o; }, V(-1.5f, 2.0f, -4.0f)},
      {"SetFromBytes", [&] { RVector o; o.SetFromBytes(bytes); return o; }, V(-128.0f, 0.0f, 127.0f)},
      {"SetFromShorts", [&] { RVector o; o.SetFromShorts(shortsA); return o; }, V(32767.0f, -32768.0f, 7.0f)},
      // The sum is taken past the 16-bit range, not wrapped.
      {"SumShorts", [&] { RVector o; o.SumShorts(shortsA, shortsB); return o; }, V(32768.0f, -32769.0f, -2.0f)},
      {"AddScaled", [&] { RVector o = a; o.AddScaled(b, 2.0f); return o; }, V(-4.5f, -1.0f, 8.0f)},
      {"AddScaled by itself", [&] { RVector o = a; o.AddScaled(o, -1.0f); return o; }, V(0.0f, 0.0f, 0.0f)},
      {"SubInPlace", [&] { RVector o = a; o.SubInPlace(b); return o; }, V(4.5f, -2.5f, 2.0f)},
      {"SubInPlace of itself", [&] { RVector o = a; o.SubInPlace(o); return o; }, V(0.0f, 0.0f, 0.0f)},
      {"CrossInPlace X x Y", [&] { RVector o = V(1, 0, 0); o.CrossInPlace(V(0, 1, 0)); return o; }, V(0, 0, 1)},
      {"CrossInPlace", [&] { RVector o = a; o.CrossInPlace(b); return o; }, V(-6.0f, -15.0f, -5.25f)},
      {"CrossInPlace with itself", [&] { RVector o = a; o.CrossInPlace(o); return o; }, V(0, 0, 0)},
  };
  for (const Case& c : cases) ExpectVec(c.run(), c.want, c.name);
}

// Dot is checked in both orders and through the overload taking float pointers, which reads x, y
// and z as three consecutive floats. Row two gives -4.5 - 1 + 8 = 2.5.
TEST(RVector, DotOverVectorsAndFloatTriples) {
  struct Case {
    RVector a, b;
    f32 want;
  } cases[] = {
      {V(1, 0, 0), V(0, 1, 0), 0.0f},
      {V(1.5f, -2, 4), V(-3, 0.5f, 2), 2.5f},
      {V(3, 4, 0), V(3, 4, 0), 25.0f},
      {V(-1, -1, -1), V(1, 1, 1), -3.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(RVector::Dot(c.a, c.b), c.want);
    EXPECT_FLOAT_EQ(RVector::Dot(&c.a.x, &c.b.x), c.want);
    EXPECT_FLOAT_EQ(RVector::Dot(c.b, c.a), c.want);
  }
}

TEST(RVector, RotateXAndSetDirection) {
  const f32 kHalfPi = 1.5707964f, kPi = 3.1415927f;
  // RotateX leaves x unchanged and turns (y, z) so that y moves to z and z moves to -y, keeping
  // the squared length.
  struct Rot {
    RVector v;
    f32 angle;
    RVector want;
  } rotations[] = {
      {V(5, 1, 0), kHalfPi, V(5, 0, 1)},    // y goes to z
      {V(5, 0, 1), kHalfPi, V(5, -1, 0)},   // z goes to -y
      {V(-2, 3, 4), 0.0f, V(-2, 3, 4)},
      {V(0, 3, 4), kPi, V(0, -3, -4)},
  };
  for (const Rot& r : rotations) {
    RVector v = r.v;
    v.RotateX(r.angle);
    ExpectVec(v, r.want, "RotateX " + std::to_string(r.angle), 1e-5f);
    EXPECT_NEAR(v.LengthSq(), r.v.LengthSq(), 1e-4f);
  }

  // SetDirection overwrites the vector with a unit direction. Yaw 0 and pitch 0 point along +z,
  // positive yaw turns toward -x, and the pitch sets y to its sine.
  struct Dir {
    f32 yaw, pitch;
    RVector want;
  } directions[] = {
      {0.0f, 0.0f, V(0, 0, 1)},
      {kHalfPi, 0.0f, V(-1, 0, 0)},
      {-kHalfPi, 0.0f, V(1, 0, 0)},
      {0.0f, kHalfPi, V(0, 1, 0)},
      {kPi, 0.0f, V(0, 0, -1)},
  };
  for (const Dir& d : directions) {
    RVector v = V(9, 9, 9);
    v.SetDirection(d.yaw, d.pitch);
    ExpectVec(v, d.want, "SetDirection " + std::to_string(d.yaw) + " " + std::to_string(d.pitch), 1e-6f);
  }
  // Any yaw and pitch give a unit vector.
  RVector v;
  v.SetDirection(0.7f, -0.4f);
  EXPECT_NEAR(v.LengthSq(), 1.0f, 1e-6f);
  EXPECT_NEAR(v.y, std::sin(-0.4f), 1e-6f);
}

TEST(VertexComponents, ShortVectorTable) {
  // Set stores 16-bit patterns, so 0xFFFF reads as -1. Sub and Cross wrap at 16 bits; in the wrap
  // row, x = 300·300 = 90000 keeps 90000 - 65536 = 24464. Cross of (2, 3, 4) and (5, 6, 7) is (21
  // - 24, 20 - 14, 12 - 15) = (-3, 6, -3).
  struct Case {
    const char* name;
    std::function<ShortVector()> run;
    s16 x, y, z;
  } cases[] = {
      {"Set keeps the bits", [] { ShortVector v; v.Set(1, 0xFFFF, 0x8000); return v; }, 1, -1, -32768},
      {"Sub", [] { ShortVector a, b, o; a.Set(10, 20, 30); b.Set(3, 25, 30); ShortVector::Sub(o, a, b); return o; },
       7, -5, 0},
      {"Sub wraps", [] { ShortVector a, b, o; a.Set(0x8000, 0x7FFF, 0); b.Set(1, 0xFFFF, 0); ShortVector::Sub(o, a, b); return o; },
       32767, -32768, 0},
      {"Sub into an operand", [] { ShortVector a, b; a.Set(5, 5, 5); b.Set(1, 2, 3); ShortVector::Sub(a, a, b); return a; },
       4, 3, 2},
      {"Cross X x Y", [] { ShortVector a, b; a.Set(1, 0, 0); b.Set(0, 1, 0); a.Cross(b); return a; }, 0, 0, 1},
      {"Cross", [] { ShortVector a, b; a.Set(2, 3, 4); b.Set(5, 6, 7); a.Cross(b); return a; }, -3, 6, -3},
      // x in integer arithmetic wraps to 16 bits.
      {"Cross wraps x", [] { ShortVector a, b; a.Set(0, 300, 0); b.Set(0, 0, 300); a.Cross(b); return a; },
       static_cast<s16>(90000 - 65536 * 1), 0, 0},
  };
  for (const Case& c : cases) {
    const ShortVector v = c.run();
    EXPECT_EQ(v.x, c.x) << c.name;
    EXPECT_EQ(v.y, c.y) << c.name;
    EXPECT_EQ(v.z, c.z) << c.name;
  }
  // Length works on the signed values. 0xFFFD is -3, giving the 3-4-5 length, and 0x8000 is
  // -32768, whose length is 32768.
  struct Len {
    u16 x, y, z;
    f32 want;
  } lengths[] = {{3, 4, 0, 5.0f}, {0, 0, 0, 0.0f}, {0xFFFD, 0, 4, 5.0f}, {0x8000, 0, 0, 32768.0f}};
  for (const Len& l : lengths) {
    ShortVector v;
    v.Set(l.x, l.y, l.z);
    EXPECT_FLOAT_EQ(v.Length(), l.want) << l.x << " " << l.y << " " << l.z;
  }
}

TEST(VertexComponents, PairsBytesAndAddresses) {
  // Vec2::Cross is a.x·b.y - a.y·b.x. For (1.5, -2) and (3, 0.5) that gives 0.75 + 6 = 6.75, and
  // swapping the operands flips the sign.
  struct Cross2 {
    Vec2 a, b;
    f32 want;
  } crosses[] = {{{1, 0}, {0, 1}, 1.0f}, {{0, 1}, {1, 0}, -1.0f}, {{2, 3}, {4, 6}, 0.0f}, {{1.5f, -2}, {3, 0.5f}, 6.75f}};
  for (const Cross2& c : crosses) EXPECT_FLOAT_EQ(Vec2::Cross(c.a, c.b), c.want);
  Vec2 d;
  Vec2::Sub(d, {1.5f, -2}, {3, 0.5f});
  EXPECT_FLOAT_EQ(d.x, -1.5f);
  EXPECT_FLOAT_EQ(d.y, -2.5f);

  ByteVector b;
  b.Set(0, 128, 255);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 128);
  EXPECT_EQ(b.z, 255);
  ShortPair p{0xFFFF, 12};
  p.Clear();
  EXPECT_EQ(p.u, 0);
  EXPECT_EQ(p.v, 0);

  // MaxAbs returns the larger absolute component as a float, so the smallest int gives 2147483648
  // exactly.
  struct Max {
    IVec2 v;
    f32 want;
  } maxes[] = {{{3, -7}, 7.0f}, {{-9, 2}, 9.0f}, {{0, 0}, 0.0f}, {{-2147483647 - 1, 5}, 2147483648.0f}};
  for (const Max& m : maxes) EXPECT_FLOAT_EQ(m.v.MaxAbs(), m.want) << m.v.x << " " << m.v.y;

  // ElementAt4 and ElementAt12 step through memory in 4- and 12-byte elements. The 12-byte step
  // must match RVector's size for the result to equal &vecs[i], and a const pointer yields a const
  // result.
  u32 words[5] = {10, 11, 12, 13, 14};
  RVector vecs[3] = {V(0, 0, 0), V(1, 1, 1), V(2, 2, 2)};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<u32*>(ElementAt4(words, i)), 10 + i);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(ElementAt12(vecs, i), static_cast<void*>(&vecs[i]));
  const RVector* cv = vecs;
  EXPECT_EQ(ElementAt12(static_cast<const void*>(cv), 2), static_cast<const void*>(&vecs[2]));
}

}  // namespace

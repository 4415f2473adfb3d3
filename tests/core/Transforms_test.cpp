// In-place products of matrices, the camera-frame coordinates of a point,
// quaternion helpers and a plane taken into a local frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RQuat.h"

namespace {

RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

RQuat Q(f32 x, f32 y, f32 z, f32 w) {
  RQuat q;
  q.Set(x, y, z, w);
  return q;
}

// Combines a rotation with a translation, so that the products below exercise both the nine
// elements in m and the offset in t.
RMatrix Affine(f32 ex, f32 ey, f32 ez, f32 tx, f32 ty, f32 tz) {
  RMatrix m;
  m.SetEuler(V(ex, ey, ez));
  m.SetTranslation(tx, ty, tz);
  return m;
}

TEST(Transforms, MulByEqualsTheProductWithThisFirst) {
  // The third pair's second factor has zero angles and no offset, so its product must equal the
  // first factor.
  const RMatrix pairs[][2] = {
      {Affine(0.3f, -1.1f, 2.0f, 1, 2, 3), Affine(-0.7f, 0.2f, 0.4f, -5, 0.5f, 9)},
      {Affine(0, 0, 1.5707964f, 0, 0, 0), Affine(1.5707964f, 0, 0, 10, 0, 0)},
      {Affine(0.1f, 0.2f, 0.3f, 4, 5, 6), Affine(0, 0, 0, 0, 0, 0)},
  };
  int i = 0;
  for (const auto& p : pairs) {
    RMatrix want;
    MulMatrix(&want, &p[0], &p[1]);
    // MulBy applied to a copy of the first factor must match MulMatrix of the two, element for
    // element, translation included.
    RMatrix got = p[0];
    got.MulBy(p[1]);
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(got.m[k], want.m[k]) << "pair " << i << " element " << k;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got.t[k], want.t[k]) << "pair " << i;

    Rotmatrix wantR;
    MulRotmatrix(&wantR, &p[0], &p[1]);
    // For the Rotmatrix copy, only the nine rotation elements are compared against MulRotmatrix.
    Rotmatrix gotR = p[0];
    gotR.MulBy(p[1]);
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(gotR.m[k], wantR.m[k]) << "pair " << i << " element " << k;
    ++i;
  }
  // Squaring in place: a quarter turn twice is a half turn.
  const RMatrix quarter = Affine(0, 0, 1.5707964f, 1, 0, 0);
  RMatrix q = quarter, twice;
  MulMatrix(&twice, &quarter, &quarter);
  // The matrix is both operand and result here. Its m[0] and m[4] end at -1, as for a half turn,
  // and its offset must equal the product taken into a separate matrix.
  q.MulBy(q);
  EXPECT_NEAR(q.m[0], -1.0f, 1e-6f);
  EXPECT_NEAR(q.m[4], -1.0f, 1e-6f);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(q.t[k], twice.t[k]);
  Rotmatrix r;
  r.SetRotX(0.5f);
  r.MulBy(r);
  Rotmatrix once;
  once.SetRotX(1.0f);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.m[k], once.m[k], 1e-6f);
}

TEST(Transforms, LocalCoordinatesInACameraFrame) {
  // A camera at (10, 0, 0) turned a quarter about Y: its rows are its axes.
  RMatrix cam;
  cam.SetRotY(1.5707964f);
  cam.SetTranslation(10, 0, 0);
  struct Case {
    f32 p[3];
  } cases[] = {{{10, 0, 0}}, {{11, 2, 3}}, {{-4, 7, 0.5f}}};
  for (const Case& c : cases) {
    // d is the point minus the camera's position; for (11, 2, 3) that gives (1, 2, 3). Local X, Y
    // and Z are its dot products with m[0..2], m[3..5] and m[6..8].
    const f32 d[3] = {c.p[0] - 10, c.p[1], c.p[2]};
    const f32 x = d[0] * cam.m[0] + d[1] * cam.m[1] + d[2] * cam.m[2];
    const f32 y = d[0] * cam.m[3] + d[1] * cam.m[4] + d[2] * cam.m[5];
    const f32 z = d[0] * cam.m[6] + d[1] * cam.m[7] + d[2] * cam.m[8];
    EXPECT_FLOAT_EQ(RMatrix::GetLocalX(&cam, c.p), x);
    EXPECT_FLOAT_EQ(RMatrix::GetLocalY(&cam, c.p), y);
    EXPECT_FLOAT_EQ(RMatrix::GetLocalZ(&cam, c.p), z);
    // The same as the inverse transform of the point.
    RVector local;
    // The inverse transform reaches the same x and z by another route, so the two must agree
    // within 1e-5.
    cam.InverseTransformPoint(local, V(c.p[0], c.p[1], c.p[2]));
    EXPECT_NEAR(RMatrix::GetLocalX(&cam, c.p), local.x, 1e-5f);
    EXPECT_NEAR(RMatrix::GetLocalZ(&cam, c.p), local.z, 1e-5f);
  }
}

TEST(Transforms, IdentityPlacementAndQuaternionHelpers) {
  RTransform t;
  t.position = V(1, 2, 3);
  t.rotation.Set(0.5f, 0.5f, 0.5f, 0.5f);
  t.scale = V(4, 5, 6);
  // Overwrites the values set above with zero position, the quaternion (0, 0, 0, 1) and unit
  // scale.
  t.Identity();
  EXPECT_EQ(t.position.x + t.position.y + t.position.z, 0.0f);
  EXPECT_EQ(t.rotation.x + t.rotation.y + t.rotation.z, 0.0f);
  EXPECT_EQ(t.rotation.w, 1.0f);
  EXPECT_EQ(t.scale.x, 1.0f);
  EXPECT_EQ(t.scale.y, 1.0f);
  EXPECT_EQ(t.scale.z, 1.0f);

  struct Add {
    RQuat q, r;
    f32 s;
    RQuat want;
  } adds[] = {
      {Q(1, 2, 3, 4), Q(1, 1, 1, 1), 0.5f, Q(1.5f, 2.5f, 3.5f, 4.5f)},
      {Q(0, 0, 0, 1), Q(2, -2, 4, 8), -0.25f, Q(-0.5f, 0.5f, -1, -1)},
      {Q(1, 2, 3, 4), Q(9, 9, 9, 9), 0.0f, Q(1, 2, 3, 4)},
  };
  for (const Add& a : adds) {
    RQuat q = a.q;
    // Adds r times s to q component by component: (0, 0, 0, 1) + (2, -2, 4, 8) x -0.25 gives
    // (-0.5, 0.5, -1, -1). A scale of 0 leaves q unchanged.
    RQuat::AddScaled(q, a.r, a.s);
    EXPECT_FLOAT_EQ(q.x, a.want.x);
    EXPECT_FLOAT_EQ(q.y, a.want.y);
    EXPECT_FLOAT_EQ(q.z, a.want.z);
    EXPECT_FLOAT_EQ(q.w, a.want.w);
  }
  RQuat self = Q(1, 2, 3, 4);
  // Passing one quaternion as both arguments doubles it, so w goes from 4 to 8.
  RQuat::AddScaled(self, self, 1.0f);
  EXPECT_FLOAT_EQ(self.w, 8.0f);

  // Built from a matrix: the same as SetRotmatrix, and back to the matrix.
  const f32 angles[][3] = {{0, 0, 0}, {0.3f, -1.2f, 2.5f}, {3.0f, 0.1f, -0.2f}, {0, 3.1415927f, 0}};
  // The angles include all zeros and a single half turn, whose quaternion has w near 0. The
  // constructor must match SetRotmatrix exactly, and ToRotmatrix must rebuild the matrix within
  // 1e-5.
  for (const auto& e : angles) {
    Rotmatrix m;
    m.SetEuler(V(e[0], e[1], e[2]));
    const RQuat q(m);
    RQuat want;
    want.SetRotmatrix(m);
    EXPECT_EQ(q.x, want.x);
    EXPECT_EQ(q.y, want.y);
    EXPECT_EQ(q.z, want.z);
    EXPECT_EQ(q.w, want.w);
    Rotmatrix back;
    q.ToRotmatrix(back);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(back.m[k], m.m[k], 1e-5f) << e[0] << " " << e[1] << " " << e[2];
  }
}

TEST(Transforms, PlaneTransformMatchesTransformPlane) {
  const RMatrix frames[] = {Affine(0, 0, 0, 0, 0, 0), Affine(0, 1.5707964f, 0, 5, 0, 0),
                            Affine(0.4f, -0.3f, 1.1f, -2, 7, 3)};
  const RPlane planes[] = {{{0, 1, 0}, -2}, {{1, 0, 0}, 0}, {{0.6f, 0, 0.8f}, 3}};
  for (const RMatrix& m : frames)
    for (const RPlane& p : planes) {
      const f32 in[4] = {p.n[0], p.n[1], p.n[2], p.d};
      f32 want[4];
      // TransformPlane takes four floats, normal then d. The RPlane is packed in that order, and
      // Transform must give exactly the same values.
      TransformPlane(want, in, &m);
      RPlane got = p;
      got.Transform(m);
      EXPECT_EQ(got.n[0], want[0]);
      EXPECT_EQ(got.n[1], want[1]);
      EXPECT_EQ(got.n[2], want[2]);
      EXPECT_EQ(got.d, want[3]);
    }
  // In the identity frame the plane stays the same up to the sign of d.
  RPlane floor = {{0, 1, 0}, -2};
  floor.Transform(frames[0]);
  EXPECT_FLOAT_EQ(floor.n[1], 1.0f);
  EXPECT_FLOAT_EQ(std::fabs(floor.d), 2.0f);
}

}  // namespace

// Boxes, planes, half-line tests and screen segment distances (picking
// through the renderer camera: tests/render/ScreenPick_test.cpp).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/FastMath.h"
#include "engine/core/Geometry.h"
#include "tests/support/Recorders.h"

namespace {

// Returns an identity matrix so boxes can be tested in world space.
RMatrix Identity() {
  RMatrix m;
  m.Identity();
  return m;
}

TEST(RBox, ContainTreatsZeroHeightAsInfinitePrism) {
  const RMatrix tm = Identity();
  const RBox flat = {{0, 0, 0}, {2, 0, 2}};
  const RBox box = {{0, 0, 0}, {2, 1, 2}};
  const f32 high[3] = {1, 5, 1}, corner[3] = {2, 1, 2}, outside[3] = {2.0001f, 0.5f, 1};
  // The flat box has zero height, so a point five units above it still counts as inside.
  EXPECT_TRUE(flat.Contain(&tm, high));
  EXPECT_FALSE(box.Contain(&tm, high));
  // The far corner is inside, so the bounds are inclusive.
  EXPECT_TRUE(box.Contain(&tm, corner));
  EXPECT_FALSE(box.Contain(&tm, outside));

  // The point is taken into the box's frame: a box turned a quarter about Y
  // and moved to x = 10.
  RMatrix turned;
  turned.SetRotY(R_HALF_PI);
  turned.SetTranslation(10, 0, 0);
  RVector local, world;
  local.Set(1.5f, 0.5f, 0.5f);
  // world is local taken out through turned. Contain brings it back into the box frame, where
  // 1.5,0.5,0.5 lies inside 0..2, 0..1, 0..2.
  MulVectorMatrix(&world, &local, &turned);
  EXPECT_TRUE(box.Contain(&turned, &world.x));
}

TEST(RBox, ContainReportsNullMatrix) {
  AssertRecorder recorder;
  const RBox box = {{0, 0, 0}, {1, 1, 1}};
  const f32 p[3] = {0.5f, 0.5f, 0.5f};
  // A null matrix gives false and exactly one assertion naming the function and the failed
  // condition.
  EXPECT_FALSE(box.Contain(nullptr, p));
  ASSERT_EQ(recorder.count(), 1u);
  EXPECT_EQ(recorder.last().func, "RBox::Contain");
  EXPECT_EQ(recorder.last().cond, "tm");
}

TEST(RBox, GateSide) {
  const RMatrix tm = Identity();
  const RBox gate = {{-2, 0, 0}, {4, 1, 1}};
  struct Case {
    f32 p[3];
    s32 side;
  } cases[] = {
      {{1, 0, 3.9f}, 1}, {{1, 0, 4.1f}, 0}, {{1, 0, -3.9f}, 2}, {{1, 0, 0}, 2},
      {{2, 0, 1}, 1},    {{2.5f, 0, 1}, 0}, {{1, 99, 1}, 1},  // y is ignored
  };
  for (const Case& c : cases) EXPECT_EQ(gate.GateSide(&tm, c.p), c.side) << c.p[0] << "," << c.p[2];
}

TEST(RBox, ExtendCentredAndPlaneStraddle) {
  RBox box = {{0, 0, 0}, {1, 1, 1}};
  // The box grows to take in the box at -1,0.5,0.5 of size 1,2,0.1. x becomes -1..1, y becomes
  // 0..2.5, and z stays 0..1.
  box.Extend(-1, 0.5f, 0.5f, 1, 2, 0.1f);
  EXPECT_FLOAT_EQ(box.pos[0], -1);
  EXPECT_FLOAT_EQ(box.size[0], 2);
  EXPECT_FLOAT_EQ(box.size[1], 2.5f);
  EXPECT_FLOAT_EQ(box.Max(1), 2.5f);
  EXPECT_FLOAT_EQ(box.size[2], 1);

  RBox centred;
  const RBox source = {{0, 0, 0}, {2, 4, 6}};
  // pos becomes the centre (1,2,3) and size the half extents (1,2,3).
  centred.MakeCentered(source);
  EXPECT_FLOAT_EQ(centred.pos[2], 3);
  EXPECT_FLOAT_EQ(centred.size[1], 2);

  const RPlane touching = {{0, 0, 1}, -2};
  const RPlane away = {{0, 0, 1}, -2.5f};
  EXPECT_TRUE(source.StraddlesPlane(touching));  // z from 0 to 6
  const RBox thin = {{0, 0, 0}, {1, 1, 2}};
  // thin ends exactly on z = 2, and a box that only touches the plane still counts as straddling.
  EXPECT_TRUE(thin.StraddlesPlane(touching));
  EXPECT_FALSE(thin.StraddlesPlane(away));
}

TEST(RBox, RayHitFindsEntryFaceAndNormal) {
  const RMatrix tm = Identity();
  const RBox box = {{0, 0, 0}, {2, 2, 2}};
  const f32 origin[3] = {-5, 1, 1}, dir[3] = {1, 0, 0};
  f32 nearest = 1e30f, normal[3];
  // nearest starts huge. A closer entry returns its face bit and writes the distance, here 5 from
  // x = -5 to the x0 face.
  EXPECT_EQ(box.RayHit(origin, dir, &nearest, nullptr, &tm, normal), 1u);
  EXPECT_FLOAT_EQ(nearest, 5.0f);
  EXPECT_NEAR(normal[0], 1.0f, 1e-6);
  EXPECT_NEAR(normal[1], 0.0f, 1e-6);
  EXPECT_NEAR(normal[2], 0.0f, 1e-6);

  nearest = 3.0f;
  // An entry at 5 lies beyond the current nearest of 3, so it is rejected and nearest is kept.
  EXPECT_EQ(box.RayHit(origin, dir, &nearest, nullptr, &tm, normal), 0u);
  EXPECT_FLOAT_EQ(nearest, 3.0f);

  const f32 centre[3] = {1, 1, 1};
  nearest = 1e30f;
  // From inside the box there is no entry face.
  EXPECT_EQ(box.RayHit(centre, dir, &nearest, nullptr, &tm, nullptr), 0u);

  // From above: the y1 face (bit 2); a null matrix gives nothing; -1 asks
  // for visibility only.
  const f32 above[3] = {1, 9, 1}, down[3] = {0, -1, 0};
  nearest = 1e30f;
  EXPECT_EQ(box.RayHit(above, down, &nearest, nullptr, &tm, nullptr), 2u);
  EXPECT_FLOAT_EQ(nearest, 7.0f);
  EXPECT_EQ(box.RayHit(above, down, &nearest, nullptr, nullptr, nullptr), 0u);
  nearest = -1.0f;
  // A nearest of -1 makes RayHit return 1 instead of a face bit.
  EXPECT_EQ(box.RayHit(above, down, &nearest, nullptr, &tm, normal), 1u);
  EXPECT_EQ(normal[1], 0.0f);

  // Scaled along world x by 2: the box spans 0..4, distances stay local.
  const f32 scale[3] = {2, 1, 1};
  const f32 far[3] = {-10, 1, 1};
  nearest = 1e30f;
  EXPECT_EQ(box.RayHit(far, dir, &nearest, scale, &tm, nullptr), 1u);
  EXPECT_FLOAT_EQ(nearest, 5.0f);  // 10 world units = 5 local units
}

TEST(RayTriangle, EdgesCornersScaleAndBehind) {
  const f32 p0[3] = {0, 0, 0}, p1[3] = {0, 1, 0}, p2[3] = {1, 0, 0};  // faces -z
  const f32 dir[3] = {0, 0, 1}, dir2[3] = {0, 0, 2};
  f32 t = 0;
  const f32 onVertex[3] = {0, 0, -4}, onEdge[3] = {0.5f, 0.5f, -4}, inside[3] = {0.2f, 0.2f, -4};
  const f32 beyond[3] = {0.2f, 0.2f, 3}, outside[3] = {0.8f, 0.8f, -4};
  // Hits on a vertex and on the slanted edge count.
  EXPECT_TRUE(RayTriangleIntersect(p0, p1, p2, onVertex, dir, &t, false));
  EXPECT_TRUE(RayTriangleIntersect(p0, p1, p2, onEdge, dir, &t, false));
  EXPECT_FALSE(RayTriangleIntersect(p0, p1, p2, outside, dir, &t, false));
  EXPECT_TRUE(RayTriangleIntersect(p0, p1, p2, inside, dir, &t, false));
  // t is measured in units of dir, so doubling dir halves it.
  EXPECT_FLOAT_EQ(t, 4.0f);
  EXPECT_TRUE(RayTriangleIntersect(p0, p1, p2, inside, dir2, &t, false));
  EXPECT_FLOAT_EQ(t, 2.0f);
  // The triangle lies behind the origin, yet the call succeeds with a negative t, so only the sign
  // of t tells behind from ahead.
  EXPECT_TRUE(RayTriangleIntersect(p0, p1, p2, beyond, dir, &t, false));
  EXPECT_FLOAT_EQ(t, -3.0f);
  // Back-facing: one-sided misses, two-sided hits.
  EXPECT_FALSE(RayTriangleIntersect(p0, p2, p1, inside, dir, &t, false));
  EXPECT_TRUE(RayTriangleIntersect(p0, p2, p1, inside, dir, &t, true));
  EXPECT_FLOAT_EQ(t, 4.0f);
}

TEST(RPlane, SetDistanceAndBoxBehind) {
  const f32 a[3] = {0, 0, 5}, b[3] = {1, 0, 5}, c[3] = {0, 1, 5};
  RPlane plane;
  // The plane satisfies n·p + d = 0. At z = 5 that gives n = (0,0,1) and d = -5, and Distance is
  // signed, so z = 7 is 2 in front.
  plane.Set(a, b, c);
  EXPECT_FLOAT_EQ(plane.n[2], 1.0f);
  EXPECT_FLOAT_EQ(plane.d, -5.0f);
  const f32 p[3] = {3, 3, 7};
  EXPECT_FLOAT_EQ(plane.Distance(p), 2.0f);

  const f32 centre[3] = {0, 0, 0}, half[3] = {1, 1, 1};
  const RPlane touching = {{0, 0, 1}, -1};
  const RPlane beyond = {{0, 0, 1}, -2};
  // The box spans z -1..1. It only touches the plane z = 1, which is not behind, but it lies
  // wholly below z = 2.
  EXPECT_FALSE(touching.BoxBehind(centre, half));
  EXPECT_TRUE(beyond.BoxBehind(centre, half));

  RMatrix moved = Identity();
  moved.SetTranslation(0, 0, 5);
  // Moved up by 5, the box spans z 4..6 and lies in front of z = 2 in both variants.
  EXPECT_FALSE(beyond.BoxBehindMoved(centre, half, &moved));
  EXPECT_FALSE(beyond.BoxBehindInFrame(centre, half, &moved));
}

TEST(TransformPlane, TakesTheWorldPlaneIntoTheFrame) {
  const f32 plane[4] = {0, 0, 1, -5};
  for (f32 angle : {0.0f, 0.7f, 2.5f}) {
    RMatrix m;
    m.SetRotZ(angle);
    m.SetTranslation(1, 2, 3);
    f32 out[4];
    // A rotation about Z keeps the normal on z. The frame origin at z = 3 leaves the plane 2 above
    // it, so d is -2 for every angle.
    TransformPlane(out, plane, &m);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    EXPECT_NEAR(out[2], 1, 1e-6);
    EXPECT_NEAR(out[3], -2, 1e-5);
  }
}

TEST(RRay, PlaneSphereCylinder) {
  const RRay ray = {{-5, 0, 0}, {1, 0, 0}};
  const RPlane wall = {{-1, 0, 0}, 2};  // x = 2, front facing -x
  f32 t = 0;
  EXPECT_TRUE(ray.HitPlane(wall, &t));
  // The wall is -x + 2 = 0, i.e. x = 2, which is 7 units from x = -5.
  EXPECT_FLOAT_EQ(t, 7.0f);
  const RPlane parallel = {{0, 1, 0}, 0};
  EXPECT_FALSE(ray.HitPlane(parallel, &t));
  const RPlane behind = {{-1, 0, 0}, -9};  // x = -9, behind the origin
  EXPECT_FALSE(ray.HitPlane(behind, &t));

  const f32 centre[3] = {0, 0.5f, 0}, off[3] = {0, 3, 0};
  f32 d = 0;
  EXPECT_TRUE(ray.HitSphere(centre, 1.0f, &d));
  EXPECT_FALSE(ray.HitSphere(off, 1.0f, &d));
  const RRay away = {{5, 0, 0}, {1, 0, 0}};  // the line meets it behind the origin
  // Only the line is tested for the sphere, and a null distance pointer is accepted.
  EXPECT_TRUE(away.HitSphere(centre, 1.0f, nullptr));

  const f32 axisPoint[3] = {0, 0, 0}, axis[3] = {0, 1, 0};
  EXPECT_TRUE(ray.HitCylinder(axisPoint, axis, 1.0f, &t));
  EXPECT_NEAR(t, 4.0f, 1e-5);
  const RRay shifted = {{-5, 0, 0.5f}, {1, 0, 0}};
  EXPECT_TRUE(shifted.HitCylinder(axisPoint, axis, 1.0f, &t));
  // At z = 0.5 the circle x² + z² = 1 is entered at x = -√0.75.
  EXPECT_NEAR(t, 5.0f - std::sqrt(0.75f), 1e-5);
  const RRay wide = {{-5, 0, 1.5f}, {1, 0, 0}};
  EXPECT_FALSE(wide.HitCylinder(axisPoint, axis, 1.0f, &t));
  const RRay along = {{0.5f, -3, 0}, {0, 1, 0}};
  EXPECT_TRUE(along.HitCylinder(axisPoint, axis, 1.0f, &t));
  // A ray parallel to the axis and inside the radius hits with t set to the largest f32.
  EXPECT_EQ(t, 3.4028235e38f);
  const RRay alongOut = {{2, -3, 0}, {0, 1, 0}};
  EXPECT_FALSE(alongOut.HitCylinder(axisPoint, axis, 1.0f, &t));
}

TEST(ScreenSegmentDistance, SignedDistanceClosestPointAndNoAnswer) {
  const s32 a[2] = {0, 0}, b[2] = {10, 0};
  const s32 above[2] = {5, 3}, past[2] = {11, 2}, on[2] = {4, 0};
  s32 closest[2] = {-1, -1};
  f32 t = -1;
  // Points above the segment (positive y here) give a negative distance and below a positive one.
  // closest is the foot of the perpendicular, and t is its fraction along a to b.
  EXPECT_FLOAT_EQ(ScreenSegmentDistance(a, b, above, closest, &t), -3.0f);
  EXPECT_EQ(closest[0], 5);
  EXPECT_EQ(closest[1], 0);
  EXPECT_FLOAT_EQ(t, 0.5f);
  // A point past the far end gets no answer, 0.
  EXPECT_EQ(ScreenSegmentDistance(a, b, past, nullptr, nullptr), 0.0f);
  EXPECT_EQ(ScreenSegmentDistance(a, b, on, nullptr, nullptr), 1e-7f);  // 0 means no answer
  const s32 c[2] = {1, 1};
  // Against the short segment a to c, every listed point gives 0, endpoints included.
  for (const s32* q : {a, b, above, c}) EXPECT_EQ(ScreenSegmentDistance(a, c, q, nullptr, nullptr), 0.0f);
  const s32 below[2] = {5, -3};
  EXPECT_FLOAT_EQ(ScreenSegmentDistance(a, b, below, nullptr, nullptr), 3.0f);
}

TEST(SmallGeometry, LengthDirectionAndAxisAngle) {
  const f32 v[2] = {3, 4};
  EXPECT_FLOAT_EQ(Length2D(v), 5.0f);
  f32 dir[3];
  // An angle of π/2 gives y = -1 and z = 0.
  DirFromAngle(dir, R_HALF_PI);
  EXPECT_NEAR(dir[1], -1, 1e-6);
  EXPECT_NEAR(dir[2], 0, 1e-6);

  const f32 x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, negX[3] = {-1, 0, 0};
  f32 axis[3], angle;
  // The axis is x × y, i.e. +z, and the angle is π/2.
  AxisAngleBetween(x, y, axis, &angle);
  EXPECT_NEAR(angle, R_HALF_PI, 1e-6);
  EXPECT_NEAR(axis[2], 1, 1e-6);
  // Equal vectors give angle 0 with the axis set to z = 1.
  AxisAngleBetween(x, x, axis, &angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis[2], 1.0f);
  AxisAngleBetween(x, negX, axis, &angle);  // opposite: a fixed helper vector
  EXPECT_NEAR(angle, R_PI, 1e-3);
  // x and -x have a zero cross product, yet the axis must come out free of NaN.
  EXPECT_FALSE(std::isnan(axis[0]) || std::isnan(axis[1]) || std::isnan(axis[2]));
}

}  // namespace

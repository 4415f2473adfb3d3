// Bezier segments: points, tangents, clamping, arc length and the debug
// lines.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/FrameLists.h"
#include "engine/render/QueuedDraw.h"
#include "engine/scene/RBezier.h"
#include "engine/scene/Spline.h"

namespace {

// Four control points with their x, y, z in f32; each instance is one parameter of the suite
// below.
struct Curve {
  f32 p[4][3];
};

// The four vertices of a curve (a segment reads them in place).
struct Vertices {
  // Built from a Curve; the segment keeps a pointer to this array instead of a copy, so the
  // Vertices object must outlive the segment that was set on it.
  sVertex v[4];
  explicit Vertices(const Curve& c) {
    for (int i = 0; i < 4; ++i) v[i].Pos.Set(c.p[i][0], c.p[i][1], c.p[i][2]);
  }
};

// The Bezier point and two thirds of its derivative, in double precision.
void Reference(const Curve& c, double t, double point[3], double tangent[3]) {
  // Both formulas are evaluated per axis in double. At t = 0 the tangent is 2(P1 - P0) and at t =
  // 1 it is 2(P3 - P2), the values the clamping test compares exactly.
  const double u = 1.0 - t;
  for (int k = 0; k < 3; ++k) {
    const double P0 = c.p[0][k], P1 = c.p[1][k], P2 = c.p[2][k], P3 = c.p[3][k];
    point[k] = u * u * u * P0 + 3 * t * u * u * P1 + 3 * t * t * u * P2 + t * t * t * P3;
    tangent[k] = 2 * u * u * (P1 - P0) + 6 * t * u * (P2 - P1) + 2 * t * t * (P3 - P2);
  }
}

// Sums 20000 chords in double, which is close enough to the true arc length to bound the segment's
// coarser estimate from both sides.
double ReferenceLength(const Curve& c) {
  double len = 0, q[3], d[3];
  Reference(c, 0, q, d);
  for (int i = 1; i <= 20000; ++i) {
    double p[3];
    Reference(c, i / 20000.0, p, d);
    len += std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
    q[0] = p[0], q[1] = p[1], q[2] = p[2];
  }
  return len;
}

// The last curve repeats its first control point and sits far from the origin, so f32 rounding at
// large coordinates is exercised.
const Curve kCurves[] = {
    {{{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}}},              // straight, even controls
    {{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}},        // a U
    {{{-5000, 200, 7}, {-1200, 4000, 900}, {2600, -3000, 50}, {8000, 10, -400}}},  // an S in 3D
    {{{12800, -256, 25600}, {12800, -256, 25600}, {13056, -256, 25600}, {13056, 0, 25856}}},  // far from 0
};

class BezierCurves : public ::testing::TestWithParam<Curve> {};

TEST_P(BezierCurves, PointsAndTangentsFollowTheBernsteinForm) {
  const Curve& c = GetParam();
  Vertices vs(c);
  RBezier seg;
  seg.SetSegment(vs.v);
  // Tolerances scale with the largest coordinate, and never fall below 1. For the far curve, 25856
  // gives about 0.10 for points and 0.52 for tangents.
  f32 scale = 1.0f;
  for (auto& p : c.p)
    for (f32 x : p) scale = std::fmax(scale, std::fabs(x));
  // Sixty-five samples at multiples of 1/64, which f32 holds exactly, so the reference and the
  // segment see the same t.
  for (int i = 0; i <= 64; ++i) {
    const f32 t = static_cast<f32>(i) / 64.0f;
    double rp[3], rt[3];
    Reference(c, t, rp, rt);
    RVector p, d;
    seg.GetPoint(t, p);
    seg.GetTangent(t, d);
    // Reads x, y, z as three consecutive f32s so each axis can be compared in the loop.
    const f32* pp = &p.x;
    const f32* dd = &d.x;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pp[k], rp[k], 4e-6 * scale) << "t " << t << " axis " << k;
      EXPECT_NEAR(dd[k], rt[k], 2e-5 * scale) << "t " << t << " axis " << k;
    }
  }
}

TEST_P(BezierCurves, EndsAreExactAndParametersOutsideAreClamped) {
  const Curve& c = GetParam();
  Vertices vs(c);
  RBezier seg;
  seg.SetSegment(vs.v);
  struct Case {
    f32 t;
    int vertex;  // the point expected
  } cases[] = {{-0.5f, 0}, {-1e30f, 0}, {0.0f, 0}, {-0.0f, 0}, {NAN, 0}, {1.0f, 3}, {2.0f, 3}, {1e30f, 3}, {INFINITY, 3}};
  for (const Case& k : cases) {
    RVector p;
    seg.GetPoint(k.t, p);
    EXPECT_EQ(p.x, c.p[k.vertex][0]) << k.t;
    EXPECT_EQ(p.y, c.p[k.vertex][1]) << k.t;
    EXPECT_EQ(p.z, c.p[k.vertex][2]) << k.t;
  }
  RVector t0, t1, tm;
  seg.GetTangent(0.0f, t0);
  // A parameter of -3 clamps to 0, so its tangent equals the one at the start.
  seg.GetTangent(-3.0f, tm);
  seg.GetTangent(1.0f, t1);
  EXPECT_EQ(t0.x, 2.0f * (c.p[1][0] - c.p[0][0]));
  EXPECT_EQ(t0.y, 2.0f * (c.p[1][1] - c.p[0][1]));
  EXPECT_EQ(t0.z, 2.0f * (c.p[1][2] - c.p[0][2]));
  EXPECT_EQ(tm.x, t0.x);
  EXPECT_EQ(t1.x, 2.0f * (c.p[3][0] - c.p[2][0]));
  EXPECT_EQ(t1.y, 2.0f * (c.p[3][1] - c.p[2][1]));
  EXPECT_EQ(t1.z, 2.0f * (c.p[3][2] - c.p[2][2]));
  // GetStart is P0 and GetEnd is P3; GetD1 is the difference P2 - P1.
  EXPECT_EQ(seg.GetStart().x, c.p[0][0]);
  EXPECT_EQ(seg.GetEnd().z, c.p[3][2]);
  EXPECT_EQ(seg.GetD1().y, c.p[2][1] - c.p[1][1]);
}

TEST_P(BezierCurves, LengthIsTheSumOf28Chords) {
  const Curve& c = GetParam();
  Vertices vs(c);
  RBezier seg;
  seg.SetSegment(vs.v);
  // 28 chords fall short of the arc by a little, never more than 1 %.
  const double ref = ReferenceLength(c);
  // Chords cannot be longer than the arc; the 1.00001 factor only leaves room for f32 rounding
  // above the reference.
  EXPECT_LE(seg.GetLength(), ref * 1.00001);
  EXPECT_GE(seg.GetLength(), ref * 0.99);
  EXPECT_FLOAT_EQ(seg.GetInvLength(), 1.0f / seg.GetLength());
  EXPECT_EQ(seg.GetVertices(), vs.v);
}

// Looked up by test index, so the names must stay in the order and count of kCurves.
const char* const kCurveNames[] = {"Straight", "U", "S3D", "FarFromOrigin"};
INSTANTIATE_TEST_SUITE_P(Curves, BezierCurves, ::testing::ValuesIn(kCurves),
                         [](const ::testing::TestParamInfo<Curve>& info) { return kCurveNames[info.index]; });

TEST(RBezier, StraightSegmentLengthIsTheChord) {
  // Controls on the chord, evenly or not: the length is the chord's.
  const Curve cases[] = {
      {{{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}}},
      {{{0, 0, 0}, {0, 0, 0}, {300, 400, 0}, {300, 400, 0}}},
      {{{10, 20, 30}, {12, 24, 36}, {19, 38, 57}, {20, 40, 60}}},
  };
  // The expected chords are 300; a 3-4-5 triangle scaled by 100, giving 500; and the offset (10,
  // 20, 30), giving sqrt(1400), about 37.42.
  const f32 chords[] = {300.0f, 500.0f, std::sqrt(100.0f + 400.0f + 900.0f)};
  for (int i = 0; i < 3; ++i) {
    Vertices vs(cases[i]);
    RBezier seg;
    seg.SetSegment(vs.v);
    // Relative tolerance of 1e-5 of the chord.
    EXPECT_NEAR(seg.GetLength(), chords[i], chords[i] * 1e-5f) << i;
  }
}

// All four points coincide, so the length is 0 and its inverse is 1/0.0f, which is positive
// infinity.
TEST(RBezier, ZeroLengthSegmentHasInfiniteInverse) {
  const Curve c = {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}};
  Vertices vs(c);
  RBezier seg;
  seg.SetSegment(vs.v);
  EXPECT_EQ(seg.GetLength(), 0.0f);
  EXPECT_TRUE(std::isinf(seg.GetInvLength()));
  EXPECT_GT(seg.GetInvLength(), 0.0f);
}

// A default segment has no vertices, zero length, and gives the origin as its point. Setting a
// null vertex pointer keeps it empty.
TEST(RBezier, UnboundSegmentIsEmpty) {
  RBezier seg;
  EXPECT_EQ(seg.GetVertices(), nullptr);
  EXPECT_EQ(seg.GetLength(), 0.0f);
  RVector p;
  seg.GetPoint(0.5f, p);
  EXPECT_EQ(p.x, 0.0f);
  seg.SetSegment(nullptr);
  EXPECT_EQ(seg.GetLength(), 0.0f);
}

TEST(RBezier, StepsOfTheDebugLines) {
  const Curve c = {{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}}};
  Vertices vs(c);
  RBezier seg;
  seg.SetSegment(vs.v);
  // Steps below 1/15 (or none at all) are raised to it: 15 lines at most.
  struct Case {
    f32 step;
    size_t lines;
  } cases[] = {{0.25f, 4},  {0.5f, 2},    {1.0f, 1},      {2.0f, 1},       {0.06666667f, 15},
               {0.01f, 15}, {0.0f, 15},   {-1.0f, 15},    {NAN, 15},       {1e-30f, 15}};
  for (const Case& k : cases) {
    // The queued line list is shared, so it is emptied before and after each case to keep the
    // counts from piling up.
    Array<LineCache>& lines = BlueRoses::GetQueuedLines();
    lines.Reset();
    seg.DrawDebug(0xFF00FFFFu, k.step);
    ASSERT_EQ(static_cast<size_t>(lines.Count()), k.lines) << k.step;
    // A chain from P0 to P3 along the curve.
    EXPECT_EQ(lines[0].start[0], 0.0f);
    EXPECT_EQ(lines[lines.Count() - 1].end[1], 1000.0f);
    // Each line starts, in x, where the previous one ended.
    for (s32 i = 1; i < lines.Count(); ++i) EXPECT_EQ(lines[i].start[0], lines[i - 1].end[0]);
    EXPECT_EQ(lines[0].startColour, 0xFF00FFFFu);
    lines.Reset();
  }
}

}  // namespace

// Path following: sub-steps, acceleration, arrivals and infos, turning,
// the end of the path and the paths outside the follower's contract.
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RQuat.h"
#include "engine/render/RPivot.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/RPathFollow.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/SplineTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using scenetest::FrameTime;
using splinetest::Line;
using splinetest::MakeSpline;
using splinetest::P3;
using splinetest::Source;

constexpr f32 kStep = RPathFollow::SUB_STEP;

// Points along +z at the given distances, controls evenly between them.
std::vector<P3> Straight(const std::vector<f32>& points) {
  std::vector<P3> out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const f32 a = points[i], b = points[i + 1];
    out.push_back({0, 0, a});
    out.push_back({0, 0, a + (b - a) / 3.0f});
    out.push_back({0, 0, a + 2.0f * (b - a) / 3.0f});
  }
  out.push_back({0, 0, points.back()});
  return out;
}

// A follower on a spline actor without pool.
struct Follow {
  std::unique_ptr<Spline> spline;
  RPivot node;
  FollowParams params;
  RPathFollow pf;

  explicit Follow(const Source& src, const std::function<void(FollowParams&)>& setup = nullptr) {
    spline = MakeSpline(src);
    spline->SetId(0x2A);
    node.Reset();
    if (setup) setup(params);
    pf.Init(&node, &params);
    pf.SetPath(spline.get());
    pf.GoToVertex(0, true);
  }
  const RVector& Pos() const { return node.transform.position; }
};

// Constant speed without turning.
void Plain(FollowParams& p) {
  p.speed = 1000.0f;
  p.aceIdx = 0;
  p.pctRot.Set(0, 0, 0);
}

size_t CountContaining(const LogRecorder& log, const std::string& text) {
  size_t n = 0;
  for (const LogRecord& r : log.records())
    if (r.text.find(text) != std::string::npos) ++n;
  return n;
}

// The yaw of a rotation about y alone, compared as rotations.
void ExpectRotation(const RQuat& q, f32 pitch, f32 yaw, f32 roll, f32 tolerance, const char* what) {
  RQuat expected;
  RVector e;
  e.Set(pitch, yaw, roll);
  expected.SetEuler(e);
  EXPECT_NEAR(std::fabs(q.Dot(expected)), 1.0f, tolerance) << what;
}

TEST(FollowParams, DefaultsAndKeys) {
  FollowParams p;
  EXPECT_EQ(p.aceIdx, 0);
  EXPECT_FLOAT_EQ(p.speed, 7111.1113f);
  EXPECT_FLOAT_EQ(p.maxSpeed, 10666.667f);
  EXPECT_FLOAT_EQ(p.pctRot.x, 0.1f);
  EXPECT_FLOAT_EQ(p.pctRot.y, 0.1f);
  EXPECT_EQ(p.pctRot.z, 0.0f);
  EXPECT_FLOAT_EQ(p.omega, 3.1415927f);
  EXPECT_EQ(p.radius, 256.0f);

  Source src("fp");
  src.Key("distance", "FP speed", "500").Key("distance", "FP max speed", "900").Key("s32", "FP aceIdx", "3");
  src.Key("angle", "FP omega", "1.5");
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store, src.Text(), 8, "fp"));
  p.pctRot.Set(1, 2, 3);
  p.radius = 9;
  p.Load(store, "fp");
  EXPECT_EQ(p.speed, 500.0f);
  EXPECT_EQ(p.maxSpeed, 900.0f);
  EXPECT_EQ(p.aceIdx, 3);
  EXPECT_EQ(p.omega, 1.5f);
  EXPECT_EQ(p.radius, 256.0f);
  EXPECT_EQ(p.pctRot.z, 3.0f);
  // A section without the keys gives the defaults.
  p.Load(store, "missing");
  EXPECT_FLOAT_EQ(p.speed, 7111.1113f);
  EXPECT_FLOAT_EQ(p.maxSpeed, 10666.667f);
  EXPECT_EQ(p.aceIdx, 0);
  EXPECT_FLOAT_EQ(p.omega, 3.1415927f);
}

TEST(RPathFollow, InitTakesTheNodeAndSetsTheRadius) {
  RPivot node;
  node.Reset();
  node.transform.position.Set(1, 2, 3);
  FollowParams params;
  params.speed = 2000.0f;
  RPathFollow pf;
  pf.Init(&node, &params);
  EXPECT_FLOAT_EQ(params.radius, 72.0f);
  EXPECT_EQ(pf.GetStart().position.y, 2.0f);
  EXPECT_EQ(pf.GetParams(), &params);
  // Without a path nothing moves.
  FrameTime ft(0.1f);
  EXPECT_EQ(pf.Update(nullptr), 0);
  EXPECT_EQ(pf.GoToVertex(0, true), nullptr);
  EXPECT_EQ(node.transform.position.x, 1.0f);
  // Without a parameter block the follower uses defaults of its own.
  pf.Init(&node, nullptr);
  ASSERT_NE(pf.GetParams(), nullptr);
  EXPECT_FLOAT_EQ(pf.GetParams()->radius, 7111.1113f * 0.036f);
}

TEST(RPathFollow, SubSteps) {
  // At most 1/28 s per sub-step: 0.02 s is one step of 0.02, 0.05 s two of
  // 1/28 s (2/28 s of travel).
  const struct {
    f32 frame;
    f32 travelled;
  } cases[] = {{0.02f, 20.0f},        {0.05f, 2000.0f * kStep}, {kStep, 1000.0f * kStep},
               {0.1f, 3000.0f * kStep}, {0.0f, 0.0f},            {-1.0f, 0.0f},
               {NAN, 0.0f}};
  for (const auto& c : cases) {
    Follow f(Source().Vertices(Straight({0, 30000})), Plain);
    FrameTime ft(c.frame);
    EXPECT_EQ(f.pf.Update(nullptr), 1) << c.frame;
    EXPECT_NEAR(f.pf.GetSegmentDistance(), c.travelled, 1e-3f) << c.frame;
    EXPECT_NEAR(f.pf.GetPathDistance(), c.travelled, 1e-3f) << c.frame;
    EXPECT_NEAR(f.Pos().z, c.travelled, 0.05f) << c.frame;
    EXPECT_EQ(f.Pos().x, 0.0f);
    EXPECT_FALSE(f.node.flags & PIVOT_WORLD_VALID);
  }
}

TEST(RPathFollow, AccelerationIndex8Swing) {
  Follow f(Source().Vertices(Straight({0, 3000000})), [](FollowParams& p) {
    Plain(p);
    p.speed = 0.0f;
    p.maxSpeed = 7111.1113f;
    p.aceIdx = 8;
  });
  FrameTime ft(kStep);
  std::vector<f32> speeds;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(f.pf.Update(nullptr), 1);
    speeds.push_back(f.params.speed);
    EXPECT_FLOAT_EQ(f.params.radius, f.params.speed * 0.036f);
  }
  for (int i = 0; i < 27; ++i) EXPECT_NEAR(speeds[i], 253.968f * (i + 1), 0.05f) << i;
  // Just above the maximum after 28 sub-steps, then down by a x h and up
  // again, for good.
  EXPECT_GT(speeds[27], 7111.1113f);
  EXPECT_LT(speeds[27], 7111.2f);
  for (int i = 28; i < 40; ++i) EXPECT_NEAR(speeds[i], (i - 27) % 2 ? 6857.14f : speeds[27], 0.05f) << i;
}

TEST(RPathFollow, AccelerationIndexOutsideTheTableCountsAs0) {
  for (s32 idx : {9, -1, 100, INT_MIN, INT_MAX}) {
    LogRecorder log;
    Follow f(Source().Vertices(Straight({0, 30000})), [idx](FollowParams& p) {
      Plain(p);
      p.maxSpeed = 5000.0f;
      p.aceIdx = idx;
    });
    FrameTime ft(0.1f);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(f.pf.Update(nullptr), 1);
    EXPECT_EQ(f.params.speed, 1000.0f) << idx;
    EXPECT_EQ(f.params.aceIdx, idx);
    EXPECT_EQ(CountContaining(log, "acceleration index " + std::to_string(idx)), 1u) << idx;
  }
}

TEST(RPathFollow, SpeedZeroAtAPointStopsThere) {
  Source src;
  src.Vertices(Straight({0, 300, 3000})).Speed(3, 0.0f);
  Follow f(src, Plain);
  FrameTime ft(0.05f);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(f.pf.Update(nullptr), 1);
  EXPECT_EQ(f.params.speed, 0.0f);
  EXPECT_FLOAT_EQ(f.params.radius, 36.0f);  // from before
  EXPECT_EQ(f.pf.GetSegmentIndex(), 1);
  EXPECT_NEAR(f.Pos().z, 300.0f, 1e-3f);
}

TEST(RPathFollow, ASpeedAtAPointHoldsFromThePointOn) {
  // The sub-step that passes the point at 300 runs at the old speed up to
  // it and at the point's speed after it: from 285.71 (eight steps of
  // 1000 x 1/28) 14.29 to the point in 1/70 s, then the remaining 3/140 s
  // at the new speed.
  const struct {
    f32 speed;
    f32 z;  // after nine steps
  } cases[] = {{500.0f, 300.0f + 500.0f * 3.0f / 140.0f},
               {3000.0f, 300.0f + 3000.0f * 3.0f / 140.0f},
               {1000.0f, 9000.0f / 28.0f}};
  for (const auto& c : cases) {
    Source src;
    src.Vertices(Straight({0, 300, 3000})).Speed(3, c.speed);
    Follow f(src, Plain);
    FrameTime ft(kStep);
    for (int i = 0; i < 9; ++i) ASSERT_EQ(f.pf.Update(nullptr), 1);
    EXPECT_EQ(f.params.speed, c.speed);
    EXPECT_EQ(f.pf.GetSegmentIndex(), 1);
    EXPECT_NEAR(f.Pos().z, c.z, 0.01f) << c.speed;
    EXPECT_NEAR(f.pf.GetPathDistance(), c.z, 0.01f) << c.speed;
  }
}

TEST(RPathFollow, NoTurningWithoutRotationShares) {
  // A curved path: with pctRot (0, 0, 0) the rotation is never touched.
  Source src;
  src.Vertices({{0, 0, 0}, {0, 0, 1000}, {1000, 500, 1000}, {1000, 0, 0}, {1000, 0, -1000}, {-500, 0, -800}, {0, 0, 0}});
  src.Normal(0, {1, 0, 0});
  RQuat start;
  start.Set(0.1f, 0.2f, 0.3f, 0.927362f);
  Follow f(src, [](FollowParams& p) {
    Plain(p);
    p.speed = 3000.0f;
  });
  f.node.transform.rotation = start;
  f.node.flags |= PIVOT_LOCAL_VALID;
  f.pf.GoToVertex(0, true);
  FrameTime ft(0.05f);
  for (int i = 0; i < 40; ++i) f.pf.Update(nullptr);
  EXPECT_EQ(f.node.transform.rotation.x, start.x);
  EXPECT_EQ(f.node.transform.rotation.w, start.w);
  EXPECT_TRUE(f.node.flags & PIVOT_LOCAL_VALID);
  // With a share set, the start heading comes from the vertex's normal.
  f.params.pctRot.Set(0, 0.5f, 0);
  f.pf.GoToVertex(0, true);
  ExpectRotation(f.node.transform.rotation, 0, 1.5707964f, 0, 1e-6f, "heading along +x");
  EXPECT_FALSE(f.node.flags & PIVOT_LOCAL_VALID);
}

TEST(RPathFollow, YawErrorTakesTheShortWay) {
  // Heading -135 degrees, direction +135 degrees: an error of 4.712389 is
  // corrected as -1.5707963, by at most omega x h.
  const struct {
    f32 omega, h;
    f32 yaw;  // after one step
  } cases[] = {{10.0f, 0.05f, -2.3561945f - 0.5f}, {100.0f, 0.05f, 2.3561945f}, {1.0f, 0.01f, -2.3561945f - 0.01f}};
  for (const auto& c : cases) {
    RPivot node;
    node.Reset();
    RVector e;
    e.Set(0, -2.3561945f, 0);
    node.transform.rotation.SetEuler(e);
    FollowParams params;
    params.pctRot.Set(0, 1, 0);
    params.omega = c.omega;
    RPathFollow pf;
    pf.Init(&node, &params);
    RVector dir;
    dir.Set(1, 0, -1);
    pf.Orient(dir, c.h);
    ExpectRotation(node.transform.rotation, 0, c.yaw, 0, 1e-6f, "yaw");
  }
}

TEST(RPathFollow, RollDecaysOnASteadyHeading) {
  RPivot node;
  node.Reset();
  RVector e;
  e.Set(0, 0, 0.05f);
  node.transform.rotation.SetEuler(e);
  FollowParams params;
  params.pctRot.Set(0, 0.5f, 1.0f);
  RPathFollow pf;
  pf.Init(&node, &params);
  RVector ahead;
  ahead.Set(0, 0, 1);
  f32 expected = 0.05f;
  int steps = 0;
  for (; steps < 1000; ++steps) {
    pf.Orient(ahead, kStep);
    RVector now;
    node.transform.rotation.ToEuler(now);
    if (now.z == 0.0f) break;
    expected *= 0.99f;
    ASSERT_NEAR(now.z, expected, 1e-5f) << steps;
  }
  // 0.05 x 0.99^k falls below 0.1 degrees after 334 steps.
  EXPECT_NEAR(steps, 334, 1);
  pf.Orient(ahead, kStep);
  ExpectRotation(node.transform.rotation, 0, 0, 0, 1e-7f, "level");
  // A turn rolls the follower into it, at most 60 degrees.
  RVector left;
  left.Set(1, 0, 0);
  params.omega = 100.0f;
  for (int i = 0; i < 50; ++i) pf.Orient(left, kStep);
  RVector now;
  node.transform.rotation.ToEuler(now);
  EXPECT_LE(std::fabs(now.z), 1.0471976f + 1e-5f);
}

TEST(RPathFollow, GoToVertexBeyondTheEnd) {
  Follow f(Source().Vertices(Straight({0, 300, 600, 900})), Plain);
  ASSERT_EQ(f.spline->GetVertexCount(), 10);
  const sVertex* v = f.pf.GoToVertex(100, false);
  EXPECT_EQ(v, f.spline->GetVertex(8));
  EXPECT_EQ(f.pf.GetVertexIndex(), 8);
  EXPECT_NEAR(f.pf.GetPathDistance(), f.spline->GetLength(), 1e-3f);
  EXPECT_EQ(f.Pos().z, 0.0f);  // not applied
  EXPECT_EQ(f.pf.GoToVertex(100, true), f.spline->GetVertex(8));
  EXPECT_EQ(f.Pos().z, 800.0f);
  EXPECT_EQ(f.pf.GetStart().position.z, 800.0f);
  EXPECT_EQ(f.pf.GetVertexIndex(), 9);
  EXPECT_EQ(f.pf.GoToVertex(-1, true), nullptr);
  // Following goes on along the last segment to the end.
  FrameTime ft(0.05f);
  int result = 1;
  for (int i = 0; i < 20 && result; ++i) result = f.pf.Update(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_GE(f.pf.GetVertexIndex(), 10);
}

TEST(RPathFollow, ProcessCommandByInfoType) {
  Source src;
  src.Vertices(Line(7, 10.0f)).Speed(0, 321.0f).MaxSpeed(1, 654.0f).Ace(2, 4).Command(3, 7).Type(4, VTX_STATS);
  src.Type(5, 9);
  Follow f(src, Plain);
  const struct {
    s32 vertex;
    s32 result;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto& c : cases) EXPECT_EQ(f.pf.ProcessCommand(f.spline->GetVertex(c.vertex)), c.result) << c.vertex;
  EXPECT_EQ(f.pf.ProcessCommand(nullptr), 0);
  EXPECT_EQ(f.params.speed, 321.0f);
  EXPECT_EQ(f.params.maxSpeed, 654.0f);
  EXPECT_EQ(f.params.aceIdx, 4);
  EXPECT_FLOAT_EQ(f.params.radius, 36.0f);  // a new speed keeps the radius
}

TEST(RPathFollow, UnhandledInfosGoToTheInfoOut) {
  Source src;
  src.Vertices(Straight({0, 300, 600})).Command(3, 77).Speed(6, 1000.0f);
  Follow f(src, Plain);
  FrameTime ft(0.05f);
  sVertexInfo out;
  int updates = 0;
  while (out.type == VTX_NONE && updates < 50) {
    f.pf.Update(&out);
    ++updates;
  }
  EXPECT_EQ(out.type, VTX_COMMAND);
  EXPECT_EQ(out.value.i, 77);
  // A speed info is applied, not handed out.
  out.Clear();
  while (f.pf.Update(&out)) {
  }
  EXPECT_EQ(out.type, VTX_NONE);
}

TEST(RPathFollow, PointsInsideTheRadiusAreEachAppliedOnce) {
  // Segments of 300, 10, 10 and 680 with a radius of 36: the points at 310
  // and 320 are reached in the same sub-step as the one at 300.
  Source src;
  src.Vertices(Straight({0, 300, 310, 320, 1000}));
  for (s32 i : {3, 6, 9, 12}) src.Effect(i, 900 + i);
  Follow f(src, Plain);
  FrameTime ft(kStep);
  LogRecorder log;
  int result = 1;
  while (result && f.pf.GetSegmentIndex() == 0) result = f.pf.Update(nullptr);
  ASSERT_EQ(result, 1);
  for (s32 i : {903, 906, 909}) EXPECT_EQ(CountContaining(log, "actor " + std::to_string(i)), 1u) << i;
  EXPECT_EQ(CountContaining(log, "actor 912"), 0u);
  // On the first segment whose end lies beyond the radius, the path
  // distance counted from the start of that segment.
  EXPECT_EQ(f.pf.GetSegmentIndex(), 3);
  EXPECT_EQ(f.pf.GetVertexIndex(), 12);
  EXPECT_NEAR(f.pf.GetPathDistance(), 320.0f + f.pf.GetSegmentDistance(), 1e-3f);
  EXPECT_NEAR(f.Pos().z, 320.0f + f.pf.GetSegmentDistance(), 0.01f);
  while (result) result = f.pf.Update(nullptr);
  for (s32 i : {903, 906, 909, 912}) EXPECT_EQ(CountContaining(log, "actor " + std::to_string(i)), 1u) << i;
}

TEST(RPathFollow, RunsThePathAgainAfterTheEnd) {
  Source src;
  src.Vertices(Straight({0, 300, 600})).Effect(0, 100).Effect(6, 106);
  LogRecorder log;
  Follow f(src, Plain);
  EXPECT_EQ(CountContaining(log, "actor 100"), 1u);
  FrameTime ft(kStep);
  std::vector<int> ends;  // update numbers returning 0
  f32 lastZ = 0.0f;
  bool returning = false;
  for (int i = 0; i < 120; ++i) {
    const int r = f.pf.Update(nullptr);
    if (!r) {
      ends.push_back(i);
      returning = true;
      lastZ = f.Pos().z;
      EXPECT_GE(f.pf.GetVertexIndex(), f.spline->GetVertexCount());
      continue;
    }
    EXPECT_TRUE(std::isfinite(f.Pos().z));
    EXPECT_EQ(f.Pos().x, 0.0f);
    if (returning) {
      // Back toward the first vertex in a straight line, then on along the
      // path from its start.
      if (f.pf.GetVertexIndex() >= f.spline->GetVertexCount()) {
        EXPECT_LT(f.Pos().z, lastZ) << i;
      } else {
        returning = false;
        EXPECT_EQ(f.pf.GetSegmentIndex(), 0);
        EXPECT_LT(f.Pos().z, 100.0f);
      }
      lastZ = f.Pos().z;
    }
  }
  // Each run ends once and applies the end point once; each return applies
  // the first point.
  ASSERT_GE(ends.size(), 3u);
  EXPECT_EQ(CountContaining(log, "actor 106"), ends.size());
  EXPECT_GE(CountContaining(log, "actor 100"), ends.size());
  EXPECT_LE(CountContaining(log, "actor 100"), ends.size() + 1);
  // A run and its return are 1200 units: 33.6 frames of 1000 x 1/28 each,
  // the frames of the ends carried on, not lost.
  EXPECT_NEAR(ends[2] - ends[0], 2.0f * 1200.0f / (1000.0f * kStep), 1.0f);
}

// A closed loop of n cubic segments on an ellipse round (cx, cz), each
// point at its height, controls at their point's height (as the garden's
// butterfly path is laid out).
std::vector<P3> Ellipse(f32 cx, f32 cz, f32 rx, f32 rz, const std::vector<f32>& heights) {
  const size_t n = heights.size();
  const f32 k = 4.0f / 3.0f * std::tan(3.1415927f / (2.0f * static_cast<f32>(n)));
  std::vector<P3> out;
  for (size_t i = 0; i <= n; ++i) {
    const f32 a = 2.0f * 3.1415927f * static_cast<f32>(i) / static_cast<f32>(n);
    const f32 y = heights[i % n];
    const P3 p = {cx + rx * std::cos(a), y, cz + rz * std::sin(a)};
    const P3 t = {-rx * std::sin(a) * k, 0.0f, rz * std::cos(a) * k};
    if (i > 0) out.push_back({p.x - t.x, y, p.z - t.z});
    out.push_back(p);
    if (i < n) out.push_back({p.x + t.x, y, p.z + t.z});
  }
  return out;
}

f32 Distance(const RVector& a, const RVector& b) {
  const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(RPathFollow, MovesAtItsSpeedAlongTheCurve) {
  // Every frame the follower moves speed x frame time along the curve
  // (measured as the straight step, which on these curves differs from the
  // arc by far less than the tolerance): on segments whose control vertices
  // crowd one end, through the points and, on a closed loop, round the lap
  // without a stop.
  const struct {
    const char* name;
    std::vector<P3> vertices;
    bool closed;
    f32 frame;
    f32 speed;
  } cases[] = {
      {"straight, controls at the start", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 3000}}, false, 1.0f / 60.0f, 300},
      {"straight, controls at the end",
       {{0, 0, 0}, {0, 0, 2980}, {0, 0, 2990}, {0, 0, 3000}},
       false,
       1.0f / 60.0f,
       300},
      {"curved, uneven handles",
       {{0, 0, 0}, {0, 0, 900}, {50, 0, 1000}, {1000, 0, 1000}, {1900, 0, 1000}, {2000, 300, 1050}, {2000, 300, 0}},
       false,
       1.0f / 60.0f,
       300},
      // The garden's butterfly: 1.2 km/h round a loop of tight ends.
      {"loop (the garden's)", Ellipse(0, 45, 95, 30, {28, 44, 24, 20}), true, 1.0f / 60.0f, 1.2f * 71.111115f},
      {"loop, two sub-steps a frame", Ellipse(0, 0, 400, 250, {0, 100, 0, -100, 50}), true, 0.05f, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const f32 speed = c.speed;
    Follow f(Source().Vertices(c.vertices), [speed](FollowParams& p) {
      Plain(p);
      p.speed = speed;
    });
    const f32 length = f.spline->GetLength();
    const f32 sub = c.frame < kStep ? c.frame : kStep;
    const f32 expected = speed * sub * std::ceil(c.frame / kStep - 1e-4f);
    const f32 tolerance = 0.01f * expected;
    FrameTime ft(c.frame);
    RVector last = f.Pos();
    const int frames = static_cast<int>((c.closed ? 2.5f : 0.999f) * length / expected);
    int laps = 0, ended = -1;
    // The frame whose step is furthest from the expected one.
    f32 worst = 0.0f, worstStep = expected;
    int worstFrame = -1, worstSegment = -1;
    for (int i = 0; i < frames; ++i) {
      const int r = f.pf.Update(nullptr);
      laps += r == 0;
      if (!r && ended < 0) ended = i;
      const f32 step = Distance(f.Pos(), last);
      if (std::fabs(step - expected) > worst) {
        worst = std::fabs(step - expected);
        worstStep = step;
        worstFrame = i;
        worstSegment = f.pf.GetSegmentIndex();
      }
      last = f.Pos();
    }
    EXPECT_LE(worst, tolerance) << "a step of " << worstStep << " for " << expected << " at frame " << worstFrame
                                << ", segment " << worstSegment;
    if (!c.closed) {
      EXPECT_EQ(ended, -1);
    }
    if (c.closed) {
      EXPECT_EQ(laps, 2);
    } else {
      // The path distance is the distance travelled, and the point at a
      // fraction of the length lies that far along.
      EXPECT_NEAR(f.pf.GetPathDistance(), expected * static_cast<f32>(frames), 0.5f);
      RVector p, t;
      f.pf.GetPointAt(f.pf.GetPathDistance() / length, p, t);
      EXPECT_NEAR(Distance(p, f.Pos()), 0.0f, 0.5f);
    }
  }
}

TEST(RPathFollow, ZeroLengthSegmentIsReached) {
  // At speed 0 the radius is 0: a segment of length 0 still counts as
  // reached, and nothing becomes not-a-number.
  Source src;
  src.Vertices({{0, 0, 50}, {0, 0, 50}, {0, 0, 50}, {0, 0, 50}, {0, 0, 150}, {0, 0, 250}, {0, 0, 350}});
  src.Command(3, 5);
  Follow f(src, [](FollowParams& p) {
    Plain(p);
    p.speed = 0.0f;
  });
  FrameTime ft(0.05f);
  sVertexInfo out;
  EXPECT_EQ(f.pf.Update(&out), 1);
  EXPECT_EQ(out.type, VTX_COMMAND);
  EXPECT_EQ(f.pf.GetSegmentIndex(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.pf.Update(nullptr), 1);
  EXPECT_EQ(f.Pos().z, 50.0f);
  EXPECT_TRUE(std::isfinite(f.pf.GetSegmentDistance()));
  // A last segment of length 0 ends the path.
  Follow g(Source().Vertices({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, 0, 300}, {0, 0, 300}, {0, 0, 300}}),
           Plain);
  int result = 1, updates = 0;
  for (; result && updates < 50; ++updates) result = g.pf.Update(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::isfinite(g.Pos().z));
}

TEST(RPathFollow, PathWithoutSegments) {
  for (s32 n : {0, 1, 3}) {
    LogRecorder log;
    Follow f(Source().Vertices(Line(n, 100.0f)), Plain);
    f.node.transform.position.Set(7, 8, 9);
    FrameTime ft(0.05f);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(f.pf.Update(nullptr), 0) << n;
      EXPECT_EQ(f.pf.GoToVertex(0, true), nullptr) << n;
    }
    EXPECT_EQ(f.Pos().x, 7.0f);
    EXPECT_EQ(f.Pos().z, 9.0f);
    EXPECT_EQ(CountContaining(log, "no segment"), 1u) << n;
    EXPECT_TRUE(log.Contains("Spline 2a")) << n;
    RVector p, t;
    EXPECT_EQ(f.pf.GetPointAt(0.5f, p, t), nullptr);
  }
}

// The effect behaviour of the tests: three states.
struct FxData : BehaviorData {};
CBehavior* MakeFx() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  static const BehaviorState states[3] = {
      {nullptr, stay, 1, "PARTICLES_IDLE"}, {nullptr, stay, 1, "PARTICLES_RESTART"}, {nullptr, stay, 1, "OTHER"}};
  return new CBehavior(states, 3, new FxData);
}

TEST(RPathFollow, PlayEffectRestartsOnlyEffects) {
  scenetest::CleanRegistry registry;
  RegisterAI(MakeFx, Hash("AI_TestFx"), CLASS_EFFECT);
  RegisterAI(MakeFx, Hash("AI_TestFx"), CLASS_GENERIC);
  scenetest::CurrentPool current;
  auto make = [&](u32 classId, u32 id) {
    NodeEvent* t = NodeEvent::Create(classId);
    t->bhv = "AI_TestFx";
    t->refCount = 1;
    Actor* a = current.pool.CreateActor(t);
    a->SetId(id);
    a->EnableBehavior(false, false);
    return a;
  };
  Actor* effect = make(CLASS_EFFECT, 40);
  Actor* generic = make(CLASS_GENERIC, 41);
  Source src;
  src.Vertices(Line(7, 10.0f)).Effect(0, 40).Effect(1, 41).Effect(2, 42);
  Follow f(src, Plain);
  ASSERT_TRUE(effect->GetBehavior()->IsRunning());  // vertex 0 on the way in
  EXPECT_EQ(effect->GetBehavior()->GetCurrent(), 1);
  effect->GetBehavior()->SetState(2);
  effect->EnableBehavior(false, false);
  const struct {
    s32 vertex;
    const char* warning;  // null: none
  } cases[] = {{0, nullptr}, {1, "non-effect actor 41"}, {2, "no actor 42"}};
  for (const auto& c : cases) {
    LogRecorder log;
    EXPECT_EQ(f.pf.ProcessCommand(f.spline->GetVertex(c.vertex)), 1) << c.vertex;
    if (c.warning) {
      EXPECT_TRUE(log.Contains(c.warning, 'W')) << c.vertex;
      EXPECT_TRUE(log.Contains("Spline 2a", 'W')) << c.vertex;
    } else {
      EXPECT_TRUE(log.records().empty());
    }
  }
  EXPECT_TRUE(effect->GetBehavior()->IsRunning());
  EXPECT_EQ(effect->GetBehavior()->GetCurrent(), 1);
  EXPECT_FALSE(generic->GetBehavior()->IsRunning());
  EXPECT_EQ(generic->GetBehavior()->GetCurrent(), 0);
}

TEST(RPathFollow, PointAtAFractionAndPlacing) {
  Follow f(Source().Vertices(Straight({0, 300, 900})), Plain);
  const struct {
    f32 fraction;
    f32 z;
    s32 segment;
  } cases[] = {{0.25f, 225, 0}, {0.5f, 450, 1}, {1.0f, 900, 1}, {2.0f, 900, 1}, {-1.0f, 0, 0}, {1.0f / 3.0f, 300, 0}};
  for (const auto& c : cases) {
    RVector p, t;
    const sVertex* v = f.pf.GetPointAt(c.fraction, p, t);
    EXPECT_EQ(v, f.spline->GetSegment(c.segment)->GetVertices()) << c.fraction;
    EXPECT_NEAR(p.z, c.z, 0.05f) << c.fraction;
    EXPECT_GT(t.z, 0.0f);
  }
  f.node.transform.rotation.Set(0, 1, 0, 0);
  f.pf.SetPosition(0.5f);
  EXPECT_NEAR(f.Pos().z, 450.0f, 0.05f);
  EXPECT_EQ(f.node.transform.rotation.w, 1.0f);
  EXPECT_EQ(f.pf.GetSegmentIndex(), 1);
  EXPECT_NEAR(f.pf.GetPathDistance(), 300.0f, 0.01f);
  EXPECT_NEAR(f.pf.GetSegmentDistance(), 150.0f, 0.05f);
  FrameTime ft(0.02f);
  EXPECT_EQ(f.pf.Update(nullptr), 1);
  EXPECT_NEAR(f.Pos().z, 470.0f, 0.05f);
}

}  // namespace

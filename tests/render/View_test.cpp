// The camera: smoothing steps, follow, zoom, orbit, shake with a fixed seed
// and the debug controls on pad 0.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/FastMath.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"
#include "engine/render/View.h"

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFrameTime_ = RTimer::frameTime;
    RTimer::frameTime = 1.0f / 60.0f;
    BlueRoses::SetScreenWidth(640);
    BlueRoses::SetScreenHeight(480);
    BlueRoses::SetFov(0.7853982f);
    BlueRoses::ComputeProjection(0.75f);
    view_.Init(nullptr);
  }
  void TearDown() override { RTimer::frameTime = savedFrameTime_; }

  View view_;
  f32 savedFrameTime_ = 0.0f;
};

TEST_F(ViewTest, PidStepTable) {
  const f32 dolly[3] = {0.8f, 0.0f, 0.0f};
  const f32 derivative[3] = {0.0f, 0.0f, 1.0f};
  struct Case {
    f32 dt, target, current;
    const f32* gains;
    f32 expected;
  } cases[] = {
      {0.016f, 10, 0, dolly, 8.0f},
      {0.5f, 10, 8, dolly, 9.6f},
      {0.016f, 1e-8f, 0, dolly, 0.0f},     // error below 1e-7: unchanged
      {0.0f, 10, 0, dolly, 0.0f},          // no frame time: unchanged
      {-1.0f, 10, 0, dolly, 0.0f},
      {0.016f, 6e8f, 0, dolly, 0.0f},      // error above 520093696: unchanged
      {1e-8f, 10, 0, derivative, 0.0f},    // g2 skipped at a tiny frame time
      {0.5f, 10, 0, derivative, 20.0f},    // g2 / dt
  };
  for (const Case& c : cases) {
    RTimer::frameTime = c.dt;
    EXPECT_NEAR(PidStep(c.target, c.current, c.gains), c.expected, 1e-4) << c.dt << " " << c.target;
  }
  const f32 linear[3] = {0.0f, 2.0f, 0.0f};
  RTimer::frameTime = 0.25f;
  EXPECT_FLOAT_EQ(PidStep(10, 0, linear), 5.0f);  // g1 * dt
}

TEST_F(ViewTest, PidStepVecAndQuat) {
  const f32 gains[3] = {0.5f, 0.0f, 0.0f};
  f32 point[3] = {0, 0, 0};
  const f32 target[3] = {2, 4, -8};
  PidStepVec(point, point, target, gains);
  EXPECT_FLOAT_EQ(point[1], 2.0f);
  EXPECT_FLOAT_EQ(point[2], -4.0f);
  RTimer::frameTime = 0.0f;
  PidStepVec(point, point, target, gains);
  EXPECT_FLOAT_EQ(point[1], 2.0f);

  // The g2 term of the rotation step has no frame-time guard.
  RTimer::frameTime = 1e-8f;
  const f32 derivative[3] = {0.0f, 0.0f, 1.0f};
  RQuat q, turned;
  q.Identity();
  turned.SetRotY(0.5f);
  PidStepQuat(&q, &q, &turned, derivative);
  EXPECT_GT(std::fabs(q.y), 0.9f);  // k = 1e8: the step is taken, not skipped

  // The short way: a negated target gives the same result.
  RTimer::frameTime = 0.1f;
  RQuat a, b, negated;
  a.Identity();
  b.Identity();
  negated = turned;
  negated.ScaleBy(-1.0f);
  PidStepQuat(&a, &a, &turned, gains);
  PidStepQuat(&b, &b, &negated, gains);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.w, b.w, 1e-6);
  EXPECT_NEAR(a.NormSq(), 1.0f, 1e-5);

  // A step of zero length keeps the current rotation instead of NaN.
  const f32 overshoot[3] = {2.0f, 0.0f, 0.0f};
  RQuat current, shorter;
  current.Identity();
  shorter.Set(0, 0, 0, 0.5f);
  PidStepQuat(&current, &current, &shorter, overshoot);
  EXPECT_EQ(current.w, 1.0f);
  EXPECT_FALSE(std::isnan(current.x));
}

TEST_F(ViewTest, DefaultsAndResetParams) {
  EXPECT_EQ(view_.data.rotZ, 0.0f);
  EXPECT_FLOAT_EQ(view_.data.dolly, 5427.2f);
  EXPECT_FLOAT_EQ(view_.data.nearDist, 76.8f);
  EXPECT_FLOAT_EQ(view_.backupdata.fov, 0.87266463f);
  ViewParams block;
  block.rotZ = 0.3f;
  block.dolly = 1.0f;
  View::ResetParams(&block);
  EXPECT_FLOAT_EQ(block.rotZ, 0.3f);
  EXPECT_FLOAT_EQ(block.dolly, 5427.2f);
}

TEST_F(ViewTest, UpdateWithTargetPositionOnly) {
  f32 target[3] = {100, 0, 0};
  view_.data.offsetX = 10;
  view_.data.offsetY = 20;
  view_.SetTarget(target, nullptr);
  target[0] = 500;  // a cut does not follow the point
  view_.Update(0);
  EXPECT_FLOAT_EQ(view_.lookAt.x, 100);
  EXPECT_FLOAT_EQ(view_.cameraMatrix.t[0], 110);
  EXPECT_FLOAT_EQ(view_.cameraMatrix.t[1], 20);
  EXPECT_FLOAT_EQ(view_.cameraMatrix.t[2], -5427.2f);
  EXPECT_FLOAT_EQ(view_.viewMatrix.t[2], 5427.2f);  // view updated

  view_.Update(1);  // smooth: the look-at point closes 80 percent of the gap
  EXPECT_NEAR(view_.lookAt.x, 420, 1e-3);

  View idle;
  idle.Init(nullptr);
  idle.viewMatrix.t[0] = 7.0f;
  idle.Update(1);  // no targets: nothing happens
  EXPECT_EQ(idle.viewMatrix.t[0], 7.0f);
}

TEST_F(ViewTest, UpdateWithTargetRotationAppliesTheTilt) {
  RQuat facing;
  facing.Identity();
  f32 target[3] = {0, 0, 0};
  view_.SetTarget(target, &facing);
  view_.Update(0);
  // Camera rows = Euler(rotation x) tilt: the forward row dips by -0.249 rad.
  EXPECT_NEAR(view_.cameraMatrix.m[7], std::sin(-0.24923302f) * -1.0f, 1e-5);
  const f32 eyeDistance = std::sqrt(view_.cameraMatrix.t[0] * view_.cameraMatrix.t[0] +
                                    view_.cameraMatrix.t[1] * view_.cameraMatrix.t[1] +
                                    view_.cameraMatrix.t[2] * view_.cameraMatrix.t[2]);
  EXPECT_NEAR(eyeDistance, 5427.2f, 0.01f);
}

TEST_F(ViewTest, ZoomClampsAndKeepsDollyWithoutTarget) {
  view_.Zoom(-1e9f);
  EXPECT_NEAR(view_.cameraMatrix.t[2], 5427.2f - 64.0f, 1e-2);  // forward by dolly - 64
  EXPECT_FLOAT_EQ(view_.data.dolly, 5427.2f);
  view_.Init(nullptr);
  view_.Zoom(1e9f);
  EXPECT_NEAR(view_.cameraMatrix.t[2], -(256000.0f * 6.0f - 5427.2f), 1.0f);

  view_.Init(nullptr);
  f32 target[3] = {0, 0, 1000};
  view_.SetTarget(target, nullptr);
  view_.Zoom(100.0f);
  EXPECT_NEAR(view_.cameraMatrix.t[2], -(5527.2f - 5427.2f), 1e-3);
  EXPECT_NEAR(view_.data.dolly, 1100.0f, 1e-2);
}

TEST_F(ViewTest, OrbitYAboutTheTarget) {
  RMatrix start;
  start.Identity();
  start.SetTranslation(0, 0, -500);
  view_.Init(&start);
  f32 target[3] = {0, 0, 0};
  view_.SetTarget(target, nullptr);
  const RMatrix before = view_.viewMatrix;
  view_.OrbitY(2.0f * R_PI);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(view_.viewMatrix.m[i], before.m[i], 1e-4);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(view_.viewMatrix.t[i], before.t[i], 1e-2);
  view_.OrbitY(R_HALF_PI);
  RVector seen;
  seen.Set(0, 0, 0);
  MulVectorMatrix(&seen, &seen, &view_.viewMatrix);
  EXPECT_NEAR(seen.z, 500.0f, 1e-2);  // the target keeps its view-space place
  EXPECT_NEAR(std::fabs(view_.cameraMatrix.t[0]), 500.0f, 1e-2);
}

TEST_F(ViewTest, ShakeIsReproducibleAndFades) {
  const f32 centre[3] = {1, 0, 0};
  RTimer::frameTime = 0.25f;
  view_.Shake(centre, 1000.0f, 1.0f, 10.0f);
  GetRandom().Seed(12345);
  view_.UpdateShake();
  EXPECT_FLOAT_EQ(view_.shakeTimeLeft, 0.75f);

  // Full strength near the eye: the first two draws move the eye sideways.
  RRandom expected(12345);
  const f32 dx = expected.GetRange(-7.5f, 7.5f);
  const f32 dy = expected.GetRange(-3.75f, 3.75f);
  RMatrix shaken;
  shaken.SetInverseOrtho(view_.viewMatrix);
  EXPECT_NEAR(shaken.t[0], dx, 1e-4);
  EXPECT_NEAR(shaken.t[1], dy, 1e-4);
  EXPECT_EQ(view_.cameraMatrix.t[0], 0.0f);  // the calm camera stays

  // The same seed gives the same shake.
  View again;
  again.Init(nullptr);
  again.Shake(centre, 1000.0f, 1.0f, 10.0f);
  GetRandom().Seed(12345);
  again.UpdateShake();
  for (int i = 0; i < 12; ++i) EXPECT_EQ((&again.viewMatrix.m[0])[i], (&view_.viewMatrix.m[0])[i]);

  // After the duration the time left is exactly 0 and nothing is shaken.
  RTimer::frameTime = 5.0f;
  view_.UpdateShake();
  EXPECT_EQ(view_.shakeTimeLeft, 0.0f);
  EXPECT_TRUE(view_.viewMatrix.IsIdentity());
  EXPECT_EQ(view_.viewMatrix.t[0], 0.0f);

  // At the radius the falloff is zero.
  const f32 distant[3] = {0, 0, 2000};
  RTimer::frameTime = 0.1f;
  view_.Shake(distant, 1000.0f, 1.0f, 10.0f);
  view_.UpdateShake();
  EXPECT_EQ(view_.viewMatrix.t[0], 0.0f);
  EXPECT_EQ(view_.viewMatrix.t[1], 0.0f);
}

TEST_F(ViewTest, FollowNodeWithoutTargetSitsOnTheNode) {
  RPivot node;
  node.Reset();
  node.SetPosition(5, 6, 7);
  node.transform.rotation.SetRotY(0.3f);
  view_.FollowNode(&node);
  EXPECT_FLOAT_EQ(view_.cameraMatrix.t[0], 5);
  EXPECT_FLOAT_EQ(view_.lookAt.z, 7);
  EXPECT_NEAR(view_.viewMatrix.t[2], -(view_.cameraMatrix.m[6] * 5 + view_.cameraMatrix.m[7] * 6 +
                                       view_.cameraMatrix.m[8] * 7),
              1e-4);

  f32 target[3] = {5, 6, 1007};
  view_.SetTarget(target, nullptr);
  view_.FollowNode(&node);
  EXPECT_GT(view_.data.dolly, 0.0f);
}

TEST_F(ViewTest, DebugControlsToggleAndConsumeButtons) {
  Input::Init(0x60800, 1);
  Input* pad = Input::Get(0);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(Input::Get(1), nullptr);
  pad->current.buttons = 0x8000;
  view_.DebugControls();
  EXPECT_EQ(view_.debugControls, 1);

  RTimer::frameTime = 0.125f;  // step 1
  pad->previous.buttons = 0x8000;
  pad->current.buttons = 0x8000 | 0x200 | 0x10;
  const f32 rotY = view_.data.rotY;
  view_.DebugControls();
  EXPECT_NEAR(view_.data.rotY, rotY + 0.06981317f, 1e-6);
  EXPECT_EQ(pad->current.buttons, 0x8000u);  // 0x3F3 consumed
  EXPECT_EQ(view_.debugControls, 1);

  pad->current.buttons = 0x100 | 0x20;
  view_.DebugControls();
  EXPECT_NEAR(view_.data.dolly, 5427.2f - 512.0f, 1e-2);

  pad->previous.buttons = 0;
  pad->current.buttons = 0x8000;
  view_.DebugControls();
  EXPECT_EQ(view_.debugControls, 0);
  Input::Shutdown();
}

// The free camera follows pad 0's pointer words; with no pointer (the touch
// point's "none") it stays where it is.
TEST_F(ViewTest, PadControlsMoveOnlyWithAPointer) {
  Input::Init(0x60800, 1);
  Input* pad = Input::Get(0);
  ASSERT_NE(pad, nullptr);
  pad->current.buttons = 0;
  pad->current.x = pad->current.y = static_cast<s16>(RTouch::NONE);
  const RMatrix before = view_.cameraMatrix;
  view_.PadControls();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(view_.cameraMatrix.m[i], before.m[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view_.cameraMatrix.t[i], before.t[i]) << i;
  pad->current.x = 1;
  pad->current.y = 0;
  view_.PadControls();
  bool moved = false;
  for (int i = 0; i < 9; ++i) moved = moved || view_.cameraMatrix.m[i] != before.m[i];
  EXPECT_TRUE(moved);
  Input::Shutdown();
}

TEST_F(ViewTest, ArcballAndLocalAxes) {
  const s32 start[2] = {100, 100};
  view_.ArcballBegin(start);
  f32 p[3];
  view_.ArcballMapPoint(p, start);
  EXPECT_FLOAT_EQ(p[2], 1.0f);
  const s32 far[2] = {400, 100};
  view_.ArcballMapPoint(p, far);
  EXPECT_FLOAT_EQ(p[2], 1.0f);  // outside the ball
  view_.ArcballDrag(start);
  EXPECT_TRUE(view_.viewMatrix.IsIdentity());

  RMatrix m;
  m.Identity();
  m.SetTranslation(1, 2, 3);
  const f32 q[3] = {4, 6, 8};
  EXPECT_FLOAT_EQ(GetLocalX(&m, q), 3);
  EXPECT_FLOAT_EQ(GetLocalY(&m, q), 4);
  EXPECT_FLOAT_EQ(GetLocalZ(&m, q), 5);
  const f32 origin[3] = {0, 0, 0}, corner[3] = {3, 4, 0};
  EXPECT_FLOAT_EQ(Distance3(origin, corner), 5.0f);
}

// Each view keeps its own arcball: a drag starts from the matrix and the
// pointer its own ArcballBegin stored, whatever another view began since.
TEST_F(ViewTest, ArcballStateBelongsToEachView) {
  View other;
  other.viewMatrix.RotateY(0.5f);
  const s32 start[2] = {100, 100}, elsewhere[2] = {10, 30};
  view_.ArcballBegin(start);
  other.ArcballBegin(elsewhere);

  f32 p[3];
  view_.ArcballMapPoint(p, start);
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_FLOAT_EQ(p[2], 1.0f);
  view_.ArcballDrag(start);
  EXPECT_TRUE(view_.viewMatrix.IsIdentity());

  const RMatrix turned = other.viewMatrix;
  other.ArcballDrag(elsewhere);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(other.viewMatrix.m[i], turned.m[i], 1e-5f) << i;
}

}  // namespace

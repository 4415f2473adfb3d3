// The view's free camera: its default placement, the 3D and 2D mouse
// navigation and the camera record of a key/record store.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/RDb.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "host/ViewCamera.h"
#include "tests/core/RDbTestData.h"

namespace {

f32 Length(const f32 v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A 640 x 480 screen with a 45-degree half field of view: projection scale
// 320. The renderer's values are put back after the test.
class XCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFov_ = BlueRoses::GetFov();
    savedAspect_ = BlueRoses::GetAspect();
    savedWidth_ = BlueRoses::GetScreenWidth();
    savedHeight_ = BlueRoses::GetScreenHeight();
    BlueRoses::SetScreenSize(640, 480);
    BlueRoses::SetFov(0.785398163f);
    BlueRoses::ComputeProjection(0.75f);
    ASSERT_NEAR(BlueRoses::GetProjectionScale(), 320.0f, 0.01f);
  }
  void TearDown() override {
    BlueRoses::SetScreenSize(savedWidth_, savedHeight_);
    BlueRoses::SetFov(savedFov_);
    BlueRoses::ComputeProjection(savedAspect_);
  }
  static XCameraMouse Middle(s32 x, s32 y) {
    XCameraMouse m;
    m.x = x;
    m.y = y;
    m.middle = true;
    return m;
  }

  f32 savedFov_ = 0, savedAspect_ = 0;
  u16 savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(XCameraTest, ANewCameraLooksAtTheOriginFrom2560) {
  XCamera camera;
  EXPECT_NEAR(Length(camera.cameraMatrix.t), 2560.0f, 0.05f);
  EXPECT_FLOAT_EQ(camera.GetDistance(), 2560.0f);
  // Its forward axis (third row) points at the origin.
  const f32* eye = camera.cameraMatrix.t;
  const f32* forward = &camera.cameraMatrix.m[6];
  const f32 dot = -(forward[0] * eye[0] + forward[1] * eye[1] + forward[2] * eye[2]) / Length(eye);
  EXPECT_NEAR(dot, 1.0f, 1e-4f);
  // Turned about X by -0.349: the eye sits above the ground, 2560 x sin(0.349) high.
  EXPECT_NEAR(std::fabs(eye[1]), 2560.0f * std::sin(0.34906587f), 0.5f);
  EXPECT_FLOAT_EQ(camera.GetNearDistance(), 25.6f);
  EXPECT_FLOAT_EQ(camera.GetFarDistance(), 2560000.0f);
  EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 0.3926991f);
  EXPECT_FLOAT_EQ(camera.GetZoom2D(), 1.0f);
  EXPECT_FALSE(camera.Is2DMode());
  EXPECT_FALSE(camera.HasChanged());
}

// A wheel notch dollies by 24 x 4 x distance / projection scale: 768 of the
// 2560 at a scale of 320; the other way it backs off as far.
TEST_F(XCameraTest, WheelNotchesDollyByTheDistanceOverTheScale) {
  struct Case {
    s32 wheel;
    f32 distance;
  };
  for (const Case& c : {Case{120, 2560.0f - 768.0f}, Case{-120, 2560.0f + 768.0f}}) {
    XCamera camera;
    XCameraMouse wheel;
    wheel.wheel = c.wheel;
    const s32 previous[2] = {0, 0};
    EXPECT_TRUE(camera.OnMouse(wheel, previous)) << c.wheel;
    EXPECT_NEAR(Length(camera.cameraMatrix.t), c.distance, 0.5f) << c.wheel;
  }
  // With a modifier held the wheel does nothing.
  XCamera camera;
  XCameraMouse wheel;
  wheel.wheel = 120;
  wheel.shift = true;
  const s32 previous[2] = {0, 0};
  EXPECT_FALSE(camera.OnMouse(wheel, previous));
  EXPECT_NEAR(Length(camera.cameraMatrix.t), 2560.0f, 0.05f);
}

TEST_F(XCameraTest, MiddleDragsPanOrbitAndWalk) {
  const s32 previous[2] = {100, 100};
  {
    // Pan: the eye moves along the camera's right axis by distance / scale
    // per pixel (8 world units per pixel here).
    XCamera camera;
    const RMatrix before = camera.cameraMatrix;
    EXPECT_TRUE(camera.OnMouse(Middle(110, 100), previous));
    f32 moved[3];
    for (int i = 0; i < 3; ++i) moved[i] = camera.cameraMatrix.t[i] - before.t[i];
    EXPECT_NEAR(Length(moved), 80.0f, 0.05f);
    const f32 along = moved[0] * before.m[0] + moved[1] * before.m[1] + moved[2] * before.m[2];
    EXPECT_NEAR(std::fabs(along), 80.0f, 0.05f);
    EXPECT_TRUE(camera.HasChanged());
  }
  {
    // Orbit (alt): half the screen width turns a quarter turn about the
    // target; the eye keeps its distance.
    XCamera camera;
    XCameraMouse drag = Middle(100 + 320, 100);
    drag.alt = true;
    const RMatrix before = camera.cameraMatrix;
    EXPECT_TRUE(camera.OnMouse(drag, previous));
    EXPECT_NEAR(Length(camera.cameraMatrix.t), 2560.0f, 0.5f);
    const f32 cosine = before.m[6] * camera.cameraMatrix.m[6] + before.m[7] * camera.cameraMatrix.m[7] +
                       before.m[8] * camera.cameraMatrix.m[8];
    const f32 flatBefore = std::sqrt(before.m[6] * before.m[6] + before.m[8] * before.m[8]);
    // The forward axes, projected on the ground, stand at right angles.
    const f32 groundDot = before.m[6] * camera.cameraMatrix.m[6] + before.m[8] * camera.cameraMatrix.m[8];
    EXPECT_NEAR(groundDot / (flatBefore * flatBefore), 0.0f, 1e-3f) << cosine;
  }
  {
    // Walk (control): the height stays.
    XCamera camera;
    XCameraMouse drag = Middle(100, 90);
    drag.control = true;
    const f32 height = camera.cameraMatrix.t[1];
    EXPECT_TRUE(camera.OnMouse(drag, previous));
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[1], height);
    EXPECT_GT(std::fabs(camera.cameraMatrix.t[0] - 0.0f) + std::fabs(camera.cameraMatrix.t[2]), 0.0f);
  }
  {
    // A middle event without movement moves nothing and reports nothing.
    XCamera camera;
    const RMatrix before = camera.cameraMatrix;
    EXPECT_FALSE(camera.OnMouse(Middle(100, 100), previous));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(camera.cameraMatrix.t[i], before.t[i]);
    EXPECT_FALSE(camera.HasChanged());
    // The same event with a wheel turn reports the zoom.
    XCameraMouse both = Middle(100, 100);
    both.wheel = 120;
    EXPECT_TRUE(camera.OnMouse(both, previous));
  }
}

TEST_F(XCameraTest, TwoDimensionalZoomAndPan) {
  XCamera camera;
  camera.Set2DMode(true);
  const s32 previous[2] = {50, 50};

  // A wheel notch raises the zoom by 0.02; the 2D camera follows.
  XCameraMouse wheel;
  wheel.wheel = 120;
  EXPECT_TRUE(camera.OnMouse(wheel, previous));
  EXPECT_NEAR(camera.GetZoom2D(), 1.02f, 1e-5f);
  const f32* scale = BlueRoses::GetScreenScale();
  EXPECT_NEAR(camera.camera2D.m[0], scale[0] * 1.02f, 1e-5f);
  EXPECT_NEAR(camera.camera2D.m[4], scale[1] * 1.02f, 1e-5f);

  // A middle drag pans (y up); the offset is the 2D camera's.
  EXPECT_TRUE(camera.OnMouse(Middle(60, 45), previous));
  EXPECT_FLOAT_EQ(camera.GetPos2D()[0], 10.0f);
  EXPECT_FLOAT_EQ(camera.GetPos2D()[1], 5.0f);
  EXPECT_FLOAT_EQ(camera.camera2D.t[0], 10.0f);
  EXPECT_FLOAT_EQ(camera.camera2D.t[1], 5.0f);

  // Control drags zoom and stop at the limits.
  struct Case {
    s32 dy;
    f32 limit;
  };
  for (const Case& c : {Case{-100000, 16.0f}, Case{100000, 0.0625f}}) {
    XCameraMouse drag = Middle(50, 50 + c.dy);
    drag.control = true;
    EXPECT_TRUE(camera.OnMouse(drag, previous));
    EXPECT_FLOAT_EQ(camera.GetZoom2D(), c.limit);
  }
  // A long wheel turn is held at the limit as well.
  wheel.wheel = 120 * 100000;
  camera.OnMouse(wheel, previous);
  EXPECT_FLOAT_EQ(camera.GetZoom2D(), 16.0f);

  // Control with a left double click resets zoom and pan, without moving.
  XCameraMouse reset;
  reset.x = 50;
  reset.y = 50;
  reset.control = true;
  reset.leftDClick = true;
  EXPECT_TRUE(camera.OnMouse(reset, previous));
  EXPECT_FLOAT_EQ(camera.GetZoom2D(), 1.0f);
  EXPECT_FLOAT_EQ(camera.GetPos2D()[0], 0.0f);
  EXPECT_FLOAT_EQ(camera.GetPos2D()[1], 0.0f);
  EXPECT_NEAR(camera.camera2D.m[0], scale[0], 1e-6f);

  // In 2D mode the 3D camera stays where it is.
  const f32 eye = camera.cameraMatrix.t[0];
  camera.OnMouse(Middle(80, 50), previous);
  EXPECT_FLOAT_EQ(camera.cameraMatrix.t[0], eye);
}

TEST_F(XCameraTest, LoadReadsTheCameraRecord) {
  {
    // Without the record nothing changes.
    RDb store;
    ASSERT_TRUE(LoadRdb(store, CompileRdb("[Other]\nfloat zoom2D = 3\n")));
    XCamera camera;
    const RMatrix before = camera.cameraMatrix;
    EXPECT_EQ(camera.Load(store), 0);
    EXPECT_FLOAT_EQ(camera.GetZoom2D(), 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(camera.cameraMatrix.t[i], before.t[i]);
  }
  {
    // A quarter turn about Y, a position, zoom and pan.
    RDb store;
    ASSERT_TRUE(LoadRdb(store, CompileRdb("[XCamera]\n27 rot = 0 0.70710678 0 0.70710678\nvec3 pos = 10, 20, 30\n"
                                          "float zoom2D = 2\nvec3 pos2D = 4, 5, 6\n")));
    XCamera camera;
    EXPECT_EQ(camera.Load(store), 1);
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[0], 10.0f);
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[1], 20.0f);
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[2], 30.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom2D(), 2.0f);
    EXPECT_FLOAT_EQ(camera.GetPos2D()[2], 6.0f);
    EXPECT_FLOAT_EQ(camera.camera2D.t[0], 4.0f);
    // Turned: the forward axis lies along x.
    EXPECT_NEAR(std::fabs(camera.cameraMatrix.m[6]), 1.0f, 1e-5f);
    // The view matrix was refreshed: it takes the eye to the view origin.
    RVector eye, inView;
    eye.Set(10.0f, 20.0f, 30.0f);
    MulVectorRotmatrix(&inView, &eye, &camera.viewMatrix);
    EXPECT_NEAR(inView.x + camera.viewMatrix.t[0], 0.0f, 1e-3f);
  }
  {
    // Keys stored short or missing: zero-extended or defaults, no crash.
    RDb store;
    ASSERT_TRUE(LoadRdb(store, CompileRdb("[XCamera]\nfloat pos = 7\n")));
    XCamera camera;
    EXPECT_EQ(camera.Load(store), 1);
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[0], 7.0f);
    EXPECT_FLOAT_EQ(camera.cameraMatrix.t[1], 0.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom2D(), 1.0f);
    EXPECT_NEAR(camera.cameraMatrix.m[0], 1.0f, 1e-6f);  // rotation (0, 0, 0, 1)
  }
}

}  // namespace

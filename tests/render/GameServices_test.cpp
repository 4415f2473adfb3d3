// The renderer's services as the game counts on them, one test per group
// that runs without a display: the screen and its viewports, transform
// nodes, and the camera and sprite tables. Reading the drawn picture back
// (screenshots, requests for the finished frame) needs a display: see
// ScreenCapture_gl_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "tests/render/ScreenSizeScope.h"
#include "tests/support/Recorders.h"

namespace {

TEST(RendererServices, TheScreenAndItsViewports) {
  ScreenSizeScope size(640, 480);
  const s16 savedX = BlueRoses::GetViewportX(), savedY = BlueRoses::GetViewportY();
  // SetViewport: origin and an inclusive rectangle; the behaviours read the
  // size it gives.
  BlueRoses::SetViewport(18, 13, 201, 151);
  EXPECT_EQ(BlueRoses::GetViewportX(), 18);
  EXPECT_EQ(BlueRoses::GetViewportY(), 13);
  EXPECT_EQ(BlueRoses::GetScreenWidth(), 184);
  EXPECT_EQ(BlueRoses::GetScreenHeight(), 139);
  // On screen: strictly inside half the size around the centre.
  const struct {
    s32 x, y;
    bool on;
  } points[] = {{0, 0, true}, {91, 68, true}, {92, 0, false}, {0, -69, false}, {-91, -68, true}};
  for (const auto& p : points) EXPECT_EQ(BlueRoses::IsOnScreen(p.x, p.y), p.on) << p.x << "," << p.y;

  // The game viewport: kept per screen, applied at once on the screen drawn
  // now, refused when its corners are not ordered.
  BlueRoses::SetScreenSize(640, 480);
  EXPECT_FALSE(BlueRoses::GetGameViewport(0, nullptr));
  const u32 serial = BlueRoses::GetGameViewportSerial(0);
  ASSERT_TRUE(BlueRoses::SetGameViewport(-1, 10, 20, 109, 219));
  EXPECT_EQ(BlueRoses::GetCurrentScreen(), 0);
  EXPECT_EQ(BlueRoses::GetScreenWidth(), 100);
  EXPECT_EQ(BlueRoses::GetScreenHeight(), 200);
  s32 rect[4];
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, rect));
  EXPECT_EQ(std::vector<s32>(rect, rect + 4), (std::vector<s32>{10, 20, 109, 219}));
  EXPECT_EQ(BlueRoses::GetGameViewportSerial(0), serial + 1);
  EXPECT_FALSE(BlueRoses::GetGameViewport(1, nullptr));  // the other screen keeps none
  ASSERT_TRUE(BlueRoses::SetGameViewport(1, 0, 0, 9, 9));
  EXPECT_EQ(BlueRoses::GetScreenWidth(), 100);  // not the screen drawn now
  LogRecorder log;
  EXPECT_FALSE(BlueRoses::SetGameViewport(0, 50, 50, 40, 60));
  EXPECT_TRUE(log.Contains("SetGameViewport", 'E'));
  ASSERT_TRUE(BlueRoses::GetGameViewport(0, rect));
  EXPECT_EQ(rect[0], 10);  // the refused one changed nothing
  BlueRoses::ClearGameViewport(0);
  BlueRoses::ClearGameViewport(1);
  EXPECT_FALSE(BlueRoses::GetGameViewport(0, nullptr));

  // The window over the logical screen gives the screen scale; outside
  // dual-screen mode both axes take the smaller one.
  BlueRoses::SetLogicalSize(640, 480);
  BlueRoses::SetWindowSize(1280, 1200);
  const f32* scale = BlueRoses::GetScreenScale();
  EXPECT_FLOAT_EQ(scale[0], 2.0f);
  EXPECT_FLOAT_EQ(scale[1], 2.0f);
  BlueRoses::SetWindowSize(640, 480);
  BlueRoses::SetViewportOrigin(savedX, savedY);
}

TEST(RendererServices, TransformNodes) {
  RPivot node;
  node.Reset();
  node.flags |= PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID;
  // Each setter marks what it makes stale.
  const struct {
    const char* what;
    void (*set)(RPivot&);
    u16 cleared;
  } setters[] = {
      {"position", [](RPivot& n) { n.SetPosition(1, 2, 3); }, PIVOT_WORLD_VALID},
      {"rotation x", [](RPivot& n) { n.SetRotX(0.5f); }, PIVOT_LOCAL_VALID},
      {"rotation y", [](RPivot& n) { n.SetRotY(0.5f); }, PIVOT_LOCAL_VALID},
      {"rotation z", [](RPivot& n) { n.SetRotZ(0.5f); }, PIVOT_LOCAL_VALID},
      {"scale", [](RPivot& n) { n.SetScale(2.0f); }, PIVOT_LOCAL_VALID},
      {"transform", [](RPivot& n) { n.SetTransform(n.transform); }, PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID},
  };
  for (const auto& s : setters) {
    node.flags |= PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID;
    s.set(node);
    EXPECT_EQ(node.flags & (PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID),
              (PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID) & ~s.cleared)
        << s.what;
  }
  EXPECT_TRUE(node.flags & PIVOT_SCALED);  // flag 4: a scale other than 1
  node.SetScale(1.0f);
  EXPECT_FALSE(node.flags & PIVOT_SCALED);
  // SetRotY replaces one angle and keeps the others.
  node.Reset();
  node.SetRotX(0.25f);
  node.SetRotY(-0.5f);
  RVector euler;
  node.transform.rotation.ToEuler(euler);
  EXPECT_NEAR(euler.x, 0.25f, 1e-5f);
  EXPECT_NEAR(euler.y, -0.5f, 1e-5f);
  // The world position through the parent chain at once.
  RPivot parent;
  parent.Reset();
  parent.SetPosition(10, 0, 0);
  node.Reset();
  node.parent = &parent;
  node.SetPosition(1, 2, 3);
  ASSERT_TRUE(node.UpdateWorld());
  EXPECT_FLOAT_EQ(node.world.t[0], 11.0f);
  // Screen-space nodes take pixels divided by the screen scale.
  BlueRoses::SetLogicalSize(640, 480);
  BlueRoses::SetWindowSize(1280, 960);
  RPivot icon;
  icon.Reset();
  icon.flags |= PIVOT_SCREEN;
  const s32 pixel[2] = {100, -640};
  EXPECT_TRUE(icon.SetScreenPosV(pixel));
  EXPECT_FLOAT_EQ(icon.transform.position.x, 50.0f);
  EXPECT_FLOAT_EQ(icon.transform.position.y, -320.0f);
  EXPECT_FALSE(node.SetScreenPos(1, 1));  // a 3D node
  BlueRoses::SetWindowSize(640, 480);
}

TEST(RendererServices, CameraAndSpriteTables) {
  // View::Init(null): the identity camera.
  View view;
  view.Init(nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(view.viewMatrix.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
  // The smoothing step of the camera: value + e (g0 + g1 dt + g2 / dt).
  const f32 saved = RTimer::frameTime;
  RTimer::frameTime = 0.5f;
  const f32 gains[3] = {0.5f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(PidStep(10.0f, 2.0f, gains), 6.0f);
  const f32 integral[3] = {0.0f, 1.0f, 0.0f};
  EXPECT_FLOAT_EQ(PidStep(10.0f, 2.0f, integral), 6.0f);
  RTimer::frameTime = 0.0f;
  EXPECT_FLOAT_EQ(PidStep(10.0f, 2.0f, gains), 2.0f);  // no time, no step
  RTimer::frameTime = saved;

  // A screen's sprite table empties; Flush has nothing to do here.
  OAM_Class sprites;
  sprites.Init(0);
  sprites.spriteCount = 3;
  sprites.Clear();
  EXPECT_EQ(sprites.spriteCount, 0);
  sprites.Flush();
}

}  // namespace

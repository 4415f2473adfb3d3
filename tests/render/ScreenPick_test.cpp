// Picking through the renderer camera: segments, points and the edges of
// flat rectangles.
#include "engine/render/ScreenPick.h"

#include <gtest/gtest.h>

#include "engine/core/Geometry.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/PickRect.h"
#include "engine/render/Projection.h"
#include "engine/render/ScreenMapping.h"

namespace {

RMatrix Identity() {
  RMatrix m;
  m.Identity();
  return m;
}

// The renderer camera at the origin looking down +z, 640 x 480, scale 320.
class PickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::SetScreenWidth(640);
    BlueRoses::SetScreenHeight(480);
    BlueRoses::SetViewportOrigin(0, 0);
    BlueRoses::SetFov(0.7853982f);
    BlueRoses::SetOrtho3D(0);
    BlueRoses::SetNearFar(25.6f, 2.56e6f);
    BlueRoses::ComputeProjection(0.75f);
  }
};

TEST_F(PickTest, PickSegmentMeasuresPixelsAndDepth) {
  const f32 p0[3] = {-100, 0, 100}, p1[3] = {100, 0, 300};
  const s32 hit[2] = {0, 3}, miss[2] = {0, 8};
  f32 depth = 0;
  // The ends project to x = -320 and +106.7 at y 0; x = 0 lies at t = 0.75
  // of the screen segment.
  EXPECT_TRUE(PickSegment(p0, p1, hit, &depth, 5.0f));
  EXPECT_NEAR(depth, 100 + 200 * (320.0f / 427.0f), 1.0f);
  EXPECT_FALSE(PickSegment(p0, p1, miss, &depth, 5.0f));
  EXPECT_FALSE(PickSegment(p0, p1, miss, nullptr, 8.0f));  // the tolerance is strict
  EXPECT_TRUE(PickSegment(p0, p1, miss, nullptr, 8.5f));

  // Wholly behind the near plane: nothing to pick.
  const f32 b0[3] = {-100, 0, 10}, b1[3] = {100, 0, 20};
  const s32 centre[2] = {0, 0};
  EXPECT_FALSE(PickSegment(b0, b1, centre, &depth, 50.0f));

  // Crossing the near plane: clipped there, the visible part is picked.
  const f32 c0[3] = {0, 0, -100}, c1[3] = {0, 100, 100};
  const s32 up[2] = {2, 400};  // the clipped end projects to y = 785, the far end to 320
  EXPECT_TRUE(PickSegment(c0, c1, up, &depth, 5.0f));
  EXPECT_GT(depth, 25.6f);

  f32 point[3];
  EXPECT_TRUE(PickSegmentPoint(p0, p1, hit, point, 5.0f));
  EXPECT_NEAR(point[0], 0, 1.0f);
  EXPECT_NEAR(point[2], depth > 0 ? 250 : 0, 1.5f);
}

TEST_F(PickTest, PickPointAndRectangleEdges) {
  const f32 p[3] = {10, 0, 320};
  const s32 near[2] = {12, 1}, far[2] = {20, 0};
  EXPECT_TRUE(PickPoint(p, near, 3.0f));
  EXPECT_FALSE(PickPoint(p, far, 3.0f));

  // A 200 x 200 rectangle in the XZ plane, lifted to y = -50 and centred at
  // depth 500; its near edge (z0, corner 0-1) lies at z = 400.
  RMatrix tm = Identity();
  tm.SetTranslation(0, -50, 500);
  const f32 rect[4] = {-100, -100, 100, 100};
  s32 nearEdge[2];
  const f32 mid[3] = {0, -50, 400};
  ASSERT_TRUE(BlueRoses::WorldToScreen(nearEdge, mid));
  f32 nearest = 1e30f;
  EXPECT_EQ(PickRectEdges(rect, &tm, nearEdge, &nearest, 0), 8u);
  EXPECT_EQ(nearest, 1e30f);  // left unchanged
  f32 closer = 300.0f;
  EXPECT_EQ(PickRectEdges(rect, &tm, nearEdge, &closer, 0), 0u);
  f32 visible = -1.0f;
  EXPECT_EQ(PickRectEdges(rect, &tm, nearEdge, &visible, 0), 15u);
  EXPECT_EQ(PickRectEdges(rect, nullptr, nearEdge, &nearest, 0), 0u);
}

}  // namespace

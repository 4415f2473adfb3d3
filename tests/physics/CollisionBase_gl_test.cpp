// Picking an integer rectangle under the renderer camera (the GL modelview
// gives the pick line).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/physics/CollisionBase.h"
#include "engine/render/Projection.h"

namespace {

// The camera at the origin looking down +z, 640 x 480; the rectangle
// {-100, -50, 100, 50} in the XY plane, placed 300 ahead.
class PickIntRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::SetScreenWidth(640);
    BlueRoses::SetScreenHeight(480);
    BlueRoses::SetViewportOrigin(0, 0);
    BlueRoses::SetFov(0.7853982f);
    BlueRoses::SetOrtho3D(0);
    BlueRoses::SetNearFar(25.6f, 2.56e6f);
    BlueRoses::ComputeProjection(0.75f);
    // The engine's identity as the modelview (GL's z negated).
    const f32 identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    glMatrixMode(GL_MODELVIEW);
    BlueRoses::LoadMatrix43(identity);
    placing.Identity();
    placing.t[2] = 300.0f;
  }
  GlWindow window{64, 64};
  RMatrix placing;
  const s32 rect[4] = {-100, -50, 100, 50};
};

TEST_F(PickIntRectTest, PicksThePlacedRectangle) {
  struct Case {
    const char* what;
    s32 x, y;
    bool hit;
  } cases[] = {
      {"the middle", 0, 0, true},
      {"inside, off the middle", 60, -30, true},
      {"right of it", 200, 0, false},
      {"above it", 0, 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const s32 screen[2] = {c.x, c.y};
    f32 nearest = 1e9f;
    EXPECT_EQ(PickIntRect(rect, &placing, screen, &nearest) != 0, c.hit);
  }
  // A rectangle nearer than the distance given is picked, a farther one not.
  const s32 middle[2] = {0, 0};
  f32 near = 100.0f;
  EXPECT_EQ(PickIntRect(rect, &placing, middle, &near), 0u);
  // The distance -1 asks only whether it is visible; no placement, no pick.
  f32 visible = -1.0f;
  EXPECT_NE(PickIntRect(rect, &placing, middle, &visible), 0u);
  f32 nearest = 1e9f;
  EXPECT_EQ(PickIntRect(rect, nullptr, middle, &nearest), 0u);
}

}  // namespace

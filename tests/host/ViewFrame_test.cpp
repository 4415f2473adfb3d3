// The ground grid's spacing and fading, which pick how dense and how visible
// the grid lines are from the camera's height and pitch; where a fitted view
// puts its screen.
#include <gtest/gtest.h>

#include "host/ViewFrame.h"

namespace {

TEST(ViewGrid, SpacingFollowsTheCameraHeight) {
  struct Case {
    f32 d;
    f32 spacing;
    s32 count;
  };
  const Case cases[] = {
      {256.0f, 256.0f, 1000},      {2000.0f, 2560.0f, 100},   {5000.0f, 25600.0f, 10},
      {1000000.0f, 25600.0f, 10},  {1.0f, 256.0f, 1000},      {-300.0f, 256.0f, 1000},
      {257.0f, 2560.0f, 100},      {2560.0f, 2560.0f, 100},
  };
  for (const Case& c : cases) {
    f32 spacing = 0.0f;
    s32 count = 0;
    ASSERT_TRUE(ViewFrame::GridSpacing(c.d, &spacing, &count)) << c.d;
    EXPECT_NEAR(spacing, c.spacing, c.spacing * 1e-5f) << c.d;
    EXPECT_EQ(count, c.count) << c.d;
  }
  // At height 0 nothing is drawn.
  f32 spacing = -1.0f;
  s32 count = -1;
  EXPECT_FALSE(ViewFrame::GridSpacing(0.0f, &spacing, &count));
}

TEST(ViewGrid, LinesFadeTowardsTheHorizon) {
  struct Case {
    f32 pitch;
    u8 alpha;
  };
  const f32 halfPi = 1.5707963f;
  for (const Case& c : {Case{0.0f, 8}, Case{halfPi, 176}, Case{-halfPi, 176}, Case{halfPi / 2.0f, 92},
                        Case{3.1415926f, 8}})
    EXPECT_NEAR(ViewFrame::GridAlpha(c.pitch), c.alpha, 1) << c.pitch;
}

// The screen keeps the logical size's shape, as large as the client holds,
// centred, with even sides; a client or logical size without area leaves
// the whole client.
TEST(ViewScreenFit, LargestRectangleOfTheScreensShapeInTheMiddle) {
  struct Case {
    s32 cw, ch, lw, lh;
    s32 area[4];
  };
  const Case cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},      {1280, 960, 640, 480, {0, 0, 1280, 960}},
      {1000, 600, 640, 480, {100, 0, 800, 600}},   {720, 900, 640, 480, {0, 180, 720, 540}},
      {1000, 700, 640, 480, {34, 0, 932, 700}},    {1280, 1024, 640, 480, {0, 32, 1280, 960}},
      {1920, 1080, 854, 480, {0, 1, 1920, 1078}},  {640, 960, 640, 480, {0, 240, 640, 480}},
      {2, 2, 640, 480, {0, 0, 2, 2}},              {0, 480, 640, 480, {0, 0, 0, 480}},
      {640, 480, 0, 480, {0, 0, 640, 480}},        {65534, 2, 640, 480, {32766, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    s32 area[4] = {-1, -1, -1, -1};
    ViewFrame::FitScreen(c.cw, c.ch, c.lw, c.lh, area);
    SCOPED_TRACE(testing::Message() << c.cw << " x " << c.ch << " for " << c.lw << " x " << c.lh);
    EXPECT_EQ(area[0], c.area[0]);
    EXPECT_EQ(area[1], c.area[1]);
    EXPECT_EQ(area[2], c.area[2]);
    EXPECT_EQ(area[3], c.area[3]);
  }
}

}  // namespace

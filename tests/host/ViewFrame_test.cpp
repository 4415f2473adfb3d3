// The ground grid's spacing and fading, which pick how dense and how visible
// the grid lines are from the camera's height and pitch.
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

}  // namespace

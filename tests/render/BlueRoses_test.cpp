// Renderer core helpers that need no display: colour words, the background
// crop and the guard-band banner.
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"

namespace {

TEST(BlueRosesColour, ColorToFloat4TakesRedFromTheLowByte) {
  f32 out[4];
  EXPECT_EQ(ColorToFloat4(out, 0x80FF4000u), out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[1], 64.0f / 255.0f, 1e-6);
  EXPECT_NEAR(out[2], 1.0f, 1e-6);
  EXPECT_NEAR(out[3], 128.0f / 255.0f, 1e-6);
}

TEST(BlueRosesBackground, CropFitsTheImageIntoTheWindow) {
  SetDualScreen(false);
  struct Case {
    s32 iw, ih, ww, wh, crop;
  };
  const Case cases[] = {
      {852, 480, 852, 480, 0},  // same aspect: uncropped
      {640, 480, 320, 240, 0},
      {852, 480, 640, 480, 128},  // wider picture: equal crop on both sides
      {640, 480, 852, 480, -169},  // narrower picture: the crop widens it
      {0, 480, 640, 480, 0},       // no picture size
  };
  for (const Case& c : cases) {
    s32 crop = BlueRoses::BackgroundCrop(c.iw, c.ih, c.ww, c.wh);
    EXPECT_NEAR(crop, c.crop, 1) << c.iw << "x" << c.ih << " in " << c.ww << "x" << c.wh;
  }
  // Exactly: d = 1024 (852/480 - 4/3) / (852/480) = 254.8..., (d + 0.5) / 2 = 127.
  EXPECT_EQ(BlueRoses::BackgroundCrop(852, 480, 640, 480), 127);
  SetDualScreen(true);
  EXPECT_EQ(BlueRoses::BackgroundCrop(852, 480, 640, 480), 0);
  SetDualScreen(false);
}

TEST(BlueRosesBanner, CrawlsRightAndWraps) {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetBannerPosition(-200);
  // The first position shows at pixel 0 (-200 / 4096 truncates to 0).
  EXPECT_EQ(BlueRoses::GetBannerPosition() / 4096, 0);
  // 32 pixels a second.
  EXPECT_EQ(BlueRoses::AdvanceBanner(1.0f), 131072 - 200);
  EXPECT_EQ(BlueRoses::AdvanceBanner(0.5f) / 4096, 47);  // 47.95 pixels, truncated
  BlueRoses::SetBannerPosition(640 * 4096 - 10);
  EXPECT_EQ(BlueRoses::AdvanceBanner(0.001f), -819200);
  EXPECT_EQ(BlueRoses::AdvanceBanner(-0.001f), 640 * 4096);
  BlueRoses::SetBannerPosition(-200);
}

}  // namespace

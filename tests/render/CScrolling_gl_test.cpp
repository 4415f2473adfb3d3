// The scrolling layer drawn under a display: the picture appears once,
// upright, hanging below the layer's origin placed by the caller's modelview.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/render/CScrolling.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"

namespace {

const int kWidth = 96;
const int kHeight = 64;

class CScrollingGlTest : public RendererWindowTest {
 protected:
  CScrollingGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}
};

TEST_F(CScrollingGlTest, PictureHangsUprightBelowTheOrigin) {
  // Rows bottom-up: red, green at the bottom; blue, white on top.
  const u32 texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  RTexture texture(2, 2, 32);
  texture.SetPixels(texels);
  texture.SetUVScale(1.0f / 1024.0f, 1.0f / 1024.0f);
  CScrolling layer;
  layer.Init(&texture, 0, 0, 0);

  // Window pixels, origin at (20, 50): 512 units become 32 pixels.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(20.0f, 50.0f, 0.0f);
  glScalef(1.0f / 16.0f, 1.0f / 16.0f, 1.0f);
  layer.Draw();
  EXPECT_EQ(BlueRoses::GetLastRenderState(), 0x91u);

  const std::vector<unsigned char> picture = ReadBack();
  auto at = [&picture](int x, int y) {
    const unsigned char* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
    return static_cast<u32>(p[0]) | p[1] << 8 | p[2] << 16;
  };
  // The quad spans x 20 .. 52 and y 50 down to 18; samples in the outer
  // quarter of each texel see that texel alone whatever the filter.
  EXPECT_EQ(at(24, 46), 0xFF0000u);  // top left: blue
  EXPECT_EQ(at(48, 46), 0xFFFFFFu);  // top right: white
  EXPECT_EQ(at(24, 22), 0x0000FFu);  // bottom left: red
  EXPECT_EQ(at(48, 22), 0x00FF00u);  // bottom right: green
  // Nothing above the origin, left of it, or past the picture.
  EXPECT_EQ(at(24, 54), 0u);
  EXPECT_EQ(at(16, 46), 0u);
  EXPECT_EQ(at(56, 22), 0u);
  EXPECT_EQ(at(24, 14), 0u);
}

}  // namespace

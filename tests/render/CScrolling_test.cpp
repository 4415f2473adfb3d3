// The scrolling layer's quad: 256 units per pixel of the picture, hanging
// below the origin, the whole picture once; Init's data block; no quad and
// no drawing without a texture.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/CScrolling.h"
#include "engine/render/RTexture.h"

namespace {

TEST(CScrolling, QuadCoversTheWholePictureOnceBelowTheOrigin) {
  struct Case {
    s32 width, height;
    f32 x, y;
  } cases[] = {{64, 32, 16384.0f, 8192.0f}, {1, 1, 256.0f, 256.0f}, {640, 480, 163840.0f, 122880.0f}};
  for (const Case& c : cases) {
    RTexture texture(c.width, c.height, 32);
    CScrolling layer;
    layer.Init(&texture, 0, 0, 0);
    ScrollingQuad quad;
    ASSERT_TRUE(layer.GetQuad(quad));
    // Corners in drawing order: top-left, top-right, bottom-right, bottom-left;
    // v = 1024 is the picture's top row.
    const s32 uv[4][2] = {{0, 1024}, {1024, 1024}, {1024, 0}, {0, 0}};
    const f32 position[4][3] = {{0, 0, 0}, {c.x, 0, 0}, {c.x, -c.y, 0}, {0, -c.y, 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad.uv[i][0], uv[i][0]) << c.width << "x" << c.height << " corner " << i;
      EXPECT_EQ(quad.uv[i][1], uv[i][1]) << c.width << "x" << c.height << " corner " << i;
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(quad.position[i][k], position[i][k]) << c.width << "x" << c.height << " corner " << i;
    }
  }
}

TEST(CScrolling, InitClearsTheDataBlockAndKeepsSizeAndTexture) {
  RTexture texture(48, 20, 8);
  CScrolling layer;
  std::memset(layer.DataSource, 0xAB, sizeof(layer.DataSource));
  layer.Init(&texture, 7, 8, 9);  // the further arguments change nothing
  for (u32 i = 0; i < CScrolling::DATA_WORDS; ++i) {
    const u16 expected = i == 11 ? 48 : i == 12 ? 20 : 0;
    EXPECT_EQ(layer.DataSource[i], expected) << i;
  }
  EXPECT_EQ(layer.GetTexture(), &texture);
  // The size is the one taken at Init, whatever the texture shows later.
  texture.SetWidth(99);
  ScrollingQuad quad;
  ASSERT_TRUE(layer.GetQuad(quad));
  EXPECT_EQ(quad.position[1][0], 48.0f * 256.0f);
}

TEST(CScrolling, WithoutATextureThereIsNoQuadAndDrawDoesNothing) {
  CScrolling fresh;
  ScrollingQuad quad = {};
  quad.uv[0][0] = 77;
  EXPECT_FALSE(fresh.GetQuad(quad));
  EXPECT_EQ(quad.uv[0][0], 77);
  fresh.Draw();  // no GL context here: drawing anything would fail

  CScrolling cleared;
  cleared.Init(nullptr, 0, 0, 0);
  EXPECT_EQ(cleared.GetImageWidth(), 0);
  EXPECT_EQ(cleared.GetImageHeight(), 0);
  EXPECT_FALSE(cleared.GetQuad(quad));
  cleared.Draw();
}

}  // namespace

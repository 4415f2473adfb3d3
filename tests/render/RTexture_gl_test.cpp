// Texture upload under a display: RGBA, palettised (every colour key) and
// odd-size pictures, mip chains, partial updates, binding with the UV scale
// and scrolling.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"

namespace {

class RTextureUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    BlueRoses::Init(0, 64);
  }
  void TearDown() override { BlueRoses::Shutdown(); }

  // Level `level` of the bound texture as RGBA bytes.
  static std::vector<u8> ReadLevel(u32 id, int level, int* w = nullptr, int* h = nullptr) {
    // The texture must be bound because the level queries and glGetTexImage act on the bound
    // texture. It stays bound on return, and the callers read texture parameters afterwards
    // without binding it again.
    glBindTexture(GL_TEXTURE_2D, id);
    GLint width = 0, height = 0;
    // A level that was never defined reports width and height 0, so the returned vector is empty.
    // The mip test relies on this when it checks that level 1 is absent.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    if (w) *w = width;
    if (h) *h = height;
    // The buffer is filled with 0xEE so that bytes GL did not write stand out instead of passing
    // for zeros.
    std::vector<u8> texels(size_t(width) * height * 4, 0xEE);
    // A pack alignment of 1 keeps rows tightly packed, so the data written matches the width *
    // height * 4 buffer exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }

  // Copies the colours into a malloc'd block of 4 bytes per entry. The block is passed straight to
  // SetImagePalette, and the test never frees it.
  static u32* Palette(std::initializer_list<u32> colours) {
    u32* block = static_cast<u32*>(std::malloc(colours.size() * 4));
    std::memcpy(block, colours.begin(), colours.size() * 4);
    return block;
  }

  GlWindow window;
};

TEST_F(RTextureUploadTest, RGBAPicturesUploadAsTheyAre) {
  RTexture texture(3, 2, 32);  // odd width
  std::vector<u8> pixels(3 * 2 * 4);
  // i * 7 + 1 gives each of the 24 bytes its own value (1, 8, 15, ... up to 162), so any swap,
  // reorder or dropped channel changes the comparison.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u8(i * 7 + 1);
  texture.SetPixels(pixels.data());
  u32 id = texture.CreateGLTexture(false);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture.GetGLTexture(), id);
  // A second call returns the stored id instead of creating a new texture.
  EXPECT_EQ(texture.CreateGLTexture(false), id);  // made once
  int w = 0, h = 0;
  EXPECT_EQ(ReadLevel(id, 0, &w, &h), pixels);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  GLint filter = 0, wrap = 0;
  // These queries read the texture that ReadLevel left bound.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(filter, GL_NEAREST);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

  // A partial update of level 0.
  const u8 red[4] = {255, 0, 0, 255};
  // A 1 x 1 update. The checks below expect only the first texel of level 0 to change, and the
  // other 20 bytes to still match the original pixels.
  texture.Upload(red, 1, 1);
  std::vector<u8> after = ReadLevel(id, 0);
  EXPECT_EQ(std::vector<u8>(after.begin(), after.begin() + 4), std::vector<u8>(red, red + 4));
  EXPECT_EQ(std::vector<u8>(after.begin() + 4, after.end()),
            std::vector<u8>(pixels.begin() + 4, pixels.end()));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RTextureUploadTest, PalettisedPicturesAreExpandedWithTheColourKey) {
  // Indices 0, 1, 16, 2 and 200 (beyond the palette of 17 entries).
  const u8 indices[5] = {0, 1, 16, 2, 200};
  // Each case pairs a flag word with whether index 0 and index 16 are expected to come out fully
  // transparent.
  struct Case {
    u32 flags;
    bool zeroClear, sixteenClear;
  };
  const Case cases[] = {{0, true, false},                 // index 0 transparent
                        {TEXTURE_KEY_NONE, false, false},  // nothing transparent
                        {TEXTURE_KEY_NIBBLE, true, true}};  // low four bits 0
  for (const Case& c : cases) {
    RTexture texture(5, 1, 8);
    texture.SetFlags(c.flags);
    u32* palette = static_cast<u32*>(std::malloc(17 * 4));
    // Entry i holds red i * 10, green i * 10 + 1, blue 0 and alpha 255 in the byte order GL reads
    // back. For example, entry 16 becomes {160, 161, 0, 255} and entry 0 becomes {0, 1, 0, 255}.
    for (u32 i = 0; i < 17; ++i) palette[i] = 0xFF000000u | (i * 10) | ((i * 10 + 1) << 8);
    // A fresh 17-entry palette is made in every loop pass, so no case sees a palette left over
    // from the previous one.
    texture.SetImagePalette(palette, 17, 32);
    texture.SetPixels(indices);
    u32 id = texture.CreateGLTexture(false);
    ASSERT_NE(id, 0u);
    std::vector<u8> t = ReadLevel(id, 0);
    // A 5 x 1 picture expands to 5 RGBA texels, which is 20 bytes.
    ASSERT_EQ(t.size(), 20u) << c.flags;
    auto texel = [&](int i) { return std::vector<u8>(t.begin() + i * 4, t.begin() + i * 4 + 4); };
    const std::vector<u8> clear = {0, 0, 0, 0};
    EXPECT_EQ(texel(0), c.zeroClear ? clear : std::vector<u8>({0, 1, 0, 255})) << c.flags;
    EXPECT_EQ(texel(1), std::vector<u8>({10, 11, 0, 255})) << c.flags;
    EXPECT_EQ(texel(2), c.sixteenClear ? clear : std::vector<u8>({160, 161, 0, 255})) << c.flags;
    EXPECT_EQ(texel(3), std::vector<u8>({20, 21, 0, 255})) << c.flags;
    // An index beyond the palette is never read: transparent.
    EXPECT_EQ(texel(4), clear) << c.flags;
  }
}

TEST_F(RTextureUploadTest, PackedIndicesOfOddWidthAreReadPerRow) {
  // 4-bit, 5 pixels a row: 3 bytes a row, the last nibble unused.
  RTexture texture(5, 2, 4);
  texture.SetFlags(TEXTURE_KEY_NONE);
  texture.SetImagePalette(Palette({0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0xFF808080}),
                          6, 32);
  // Each byte holds two indices with the high nibble first: 0x12 gives 1 then 2. Five pixels need
  // three bytes, so the low nibble of the third byte of each row is padding.
  const u8 rows[6] = {0x12, 0x34, 0x5F,   // bottom row: 1 2 3 4 5
                      0x54, 0x32, 0x1F};  // top row:    5 4 3 2 1
  // Two rows of three bytes: rows are rounded up to whole bytes and not packed across the row
  // edge.
  ASSERT_EQ(texture.GetImage()->GetFrameDataSize(), 6u);  // whole rows
  texture.SetPixels(rows);
  u32 id = texture.CreateGLTexture(false);
  std::vector<u8> t = ReadLevel(id, 0);
  ASSERT_EQ(t.size(), 40u);
  // These are the red channels of the palette colours, in the order the pixel indices appear.
  // Index 1 (0xFF0000FF) gives 255, indices 2 and 3 give 0, index 4 (white) gives 255, and index 5
  // (grey) gives 128. The bottom row 1 2 3 4 5 then gives 255 0 0 255 128, and the top row gives
  // the reverse.
  const u8 expectRed[10] = {255, 0, 0, 255, 128, 128, 255, 0, 0, 255};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t[size_t(i) * 4], expectRed[i]) << i;
  EXPECT_EQ(t[3 * 4 + 1], 255);  // pixel 3 of the bottom row (index 4): white
  EXPECT_EQ(t[6 * 4 + 1], 255);  // pixel 1 of the top row (index 4): white
  EXPECT_EQ(t[5 * 4 + 1], 128);  // pixel 0 of the top row (index 5): grey

  // 1-bit without a palette: a black and white ramp.
  RTexture mask(9, 1, 1);
  // The bits are read most significant first: 0xA5 is 10100101 for pixels 0 to 7, and the top bit
  // of 0x80 gives pixel 8. The last seven bits of the second byte are unused.
  const u8 maskBits[2] = {0xA5, 0x80};
  mask.SetPixels(maskBits);
  id = mask.CreateGLTexture(false);
  t = ReadLevel(id, 0);
  const u8 bits[9] = {1, 0, 1, 0, 0, 1, 0, 1, 1};
  // A set bit reads back as 255 in the red channel, and a clear bit as 0.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t[size_t(i) * 4], bits[i] ? 255 : 0) << i;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RTextureUploadTest, MipChainsUploadEveryLevelWhenMipmapped) {
  // 5 x 3 with four levels: 5x3, 3x2, 2x1, 1x1.
  RTexture texture(5, 3, 32);
  RImage* image = texture.GetImage();
  // The mip count is set on the picture directly. All levels are stored one after another in the
  // pixel block of frame 0.
  image->mipLevels = 4;
  // The texel counts per level are 5 * 3, 3 * 2, 2 * 1 and 1 * 1, for 24 texels in all.
  const u32 chain = 15 + 6 + 2 + 1;
  RImage::Frame& frame = image->frames[0];
  // The block is grown to hold the whole chain of 24 texels at 4 bytes each.
  frame.pixels = static_cast<u8*>(std::realloc(frame.pixels, chain * 4));
  // Texels [0, 15) get 10, [15, 21) get 20, [21, 23) get 30, and texel 23 gets 40. The first texel
  // of level n therefore reads 10 * (n + 1), which shows which slice each level was taken from.
  for (u32 i = 0; i < chain; ++i) std::memset(frame.pixels + i * 4, int(i < 15 ? 10 : i < 21 ? 20 : i < 23 ? 30 : 40), 4);

  // The copy is taken before any GL texture exists, so that it can be uploaded again later through
  // the renderer.
  RTexture single(texture);
  u32 id = texture.CreateGLTexture(true);
  ASSERT_NE(id, 0u);
  const int sizes[4][2] = {{5, 3}, {3, 2}, {2, 1}, {1, 1}};
  for (int level = 0; level < 4; ++level) {
    int w = 0, h = 0;
    std::vector<u8> t = ReadLevel(id, level, &w, &h);
    EXPECT_EQ(w, sizes[level][0]) << level;
    EXPECT_EQ(h, sizes[level][1]) << level;
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], 10 * (level + 1)) << level;
  }
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);

  // Through the renderer without the mipmap flag: level 0 only, nearest.
  glDeleteTextures(1, &frame.glTexture);
  frame.glTexture = 0;
  BlueRoses::SetFlagBits(BR_MIPMAP, false);
  id = BlueRoses::UploadTexture(&single);
  ASSERT_NE(id, 0u);
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  int w = 0;
  // Level 1 reporting a width of 0 shows that only level 0 was uploaded.
  ReadLevel(id, 1, &w);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RTextureUploadTest, BindingLoadsScaleAndScroll) {
  RTexture texture(4, 4, 32);
  texture.SetFlags(TEXTURE_REPEAT_U | TEXTURE_REPEAT_V);
  std::vector<u8> pixels(64, 200);
  texture.SetPixels(pixels.data());
  // A sized texture gets its scale from the caller (Load sets it otherwise).
  texture.SetUVScale(0.25f, 0.5f);
  // Only the copy gets a scroll, so the original can later be bound without one.
  RTexture copy(texture);
  copy.SetScroll(new TextureScroll{{0, 0}, 2, -3});

  BlueRoses::SetFlagBits(BR_TEXTURING, true);
  BlueRoses::SetFlagBits(BR_WIREFRAME, false);
  // At 1.5 s the scroll offsets are 1.5 * 2 = 3 and 1.5 * -3 = -4.5. The checks below expect these
  // multiplied by the UV scale in the translation of the texture matrix.
  RTimer::gameTime = 1.5f;
  // BindTexture returns 1 when it binds a texture and 0 when drawing stays untextured.
  ASSERT_EQ(BlueRoses::BindTexture(&copy), 1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
  EXPECT_EQ(wrap, GL_REPEAT);
  GLfloat m[16];
  // The matrix is column-major: m[0] and m[5] hold the U and V scale, m[10] the z scale (here 0),
  // and m[12] and m[13] the translation.
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0], 0.25f);
  EXPECT_FLOAT_EQ(m[5], 0.5f);
  EXPECT_FLOAT_EQ(m[10], 0.0f);
  EXPECT_FLOAT_EQ(m[12], 0.25f * 3.0f);  // 1.5 s x 2, scaled
  EXPECT_FLOAT_EQ(m[13], 0.5f * -4.5f);  // 1.5 s x -3, scaled
  GLint mode = 0;
  // Binding loads the texture matrix but must leave GL in modelview mode for the drawing that
  // follows.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // Untextured drawing: null, wireframe or texturing off.
  EXPECT_EQ(BlueRoses::BindTexture(nullptr), 0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  BlueRoses::SetFlagBits(BR_WIREFRAME, true);
  EXPECT_EQ(BlueRoses::BindTexture(&texture), 0);
  BlueRoses::SetFlagBits((BR_WIREFRAME | BR_TEXTURING), false);
  EXPECT_EQ(BlueRoses::BindTexture(&texture), 0);
  BlueRoses::SetFlagBits(BR_TEXTURING, true);
  // gameTime is global, so it is reset to keep other tests from seeing 1.5 s.
  RTimer::gameTime = 0.0f;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

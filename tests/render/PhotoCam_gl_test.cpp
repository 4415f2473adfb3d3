// The camera's frame uploaded into real GL textures through the uploader the
// host installs: a texture of the frame's size takes it as it is, a larger
// canvas takes it in its lower left corner, and a menu texture smaller than
// 320 x 240 gets the whole frame resampled into its picture.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/device/PhotoCam.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"

namespace {

constexpr s32 kW = PhotoCam::kWidth, kH = PhotoCam::kHeight;
const std::string kAstronaut = std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp";

// The engine loader's picture of the BMP (RGBA, bottom row first), mirrored.
std::vector<u8> ExpectedFrame() {
  std::vector<u8> file;
  if (FILE* f = std::fopen(kAstronaut.c_str(), "rb")) {
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
  }
  RImage image;
  if (file.empty() || !image.DecodeBMP(file.data(), u32(file.size()), "astronaut", true, IMAGE_KEY_NONE) ||
      image.width != kW || image.height != kH || image.bpp != 32)
    return {};
  const u8* p = image.GetFramePixels(0);
  std::vector<u8> out(size_t(kW) * kH * 4);
  for (s32 y = 0; y < kH; ++y)
    for (s32 x = 0; x < kW; ++x)
      std::memcpy(&out[(size_t(y) * kW + kW - 1 - x) * 4], &p[(size_t(y) * kW + x) * 4], 4);
  return out;
}

std::vector<u8> ReadLevel0(u32 id, int* w, int* h) {
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
  std::vector<u8> texels(size_t(*w) * *h * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

class PhotoCamGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    BlueRoses::Init(0, 64);
    PhotoCam::SetSource(kAstronaut.c_str());
  }
  void TearDown() override {
    PhotoCam::SetSource(nullptr);
    BlueRoses::Shutdown();
  }
  GlWindow window;
};

TEST_F(PhotoCamGlTest, TheFrameFillsTexturesOfAnySize) {
  const std::vector<u8> frame = ExpectedFrame();
  ASSERT_EQ(frame.size(), size_t(kW) * kH * 4);
  struct Case {
    s32 canvasW, canvasH;    // the GL texture
    s32 pictureW, pictureH;  // the part of it the texture shows
    s32 filledW, filledH;    // what the frame covers, from the lower left
  };
  const Case cases[] = {
      {kW, kH, kW, kH, kW, kH},      // the frame's size: as it is
      {512, 256, 320, 240, kW, kH},  // a larger canvas: lower left corner
      {128, 64, 128, 64, 128, 64},   // a small menu texture: resampled
      {256, 256, 200, 150, 200, 150} // a picture on a canvas too small for the frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.canvasW << "x" << c.canvasH << " showing " << c.pictureW << "x"
                                    << c.pictureH);
    RTexture texture(c.canvasW, c.canvasH, 32);
    std::vector<u8> before(size_t(c.canvasW) * c.canvasH * 4, 0xEE);
    texture.SetPixels(before.data());
    texture.SetWidth(u16(c.pictureW));
    texture.SetHeight(u16(c.pictureH));
    const u32 id = texture.CreateGLTexture(false);
    ASSERT_NE(id, 0u);

    PhotoCam cam;
    cam.Init(PhotoCamParams());
    ASSERT_TRUE(cam.CaptureOnce());
    cam.SetTexture(&texture);
    cam.UpdateTexture();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    int w = 0, h = 0;
    const std::vector<u8> got = ReadLevel0(id, &w, &h);
    ASSERT_EQ(w, c.canvasW);
    ASSERT_EQ(h, c.canvasH);
    int wrong = 0;
    for (s32 y = 0; y < c.canvasH && wrong < 5; ++y)
      for (s32 x = 0; x < c.canvasW && wrong < 5; ++x) {
        const u8* texel = &got[(size_t(y) * c.canvasW + x) * 4];
        const u8* want = before.data();  // untouched outside the filled area
        if (x < c.filledW && y < c.filledH) {
          const s32 sx = x * kW / c.filledW, sy = y * kH / c.filledH;
          want = &frame[(size_t(sy) * kW + sx) * 4];
        }
        if (std::memcmp(texel, want, 4) != 0) {
          ++wrong;
          ADD_FAILURE() << "texel " << x << "," << y;
        }
      }
  }
}

}  // namespace

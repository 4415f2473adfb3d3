// Textures without a display: loading through the image list with the
// power-of-two canvas, the size limit and the UV scale; sharing and release
// of the picture; frame animation; the hit mask; palette and frame copies.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Hash.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "tests/render/TextureFiles.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

class RTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root points at the folder holding the pictures written below. It is reset in
    // TearDown before the size limit is restored.
    dataRoot.emplace(files.Name(""));
    // Red holds x and green holds y, so any read-back pixel shows which source pixel it came from.
    // The padding and shrink tests depend on this.
    auto gradient = [](int x, int y) { return 0xFF000000u | uint32_t(x) | (uint32_t(y) << 8); };
    files.WriteTGA("photo", 100, 60, gradient);
    files.WriteTGA("square", 64, 64, gradient);
    files.WriteTGA("odd", 5, 3, gradient);
    for (int i = 1; i <= 3; ++i)
      files.WriteTGA("anim_0" + std::to_string(i), 8, 8, [i](int, int) { return 0xFF000000u | i; });
    // A 1-bit picture with the odd columns set, used by the hit-mask test.
    files.WriteBMP("p_mask", 100, 60, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return x & 1; });
    // Three identical pictures under separate names. Each test then loads its own image-list
    // entry, and the flags of one load cannot reach another through sharing.
    for (const char* name : {"b_keyed", "b_opaque", "p_indices"})
      files.WriteBMP(name, 4, 2, 8, {0x0000FF, 0x00FF00, 0xFF0000}, [](int x, int) { return x % 3; });
    savedLimit = BlueRoses::GetMaxTextureSize();
    // The limit is cleared for every test. The test that needs a limit sets its own.
    BlueRoses::SetMaxTextureSize(0);
  }
  void TearDown() override {
    dataRoot.reset();
    BlueRoses::SetMaxTextureSize(savedLimit);
  }
  TextureFiles files;
  std::optional<DataRootScope> dataRoot;
  u16 savedLimit = 0;
};

TEST_F(RTextureTest, CanvasAndUVScaleFollowThePicture) {
  struct Case {
    const char* name;
    u32 flags;
    int canvasW, canvasH;
    float u, v;
  };
  // Without pixel units, the scale is the picture size over 1024 times the canvas size. For the
  // square, 64 / (1024 * 64) gives 1/1024. With pixel units, it is one over the canvas size: 1/128
  // for the 100-wide photo padded to a 128 canvas.
  const Case cases[] = {
      {"photo", TEXTURE_PIXEL_UNITS, 128, 64, 1.0f / 128, 1.0f / 64},
      {"photo", 0, 128, 64, 100.0f / (1024 * 128), 60.0f / (1024 * 64)},
      {"square", 0, 64, 64, 1.0f / 1024, 1.0f / 1024},
      {"square", TEXTURE_PIXEL_UNITS, 64, 64, 1.0f / 64, 1.0f / 64},
      {"odd", TEXTURE_PIXEL_UNITS, 8, 4, 1.0f / 8, 1.0f / 4},
      // A 1-bit mask keeps its canvas.
      {"p_mask", TEXTURE_PIXEL_UNITS, 100, 60, 1.0f / 100, 1.0f / 60},
  };
  for (const Case& c : cases) {
    RTexture texture;
    texture.SetFlags(c.flags);
    ASSERT_TRUE(texture.Load(c.name)) << c.name;
    RImage* image = texture.GetImage();
    EXPECT_EQ(image->GetCanvasWidth(), c.canvasW) << c.name;
    EXPECT_EQ(image->GetCanvasHeight(), c.canvasH) << c.name;
    EXPECT_FLOAT_EQ(texture.GetUScale(), c.u) << c.name << " " << c.flags;
    EXPECT_FLOAT_EQ(texture.GetVScale(), c.v) << c.name << " " << c.flags;
  }
  RTexture square;
  ASSERT_TRUE(square.Load("square"));
  // The result follows the picture, not the canvas: the photo's canvas is 128 x 64, yet the photo
  // reports false because it is 100 x 60.
  EXPECT_TRUE(square.IsPowerOfTwo());
  RTexture photo;
  ASSERT_TRUE(photo.Load("photo"));
  EXPECT_FALSE(photo.IsPowerOfTwo());
}

TEST_F(RTextureTest, PaddedPictureKeepsItsPixelsInTheCanvas) {
  RTexture texture;
  ASSERT_TRUE(texture.Load("odd"));
  RImage* image = texture.GetImage();
  ASSERT_EQ(image->GetBpp(), 32);
  const u8* pixels = image->GetFramePixels(0);
  ASSERT_NE(pixels, nullptr);
  // Bottom-up rows of the canvas: pixel (4, 2) of the picture.
  const u8* p = pixels + (2 * 8 + 4) * 4;
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[3], 255);
}

TEST_F(RTextureTest, PalettisedPicturesLoadWithTheTextureColourKey) {
  RTexture keyed;
  ASSERT_TRUE(keyed.Load("b_keyed"));
  // The 8-bit file is expanded to 32 bits on load because the picture is not kept palettised.
  ASSERT_EQ(keyed.GetBitsPerPixel(), 32);  // expanded on load
  const u8* p = keyed.GetImage()->GetFramePixels(0);
  // Bytes 0 to 3 are pixel 0 (index 0) and bytes 4 to 7 are pixel 1 (index 1).
  EXPECT_EQ(p[3], 0);    // index 0: transparent
  EXPECT_EQ(p[4], 0);    // index 1: green
  EXPECT_EQ(p[5], 255);
  EXPECT_EQ(p[7], 255);

  RTexture opaque;
  opaque.SetFlags(TEXTURE_KEY_NONE);
  ASSERT_TRUE(opaque.Load("b_opaque"));
  ASSERT_EQ(opaque.GetBitsPerPixel(), 32);
  EXPECT_EQ(opaque.GetImage()->GetFramePixels(0)[0], 255);  // index 0: red, kept
  EXPECT_EQ(opaque.GetImage()->GetFramePixels(0)[3], 255);

  // A second use of the same picture shares it, whatever the texture's flags.
  RTexture again;
  again.SetFlags(TEXTURE_KEY_NIBBLE);
  ASSERT_TRUE(again.Load("b_keyed"));
  // The second load reuses the first picture even though its nibble flag differs, so the reference
  // count rises to 2.
  EXPECT_EQ(again.GetImage(), keyed.GetImage());
  EXPECT_EQ(keyed.GetImage()->refCount, 2);

  // Pictures named to stay palettised keep their indices.
  RTexture indices;
  ASSERT_TRUE(indices.Load("p_indices"));
  EXPECT_EQ(indices.GetBitsPerPixel(), 8);
  // Only a lower bound of 3 is checked for the palette count.
  EXPECT_EQ(indices.GetPaletteCount() >= 3, true);
}

TEST_F(RTextureTest, LargePicturesShrinkToTheGLLimit) {
  // With a limit of 64, the 100 x 60 photo is halved in width to 50 and keeps its height. Its
  // canvas becomes 64 x 64.
  BlueRoses::SetMaxTextureSize(64);
  RTexture texture;
  texture.SetFlags(TEXTURE_PIXEL_UNITS);
  ASSERT_TRUE(texture.Load("photo"));
  RImage* image = texture.GetImage();
  EXPECT_EQ(image->GetCanvasWidth(), 64);
  EXPECT_EQ(image->GetCanvasHeight(), 64);
  EXPECT_EQ(image->GetWidth(), 50);
  EXPECT_EQ(image->GetHeight(), 60);
  // Coordinates in pixels of the original picture still address all of it.
  EXPECT_FLOAT_EQ(texture.GetUScale() * 100, 100.0f / 128);
  EXPECT_FLOAT_EQ(texture.GetVScale() * 60, 60.0f / 64);
  // Pixel (100, 10) of the 128-wide canvas is now (50, 10): red = x of the source.
  const u8* p = image->GetFramePixels(0) + (10 * 64 + 25) * 4;
  EXPECT_EQ(p[0], 50);
  EXPECT_EQ(p[1], 10);
}

TEST_F(RTextureTest, MissingPictureHoldsAnEmptyImageUntilReleased) {
  // Captures the log output of the failed load.
  LogRecorder log;
  {
    RTexture texture;
    EXPECT_FALSE(texture.Load("nothing"));
    // A failed load still leaves the texture holding an empty image with no frames, listed under
    // the name's hash.
    ASSERT_NE(texture.GetImage(), nullptr);
    EXPECT_EQ(texture.GetFrameCount(), 0);
    EXPECT_NE(GetImageList().Find(Hash("nothing")), nullptr);
  }
  // When the texture is destroyed at the end of the block, its release removes the empty entry
  // from the list.
  EXPECT_EQ(GetImageList().Find(Hash("nothing")), nullptr);
}

TEST_F(RTextureTest, CopiesShareThePictureAndReleaseItOnce) {
  RTexture* first = new RTexture;
  first->SetFlags(TEXTURE_REPEAT_U | TEXTURE_PIXEL_UNITS);
  auto* scroll = new TextureScroll{{0, 0}, 3, -2};
  first->SetScroll(scroll);
  ASSERT_TRUE(first->Load("square"));
  first->SetCurrentFrame(0);
  RImage* image = first->GetImage();
  EXPECT_EQ(image->refCount, 1);

  RTexture* copy = new RTexture(*first);
  EXPECT_EQ(copy->GetImage(), image);
  EXPECT_EQ(image->refCount, 2);
  EXPECT_EQ(copy->GetFlags(), first->GetFlags());
  EXPECT_FLOAT_EQ(copy->GetUScale(), first->GetUScale());
  ASSERT_NE(copy->GetScroll(), nullptr);
  // The copy gets its own scroll object with the same speeds, not the original's pointer.
  EXPECT_NE(copy->GetScroll(), scroll);
  EXPECT_EQ(copy->GetScroll()->speedU, 3);
  EXPECT_EQ(copy->GetScroll()->speedV, -2);

  // Deleting one holder only lowers the count. The entry leaves the list when the last holder
  // goes.
  delete first;
  EXPECT_EQ(GetImageList().Find(Hash("square")), image);
  EXPECT_EQ(image->refCount, 1);
  delete copy;
  EXPECT_EQ(GetImageList().Find(Hash("square")), nullptr);
}

TEST_F(RTextureTest, NumberedFramesAnimateWithTheGameClock) {
  RTexture texture;
  // anim_3 loads the numbered files anim_01 to anim_03 as three frames.
  ASSERT_TRUE(texture.Load("anim_3"));
  RImage* image = texture.GetImage();
  ASSERT_EQ(image->GetFrameCount(), 3);
  image->frames[0].delay = 100;
  image->frames[1].delay = 200;
  image->frames[2].delay = 100;
  struct Case {
    double seconds;
    int frame;
  };
  // The delays of 100, 200 and 100 ms make a 400 ms cycle. At 100 ms the texture is still on frame
  // 0. 420 ms wraps to 20 ms, giving frame 0. 799 ms is 399 ms into the cycle, giving frame 2.
  // 4150 ms wraps to 150 ms, giving frame 1.
  const Case cases[] = {{0.05, 0}, {0.09, 0}, {0.1, 0},  {0.15, 1}, {0.25, 1},
                        {0.35, 2}, {0.42, 0}, {0.799, 2}, {4.15, 1}};
  for (const Case& c : cases) {
    texture.UpdateFrameAt(c.seconds);
    EXPECT_EQ(texture.GetCurrentFrame(), c.frame) << c.seconds;
  }

  texture.SetFrameRate(30.0f);
  // 1000 / 30 = 33.3 ms, stored as 33.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image->frames[i].delay, 33);
  // The fixed-point rate has 256 per frame a second, so 8 * 256 means 8 frames a second, which is
  // 125 ms.
  texture.SetFrameRateFixed(8 * 256);  // 8 frames a second: 125 ms
  EXPECT_EQ(image->frames[2].delay, 125);
  texture.SetFrameRate(0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image->frames[i].delay, 0);
  // With every delay at 0, updating leaves the current frame where it was set.
  texture.SetCurrentFrame(1);
  texture.UpdateFrameAt(0.35);
  EXPECT_EQ(texture.GetCurrentFrame(), 1);
}

TEST_F(RTextureTest, HitMaskReadsTheMaskBits) {
  RTexture texture;
  ASSERT_TRUE(texture.Load("p_mask"));
  ASSERT_EQ(texture.GetBitsPerPixel(), 1);
  RMatrix placement;
  placement.Identity();
  const s16 hotspot[2] = {0, 0};
  // Centred: point (x, y) reads picture pixel (x + 50, y + 30); odd columns are set.
  struct Case {
    s32 x, y, hit;
  };
  // With the 100 x 60 mask centred, x = -49 reads column 1 (odd, a hit) and -50 reads column 0. x
  // = 50 reads column 100, and y = 30 or -31 falls on row 60 or -1, all outside the picture. (49,
  // 29) reads column 99 of row 59, which is a hit.
  const Case cases[] = {{-49, 0, 1}, {-50, 0, 0}, {1, -30, 1}, {49, 29, 1},
                        {50, 0, 0},  {0, 30, 0},  {-51, 0, 0}, {-49, -31, 0}};
  for (const Case& c : cases) {
    const s32 point[2] = {c.x, c.y};
    EXPECT_EQ(texture.HitTestMask(point, placement, hotspot), c.hit) << c.x << "," << c.y;
  }
  // Moved right by 10 pixels: the same picture pixel is 10 further right.
  placement.SetTranslation(10.0f, 0.0f, 0.0f);
  const s32 moved[2] = {-39, 0};
  // Less the 10-pixel translation, -39 reads as -49, which is column 1 and a hit. -40 reads as
  // -50, column 0.
  EXPECT_EQ(texture.HitTestMask(moved, placement, hotspot), 1);
  const s32 even[2] = {-40, 0};
  EXPECT_EQ(texture.HitTestMask(even, placement, hotspot), 0);

  // A picture that is not a mask never hits.
  RTexture photo;
  ASSERT_TRUE(photo.Load("photo"));
  placement.Identity();
  const s32 centre[2] = {0, 0};
  EXPECT_EQ(photo.HitTestMask(centre, placement, hotspot), 0);
}

TEST_F(RTextureTest, LoadingIconOnlyWhileEnabled) {
  const u32 savedFlags = BlueRoses::GetFlags();
  BlueRoses::SetFlagBits(BR_LOADING_ICON, false);
  // While the flag is off, InitLoadingIcon reports success without creating an icon.
  EXPECT_TRUE(BlueRoses::InitLoadingIcon("square"));
  EXPECT_EQ(BlueRoses::GetLoadingIcon(), nullptr);

  BlueRoses::SetFlagBits(BR_LOADING_ICON, true);
  ASSERT_TRUE(BlueRoses::InitLoadingIcon("square"));
  ASSERT_NE(BlueRoses::GetLoadingIcon(), nullptr);
  EXPECT_TRUE(BlueRoses::GetLoadingIcon()->GetFlags() & TEXTURE_PIXEL_UNITS);
  RTexture* first = BlueRoses::GetLoadingIcon();

  {
    // Records the assertion raised because an icon already exists when InitLoadingIcon is called
    // again.
    AssertRecorder asserts;
    LogRecorder log;
    // A name that cannot be loaded leaves the icon as it was.
    EXPECT_FALSE(BlueRoses::InitLoadingIcon("nothing"));
    EXPECT_EQ(BlueRoses::GetLoadingIcon(), first);
    ASSERT_FALSE(asserts.empty());
    EXPECT_EQ(asserts.last().cond, "loadingIcon==(0)");
    EXPECT_EQ(asserts.last().msg, "Loading icon must be null at this point!");

    // On the handheld platform the icon must be a valid sprite picture.
    const u32 mode = GetPlatformMode();
    // The platform is switched only inside this block. The previous mode is restored before the
    // recorders go out of scope.
    SetPlatform(PLATFORM_DS);
    EXPECT_FALSE(BlueRoses::InitLoadingIcon("photo"));
    EXPECT_TRUE(log.Contains("photo: 100x60x32bit is not valid for OAM"));
    EXPECT_EQ(BlueRoses::GetLoadingIcon(), first);
    SetPlatformMode(mode);
  }
  // The test frees the icon itself and clears the pointer before restoring the flags.
  delete BlueRoses::GetLoadingIcon();
  BlueRoses::SetLoadingIcon(nullptr);
  BlueRoses::SetFlags(savedFlags);
}

TEST(RTextureSized, OwnsAPictureOutsideTheList) {
  RTexture texture(6, 3, 8);
  RImage* image = texture.GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(texture.OwnsImage());
  EXPECT_EQ(image->GetWidth(), 6);
  EXPECT_EQ(image->GetCanvasHeight(), 3);
  EXPECT_EQ(image->GetFrameCount(), 1);
  // 6 x 3 pixels at 8 bits each make 18 bytes per frame.
  EXPECT_EQ(image->GetFrameDataSize(), 18u);
  EXPECT_FALSE(GetImageList().Contains(image));

  // Copies share it; the last one frees it (checked under the sanitizers).
  RTexture* copy = new RTexture(texture);
  EXPECT_EQ(copy->GetImage(), image);
  delete copy;
  // Deleting the copy returns the count to 1, and the picture stays with the original.
  EXPECT_EQ(image->refCount, 1);

  LogRecorder log;
  // A zero width yields no image. The failure is only logged.
  RTexture bad(0, 4, 32);
  EXPECT_EQ(bad.GetImage(), nullptr);
  EXPECT_TRUE(log.Contains("RTexture: cannot make a 0x4x32bit texture"));
}

TEST(RTextureSized, PaletteAndFrameCopies) {
  LogRecorder log;
  RTexture target(4, 2, 8);
  const u32 colours[3] = {0x11223344, 0x55667788, 0x99AABBCC};
  EXPECT_FALSE(target.SetPalette(colours, 3));
  EXPECT_TRUE(log.Contains("Destination textures has no palette. Cannot set palette."));

  u32* palette = static_cast<u32*>(std::calloc(2, 4));
  target.SetImagePalette(palette, 2, 32);
  log.clear();
  EXPECT_FALSE(target.SetPalette(colours, 3));
  EXPECT_TRUE(log.Contains("Destination palette is too small. Cannot set palette."));
  EXPECT_EQ(palette[0], 0u);
  // A count that fits the two-entry palette is copied into the caller's block.
  EXPECT_TRUE(target.SetPalette(colours, 2));
  EXPECT_EQ(palette[1], 0x55667788u);

  const u8 indices[8] = {0, 1, 1, 0, 1, 1, 0, 0};
  target.SetPixels(indices);
  RTexture source(4, 2, 8);
  const u8 other[8] = {1, 1, 1, 1, 0, 0, 0, 0};
  source.SetPixels(other);
  // Copy replaces the target's frame pixels with the source's pixels, which have the same 4 x 2
  // size.
  EXPECT_TRUE(target.Copy(source));
  EXPECT_EQ(target.GetImage()->GetFramePixels(0)[0], 1);
  EXPECT_EQ(target.GetImage()->GetFramePixels(0)[4], 0);

  RTexture wrongSize(4, 3, 8);
  log.clear();
  // A different height is rejected, and the target's pixels stay as they were.
  EXPECT_FALSE(target.Copy(wrongSize));
  EXPECT_TRUE(log.Contains("Cannot copy frame. Sizes are different"));
  EXPECT_EQ(target.GetImage()->GetFramePixels(0)[0], 1);
}

}  // namespace

/*
 * Tests RImage's in-place edits (crop, square rotation, inversion, colour reduction, colour
 * counting, mip chains), its BMP and TGA writers by saving and loading back, and the decoding of a
 * console texture assembled byte by byte. Pictures are built with Make32 and read with Px, both of
 * which count stored rows from the bottom. The ImageSave fixture makes a fresh folder the file
 * layer's root, so the relative names the writers get land there. The console cases damage one
 * field of a good file at a time and expect a refusal naming the file, with no frame kept.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/RImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// Red goes in the low byte and alpha in the top byte, so Rgba(255, 0, 0, 255) is 0xFF0000FF.
u32 Rgba(u8 r, u8 g, u8 b, u8 a) { return (u32)r | ((u32)g << 8) | ((u32)b << 16) | ((u32)a << 24); }

// A 32-bit image whose stored pixel i (bottom-up) is colour(i).
template <class F>
void Make32(RImage& img, u16 w, u16 h, F colour, u8 sourceBits = 32) {
  u8* p = (u8*)std::malloc((size_t)w * h * 4);
  // Pixel i sits at byte i * 4, so i = row * w + x with row counted from the bottom.
  for (u32 i = 0; i < (u32)w * h; ++i) RImage::WriteU32(p + i * 4, colour(i));
  img.AttachPixels(p, w, h, 32);
  // Set after AttachPixels; the Bmp24 test passes 24 here and gets a 24-bit file back from
  // SaveBMP.
  img.sourceBpp = sourceBits;
}

u32 Px(const RImage& img, u32 x, u32 row, s32 frame = 0) {
  // Uses canvasWidth rather than width, so the stride is still right after Crop shrinks the
  // canvas.
  return RImage::ReadU32(img.GetFramePixels(frame) + ((size_t)row * img.canvasWidth + x) * 4);
}

// Files go into a fresh folder that is the file layer's root.
class ImageSave : public ::testing::Test {
 protected:
  TempDir tmp;
  // Members initialise in declaration order, so the folder exists before it becomes the data root.
  DataRootScope dataRoot{tmp.path};
};

}  // namespace

TEST(ImageEdit, CropClampsToTheImageAndKeepsRowsBottomUp) {
  RImage img;
  // Each pixel's value is its own stored index, so the top-right pixel (63, 31) holds 64 * 32 - 1
  // = 2047.
  Make32(img, 64, 32, [](u32 i) { return i; });
  img.Crop(-5, -5, 1000, 1000);
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.height, 32);
  EXPECT_EQ(Px(img, 63, 31), 64u * 32 - 1);

  // Picture rows 2..5 from the top of a 32-high image are stored rows 29..26.
  img.Crop(10, 2, 14, 6);
  // Cropping 10..14 by 2..6 gives 4 x 4, so the right and bottom bounds are exclusive.
  ASSERT_EQ(img.canvasWidth, 4);
  ASSERT_EQ(img.canvasHeight, 4);
  // Picture row 5 from the top of 32 rows is stored row 32 - 1 - 5 = 26, giving 26 * 64 + 10 =
  // 1674.
  EXPECT_EQ(Px(img, 0, 0), 26u * 64 + 10);  // bottom row of the crop
  EXPECT_EQ(Px(img, 3, 3), 29u * 64 + 13);  // top row of the crop
}

TEST(ImageEdit, CropRefusesOtherDepths) {
  LogRecorder log;
  RImage img;
  img.AttachPixels((u8*)std::calloc(64, 1), 8, 8, 8);
  img.Crop(0, 0, 2, 2);
  EXPECT_EQ(img.width, 8);
  EXPECT_TRUE(log.Contains("Crop is only allowed on 32 bit image", 'E'));
}

TEST(ImageEdit, RotateSquareTurnsRowsIntoColumns) {
  RImage img;
  img.AttachPixels((u8*)std::calloc(9, 1), 3, 3, 8);
  const u8 src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The rotation reads from src, not from the image's own pixels, and writes into the image.
  img.RotateSquare(src);
  // Source row 0 becomes column 2, going down the stored rows.
  const u8 want[9] = {7, 4, 1, 8, 5, 2, 9, 6, 3};
  EXPECT_EQ(std::memcmp(img.GetFramePixels(0), want, 9), 0);

  RImage wide;
  wide.AttachPixels((u8*)std::calloc(6, 1), 3, 2, 8);
  LogRecorder log;
  wide.RotateSquare(src);  // not square: left alone
  EXPECT_EQ(wide.GetFramePixels(0)[0], 0);
}

TEST(ImageEdit, InvertFlipsColourKeepsAlpha) {
  RImage img;
  Make32(img, 2, 1, [](u32 i) { return i ? Rgba(10, 20, 30, 40) : Rgba(255, 0, 0, 255); });
  img.Invert();
  // Each colour channel becomes 255 minus itself, e.g. 255 - 10 = 245, while alpha stays as it
  // was.
  EXPECT_EQ(Px(img, 0, 0), Rgba(0, 255, 255, 255));
  EXPECT_EQ(Px(img, 1, 0), Rgba(245, 235, 225, 40));
}

TEST(ImageEdit, InvertOnPaletteKeepsEntryZeroAndGuardsMissingPalette) {
  RImage img;
  Make32(img, 2, 1, [](u32 i) { return i ? Rgba(1, 2, 3, 255) : 0; });
  // Two colours: the zero pixel and (1, 2, 3); ReduceColors returns 1 on success.
  ASSERT_EQ(img.ReduceColors(8), 1);
  img.Invert();
  EXPECT_EQ(img.palette[0], 0u);
  EXPECT_EQ(img.palette[1], Rgba(254, 253, 252, 255));

  AssertRecorder asserts;
  RImage bare;
  // An 8-bit image with no palette: Invert raises exactly one assertion.
  bare.AttachPixels((u8*)std::calloc(4, 1), 2, 2, 8);
  bare.Invert();  // reported, nothing touched
  ASSERT_EQ(asserts.count(), 1u);
}

TEST(ImageEdit, ReduceColorsLimitIncludesLeadingBlack) {
  struct Case {
    u32 distinct;
    int ok;
  } cases[] = {{15, 1}, {16, 0}};
  for (const Case& c : cases) {
    LogRecorder log;
    RImage img;
    // The red channel 10 + i % distinct gives exactly `distinct` colours over the 32 pixels, none
    // of them black.
    Make32(img, 8, 4, [&](u32 i) { return Rgba((u8)(10 + i % c.distinct), 50, 60, 255); });
    EXPECT_EQ(img.ReduceColors(4), c.ok) << c.distinct;
    if (c.ok) {
      EXPECT_EQ(img.bpp, 4);
      EXPECT_EQ(img.paletteCount, 16);
      EXPECT_EQ(img.palette[0], 0u);
      // Indices pack as the loaders do: expanding gives the picture back.
      ASSERT_EQ(img.ExpandPalette(IMAGE_KEY_NONE), 1);
      for (u32 i = 0; i < 32; ++i) EXPECT_EQ(Px(img, i % 8, i / 8), Rgba((u8)(10 + i % c.distinct), 50, 60, 255));
    } else {
      EXPECT_EQ(img.bpp, 32);
      EXPECT_TRUE(log.Contains("too many unique colors", 'E'));
    }
  }
  LogRecorder log;
  RImage pal;
  pal.AttachPixels((u8*)std::calloc(4, 1), 2, 2, 8);
  // An 8-bit picture cannot go down to 4 bits, yet asking for the depth it already has succeeds.
  EXPECT_EQ(pal.ReduceColors(4), 0);
  EXPECT_TRUE(log.Contains("only from 32 bit allowed", 'E'));
  EXPECT_EQ(pal.ReduceColors(8), 1);  // already there
}

TEST(ImageEdit, CountColorsAndMipChain) {
  RImage img;
  Make32(img, 4, 2, [](u32 i) { return i; });
  EXPECT_EQ(img.CountColors(), 8u);
  // The return counts levels below the base, while mipLevels counts the base too; level 1 follows
  // the 8 base pixels at p[8], and level 2 follows it at p[10].
  EXPECT_EQ(img.BuildMipMap(), 2u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(img.mipLevels, 3);
  const u32* p = (const u32*)img.GetFramePixels(0);
  EXPECT_EQ(p[8], 0u);   // level 1: (0,0), (2,0)
  EXPECT_EQ(p[9], 2u);
  EXPECT_EQ(p[10], 0u);  // level 2
}

TEST_F(ImageSave, Bmp32KeepsChannelsAndAlpha) {
  RImage img;
  // sourceBpp stays at the default 32, so the file keeps the alpha channel.
  Make32(img, 3, 2, [](u32 i) { return Rgba((u8)(200 + i), 100, (u8)i, (u8)(128 + i)); });
  ASSERT_EQ(img.SaveBMP("a.bmp", 0), 1);
  RImage back;
  ASSERT_EQ(back.LoadBMP("a.bmp", false, IMAGE_KEY_NONE), 1);
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(back.sourceBpp, 32);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(Px(back, i % 3, i / 3), Px(img, i % 3, i / 3)) << i;
}

TEST_F(ImageSave, Bmp24WritesTransparentAsMagenta) {
  RImage img;
  // Pixel 4, the middle of the 3 x 3, is the zero pixel; the source depth of 24 selects a 24-bit
  // file.
  Make32(img, 3, 3, [](u32 i) { return i == 4 ? 0u : Rgba((u8)(20 * i), 7, 9, 255); }, 24);
  ASSERT_EQ(img.SaveBMP("b.bmp", 0), 1);
  const std::vector<u8> bytes = tmp.Read("b.bmp");
  // A 54-byte header, then three rows of 3 * 3 = 9 bytes, each padded to a multiple of 4: 12.
  ASSERT_EQ(bytes.size(), 54u + 3 * 12);
  EXPECT_EQ(RImage::ReadU16(&bytes[28]), 24);
  // Stored row 1 starts at 54 + 12, and pixel x = 1 starts 3 bytes in, in B, G, R order.
  EXPECT_EQ(bytes[54 + 12 + 3], 255);  // middle pixel: B, G, R = 255, 0, 255
  EXPECT_EQ(bytes[54 + 12 + 4], 0);
  RImage back;
  ASSERT_EQ(back.LoadBMP("b.bmp", false, IMAGE_KEY_NONE), 1);
  // Every pixel must match, including the middle one, so loading turns magenta back into the zero
  // pixel.
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(Px(back, i % 3, i / 3), Px(img, i % 3, i / 3)) << i;
}

TEST_F(ImageSave, BmpPalettisedLoadsBack) {
  RImage img;
  Make32(img, 6, 3, [](u32 i) { return i % 3 ? Rgba((u8)(40 * i), 1, 2, 255) : Rgba(9, 9, 9, 255); });
  ASSERT_EQ(img.ReduceColors(8), 1);
  ASSERT_EQ(img.SaveBMP("p.bmp", 0), 1);
  RImage back;
  ASSERT_EQ(back.LoadBMP("p.bmp", false, IMAGE_KEY_NONE), 1);
  ASSERT_EQ(back.bpp, 8);
  ASSERT_EQ(back.paletteCount, img.paletteCount);
  // 6 * 3 = 18 one-byte indices.
  EXPECT_EQ(std::memcmp(back.GetFramePixels(0), img.GetFramePixels(0), 18), 0);
  // Entry 0 is left out of the comparison here, unlike the TGA case below.
  for (u32 k = 1; k < img.paletteCount; ++k) EXPECT_EQ(back.palette[k], img.palette[k]);
}

TEST_F(ImageSave, TgaTrueColourAndColourMappedLoadBack) {
  RImage img;
  Make32(img, 5, 3, [](u32 i) { return Rgba((u8)(i * 11), (u8)(255 - i), 77, (u8)(100 + i)); });
  ASSERT_EQ(img.SaveTGA("t.tga", 0), 1);
  const std::vector<u8> bytes = tmp.Read("t.tga");
  ASSERT_GE(bytes.size(), 26u);
  // The 18 bytes include the string's terminating zero.
  EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 18], "TRUEVISION-XFILE.", 18), 0);
  RImage back;
  ASSERT_EQ(back.LoadTGA("t.tga", false), 1);
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(Px(back, i % 5, i / 5), Px(img, i % 5, i / 5)) << i;

  RImage mapped;
  // Column 0 has alpha 0, so the palette holds transparent entries that must survive the round
  // trip.
  Make32(mapped, 4, 4, [](u32 i) { return Rgba((u8)(60 * (i % 4)), 30, 200, (u8)(i % 4 ? 255 : 0)); });
  ASSERT_EQ(mapped.ReduceColors(8), 1);
  ASSERT_EQ(mapped.SaveTGA("m.tga", 0), 1);
  RImage mback;
  ASSERT_EQ(mback.LoadTGA("m.tga", false), 1);
  ASSERT_EQ(mback.paletteCount, mapped.paletteCount);
  for (u32 k = 0; k < mapped.paletteCount; ++k) EXPECT_EQ(mback.palette[k], mapped.palette[k]) << k;
  EXPECT_EQ(std::memcmp(mback.GetFramePixels(0), mapped.GetFramePixels(0), 16), 0);
}

TEST_F(ImageSave, TgaMipChainLoadsBackThroughTheDeveloperTag) {
  for (bool palettised : {false, true}) {
    RImage img;
    // 16 x 8 halves down through 8 x 4, 4 x 2, 2 x 1 and 1 x 1: four levels below the base, five
    // in all.
    Make32(img, 16, 8, [](u32 i) { return Rgba((u8)i, (u8)(i / 3 % 5 * 40), 10, 255); });
    if (palettised) {
      ASSERT_EQ(img.ReduceColors(8), 1);
    }
    ASSERT_EQ(img.BuildMipMap(), 4u);
    ASSERT_EQ(img.SaveTGAMipMapped("c.tga"), 1);
    RImage back;
    ASSERT_EQ(back.LoadTGA("c.tga", true), 1);
    ASSERT_EQ(back.mipLevels, 5) << palettised;
    if (palettised) {
      // The loaded chain is compared with the original's bytes, so the palettised original is
      // expanded first, keyed on index 0.
      ASSERT_EQ(img.ExpandPalette(IMAGE_KEY_INDEX0), 1);
    }
    ASSERT_EQ(back.GetFrameDataSize(), img.GetFrameDataSize());
    EXPECT_EQ(std::memcmp(back.GetFramePixels(0), img.GetFramePixels(0), img.GetFrameDataSize()), 0) << palettised;
  }
}

TEST_F(ImageSave, WritersRefuseWhatTheyCannotWrite) {
  LogRecorder log;
  RImage none;
  // An image with no pixels: refused, and no file is created.
  EXPECT_EQ(none.SaveTGA("x.tga", 0), 0);
  EXPECT_TRUE(log.Contains("x.tga: invalid TGA format!", 'E'));
  EXPECT_FALSE(tmp.Exists("x.tga"));

  RImage odd;
  // 5 x 2 at 4 bits; the odd width is what the BMP writer refuses.
  odd.AttachPixels((u8*)std::calloc(16, 1), 5, 2, 4);
  odd.type = 1;
  u32 pal[16] = {};
  odd.palette = (u32*)std::calloc(256, 4);
  std::memcpy(odd.palette, pal, sizeof pal);
  odd.paletteCount = 16;
  EXPECT_EQ(odd.SaveBMP("o.bmp", 0), 0);
  EXPECT_TRUE(log.Contains("bmp 4 bit with pad must have w multiple of 2", 'E'));
  EXPECT_EQ(odd.SaveTGA("o.tga", 0), 0);  // colour-mapped TGA holds 8-bit indices only

  RImage img;
  Make32(img, 2, 2, [](u32) { return 1u; });
  // The image has only frame 0.
  EXPECT_EQ(img.SaveBMP("a.bmp", 3), 0);                // no such frame
  EXPECT_EQ(img.SaveBMP("nofolder/deeper/a.bmp", 0), 0);  // cannot open
}

namespace {

// A console texture: header, then each frame's entry and blocks, then the palette.
std::vector<u8> ConsoleFile(bool withExtra) {
  // Header: width at 0, height at 2, a type at 4, the frame count at 8, a u16 at 10 and the
  // palette offset at 12.
  std::vector<u8> f(16, 0);
  auto u16at = [&](size_t at, u16 v) { RImage::WriteU16(&f[at], v); };
  auto u32at = [&](size_t at, u32 v) { RImage::WriteU32(&f[at], v); };
  u16at(0, 4);
  u16at(2, 2);
  u32at(4, 3);  // 4 bits per pixel
  u16at(8, 1);
  u16at(10, 2);
  f.resize(16 + 12);
  // Frame entry at 16: value, delay, the pixel block offset at 20 and the extra block offset at
  // 24, where 0 means none.
  u16at(16, 0x1234);
  u16at(18, 50);
  u32at(20, 28);
  u32at(24, withExtra ? 32 : 0);
  // 4 x 2 pixels at 4 bits each fill these 4 bytes at offset 28.
  for (u8 b : {0x12, 0x34, 0x56, 0x78}) f.push_back(b);
  if (withExtra)
    for (u8 b : {0xAA, 0xBB}) f.push_back(b);
  // Written after the pixel and extra blocks, so the palette starts where the file ends at this
  // point.
  u32at(12, (u32)f.size());
  // The test reads 0x001F as red 0x1F << 3 = 248 and 0x7C00 as blue 248.
  for (u16 c : {0x001F, 0x7C00}) {
    f.push_back((u8)c);
    f.push_back((u8)(c >> 8));
  }
  return f;
}

}  // namespace

TEST(ConsoleTexture, ReadsFramesExtraAndPalette) {
  const std::vector<u8> f = ConsoleFile(true);
  RImage img;
  ASSERT_EQ(img.DecodeConsoleTexture(f.data(), (u32)f.size(), "t.ctx"), 1);
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.type, 3u);
  EXPECT_EQ(img.bpp, 4);
  EXPECT_EQ(img.paletteBits, 16);
  ASSERT_EQ(img.GetFrameCount(), 1);
  EXPECT_EQ(img.GetFrame(0).value, 0x1234);
  EXPECT_EQ(img.GetFrame(0).delay, 50);
  EXPECT_EQ(img.GetFramePixels(0)[3], 0x78);
  ASSERT_NE(img.GetFrame(0).extra, nullptr);
  EXPECT_EQ(((const u8*)img.GetFrame(0).extra)[1], 0xBB);
  ASSERT_EQ(img.paletteCount, 2);
  EXPECT_EQ(img.palette[0], Rgba(248, 0, 0, 255));  // 5-bit channels widened by shifting
  EXPECT_EQ(img.palette[1], Rgba(0, 0, 248, 255));

  const std::vector<u8> g = ConsoleFile(false);
  ASSERT_EQ(img.DecodeConsoleTexture(g.data(), (u32)g.size(), "u.ctx"), 1);
  EXPECT_EQ(img.GetFrame(0).extra, nullptr);
}

TEST(ConsoleTexture, BadFilesAreRefusedWithTheirName) {
  const std::vector<u8> good = ConsoleFile(true);
  struct Case {
    size_t at;
    u32 value;  // u32 written at `at`, or the size to cut to when at is 0
  } cases[] = {{0, 10}, {0, 30}, {12, 0xFFFF}, {20, 0x7FFFFFF0}, {24, 20}, {0, (u32)good.size() - 1}};
  for (const Case& c : cases) {
    std::vector<u8> f = good;
    if (c.at) RImage::WriteU32(&f[c.at], c.value);
    else f.resize(c.value);
    LogRecorder log;
    RImage img;
    EXPECT_EQ(img.DecodeConsoleTexture(f.data(), (u32)f.size(), "bad.ctx"), 0) << c.at << " " << c.value;
    EXPECT_TRUE(log.Contains("bad.ctx:", 'E'));
    // A refused file leaves no frames behind.
    EXPECT_EQ(img.GetFrameCount(), 0);
  }
  RImage img;
  EXPECT_EQ(img.LoadConsoleTexture("/nonexistent/x.ctx"), 0);
}

// A frame count the file cannot hold is refused from the header alone, before
// any frame is made; frame entries that point back at bytes already read
// (each frame copying the file again) are refused.
TEST(ConsoleTexture, FrameCountAndBlocksAreCheckedAgainstTheFile) {
  std::vector<u8> header(16, 0);
  RImage::WriteU16(&header[0], 4);
  RImage::WriteU16(&header[2], 2);
  RImage::WriteU32(&header[4], 3);
  // 65535 frames cannot fit in 16 bytes; this is refused before any entry is read.
  RImage::WriteU16(&header[8], 65535);
  // Two frames: entry 0 and its pixels, then entry 1 (at the palette) pointing back at the header.
  std::vector<u8> back(16 + 12 + 4 + 12, 0);
  std::memcpy(back.data(), header.data(), 16);
  RImage::WriteU16(&back[8], 2);
  RImage::WriteU32(&back[12], 32);  // palette (no colours) where entry 1 sits
  RImage::WriteU32(&back[16 + 4], 28);
  // Entry 1's pixel block at offset 0 lies before the entry at 32.
  RImage::WriteU32(&back[32 + 4], 0);
  std::vector<u8> one = header;  // one frame: its entry, an empty pixel block
  RImage::WriteU16(&one[8], 1);
  // The header plus one entry is 28 bytes, and the pixel block at 28 is empty at the very end.
  one.resize(28, 0);
  RImage::WriteU32(&one[20], 28);
  struct {
    const std::vector<u8>& data;
    const char* message;  // null: loads
  } cases[] = {
      {header, "c.ctx: console texture of 65535 frames does not fit the file (16 bytes)"},
      {back, "c.ctx: console texture frame block before its entry"},
      {one, nullptr},
  };
  for (const auto& c : cases) {
    LogRecorder log;
    RImage img;
    // Every case uses the same name, so each expected message starts with "c.ctx:".
    const int ok = img.DecodeConsoleTexture(c.data.data(), (u32)c.data.size(), "c.ctx");
    if (c.message) {
      EXPECT_EQ(ok, 0) << c.message;
      EXPECT_TRUE(log.Contains(c.message, 'E')) << c.message;
      EXPECT_EQ(img.GetFrameCount(), 0);
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(img.GetFrameCount(), 1);
    }
  }
}

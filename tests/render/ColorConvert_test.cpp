/*
 * Checks the colour helpers on u32 colours with red in the low byte and alpha in the top byte.
 * They cover HLS on a 0..4096 scale, hue, saturation, brightness and contrast changes, HSV in
 * degrees and percent, nearest palette entry, 15-bit colours and video-range YCbCr. Most checks
 * allow one or two steps of rounding per channel.
 */
#include <gtest/gtest.h>

#include "engine/render/ColorConvert.h"

namespace {

u32 Rgba(u32 r, u32 g, u32 b, u32 a = 255) { return r | (g << 8) | (b << 16) | (a << 24); }

// Hue runs 0..4096 per turn and is truncated: green is 4096/3 = 1365.3 -> 1365 and blue is 8192/3
// = 2730.7 -> 2730. Greys report 2730 with saturation 0. Lightness of grey 128 is 128 x 4096 / 255
// = 2056.03 -> 2056.
TEST(ColorConvert, HlsOfGreyAndPrimaries) {
  struct {
    u32 color;
    u32 h, s, l;
  } cases[] = {
      {Rgba(128, 128, 128), 2730, 0, 2056},  // grey: undefined hue
      {Rgba(0, 0, 0), 2730, 0, 0},
      {Rgba(255, 0, 0), 0, 4096, 2048},
      {Rgba(0, 255, 0), 1365, 4096, 2048},
      {Rgba(0, 0, 255), 2730, 4096, 2048},
      {Rgba(255, 255, 255), 2730, 0, 4096},
  };
  for (const auto& c : cases) {
    u32 h = 0, s = 0, l = 0;
    RGBToHLS(c.color, &h, &s, &l);
    EXPECT_EQ(h, c.h) << std::hex << c.color;
    EXPECT_EQ(s, c.s) << std::hex << c.color;
    EXPECT_EQ(l, c.l) << std::hex << c.color;
  }
}

// Walks an 18 x 16 x 6 grid of colours; each one must come back within 2 per channel and always
// opaque.
TEST(ColorConvert, HlsRoundTripStaysClose) {
  for (u32 r = 0; r < 256; r += 15)
    for (u32 g = 0; g < 256; g += 17)
      for (u32 b = 0; b < 256; b += 51) {
        u32 h, s, l;
        RGBToHLS(Rgba(r, g, b), &h, &s, &l);
        const u32 back = HLSToRGB(h, s, l);
        EXPECT_NEAR((int)(back & 255), (int)r, 2);
        EXPECT_NEAR((int)((back >> 8) & 255), (int)g, 2);
        EXPECT_NEAR((int)((back >> 16) & 255), (int)b, 2);
        EXPECT_EQ(back >> 24, 255u);
      }
}

// A change of 0 keeps the colour and its alpha, 100 drives saturation to 4096, and -100 leaves a
// grey whose lightness stays within 16 of the original.
TEST(ColorConvert, HueSaturationAdjustment) {
  const u32 c = Rgba(200, 100, 50, 77);
  const u32 same = AdjustHueSat(c, 0);
  EXPECT_NEAR((int)(same & 255), 200, 2);
  EXPECT_NEAR((int)((same >> 8) & 255), 100, 2);
  EXPECT_NEAR((int)((same >> 16) & 255), 50, 2);
  EXPECT_EQ(same >> 24, 77u);  // alpha kept
  u32 h, s, l;
  RGBToHLS(AdjustHueSat(c, 100), &h, &s, &l);
  EXPECT_EQ(s, 4096u);
  const u32 grey = AdjustHueSat(c, -100);
  EXPECT_EQ(grey & 255, (grey >> 8) & 255);
  EXPECT_EQ(grey & 255, (grey >> 16) & 255);
  u32 l0;
  // Null pointers skip the hue and saturation outputs.
  RGBToHLS(c, nullptr, nullptr, &l0);
  RGBToHLS(grey, nullptr, nullptr, &l);
  EXPECT_NEAR((int)l, (int)l0, 16);
}

TEST(ColorConvert, BrightnessAndContrast) {
  const u32 c = Rgba(10, 128, 250, 33);
  EXPECT_EQ(AdjustBrightContrast(c, 0, 0), c);
  EXPECT_EQ(AdjustBrightContrast(c, 0, -100), Rgba(128, 128, 128, 33));
  EXPECT_EQ(AdjustBrightContrast(c, 255, 0), Rgba(255, 255, 255, 33));
  EXPECT_EQ(AdjustBrightContrast(c, -255, 0), Rgba(0, 0, 0, 33));
  // Brightness first, then contrast around 128: (10 + 20 - 128) x 2 + 128 = -68 -> 0.
  EXPECT_EQ(AdjustBrightContrast(c, 20, 100), Rgba(0, 168, 255, 33));
  // 4096 is a factor of 1, so 2048 halves each channel (250 -> 125). 8192 doubles it and clamps at
  // 255, and alpha is never scaled.
  EXPECT_EQ(ScaleColor(c, 2048), Rgba(5, 64, 125, 33));
  EXPECT_EQ(ScaleColor(c, 8192), Rgba(20, 255, 255, 33));
  // Brightness is added per channel and clamped: 250 + 10 -> 255 and 10 - 20 -> 0.
  EXPECT_EQ(AddBrightness(c, 10), Rgba(20, 138, 255, 33));
  EXPECT_EQ(AddBrightness(c, -20), Rgba(0, 108, 230, 33));
}

TEST(ColorConvert, HsvBothWays) {
  EXPECT_EQ(HSVToColor(0, 100, 100), Rgba(255, 0, 0));
  EXPECT_EQ(HSVToColor(360, 100, 100), Rgba(255, 0, 0));
  EXPECT_EQ(HSVToColor(120, 100, 100), Rgba(0, 255, 0));
  // Value 50 percent gives 0.5 x 255 = 127.5, which comes out as 128.
  EXPECT_EQ(HSVToColor(240, 100, 50), Rgba(0, 0, 128));
  EXPECT_EQ(HSVToColor(77, -5, 40), Rgba(102, 102, 102));  // saturation below 0 is 0
  f32 h, s, v;
  ColorToHSV(Rgba(0, 0, 255), &h, &s, &v);
  EXPECT_FLOAT_EQ(h, 240.0f);
  EXPECT_FLOAT_EQ(s, 100.0f);
  EXPECT_NEAR(v, 100.0f, 1e-4);
  ColorToHSV(Rgba(90, 90, 90), &h, &s, &v);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  ColorToHSV(Rgba(255, 0, 1), &h, &s, &v);  // just below a full turn
  // The exact hue is 360 - 60/255 = 359.76, and it is reported in whole degrees as 359.
  EXPECT_EQ(h, 359.0f);
}

TEST(ColorConvert, NearestPaletteColour) {
  const u32 pal[4] = {Rgba(0, 0, 0), Rgba(255, 0, 0), Rgba(255, 0, 0, 0), Rgba(0, 0, 250)};
  EXPECT_EQ(NearestColor(Rgba(255, 0, 0, 9), pal, 4), 1);  // first exact match, alpha ignored
  // Blue (0,0,250) is nearer to (10,0,200) than black or red.
  EXPECT_EQ(NearestColor(Rgba(10, 0, 200), pal, 4), 3);
  EXPECT_EQ(NearestColor(Rgba(10, 10, 10), pal, 4), 0);
  EXPECT_EQ(NearestColor(Rgba(10, 10, 10), pal, 0), 0);
}

TEST(ColorConvert, FifteenBitColours) {
  EXPECT_EQ(ColorToRGB555(Rgba(255, 255, 255)), 0x7FFF);
  EXPECT_EQ(ColorToRGB555(Rgba(255, 0, 0)), 0x001F);
  EXPECT_EQ(ColorToRGB555(Rgba(0, 0, 255)), 0x7C00);
  EXPECT_EQ(ColorToRGB555(Rgba(4, 5, 0)), (u16)(0 + (1 << 5)));  // 0.49 -> 0, 0.61 -> 1
  // Converting back shifts each 5-bit channel left by 3 without filling the low bits, so 31
  // becomes 248, not 255.
  EXPECT_EQ(RGB555ToColor(0x7FFF), Rgba(248, 248, 248));
  EXPECT_EQ(RGB555ToColor(0x001F), Rgba(248, 0, 0));
}

TEST(ColorConvert, VideoRangeYCbCr) {
  EXPECT_EQ(YCbCrToRGBA(16, 128, 128), Rgba(0, 0, 0));
  // Y runs over the video range 16..235, and the top of the range lands on 254 here, not 255.
  EXPECT_EQ(YCbCrToRGBA(235, 128, 128), Rgba(254, 254, 254));
  // Y 81, Cb 90, Cr 240 is about pure red.
  const u32 red = YCbCrToRGBA(81, 90, 240);
  EXPECT_GE(red & 255, 250u);
  EXPECT_LE((red >> 8) & 255, 5u);
  EXPECT_LE((red >> 16) & 255, 5u);
  EXPECT_EQ(YCbCrToRGB565(235, 128, 128), 0xFFFF & ((31 << 11) | (63 << 5) | 31));
  // Planar 4:2:0, 2 x 2: one chroma pair for four luma samples, bottom row first.
  const u8 planes[6] = {16, 16, 235, 235, 128, 128};
  u32 out[4];
  YCbCr420ToRGBA(planes, 2, 2, out);
  // The first luma row (16, black) lands in the second output row, and the second row (235, white)
  // lands in the first.
  EXPECT_EQ(out[0], Rgba(254, 254, 254));
  EXPECT_EQ(out[2], Rgba(0, 0, 0));
  u16 out565[4];
  YCbCr420ToRGB565(planes, 2, 2, out565);
  EXPECT_EQ(out565[2], 0);
}

}  // namespace

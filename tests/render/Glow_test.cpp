// The processor side of the post effects: the glow level from the two
// strengths, the texture blur (copy at radius 0, hand-computed box sums with
// their dark edges, refusals that keep the destination) and the fog mask's
// softening filter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/Glow.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "tests/support/Recorders.h"

namespace {

u32* Pixels(RTexture& texture) {
  return reinterpret_cast<u32*>(texture.GetImage()->GetFramePixels(0));
}

void Fill(RTexture& texture, const std::vector<u32>& pixels) {
  std::memcpy(Pixels(texture), pixels.data(), pixels.size() * sizeof(u32));
}

std::vector<u32> Read(RTexture& texture) {
  const size_t n = static_cast<size_t>(texture.GetWidth()) * texture.GetHeight();
  return std::vector<u32>(Pixels(texture), Pixels(texture) + n);
}

TEST(GlowLevel, IsStrengthPlusHalfTheExtraClampedAbove254) {
  struct Case {
    u8 strength, extra;
    u32 level;
  } cases[] = {
      {0, 0, 0},     {0, 1, 0},     // half of 1 is 0: no glow
      {0, 3, 1},     {100, 50, 125}, {254, 0, 254}, {254, 1, 254},
      {254, 2, 255}, {200, 200, 255}, {255, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlueRoses::GlowLevel(c.strength, c.extra), c.level)
        << int(c.strength) << " + " << int(c.extra) << " / 2";
}

TEST(ApplyBlur, RadiusZeroCopiesThePictureWithOpaqueAlpha) {
  // 4 x 2, not square: each transposed pass must land the pixels back in place.
  const std::vector<u32> picture = {0x00010203u, 0x80FF0000u, 0x1200FF00u, 0xFF0000FFu,
                                    0x7F102030u, 0x00405060u, 0xFE708090u, 0x01A0B0C0u};
  RTexture source(4, 2, 32), destination(4, 2, 32);
  Fill(source, picture);
  Fill(destination, std::vector<u32>(8, 0xDEADBEEFu));
  ASSERT_TRUE(BlueRoses::ApplyBlur(&destination, &source, 0));
  std::vector<u32> expected = picture;
  for (u32& p : expected) p |= 0xFF000000u;
  EXPECT_EQ(Read(destination), expected);
  EXPECT_EQ(Read(source), picture);  // the source is only read
}

// A box of three pixels is weighted 4096 / 3 = 1365 / 4096 (v -> v * 1365 >> 12),
// and what lies outside the picture counts as black. One bright pixel between
// two black ones, nothing beside the line; the passes run along rows first.
// A row of three:
//   along:  255 -> 84 at all three      across (one pixel each): 84 -> 27
//   along:  54 -> 17, 81 -> 26, 54 -> 17  across: 17 -> 5, 26 -> 8
// A column of three:
//   along (one pixel each): 0, 84, 0    across: 84 -> 27 at all three
//   along:  27 -> 8                     across: 16 -> 5, 24 -> 7, 16 -> 5
TEST(ApplyBlur, TwoBoxPassesEachWayDarkenTowardsTheEdges) {
  struct Case {
    s32 width, height;
    u32 bright;  // the channel the bright pixel uses
    u32 edge, middle;
  } cases[] = {{3, 1, 0x000000FFu, 5, 8}, {3, 1, 0x00FF0000u, 5, 8}, {1, 3, 0x0000FF00u, 5, 7}};
  for (const Case& c : cases) {
    RTexture source(c.width, c.height, 32), destination(c.width, c.height, 32);
    Fill(source, {0xFF000000u, 0xFF000000u | c.bright, 0xFF000000u});
    ASSERT_TRUE(BlueRoses::ApplyBlur(&destination, &source, 1));
    const u32 unit = c.bright / 0xFF;  // 1 in the bright channel
    const std::vector<u32> expected = {0xFF000000u | c.edge * unit, 0xFF000000u | c.middle * unit,
                                       0xFF000000u | c.edge * unit};
    EXPECT_EQ(Read(destination), expected) << c.width << "x" << c.height;
  }
}

TEST(ApplyBlur, SourceMayBeTheDestination) {
  RTexture texture(2, 2, 32);
  Fill(texture, {0x00112233u, 0x00445566u, 0x00778899u, 0x00AABBCCu});
  ASSERT_TRUE(BlueRoses::ApplyBlur(&texture, &texture, 0));
  EXPECT_EQ(Read(texture),
            (std::vector<u32>{0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}));
}

TEST(ApplyBlur, AcceptsTheLargestScratchSizeAndRefusesMoreWithAReport) {
  {
    RTexture source(256, 256, 32), destination(256, 256, 32);
    Fill(source, std::vector<u32>(256 * 256, 0xFF808080u));
    AssertRecorder asserts;
    EXPECT_TRUE(BlueRoses::ApplyBlur(&destination, &source, 2));
    EXPECT_TRUE(asserts.empty());
    // A box of five is weighted 819 / 4096: each of the four passes over the
    // even grey loses one step, 128 -> 127 -> 126 -> 125 -> 124.
    EXPECT_EQ(Pixels(destination)[128 * 256 + 128], 0xFF7C7C7Cu);
  }
  RTexture source(512, 256, 32), destination(512, 256, 32);
  Fill(source, std::vector<u32>(512 * 256, 0xFFFFFFFFu));
  Fill(destination, std::vector<u32>(512 * 256, 0x01020304u));
  AssertRecorder asserts;
  LogRecorder log;
  EXPECT_FALSE(BlueRoses::ApplyBlur(&destination, &source, 1));
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts.last().cond, "w_dst*h_dst<=256*256");
  EXPECT_TRUE(log.Contains("512x256", 'E'));
  EXPECT_EQ(Read(destination), std::vector<u32>(512 * 256, 0x01020304u));
}

TEST(ApplyBlur, RefusesPicturesItCannotReadWholeAndKeepsTheDestination) {
  RTexture destination(4, 4, 32);
  RTexture smaller(2, 2, 32), wider(8, 2, 32), indexed(4, 4, 8), empty;
  RTexture pastLastFrame(4, 4, 32);
  pastLastFrame.SetCurrentFrame(1);
  RTexture* sources[] = {nullptr, &smaller, &wider, &indexed, &empty, &pastLastFrame};
  for (RTexture* source : sources) {
    Fill(destination, std::vector<u32>(16, 0x0A0B0C0Du));
    LogRecorder log;
    EXPECT_FALSE(BlueRoses::ApplyBlur(&destination, source, 1));
    EXPECT_FALSE(log.records().empty());
    EXPECT_EQ(Read(destination), std::vector<u32>(16, 0x0A0B0C0Du));
  }
  RTexture source(4, 4, 32);
  LogRecorder log;
  EXPECT_FALSE(BlueRoses::ApplyBlur(nullptr, &source, 0));
  EXPECT_FALSE(BlueRoses::ApplyBlur(&indexed, &source, 0));
  EXPECT_TRUE(log.Contains("not a plain 32-bit picture", 'E'));
}

TEST(ApplyBlur, HugeRadiusAveragesToBlackWithoutReadingOutside) {
  RTexture source(3, 3, 32), destination(3, 3, 32);
  Fill(source, std::vector<u32>(9, 0xFFFFFFFFu));
  ASSERT_TRUE(BlueRoses::ApplyBlur(&destination, &source, 0xFFFFFFFFu));
  EXPECT_EQ(Read(destination), std::vector<u32>(9, 0xFF000000u));
}

TEST(FogMaskFilter, SpreadsAPixelOverAFourByFourWindowAndRepeatsEdges) {
  const s32 w = 8, h = 6;
  std::vector<u32> pixels(w * h, 0);
  pixels[3 * w + 4] = 0x00FFFFFFu;  // bright at x 4, y 3
  ASSERT_TRUE(FogMaskFilter(pixels.data(), w, h));
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      // Windows x - 1 .. x + 2 that hold x = 4: x in 2 .. 5; 255 / 4 / 4 = 15.
      const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 4;
      EXPECT_EQ(pixels[y * w + x], inside ? 0xFF0F0F0Fu : 0xFF000000u) << x << "," << y;
    }

  // A bright first pixel of a line counts twice in the first window.
  std::vector<u32> line = {0x000000FFu, 0, 0, 0};
  ASSERT_TRUE(FogMaskFilter(line.data(), 4, 1));
  // Across the one-pixel columns every window is four copies of the pixel.
  EXPECT_EQ(line, (std::vector<u32>{0xFF00007Fu, 0xFF00003Fu, 0xFF000000u, 0xFF000000u}));

  std::vector<u32> uniform(16, 0x00405060u);
  ASSERT_TRUE(FogMaskFilter(uniform.data(), 4, 4));
  EXPECT_EQ(uniform, std::vector<u32>(16, 0xFF405060u));
}

TEST(FogMaskFilter, RefusesPicturesLargerThanItsLineBuffer) {
  std::vector<u32> tall(2049, 0x00FFFFFFu);
  EXPECT_FALSE(FogMaskFilter(tall.data(), 1, 2049));
  EXPECT_FALSE(FogMaskFilter(tall.data(), 2049, 1));
  EXPECT_FALSE(FogMaskFilter(nullptr, 4, 4));
  EXPECT_EQ(tall[0], 0x00FFFFFFu);
}

}  // namespace

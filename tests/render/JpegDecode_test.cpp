/*
 * Exercises the JPEG decoder end to end and through its exposed helpers. Fixture images are
 * decoded and compared with a libjpeg reference. Refused, malformed and truncated inputs must
 * return 0 with no pixels. Palette quantisation, the inverse transform (vector path against
 * scalar), colour conversion and nearest-palette lookup are checked with worked numbers. Every
 * decode goes through Decode into a Decoded, which frees the returned pixel buffer when it goes
 * out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/render/JpegDecode.h"
#include "tests/render/ImageTestUtil.h"

namespace {

// Collects JpegDecode's outputs; pixels is released with std::free in the destructor, so each test
// owns whatever buffer the decoder hands back.
struct Decoded {
  int result = 0;
  u16 width = 0, height = 0;
  u32* pixels = nullptr;
  const char* reason = nullptr;
  ~Decoded() { std::free(pixels); }
};

// Decodes from an exact-size heap copy, so that any read past the data is an
// out-of-bounds read for the sanitizers.
void Decode(const std::vector<u8>& bytes, size_t size, Decoded& out, const u32* palette = nullptr,
            u16 count = 0) {
  // At least one byte is allocated so the pointer is valid for size 0, and memcpy is skipped then
  // because an empty vector's data() need not point anywhere.
  std::unique_ptr<u8[]> copy(new u8[size ? size : 1]);
  if (size) std::memcpy(copy.get(), bytes.data(), size);
  out.result = JpegDecode(copy.get(), (u32)size, &out.pixels, &out.width, &out.height, palette, count,
                          &out.reason);
}

struct JpegCase {
  const char* file;
  // Largest per-channel difference allowed against the reference; the mean difference is
  // separately held under 1.0.
  int maxDiff;
};

class JpegAgainstLibjpeg : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegAgainstLibjpeg, PixelsMatchTheReferenceDecoder) {
  const std::vector<u8> data = ReadFileBytes(ImageFixture(GetParam().file));
  ASSERT_FALSE(data.empty()) << GetParam().file;
  const ReferenceJpeg ref = DecodeWithLibjpeg(data);
  ASSERT_TRUE(ref.ok);

  Decoded d;
  Decode(data, data.size(), d);
  ASSERT_EQ(d.result, 1) << (d.reason ? d.reason : "");
  EXPECT_EQ(d.width, ref.width);
  EXPECT_EQ(d.height, ref.height);
  // Both buffers are treated as 4 bytes per pixel, width times height pixels.
  const PixelDiff diff = ComparePixels((const u8*)d.pixels, ref.rgba.data(), (size_t)d.width * d.height);
  EXPECT_LE(diff.maxDiff, GetParam().maxDiff) << GetParam().file;
  EXPECT_LT(diff.meanDiff, 1.0) << GetParam().file;
  // The top byte of each word is alpha, and every decoded pixel must be fully opaque.
  for (size_t i = 0; i < (size_t)d.width * d.height; ++i) ASSERT_EQ(d.pixels[i] >> 24, 255u);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegAgainstLibjpeg,
    ::testing::Values(JpegCase{"j_rose444.jpg", 6}, JpegCase{"j_rose422.jpg", 6},
                      JpegCase{"j_rose420.jpg", 6}, JpegCase{"j_rose440.jpg", 6},
                      JpegCase{"j_rose420rst.jpg", 6}, JpegCase{"j_rose420rstb.jpg", 6},
                      JpegCase{"j_rosegray.jpg", 6}, JpegCase{"j_bg.jpg", 6}),
    [](const ::testing::TestParamInfo<JpegCase>& info) {
      // The test name drops the "j_" prefix and ".jpg" suffix, e.g. "j_rose444.jpg" (13 chars)
      // gives substr(2, 7) = "rose444".
      std::string n = info.param.file;
      return n.substr(2, n.size() - 6);
    });

TEST(JpegDecode, RefusesWhatItCannotDecode) {
  struct {
    const char* file;
    const char* reason;
  } cases[] = {{"j_roseprog.jpg", "progressive"}, {"j_roseari.jpg", "arithmetic"}};
  for (const auto& c : cases) {
    const std::vector<u8> data = ReadFileBytes(ImageFixture(c.file));
    ASSERT_FALSE(data.empty());
    Decoded d;
    Decode(data, data.size(), d);
    EXPECT_EQ(d.result, 0) << c.file;
    EXPECT_EQ(d.pixels, nullptr) << c.file;
    ASSERT_NE(d.reason, nullptr);
    // The reason only has to contain the keyword, not equal it.
    EXPECT_NE(std::strstr(d.reason, c.reason), nullptr) << d.reason;
  }
}

TEST(JpegDecode, NeedsAFrameNotJustTheStartMarker) {
  // Empty, a lone marker byte, a PNG signature, start-of-image alone, start then end of image, and
  // start plus a cut-off APP0: none holds a frame, so each needs result 0, no pixels and a reason.
  const std::vector<std::vector<u8>> inputs = {
      {},
      {0xFF},
      {0x89, 'P', 'N', 'G'},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xD9},
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0},
  };
  for (const auto& in : inputs) {
    Decoded d;
    Decode(in, in.size(), d);
    EXPECT_EQ(d.result, 0) << in.size();
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_NE(d.reason, nullptr);
  }
}

TEST(JpegDecode, EveryTruncationIsRefusedWithoutReadingPastTheData) {
  const std::vector<u8> data = ReadFileBytes(ImageFixture("j_rose420rst.jpg"));
  ASSERT_FALSE(data.empty());
  // Find the entropy data: the end of the scan header.
  size_t sos = 0;
  // Keeps the last FF DA pair; the value only serves to assert that the file has a scan at all.
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xDA) sos = i;
  ASSERT_GT(sos, 0u);
  // Every prefix from 0 bytes up to one byte short is decoded; prefixes within the last 16 bytes
  // are not checked, since the end of the entropy data may already yield a frame.
  for (size_t size = 0; size < data.size(); ++size) {
    Decoded d;
    Decode(data, size, d);
    // Up to the last few bytes of entropy data nothing may be taken as a frame.
    if (size < data.size() - 16) {
      EXPECT_EQ(d.result, 0) << size;
      EXPECT_EQ(d.pixels, nullptr);
    }
  }
}

TEST(JpegDecode, PaletteQuantisesToTheNearestWord) {
  const std::vector<u8> data = ReadFileBytes(ImageFixture("j_rose420.jpg"));
  // One entry: every pixel is that word.
  {
    // With a one-entry palette every pixel must equal that entry exactly.
    const u32 one = 0xFF123456u;
    Decoded d;
    Decode(data, data.size(), d, &one, 1);
    ASSERT_EQ(d.result, 1);
    for (size_t i = 0; i < (size_t)d.width * d.height; ++i) ASSERT_EQ(d.pixels[i], one);
  }
  // Black, pure red and white (bytes R, G, B, A): the rose's petals are red.
  {
    // Words are read as bytes R, G, B, A from the low end, so 0xFF0000FF is opaque pure red.
    const u32 pal[3] = {0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu};
    Decoded d;
    Decode(data, data.size(), d, pal, 3);
    ASSERT_EQ(d.result, 1);
    const ReferenceJpeg ref = DecodeWithLibjpeg(data);
    size_t checked = 0;
    for (size_t i = 0; i < (size_t)d.width * d.height; ++i) {
      const u8* p = &ref.rgba[i * 4];
      ASSERT_TRUE(d.pixels[i] == pal[0] || d.pixels[i] == pal[1] || d.pixels[i] == pal[2]);
      // Only pixels the reference shows as clearly red are required to map to the red entry; the
      // rest may pick any of the three.
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        EXPECT_EQ(d.pixels[i], pal[1]) << i;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0u);
  }
  // More than 255 entries is refused.
  {
    // 256 entries, one past the limit of 255, so the decode must fail.
    std::vector<u32> big(256, 0xFF000000u);
    Decoded d;
    Decode(data, data.size(), d, big.data(), 256);
    EXPECT_EQ(d.result, 0);
  }
}

TEST(JpegDecode, InverseTransformOfADcTerm) {
  u16 table[64];
  // Every position uses quantiser 16, so position 0 scales to 64.
  for (u32 p = 0; p < 64; ++p) table[p] = JpegScaleQuant(p, 16);
  EXPECT_EQ(table[0], 64);  // 16384 x 16 >> 12
  s16 coef[64] = {};
  coef[0] = 10;  // 640 >> 5 = 20 in every sample
  s8 out[64];
  JpegIDCT(coef, out, table);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 20);
  coef[0] = -100;  // clamped at -128
  JpegIDCT(coef, out, table);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], -128);
  // A first horizontal frequency gives a left-to-right ramp, symmetric around 0.
  coef[0] = 0;
  coef[1] = 20;
  JpegIDCT(coef, out, table);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_GE(out[r * 8 + c], out[r * 8 + c + 1]);
    // Columns c and 7 - c mirror each other to within 1.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[r * 8 + c], -out[r * 8 + 7 - c], 1);
  }
}

TEST(JpegDecode, VectorInverseTransformMatchesTheScalarOneBitForBit) {
  // Blocks from sparse to dense, small to out-of-range values, including the
  // ones past the vector path's limits.
  u32 seed = 12345;
  auto next = [&]() {
    // A fixed-seed linear congruential generator makes the blocks identical on every run; each
    // call yields 24 bits.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  for (int iter = 0; iter < 20000; ++iter) {
    u16 table[64];
    // Every third block draws quantisers up to 255, the others up to 40.
    const u32 qmax = 1 + next() % (iter % 3 == 0 ? 255 : 40);
    for (u32 p = 0; p < 64; ++p) table[p] = JpegScaleQuant(p, 1 + next() % qmax);
    s16 coef[64] = {};
    const int count = 1 + (int)(next() % 64);
    // Coefficient ranges cycle through 32767, 2047 and 255 over five iterations (255 for three of
    // them).
    const s32 range = iter % 5 == 0 ? 32767 : (iter % 5 == 1 ? 2047 : 255);
    // A position can be drawn twice, so count is only an upper bound on the nonzero coefficients.
    for (int i = 0; i < count; ++i) coef[next() % 64] = (s16)((s32)(next() % (2 * range + 1)) - range);
    s8 a[64], b[64];
    JpegIDCT(coef, a, table);
    JpegIDCTScalar(coef, b, table);
    ASSERT_EQ(std::memcmp(a, b, 64), 0) << "block " << iter;
  }
  // Dense blocks of every magnitude, so that the vector path's range limits
  // are met from both sides.
  for (int iter = 0; iter < 200000; ++iter) {
    u16 table[64];
    for (u32 p = 0; p < 64; ++p) table[p] = JpegScaleQuant(p, 1 + next() % 4);
    s16 coef[64];
    // DC magnitudes run from 4 to 15 bits; the AC ones match them or take 2 to 9 bits.
    const u32 bits = 4 + next() % 12;
    const u32 acBits = next() % 2 ? bits : 2 + next() % 8;
    for (int i = 0; i < 64; ++i) {
      // Values fall in [-range, range - 1], e.g. 4 bits gives -16 to 15.
      const s32 range = (s32)(1u << (i ? acBits : bits));
      coef[i] = (s16)((s32)(next() % (u32)(2 * range)) - range);
    }
    s8 a[64], b[64];
    JpegIDCT(coef, a, table);
    JpegIDCTScalar(coef, b, table);
    ASSERT_EQ(std::memcmp(a, b, 64), 0) << "dense block " << iter;
  }
}

TEST(JpegDecode, ColourConversionInTwelveBitFixedPoint) {
  // All-zero inputs give 128 in each channel and alpha 255.
  EXPECT_EQ(JpegYCbCrToRGB(0, 0, 0), 0xFF808080u);
  // Y 127, Cr 127: R = (1044480 + 729361) >> 12 clamps to 255, G = (1044480 - 371729) >> 12 = 164.
  EXPECT_EQ(JpegYCbCrToRGB(127, 0, 127), 0xFFFFA4FFu);
  const u32 c = JpegYCbCrToRGB(-28, 10, -20);
  // c = 100 << 12; R = (409600 - 114860) >> 12 = 71; G = (409600 - 14160 + 58540) >> 12 = 110;
  // B = (409600 + 72540) >> 12 = 117.
  EXPECT_EQ(c & 255, 71u);
  EXPECT_EQ((c >> 8) & 255, 110u);
  EXPECT_EQ((c >> 16) & 255, 117u);
  EXPECT_EQ(JpegYCbCrToRGB(-128, -128, -128) >> 24, 255u);
}

TEST(JpegDecode, NearestPaletteIndexPrefersTheFirstExactMatch) {
  const u32 pal[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF0000u};
  // Green matches entries 1 and 2 exactly; the lower index, 1, is returned.
  EXPECT_EQ(JpegNearestPaletteIndex(0, 255, 0, pal, 4), 1u);
  // Bytes 250, 5, 0 are nearest entry 0, whose low byte is red 255.
  EXPECT_EQ(JpegNearestPaletteIndex(250, 5, 0, pal, 4), 0u);
  // Blue 200 is nearest entry 3, whose third byte is 255.
  EXPECT_EQ(JpegNearestPaletteIndex(0, 0, 200, pal, 4), 3u);
}

}  // namespace

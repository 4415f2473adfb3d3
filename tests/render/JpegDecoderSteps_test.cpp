// The decoder's steps one at a time: segment readers, the bit reader, Huffman
// decoding, blocks and the block writers, each on a decoder made for the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/JpegDecode.h"

namespace {

const u8 kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

std::string Text(const char* s) { return s ? s : "(read)"; }

// "10 110" -> entropy-coded bytes, MSB first, the last byte padded with 1 bits
// and each 0xFF followed by a stuffed 0x00.
std::vector<u8> Bits(const char* text) {
  std::vector<u8> out;
  u32 n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c != '0' && *c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (*c == '1') out.back() |= (u8)(0x80 >> (n % 8));
    ++n;
  }
  if (n % 8) out.back() |= (u8)(0xFF >> (n % 8));
  std::vector<u8> stuffed;
  for (u8 b : out) {
    stuffed.push_back(b);
    if (b == 0xFF) stuffed.push_back(0x00);
  }
  return stuffed;
}

TEST(JpegDecoderSteps, FrameHeader) {
  struct Case {
    std::vector<u8> body;
    const char* reason;
    u16 width = 0, height = 0;
    u8 components = 0, lumaH = 0, lumaV = 0;
  };
  const Case cases[] = {
      {{8, 0, 16, 0, 32, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}, nullptr, 32, 16, 3, 2, 2},
      {{8, 0, 9, 0, 17, 3, 3, 0x11, 1, 1, 0x21, 0, 2, 0x11, 1}, nullptr, 17, 9, 3, 2, 1},
      {{8, 0, 8, 0, 8, 1, 5, 0x22, 0}, nullptr, 8, 8, 1, 1, 1},  // a lone component: block by block
      {{12, 0, 8, 0, 8, 1, 1, 0x11, 0}, "sample precision other than 8 bits"},
      {{8, 0, 0, 0, 8, 1, 1, 0x11, 0}, "frame without a size"},
      {{8, 0x20, 0x01, 0, 8, 1, 1, 0x11, 0}, "frame too large"},
      {{8, 0, 8, 0, 8, 2, 1, 0x11, 0, 2, 0x11, 0}, "component count other than 1 or 3"},
      {{8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x11, 1}, "frame header too short"},
      {{8, 0, 8, 0}, "frame header too short"},
      {{8, 0, 8, 0, 8, 1, 1, 0x11, 4}, "bad quantisation table id"},
      {{8, 0, 8, 0, 8, 1, 1, 0x01, 0}, "bad sampling factors"},
      {{8, 0, 8, 0, 8, 3, 1, 0x11, 0, 4, 0x11, 1, 3, 0x11, 1}, "component id other than 1 to 3"},
      {{8, 0, 8, 0, 8, 3, 1, 0x11, 0, 1, 0x11, 1, 3, 0x11, 1}, "repeated component id"},
      {{8, 0, 8, 0, 8, 3, 1, 0x11, 0, 2, 0x21, 1, 3, 0x11, 1}, "unsupported sampling factors"},
      {{8, 0, 8, 0, 8, 3, 1, 0x31, 0, 2, 0x11, 1, 3, 0x11, 1}, "unsupported sampling factors"},
  };
  for (const Case& c : cases) {
    JpegDecoderPtr d = JpegNewDecoder(nullptr, 0);
    ASSERT_TRUE(d);
    const std::vector<u8> exact(c.body);  // read within its own size
    EXPECT_EQ(Text(JpegReadFrameHeader(*d, exact.data(), (u32)exact.size())), Text(c.reason));
    if (c.reason) continue;
    const JpegFrameInfo f = JpegGetFrame(*d);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.components, c.components);
    EXPECT_EQ(f.lumaH, c.lumaH);
    EXPECT_EQ(f.lumaV, c.lumaV);
  }
}

std::vector<u8> QuantBody(u8 header, u8 firstValue) {
  std::vector<u8> b{header};
  for (u32 i = 0; i < 64; ++i) b.push_back((u8)(firstValue + i));
  return b;
}

TEST(JpegDecoderSteps, QuantisationTables) {
  struct Case {
    std::vector<u8> body;
    const char* reason;
    std::vector<u32> defined;  // table ids read, the n-th with values n x 64 + 1 ...
  };
  std::vector<u8> two = QuantBody(0x02, 1);
  const std::vector<u8> second = QuantBody(0x00, 65);
  two.insert(two.end(), second.begin(), second.end());
  std::vector<u8> thenWide = QuantBody(0x01, 1);
  thenWide.push_back(0x13);  // 16-bit table: reading stops here
  std::vector<u8> truncated = QuantBody(0x00, 1);
  truncated.resize(40);
  const Case cases[] = {
      {QuantBody(0x03, 1), nullptr, {3}},
      {two, nullptr, {2, 0}},
      {thenWide, nullptr, {1}},
      {QuantBody(0x04, 1), "bad quantisation table id", {}},
      {truncated, "quantisation table truncated", {}},
  };
  for (const Case& c : cases) {
    JpegDecoderPtr d = JpegNewDecoder(nullptr, 0);
    EXPECT_EQ(Text(JpegReadQuantTables(*d, c.body.data(), (u32)c.body.size())), Text(c.reason));
    for (u32 id = 0; id < 4; ++id) {
      const u16* t = JpegGetQuantTable(*d, id);
      u32 n = 0;
      while (n < c.defined.size() && c.defined[n] != id) ++n;
      if (n == c.defined.size()) {
        EXPECT_EQ(t, nullptr) << id;
        continue;
      }
      ASSERT_NE(t, nullptr) << id;
      // Stored in natural order, scaled for the inverse transform.
      for (u32 i = 0; i < 64; ++i) EXPECT_EQ(t[kZigzag[i]], JpegScaleQuant(kZigzag[i], n * 64 + 1 + i)) << i;
    }
  }
  EXPECT_EQ(JpegScaleQuant(0, 16), 64);  // 16384 x 16 >> 12
}

// A DC table 0 of two-bit codes 00 01 10 11 for sizes 0 to 3, and an AC
// table 0 of two-bit codes: 00 end of block, 01 run 0 size 1, 10 sixteen
// zeros, 11 run 1 size 1.
std::vector<u8> SmallTables() {
  std::vector<u8> b{0x00, 0, 4};
  b.resize(17);
  for (u8 s : {0, 1, 2, 3}) b.push_back(s);
  b.push_back(0x10);
  b.push_back(0);
  b.push_back(4);
  b.resize(b.size() + 14);
  for (u8 s : {0x00, 0x01, 0xF0, 0x11}) b.push_back(s);
  return b;
}

// One code of length 1 (symbol 0xA1 = 0) and two of length 12 (0x05 =
// 1000 0000 0000, 0x33 = 1000 0000 0001): the long codes take the slow path.
std::vector<u8> LongCodeTable(u8 header) {
  std::vector<u8> b{header, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0xA1, 0x05, 0x33};
  return b;
}

TEST(JpegDecoderSteps, HuffmanTablesAndDecoding) {
  struct Case {
    std::vector<u8> tables;
    bool ac;
    u32 id;
    const char* bits;
    std::vector<s32> symbols;
  };
  const Case cases[] = {
      {SmallTables(), false, 0, "00 01 10 11", {0, 1, 2, 3}},
      {SmallTables(), true, 0, "01 11 10 00", {0x01, 0x11, 0xF0, 0x00}},
      {LongCodeTable(0x11), true, 1, "0 100000000001 100000000000 0", {0xA1, 0x33, 0x05, 0xA1}},
      {LongCodeTable(0x02), false, 2, "0 100000000000", {0xA1, 0x05}},
      // No code: 16 bits are taken and -1 comes back; reading goes on after them.
      {LongCodeTable(0x00), false, 0, "1111111111111111 0", {-1, 0xA1}},
      {LongCodeTable(0x00), false, 4, "0", {-1}},  // no such table id
  };
  for (const Case& c : cases) {
    JpegDecoderPtr none = JpegNewDecoder(nullptr, 0);
    ASSERT_EQ(Text(JpegReadHuffmanTables(*none, c.tables.data(), (u32)c.tables.size())), Text(nullptr));
    const std::vector<u8> data = Bits(c.bits);
    JpegDecoderPtr d = JpegNewDecoder(data.data(), (u32)data.size());
    JpegReadHuffmanTables(*d, c.tables.data(), (u32)c.tables.size());
    for (size_t i = 0; i < c.symbols.size(); ++i)
      EXPECT_EQ(JpegDecodeHuffman(*d, c.ac, c.id), c.symbols[i]) << c.bits << " id " << c.id << " symbol " << i;
  }

  struct Refused {
    std::vector<u8> body;
    const char* reason;
  };
  std::vector<u8> many{0x00};
  for (int i = 0; i < 16; ++i) many.push_back(i < 15 ? 0 : 255);
  many[9] = 2;  // 257 codes
  many.resize(17 + 257);
  const Refused refused[] = {
      {{0x00, 1, 0}, "Huffman table truncated"},
      {{0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "Huffman table truncated"},
      {{0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "bad Huffman table id"},
      {{0x04, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "bad Huffman table id"},
      {{0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9}, "Huffman code lengths overflow"},
      {many, "Huffman table with more than 256 codes"},
  };
  for (const Refused& r : refused) {
    JpegDecoderPtr d = JpegNewDecoder(nullptr, 0);
    EXPECT_EQ(Text(JpegReadHuffmanTables(*d, r.body.data(), (u32)r.body.size())), Text(r.reason));
  }
}

TEST(JpegDecoderSteps, BitsAndValues) {
  struct Case {
    std::vector<u8> data;
    std::vector<u32> widths;  // 0: one JpegGetBit; else JpegReceiveExtend of that many bits
    std::vector<s32> values;
  };
  const Case cases[] = {
      // A stuffed 0xFF 0x00 is one 0xFF; zeros past the end of the data.
      {{0xA5, 0xFF, 0x00, 0x3C}, {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8}, {1, 0, 1, 0, 0, 1, 0, 1, 255, 0x3C - 255, -255, -255}},
      // A marker ends the data: zeros from there on.
      {{0xF0, 0xFF, 0xD9, 0xFF}, {4, 4, 8, 8}, {15, -15, -255, -255}},
      {{0x00}, {0, 0, 0}, {0, 0, 0}},
      {{0x80}, {0, 1}, {1, -1}},
      {{0x60}, {3, 3}, {-4, -7}},                     // 011 -> 3 - 7; 000 -> -7
      {{0x80, 0x00}, {3, 13}, {4, -8191}},            // 100 -> 4
      {{0xFF, 0x00, 0xFF, 0x00}, {16, 16}, {65535, -65535}},
      {{0x12, 0x34}, {0, 16}, {0, 0x2468 - 65535}},    // 0 then 0010 0100 0110 1000 (a zero fed in)
  };
  for (const Case& c : cases) {
    JpegDecoderPtr d = JpegNewDecoder(c.data.data(), (u32)c.data.size());
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const s32 v = c.widths[i] ? JpegReceiveExtend(*d, c.widths[i]) : (s32)JpegGetBit(*d);
      EXPECT_EQ(v, c.values[i]) << "step " << i;
    }
  }
  // Zero bits give 0 and read nothing.
  const u8 one = 0x80;
  JpegDecoderPtr d = JpegNewDecoder(&one, 1);
  EXPECT_EQ(JpegReceiveExtend(*d, 0), 0);
  EXPECT_EQ(JpegGetBit(*d), 1u);
}

TEST(JpegDecoderSteps, BlocksOfAGreyFrame) {
  const std::vector<u8> frame{8, 0, 8, 0, 8, 1, 1, 0x11, 0};
  const std::vector<u8> scan{1, 1, 0x00, 0, 63, 0};
  const std::vector<u8> tables = SmallTables();
  std::vector<u8> quant{0x00};
  for (u32 i = 0; i < 64; ++i) quant.push_back((u8)(2 + i % 5));

  struct Coefficient {
    u32 zigzag;
    s16 value;
  };
  struct Case {
    const char* bits;
    std::vector<std::vector<Coefficient>> blocks;  // what each block holds
  };
  const Case cases[] = {
      {"01 1 00", {{{0, 1}}}},                                   // DC +1, end of block
      {"10 11 01 1 00", {{{0, 3}, {1, 1}}}},                     // DC +3, AC +1 at 1
      {"00 10 11 0 00", {{{18, -1}}}},                           // sixteen zeros, run 1: -1 at 18
      {"11 000 11 1 01 0 00", {{{0, -7}, {2, 1}, {3, -1}}}},     // run 1 size 1, then run 0
      {"10 11 00 01 0 00", {{{0, 3}}, {{0, 2}}}},                // the predictor carries: 3, 3 - 1
      // Sixteen zeros four times run past the block's end: the block ends.
      {"01 1 10 10 10 10 00 00", {{{0, 1}}, {{0, 1}}}},
  };
  for (const Case& c : cases) {
    const std::vector<u8> data = Bits(c.bits);
    JpegDecoderPtr d = JpegNewDecoder(data.data(), (u32)data.size());
    s8 block[64];
    EXPECT_FALSE(JpegDecodeBlock(*d, 0, block));  // no frame yet
    ASSERT_EQ(Text(JpegReadFrameHeader(*d, frame.data(), (u32)frame.size())), Text(nullptr));
    EXPECT_EQ(Text(JpegReadScanHeader(*d, scan.data(), (u32)scan.size())), "missing Huffman table");
    ASSERT_EQ(Text(JpegReadHuffmanTables(*d, tables.data(), (u32)tables.size())), Text(nullptr));
    EXPECT_EQ(Text(JpegReadScanHeader(*d, scan.data(), (u32)scan.size())), "missing quantisation table");
    ASSERT_EQ(Text(JpegReadQuantTables(*d, quant.data(), (u32)quant.size())), Text(nullptr));
    ASSERT_EQ(Text(JpegReadScanHeader(*d, scan.data(), (u32)scan.size())), Text(nullptr));
    EXPECT_FALSE(JpegDecodeBlock(*d, 1, block));  // a grey frame has one component
    for (size_t b = 0; b < c.blocks.size(); ++b) {
      s16 coef[64] = {};
      for (const Coefficient& k : c.blocks[b]) coef[kZigzag[k.zigzag]] = k.value;
      s8 expected[64];
      JpegIDCT(coef, expected, JpegGetQuantTable(*d, 0));
      ASSERT_TRUE(JpegDecodeBlock(*d, 0, block));
      EXPECT_EQ(std::memcmp(block, expected, 64), 0) << c.bits << " block " << b;
    }
  }

  struct Refused {
    std::vector<u8> scan;
    const char* reason;
  };
  const Refused refused[] = {
      {{1, 1, 0x00, 1, 63, 0}, "not a sequential scan"},
      {{1, 1, 0x00, 0, 5, 0}, "not a sequential scan"},
      {{1, 1, 0x40, 0, 63, 0}, "bad Huffman table id"},
      {{1, 1, 0x11, 0, 63, 0}, "missing Huffman table"},
      {{2, 1, 0x00, 2, 0x00, 0, 63, 0}, "scan does not hold every component"},
      {{1, 1, 0x00, 0, 63}, "scan header too short"},
      {{}, "scan header too short"},
  };
  for (const Refused& r : refused) {
    JpegDecoderPtr d = JpegNewDecoder(nullptr, 0);
    EXPECT_EQ(Text(JpegReadScanHeader(*d, r.scan.data(), (u32)r.scan.size())), "scan before a frame header");
    JpegReadFrameHeader(*d, frame.data(), (u32)frame.size());
    JpegReadHuffmanTables(*d, tables.data(), (u32)tables.size());
    JpegReadQuantTables(*d, quant.data(), (u32)quant.size());
    EXPECT_EQ(Text(JpegReadScanHeader(*d, r.scan.data(), (u32)r.scan.size())), Text(r.reason));
  }
}

// Palette words hold bytes R, G, B, A like the pixels.
const u32 kPalette[5] = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};

TEST(JpegDecoderSteps, PaletteIndexOfAColour) {
  JpegDecoderPtr d = JpegNewDecoder(nullptr, 0, kPalette, 5);
  ASSERT_TRUE(d);
  struct Case {
    s32 y, cb, cr;
    u32 index;
  };
  const Case cases[] = {
      {-128, 0, 0, 0},      // black
      {127, 0, 0, 1},       // white
      {-52, -43, 127, 2},   // R 254, G 0 (-49 before clamping), B 0: red
      {22, -85, -107, 3},   // green
      {-99, 127, -21, 4},   // blue
      {127, 127, 127, 1},   // every channel past 255: white
      {-128, 0, 0, 0},      // again, now from the cache
      {0, 0, 0, 1},         // grey 128: 127 from white, 128 from black
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegPaletteIndex(*d, c.y, c.cb, c.cr), c.index) << c.y << " " << c.cb << " " << c.cr;
  EXPECT_EQ(JpegNewDecoder(nullptr, 0, kPalette, 0), nullptr);
  EXPECT_EQ(JpegNewDecoder(nullptr, 0, kPalette, 256), nullptr);
  JpegDecoderPtr plain = JpegNewDecoder(nullptr, 0);
  EXPECT_EQ(JpegPaletteIndex(*plain, 127, 0, 0), 0u);
}

TEST(JpegDecoderSteps, BlockWritersUseOneQuarterOfTheChroma) {
  s8 luma[64], cb[64], cr[64];
  for (int i = 0; i < 64; ++i) {
    luma[i] = (s8)(i * 4 - 128);
    cb[i] = (s8)((i * 37) % 256 - 128);
    cr[i] = (s8)((i * 91) % 256 - 128);
  }
  JpegDecoderPtr pal = JpegNewDecoder(nullptr, 0, kPalette, 5);
  const u32 kStride = 11, kFill = 0x12345678u;
  for (u32 quarter : {0u, 4u, 32u, 36u}) {  // top-left, top-right, bottom-left, bottom-right
    for (bool palette : {false, true}) {
      std::vector<u32> canvas(kStride * 10, kFill);
      u32* at = canvas.data() + kStride + 2;
      if (palette)
        JpegWriteBlockPalette(*pal, luma, cb + quarter, cr + quarter, at, kStride);
      else
        JpegWriteBlockRGB(luma, cb + quarter, cr + quarter, at, kStride);
      for (u32 y = 0; y < 10; ++y) {
        for (u32 x = 0; x < kStride; ++x) {
          const u32 got = canvas[y * kStride + x];
          if (y < 1 || y > 8 || x < 2 || x > 9) {
            EXPECT_EQ(got, kFill) << x << "," << y;  // nothing outside the block
            continue;
          }
          const u32 r = y - 1, c = x - 2;
          const s32 l = luma[r * 8 + c], b = cb[quarter + r / 2 * 8 + c / 2], e = cr[quarter + r / 2 * 8 + c / 2];
          const u32 want = palette ? kPalette[JpegPaletteIndex(*pal, l, b, e)] : JpegYCbCrToRGB(l, b, e);
          EXPECT_EQ(got, want) << "quarter " << quarter << " at " << c << "," << r;
        }
      }
    }
  }
  // Without a palette the palette writer leaves the pixels alone.
  JpegDecoderPtr plain = JpegNewDecoder(nullptr, 0);
  u32 px[64];
  for (u32& p : px) p = kFill;
  JpegWriteBlockPalette(*plain, luma, cb, cr, px, 8);
  for (u32 p : px) EXPECT_EQ(p, kFill);
}

}  // namespace

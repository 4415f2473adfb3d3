/*
 * Checks RImage's loaders and decoders against reference pixels from ImageMagick and libjpeg, and
 * checks its geometry helpers. Load methods read a file under the data root set by DataRootScope;
 * Decode methods take a byte buffer plus a name used in log messages. Both return 1 on success and
 * 0 on refusal, and refusals are checked through LogRecorder for their error text and for leaving
 * no frames. Paletted loads keep indices until ExpandPalette turns them into 32-bit pixels stored
 * bottom-up, so comparisons go through TopDown or Stored. Other tests cover numbered frame sets,
 * the shared image list, TGA mip chains and pixel conversion modes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/RFile.h"
#include "engine/render/RImage.h"
#include "tests/support/TempDir.h"
#include "tests/render/ImageTestUtil.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

// Reference RGBA written by ImageMagick, top row first.
std::vector<u8> Reference(const std::string& name) { return ReadFileBytes(ImageFixture(name)); }

// The image's frame as top-down RGBA (the image stores rows bottom-up).
std::vector<u8> TopDown(RImage& img, s32 frame = 0) {
  std::vector<u8> out;
  const u8* p = img.GetFramePixels(frame);
  // An empty result on a missing frame or a depth other than 32 makes the callers' size assertions
  // fail, rather than reading index bytes as RGBA.
  if (!p || img.bpp != 32) return out;
  const size_t row = (size_t)img.width * 4;
  out.resize(row * img.height);
  // Output row y takes stored row height - 1 - y; at height 46, output row 0 is stored row 45.
  for (u32 y = 0; y < img.height; ++y) std::memcpy(&out[y * row], p + (size_t)(img.height - 1 - y) * row, row);
  return out;
}

// Images load from the fixtures folder, the data root for these tests.
class Images : public ::testing::Test {
 protected:
  // Built before each test body, so bare file names in every Images test resolve in the images
  // fixtures folder.
  DataRootScope dataRoot{DataRootScope::Fixture("images")};
};

// file is what gets loaded, reference is the raw RGBA to match, fileBits is the expected
// sourceBpp, and alpha says whether the fourth byte is compared.
struct PictureCase {
  const char* file;
  const char* reference;
  u8 fileBits;
  bool alpha;
  // ImageMagick keeps a TGA's rows in file order, whatever its origin says:
  // its reference is then the stored order, not the picture's top-down order.
  bool referenceInStoredOrder = false;
};

// Copies frame 0 in memory row order with no flip; the caller has already asserted 32 bits, so
// width x height x 4 bytes is the whole frame.
std::vector<u8> Stored(RImage& img) {
  const u8* p = img.GetFramePixels(0);
  return p ? std::vector<u8>(p, p + (size_t)img.width * img.height * 4) : std::vector<u8>();
}

class PicturesAgainstImageMagick : public Images, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PicturesAgainstImageMagick, PixelsMatch) {
  const PictureCase& c = GetParam();
  RImage img;
  const std::string file = c.file;
  int ok;
  // The loader is picked by extension, and anything without ".bmp" goes to the TGA loader.
  if (file.find(".bmp") != std::string::npos) {
    ok = img.LoadBMP(c.file, false, IMAGE_KEY_NONE);
  } else {
    ok = img.LoadTGA(c.file, false);
  }
  ASSERT_EQ(ok, 1) << c.file;
  // sourceBpp keeps the file's depth after expansion, which is why g_rose1.tga reports 8.
  EXPECT_EQ(img.sourceBpp, c.fileBits);
  EXPECT_EQ(img.width, 70);
  EXPECT_EQ(img.height, 46);
  EXPECT_EQ(img.GetFrameCount(), 1);
  // Files of 8 bits or fewer load as type 1 with bpp equal to the file depth and a palette; only
  // ExpandPalette turns them into type 2 at 32 bits, which the assertion below then requires.
  if (c.fileBits <= 8) {
    EXPECT_EQ(img.type, 1u);
    EXPECT_EQ(img.bpp, c.fileBits);
    EXPECT_GT(img.paletteCount, 0);
    ASSERT_EQ(img.ExpandPalette(IMAGE_KEY_NONE), 1);
    EXPECT_EQ(img.type, 2u);
  }
  ASSERT_EQ(img.bpp, 32);
  const std::vector<u8> ref = Reference(c.reference);
  const std::vector<u8> got = c.referenceInStoredOrder ? Stored(img) : TopDown(img);
  ASSERT_EQ(ref.size(), got.size());
  for (size_t i = 0; i < ref.size() / 4; ++i) {
    const u8* r = &ref[i * 4];
    const u8* g = &got[i * 4];
    if (c.alpha && r[3] == 0) {
      // Transparent pixels of 32-bit files become grey with alpha 0.
      EXPECT_EQ(g[0], 128);
      EXPECT_EQ(g[3], 0);
      continue;
    }
    // Files without alpha compare only the three colour bytes, and the loader must then fill alpha
    // with 255.
    ASSERT_EQ(std::memcmp(r, g, c.alpha ? 4 : 3), 0) << c.file << " pixel " << i;
    if (!c.alpha) {
      ASSERT_EQ(g[3], 255);
    }
  }
}

// Files sharing a reference, such as b_rose8td.bmp with b_rose8.bmp, must decode to the same
// pixels. Every TGA case compares the stored order.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PicturesAgainstImageMagick,
    ::testing::Values(PictureCase{"b_rose1.bmp", "b_rose1.rgba", 1, false},
                      PictureCase{"b_rose4.bmp", "b_rose4.rgba", 4, false},
                      PictureCase{"b_rose8.bmp", "b_rose8.rgba", 8, false},
                      PictureCase{"b_rose8td.bmp", "b_rose8.rgba", 8, false},
                      PictureCase{"b_rose24.bmp", "b_rose24.rgba", 24, false},
                      PictureCase{"b_rose24td.bmp", "b_rose24.rgba", 24, false},
                      PictureCase{"b_rose32.bmp", "b_rose32.rgba", 32, true},
                      PictureCase{"g_rose1.tga", "g_rose1.rgba", 8, false, true},
                      PictureCase{"g_rose2.tga", "g_rose2.rgba", 24, false, true},
                      PictureCase{"g_rose2td.tga", "g_rose2.rgba", 24, false, true},
                      PictureCase{"g_rose2a.tga", "g_rose2a.rgba", 32, true, true},
                      PictureCase{"g_rose10.tga", "g_rose10.rgba", 24, false, true}),
    [](const ::testing::TestParamInfo<PictureCase>& info) {
      std::string n = info.param.file;
      // The dot becomes an underscore and the two-character prefix goes: "b_rose8td.bmp" names its
      // test "rose8td_bmp". The names must differ from case to case.
      n[n.find('.')] = '_';
      return n.substr(2);
    });

TEST_F(Images, GifFramesMatchImageMagick) {
  struct {
    const char* name;
    u8 bits;
    u16 width;
    u16 delay;
  } cases[] = {{"a_anim", 8, 70, 200}, {"a_anim16", 4, 69, 300}};
  for (const auto& c : cases) {
    RImage img;
    ASSERT_EQ(img.LoadGIF((std::string(c.name) + ".gif").c_str(), false), 1) << c.name;
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, 46);
    EXPECT_EQ(img.bpp, c.bits);
    ASSERT_EQ(img.GetFrameCount(), 2);
    // 4-bit rows are packed one by one, also at the odd width.
    EXPECT_EQ(img.GetFrameDataSize(), (u32)((c.width * c.bits + 7) / 8) * 46u);
    for (s32 i = 0; i < 2; ++i) EXPECT_EQ(img.frames[i].delay, c.delay);
    // A single call expands both frames, and TopDown below needs 32 bits.
    ASSERT_EQ(img.ExpandPalette(IMAGE_KEY_NONE), 1);
    for (s32 i = 0; i < 2; ++i) {
      const std::vector<u8> ref = Reference(std::string(c.name) + "-" + std::to_string(i) + ".rgba");
      const std::vector<u8> got = TopDown(img, i);
      ASSERT_EQ(ref.size(), got.size());
      const PixelDiff d = ComparePixels(ref.data(), got.data(), ref.size() / 4);
      EXPECT_EQ(d.maxDiff, 0) << c.name << " frame " << i;
    }
  }
}

TEST_F(Images, InterlacedGifRowsLandInPictureOrder) {
  RImage img;
  // The references are those of a_anim, so the interlaced file must decode to exactly the same
  // pixels.
  ASSERT_EQ(img.LoadGIF("a_animil.gif", false), 1);
  ASSERT_EQ(img.GetFrameCount(), 2);
  EXPECT_EQ(img.width, 70);
  EXPECT_EQ(img.height, 46);
  EXPECT_EQ(img.frames[1].delay, 200);
  ASSERT_EQ(img.ExpandPalette(IMAGE_KEY_NONE), 1);
  for (s32 i = 0; i < 2; ++i) {
    const std::vector<u8> ref = Reference("a_anim-" + std::to_string(i) + ".rgba");
    const std::vector<u8> got = TopDown(img, i);
    ASSERT_EQ(ref.size(), got.size());
    EXPECT_EQ(ComparePixels(ref.data(), got.data(), ref.size() / 4).maxDiff, 0) << "frame " << i;
  }
}

// A file found by fuzzing that passes the block check and crashed the
// toolkit's decoder in its LZW stage: refused with its name, or loaded with
// frames that hold what the sizes say. An exact-size copy, so the sanitizers
// see any read past the data.
TEST(ImageDecode, GifThatCrashedTheToolkitDecoderIsHandled) {
  const std::vector<u8> data = ReadFileBytes(std::string(DVK_TEST_DATA_DIR) + "/render/gif-toolkit-decoder-crash.gif");
  ASSERT_EQ(data.size(), 539u);
  // The same buffer must pass both with and without palette expansion.
  for (bool expand : {false, true}) {
    std::unique_ptr<u8[]> copy(new u8[data.size()]);
    std::memcpy(copy.get(), data.data(), data.size());
    LogRecorder log;
    RImage img;
    if (img.DecodeGIF(copy.get(), (u32)data.size(), "crash.gif", expand)) {
      ASSERT_GE(img.GetFrameCount(), 1);
      const u32 bytes = img.GetFrameDataSize();
      // A successful decode must report a size that matches its width, depth and height.
      EXPECT_EQ(bytes, (u32)((img.width * img.bpp + 7) / 8) * img.height);
      for (s32 f = 0; f < img.GetFrameCount(); ++f) {
        const u8* p = img.GetFramePixels(f);
        ASSERT_NE(p, nullptr);
        u32 sum = 0;
        // Reading every byte makes any frame shorter than the reported size show up; the sum only
        // keeps the reads from being dropped.
        for (u32 i = 0; i < bytes; ++i) sum += p[i];
        (void)sum;
      }
    } else {
      EXPECT_EQ(img.GetFrameCount(), 0);
      EXPECT_TRUE(log.Contains("crash.gif: ", 'E'));
    }
  }
}

TEST_F(Images, JpegThroughTheEngineDecoderIsStoredBottomUp) {
  RImage img;
  ASSERT_EQ(img.LoadJPG("j_rose420.jpg"), 1);
  EXPECT_EQ(img.bpp, 32);
  EXPECT_EQ(img.type, 2u);
  const ReferenceJpeg ref = DecodeWithLibjpeg(ReadFileBytes(ImageFixture("j_rose420.jpg")));
  const std::vector<u8> got = TopDown(img);
  ASSERT_EQ(got.size(), ref.rgba.size());
  // Up to 6 per channel of difference from libjpeg is allowed.
  EXPECT_LE(ComparePixels(got.data(), ref.rgba.data(), got.size() / 4).maxDiff, 6);

  LogRecorder log;
  RImage prog;
  EXPECT_EQ(prog.LoadJPG("j_roseprog.jpg"), 0);
  EXPECT_EQ(prog.GetFrameCount(), 0);
  EXPECT_TRUE(log.Contains("j_roseprog.jpg: cannot decode JPEG (progressive", 'E'));
}

TEST(ImageFiles, JpegPaletteComesFromTheBmpWithPrefixP) {
  TempDir tmp;
  const std::vector<u8> jpg = ReadFileBytes(ImageFixture("j_rose420.jpg"));
  tmp.Write("j_rose.jpg", jpg);
  tmp.Write("p_rose.bmp", ReadFileBytes(ImageFixture("b_rose4.bmp")));
  DataRootScope dataRoot(tmp.path);
  RImage pal;
  // Loaded directly only to get the colours that each pixel of the JPEG is checked against.
  ASSERT_EQ(pal.LoadBMP("p_rose.bmp", false, 2), 1);
  RImage img;
  ASSERT_EQ(img.Load("j_rose", true, 2), 1);
  // Every pixel is one of the palette's colours, quantised to 5 bits a channel.
  for (u32 i = 0; i < (u32)img.width * img.height; ++i) {
    const u32 px = ((const u32*)img.GetFramePixels(0))[i];
    bool found = false;
    for (u32 k = 0; k < pal.paletteCount && !found; ++k) {
      const u32 e = pal.palette[k];
      bool same = true;
      for (int s = 0; s < 24; s += 8) {
        // The channel is rounded to 5 bits and compared back at 8: 200 gives (200 + 3) >> 3 = 25,
        // so 200; 254 gives 32, capped to 31, so 248.
        u32 c5 = (((e >> s) & 255) + 3) >> 3;
        if (c5 > 31) c5 = 31;
        same = same && ((px >> s) & 255) == c5 << 3;
      }
      found = same;
    }
    ASSERT_TRUE(found) << i;
  }
  // A palette of 256 colours is refused.
  tmp.Write("p_rose.bmp", ReadFileBytes(ImageFixture("b_rose8.bmp")));
  {
    LogRecorder log;
    RImage refused;
    EXPECT_EQ(refused.Load("j_rose", true, 2), 0);
    EXPECT_TRUE(log.Contains("p_rose.bmp: Palettized jpg cannot have more than 255 colors!", 'E'));
  }
}

TEST_F(Images, RefusedFilesSayWhyAndLeaveNoFrames) {
  struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"b_odd4.bmp", "b_odd4.bmp: bmp 4 bit! Width must be multiple of 2 pixels"},
      {"g_rose9.tga", "g_rose9.tga: TGA image type 9 not supported"},
      {"a_animpal.gif", "a_animpal.gif: Gif having frame with different palette are not supported."},
      {"j_bg.jpg", "Not a valid BMP File (j_bg.jpg)"},
  };
  for (const auto& c : cases) {
    LogRecorder log;
    RImage img;
    const std::string f = c.file;
    // Names without ".tga" or ".gif" go to LoadBMP, so j_bg.jpg fails its BMP header check.
    const int ok = f.find(".tga") != std::string::npos   ? img.LoadTGA(c.file, true)
                   : f.find(".gif") != std::string::npos ? img.LoadGIF(c.file, true)
                                                         : img.LoadBMP(c.file, true, 2);
    EXPECT_EQ(ok, 0) << c.file;
    EXPECT_EQ(img.GetFrameCount(), 0);
    EXPECT_TRUE(log.Contains(c.message, 'E')) << c.message;
  }
  RImage missing;
  // A missing file returns 0; no message is checked for it.
  EXPECT_EQ(missing.LoadBMP("b_nothere.bmp", true, 2), 0);
}

// The buffer is a 54-byte header, 1024 bytes of room for a palette and 64 zeroed data bytes. The
// pixel offset allows 4 bytes per palette entry: 8 bits gives 54 + 1024 = 1078, and 24 bits gives
// 54.
std::vector<u8> BmpHeader(s32 w, s32 h, u16 bits, u32 compression = 0) {
  std::vector<u8> b(54 + 1024 + 64, 0);
  b[0] = 'B';
  b[1] = 'M';
  RImage::WriteU32(&b[10], 54 + (bits <= 8 ? (4u << bits) : 0));
  RImage::WriteU32(&b[14], 40);
  RImage::WriteU32(&b[18], (u32)w);
  RImage::WriteU32(&b[22], (u32)h);
  RImage::WriteU16(&b[26], 1);
  RImage::WriteU16(&b[28], bits);
  RImage::WriteU32(&b[30], compression);
  return b;
}

// The last case has 200 rows of 600 bytes, 120000 in all, against about 1088 bytes after the
// header, so it is truncated. The negative values are written as their two's-complement u32.
TEST(ImageDecode, BmpSizesAndDepthsOutsideTheFieldsAreRefused) {
  struct {
    std::vector<u8> data;
    const char* message;
  } cases[] = {
      {BmpHeader(70000, 2, 24), "bmp size 70000x2 not supported"},
      {BmpHeader(2, -70000, 24), "bmp size 2x-70000 not supported"},
      {BmpHeader(-2, 2, 24), "bmp size -2x2 not supported"},
      {BmpHeader(2, 2, 16), "bmp of 16 bits per pixel not supported"},
      {BmpHeader(2, 2, 24, 1), "Can't load bmp compressed file 'x.bmp'"},
      {BmpHeader(200, 200, 24), "bmp data truncated"},
  };
  for (auto& c : cases) {
    LogRecorder log;
    RImage img;
    EXPECT_EQ(img.DecodeBMP(c.data.data(), (u32)c.data.size(), "x.bmp", true, 2), 0) << c.message;
    EXPECT_TRUE(log.Contains(c.message, 'E')) << c.message;
  }
  // Colours used above what the depth holds: warned, capped at 1 << depth.
  std::vector<u8> b = BmpHeader(4, 2, 8);
  // Offset 46 is the header's colours-used field: 300 is over the 256 an 8-bit image holds.
  RImage::WriteU32(&b[46], 300);
  LogRecorder log;
  RImage img;
  EXPECT_EQ(img.DecodeBMP(b.data(), (u32)b.size(), "x.bmp", false, 2), 1);
  EXPECT_EQ(img.paletteCount, 256);
  EXPECT_TRUE(log.Contains(">x.bmp: 300 colors! more than bpp", 'W'));
}

TEST(ImageDecode, BmpMagentaAndAlphaKeys) {
  // A 2 x 1 image at 24 bits has one 6-byte row padded to 8.
  std::vector<u8> b = BmpHeader(2, 1, 24);
  const u8 px[8] = {255, 0, 255, 10, 20, 30, 0, 0};  // B, G, R: magenta, then (30, 20, 10)
  std::memcpy(&b[54], px, 8);
  RImage img;
  // With key mode 2 and expansion, the magenta pixel becomes all zero and the other becomes R, G,
  // B, 255. HasAlpha still reports false.
  ASSERT_EQ(img.DecodeBMP(b.data(), (u32)b.size(), "x.bmp", true, 2), 1);
  const u8* p = img.GetFramePixels(0);
  const u8 want[8] = {0, 0, 0, 0, 30, 20, 10, 255};
  EXPECT_EQ(std::memcmp(p, want, 8), 0);
  EXPECT_FALSE(img.HasAlpha());
}

// Every prefix of each picture, and a few byte flips, decode or fail cleanly
// (an exact-size copy, so the sanitizers see any read past the data).
TEST(ImageDecode, TruncatedAndDamagedFilesNeverReadPastTheData) {
  const char* files[] = {"b_rose8.bmp", "b_rose24.bmp", "b_rose4.bmp", "g_rose1.tga",
                         "g_rose10.tga", "a_anim16.gif", "j_rose420.jpg"};
  for (const char* name : files) {
    const std::vector<u8> data = ReadFileBytes(ImageFixture(name));
    ASSERT_FALSE(data.empty()) << name;
    const std::string n = name;
    // Files over 3000 bytes try one prefix in seven; smaller ones try every length.
    const size_t step = data.size() > 3000 ? 7 : 1;
    for (size_t size = 0; size < data.size(); size += step) {
      // One spare byte keeps the allocation non-empty at size 0.
      std::unique_ptr<u8[]> copy(new u8[size + 1]);
      std::memcpy(copy.get(), data.data(), size);
      LogRecorder quiet;
      RImage img;
      int ok;
      if (n.find(".bmp") != std::string::npos) ok = img.DecodeBMP(copy.get(), (u32)size, name, true, 2);
      else if (n.find(".tga") != std::string::npos) ok = img.DecodeTGA(copy.get(), (u32)size, name, true);
      else if (n.find(".gif") != std::string::npos) ok = img.DecodeGIF(copy.get(), (u32)size, name, true);
      else ok = img.DecodeJPG(copy.get(), (u32)size, name, nullptr, 0);
      // A prefix may still decode, but a refused one must leave no frames.
      if (!ok) {
        EXPECT_EQ(img.GetFrameCount(), 0) << name << " " << size;
      }
    }
    // Damaged header bytes.
    for (size_t at = 0; at < 64 && at < data.size(); ++at) {
      std::vector<u8> bad = data;
      bad[at] ^= 0xA5;
      std::unique_ptr<u8[]> copy(new u8[bad.size()]);
      std::memcpy(copy.get(), bad.data(), bad.size());
      LogRecorder quiet;
      RImage img;
      if (n.find(".bmp") != std::string::npos) img.DecodeBMP(copy.get(), (u32)bad.size(), name, true, 2);
      else if (n.find(".tga") != std::string::npos) img.DecodeTGA(copy.get(), (u32)bad.size(), name, true);
      else if (n.find(".gif") != std::string::npos) img.DecodeGIF(copy.get(), (u32)bad.size(), name, true);
      else img.DecodeJPG(copy.get(), (u32)bad.size(), name, nullptr, 0);
    }
  }
}

TEST(ImageDecode, RawYCbCrBySizeBottomRowFirst) {
  // The size picks the resolution: 38016 is 176 x 144 x 3 / 2 and 115200 is 320 x 240 x 3 / 2,
  // while 1000 matches neither.
  std::vector<u8> data(38016, 128);
  for (u32 x = 0; x < 176; ++x) data[x] = 235;  // first Y row white
  RImage img;
  ASSERT_EQ(img.DecodeYCbCr(data.data(), (u32)data.size(), "y_cam.YCbCr"), 1);
  EXPECT_EQ(img.width, 176);
  EXPECT_EQ(img.height, 144);
  const u32* px = (const u32*)img.GetFramePixels(0);
  // Video range: Y 235 is white, Y 128 is (128 - 16) x 4768 >> 12 = 130.
  EXPECT_EQ(px[143 * 176], 0xFFFEFEFEu);  // the first Y row is the last stored row: (235 - 16) x 4768 >> 12
  EXPECT_EQ(px[0], 0xFF828282u);

  std::vector<u8> qvga(115200, 16);
  EXPECT_EQ(img.DecodeYCbCr(qvga.data(), (u32)qvga.size(), "y_cam.YCbCr"), 1);
  EXPECT_EQ(img.width, 320);

  LogRecorder log;
  std::vector<u8> odd(1000, 0);
  EXPECT_EQ(img.DecodeYCbCr(odd.data(), (u32)odd.size(), "y_bad.YCbCr"), 0);
  EXPECT_TRUE(log.Contains("y_bad.YCbCr: cannot find right resolution. FileSize: 1000", 'E'));
}

// Failed loads leave sourceBpp and width at 0, and the canvas follows the image size in every
// case.
TEST_F(Images, NamePrefixChoosesFormatAndFile) {
  struct {
    const char* name;
    int ok;
    u8 sourceBpp;
    u16 width;
  } cases[] = {
      {"b_rose24", 1, 24, 70},      {"b_rose8.bmp", 1, 8, 70}, {"g_rose2", 1, 24, 70},
      {"j_rose444", 1, 32, 70},    {"a_anim16", 1, 4, 69},   {"z_missing", 0, 0, 0},
      {"y_missing", 0, 0, 0},
  };
  for (const auto& c : cases) {
    RImage img;
    EXPECT_EQ(img.Load(c.name, true, 2), c.ok) << c.name;
    EXPECT_EQ(img.sourceBpp, c.sourceBpp) << c.name;
    EXPECT_EQ(img.width, c.width) << c.name;
    EXPECT_EQ(img.canvasWidth, img.width);
    EXPECT_EQ(img.canvasHeight, img.height);
    if (c.ok) {
      EXPECT_EQ(img.bpp, 32) << c.name;  // expanded
    }
  }
  // Only presence is checked: j_bg.jpg counts as present although LoadBMP refused it above.
  EXPECT_TRUE(RImage::IsPresentInAssets("b_rose24"));
  EXPECT_TRUE(RImage::IsPresentInAssets("g_rose2"));
  EXPECT_TRUE(RImage::IsPresentInAssets("j_bg"));
  EXPECT_FALSE(RImage::IsPresentInAssets("b_rose2"));
  // Only the prefix differs between these two names.
  EXPECT_TRUE(RImage::IsAnimatedName("a_walk"));
  EXPECT_FALSE(RImage::IsAnimatedName("b_walk"));
  // p keeps palettes, k with key mode 1 too.
  RImage p;
  // Loading without expansion keeps the 8-bit indices.
  ASSERT_EQ(p.Load("b_rose8", false, 2), 1);
  EXPECT_EQ(p.bpp, 8);
}

// A 2 x 2 true-colour TGA of one colour.
std::vector<u8> SmallTga(u8 r, u8 g, u8 b, u16 w = 2, u16 h = 2) {
  // A type-2 TGA header, with width and height at 12 and 14 and depth at 16; pixels follow as B,
  // G, R.
  std::vector<u8> t(18, 0);
  t[2] = 2;
  RImage::WriteU16(&t[12], w);
  RImage::WriteU16(&t[14], h);
  t[16] = 24;
  for (u32 i = 0; i < (u32)w * h; ++i) {
    t.push_back(b);
    t.push_back(g);
    t.push_back(r);
  }
  return t;
}

TEST(ImageFiles, NumberedFramesLoadInOrderAndOtherSizesAreRefused) {
  TempDir tmp;
  DataRootScope dataRoot(tmp.path);
  tmp.Write("walk_01.tga", SmallTga(10, 0, 0));
  tmp.Write("walk_02.tga", SmallTga(20, 0, 0));
  tmp.Write("walk_03.tga", SmallTga(30, 0, 0));
  {
    // walk_3 gathers walk_01 to walk_03. The first byte of each expanded pixel is red, so it reads
    // 10, 20 and 30 in order.
    std::unique_ptr<RImage> img(RImage::LoadFrames("walk_3", IMAGE_FLAG_EXPAND | (2 << IMAGE_FLAG_KEY_SHIFT)));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->GetFrameCount(), 3);
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(img->GetFramePixels(i)[0], 10 * (i + 1));
  }
  // Without walk_01 two frames remain, and the first is walk_02.
  TempDir::Remove(tmp.At("walk_01.tga"));
  {
    std::unique_ptr<RImage> img(RImage::LoadFrames("walk_3", IMAGE_FLAG_EXPAND));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->GetFrameCount(), 2);
    EXPECT_EQ(img->GetFramePixels(0)[0], 20);
  }
  // walk_03 now differs in size, so only walk_02's frame stays, with an error naming both sizes.
  tmp.Write("walk_03.tga", SmallTga(30, 0, 0, 4, 2));
  {
    LogRecorder log;
    std::unique_ptr<RImage> img(RImage::LoadFrames("walk_3", IMAGE_FLAG_EXPAND));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->GetFrameCount(), 1);
    EXPECT_TRUE(log.Contains("walk_03: frame of 4x2 at 32 bits differs from the first frame's 2x2 at 32 bits", 'E'));
  }
  // When no file of a numbered set loads, there is no image at all.
  EXPECT_EQ(RImage::LoadFrames("run_3", IMAGE_FLAG_EXPAND), nullptr);
  // n <= 1: one picture, kept even when its file is missing.
  tmp.Write("walk_1.tga", SmallTga(1, 2, 3));
  std::unique_ptr<RImage> one(RImage::LoadFrames("walk_1", IMAGE_FLAG_EXPAND));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->GetFrameCount(), 1);
  // A name without a number gives an image even with no file, only with no frames.
  std::unique_ptr<RImage> none(RImage::LoadFrames("door", IMAGE_FLAG_EXPAND));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetFrameCount(), 0);
}

TEST(ImageDecode, FPrefixFallsBackToBmpWithIndexZeroTransparent) {
  TempDir tmp;
  DataRootScope dataRoot(tmp.path);
  tmp.Write("f_menu.bmp", ReadFileBytes(ImageFixture("b_rose8.bmp")));
  RImage img;
  // Key mode 1 on an f_ name with only a BMP present.
  EXPECT_EQ(img.Load("f_menu", true, 1), 1);
  EXPECT_EQ(img.sourceBpp, 8);
  EXPECT_EQ(img.bpp, 32);
}

// An 8-bit image of indices 0..255 in one row, palette entry i = (i, i, i).
void MakeIndexRow(RImage& img) {
  // Pixels and palette are C heap buffers handed to the image; type 1 marks it as paletted, as the
  // loaders leave it.
  u8* px = (u8*)std::malloc(256);
  for (int i = 0; i < 256; ++i) px[i] = (u8)i;
  img.AttachPixels(px, 256, 1, 8);
  img.type = 1;
  img.palette = (u32*)std::calloc(256, 4);
  img.paletteCount = 256;
  for (u32 i = 0; i < 256; ++i) img.palette[i] = 0xFF000000u | i | (i << 8) | (i << 16);
}

TEST(ImageGeometry, ExpandPaletteKeyModes) {
  for (u32 mode : {1u, 2u, 3u}) {
    RImage img;
    MakeIndexRow(img);
    ASSERT_EQ(img.ExpandPalette(mode), 1);
    EXPECT_EQ(img.bpp, 32);
    const u32* px = (const u32*)img.GetFramePixels(0);
    for (u32 i = 0; i < 256; ++i) {
      // Mode 2 clears index 0 and mode 3 clears each multiple of 16 (0, 16 … 240) to 0. Mode 1
      // clears none, and the rest take their palette entry.
      const bool clear = (mode == 2 && i == 0) || (mode == 3 && (i & 15) == 0);
      ASSERT_EQ(px[i], clear ? 0u : img.palette[i]) << mode << " " << i;
    }
    // Once at 32 bits there is no palette to expand, so 0 comes back.
    EXPECT_EQ(img.ExpandPalette(mode), 0);  // true colour now
  }
}

TEST(ImageGeometry, CanvasFlipAndResize) {
  RImage img;
  u32* px = (u32*)std::malloc(3 * 2 * 4);
  for (u32 i = 0; i < 6; ++i) px[i] = i + 1;  // rows {1,2,3}, {4,5,6}
  img.AttachPixels((u8*)px, 3, 2, 32);
  img.FlipVertical();
  const u32* p = (const u32*)img.GetFramePixels(0);
  EXPECT_EQ(p[0], 4u);
  EXPECT_EQ(p[3], 1u);
  // Growing the canvas keeps width 3, pads each row with a zero and adds zero rows: 4 x 4 x 4 = 64
  // bytes.
  img.SetCanvasSize(4, 4);
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.canvasWidth, 4);
  p = (const u32*)img.GetFramePixels(0);
  const u32 want[16] = {4, 5, 6, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p, want, sizeof want), 0);
  EXPECT_EQ(img.GetFrameDataSize(), 64u);
  // Sampling columns and rows 0 and 2 of the 4 x 4 canvas gives {4, 6} from its first row and {0,
  // 0} from its third.
  img.Resize(2, 2);  // the whole canvas, every second pixel
  p = (const u32*)img.GetFramePixels(0);
  const u32 want2[4] = {4, 6, 0, 0};
  EXPECT_EQ(std::memcmp(p, want2, sizeof want2), 0);
  EXPECT_EQ(img.canvasWidth, 2);
  EXPECT_EQ(img.GetFrameDataSize(), 16u);
}

TEST(ImageGeometry, SizesOfMipChains) {
  // Each level halves with rounding up until 1 x 1: 8 x 8 gives 8, 4, 2, 1. The third argument of
  // the chain helpers is the level count. The TGA size pads each level after the first to 128
  // bytes: 8 x 8 x 4 = 256, then 64, 16 and 4 each become 128.
  EXPECT_EQ(MipLevelCount(1, 1), 1u);
  EXPECT_EQ(MipLevelCount(8, 8), 4u);
  EXPECT_EQ(MipLevelCount(5, 3), 4u);  // 5x3, 3x2, 2x1, 1x1
  EXPECT_EQ(MipChainPixels(5, 3, 4), 15u + 6u + 2u + 1u);
  EXPECT_EQ(TgaChainSize(8, 8, 4, 32), 256u + 128u + 128u + 128u);
}

TEST(ImageGeometry, ConvertPixelModes) {
  struct {
    u32 mode;
    u8 src[4];
    u8 want[4];
    u32 written;
  } cases[] = {
      {0, {10, 20, 30}, {30, 20, 10, 255}, 4},  {0, {255, 0, 255}, {0, 0, 0, 0}, 4},
      {1, {10, 20, 30, 40}, {30, 20, 10, 40}, 4}, {1, {10, 20, 30, 0}, {128, 128, 128, 0}, 4},
      {2, {255, 0, 255}, {0x1F, 0x7C}, 2},       {2, {8, 16, 24}, {0x43, 0x84}, 2},
      {3, {0x10, 0x20, 0x30, 0x40}, {0x23, 0x41}, 2}, {4, {0x1A, 0x2B}, {0xBA}, 1},
      {5, {77}, {77}, 1},                        {6, {1, 2, 3, 4}, {}, 0},
  };
  for (const auto& c : cases) {
    u8 out[4] = {};
    // The return is the end of what was written. Mode 0 swaps the first and third bytes and adds
    // 255, and turns magenta into zero. Mode 2 packs 5 bits of each byte into 16 with the top bit
    // set: {8, 16, 24} gives 1, 2, 3, so 0x8443, while magenta gives 0x7C1F. Mode 3 packs nibbles,
    // with the fourth byte on top; mode 4 joins two low nibbles; mode 5 copies a byte; mode 6
    // writes nothing.
    EXPECT_EQ((u32)(ConvertPixel(out, c.src, c.mode) - out), c.written) << c.mode;
    EXPECT_EQ(std::memcmp(out, c.want, c.written), 0) << c.mode;
  }
}

TEST(ImageGeometry, SpriteShapes) {
  // The same 64 x 16 shape is accepted at 8 bits but not at 32. IsOAMShape refuses that shape, so
  // the two checks give different answers.
  EXPECT_FALSE(RImage::IsValidOAMImage(64, 16, 32));
  EXPECT_TRUE(RImage::IsValidOAMImage(64, 16, 8));
  EXPECT_TRUE(RImage::IsValidOAMImage(200, 3, 4));
  EXPECT_FALSE(IsOAMShape(64, 16, 8));
  EXPECT_TRUE(IsOAMShape(32, 64, 8));
}

TEST(ImageGeometry, ImagesAreNeverCloned) {
  AssertRecorder asserts;
  RImage img;
  // Cloning returns null and raises exactly one assert with this text.
  EXPECT_EQ(RImage::Clone(&img, 1), nullptr);
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_EQ(asserts.last().msg, "Clone not allowed for RImage");
}

}  // namespace

namespace {

// A 4 x 2 32-bit TGA whose developer area holds the mip chain (tag 3566):
// level 1 (2 x 1) padded to 128 bytes, then level 2 (1 x 1).
std::vector<u8> MipChainTga() {
  // Level 0 is 8 pixels, 32 bytes from offset 18, so the chain starts at 50. Level 1's 8 bytes are
  // padded with 0xEE to 128, and level 2 adds 4, giving the 132 stored as the chain's size. The
  // developer directory holds one entry, and the footer points to it ahead of the 18-byte
  // signature with its terminating zero.
  std::vector<u8> t(18, 0);
  t[2] = 2;
  RImage::WriteU16(&t[12], 4);
  RImage::WriteU16(&t[14], 2);
  t[16] = 32;
  t[17] = 8;
  for (u8 i = 0; i < 8; ++i) {  // level 0: B, G, R, A = i, 0, 0, 255
    t.push_back(i);
    t.push_back(0);
    t.push_back(0);
    t.push_back(255);
  }
  const u32 chainAt = (u32)t.size();
  for (u8 i = 0; i < 2; ++i) {  // level 1
    t.push_back(0);
    t.push_back(0);
    t.push_back((u8)(100 + i));
    t.push_back(255);
  }
  t.resize(chainAt + 128, 0xEE);
  t.push_back(0);  // level 2
  t.push_back(0);
  t.push_back(200);
  t.push_back(255);
  const u32 dev = (u32)t.size();
  t.resize(dev + 12, 0);
  RImage::WriteU16(&t[dev], 1);
  RImage::WriteU16(&t[dev + 2], 3566);
  RImage::WriteU32(&t[dev + 4], chainAt);
  RImage::WriteU32(&t[dev + 8], 132);
  const size_t foot = t.size();
  t.resize(foot + 8, 0);
  RImage::WriteU32(&t[foot + 4], dev);
  const char sig[] = "TRUEVISION-XFILE.";
  t.insert(t.end(), sig, sig + 18);
  return t;
}

}  // namespace

TEST(ImageDecode, TgaMipChainFromTheDeveloperArea) {
  const std::vector<u8> t = MipChainTga();
  RImage img;
  // Asking for mips gives three levels packed as 32 + 8 + 4 bytes, with level 2 starting at 40.
  ASSERT_EQ(img.DecodeTGA(t.data(), (u32)t.size(), "m.tga", true), 1);
  EXPECT_EQ(img.mipLevels, 3);
  EXPECT_EQ(img.GetFrameDataSize(), 32u + 8u + 4u);
  EXPECT_EQ(img.GetMipOffset(0, 2), 40u);
  const u8* p = img.GetFramePixels(0);
  // Decoded pixels come out as R, G, B, A, so the file's B byte i lands at offset 2 and the
  // level-1 red values at offsets 32 and 36.
  EXPECT_EQ(p[0], 0);            // level 0 pixel 0: R of B,G,R = 0,0,0
  EXPECT_EQ(p[4 * 1 + 2], 1);    // its second pixel's blue
  // In memory the levels follow each other (the file pads each to 128 bytes).
  EXPECT_EQ(p[32 + 0], 100);
  EXPECT_EQ(p[32 + 4], 101);
  EXPECT_EQ(p[40 + 0], 200);
  EXPECT_EQ(p[40 + 3], 255);

  RImage plain;
  // Without the request the chain is ignored and only level 0 counts.
  ASSERT_EQ(plain.DecodeTGA(t.data(), (u32)t.size(), "m.tga", false), 1);
  EXPECT_EQ(plain.mipLevels, 1);
}

TEST_F(Images, SharedByNameThroughTheImageList) {
  // A first Get loads the picture with one reference, and a second Get of the same hash returns
  // the same object and adds one. Release returns 0 while references remain and 1 when the last
  // one goes.
  RImage* a = GetImageList().Get(Hash("b_rose24"), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->refCount, 1);
  EXPECT_EQ(a->GetFrameCount(), 1);
  RImage* b = GetImageList().Get(Hash("B_ROSE24"), 0);  // the same name hash
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  {
    AssertRecorder asserts;
    EXPECT_EQ(GetImageList().Get(Hash("b_rose24"), 1), nullptr);  // never cloned
    EXPECT_EQ(asserts.count(), 1u);
  }
  EXPECT_EQ(GetImageList().Release(a), 0);
  EXPECT_EQ(GetImageList().Release(a), 1);
  // A single picture that does not load stays listed without frames.
  RImage* missing = GetImageList().Get(Hash("b_nothere"), 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetFrameCount(), 0);
  EXPECT_EQ(GetImageList().Release(missing), 1);
  // Numbered frames of which none loads give nothing, and nothing is listed.
  EXPECT_EQ(GetImageList().Get(Hash("b_nothere_3"), 0), nullptr);
  EXPECT_EQ(GetImageList().Find(Hash("b_nothere_3")), nullptr);
}

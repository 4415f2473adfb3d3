// The avic program: numbered pictures into an AVI file, read back with the
// AVI reader the engine's movie tests use; the video background the build
// makes for the data root; and the runs that must leave no video.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/render/AviReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

void PutU16(std::vector<u8>& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}
void PutU32(std::vector<u8>& b, u32 v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

// A 24-bit BMP of one colour (R, G, B) with a different first pixel of the
// bottom row (so a frame's orientation shows).
std::vector<u8> Bmp(u32 w, u32 h, u8 r, u8 g, u8 b) {
  const u32 row = (w * 3 + 3) & ~3u;
  std::vector<u8> f{'B', 'M'};
  PutU32(f, 54 + row * h);
  PutU32(f, 0);
  PutU32(f, 54);
  PutU32(f, 40);
  PutU32(f, w);
  PutU32(f, h);
  PutU16(f, 1);
  PutU16(f, 24);
  for (int i = 0; i < 6; ++i) PutU32(f, 0);
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      const bool mark = x == 0 && y == 0;
      f.push_back(mark ? 255 : b);
      f.push_back(mark ? 255 : g);
      f.push_back(mark ? 255 : r);
    }
    for (u32 p = w * 3; p < row; ++p) f.push_back(0);
  }
  return f;
}

TEST(Avic, NumberedPicturesBecomeTheVideosFramesInOrder) {
  TempDir tmp;
  tmp.MakeDir("f");
  const u8 shades[4] = {10, 80, 150, 220};
  for (int i = 0; i < 4; ++i) tmp.Write("f/p" + std::to_string(i + 1) + ".bmp", Bmp(8, 6, shades[i], 0, 255 - shades[i]));
  tmp.Write("f/p6.bmp", Bmp(8, 6, 0, 0, 0));  // after the gap: not taken
  ToolRun run = RunTool("avic -r 10 -o '" + tmp.At("v.avi") + "' '" + tmp.At("f/p%d.bmp") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  const AviFile avi = ReadAvi(tmp.At("v.avi"));
  ASSERT_EQ(avi.error, "");
  EXPECT_EQ(avi.width, 8u);
  EXPECT_EQ(avi.height, 6u);
  EXPECT_EQ(avi.rate / avi.scale, 10u);
  ASSERT_EQ(avi.frames.size(), 4u);  // numbers 1-4: there is no 0, 5 is missing
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::vector<u8>& f = avi.frames[static_cast<size_t>(i)];
    ASSERT_GE(f.size(), 8u * 3 * 6);
    // Uncompressed DIB rows, bottom first, B G R: the mark, then the colour.
    EXPECT_EQ(f[0], 255);
    EXPECT_EQ(f[3], 255 - shades[i]);
    EXPECT_EQ(f[4], 0);
    EXPECT_EQ(f[5], shades[i]);
  }
  run = RunTool("avic --mjpeg -o '" + tmp.At("m.avi") + "' '" + tmp.At("f/p%d.bmp") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  const AviFile mjpeg = ReadAvi(tmp.At("m.avi"));
  ASSERT_EQ(mjpeg.error, "");
  EXPECT_EQ(std::string(mjpeg.compression), "MJPG");
  ASSERT_EQ(mjpeg.frames.size(), 4u);
  EXPECT_EQ(mjpeg.frames[0][0], 0xFF);  // a JPEG's start of image
  EXPECT_EQ(mjpeg.frames[0][1], 0xD8);
}

// A picture of another size, one that cannot be decoded, a pattern without
// pictures: exit 1, naming the picture, and the previous video stays; a bad
// command line: 2.
TEST(Avic, FaultsNameThePictureAndKeepThePreviousVideo) {
  TempDir tmp;
  tmp.WriteText("v.avi", "previous");
  struct Case {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    const char* named;
  };
  const std::vector<u8> bad{'B', 'M', 1, 2, 3};
  const Case cases[] = {
      {{{"a_00.bmp", Bmp(4, 4, 1, 2, 3)}, {"a_01.bmp", Bmp(4, 5, 1, 2, 3)}}, "a_01.bmp: is 4x5, the first picture 4x4"},
      {{{"a_00.bmp", Bmp(4, 4, 1, 2, 3)}, {"a_01.bmp", bad}}, "a_01.bmp: cannot be decoded"},
      {{{"a_00.bmp", bad}}, "a_00.bmp: cannot be decoded"},
      {{{"a_00.txt", Bmp(4, 4, 1, 2, 3)}}, "a_00.bmp: no picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir frames;
    for (const auto& f : c.files) frames.Write(f.first, f.second);
    ToolRun run = RunTool("avic -o '" + tmp.At("v.avi") + "' '" + frames.At("a_%02d.bmp") + "'");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
    EXPECT_EQ(tmp.ReadText("v.avi"), "previous");
  }
  for (const char* args : {"avic", "avic -o x.avi", "avic -o x.avi a.bmp", "avic -o x.avi a%d%d.bmp",
                           "avic -r 0 -o x.avi a%d.bmp", "avic -o x.avi a%s.bmp", "avic -z -o x.avi a%d.bmp"})
    EXPECT_EQ(RunTool(args).code, 2) << args;
}

// The data root's video background: the build's pictures in Motion JPEG,
// at the background size.
TEST(AvicContent, TheVideoBackgroundIsInTheDataRoot) {
  const AviFile avi = ReadAvi(std::string(DVK_FIXTURE_DIR) + "/../Data/background/sky.avi");
  ASSERT_EQ(avi.error, "");
  EXPECT_EQ(avi.width, 852u);
  EXPECT_EQ(avi.height, 480u);
  EXPECT_EQ(std::string(avi.compression), "MJPG");
  EXPECT_EQ(avi.frames.size(), 24u);
  EXPECT_EQ(avi.rate / avi.scale, 12u);
}

}  // namespace

/*
 * Tests the AVI writer and the movie recorder by writing files into a temporary folder and reading
 * them back with ReadAvi. The tests cover frame layout and row padding, stopping at a size limit,
 * refusal of opens that cannot work, and the recorder stacking two screens into one frame. They
 * also check that messages reach the movie message handler. A last test, skipped when ffprobe is
 * absent, checks that an outside decoder counts every frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/AviWriter.h"
#include "engine/render/RMovieRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/render/AviReader.h"
#include "tests/support/Recorders.h"

namespace {

// A frame of B, G, R, x pixels, bottom row first, whose pixel i is (i, seed, 7).
std::vector<u8> Frame(u32 w, u32 h, u8 seed) {
  std::vector<u8> f((size_t)w * h * 4);
  for (u32 i = 0; i < w * h; ++i) {
    // The blue byte keeps only the low 8 bits of i, so frames with more than 256 pixels repeat.
    f[i * 4] = (u8)i;
    f[i * 4 + 1] = seed;
    f[i * 4 + 2] = 7;
    f[i * 4 + 3] = 0xFF;
  }
  return f;
}

// Writes frames frames of w x h to path; false when any step fails.
bool WriteMovie(const std::string& path, u32 w, u32 h, u32 frames) {
  AviWriter avi;
  // 30 frames per second, uncompressed.
  if (!avi.Open(path.c_str(), w, h, 30, AviWriter::AVI_UNCOMPRESSED)) return false;
  for (u32 i = 0; i < frames; ++i)
    if (avi.WriteFrame(Frame(w, h, (u8)i).data()) != 1) return false;
  // A successful Close must also leave the writer closed.
  return avi.Close() && !avi.IsOpen();
}

// Collects "title:text" from the movie message handler. Each test that uses it clears it first and
// removes the handler afterwards.
std::vector<std::string> g_messages;
void RecordMessage(const char* text, const char* title) { g_messages.push_back(std::string(title) + ":" + text); }

}  // namespace

TEST(AviWriter, UncompressedFramesAreIndexedBottomUpAndPadded) {
  TempDir tmp;
  const std::string path = tmp.At("raw.avi");
  // 5 x 3 pixels, 3 frames.
  ASSERT_TRUE(WriteMovie(path, 5, 3, 3));

  const AviFile f = ReadAvi(path);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.width, 5u);
  EXPECT_EQ(f.height, 3u);
  EXPECT_EQ(f.rate, 30u);
  EXPECT_EQ(f.scale, 1u);
  // The fourth byte of each source pixel is dropped, leaving 24 bits.
  EXPECT_EQ(f.bitCount, 24u);
  EXPECT_EQ(std::memcmp(f.compression, "\0\0\0\0", 4), 0);
  ASSERT_EQ(f.frames.size(), 3u);
  // Rows of 15 bytes padded to 16; pixel 6 (row 1, x 1) of frame 2.
  ASSERT_EQ(f.frames[2].size(), 48u);
  // 5 pixels x 3 bytes gives 15, padded to 16 per row. Row 1 starts at byte 16, and x 1 is 3 bytes
  // further on: B = 6 (pixel index), G = 2 (the seed of frame 2), R = 7.
  EXPECT_EQ(f.frames[2][16 + 3], 6);
  EXPECT_EQ(f.frames[2][16 + 4], 2);
  EXPECT_EQ(f.frames[2][16 + 5], 7);
  // The pad byte that ends row 0 is zero.
  EXPECT_EQ(f.frames[2][15], 0);
}

TEST(AviWriter, StopsCleanlyAtTheSizeLimit) {
  TempDir tmp;
  const std::string path = tmp.At("limit.avi");
  LogRecorder log;
  AviWriter avi;
  // A limit of 65536 bytes. Each 100 x 100 frame is 300-byte rows x 100 = 30000 bytes.
  ASSERT_TRUE(avi.Open(path.c_str(), 100, 100, 30, AviWriter::AVI_UNCOMPRESSED, 64 * 1024));
  const std::vector<u8> frame = Frame(100, 100, 1);
  EXPECT_EQ(avi.WriteFrame(frame.data()), 1);
  EXPECT_EQ(avi.WriteFrame(frame.data()), 1);
  EXPECT_EQ(avi.WriteFrame(frame.data()), -1);  // 3 x 30000 bytes pass 64 KB
  EXPECT_FALSE(avi.IsOpen());
  EXPECT_TRUE(log.Contains("size limit", 'E'));
  // A closed writer returns 0, not -1.
  EXPECT_EQ(avi.WriteFrame(frame.data()), 0);
  const AviFile f = ReadAvi(path);
  // The two frames written before the limit form a complete, valid file.
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.frames.size(), 2u);
}

TEST(AviWriter, RefusesWhatItCannotCreate) {
  LogRecorder log;
  AviWriter avi;
  EXPECT_FALSE(avi.Open("/nonexistent-folder/x.avi", 4, 4, 30, AviWriter::AVI_UNCOMPRESSED));
  EXPECT_FALSE(avi.Open(nullptr, 4, 4, 30, AviWriter::AVI_UNCOMPRESSED));
  TempDir tmp;
  EXPECT_FALSE(avi.Open(tmp.At("z.avi").c_str(), 0, 4, 30, AviWriter::AVI_UNCOMPRESSED));
  // Every open failed, so nothing is open to write to or close.
  EXPECT_EQ(avi.WriteFrame(Frame(4, 4, 0).data()), 0);
  EXPECT_FALSE(avi.Close());
}

TEST(MovieRecorder, TwoScreensStackFirstOnTopOncePerPair) {
  TempDir tmp;
  const std::string path = tmp.At("dual.avi");
  RMovieRecorder r;
  // The last three arguments are 4, 2 and 2, and the file comes out 4 x 4, two 4 x 2 screens
  // stacked into one frame.
  ASSERT_TRUE(r.Open(0, path.c_str(), 25, 4, 2, 2));
  for (u8 frame = 0; frame < 2; ++frame)
    for (u8 screen = 0; screen < 2; ++screen) {
      u8* buf = r.GetReadBuffer();
      ASSERT_NE(buf, nullptr);
      for (u32 i = 0; i < 8; ++i) {  // RGBA, as GL returns it
        // R encodes screen and frame: 10 * screen + frame.
        buf[i * 4] = (u8)(10 * screen + frame);
        buf[i * 4 + 1] = 100;
        buf[i * 4 + 2] = 200;
        buf[i * 4 + 3] = 0;
      }
      EXPECT_TRUE(r.WriteFrame());
      // The counter advances only when the second screen of a pair is written.
      EXPECT_EQ(r.GetFrameCounter(), frame + (screen == 1 ? 1 : 0));
    }
  EXPECT_TRUE(r.Stop());
  // A second Stop reports false once the recording is already stopped.
  EXPECT_FALSE(r.Stop());
  EXPECT_FALSE(r.WriteFrame());  // closed: no buffers touched

  const AviFile f = ReadAvi(path);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.width, 4u);
  EXPECT_EQ(f.height, 4u);
  EXPECT_EQ(f.rate, 30u);  // always 30, whatever was asked
  ASSERT_EQ(f.frames.size(), 2u);
  // Bottom-up rows of 12 bytes: rows 0-1 the second screen, rows 2-3 the first.
  const std::vector<u8>& last = f.frames[1];
  // RGBA from the buffer comes out as B, G, R. R = 10 * 1 + 1 = 11 is screen 1 of frame 1.
  EXPECT_EQ(last[0], 200);  // B, G, R of the second screen
  EXPECT_EQ(last[1], 100);
  EXPECT_EQ(last[2], 11);
  // Row 2 begins at byte 24, and its R byte is 0 * 10 + 1 = 1.
  EXPECT_EQ(last[2 * 12 + 2], 1);  // the first screen, on top
}

TEST(MovieRecorder, FileThatCannotBeCreatedIsReported) {
  SetMovieMessageHandler(RecordMessage);
  g_messages.clear();
  LogRecorder log;
  RMovieRecorder r;
  EXPECT_FALSE(r.Open(0, "/nonexistent-folder/m.avi", 30, 8, 8, 1));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.GetReadBuffer(), nullptr);
  EXPECT_FALSE(r.WriteFrame());
  // The failed open reports exactly one message, titled ERROR.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "ERROR:Could not open file!");
  SetMovieMessageHandler(nullptr);
}

TEST(MovieRecorder, SizeLimitEndsTheRecording) {
  SetMovieMessageHandler(RecordMessage);
  g_messages.clear();
  TempDir tmp;
  LogRecorder log;
  RMovieRecorder r;
  r.SetSizeLimit(64 * 1024);
  // With one screen, a 100 x 100 frame of 30000 bytes lets two frames under the 64 KB limit, as
  // with AviWriter.
  ASSERT_TRUE(r.Open(0, tmp.At("l.avi").c_str(), 30, 100, 100, 1));
  EXPECT_TRUE(r.WriteFrame());
  EXPECT_TRUE(r.WriteFrame());
  // The third write passes the limit, closes the file and reports it once through the handler.
  EXPECT_FALSE(r.WriteFrame());
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(ReadAvi(tmp.At("l.avi")).frames.size(), 2u);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Movie:The movie file reached its size limit; recording stopped.");
  SetMovieMessageHandler(nullptr);
}

TEST(AviWriter, FfprobeAcceptsTheFile) {
  if (!HaveFfprobe()) GTEST_SKIP() << "ffprobe is not on this machine";
  TempDir tmp;
  const std::string path = tmp.At("probe.avi");
  ASSERT_TRUE(WriteMovie(path, 32, 16, 30));
  // ffprobe must decode all 30 frames written.
  EXPECT_EQ(FfprobeFrames(path), "30");
}

// Read-back under a display: the screen rectangle comes back top row first,
// screenshots in every format load back, a recorded movie holds what was
// drawn, and painting into a texture changes and uploads its pixels.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RMovieRecorder.h"
#include "engine/render/RTexture.h"
#include "engine/render/ScreenCapture.h"
#include "tests/support/TempDir.h"
#include "tests/render/AviReader.h"
#include "tests/support/Recorders.h"
#include "tests/support/DataRootScope.h"

namespace {

constexpr int kW = 64, kH = 48;

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    saved = {BlueRoses::GetViewportX(), BlueRoses::GetViewportY(), (s16)BlueRoses::GetScreenWidth(),
             (s16)BlueRoses::GetScreenHeight()};
    BlueRoses::SetViewportOrigin(0, 0);
    BlueRoses::SetScreenWidth(kW);
    BlueRoses::SetScreenHeight(kH);
    glViewport(0, 0, kW, kH);
    dataRoot.emplace(tmp.path);
  }
  void TearDown() override {
    BlueRoses::SetViewportX(saved[0]);
    BlueRoses::SetViewportY(saved[1]);
    BlueRoses::SetScreenWidth((u16)saved[2]);
    BlueRoses::SetScreenHeight((u16)saved[3]);
  }
  // Fills the back buffer with a colour and a red bottom-left pixel and a
  // green top-left pixel.
  static void Draw(u8 r, u8 g, u8 b) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, kH - 1, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  GlWindow window{kW, kH};
  TempDir tmp;
  std::optional<DataRootScope> dataRoot;
  std::vector<s16> saved;
};

}  // namespace

TEST_F(Capture, ReadScreenIsTopRowFirst) {
  Draw(0, 0, 255);
  u8* rgb = nullptr;
  u32 w = 0, h = 0;
  ASSERT_EQ(BlueRoses::ReadScreenRGB(&rgb, &w, &h), 1);
  ASSERT_EQ(w, (u32)kW);
  ASSERT_EQ(h, (u32)kH);
  const u8* last = rgb + (size_t)(kH - 1) * kW * 3;
  EXPECT_EQ(last[0], 255);  // red bottom-left pixel ends the buffer's last row
  EXPECT_EQ(last[2], 0);
  EXPECT_EQ(rgb[1], 255);  // green top-left pixel starts it
  EXPECT_EQ(rgb[3 * 5 + 2], 255);  // blue elsewhere
  delete[] rgb;
}

TEST_F(Capture, ScreenshotsLoadBackInEveryFormat) {
  Draw(40, 80, 160);
  struct Case {
    const char* name;
    int tolerance;
  } cases[] = {{"shots/a.bmp", 0}, {"shots/a.tga", 0}, {"shots/a.jpg", 8}, {"shots/a.png", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(BlueRoses::SaveScreenshot(c.name)) << c.name;
    const std::string ext = std::string(c.name).substr(std::strlen(c.name) - 3);
    std::vector<u8> top(kW * kH * 4);  // RGBA, top row first
    if (ext == "png") {
      const std::vector<u8> bytes = tmp.Read(c.name);
      ASSERT_GT(bytes.size(), 8u);
      EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0);
      wxMemoryInputStream in(bytes.data(), bytes.size());
      wxImage img;
      ASSERT_TRUE(img.LoadFile(in, wxBITMAP_TYPE_PNG));
      ASSERT_EQ(img.GetWidth(), kW);
      for (int i = 0; i < kW * kH; ++i) {
        std::memcpy(&top[i * 4], img.GetData() + i * 3, 3);
        top[i * 4 + 3] = 255;
      }
    } else {
      RImage img;
      const int ok = ext == "bmp" ? img.LoadBMP(c.name, false, IMAGE_KEY_NONE)
                                  : ext == "tga" ? img.LoadTGA(c.name, false) : img.LoadJPG(c.name);
      ASSERT_EQ(ok, 1) << c.name;
      ASSERT_EQ(img.width, kW);
      ASSERT_EQ(img.height, kH);
      ASSERT_EQ(img.bpp, 32);
      for (int y = 0; y < kH; ++y)
        std::memcpy(&top[y * kW * 4], img.GetFramePixels(0) + (kH - 1 - y) * kW * 4, kW * 4);
    }
    auto near = [&](int x, int y, int r, int g, int b) {
      const u8* p = &top[(y * kW + x) * 4];
      return std::abs(p[0] - r) <= c.tolerance && std::abs(p[1] - g) <= c.tolerance &&
             std::abs(p[2] - b) <= c.tolerance;
    };
    EXPECT_TRUE(near(kW / 2, kH / 2, 40, 80, 160)) << c.name;
    if (!c.tolerance) {
      EXPECT_TRUE(near(0, kH - 1, 255, 0, 0)) << c.name;
      EXPECT_TRUE(near(0, 0, 0, 255, 0)) << c.name;
    }
  }
  // JPEG at quality 100: every quantiser of the first table is 1.
  const std::vector<u8> jpg = tmp.Read("shots/a.jpg");
  size_t dqt = 2;
  while (dqt + 1 < jpg.size() && !(jpg[dqt] == 0xFF && jpg[dqt + 1] == 0xDB)) ++dqt;
  ASSERT_LT(dqt + 5 + 64, jpg.size());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(jpg[dqt + 5 + i], 1) << i;
}

// What each served request's callback said, in order.
static std::vector<std::pair<u32, bool>> g_served;
static void Served(u32 ticket, bool ok, void*) { g_served.push_back({ticket, ok}); }

TEST_F(Capture, RequestsMadeDuringTheFrameAreServedFromTheFinishedPicture) {
  g_served.clear();
  Draw(0, 0, 255);  // the frame so far
  const u32 pixels = BlueRoses::RequestScreenCapture(0, nullptr, &Served);
  const u32 photo = BlueRoses::RequestScreenCapture(0, "photos/Dorvel_Photo.jpg", &Served);
  const u32 lower = BlueRoses::RequestScreenCapture(1, nullptr, &Served);
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(pixels), BlueRoses::SCREEN_CAPTURE_PENDING);
  std::vector<u8> rgb;
  u32 w = 0, h = 0;
  EXPECT_FALSE(BlueRoses::TakeScreenCapture(pixels, &rgb, &w, &h));
  Draw(255, 255, 0);  // the rest of the frame
  ASSERT_TRUE(BlueRoses::HasScreenCaptureRequests(0));
  BlueRoses::ServeScreenCaptures(0);
  EXPECT_FALSE(BlueRoses::HasScreenCaptureRequests(0));
  EXPECT_TRUE(BlueRoses::HasScreenCaptureRequests(1));  // the other screen's waits for its own picture
  EXPECT_EQ(g_served, (std::vector<std::pair<u32, bool>>{{pixels, true}, {photo, true}}));

  // The pixels: the finished picture, top row first.
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(pixels), BlueRoses::SCREEN_CAPTURE_DONE);
  ASSERT_TRUE(BlueRoses::TakeScreenCapture(pixels, &rgb, &w, &h));
  ASSERT_EQ(w, (u32)kW);
  ASSERT_EQ(h, (u32)kH);
  ASSERT_EQ(rgb.size(), (size_t)kW * kH * 3);
  const u8* middle = &rgb[((size_t)(kH / 2) * kW + kW / 2) * 3];
  EXPECT_EQ(std::vector<u8>(middle, middle + 3), (std::vector<u8>{255, 255, 0}));
  EXPECT_EQ(rgb[((size_t)(kH - 1) * kW) * 3], 255);  // the red bottom-left pixel ends it
  EXPECT_FALSE(BlueRoses::TakeScreenCapture(pixels, &rgb, &w, &h));  // taken once
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(pixels), BlueRoses::SCREEN_CAPTURE_UNKNOWN);

  // The photo: a JPEG of the same picture; it has no pixels to take.
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(photo), BlueRoses::SCREEN_CAPTURE_DONE);
  EXPECT_FALSE(BlueRoses::TakeScreenCapture(photo, &rgb, &w, &h));
  RImage img;
  ASSERT_EQ(img.LoadJPG("photos/Dorvel_Photo.jpg"), 1);
  EXPECT_EQ(img.width, kW);
  const u8* p = img.GetFramePixels(0) + ((size_t)(kH / 2) * kW + kW / 2) * 4;
  EXPECT_NEAR(p[0], 255, 8);
  EXPECT_NEAR(p[2], 0, 8);
  BlueRoses::CancelScreenCapture(photo);

  // Cancelled before it is served: its callback never runs.
  BlueRoses::CancelScreenCapture(lower);
  EXPECT_FALSE(BlueRoses::HasScreenCaptureRequests(1));
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(lower), BlueRoses::SCREEN_CAPTURE_UNKNOWN);
  EXPECT_EQ(g_served.size(), 2u);

  // A file that cannot be written fails its request, named in the log.
  tmp.WriteText("blocker", "a file where the folder should be");
  LogRecorder log;
  const u32 bad = BlueRoses::RequestScreenCapture(-1, "blocker/photo.jpg", &Served);
  BlueRoses::ServeScreenCaptures(0);
  EXPECT_EQ(BlueRoses::GetScreenCaptureState(bad), BlueRoses::SCREEN_CAPTURE_FAILED);
  EXPECT_EQ(g_served.back(), std::make_pair(bad, false));
  EXPECT_TRUE(log.Contains("blocker/photo.jpg", 'E'));
  BlueRoses::CancelScreenCapture(bad);
}

TEST_F(Capture, RecordsAThirtyFrameMovie) {
  const std::string path = tmp.At("movie.avi");  // the name below the data root
  RMovieRecorder* r = BlueRoses::StartMovie("movie.avi", 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(BlueRoses::IsMovieRecording(r));
  EXPECT_EQ(std::string(BlueRoses::GetMovieName(1)), "movie.avi");
  EXPECT_EQ(std::string(BlueRoses::GetMovieName(0)), "");
  for (int i = 0; i < 30; ++i) {
    Draw((u8)(i * 8), 0, 0);
    ASSERT_EQ(BlueRoses::RecordMovieFrame(r), 1);
  }
  EXPECT_EQ(r->GetFrameCounter(), 30);
  BlueRoses::StopMovie(r);
  EXPECT_EQ(std::string(BlueRoses::GetMovieName(1)), "");
  EXPECT_EQ(BlueRoses::RecordMovieFrame(nullptr), 0);

  const AviFile f = ReadAvi(path);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.width, (u32)kW);
  EXPECT_EQ(f.height, (u32)kH);
  EXPECT_EQ(f.rate, 30u);
  ASSERT_EQ(f.frames.size(), 30u);
  // Frame 29: the pixel above the red corner holds red 232 (B, G, R bytes).
  const size_t rowBytes = kW * 3;
  EXPECT_EQ(f.frames[29][rowBytes + 2], 232);
  EXPECT_EQ(f.frames[29][2], 255);  // the red bottom-left pixel
  EXPECT_EQ(f.frames[29][(kH - 1) * rowBytes + 1], 255);  // green top-left
  if (HaveFfprobe()) {
    EXPECT_EQ(FfprobeFrames(path), "30");
  }
}

TEST_F(Capture, MotionJpegMovieHoldsJpegFrames) {
  const std::string path = tmp.At("mjpeg.avi");
  BlueRoses::SetMovieFormat(AviWriter::AVI_MJPEG);
  RMovieRecorder* r = BlueRoses::StartMovie(("host:" + path).c_str(), 0, 1);
  BlueRoses::SetMovieFormat(AviWriter::AVI_UNCOMPRESSED);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 5; ++i) {
    Draw(0, (u8)(50 * i), 200);
    BlueRoses::RecordMovieFrame(r);
  }
  BlueRoses::StopMovie(r);
  const AviFile f = ReadAvi(path);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(std::string(f.handler), "MJPG");
  EXPECT_EQ(std::string(f.compression), "MJPG");
  ASSERT_EQ(f.frames.size(), 5u);
  wxMemoryInputStream in(f.frames[4].data(), f.frames[4].size());
  wxImage img;
  ASSERT_TRUE(img.LoadFile(in, wxBITMAP_TYPE_JPEG));
  ASSERT_EQ(img.GetWidth(), kW);
  const u8* mid = img.GetData() + ((kH / 2) * kW + kW / 2) * 3;
  EXPECT_NEAR(mid[1], 200, 6);
  EXPECT_NEAR(mid[2], 200, 6);
  if (HaveFfprobe()) {
    EXPECT_EQ(FfprobeFrames(path), "5");
  }
}

TEST_F(Capture, StartMovieReturnsNullWhenTheFileCannotBeOpened) {
  LogRecorder log;
  RMovieRecorder* r = BlueRoses::StartMovie("/nonexistent-folder/m.avi", 0, 1);
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(BlueRoses::IsMovieRecording(r));
  EXPECT_EQ(std::string(BlueRoses::GetMovieName(1)), "");
  EXPECT_TRUE(log.Contains("Could not open file!", 'E'));
  BlueRoses::StopMovie(nullptr);
}

namespace {

// The texture's level 0 as GL holds it (RGBA, bottom row first).
std::vector<u8> TextureLevel(u32 id, int w, int h) {
  std::vector<u8> out((size_t)w * h * 4);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// Pixel (x, y from the top) of a 32-bit texture's frame.
u8* At(RTexture& t, int x, int y) {
  RImage* img = t.GetImage();
  return img->GetFramePixels(0) + ((size_t)(img->canvasHeight - 1 - y) * img->canvasWidth + x) * 4;
}

}  // namespace

TEST_F(Capture, BlitTakesTheBrighterRedOverlapOnlyAndUploads) {
  RTexture dst(4, 4, 32), src(2, 2, 32);
  std::vector<u8> grey(4 * 4 * 4, 50), srcPixels(2 * 2 * 4, 0);
  dst.SetPixels(grey.data());
  // Source top row (stored last): red 200 then 0; bottom row: red 10, 30.
  const u8 reds[4] = {10, 30, 200, 0};
  for (int i = 0; i < 4; ++i) srcPixels[i * 4] = reds[i];
  src.SetPixels(srcPixels.data());
  const u32 id = dst.CreateGLTexture(false);
  ASSERT_NE(id, 0u);

  const s32 pos[2] = {-1, 3};  // left of and below the destination's edge
  BlueRoses::BlitTexture(&dst, &src, pos, 0, nullptr);
  // Only the source's column 1, row 0 (red 0) falls on dst (0, 3): unchanged.
  EXPECT_EQ(At(dst, 0, 3)[0], 50);

  const s32 inside[2] = {1, 1};
  BlueRoses::BlitTexture(&dst, &src, inside, 0, nullptr);
  EXPECT_EQ(At(dst, 1, 1)[0], 200);  // source (0,0): red 200 over grey 50
  EXPECT_EQ(At(dst, 1, 1)[2], 200);
  EXPECT_EQ(At(dst, 1, 1)[3], 255);
  EXPECT_EQ(At(dst, 2, 1)[0], 50);   // source red 0: unchanged
  EXPECT_EQ(At(dst, 1, 2)[0], 50);   // source red 10 < 50: max keeps 50
  EXPECT_EQ(At(dst, 1, 2)[3], 255);

  const s16 clip[4] = {0, 0, 2, 2};
  const s32 corner[2] = {0, 0};
  BlueRoses::FillTexture(&dst, nullptr, 0x01020304u);
  BlueRoses::BlitTexture(&dst, &src, corner, 0, clip);
  EXPECT_EQ(At(dst, 0, 0)[0], 200);
  EXPECT_EQ(At(dst, 1, 0)[0], 4);    // source red 0
  EXPECT_EQ(At(dst, 0, 1)[0], 10);   // red 10 over 4
  EXPECT_EQ(At(dst, 1, 1)[0], 30);
  const u8* data = dst.GetImage()->GetFramePixels(0);
  EXPECT_EQ(TextureLevel(id, 4, 4), std::vector<u8>(data, data + 64));  // uploaded

  const s16 rect[4] = {-3, 2, 9, 3};
  BlueRoses::FillTexture(&dst, rect, 0xFF0000FFu);
  EXPECT_EQ(RImage::ReadU32(At(dst, 3, 2)), 0xFF0000FFu);
  EXPECT_EQ(RImage::ReadU32(At(dst, 3, 3)), 0x01020304u);
  EXPECT_EQ(TextureLevel(id, 4, 4), std::vector<u8>(data, data + 64));
}

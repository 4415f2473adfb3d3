// The camera with picture files as its source: the frame handed to the
// texture (upright and mirrored, scaled from other sizes), the face found in
// the astronaut pictures in touch-point coordinates, the start/stop life
// cycle with its thread, and sources or cascades that cannot be read.
#include "engine/device/PhotoCam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/AviWriter.h"
#include "engine/render/RImage.h"
#include "engine/render/RenderHooks.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kAstronaut = std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut.bmp";
const std::string kCentred = std::string(DVK_TEST_DATA_DIR) + "/camera/astronaut-centred.bmp";
constexpr s32 kW = PhotoCam::kWidth, kH = PhotoCam::kHeight;

// What the camera handed to the texture uploader last.
struct Uploads {
  std::vector<u8> pixels;
  s32 width = 0, height = 0, count = 0;
  RTexture* texture = nullptr;
};
Uploads g_uploads;
s32 g_screenW = 640, g_screenH = 480;

void RecordUpload(RTexture* texture, const void* pixels, s32 width, s32 height) {
  const u8* p = static_cast<const u8*>(pixels);
  g_uploads.pixels.assign(p, p + size_t(width) * height * 4);
  g_uploads.width = width;
  g_uploads.height = height;
  g_uploads.texture = texture;
  ++g_uploads.count;
}

std::vector<std::string> g_debugLines;
void RecordDebugLine(const char* line) { g_debugLines.push_back(line); }

void ScreenSize(s32 size[2]) {
  size[0] = g_screenW;
  size[1] = g_screenH;
}

std::vector<u8> ReadFile(const std::string& path) {
  std::vector<u8> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// The engine loader's picture of a BMP: RGBA, bottom row first.
std::vector<u8> LoadWithEngine(const std::string& path, s32* w = nullptr, s32* h = nullptr) {
  std::vector<u8> file = ReadFile(path);
  RImage image;
  if (file.empty() || !image.DecodeBMP(file.data(), u32(file.size()), path.c_str(), true, IMAGE_KEY_NONE) ||
      image.bpp != 32)
    return {};
  if (w) *w = image.width;
  if (h) *h = image.height;
  const u8* p = image.GetFramePixels(0);
  return std::vector<u8>(p, p + size_t(image.width) * image.height * 4);
}

// Each row reversed.
std::vector<u8> Mirrored(const std::vector<u8>& rgba, s32 w, s32 h) {
  std::vector<u8> out(rgba.size());
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x)
      std::memcpy(&out[(size_t(y) * w + (w - 1 - x)) * 4], &rgba[(size_t(y) * w + x) * 4], 4);
  return out;
}

// A 24-bit bottom-up BMP of RGBA pixels (bottom row first), each pixel
// repeated factor times in both directions.
std::vector<u8> EncodeBmp(const std::vector<u8>& rgba, s32 w, s32 h, s32 factor) {
  const s32 ow = w * factor, oh = h * factor;
  const u32 stride = (u32(ow) * 3 + 3) / 4 * 4, dataSize = stride * u32(oh);
  std::vector<u8> out(54 + dataSize, 0);
  auto put32 = [&](size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) out[at + i] = u8(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, u32(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, u32(ow));
  put32(22, u32(oh));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (s32 y = 0; y < oh; ++y)
    for (s32 x = 0; x < ow; ++x) {
      const u8* p = &rgba[(size_t(y / factor) * w + x / factor) * 4];
      u8* q = &out[54 + size_t(y) * stride + size_t(x) * 3];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  return out;
}

// An uncompressed AVI of frames copies of an RGBA picture (bottom row first),
// each pixel repeated factor times in both directions.
bool WriteAvi(const std::string& path, const std::vector<u8>& rgba, s32 w, s32 h, s32 factor, int frames) {
  const s32 ow = w * factor, oh = h * factor;
  std::vector<u8> bgrx(size_t(ow) * oh * 4);
  for (s32 y = 0; y < oh; ++y)
    for (s32 x = 0; x < ow; ++x) {
      const u8* p = &rgba[(size_t(y / factor) * w + x / factor) * 4];
      u8* q = &bgrx[(size_t(y) * ow + x) * 4];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
      q[3] = 0;
    }
  AviWriter avi;
  if (!avi.Open(("host:" + path).c_str(), u32(ow), u32(oh), 30, AviWriter::AVI_UNCOMPRESSED)) return false;
  for (int i = 0; i < frames; ++i)
    if (avi.WriteFrame(bgrx.data()) != 1) return false;
  return avi.Close();
}

// An uncompressed AVI whose frames are the given RGBA pictures (bottom row
// first) in order.
bool WriteAviOfPictures(const std::string& path, const std::vector<const std::vector<u8>*>& pictures, s32 w,
                        s32 h) {
  AviWriter avi;
  if (!avi.Open(("host:" + path).c_str(), u32(w), u32(h), 30, AviWriter::AVI_UNCOMPRESSED)) return false;
  std::vector<u8> bgrx(size_t(w) * h * 4);
  for (const std::vector<u8>* rgba : pictures) {
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      bgrx[i * 4] = (*rgba)[i * 4 + 2];
      bgrx[i * 4 + 1] = (*rgba)[i * 4 + 1];
      bgrx[i * 4 + 2] = (*rgba)[i * 4];
      bgrx[i * 4 + 3] = 0;
    }
    if (avi.WriteFrame(bgrx.data()) != 1) return false;
  }
  return avi.Close();
}

PhotoCamParams Params(bool faceDetect) {
  PhotoCamParams p;
  p.faceDetect = faceDetect ? 1 : 0;
  return p;
}

template <class Pred>
bool WaitFor(Pred pred, int ms = 3000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

class PhotoCamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_uploads = Uploads();
    g_screenW = 640;
    g_screenH = 480;
    PhotoCam::SetTextureUploader(&RecordUpload);
    PhotoCam::SetScreenSizeQuery(&ScreenSize);
    PhotoCam::SetDebugLinePrinter(&RecordDebugLine);
    g_debugLines.clear();
    PhotoCam::SetSource(kAstronaut.c_str());
    expected = Mirrored(LoadWithEngine(kAstronaut), kW, kH);
    ASSERT_EQ(expected.size(), size_t(kW) * kH * 4);
  }
  void TearDown() override {
    PhotoCam::SetSource(nullptr);
    InstallRenderHooks();  // the renderer's uploader and screen size again
  }

  // A texture pointer the recorder sees; never dereferenced.
  RTexture* FakeTexture() { return reinterpret_cast<RTexture*>(&fakeTexture); }

  DataRootScope root{DataRootScope::Fixture("root")};
  std::vector<u8> expected;
  int fakeTexture = 0;
};

TEST_F(PhotoCamTest, FramesReachTheTextureUprightAndMirroredFromAnySize) {
  // The 320 x 240 picture, a 640 x 480 copy of it that is scaled down to
  // the same frame, and a video of three such copies (played round, frame
  // after frame); the face found is the same in all.
  TempDir tmp;
  const std::string large = tmp.At("astronaut640.bmp");
  tmp.Write("astronaut640.bmp", EncodeBmp(LoadWithEngine(kAstronaut), kW, kH, 2));
  s32 lw = 0, lh = 0;
  ASSERT_FALSE(LoadWithEngine(large, &lw, &lh).empty());
  ASSERT_EQ(lw, 640);
  ASSERT_EQ(lh, 480);
  const std::string video = tmp.At("astronaut.avi");
  ASSERT_TRUE(WriteAvi(video, LoadWithEngine(kAstronaut), kW, kH, 2, 3));

  s16 firstRect[4] = {0, 0, 0, 0};
  for (const std::string& source : {kAstronaut, large, video}) {
    SCOPED_TRACE(source);
    PhotoCam::SetSource(source.c_str());
    PhotoCam cam;
    ASSERT_TRUE(cam.Init(Params(true)));
    cam.EnableFaceDetection();
    cam.SetTexture(FakeTexture());
    cam.UpdateTexture();
    EXPECT_EQ(g_uploads.count, 0);  // no frame yet
    EXPECT_FALSE(cam.HasFrame());

    ASSERT_TRUE(cam.CaptureOnce());
    EXPECT_TRUE(cam.HasFrame());
    cam.UpdateTexture();
    ASSERT_EQ(g_uploads.count, 1);
    EXPECT_EQ(g_uploads.texture, FakeTexture());
    EXPECT_EQ(g_uploads.width, kW);
    EXPECT_EQ(g_uploads.height, kH);
    EXPECT_TRUE(g_uploads.pixels == expected);
    g_uploads = Uploads();
    for (int frame = 0; frame < 4; ++frame) {  // a still keeps its frame; a video starts again
      ASSERT_TRUE(cam.CaptureOnce()) << frame;
      cam.UpdateTexture();
      EXPECT_TRUE(g_uploads.pixels == expected) << frame;
    }
    g_uploads = Uploads();

    s16 rect[4];
    ASSERT_TRUE(cam.GetFaceRect(rect));
    if (source == kAstronaut) {
      std::memcpy(firstRect, rect, sizeof rect);
    } else {
      EXPECT_EQ(std::vector<s16>(rect, rect + 4), std::vector<s16>(firstRect, firstRect + 4));
    }
  }
}

TEST_F(PhotoCamTest, TheFaceIsInTouchPointCoordinatesMirroredLikeThePicture) {
  // The face sits in the upper left of astronaut.bmp: on the shown (mirrored)
  // picture it is upper right, so x > 0 and y > 0 (y up).
  s16 rects[2][4];
  const s32 screens[2][2] = {{320, 240}, {640, 480}};
  for (int i = 0; i < 2; ++i) {
    g_screenW = screens[i][0];
    g_screenH = screens[i][1];
    PhotoCam cam;
    cam.Init(Params(true));
    cam.EnableFaceDetection();
    ASSERT_TRUE(cam.CaptureOnce());
    s16* r = rects[i];
    ASSERT_TRUE(cam.GetFaceRect(r));
    EXPECT_LT(r[0], r[2]);  // left < right
    EXPECT_GT(r[1], r[3]);  // top > bottom: y up
    // A real face, well inside the screen.
    EXPECT_GT(r[2] - r[0], g_screenW / 8);
    EXPECT_LT(r[2] - r[0], g_screenW / 2);
    s32 cx = 0, cy = 0;
    ASSERT_TRUE(cam.GetFaceCenter(&cx, &cy));
    EXPECT_GT(cx, r[0]);
    EXPECT_LT(cx, r[2]);
    EXPECT_LT(cy, r[1]);
    EXPECT_GT(cy, r[3]);
    EXPECT_GT(cx, g_screenW / 8) << "the face shows on the right";
    EXPECT_GT(cy, g_screenH / 8) << "the face shows in the upper half";
  }
  // Measured on the logical screen: twice the screen, twice the numbers.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(rects[1][k], 2 * rects[0][k], 1) << k;
}

TEST_F(PhotoCamTest, AFaceCentredInThePictureHasItsCentreNearTheScreenCentre) {
  PhotoCam::SetSource(kCentred.c_str());
  PhotoCam cam;
  cam.Init(Params(true));
  cam.EnableFaceDetection();
  ASSERT_TRUE(cam.CaptureOnce());
  s16 r[4];
  ASSERT_TRUE(cam.GetFaceRect(r));
  s32 cx = 0, cy = 0;
  ASSERT_TRUE(cam.GetFaceCenter(&cx, &cy));
  // Within a tenth of the face of (0, 0) across, and within a sixth up and
  // down (the picture's face sits a few rows above its middle); half a face
  // off would be a mixed-up rectangle.
  const s32 faceW = r[2] - r[0], faceH = r[1] - r[3];
  EXPECT_LE(std::abs(cx), faceW / 10) << cx;
  EXPECT_LE(std::abs(cy), faceH / 6) << cy;
  // Both shown on the debug overlay.
  char rectLine[64], centreLine[64];
  std::snprintf(rectLine, sizeof rectLine, "FaceDetect Rect %d,%d,%d,%d", r[0], r[1], r[2], r[3]);
  std::snprintf(centreLine, sizeof centreLine, "FaceDetect center %d,%d", int(cx), int(cy));
  EXPECT_EQ(g_debugLines, (std::vector<std::string>{rectLine, centreLine}));
}

TEST_F(PhotoCamTest, TheFaceFollowsTheFramesAndAnUnmovedFrameKeepsIt) {
  // Each picture's face found alone, on a camera of its own.
  auto faceOf = [&](const std::string& source, s16 out[4]) {
    PhotoCam::SetSource(source.c_str());
    PhotoCam cam;
    cam.Init(Params(true));
    cam.EnableFaceDetection();
    ASSERT_TRUE(cam.CaptureOnce());
    ASSERT_TRUE(cam.GetFaceRect(out));
  };
  s16 alone[2][4];
  faceOf(kAstronaut, alone[0]);
  faceOf(kCentred, alone[1]);
  ASSERT_NE(alone[0][0], alone[1][0]) << "the two pictures' faces stand apart";

  // A video: the face still, moved, still again, gone, back.
  const std::vector<u8> astronaut = LoadWithEngine(kAstronaut), centred = LoadWithEngine(kCentred);
  const std::vector<u8> blank(size_t(kW) * kH * 4, 128);
  const std::vector<const std::vector<u8>*> frames = {&astronaut, &astronaut, &astronaut, &centred, &centred,
                                                      &centred,   &blank,     &blank,     &astronaut};
  TempDir tmp;
  ASSERT_TRUE(WriteAviOfPictures(tmp.At("moves.avi"), frames, kW, kH));
  PhotoCam::SetSource(tmp.At("moves.avi").c_str());
  PhotoCam cam;
  cam.Init(Params(true));
  cam.EnableFaceDetection();
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    cam.ClearFaceFound();
    ASSERT_TRUE(cam.CaptureOnce());
    s16 r[4];
    const bool found = cam.GetFaceRect(r);
    if (frames[f] == &blank) {
      EXPECT_FALSE(found) << "a frame without a face sets no face";
      continue;
    }
    // Every frame with a face gives it (an unmoved one too), where the
    // picture alone has it, within an eighth of the face's width.
    ASSERT_TRUE(found);
    const s16* want = alone[frames[f] == &centred ? 1 : 0];
    const s32 tolerance = (want[2] - want[0]) / 8;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[k], want[k], tolerance) << k;
  }
}

TEST_F(PhotoCamTest, DetectionRunsOnlyWhenSwitchedOnAndAskedFor) {
  struct Case {
    bool paramsAsk, switchedOn, found;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    PhotoCam cam;
    cam.Init(Params(c.paramsAsk));
    if (c.switchedOn) cam.EnableFaceDetection();
    ASSERT_TRUE(cam.CaptureOnce());
    s16 r[4];
    EXPECT_EQ(cam.GetFaceRect(r), c.found) << c.paramsAsk << c.switchedOn;
  }
}

TEST_F(PhotoCamTest, LifeCycle) {
  LogRecorder log;
  PhotoCam cam;
  EXPECT_FALSE(cam.Stop());  // before Init
  EXPECT_TRUE(log.Contains("PhotoCam::Stop: Cam is not active!", 'I'));
  EXPECT_FALSE(cam.Start());  // before Init
  EXPECT_FALSE(cam.IsActive());

  PhotoCamParams first = Params(false);
  first.cameraIndex = 3;
  EXPECT_TRUE(cam.Init(first));
  EXPECT_TRUE(cam.IsInitialized());
  log.clear();
  EXPECT_TRUE(cam.Init(Params(true)));  // refused, yet true
  EXPECT_TRUE(log.Contains("PhotoCam:Init: camera 3 already initialized", 'E'));

  cam.SetTexture(FakeTexture());
  ASSERT_TRUE(cam.Start());
  EXPECT_FALSE(cam.Start());  // already started
  EXPECT_TRUE(cam.IsActive());
  EXPECT_FALSE(cam.CaptureOnce());  // the thread owns the capture

  // Not enabled: the thread takes no frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_FALSE(cam.HasFrame());
  cam.SetEnabled(true);
  ASSERT_TRUE(WaitFor([&] { return cam.HasFrame(); }));
  cam.UpdateTexture();
  ASSERT_EQ(g_uploads.count, 1);
  EXPECT_TRUE(g_uploads.pixels == expected);

  EXPECT_TRUE(cam.Stop());
  EXPECT_FALSE(cam.IsActive());
  EXPECT_FALSE(cam.HasFrame());  // the source is released
  EXPECT_TRUE(cam.Stop());       // stopped but initialised

  // Started again, it captures again; the destructor ends the running thread.
  ASSERT_TRUE(cam.Start(nullptr));
  EXPECT_TRUE(WaitFor([&] { return cam.HasFrame(); }));
}

TEST_F(PhotoCamTest, CloseClearsTheCameraBackToUnstarted) {
  PhotoCam cam;
  cam.Init(Params(true));
  cam.EnableFaceDetection();
  cam.SetTexture(FakeTexture());
  ASSERT_TRUE(cam.CaptureOnce());
  s16 r[4];
  ASSERT_TRUE(cam.GetFaceRect(r));
  cam.Close();
  EXPECT_FALSE(cam.IsInitialized());
  EXPECT_FALSE(cam.HasFrame());
  EXPECT_FALSE(cam.GetFaceRect(r));
  cam.UpdateTexture();  // no texture, no frame
  EXPECT_EQ(g_uploads.count, 0);
  EXPECT_FALSE(cam.Stop());
  // And it can be set up again.
  EXPECT_TRUE(cam.Init(Params(false)));
  EXPECT_TRUE(cam.CaptureOnce());
}

TEST_F(PhotoCamTest, SourcesThatCannotBeReadGiveNoFrameAndAMessage) {
  TempDir tmp;
  tmp.WriteText("noise.bmp", "BM this is not a picture at all");
  tmp.Write("empty.bmp", {});
  for (const std::string& source : {tmp.At("missing.bmp"), tmp.At("noise.bmp"), tmp.At("empty.bmp")}) {
    SCOPED_TRACE(source);
    LogRecorder log;
    PhotoCam::SetSource(source.c_str());
    PhotoCam cam;
    cam.Init(Params(true));
    cam.SetTexture(FakeTexture());
    EXPECT_FALSE(cam.CaptureOnce());
    EXPECT_TRUE(log.Contains(source, 'E'));
    // Started, the thread runs without frames and the texture keeps its picture.
    cam.SetEnabled(true);
    EXPECT_TRUE(cam.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(cam.HasFrame());
    cam.UpdateTexture();
    EXPECT_EQ(g_uploads.count, 0);
    EXPECT_TRUE(cam.Stop());
  }
}

TEST_F(PhotoCamTest, ACascadeThatCannotBeLoadedSwitchesDetectionOffOnce) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
  };
  for (const Case& c : {Case{"missing", nullptr}, Case{"not xml", "this is no cascade"},
                        Case{"other xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<x>1</x>\n</opencv_storage>\n"}}) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    if (c.content) tmp.WriteText("haarcascade_frontalface_alt.xml", c.content);
    DataRootScope scope(tmp.path);
    LogRecorder log;
    PhotoCam cam;
    cam.Init(Params(true));
    cam.EnableFaceDetection();
    cam.SetTexture(FakeTexture());
    ASSERT_TRUE(cam.CaptureOnce());  // the frame is still taken
    cam.UpdateTexture();
    EXPECT_TRUE(g_uploads.pixels == expected);
    s16 r[4];
    EXPECT_FALSE(cam.GetFaceRect(r));
    auto errors = [&] {
      std::vector<std::string> texts;
      for (const LogRecord& rec : log.records())
        if (rec.severity == 'E') texts.push_back(rec.text);
      return texts;
    };
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("haarcascade_frontalface_alt.xml"), std::string::npos) << errors()[0];
    ASSERT_TRUE(cam.CaptureOnce());  // detection stays off: no second message
    EXPECT_EQ(errors().size(), 1u);
  }
}

TEST_F(PhotoCamTest, WhatTheCameraBehavioursReadOfIt) {
  // The parameters as the behaviours build them; the camera reads only the
  // face flag.
  PhotoCamParams params(1);
  EXPECT_EQ(params.cameraIndex, 1u);
  EXPECT_EQ(params.faceDetect, 0);
  EXPECT_EQ(params.options, 0u);
  EXPECT_EQ(std::vector<s32>(params.reserved, params.reserved + 7), (std::vector<s32>{5, 5, 5, 1, 1, 1, -1}));
  params.options = 7;
  params.width = 128;
  params.height = 96;
  params.faceDetect = 1;

  PhotoCam cam;
  ASSERT_TRUE(cam.Init(params));
  EXPECT_EQ(cam.GetCameraIndex(), 1u);
  EXPECT_EQ(cam.GetTexture(), nullptr);
  cam.SetTexture(FakeTexture());
  EXPECT_EQ(cam.GetTexture(), FakeTexture());
  EXPECT_EQ(cam.GetCachedPicture(), nullptr);
  std::vector<u8> picture(size_t(kW) * kH * 4);
  EXPECT_FALSE(cam.CopyPicture(picture.data()));
  EXPECT_FALSE(cam.IsRunning());

  cam.EnableFaceDetection();
  ASSERT_TRUE(cam.CaptureOnce());
  // Captured at 320 x 240 whatever size was asked for.
  ASSERT_NE(cam.GetCachedPicture(), nullptr);
  ASSERT_TRUE(cam.CopyPicture(picture.data()));
  EXPECT_TRUE(picture == expected);
  // The face flag stays until the game clears it; the next face sets it again.
  EXPECT_TRUE(cam.IsFaceFound());
  cam.ClearFaceFound();
  EXPECT_FALSE(cam.IsFaceFound());
  s16 r[4];
  EXPECT_FALSE(cam.GetFaceRect(r));
  ASSERT_TRUE(cam.CaptureOnce());
  EXPECT_TRUE(cam.IsFaceFound());
}

TEST_F(PhotoCamTest, NoSourceStartsButShowsThatNothingIsOpen) {
  // Without a camera the start succeeds (its thread runs without frames);
  // the game tells "no camera" from the source.
  TempDir tmp;
  PhotoCam::SetSource(tmp.At("no-camera.bmp").c_str());
  LogRecorder log;
  PhotoCam cam;
  cam.Init(Params(false));
  cam.SetEnabled(true);
  ASSERT_TRUE(cam.Start());
  EXPECT_TRUE(cam.IsRunning());
  EXPECT_FALSE(cam.IsSourceOpen());
  EXPECT_TRUE(log.Contains("no-camera.bmp", 'E'));
  EXPECT_TRUE(cam.Stop());
  EXPECT_FALSE(cam.IsRunning());

  // With a source it is open once the start returns.
  PhotoCam::SetSource(kAstronaut.c_str());
  ASSERT_TRUE(cam.Start());
  EXPECT_TRUE(cam.IsSourceOpen());
  EXPECT_TRUE(cam.Stop());
}

TEST_F(PhotoCamTest, TheBackgroundStartOpensTheSourceOnItsThread) {
  PhotoCam cam;
  cam.Init(Params(false));
  cam.SetTexture(FakeTexture());
  cam.SetEnabled(true);
  ASSERT_TRUE(cam.StartInBackground());
  EXPECT_FALSE(cam.StartInBackground());  // already started
  EXPECT_FALSE(cam.Start());
  ASSERT_TRUE(WaitFor([&] { return cam.HasFrame(); }));
  EXPECT_TRUE(cam.IsSourceOpen());
  cam.UpdateTexture();
  ASSERT_EQ(g_uploads.count, 1);
  EXPECT_TRUE(g_uploads.pixels == expected);
  EXPECT_TRUE(cam.Stop());
  EXPECT_FALSE(cam.IsSourceOpen());
  // Stopped at once after its start: the thread may still be opening.
  ASSERT_TRUE(cam.StartInBackground());
  EXPECT_TRUE(cam.Stop());
  EXPECT_FALSE(cam.IsSourceOpen());
}

// Without the camera's module (here a module folder that lacks it) the
// camera is unavailable: one error names the module and the folder, a
// started camera runs without a source and a capture gives no frame. The
// module is looked for once per process, so this runs in a fresh one.
TEST(PhotoCamModule, WithoutItsModuleTheCameraIsUnavailableAfterOneError) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        ::setenv("DVK_MODULE_DIR", "/nonexistent/dvk-modules", 1);
        LogRecorder log;
        bool ok = !PhotoCam::IsAvailable();
        PhotoCam cam;
        ok = cam.Init(PhotoCamParams()) && ok;
        ok = cam.Start() && ok;
        ok = !cam.IsSourceOpen() && ok;
        ok = cam.Stop() && ok;
        ok = !cam.CaptureOnce() && !cam.HasFrame() && ok;
        int errors = 0;
        for (const LogRecord& r : log.records()) errors += r.severity == 'E';
        ok = errors == 1 && log.Contains("dvk_camera_cv.so: not found in /nonexistent/dvk-modules; camera unavailable",
                                         'E') && ok;
        if (!ok)
          for (const LogRecord& r : log.records()) std::fprintf(stderr, "[%c] %s\n", r.severity, r.text.c_str());
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

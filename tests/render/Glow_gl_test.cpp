// The post effects under a display: the glow pass run by EndFrame spreads a
// bright spot and leaves the dark rest of the frame as it was, draws nothing
// at level 0, clamps its level, and leaves viewport, matrices and flags as it
// found them, also for a screen that does not start at the window's origin;
// the blur uploads into the destination's GL texture; the two
// unused full-frame passes keep the GL state balanced and their buffers are
// released at shutdown.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Glow.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

const int kWidth = 128;
const int kHeight = 64;
// The bright spot: x 60 .. 67, y 28 .. 35 (rows from the bottom).
const int kSpot[4] = {60, 28, 68, 36};

// The white spot, in pixels of the screen's viewport.
void DrawSpot() {
  BlueRoses::SetRenderState(0x87);  // no culling: glRecti runs counter-clockwise
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glRecti(kSpot[0], kSpot[1], kSpot[2], kSpot[3]);
}

class GlowGlTest : public RendererWindowTest {
 protected:
  GlowGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}

  // One frame: black, a white spot, then EndFrame with the glow argument;
  // returns the picture.
  std::vector<u8> Frame(u8 strength, u8 extra, u32 glow) {
    glViewport(0, 0, kWidth, kHeight);
    BlueRoses::SetClearColor(0x00000000, 1.0f);
    BlueRoses::BeginFrame();
    DrawSpot();
    BlueRoses::SetGlowStrength(strength);
    BlueRoses::SetGlowExtra(extra);
    BlueRoses::EndFrame(glow);
    return ReadBack();
  }

  static const u8* At(const std::vector<u8>& picture, int x, int y) {
    return &picture[(static_cast<size_t>(y) * kWidth + x) * 4];
  }

  // Pixels at least this far from the spot (in x or y) are far.
  static bool IsFar(int x, int y, int distance) {
    return x < kSpot[0] - distance || x >= kSpot[2] + distance || y < kSpot[1] - distance ||
           y >= kSpot[3] + distance;
  }
};

TEST_F(GlowGlTest, BrightSpotSpreadsAndTheDarkRestStaysUnchanged) {
  const std::vector<u8> plain = Frame(0, 0, 0);
  ASSERT_EQ(At(plain, 63, 31)[0], 255);
  ASSERT_EQ(At(plain, 70, 31)[0], 0);

  GLint projectionDepth = 0, modelviewDepth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
  const u32 flags = BlueRoses::GetFlags();

  const std::vector<u8> glowing = Frame(255, 0, 1);
  // Beside the spot the glow lights what was black, on every side.
  // Two pixels out from each side of the spot.
  const int beside[4][2] = {{69, 31}, {58, 31}, {63, 37}, {63, 26}};
  for (const auto& p : beside) {
    const u8* pixel = At(glowing, p[0], p[1]);
    EXPECT_GT(pixel[0], 8) << p[0] << "," << p[1];
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[1], pixel[2]);
  }
  // The spot itself stays white, and the glow fades with distance.
  EXPECT_EQ(At(glowing, 63, 31)[0], 255);
  EXPECT_GT(At(glowing, 69, 31)[0], At(glowing, 72, 31)[0]);
  // Far from the spot the frame is the plain one.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (IsFar(x, y, 12)) {
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(At(glowing, x, y)[c], At(plain, x, y)[c]) << x << "," << y;
      }

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], kHeight);
  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, modelviewDepth);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);
}

TEST_F(GlowGlTest, DrawsNothingAtLevelZeroOrWithoutTheArgumentOrTarget) {
  const std::vector<u8> plain = Frame(0, 0, 0);
  EXPECT_EQ(Frame(0, 1, 1), plain);    // 1 / 2 = 0: level 0
  EXPECT_EQ(Frame(255, 0, 0), plain);  // the host passes 0: no glow whatever the strength

  RPBuffer* target = BlueRoses::GetOffscreen();
  BlueRoses::SetOffscreen(nullptr);
  const u32 flags = BlueRoses::GetFlags();
  EXPECT_EQ(Frame(255, 0, 1), plain);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);
  BlueRoses::SetOffscreen(target);
}

TEST_F(GlowGlTest, FirstGlowMakesItsTargetInTheFrameAndKeepsTheFramesFog) {
  // Frames without glow make no off-screen target.
  const std::vector<u8> plain = Frame(255, 0, 0);
  EXPECT_EQ(BlueRoses::GetOffscreen(), nullptr);
  // The first glowing frame of a level with fog makes it between the frame's
  // drawing and its end: the picture glows and the fog stays on.
  BlueRoses::SetFlagBits(BR_FOG, true);
  const u32 flags = BlueRoses::GetFlags();
  const std::vector<u8> first = Frame(255, 0, 1);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);
  ASSERT_NE(BlueRoses::GetOffscreen(), nullptr);
  EXPECT_GT(At(first, 69, 31)[0], At(plain, 69, 31)[0] + 8);
  // A target made in an earlier frame glows the same.
  EXPECT_EQ(Frame(255, 0, 1), first);
  BlueRoses::SetFlagBits(BR_FOG, false);
}

TEST_F(GlowGlTest, LevelAboveTheByteIsClampedTo255) {
  // 200 + 200 / 2 = 300 must draw as 255, not wrap to 44.
  EXPECT_EQ(Frame(200, 200, 1), Frame(255, 0, 1));
  EXPECT_NE(Frame(44, 0, 1), Frame(255, 0, 1));
}

TEST_F(GlowGlTest, BlurReplacesTheDestinationsGlTexture) {
  RTexture source(4, 4, 32), destination(4, 4, 32);
  u32* src = reinterpret_cast<u32*>(source.GetImage()->GetFramePixels(0));
  for (u32 i = 0; i < 16; ++i) src[i] = 0x00102030u * (i + 1) & 0x00FFFFFFu;
  ASSERT_NE(destination.CreateGLTexture(false), 0u);
  ASSERT_TRUE(BlueRoses::ApplyBlur(&destination, &source, 0));
  std::vector<u32> uploaded(16, 0);
  glBindTexture(GL_TEXTURE_2D, destination.GetGLTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(uploaded[i], src[i] | 0xFF000000u) << i;
}

TEST_F(GlowGlTest, UnusedFullFramePassesKeepStateAndFreeTheirBuffers) {
  const std::vector<u8> plain = Frame(0, 0, 0);
  GLint projectionDepth = 0, modelviewDepth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
  const u32 flags = BlueRoses::GetFlags();

  // Nothing queued: the mask is black and adds nothing.
  BlueRoses::DrawFogMask();
  EXPECT_EQ(ReadBack(), plain);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);

  BlueRoses::DrawSplitScreens();
  for (s32 i = 0; i < 2; ++i) {
    BufferTexture* buffer = BlueRoses::GetBufferTexture(i);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->IsValid());
    EXPECT_NE(buffer->id, 0u);
  }
  EXPECT_FALSE(BlueRoses::GetBufferTexture(2)->IsValid());
  EXPECT_EQ(BlueRoses::GetBufferTexture(4), nullptr);
  EXPECT_EQ(BlueRoses::GetBufferTexture(-1), nullptr);

  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, projectionDepth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, modelviewDepth);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);

  BlueRoses::Shutdown();
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_FALSE(BlueRoses::GetBufferTexture(i)->IsValid());
    EXPECT_EQ(BlueRoses::GetBufferTexture(i)->id, 0u);
  }
}


// A render callback that paints the whole viewport white.
void PaintWhite(void*) {
  BlueRoses::SetRenderState(0x87);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(GlowGlTest, SplitScreensShowWhatEachHalfDrew) {
  BlueRoses::AddRenderCallback(PaintWhite, nullptr);
  BlueRoses::DrawSplitScreens();
  const std::vector<u8> picture = ReadBack();
  // Both halves show their captured pictures, edge to edge.
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3)
      ASSERT_EQ(At(picture, x, y)[0], 255) << x << "," << y;

  // Without anything drawn the halves show black.
  BlueRoses::BeginFrame();
  BlueRoses::DrawSplitScreens();
  const std::vector<u8> empty = ReadBack();
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3) ASSERT_EQ(At(empty, x, y)[0], 0) << x << "," << y;
}

// A second screen that starts 64 pixels into a wider window.
class GlowOffsetScreenGlTest : public RendererWindowTest {
 protected:
  GlowOffsetScreenGlTest() : RendererWindowTest(kOffset + kWidth, kHeight, 0x00000000) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    BlueRoses::SetViewportX(kOffset);
    BlueRoses::SetScreenWidth(kWidth);
    BlueRoses::SetWindowSize(kWidth, kHeight);
  }
  static constexpr int kOffset = 64;
};

TEST_F(GlowOffsetScreenGlTest, GlowReadsAndLightsTheScreenWhereItIs) {
  glViewport(kOffset, 0, kWidth, kHeight);
  BlueRoses::BeginFrame();
  DrawSpot();
  BlueRoses::SetGlowStrength(255);
  BlueRoses::EndFrame(1);
  const std::vector<unsigned char> picture = ReadBack();
  auto red = [&picture](int x, int y) {
    return picture[(static_cast<size_t>(y) * (kOffset + kWidth) + kOffset + x) * 4];
  };
  EXPECT_EQ(red(63, 31), 255);
  EXPECT_GT(red(69, 31), 8);
  EXPECT_GT(red(58, 31), 8);
  EXPECT_EQ(red(20, 31), 0);
  EXPECT_EQ(red(110, 31), 0);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], kOffset);
  EXPECT_EQ(viewport[2], kWidth);
}

}  // namespace

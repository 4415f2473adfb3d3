// Faders drawn under a display: the cover over the picture at half time of a
// black fade-out, a finished one over a window larger than the logical
// screen, and a finished white fade-out through the screen slot.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Platform.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"

namespace {

const int kWidth = 96;
const int kHeight = 64;

// The RGB of pixel (x, y) of a bottom-up RGBA picture.
std::vector<int> Pixel(const std::vector<unsigned char>& rgba, int x, int y) {
  const unsigned char* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
  return {p[0], p[1], p[2]};
}

class FaderDrawTest : public RendererWindowTest {
 protected:
  explicit FaderDrawTest(u32 clearColour) : RendererWindowTest(kWidth, kHeight, clearColour) {}
};

class FaderOverWhite : public FaderDrawTest {
 protected:
  FaderOverWhite() : FaderDrawTest(0xFFFFFFFFu) {}
};

class FaderOverBlack : public FaderDrawTest {
 protected:
  FaderOverBlack() : FaderDrawTest(0xFF000000u) {}
};

TEST_F(FaderOverWhite, BlackFadeAtHalfTimeDarkensByHalf) {
  Fader fader;
  fader.Init(0);
  fader.Start(&FadeOutBlackProcess, 1.0f);
  for (int i = 0; i < 32; ++i) fader.Update(1.0f / 64.0f);
  ASSERT_NEAR(fader.GetAlpha(), 127, 1);
  fader.Draw();
  const std::vector<unsigned char> picture = ReadBack();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int c : Pixel(picture, kWidth / 2, kHeight / 2)) EXPECT_NEAR(c, 128, 4);
  // The cover reaches the corners of the screen.
  for (int c : Pixel(picture, 0, 0)) EXPECT_NEAR(c, 128, 4);
  for (int c : Pixel(picture, kWidth - 1, kHeight - 1)) EXPECT_NEAR(c, 128, 4);
}

// A window twice the logical screen (the host's grown window): a finished
// black fade-out covers all of it, not a logical-sized rectangle in its
// middle with the picture round it.
TEST_F(FaderOverWhite, AFinishedFadeOutCoversAWindowLargerThanTheLogicalScreen) {
  BlueRoses::SetLogicalSize(kWidth / 2, kHeight / 2);
  BlueRoses::SetWindowSize(kWidth, kHeight);
  Fader fader;
  fader.Init(0);
  fader.Start(&FadeOutBlackProcess, 0.25f);
  for (int i = 0; i < 40; ++i) fader.Update(1.0f / 64.0f);
  ASSERT_EQ(fader.GetAlpha(), 255);
  fader.Draw();
  const std::vector<unsigned char> picture = ReadBack();
  BlueRoses::SetLogicalSize(kWidth, kHeight);
  BlueRoses::SetWindowSize(kWidth, kHeight);
  int uncovered = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Pixel(picture, x, y) != std::vector<int>{0, 0, 0}) ++uncovered;
  EXPECT_EQ(0, uncovered) << "pixels the cover left showing";
}

TEST_F(FaderOverWhite, FinishedFadeInAndInitialisedFaderDrawNothing) {
  Fader fresh;
  fresh.Init(0);  // "FadeOutWhiteProcess" current, alpha 0
  fresh.Draw();
  Fader in;
  in.Init(0);
  in.Start(&FadeInBlackProcess, 0.0f);
  in.Update(0.1f);
  ASSERT_EQ(in.GetAlpha(), 0);
  in.Draw();
  const std::vector<unsigned char> picture = ReadBack();
  for (int c : Pixel(picture, kWidth / 2, kHeight / 2)) EXPECT_EQ(c, 255);
}

TEST_F(FaderOverBlack, FinishedWhiteFadeOutOfTheSlotIsWhite) {
  const u32 savedMode = GetPlatformMode();
  SetDualScreen(false);
  Process_GetSlot(0)->Init(0);
  Process_InitFader(0);
  Fader* fader = Process_GetFader(0);
  ASSERT_NE(fader, nullptr);
  fader->Start(&FadeOutWhiteProcess, 0.25f);
  for (int i = 0; i < 40; ++i) Process_UpdateFaders(1.0f / 64.0f);
  ASSERT_EQ(fader->GetAlpha(), 255);
  Process_DrawFader(0);
  const std::vector<unsigned char> picture = ReadBack();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (int c : Pixel(picture, kWidth / 2, kHeight / 2)) EXPECT_EQ(c, 255);
  for (int c : Pixel(picture, 1, kHeight - 2)) EXPECT_EQ(c, 255);
  // Leave the slot's fader uncovered for other tests.
  fader->Start(&FadeInWhiteProcess, 0.0f);
  fader->Update(0.1f);
  SetPlatformMode(savedMode);
}

}  // namespace

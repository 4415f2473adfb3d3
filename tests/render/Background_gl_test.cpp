// The level's background picture under a display: it draws over the whole
// screen, its pixels go once it is on the GL side when nothing else holds the
// picture, and the frames after that draw it the same.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "tests/render/TextureFiles.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kWidth = 64;
const int kHeight = 32;
const u32 kRed = 0xFF0000FFu;   // R, G, B, A from the low byte
const u32 kBlue = 0xFFFF0000u;

// Left half red, right half blue.
u32 Halves(int x, int width) { return x < width / 2 ? kRed : kBlue; }

class BackgroundGlTest : public RendererWindowTest {
 protected:
  BackgroundGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}

  void SetUp() override {
    RendererWindowTest::SetUp();
    dataRoot.emplace(files.Name(""));
    files.WriteTGA("sky", 48, 24, [](int x, int) { return Halves(x, 48); });
  }
  void TearDown() override {
    BlueRoses::SetBackground(BACKGROUND_NONE, nullptr, 255);
    dataRoot.reset();
    RendererWindowTest::TearDown();
  }

  // One frame with the picture as the background; the window read back.
  std::vector<u8> Frame(RTexture* background) {
    glViewport(0, 0, kWidth, kHeight);
    BlueRoses::SetClearColor(0x00000000, 1.0f);
    BlueRoses::BeginFrame();
    BlueRoses::SetBackground(BACKGROUND_IMAGE, background, 255);
    BlueRoses::EndFrame(0);
    return ReadBack();
  }

  static u32 At(const std::vector<u8>& picture, int x, int y) {
    u32 pixel = 0;
    std::memcpy(&pixel, &picture[(static_cast<size_t>(y) * kWidth + x) * 4], 4);
    return pixel | 0xFF000000u;
  }

  TextureFiles files;
  std::optional<DataRootScope> dataRoot;
};

TEST_F(BackgroundGlTest, PixelsGoOnceUploadedUnlessThePictureIsHeldElsewhere) {
  struct Case {
    const char* what;
    bool shared;    // a second texture holds the same picture of the image list
    bool ownImage;  // a picture of the texture's own, outside the image list
    bool freed;
  };
  const Case cases[] = {
      {"a picture of the image list held by the background alone", false, false, true},
      {"a picture of the image list that another texture holds too", true, false, false},
      {"a picture of its own", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<RTexture> background, other;
    if (c.ownImage) {
      background = std::make_unique<RTexture>(16, 8, 32);
      std::vector<u32> pixels(16 * 8);
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Halves(static_cast<int>(i % 16), 16);
      background->SetPixels(pixels.data());
      background->SetUVScale(1.0f / 1024, 1.0f / 1024);
    } else {
      background = std::make_unique<RTexture>();
      ASSERT_TRUE(background->Load("sky"));
      if (c.shared) {
        other = std::make_unique<RTexture>();
        ASSERT_TRUE(other->Load("sky"));
        ASSERT_EQ(other->GetImage(), background->GetImage());
      }
    }
    ASSERT_NE(background->GetImage()->GetFramePixels(0), nullptr);

    const std::vector<u8> first = Frame(background.get());
    EXPECT_EQ(At(first, 8, kHeight / 2), kRed);
    EXPECT_EQ(At(first, kWidth - 8, kHeight / 2), kBlue);
    EXPECT_EQ(background->GetImage()->GetFramePixels(0) == nullptr, c.freed);
    // Drawn again from its GL texture alone when the pixels went.
    EXPECT_EQ(Frame(background.get()), first);
    EXPECT_NE(background->GetGLTexture(), 0u);
    BlueRoses::SetBackground(BACKGROUND_NONE, nullptr, 255);
  }
}

// The picture covers the whole screen whichever units its texture takes: the
// level's background (coordinates in 1024ths) and a behaviour's (put in
// place with the low option: coordinates in pixels, as the start-up straps
// are) alike. Each corner of the screen shows the picture's own corner.
TEST_F(BackgroundGlTest, ThePictureCoversTheWholeScreenInEitherUnits) {
  const u32 kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;
  // Quarters of a picture of the window's shape: red bottom left, blue
  // bottom right, green top left, white top right (rows counted from the
  // bottom, as the window reads back).
  files.WriteTGA("quarters", 48, 24, [&](int x, int y) {
    return y < 12 ? (x < 24 ? kRed : kBlue) : (x < 24 ? kGreen : kWhite);
  });
  struct Case {
    const char* what;
    u32 flags;
  } cases[] = {{"1024ths", TEXTURE_KEY_NONE}, {"pixels", TEXTURE_PIXEL_UNITS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RTexture background;
    background.SetFlags(c.flags);
    ASSERT_TRUE(background.Load("quarters"));
    const std::vector<u8> picture = Frame(&background);
    const int bottom = 2, top = kHeight - 3;
    EXPECT_EQ(At(picture, 2, bottom), kRed);
    EXPECT_EQ(At(picture, kWidth - 3, bottom), kBlue);
    EXPECT_EQ(At(picture, 2, top), kGreen);
    EXPECT_EQ(At(picture, kWidth - 3, top), kWhite);
    BlueRoses::SetBackground(BACKGROUND_NONE, nullptr, 255);
  }
}

}  // namespace

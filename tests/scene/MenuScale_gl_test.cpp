// Menus on a window larger than the logical screen, drawn after the level's
// camera set a view angle of its own: a text menu's text and an image menu's
// picture grow and move alike with the window's scale, the smaller of its
// two ratios to the logical screen (a window of another shape keeps the
// layout's shape, centred).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/MenuTextRig.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kLogicalWidth = 640;
const int kLogicalHeight = 480;
const u32 kBackground = 0x00302010;  // R 0x10, G 0x20, B 0x30

// The lit pixels' box in centred logical-scale window pixels.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
  bool Empty() const { return x1 < x0; }
};

struct WindowSize {
  int width, height;
  f32 scale;  // the layout's scale in it
};

class MenuScale : public ::testing::TestWithParam<WindowSize> {
 protected:
  void SetUp() override {
    width = GetParam().width;
    height = GetParam().height;
    window.emplace(width, height);
    ASSERT_TRUE(StartScreenFrame(*window, width, height, kBackground));
    BlueRoses::SetLogicalSize(kLogicalWidth, kLogicalHeight);
    BlueRoses::SetWindowSize(static_cast<u16>(width), static_cast<u16>(height));
    BlueRoses::ComputeProjection();
    ASSERT_NO_FATAL_FAILURE(rig.Start());
  }
  void TearDown() override {
    rig.Stop();
    StopRenderer();
  }

  Menu* At(const char* name, f32 x, f32 y) { return rig.At(name, x, y); }
  // The box of the pixels that are not the background, in centred window
  // pixels (y up).
  Box LitBox() {
    std::vector<u8> pixels(static_cast<size_t>(width) * height * 4, 0);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Box b;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const u8* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        if (p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30) continue;
        const int cx = x - width / 2, cy = y - height / 2;
        b.x0 = std::min(b.x0, cx);
        b.x1 = std::max(b.x1, cx);
        b.y0 = std::min(b.y0, cy);
        b.y1 = std::max(b.y1, cy);
      }
    return b;
  }
  // The menu drawn (placed under the projection of now), the frame ended
  // under the view angle given, read back and a new frame begun.
  Box DrawUnder(Menu* menu, f32 angle) {
    const f32 placedAngle = BlueRoses::GetFov();
    menu->Render();
    BlueRoses::SetFov(angle);
    BlueRoses::ComputeProjection();
    BlueRoses::EndFrame(0);
    Box b = LitBox();
    BlueRoses::SetFov(placedAngle);
    BlueRoses::ComputeProjection();
    BlueRoses::BeginFrame();
    return b;
  }

  int width = 0, height = 0;
  std::optional<GlWindow> window;
  scenetest::MenuTextRig rig;
};

// The picture of "NoDisabled" (b_nod) and the text of "Plain" ("Alpha" at
// the top of its 100 x 20 box), each drawn alone: once under the projection
// the menus were placed under, once after the level's camera set a view
// angle of its own before the frame was drawn, as the host's view does.
TEST_P(MenuScale, TextAndPictureScaleAndPlaceAlikeWhateverTheViewAngle) {
  const f32 s = GetParam().scale;
  const f32 placedAngle = BlueRoses::GetFov();
  const f32 angles[] = {placedAngle, placedAngle * 0.5f, placedAngle * 1.6f};
  for (const f32 angle : angles) {
    SCOPED_TRACE(testing::Message() << "scale " << s << ", view angle " << angle);
    Menu* text = At("Plain", -200, -100);
    ASSERT_NE(text, nullptr);
    Menu* picture = At("NoDisabled", 100, 60);
    ASSERT_NE(picture, nullptr);
    picture->SetImageState(1);
    const Box t = DrawUnder(text, angle);
    const Box p = DrawUnder(picture, angle);
    rig.Pool().Clear();
    ASSERT_FALSE(t.Empty());
    ASSERT_FALSE(p.Empty());
    // The picture: 16 x 16 logical pixels from its position (no hot spot),
    // s times as large and as far from the centre.
    EXPECT_NEAR(p.x0, s * 100 - s * 8, 1);
    EXPECT_NEAR(p.x1 + 1, s * 100 + s * 8, 1);
    EXPECT_NEAR(p.y0, s * 60 - s * 8, 1);
    EXPECT_NEAR(p.y1 + 1, s * 60 + s * 8, 1);
    // The text: its line starts at the box's left edge and lies inside the
    // box (y 0 to 20 from the menu), s times the logical size of "Alpha"
    // (about 35 x 13).
    EXPECT_NEAR(t.x0, s * -200, s);
    EXPECT_LE(t.y1, s * -80 + s);
    EXPECT_GE(t.y0, s * -100 - s);
    EXPECT_NEAR(t.x1 - t.x0 + 1, s * 35, 2 * s);
    EXPECT_NEAR(t.y1 - t.y0 + 1, s * 13, 2 * s);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, MenuScale,
                         ::testing::Values(WindowSize{640, 480, 1.0f}, WindowSize{1280, 960, 2.0f},
                                           WindowSize{1000, 600, 1.25f}));

}  // namespace

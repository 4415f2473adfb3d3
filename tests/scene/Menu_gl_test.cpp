// Menus drawn under a display: each image menu's look reaches the screen as
// its sprite, placed in screen pixels by its position less its hot spot,
// and a disabled menu whose set has no disabled look shows nothing; a text
// menu's text lights pixels in its box; a lower priority covers a higher.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/Projection.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/MenuTextRig.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kWidth = 160;
const int kHeight = 120;
const u32 kBackground = 0x00302010;  // R 0x10, G 0x20, B 0x30

class MenuDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartScreenFrame(window, kWidth, kHeight, kBackground));
    BlueRoses::ComputeProjection();
    ASSERT_NO_FATAL_FAILURE(rig.Start());
  }
  void TearDown() override {
    rig.Stop();
    StopRenderer();
  }

  Menu* At(const char* name, f32 x, f32 y) { return rig.At(name, x, y); }
  void ReadBack() {
    pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // The pixel at centred coordinates (y up).
  const u8* Pixel(int x, int y) const {
    return &pixels[(static_cast<size_t>(kHeight / 2 + y) * kWidth + (kWidth / 2 + x)) * 4];
  }
  static bool IsBackground(const u8* p) { return p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30; }

  GlWindow window{kWidth, kHeight};
  scenetest::MenuTextRig rig;
  std::vector<u8> pixels;
};

TEST_F(MenuDraw, EachLookShowsItsImageWhereTheMenuStands) {
  // "Voice" has b_btn (red), b_btn_s (green), b_btn_d (blue), 32 x 16, hot
  // spot (3, 5); "NoDisabled" starts disabled without a disabled look.
  const struct {
    const char* name;
    s32 look;
    f32 x, y;
    int r, g, b;  // -1: the background
  } menus[] = {
      {"Voice", 0, -50, 30, 0xC0, 0, 0},
      {"Voice", 1, 0, 30, 0, 0xC0, 0},
      {"Voice", 2, 50, 30, 0, 0, 0xC0},
      {"NoDisabled", 2, -50, -30, -1, -1, -1},
      {"NoDisabled", 1, 0, -30, 0xFF, 0xFF, 0},
  };
  for (const auto& m : menus) {
    Menu* menu = At(m.name, m.x, m.y);
    ASSERT_NE(menu, nullptr) << m.name;
    menu->SetImageState(m.look);
    menu->Render();
  }
  BlueRoses::EndFrame(0);
  ReadBack();
  for (const auto& m : menus) {
    SCOPED_TRACE(testing::Message() << m.name << " look " << m.look);
    const int hx = std::string(m.name) == "Voice" ? 3 : 0, hy = std::string(m.name) == "Voice" ? 5 : 0;
    const u8* centre = Pixel(static_cast<int>(m.x) - hx, static_cast<int>(m.y) - hy);
    if (m.r < 0) {
      EXPECT_TRUE(IsBackground(centre));
      continue;
    }
    EXPECT_NEAR(centre[0], m.r, 2);
    EXPECT_NEAR(centre[1], m.g, 2);
    EXPECT_NEAR(centre[2], m.b, 2);
  }
  // Beside the sprites: nothing.
  EXPECT_TRUE(IsBackground(Pixel(-75, 0)));
}

TEST_F(MenuDraw, ATextMenuPrintsItsTextInItsBox) {
  // "Alpha" at the top of its box, 0..100 x 0..20 from the menu: its line
  // lies just below y = 10. (The renderer culls a text by its box
  // coordinates, so the box stays small.)
  Menu* plain = At("Plain", -60, -10);
  ASSERT_NE(plain, nullptr);
  plain->Render();
  BlueRoses::EndFrame(0);
  ReadBack();
  int lit = 0;
  for (int y = -20; y < 10; ++y)
    for (int x = -60; x < 40; ++x) lit += IsBackground(Pixel(x, y)) ? 0 : 1;
  EXPECT_GT(lit, 20);
  // Above the box and left of it nothing.
  for (int x = -70; x < 40; ++x) EXPECT_TRUE(IsBackground(Pixel(x, 12)));
  for (int y = -20; y < 10; ++y) EXPECT_TRUE(IsBackground(Pixel(-62, y)));
}

// A menu of a lower "Priority" covers one of a higher, whichever draws
// first ("Voice" has 4, "NoDisabled" 0); of equal priorities the later
// covers.
TEST_F(MenuDraw, TheLowerPriorityCoversWhateverTheOrder) {
  const struct {
    const char* name;
    s32 look;
    f32 x, y;
  } draws[] = {
      {"NoDisabled", 1, -40, 30}, {"Voice", 0, -40 + 3, 30 + 5},  // yellow first, then red
      {"Voice", 0, 40 + 3, 30 + 5}, {"NoDisabled", 1, 40, 30},    // red first, then yellow
      {"Voice", 0, 0 + 3, -30 + 5}, {"Voice", 1, 0 + 3, -30 + 5},  // red, then green, both 4
  };
  for (const auto& d : draws) {
    Menu* menu = At(d.name, d.x, d.y);
    ASSERT_NE(menu, nullptr) << d.name;
    menu->SetImageState(d.look);
    menu->Render();
  }
  BlueRoses::EndFrame(0);
  ReadBack();
  const struct {
    int x, y;
    int r, g, b;
  } probes[] = {{-40, 30, 0xFF, 0xFF, 0}, {40, 30, 0xFF, 0xFF, 0}, {0, -30, 0, 0xC0, 0}};
  for (const auto& p : probes) {
    const u8* c = Pixel(p.x, p.y);
    EXPECT_NEAR(c[0], p.r, 2) << p.x << ", " << p.y;
    EXPECT_NEAR(c[1], p.g, 2) << p.x << ", " << p.y;
    EXPECT_NEAR(c[2], p.b, 2) << p.x << ", " << p.y;
  }
}

TEST_F(MenuDraw, TheScissorRectCutsDrawingToTheMenusBox) {
  // "Plain"'s box is 0..100 x 0..20 from the menu, in centred pixels (y up);
  // the scissor counts from the top-left corner: the box of a menu at
  // (-60, -10) is x 20..120 and y 50..70 from the top.
  Menu* plain = At("Plain", -60, -10);
  ASSERT_NE(plain, nullptr);
  s16 r[4];
  plain->GetScissorRect(r);
  EXPECT_EQ(std::vector<s16>(r, r + 4), (std::vector<s16>{20, 70, 120, 50}));
  // A clear through the scissor lights the box and nothing beside it.
  BlueRoses::SetScissor(r[0], r[1], r[2], r[3]);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ReadBack();
  const struct {
    int x, y;
    bool inside;
  } points[] = {{-59, -9, true}, {39, 9, true},    {-10, 0, true},   {-61, 0, false}, {41, 0, false},
                {0, 11, false},  {0, -11, false}, {-60, 30, false}, {0, -30, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(!IsBackground(Pixel(p.x, p.y)), p.inside);
  }
}

}  // namespace

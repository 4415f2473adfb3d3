// The views' debug drawing, read back from the window: which axes are drawn
// in which colours, and the frame and outline drawn where they belong.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/RenderState.h"
#include "host/QGLViewBaseDraw.h"

namespace {

// Side of the square window in pixels; with the ±1.2 projection below, one unit spans 50 pixels.
constexpr int kSize = 120;

class ViewDrawTest : public RendererWindowTest {
 protected:
  ViewDrawTest() : RendererWindowTest(kSize, kSize, 0xFF000000) {}

  // A parallel projection of [-1.2, 1.2] on both axes, identity modelview.
  static void UnitView() {
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Unit coordinates map linearly onto the 120-pixel viewport, so At can locate any point
    // without reading the matrices back.
    glOrtho(-1.2, 1.2, -1.2, 1.2, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    // Clearing before each draw lets a case in a loop see only its own lines.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The pixel at unit coordinates (x, y).
  std::vector<unsigned char> At(const std::vector<unsigned char>& rgba, f32 x, f32 y) const {
    // Example: x = 0.5 gives (1.7 / 2.4) * 120 = 85 and y = 0 gives 60, so the byte index is (60 *
    // 120 + 85) * 4; rows are counted upward, matching the projection's y.
    const int px = static_cast<int>((x + 1.2f) / 2.4f * kSize);
    const int py = static_cast<int>((y + 1.2f) / 2.4f * kSize);
    const size_t i = (static_cast<size_t>(py) * kSize + px) * 4;
    // Alpha is dropped so the comparisons only need three channels.
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

TEST_F(ViewDrawTest, ArrowsDrawOnlyTheAxesOfTheMaskInTheirColours) {
  UnitView();
  // Colours are packed with red in the low byte: 0xFF0000FF reads back as 255, 0, 0 on the X
  // arrow.
  ViewDraw::DrawAxisArrows(0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, ViewDraw::AXIS_X);
  std::vector<unsigned char> rgba = ReadBack();
  EXPECT_EQ(At(rgba, 0.5f, 0.0f), (std::vector<unsigned char>{255, 0, 0}));
  EXPECT_EQ(At(rgba, 0.0f, 0.5f), (std::vector<unsigned char>{0, 0, 0}));
  // The arrow runs only toward positive X, so the negative side stays black.
  EXPECT_EQ(At(rgba, -0.5f, 0.0f), (std::vector<unsigned char>{0, 0, 0}));

  UnitView();
  ViewDraw::DrawAxisArrows(0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, ViewDraw::AXIS_X | ViewDraw::AXIS_Y);
  rgba = ReadBack();
  EXPECT_EQ(At(rgba, 0.5f, 0.0f), (std::vector<unsigned char>{255, 0, 0}));
  EXPECT_EQ(At(rgba, 0.0f, 0.5f), (std::vector<unsigned char>{0, 255, 0}));
  // The line width drawing leaves behind must be back at 1 for later drawing.
  GLfloat width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_FLOAT_EQ(width, 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ViewDrawTest, TheGizmoHighlightsAxesAndPlaneHandles) {
  struct Case {
    u8 highlight;
    std::vector<unsigned char> x, y, handle;
  };
  const std::vector<unsigned char> red{255, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0},
      grey{127, 127, 127}, light{187, 187, 187};
  // Each row holds a highlight mask and the expected X axis, Y axis and XY handle colours: one
  // highlighted axis turns yellow, both lit also light the handle, and 255 greys both axes while
  // the handle is yellow.
  const Case cases[] = {
      {0, red, green, light},
      {ViewDraw::AXIS_X, yellow, green, light},
      {ViewDraw::AXIS_X | ViewDraw::AXIS_Y, yellow, yellow, yellow},
      {255, grey, grey, yellow},
  };
  for (const Case& c : cases) {
    UnitView();
    ViewDraw::DrawAxesGizmo(c.highlight, ViewDraw::AXIS_X | ViewDraw::AXIS_Y);
    const std::vector<unsigned char> rgba = ReadBack();
    EXPECT_EQ(At(rgba, 0.5f, 0.0f), c.x) << int(c.highlight);
    EXPECT_EQ(At(rgba, 0.0f, 0.5f), c.y) << int(c.highlight);
    // The XY handle: the diagonal from (0.75, 0) to (0, 0.75), at its middle.
    EXPECT_EQ(At(rgba, 0.375f, 0.375f), c.handle) << int(c.highlight);
  }
}

TEST_F(ViewDrawTest, TheViewFrameLiesAlongTheEdgesAndTheOutlineKeepsTheFlags) {
  glViewport(0, 0, kSize, kSize);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ViewDraw::DrawViewFrame(kSize, kSize, 0xFF00FFFFu);
  std::vector<unsigned char> rgba = ReadBack();
  // Unlike At, this indexes window pixels directly, as DrawViewFrame takes the size in pixels.
  auto pixel = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
    return std::vector<unsigned char>{rgba[i], rgba[i + 1], rgba[i + 2]};
  };
  const std::vector<unsigned char> yellow{255, 255, 0}, black{0, 0, 0};
  // Pixels one inside each edge are checked so the frame lies along the border, while the centre
  // stays black.
  EXPECT_EQ(pixel(kSize / 2, 1), yellow);
  EXPECT_EQ(pixel(1, kSize / 2), yellow);
  EXPECT_EQ(pixel(kSize - 2, kSize / 2), yellow);
  EXPECT_EQ(pixel(kSize / 2, kSize - 2), yellow);
  EXPECT_EQ(pixel(kSize / 2, kSize / 2), black);

  // Flags are captured first so the outline call is shown to leave the renderer's flags as it
  // found them.
  const u32 flags = BlueRoses::GetFlags();
  glClear(GL_COLOR_BUFFER_BIT);
  ViewDraw::DrawRectOutline(40.0f, 20.0f, 0xFFFFFFFFu);
  EXPECT_EQ(BlueRoses::GetFlags(), flags);
  rgba = ReadBack();
  // Wireframe: the edge is drawn, the inside is not.
  EXPECT_EQ(pixel(kSize / 2, kSize / 2), black);
  int lit = 0;
  // Counting bright-red pixels between 61 and 199 shows a thin outline was drawn, neither nothing
  // nor a filled rectangle.
  for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 200 ? 1 : 0;
  EXPECT_GT(lit, 60);
  EXPECT_LT(lit, 200);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

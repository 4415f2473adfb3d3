// The spline overlay under a display: a vertex with performance figures
// draws its gauge (cone and box) in the colour of its frame rate and leaves
// the GL matrices as it found them.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/render/FrameLists.h"
#include "engine/render/QueuedDraw.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SplineTestKit.h"

namespace {

using splinetest::Line;
using splinetest::MakeSpline;
using splinetest::Source;

class SplineOverlay : public RendererWindowTest {
 protected:
  SplineOverlay() : RendererWindowTest(64, 64, 0xFF000000u) {}
  void TearDown() override {
    Spline::SetDebugDrawing(false);
    BlueRoses::GetQueuedQuads().Reset();
    BlueRoses::GetQueuedLines().Reset();
    BlueRoses::GetQueuedPoints().Reset();
    RendererWindowTest::TearDown();
  }
};

TEST_F(SplineOverlay, StatisticsGaugeInTheColourOfItsFrameRate) {
  Source src;
  src.Vertices(Line(7, 1000.0f)).Type(3, VTX_STATS).Key("float", Source::V(3, "FPS"), "22.5");
  auto spline = MakeSpline(src);
  BlueRoses::GetQueuedQuads().Reset();
  BlueRoses::GetQueuedLines().Reset();
  f32 before[12], after[12];
  BlueRoses::GetMatrix43(before);

  spline->Draw();  // switch off: nothing
  EXPECT_EQ(BlueRoses::GetQueuedQuads().Count(), 0);

  Spline::SetDebugDrawing(true);
  spline->Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  BlueRoses::GetMatrix43(after);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(after[i], before[i]) << i;
  // One box of six faces, only for the second segment's first point.
  const Array<QuadCache>& quads = BlueRoses::GetQueuedQuads();
  ASSERT_EQ(quads.Count(), 6);
  const u32 colour = Spline::GetStatColor(22.5f);
  EXPECT_EQ(quads[0].colours[0] & 0xFFFFFFu, colour & 0xFFFFFFu);
  EXPECT_EQ(BlueRoses::GetQueuedLines().Count(), 2 * 15);
}

}  // namespace

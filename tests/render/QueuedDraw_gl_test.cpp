// Queued lines, quads and markers drawn at the frame end, read back from the
// window; boxes queued through the current modelview.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

const int kWidth = 96;
const int kHeight = 64;

class QueuedDrawGlTest : public RendererWindowTest {
 protected:
  QueuedDrawGlTest() : RendererWindowTest(kWidth, kHeight, 0x00000000) {}
};

// Pixel at centred coordinates (y up).
std::vector<unsigned char> Centred(int x, int y) {
  glFinish();
  glReadBuffer(GL_BACK);
  return GlWindow::ReadPixel(kWidth / 2 + x, kHeight / 2 + y);
}

TEST_F(QueuedDrawGlTest, FilledMarkerAndRectangleAreDrawnOverTheScene) {
  BlueRoses::AddPoint2D(-20, 10, 0x0000FF00u, 3, MARKER_FILLED_SQUARE);
  const s16 rect[4] = {10, -20, 30, -5};
  BlueRoses::AddRect2D(rect, 0xFF0000FFu, 1, 0);
  BlueRoses::AddLine2D(-40, -25, 0, -25, 0xFFFF0000u, 0);
  BlueRoses::EndFrame(0);
  // The 2D line lands on one of the two rows beside its y.
  std::vector<unsigned char> a = Centred(-20, -25), b = Centred(-20, -26);
  EXPECT_GT(std::max(a[2], b[2]), 200);
  EXPECT_EQ(Centred(20, -25)[2], 0);
  std::vector<unsigned char> marker = Centred(-20, 10);
  EXPECT_EQ(marker[0], 0);
  EXPECT_GT(marker[1], 60);  // green at alpha 0xA0 blended over black
  std::vector<unsigned char> quad = Centred(20, -12);
  EXPECT_GT(quad[0], 200);
  EXPECT_EQ(quad[1], 0);
  std::vector<unsigned char> empty = Centred(0, 25);
  EXPECT_EQ(empty[0] + empty[1] + empty[2], 0);
  // The drawn marker kept its new alpha in the queue.
  EXPECT_EQ(BlueRoses::GetState().points[0].colour >> 24, 0xA0u);
}

TEST_F(QueuedDrawGlTest, BoxFacesAreQueuedInWorldSpaceWithFixedAlpha) {
  BlueRosesState& s = BlueRoses::GetState();
  s.camera.cameraMatrix.Identity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.0f, 1.0f, -1.0f);  // the engine's view space: z into the screen
  const f32 box[6] = {1, 2, 3, 10, 20, 30};
  EXPECT_TRUE(BlueRoses::AddBox(box, 0x12345678u, 0x90));
  ASSERT_EQ(s.quads.Count(), 6);
  f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (s32 i = 0; i < 6; ++i) {
    const QuadCache& q = s.quads[i];
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.colours[k], 0xB2345678u);
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], q.corners[k][a]);
        hi[a] = std::max(hi[a], q.corners[k][a]);
      }
    }
    EXPECT_EQ(q.renderState, 0x90u);
  }
  for (int a = 0; a < 3; ++a) {
    EXPECT_FLOAT_EQ(lo[a], box[a]);
    EXPECT_FLOAT_EQ(hi[a], box[a] + box[a + 3]);
  }
}

}  // namespace

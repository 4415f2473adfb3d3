// Queued lines, quads and markers drawn at the frame end, read back from the
// window; boxes queued through the current modelview.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/RPivot.h"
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
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[0].colour >> 24, 0xA0u);
}

TEST_F(QueuedDrawGlTest, BoxFacesAreQueuedInWorldSpaceWithFixedAlpha) {
  BlueRoses::GetCamera().cameraMatrix.Identity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.0f, 1.0f, -1.0f);  // the engine's view space: z into the screen
  const f32 box[6] = {1, 2, 3, 10, 20, 30};
  EXPECT_TRUE(BlueRoses::AddBox(box, 0x12345678u, 0x90));
  ASSERT_EQ(BlueRoses::GetQueuedQuads().Count(), 6);
  f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (s32 i = 0; i < 6; ++i) {
    const QuadCache& q = BlueRoses::GetQueuedQuads()[i];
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

TEST_F(QueuedDrawGlTest, Rect3DQueuesItsEdgesInWorldSpaceAndFillsAtOnce) {
  BlueRoses::GetCamera().cameraMatrix.Identity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.0f, 1.0f, -1.0f);  // the engine's view space: z into the screen
  glTranslatef(5.0f, 6.0f, 7.0f);
  struct Case {
    u32 filled, smooth;
    u32 alpha;
    u8 flags;
  } cases[] = {{0, 0, 0xFF, LINE_DEPTH_TESTED}, {0, 1, 0xFF, LINE_DEPTH_TESTED | LINE_SMOOTH}, {1, 0, 0x20, LINE_DEPTH_TESTED}};
  const f32 rect[4] = {-2, -3, 4, 5};
  const f32 want[4][3] = {{3, 3, 7}, {9, 3, 7}, {9, 11, 7}, {3, 11, 7}};
  for (const Case& c : cases) {
    BlueRoses::GetQueuedLines().Clear();
    EXPECT_TRUE(BlueRoses::AddRect3D(rect, 0x12345678u, c.filled, c.smooth));
    ASSERT_EQ(BlueRoses::GetQueuedLines().Count(), 4);
    for (s32 i = 0; i < 4; ++i) {
      const LineCache& l = BlueRoses::GetQueuedLines()[i];
      EXPECT_EQ(l.startColour, (c.alpha << 24) | 0x345678u) << c.filled;
      EXPECT_EQ(l.endColour, l.startColour);
      EXPECT_EQ(l.flags, c.flags);
      for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(l.start[a], want[i][a]) << "edge " << i;
        EXPECT_FLOAT_EQ(l.end[a], want[(i + 1) & 3][a]) << "edge " << i;
      }
    }
  }
  EXPECT_EQ(BlueRoses::GetFlags() & BR_WIREFRAME, 0u);
}

TEST_F(QueuedDrawGlTest, FilledRect3DIsDrawnFaintlyInTheCurrentSpace) {
  BlueRoses::SetFlagBits(BR_WIREFRAME, true);
  BlueRoses::Begin2D();
  const f32 rect[4] = {-20, -10, 20, 10};
  BlueRoses::AddRect3D(rect, 0xFFFFFFFFu, 1, 0);
  BlueRoses::End2D();
  EXPECT_NE(BlueRoses::GetFlags() & BR_WIREFRAME, 0u);  // put back after the fill
  BlueRoses::SetFlagBits(BR_WIREFRAME, false);
  const std::vector<unsigned char> inside = Centred(0, 0), outside = Centred(30, 0);
  EXPECT_GT(inside[0], 16);  // white at alpha 0x20 over black
  EXPECT_LT(inside[0], 64);
  EXPECT_EQ(outside[0], 0);
}

// A node at the world origin seen from 500 and from 1000 units: its axes are
// 32 pixels long at either depth, whatever the node's own scale, and a yellow
// marker sits on its position.
TEST_F(QueuedDrawGlTest, PivotGizmoAxesAre32PixelsAtTheNodesDepth) {
  for (f32 distance : {500.0f, 1000.0f}) {
    SCOPED_TRACE(distance);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RMatrix eye;
    eye.Identity();
    eye.SetTranslation(0, 0, -distance);
    BlueRoses::GetCamera().Init(&eye);
    BlueRoses::SetupProjection(0.0f);
    BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
    RPivot node;
    node.Reset();
    node.world.SetScale(5, 5, 5);  // the node's own scale does not size the gizmo
    BlueRoses::DrawPivotGizmo(node);
    const std::vector<unsigned char> marker = Centred(0, 0);
    EXPECT_GT(marker[0], 200);
    EXPECT_GT(marker[1], 200);
    EXPECT_LT(marker[2], 60);
    // Without handles each axis runs from -1 to +1 unit: 32 pixels either side.
    for (int x : {-28, -12, 12, 28}) {
      const std::vector<unsigned char> onX = Centred(x, 0);
      EXPECT_GT(onX[0], 120) << x;
      EXPECT_LT(onX[1], 60) << x;
    }
    for (int x : {-40, 40}) {
      const std::vector<unsigned char> past = Centred(x, 0);
      EXPECT_EQ(past[0] + past[1] + past[2], 0) << x;
    }
    for (int y : {-24, -12, 12, 24}) {
      const std::vector<unsigned char> onY = Centred(0, y);
      EXPECT_GT(onY[1], 120) << y;
      EXPECT_LT(onY[0], 60) << y;
    }
    const std::vector<unsigned char> off = Centred(20, 20);
    EXPECT_EQ(off[0] + off[1] + off[2], 0);
  }
}

}  // namespace

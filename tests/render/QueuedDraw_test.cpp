/*
 * Checks, without a GL context, how the BlueRoses add calls fill the three global draw queues for
 * lines, quads and points, and how markers and points are prepared for drawing. The queues are
 * shared global state, so the fixture empties all three before and after each test; this way
 * counts and indices start at zero. ScreenSizeScope fixes a 640 x 480 screen, which sets the
 * on-screen limits used by PreparePoint.
 */
#include "engine/render/QueuedDraw.h"

#include <gtest/gtest.h>

#include "engine/render/BlueRoses.h"
#include "tests/render/ScreenSizeScope.h"

namespace {

class QueuedDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlueRoses::GetQueuedLines().Reset();
    BlueRoses::GetQueuedQuads().Reset();
    BlueRoses::GetQueuedPoints().Reset();
  }
  void TearDown() override {
    BlueRoses::GetQueuedLines().Reset();
    BlueRoses::GetQueuedQuads().Reset();
    BlueRoses::GetQueuedPoints().Reset();
  }
  // PointsOnAndOffScreen needs exactly this size: its half-extents of 320 and 240 are its edge
  // cases.
  ScreenSizeScope screen{640, 480};
};

// Per call, the table gives the expected flag byte, the start and end colours and the stipple. The
// fourth argument of AddLine gives 0x10 and the fifth gives 0x40. AddLine2D adds 0x20 on top of
// 0x40. Only AddLineColors keeps two colours and a stipple.
TEST_F(QueuedDrawTest, LinesCarryTheirFlagsColoursAndStipple) {
  const f32 a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  EXPECT_TRUE(BlueRoses::AddLine(a, b, 0x11, 1, 0));
  EXPECT_TRUE(BlueRoses::AddLine(a, b, 0x22, 0, 1));
  EXPECT_TRUE(BlueRoses::AddLine2D(-3, 4, 5, -6, 0x33, 1));
  EXPECT_TRUE(BlueRoses::AddLineColors(a, b, 0x44, 0x55, 7));
  EXPECT_TRUE(BlueRoses::AddLineSmooth(a, b, 0x66));
  ASSERT_EQ(BlueRoses::GetQueuedLines().Count(), 5);
  struct Want {
    u8 flags;
    u32 c0, c1;
    u8 stipple;
  } want[] = {{0x10, 0x11, 0x11, 0}, {0x40, 0x22, 0x22, 0}, {0x60, 0x33, 0x33, 0}, {0x40, 0x44, 0x55, 7},
              {0x40, 0x66, 0x66, 0}};
  for (int i = 0; i < 5; ++i) {
    const LineCache& l = BlueRoses::GetQueuedLines()[i];
    EXPECT_EQ(l.flags, want[i].flags) << i;
    EXPECT_EQ(l.startColour, want[i].c0) << i;
    EXPECT_EQ(l.endColour, want[i].c1) << i;
    EXPECT_EQ(l.stipple, want[i].stipple) << i;
  }
  // The 2D line keeps its screen coordinates as given, with no y flip, and gets a z of 0.
  const LineCache& l2 = BlueRoses::GetQueuedLines()[2];
  EXPECT_FLOAT_EQ(l2.start[0], -3.0f);
  EXPECT_FLOAT_EQ(l2.end[1], -6.0f);
  EXPECT_FLOAT_EQ(l2.end[2], 0.0f);
}

TEST_F(QueuedDrawTest, ListsGrowPastTheirCapacity) {
  // Shrinking the capacity to 2 forces the queue to grow many times during the 100 adds. Every add
  // must still succeed, and the last point must be intact.
  BlueRoses::GetQueuedPoints().Realloc(2);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(BlueRoses::AddPoint2D(i, i, 0, 1, 0));
  EXPECT_EQ(BlueRoses::GetQueuedPoints().Count(), 100);
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[99].flags, 0x20);
}

TEST_F(QueuedDrawTest, StipplePatternsAndOutOfRangeIndex) {
  // Indices 0 to 10 select a fixed pattern table. Any index past it, such as 11 or 255, falls back
  // to the solid 0xFFFF.
  const u16 want[] = {0xFFFF, 0xF0F0, 0xFF18, 0xF0F0, 0xE1E1, 0xC3C3, 0x8787, 0x0F0F, 0x1E1E, 0x3C3C, 0x7878};
  for (u8 i = 0; i < 11; ++i) EXPECT_EQ(BlueRoses::StipplePattern(i), want[i]);
  EXPECT_EQ(BlueRoses::StipplePattern(11), 0xFFFF);
  EXPECT_EQ(BlueRoses::StipplePattern(255), 0xFFFF);
}

TEST_F(QueuedDrawTest, QuadsTrianglesAndRectangles) {
  const f32 c[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const u32 colours[4] = {1, 2, 3, 4};
  // The single colour of a quad array is copied to all four corners, which is why corner 3 reads
  // 0xAB.
  BlueRoses::AddQuadArray(c, 0xAB, 0x90);
  BlueRoses::AddTriangleColors(c, colours, 0x91);
  const s16 rect[4] = {-10, -5, 10, 5};
  BlueRoses::AddRect2D(rect, 0xCC, 1, 0);
  ASSERT_EQ(BlueRoses::GetQueuedQuads().Count(), 3);
  EXPECT_EQ(BlueRoses::GetQueuedQuads()[0].colours[3], 0xABu);
  EXPECT_FLOAT_EQ(BlueRoses::GetQueuedQuads()[0].corners[2][1], 1.0f);
  const QuadCache& t = BlueRoses::GetQueuedQuads()[1];
  EXPECT_EQ(t.colours[0], 1u);
  EXPECT_EQ(t.colours[1], 2u);
  // The triangle is stored as a quad whose fourth corner repeats the third corner, with the same
  // colour in both slots.
  EXPECT_EQ(t.colours[2], 4u);
  EXPECT_EQ(t.colours[3], 4u);
  EXPECT_FLOAT_EQ(t.corners[3][0], t.corners[2][0]);
  EXPECT_FLOAT_EQ(t.corners[3][1], t.corners[2][1]);
  // A filled 2D rectangle becomes one quad with render state 0x8081. Corner 1 is (x1, y0), here
  // (10, -5).
  EXPECT_EQ(BlueRoses::GetQueuedQuads()[2].renderState, 0x8081u);
  EXPECT_FLOAT_EQ(BlueRoses::GetQueuedQuads()[2].corners[1][0], 10.0f);
  EXPECT_FLOAT_EQ(BlueRoses::GetQueuedQuads()[2].corners[1][1], -5.0f);

  // Unfilled, the same rectangle queues four edges instead: (x0,y0) to (x0,y1) to (x1,y1) to
  // (x1,y0) and back. Each edge carries the 2D line flags 0x60.
  BlueRoses::AddRect2D(rect, 0xCC, 0, 1);
  ASSERT_EQ(BlueRoses::GetQueuedLines().Count(), 4);
  const s32 ends[4][4] = {{-10, -5, -10, 5}, {-10, 5, 10, 5}, {10, 5, 10, -5}, {10, -5, -10, -5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(BlueRoses::GetQueuedLines()[i].flags, 0x60);
    EXPECT_FLOAT_EQ(BlueRoses::GetQueuedLines()[i].start[0], ends[i][0]);
    EXPECT_FLOAT_EQ(BlueRoses::GetQueuedLines()[i].start[1], ends[i][1]);
    EXPECT_FLOAT_EQ(BlueRoses::GetQueuedLines()[i].end[0], ends[i][2]);
    EXPECT_FLOAT_EQ(BlueRoses::GetQueuedLines()[i].end[1], ends[i][3]);
  }
}

TEST_F(QueuedDrawTest, MarkerShapes) {
  struct Case {
    u32 shape;
    s32 size;
    s32 lines;
    bool filled;
    // Each case gives the first segment built at (10, 20). A cross of size s runs horizontally
    // from x - s to x + s + 1, so size 3 gives 7 to 14 and size 0 gives 10 to 11. Shape 3 fills a
    // quad instead of lines. Shapes 5 and 15 build nothing.
    f32 first[4];
  } cases[] = {
      {0, 0, 2, false, {10, 20, 11, 20}},  // one-pixel cross
      {0, 3, 2, false, {7, 20, 14, 20}},
      {1, 2, 4, false, {8, 18, 12, 18}},
      {2, 2, 3, false, {10, 20, 13, 24}},
      {3, 2, 0, true, {0, 0, 0, 0}},
      {4, 0, 2, false, {10, 20, 10, 20}},
      {5, 2, 0, false, {0, 0, 0, 0}},
      {15, 2, 0, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    MarkerShape m;
    BlueRoses::BuildMarker(m, 10, 20, c.size, c.shape);
    EXPECT_EQ(m.lineCount, c.lines) << c.shape;
    EXPECT_EQ(m.filled, c.filled) << c.shape;
    if (c.lines) {
      EXPECT_FLOAT_EQ(m.lines[0][0][0], c.first[0]) << c.shape;
      EXPECT_FLOAT_EQ(m.lines[0][0][1], c.first[1]) << c.shape;
      EXPECT_FLOAT_EQ(m.lines[0][1][0], c.first[2]) << c.shape;
      EXPECT_FLOAT_EQ(m.lines[0][1][1], c.first[3]) << c.shape;
    }
  }
  MarkerShape cross;
  BlueRoses::BuildMarker(cross, 10, 20, 0, 0);
  // The vertical stroke of the smallest cross: (x, y - 1) to (x, y).
  EXPECT_FLOAT_EQ(cross.lines[1][0][1], 19.0f);
  EXPECT_FLOAT_EQ(cross.lines[1][1][1], 20.0f);
  MarkerShape filled;
  // The filled size-2 marker spans x - 2 to y + 2 around its point: corner 0 has x 8 and corner 2
  // has y 22.
  BlueRoses::BuildMarker(filled, 10, 20, 2, 3);
  EXPECT_FLOAT_EQ(filled.quad[0][0], 8.0f);
  EXPECT_FLOAT_EQ(filled.quad[2][1], 22.0f);
}

// A point counts as on screen while |x| <= 320 + size and |y| <= 240 + size. For example, x = 321
// fails at size 0 but passes at size 1, and y = -243 passes at size 3.
TEST_F(QueuedDrawTest, PointsOnAndOffScreen) {
  // 640 x 480: x in [-320, 320], y in [-240, 240] with the marker's size.
  struct Case {
    s32 x, y;
    u16 size;
    bool drawn;
  } cases[] = {{0, 0, 0, true},      {320, 0, 0, true},   {321, 0, 0, false}, {321, 0, 1, true},
               {-325, 0, 4, false},  {-324, 0, 4, true},  {0, 241, 0, false}, {0, -243, 3, true}};
  for (const Case& c : cases) {
    // The fields are colour, position, size and flags. The colour starts with alpha 0 so that any
    // recolouring shows.
    PointCache p = {0x00123456u, {static_cast<f32>(c.x), static_cast<f32>(c.y), 0}, c.size, 0x27};
    s32 xy[2];
    EXPECT_EQ(BlueRoses::PreparePoint(p, xy), c.drawn) << c.x << "," << c.y;
    // Shape 7 draws nothing, yet a drawn point still gets its alpha.
    EXPECT_EQ(p.colour, c.drawn ? 0xA0123456u : 0x00123456u);
  }
}

TEST_F(QueuedDrawTest, PointBehindTheCameraIsNotDrawnNorRecoloured) {
  // The view matrix and the ortho setting are global renderer state. They are saved here and put
  // back at the end so that later tests see them unchanged.
  RMatrix saved = BlueRoses::GetCamera().viewMatrix;
  const u32 savedOrtho = BlueRoses::GetOrtho3D();
  BlueRoses::SetOrtho3D(0);
  BlueRoses::GetCamera().viewMatrix.Identity();
  // With an identity view and perspective, z = -100 lies behind the eye. PreparePoint rejects it
  // and leaves its colour alone, while z = 1000 in front is accepted and gets alpha 0xA0.
  const f32 behind[3] = {0, 0, -100};
  BlueRoses::AddPoint(behind, 0x00FFFFFF, 2, 0);
  s32 xy[2];
  EXPECT_FALSE(BlueRoses::PreparePoint(BlueRoses::GetQueuedPoints()[0], xy));
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[0].colour, 0x00FFFFFFu);
  const f32 ahead[3] = {0, 0, 1000};
  BlueRoses::AddPoint(ahead, 0x00FFFFFF, 2, 0);
  EXPECT_TRUE(BlueRoses::PreparePoint(BlueRoses::GetQueuedPoints()[1], xy));
  EXPECT_EQ(BlueRoses::GetQueuedPoints()[1].colour, 0xA0FFFFFFu);
  BlueRoses::GetCamera().viewMatrix = saved;
  BlueRoses::SetOrtho3D(savedOrtho);
}

}  // namespace

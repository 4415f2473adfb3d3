// The position-only plane clipper and the point classifier.
#include <gtest/gtest.h>

#include "engine/render/ShadowVolume.h"

namespace {

// A triangle whose vertices have the given plane values for the plane z = 0
// (kept side z > 0).
void Triangle(f32 out[9], f32 e0, f32 e1, f32 e2) {
  const f32 v[9] = {0, 0, e0, 1, 0, e1, 0, 1, e2};
  for (int i = 0; i < 9; ++i) out[i] = v[i];
}

const f32 kPlane[4] = {0, 0, 1, 0};

TEST(ClipPolygonToPlane, CutsDropsAndKeeps) {
  f32 in[9], out[18];
  Triangle(in, 1, 1, -1);
  ASSERT_EQ(ClipPolygonToPlane(kPlane, out, in, 3), 4);
  // A, B, the crossing on B-C, the crossing on C-A.
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[3], 1);
  EXPECT_FLOAT_EQ(out[6], 0.5f);
  EXPECT_FLOAT_EQ(out[7], 0.5f);
  EXPECT_FLOAT_EQ(out[8], 0);
  EXPECT_FLOAT_EQ(out[9], 0);
  EXPECT_FLOAT_EQ(out[10], 0.5f);
  EXPECT_FLOAT_EQ(out[11], 0);

  Triangle(in, 0.1f, 0.2f, -1);
  EXPECT_EQ(ClipPolygonToPlane(kPlane, out, in, 3), CLIP_DROPPED);

  Triangle(in, 1, 0.1f, -0.1f);
  for (f32& v : out) v = 42.0f;
  EXPECT_EQ(ClipPolygonToPlane(kPlane, out, in, 3), CLIP_KEPT);
  EXPECT_EQ(out[0], 42.0f);  // not written

  // A vertex inside the band is copied and makes no crossing.
  Triangle(in, 1, 0.2f, -1);
  EXPECT_EQ(ClipPolygonToPlane(kPlane, out, in, 3), 3);
  EXPECT_FLOAT_EQ(out[5], 0.2f);
}

TEST(ClipPolygonToPlane, SegmentKeepsItsOrder) {
  const f32 segment[6] = {0, 0, 10, 0, 0, -10};
  f32 out[12];
  ASSERT_EQ(ClipPolygonToPlane(kPlane, out, segment, 2), 3);
  EXPECT_FLOAT_EQ(out[2], 10);
  EXPECT_FLOAT_EQ(out[5], 0);
  const f32 reversed[6] = {0, 0, -10, 0, 0, 10};
  ASSERT_EQ(ClipPolygonToPlane(kPlane, out, reversed, 2), 3);
  EXPECT_FLOAT_EQ(out[2], 0);
  EXPECT_FLOAT_EQ(out[5], 10);
}

TEST(ClassifyPoints, BitsForEachSide) {
  const f32 points[4][4] = {{0, 0, 1, 0}, {0, 0, 2, 0}, {0, 0, -1, 0}, {0, 0, 0.1f, 0}};
  const u8* p = reinterpret_cast<const u8*>(points);
  EXPECT_EQ(BlueRoses::ClassifyPoints(kPlane, p, 0, 16), 3u);
  EXPECT_EQ(BlueRoses::ClassifyPoints(kPlane, p, 2, 16), 1u);
  EXPECT_EQ(BlueRoses::ClassifyPoints(kPlane, p + 32, 1, 16), 2u);
  EXPECT_EQ(BlueRoses::ClassifyPoints(kPlane, p, 3, 16), 0u);
  EXPECT_EQ(BlueRoses::ClassifyPoints(kPlane, p + 48, 1, 16), 3u);
}

}  // namespace

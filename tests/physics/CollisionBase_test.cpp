// The collision base's geometry helpers: luminance, the vector helpers, the
// 2D segment intersection and the rectangle tests against a placed node.
#include "engine/physics/CollisionBase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RPivot.h"

namespace {

RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

TEST(CollisionBase, LuminanceWeighsTheThreeLowBytes) {
  struct Case {
    u32 colour, luminance;
  } cases[] = {
      {0x00FFFFFF, 255}, {0x000000FF, 77}, {0x0000FF00, 150}, {0x00FF0000, 28},
      {0xFF000000, 0},   {0xFFFFFFFF, 255}, {0x00808080, 128}, {0x00000000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Luminance(c.colour), c.luminance) << std::hex << c.colour;
}

TEST(CollisionBase, VectorHelpers) {
  EXPECT_EQ(Quarter(10.0f), 2.5f);
  EXPECT_EQ(Quarter(-1.0f), -0.25f);
  RVector a = V(1, -2, 3), b = V(4, 5, -6), out = V(9, 9, 9);
  EXPECT_EQ(&AbsDiff(out, a, b), &a);
  EXPECT_EQ(out.x, 3.0f);
  EXPECT_EQ(out.y, 7.0f);
  EXPECT_EQ(out.z, 9.0f);
  // The output may be an operand.
  AbsDiff(a, a, b);
  EXPECT_EQ(a.y, 7.0f);
}

TEST(CollisionBase, SegmentsIntersect2D) {
  const f32 untouched = 12345.0f;
  struct Case {
    const char* what;
    f32 seg[4];
    f32 p3[2], p4[2];
    int result;
    bool written;
    f32 x, y;
  } cases[] = {
      {"a cross at (5, 0), exactly", {0, 0, 10, 0}, {5, -5}, {5, 5}, 1, true, 5, 0},
      {"the same with the second reversed", {0, 0, 10, 0}, {5, 5}, {5, -5}, 1, true, 5, 0},
      {"the same with the first reversed", {10, 0, 0, 0}, {5, -5}, {5, 5}, 1, true, 5, 0},
      {"slanted segments meet at (2, 1)", {0, 0, 4, 2}, {0, 2}, {4, 0}, 1, true, 2, 1},
      {"a crossing off the middle", {0, 0, 10, 10}, {0, 3}, {6, 3}, 1, true, 3, 3},
      {"beyond the x extent", {0, 0, 10, 0}, {11, -5}, {11, 5}, 0, false, 0, 0},
      {"beyond the y extent", {0, 0, 10, 0}, {5, 1}, {5, 5}, 0, false, 0, 0},
      {"boxes overlap, lines cross outside", {0, 0, 10, 10}, {10, 0}, {6, 4}, 0, false, 0, 0},
      {"parallel, apart", {0, 0, 10, 10}, {1, 0}, {11, 10}, 0, false, 0, 0},
      {"touching end points", {0, 0, 10, 0}, {10, 0}, {10, 5}, 1, true, 10, 0},
      {"collinear and overlapping: met, no point", {0, 0, 10, 0}, {5, 0}, {15, 0}, 1, false, 0, 0},
      {"collinear end to end", {0, 0, 10, 0}, {10, 0}, {20, 0}, 1, false, 0, 0},
      {"collinear apart", {0, 0, 10, 0}, {11, 0}, {20, 0}, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f32 out[2] = {untouched, untouched};
    EXPECT_EQ(SegmentsIntersect2D(c.seg, c.p3, c.p4, out), c.result);
    if (c.written) {
      EXPECT_NEAR(out[0], c.x, 1e-5f);
      EXPECT_NEAR(out[1], c.y, 1e-5f);
    } else {
      EXPECT_EQ(out[0], untouched);
      EXPECT_EQ(out[1], untouched);
    }
    EXPECT_EQ(SegmentsIntersect2D(c.seg, c.p3, c.p4, nullptr), c.result);
  }
}

// A node at (1000, 50, -200) turned a quarter about Y (exact matrix, so
// that border points stay on the border): the world point of a local one
// is not the local one.
class PlacedRect : public ::testing::Test {
 protected:
  void SetUp() override {
    node.Reset();
    const f32 quarter[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) node.world.m[i] = quarter[i];
    node.world.t[0] = 1000.0f;
    node.world.t[1] = 50.0f;
    node.world.t[2] = -200.0f;
  }
  // The world point of a local (x, y, z).
  RVector World(f32 x, f32 y, f32 z) const {
    RVector local = V(x, y, z), out;
    MulVectorMatrix(&out, &local, &node.world);
    return out;
  }
  RPivot node;
};

TEST_F(PlacedRect, ContainsIncludesTheBorder) {
  const RectXZ rect = {-100.0f, -20.0f, 50.0f, 30.0f};
  struct Case {
    f32 x, y, z;
    bool inside;
  } cases[] = {
      {0, 0, 0, true},       {-100, 0, 0, true},  {50, 0, 30, true},  {-100, 0, -20, true},
      {50.5f, 0, 0, false},  {0, 0, 30.5f, false}, {0, 0, -20.5f, false}, {-101, 0, 0, false},
      {0, 5000, 0, true},    // height does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.z);
    EXPECT_EQ(rect.Contains(node, World(c.x, c.y, c.z)), c.inside);
  }
  // The node's placement matters: the local point (40, 0, 0) is not the world one.
  EXPECT_FALSE(rect.Contains(node, V(40, 0, 0)));
}

TEST_F(PlacedRect, SideOfCountsTwoHalfWidthsEachWay) {
  const RectXZ gate = {-100.0f, -5.0f, 50.0f, 5.0f};  // w = 100
  struct Case {
    f32 x, z;
    s32 side;
  } cases[] = {
      {0, 150, 1},  {0, 199, 1},   {0, 200, 0},  {0, 0.5f, 1}, {0, 0, 2},   // z exactly 0 is behind
      {0, -150, 2}, {0, -199, 2},  {0, -200, 0}, {-100, 10, 1}, {50, -10, 2},
      {51, 10, 0},  {-101, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.z);
    EXPECT_EQ(gate.SideOf(node, World(c.x, 0, c.z)), c.side);
  }
}

}  // namespace

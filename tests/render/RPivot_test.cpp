// Transform nodes: cache flags, world composition through the parent chain,
// re-parenting, and screen-space nodes.
#include <gtest/gtest.h>

#include "engine/core/FastMath.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"

namespace {

RPivot MakeNode(f32 x, f32 y, f32 z) {
  RPivot node;
  node.Reset();
  node.SetPosition(x, y, z);
  return node;
}

TEST(RoundToInt, HalvesAwayFromZero) {
  const struct {
    f32 in;
    s32 out;
  } cases[] = {{-2.5f, -3}, {2.5f, 3}, {2.49f, 2}, {-2.49f, -2}, {0.0f, 0}, {-0.5f, -1}};
  for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(RPivot, ScaleFlagFollowsExactOne) {
  RPivot node = MakeNode(0, 0, 0);
  node.SetScale(1.0000001f);
  EXPECT_TRUE(node.flags & PIVOT_SCALED);
  node.SetScale(1.0f);
  EXPECT_FALSE(node.flags & PIVOT_SCALED);
  const f32 uneven[3] = {1, 1, 2};
  node.SetScaleV(uneven);
  EXPECT_TRUE(node.flags & PIVOT_SCALED);
  EXPECT_FALSE(node.flags & PIVOT_LOCAL_VALID);
}

TEST(RPivot, UpdateWorldSkipsValidNodesUnlessParentWasUpdated) {
  RPivot parent = MakeNode(4, 0, 0);
  RPivot child = MakeNode(1, 0, 0);
  child.parent = &parent;
  EXPECT_TRUE(parent.UpdateWorld());
  EXPECT_TRUE(child.UpdateWorld());
  EXPECT_FLOAT_EQ(child.world.t[0], 5.0f);

  RPivot root = MakeNode(1, 2, 3);
  EXPECT_TRUE(root.UpdateWorld());
  root.world.t[0] = 99.0f;  // a valid cache is not recomputed
  EXPECT_FALSE(root.UpdateWorld());
  EXPECT_EQ(root.world.t[0], 99.0f);

  // The parent still carries its updated bit: the child is recomputed.
  parent.SetPosition(10, 0, 0);
  parent.UpdateWorld();
  EXPECT_TRUE(child.UpdateWorld());
  EXPECT_FLOAT_EQ(child.world.t[0], 11.0f);
  parent.flags &= ~PIVOT_UPDATED;
  EXPECT_FALSE(child.UpdateWorld());
}

TEST(RPivot, FrozenNodeKeepsItsWorldMatrix) {
  RPivot node = MakeNode(1, 2, 3);
  node.world.SetTranslation(7, 8, 9);
  node.flags |= PIVOT_FROZEN | PIVOT_WORLD_VALID;
  node.SetPosition(0, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(node.UpdateWorld());
  EXPECT_EQ(node.world.t[0], 7.0f);
}

TEST(RPivot, ParentRotationAndScaleApplyUnlessTwoDimensionalChain) {
  RPivot parent = MakeNode(4, 0, 0);
  parent.transform.rotation.SetRotZ(R_HALF_PI);
  parent.SetScale(2.0f);
  RPivot child = MakeNode(1, 0, 0);
  child.parent = &parent;
  parent.UpdateWorld();
  child.UpdateWorld();
  // (1, 0, 0) scaled by 2 and turned a quarter about Z, then moved by 4.
  RVector x;
  x.Set(2, 0, 0);
  Rotmatrix turn;
  turn.SetRotZ(R_HALF_PI);
  MulVectorRotmatrix(&x, &x, &turn);
  EXPECT_NEAR(child.world.t[0], 4 + x.x, 1e-5);
  EXPECT_NEAR(child.world.t[1], x.y, 1e-5);
  EXPECT_FALSE(child.flags & PIVOT_SCALED);  // the walk stopped at a valid parent

  RPivot flat = MakeNode(1, 0, 0);
  flat.flags |= PIVOT_CHAIN_2D;
  flat.parent = &parent;
  flat.UpdateWorld();
  EXPECT_FLOAT_EQ(flat.world.t[0], 5.0f);
  EXPECT_FLOAT_EQ(flat.world.t[1], 0.0f);
  EXPECT_TRUE(flat.world.IsIdentity());
}

TEST(RPivot, StaleAncestorsAreFoldedInWithoutBeingUpdated) {
  RPivot grand = MakeNode(100, 0, 0);
  RPivot parent = MakeNode(10, 0, 0);
  RPivot child = MakeNode(1, 0, 0);
  parent.parent = &grand;
  child.parent = &parent;
  EXPECT_TRUE(child.UpdateWorld());
  EXPECT_FLOAT_EQ(child.world.t[0], 111.0f);
  EXPECT_FALSE(child.flags & PIVOT_SCALED);
  grand.SetScale(2.0f);
  child.flags &= ~PIVOT_WORLD_VALID;
  EXPECT_TRUE(child.UpdateWorld());
  EXPECT_FLOAT_EQ(child.world.t[0], 122.0f);  // (1 + 10) scaled by the stale grandparent
  EXPECT_TRUE(child.flags & PIVOT_SCALED);    // taken from the folded ancestor
  EXPECT_FALSE(parent.flags & PIVOT_WORLD_VALID);
  EXPECT_FALSE(grand.flags & PIVOT_WORLD_VALID);
  EXPECT_EQ(child.GetRoot(), &grand);
}

TEST(RPivot, SetParentKeepsTheWorldPlacement) {
  RPivot parent = MakeNode(4, 0, 0);
  RPivot node = MakeNode(10, 0, 0);
  node.SetParent(&parent);
  EXPECT_NEAR(node.transform.position.x, 6.0f, 1e-5);
  EXPECT_EQ(node.parent, &parent);
  node.UpdateWorld();
  EXPECT_NEAR(node.world.t[0], 10.0f, 1e-5);

  // A rotated parent: the world placement survives too.
  RPivot turned = MakeNode(0, 5, 0);
  turned.transform.rotation.SetRotY(0.6f);
  RPivot other = MakeNode(3, 1, -2);
  other.SetParent(&turned);
  other.UpdateWorld();
  EXPECT_NEAR(other.world.t[0], 3.0f, 1e-4);
  EXPECT_NEAR(other.world.t[1], 1.0f, 1e-4);
  EXPECT_NEAR(other.world.t[2], -2.0f, 1e-4);

  other.SetParent(nullptr);
  EXPECT_EQ(other.parent, nullptr);
  EXPECT_NEAR(other.transform.position.z, -2.0f, 1e-4);
}

TEST(RPivot, ScreenSpaceNodes) {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::SetViewportOrigin(0, 0);
  BlueRoses::SetFov(0.7853982f);
  BlueRoses::GetCamera().Init(nullptr);
  BlueRoses::SetLogicalSize(640, 480);
  BlueRoses::ComputeProjection(0.75f);

  RPivot node = MakeNode(0, 0, 0);
  node.flags |= PIVOT_SCREEN;
  BlueRoses::SetWindowSize(1280, 960);  // screen scale 2
  EXPECT_TRUE(node.SetScreenPos(100, 50));
  EXPECT_FLOAT_EQ(node.transform.position.x, 50.0f);
  EXPECT_FLOAT_EQ(node.transform.position.y, 25.0f);
  BlueRoses::SetWindowSize(1920, 1440);  // screen scale 3
  EXPECT_TRUE(node.SetScreenPos(100, 50));
  EXPECT_FLOAT_EQ(node.transform.position.x, 33.0f);
  RPivot plain = MakeNode(0, 0, 0);
  EXPECT_FALSE(plain.SetScreenPos(100, 50));
  EXPECT_EQ(plain.transform.position.x, 0.0f);

  // The world matrix meets the 2D camera and sits at the projection depth.
  BlueRoses::SetWindowSize(640, 480);
  node.SetPosition(-3.7f, 10, 0);
  node.UpdateWorld();
  EXPECT_NEAR(node.world.t[2], BlueRoses::GetProjectionScale(), 1e-3);
  s32 xy[2];
  EXPECT_TRUE(node.GetScreenPos(xy));
  EXPECT_EQ(xy[0], -3);
  EXPECT_EQ(xy[1], 10);

  // A 3D node in front of the camera maps through the projection.
  RPivot front = MakeNode(32, 0, 320);
  front.UpdateWorld();
  EXPECT_TRUE(front.GetScreenPos(xy));
  EXPECT_EQ(xy[0], 32);
}

// A screen-space node placed once (a menu that never moves) follows a
// change of the 2D scale (a window grown or shrunk) at its next update, and
// its screen-space child with it; a 3D node's valid cache stays; a window
// size of the same scale redoes nothing.
TEST(RPivot, PlacedScreenNodesFollowTheTwoDimensionalScale) {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::GetCamera().Init(nullptr);
  BlueRoses::SetLogicalSize(640, 480);
  BlueRoses::SetWindowSize(640, 480);
  RPivot menu = MakeNode(100, -40, 0);
  menu.flags |= PIVOT_SCREEN;
  RPivot label = MakeNode(10, 5, 0);
  label.flags |= PIVOT_SCREEN;
  label.parent = &menu;
  RPivot prop = MakeNode(1, 2, 3);
  ASSERT_TRUE(menu.UpdateWorld());
  ASSERT_TRUE(label.UpdateWorld());
  ASSERT_TRUE(prop.UpdateWorld());
  EXPECT_FLOAT_EQ(menu.world.t[0], 100.0f);
  EXPECT_FLOAT_EQ(label.world.t[0], 110.0f);

  const struct {
    u16 w, h;
    f32 scale;
  } sizes[] = {{1280, 960, 2.0f}, {1000, 600, 1.25f}, {640, 480, 1.0f}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.scale);
    BlueRoses::SetWindowSize(c.w, c.h);
    menu.flags &= ~PIVOT_UPDATED;
    EXPECT_TRUE(menu.UpdateWorld());
    EXPECT_TRUE(label.UpdateWorld());
    EXPECT_FALSE(prop.UpdateWorld());
    EXPECT_FLOAT_EQ(menu.world.t[0], 100.0f * c.scale);
    EXPECT_FLOAT_EQ(menu.world.t[1], -40.0f * c.scale);
    EXPECT_FLOAT_EQ(menu.world.m[0], c.scale);
    EXPECT_FLOAT_EQ(label.world.t[0], 110.0f * c.scale);
    EXPECT_FLOAT_EQ(label.world.t[1], -35.0f * c.scale);
    // Placed under this scale: nothing to redo, again or after a window
    // size of the same scale.
    menu.flags &= ~PIVOT_UPDATED;
    EXPECT_FALSE(menu.UpdateWorld());
    BlueRoses::SetWindowSize(c.w, c.h);
    EXPECT_FALSE(menu.UpdateWorld());
  }
}

TEST(RPivot, EulerSettersReplaceOneAngle) {
  RPivot node = MakeNode(0, 0, 0);
  node.SetRotY(0.5f);
  node.SetRotX(0.25f);
  EXPECT_FALSE(node.flags & PIVOT_LOCAL_VALID);
  RVector e;
  node.transform.rotation.ToEuler(e);
  EXPECT_NEAR(e.x, 0.25f, 1e-5);
  EXPECT_NEAR(e.y, 0.5f, 1e-5);
  EXPECT_NEAR(e.z, 0.0f, 1e-5);

  // The local rotation is computed on demand without touching the cache.
  Rotmatrix local;
  node.GetLocalRotation(local);
  EXPECT_FALSE(node.flags & PIVOT_LOCAL_VALID);
  node.UpdateWorld();
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(node.localRotation.m[i], local.m[i]);

  // From a matrix: position, rotation and scale.
  RMatrix m;
  m.SetRotZ(0.3f);
  const f32 scale[3] = {2, 2, 2};
  m.ScaleRows(scale);
  m.SetTranslation(1, 2, 3);
  node.SetFromMatrix(m);
  EXPECT_NEAR(node.transform.scale.x, 2.0f, 1e-5);
  EXPECT_FLOAT_EQ(node.transform.position.z, 3.0f);
  node.UpdateWorld();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(node.world.m[i], m.m[i], 1e-5);
}

}  // namespace

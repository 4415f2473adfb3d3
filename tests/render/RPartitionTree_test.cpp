// Partition drawing: which leaves a walk reaches under the camera frustum,
// and which of them occluders hide.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/Occluders.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderState.h"
#include "engine/render/RPartitionTree.h"
#include "tests/render/OccluderWalls.h"

namespace {

// Camera at the origin looking along +z; 640 x 480 screen, field of view
// pi/4: a point is inside the side planes while |x| <= 0.414 z (the guard
// band reaches 2.65 z), and near is z = 25.6.
class PartitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags = BlueRoses::GetFlags();
    BlueRoses::SetFlags(BR_FLAGS_AT_START | BR_OCCLUSION);
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::ComputeProjection(0.75f);
    BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
    BlueRoses::SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
    ownTable = BlueRoses::GetTable3D().GetCapacity() == 0;
    if (ownTable) BlueRoses::GetTable3D().Init(4096, 1024);
    BlueRoses::GetTable3D().Clear();
    BlueRoses::SetActiveTable(&BlueRoses::GetTable3D());
    leaves.clear();
  }
  void TearDown() override {
    BlueRoses::ClearOccluders();
    BlueRoses::GetTable3D().Clear();
    if (ownTable) BlueRoses::GetTable3D().Free();
    BlueRoses::SetFlags(savedFlags);
  }

  static void RecordLeaf(RPartitionTree*, s32 node) {
    leaves.push_back(node);
    masks.push_back(BlueRoses::GetClipMask());
  }

  // Nodes given as {centre, half size, child 0, child 1}; every node owns one
  // primitive, so a drawn leaf queues exactly one packet.
  struct NodeDesc {
    f32 box[6];
    u16 child0, child1;
  };
  static void Build(RPartitionTree& tree, const std::vector<NodeDesc>& desc) {
    for (size_t i = 0; i < desc.size(); ++i) {
      node_t* n = tree.nodes.AddNew();
      for (int k = 0; k < 6; ++k) n->box[k] = desc[i].box[k];
      n->child[0] = desc[i].child0;
      n->child[1] = desc[i].child1;
      n->first = static_cast<u16>(i);
      n->count = 1;
      tree.primitives.AddNew();
    }
  }
  static s32 Packets() { return BlueRoses::GetTable3D().GetPacketCount(); }

  u32 savedFlags = 0;
  bool ownTable = false;
  static std::vector<s32> leaves;
  static std::vector<u16> masks;
};
std::vector<s32> PartitionTest::leaves;
std::vector<u16> PartitionTest::masks;

constexpr u16 N = PARTITION_NO_CHILD;

TEST_F(PartitionTest, LeavesReachedUnderTheFrustum) {
  struct Case {
    const char* what;
    std::vector<NodeDesc> nodes;
    std::vector<s32> leaves;
  } cases[] = {
      {"root behind the camera", {{{0, 0, -1000, 10, 10, 10}, N, N}}, {}},
      {"root left of the view", {{{-5000, 0, 1000, 10, 10, 10}, N, N}}, {}},
      {"root inside, no children", {{{0, 0, 1000, 10, 10, 10}, N, N}}, {0}},
      {"only near is crossed: the leaf directly", {{{0, 0, 25.6f, 2, 2, 2}, N, N}}, {0}},
      {"crosses a side plane and its guard: the leaf through the children visit",
       {{{0, 0, 1000, 5000, 10, 10}, N, N}},
       {0}},
      {"outside child skipped",
       {{{0, 0, 1000, 5000, 5000, 900}, 1, 2}, {{0, 0, 1000, 10, 10, 10}, N, N}, {{-5000, 0, 1000, 10, 10, 10}, N, N}},
       {1}},
      {"child 1 alone",
       {{{0, 0, 1000, 5000, 5000, 900}, N, 1}, {{0, 0, 1000, 10, 10, 10}, N, N}},
       {1}},
      // The parent lies inside every plane: its children are not tested at
      // all, not even one outside the view.
      {"children of a box inside everything are not culled",
       {{{0, 0, 1000, 10, 10, 10}, 1, N}, {{-5000, 0, 1000, 10, 10, 10}, N, N}},
       {1}},
      // Child 0 clears the left crossing bit; child 1 must see the root's
      // mask again and be culled against the left plane.
      {"second child sees the first child's mask",
       {{{0, 0, 1000, 5000, 10, 10}, 1, 2}, {{0, 0, 1000, 10, 10, 10}, N, N}, {{-5000, 0, 1000, 10, 10, 10}, N, N}},
       {1}},
  };
  for (const Case& c : cases) {
    RPartitionTree tree;
    Build(tree, c.nodes);
    ASSERT_TRUE(tree.Check()) << c.what;
    tree.leafFunction = &RecordLeaf;
    leaves.clear();
    RPartitionTree::Draw(&tree);
    EXPECT_EQ(leaves, c.leaves) << c.what;
  }
}

TEST_F(PartitionTest, LeafQueuesItsRangeOfPrimitives) {
  RPartitionTree tree;
  Build(tree, {{{0, 0, 1000, 10, 10, 10}, N, N}});
  for (int i = 0; i < 3; ++i) tree.primitives.AddNew();
  tree.nodes[0].first = 1;
  tree.nodes[0].count = 3;
  RPartitionTree::Draw(&tree);
  EXPECT_EQ(Packets(), 3);
}

// A square occluder of 200 x 200 at z = 500 facing the camera.
Occluder* SquareOccluder() { return NewWall(0, 0, 500, 100); }

TEST_F(PartitionTest, OccludersHideLeavesBehindThem) {
  struct Case {
    const char* what;
    f32 leaf[6];
    bool occlusion;
    bool drawn;
  } cases[] = {
      {"behind the occluder", {0, 0, 1000, 10, 10, 10}, true, false},
      {"behind, occlusion culling off", {0, 0, 1000, 10, 10, 10}, false, true},
      {"behind but wider than its shadow", {0, 0, 1000, 300, 10, 10}, true, true},
      {"in front of it", {0, 0, 300, 10, 10, 10}, true, true},
      {"behind but beside it", {250, 0, 1000, 10, 10, 10}, true, true},
      {"reaching through its plane", {0, 0, 500, 10, 10, 10}, true, true},
  };
  for (const Case& c : cases) {
    BlueRoses::ClearOccluders();
    BlueRoses::AddOccluder(SquareOccluder());
    BlueRoses::SetOcclusion(c.occlusion);
    BlueRoses::GetTable3D().Clear();
    RPartitionTree tree;
    Build(tree, {{{c.leaf[0], c.leaf[1], c.leaf[2], c.leaf[3], c.leaf[4], c.leaf[5]}, N, N}});
    RPartitionTree::Draw(&tree);
    EXPECT_EQ(Packets(), c.drawn ? 1 : 0) << c.what;
  }
}

TEST_F(PartitionTest, OnlyOccludersInViewTakePart) {
  // An occluder whose bounds lie behind the camera gets no planes and hides
  // nothing, wherever its polygon is.
  Occluder* outside = SquareOccluder();
  outside->box[2] = -1000;
  outside->planeCount = 3;
  BlueRoses::AddOccluder(outside);
  RPartitionTree tree;
  Build(tree, {{{0, 0, 1000, 10, 10, 10}, N, N}});
  RPartitionTree::Draw(&tree);
  EXPECT_EQ(outside->planeCount, 0);
  EXPECT_EQ(Packets(), 1);

  // With occlusion culling off the list is not even looked at.
  BlueRoses::SetOcclusion(false);
  outside->planeCount = 7;
  RPartitionTree::Draw(&tree);
  EXPECT_EQ(outside->planeCount, 7);
}

TEST_F(PartitionTest, OccluderTestsDoNotLeakIntoTheWalk) {
  // The occluder lies inside every plane, so its own box test clears every
  // crossing bit; the root must still be tested against all planes.
  BlueRoses::AddOccluder(SquareOccluder());
  RPartitionTree tree;
  Build(tree, {{{-5000, 0, 1000, 10, 10, 10}, N, N}});
  tree.leafFunction = &RecordLeaf;
  RPartitionTree::Draw(&tree);
  EXPECT_TRUE(leaves.empty());
}

TEST_F(PartitionTest, OccluderListKeepsOrderAndClears) {
  Occluder* a = SquareOccluder();
  Occluder* b = SquareOccluder();
  BlueRoses::AddOccluder(a);
  BlueRoses::AddOccluder(b);
  const OccluderList& list = BlueRoses::GetOccluders();
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(list.tail, b);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->prev, a);
  EXPECT_EQ(list.count, 2);
  BlueRoses::GetCamera().debugControls = 1;
  BlueRoses::ClearOccluders();
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(BlueRoses::GetCamera().debugControls, 0);
}

TEST_F(PartitionTest, CheckRefusesWhatDrawingCannotWalk) {
  struct Case {
    const char* what;
    std::vector<NodeDesc> nodes;
    s32 extraFirst;  // added to the last node's first primitive
    bool ok;
  } cases[] = {
      {"a tree", {{{0, 0, 0, 1, 1, 1}, 1, 2}, {{0, 0, 0, 1, 1, 1}, N, N}, {{0, 0, 0, 1, 1, 1}, N, N}}, 0, true},
      {"child out of range", {{{0, 0, 0, 1, 1, 1}, 1, 5}, {{0, 0, 0, 1, 1, 1}, N, N}}, 0, false},
      {"cycle back to the root", {{{0, 0, 0, 1, 1, 1}, 1, N}, {{0, 0, 0, 1, 1, 1}, 0, N}}, 0, false},
      {"node reached twice", {{{0, 0, 0, 1, 1, 1}, 1, 1}, {{0, 0, 0, 1, 1, 1}, N, N}}, 0, false},
      {"leaf range past the primitives", {{{0, 0, 0, 1, 1, 1}, N, N}}, 1, false},
  };
  for (const Case& c : cases) {
    RPartitionTree tree;
    Build(tree, c.nodes);
    tree.nodes[tree.nodes.Count() - 1].first = static_cast<u16>(tree.nodes[tree.nodes.Count() - 1].first + c.extraFirst);
    EXPECT_EQ(tree.Check(), c.ok) << c.what;
  }
}

TEST_F(PartitionTest, OctreeCheckCoversOctantsAndTheirTrees) {
  RPartitionOctree octree;
  Build(octree, {{{0, 0, 0, 1, 1, 1}, N, N}});  // one leaf over octant 0
  EXPECT_FALSE(octree.Check());                 // no octant yet
  RPartitionTree* inner = new RPartitionTree();
  Build(*inner, {{{0, 0, 0, 1, 1, 1}, 1, N}});  // child 1 does not exist
  octree.octants.Add(Octant{{0, 0, 0}, inner});
  EXPECT_FALSE(octree.Check());
  inner->nodes[0].child[0] = N;
  EXPECT_TRUE(octree.Check());
}

}  // namespace

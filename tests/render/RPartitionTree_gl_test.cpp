// Octree leaves: each octant's tree is drawn translated by the octant's
// position, with per-leaf saved matrices, and the modelview comes back.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include "engine/render/BlueRoses.h"
#include "engine/render/Occluders.h"
#include "engine/render/Projection.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/ScreenMapping.h"
#include "tests/render/OccluderWalls.h"

namespace {

// Builds a tree with a single node that covers one primitive and takes its box from the given six
// floats; perLeafMatrix is passed through to the tree unchanged.
RPartitionTree* OneLeafTree(const f32 box[6], u32 perLeafMatrix) {
  RPartitionTree* tree = new RPartitionTree();
  node_t* n = tree->nodes.AddNew();
  for (int k = 0; k < 6; ++k) n->box[k] = box[k];
  n->count = 1;
  tree->primitives.AddNew();
  tree->perLeafMatrix = perLeafMatrix;
  return tree;
}

class OctreeGlTest : public RendererWindowTest {
 protected:
  OctreeGlTest() : RendererWindowTest(64, 64, 0x00000000) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    // A fatal failure in the base SetUp skips the camera setup below, so nothing is set up without
    // a window.
    if (HasFatalFailure()) return;
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::ComputeProjection(0.75f);
    BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
    BlueRoses::SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
    // The camera's matrix becomes the current modelview, so the before/after snapshot around Draw
    // starts from it.
    BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  }
};

TEST_F(OctreeGlTest, OctantsDrawTheirTreesAtTheirPositions) {
  RPartitionOctree octree;
  node_t* root = octree.nodes.AddNew();
  const f32 rootBox[6] = {0, 0, 1000, 300, 300, 300};
  for (int k = 0; k < 6; ++k) root->box[k] = rootBox[k];
  root->first = 0;
  // The root leaf's range, first 0 and count 3, matches the three octants added below, which Check
  // accepts.
  root->count = 3;
  // The trees' boxes are tested with the octree's world planes, untranslated.
  const f32 inView[6] = {0, 0, 1000, 10, 10, 10};
  const f32 outOfView[6] = {0, 0, -1000, 10, 10, 10};
  const f32 positions[3][3] = {{100, 0, 0}, {0, -5000, 0}, {0, 200, 50}};
  octree.octants.Add(Octant{{positions[0][0], positions[0][1], positions[0][2]}, OneLeafTree(inView, 1)});
  // This octant's tree sits at z = -1000, behind the camera, so only octants 0 and 2 are drawn;
  // its large position does not rescue it.
  octree.octants.Add(Octant{{positions[1][0], positions[1][1], positions[1][2]}, OneLeafTree(outOfView, 1)});
  octree.octants.Add(Octant{{positions[2][0], positions[2][1], positions[2][2]}, OneLeafTree(inView, 1)});
  ASSERT_TRUE(octree.Check());

  f32 before[12];
  BlueRoses::GetMatrix43(before);
  // Draw pushes a matrix for each drawn octant; the twelve-entry comparison below shows it
  // restores the modelview afterwards.
  RPartitionTree::Draw(&octree);
  f32 after[12];
  BlueRoses::GetMatrix43(after);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(after[i], before[i]);

  // Two saved matrices: one for each octant that was drawn, in octant order.
  ASSERT_EQ(BlueRoses::GetSavedMatrixCount(), 2);
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), 2);
  // The camera sits at the origin: GL's translation column is the octant's
  // position with z negated.
  const f32* drawn[2] = {positions[0], positions[2]};
  for (int k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(BlueRoses::GetSavedMatrix(k)[12], drawn[k][0]);
    EXPECT_FLOAT_EQ(BlueRoses::GetSavedMatrix(k)[13], drawn[k][1]);
    EXPECT_FLOAT_EQ(BlueRoses::GetSavedMatrix(k)[14], -drawn[k][2]);
  }
  // Walks every opaque packet and its group chain, counting packets whose matrix is one of the two
  // saved ones: each drawn leaf's packet must use its octant's matrix.
  s32 withSavedMatrix = 0;
  for (OTPacket* p = BlueRoses::GetTable3D().GetList(BlueRoses::GetTable3D().OpaqueList()); p; p = p->next)
    for (PrimitivePacket* q = static_cast<PrimitivePacket*>(p); q; q = q->groupLink)
      if (q->matrix == BlueRoses::GetSavedMatrix(0) || q->matrix == BlueRoses::GetSavedMatrix(1)) ++withSavedMatrix;
  EXPECT_EQ(withSavedMatrix, 2);
}

TEST_F(OctreeGlTest, HiddenOctreeLeafDrawsNoOctant) {
  // A 200 x 200 wall at z = 500 in front of the octree's only leaf.
  BlueRoses::AddOccluder(NewWall(0, 0, 500, 100));

  RPartitionOctree octree;
  node_t* root = octree.nodes.AddNew();
  const f32 rootBox[6] = {0, 0, 1000, 10, 10, 10};
  for (int k = 0; k < 6; ++k) root->box[k] = rootBox[k];
  root->count = 1;
  // The inner tree reuses the root box, so it also lies behind the wall.
  octree.octants.Add(Octant{{0, 0, 0}, OneLeafTree(rootBox, 0)});
  RPartitionTree::Draw(&octree);
  // No packets: the octree's only leaf is hidden, so no octant tree is walked.
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), 0);
  // The occluder list is global; clearing it keeps the wall out of later tests.
  BlueRoses::ClearOccluders();
}

}  // namespace

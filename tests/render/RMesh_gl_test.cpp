// Meshes under a display: drawing queues one packet per primitive on the 3D
// ordering table and brings skinning and morphs up to date once; a hidden
// node queues nothing; the skinned draw type leaves out influences that name
// a bone past the pivots it was given.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OTable.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/VertexDraw.h"
#include "tests/render/MeshBuilder.h"

using namespace meshtest;

namespace {

class MeshGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    BlueRoses::Init(0, 64);
    ASSERT_TRUE(window.MakeCurrent());
    BlueRoses::BeginFrame();
  }
  void TearDown() override {
    while (BlueRoses::IsRunning()) BlueRoses::Shutdown();
  }
  GlWindow window{64, 64};
};

TEST_F(MeshGlTest, DrawQueuesPrimitivesAndClearsDirtyBits) {
  RPivot nodes[2];
  for (RPivot& n : nodes) {
    n.Reset();
    n.world.Identity();
  }
  nodes[1].world.SetTranslation(3, 0, 0);
  RMaterial material;
  material.SetDefaults();

  RMesh mesh;
  mesh.flags = 7 | MESH_SKIN_DIRTY | MESH_MORPH_DIRTY;
  mesh.placement = &nodes[1];
  mesh.primitives = new Primitive[2];
  mesh.primitiveCount = 2;
  for (int i = 0; i < 2; ++i) {
    Fill(mesh.primitives[i], 0x10000010, {{V(9, 9, 9), V(9, 9, 9), V(9, 9, 9)}}, {0, 0, 0});
    mesh.primitives[i].material = &material;
  }
  mesh.skin = new RMesh::Skin;
  mesh.skin->nodes = nodes;
  mesh.skin->nodeCount = 2;
  mesh.skin->bufferSize = 1;
  mesh.skin->boneCount = 1;
  mesh.skin->bones = new RMesh::Bone[1];
  mesh.skin->bones[0].node = 1;
  mesh.skin->bones[0].count = 1;
  mesh.skin->bones[0].vertices = static_cast<RMesh::SkinVertex*>(std::calloc(1, sizeof(RMesh::SkinVertex)));
  mesh.skin->bones[0].vertices[0].position[1] = 2.0f;
  mesh.skin->bones[0].vertices[0].weight = 1.0f;

  const s32 before = BlueRoses::GetTable3D().GetPacketCount();
  mesh.Draw(1);
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), before + 2);
  EXPECT_EQ(mesh.flags & (MESH_SKIN_DIRTY | MESH_MORPH_DIRTY), MESH_MORPH_DIRTY);  // no chain to morph
  f32 p[3];
  PositionOf(mesh.primitives[1], 2, p);
  EXPECT_FLOAT_EQ(p[0], 0.0f);  // relative to the node's position
  EXPECT_FLOAT_EQ(p[1], 2.0f);

  nodes[1].flags |= PIVOT_HIDDEN;
  mesh.Draw(1);
  EXPECT_EQ(BlueRoses::GetTable3D().GetPacketCount(), before + 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshGlTest, SkinnedTypeLeavesOutBonesPastThePivots) {
  RPivot pivots[2];
  for (RPivot& n : pivots) {
    n.Reset();
    n.world.Identity();
  }
  pivots[1].world.SetTranslation(100, 0, 0);
  // u32 count 1; run {1, 0}; one record: two full influences, bone 1 and
  // bone 9 (past the two pivots); then the end of the runs.
  u8 data[4 + 4 + 28 + 4] = {};
  const u32 one = 1;
  std::memcpy(data, &one, 4);
  data[4] = 1;
  u8* record = data + 8;
  record[8] = 1;
  record[9] = 9;
  record[12] = 255;
  record[13] = 255;
  const f32 position[3] = {1, 2, 3};
  std::memcpy(record + 16, position, 12);

  BlueRoses::SetSkinPivots(pivots, 2);
  u8* half = BlueRoses::GetVertexCache() + static_cast<u32>(BlueRoses::GetVertexHalf() & 1) * VERTEX_CACHE_HALF;
  const u32 used = (BlueRoses::GetCacheVertexUsed() + 3) & ~3u;
  const u16 indices[3] = {0, 0, 0};
  GetDrawFunction(DRAW_SKINNED)(data, indices, 3);
  f32 out[3];
  std::memcpy(out, half + used + 8, 12);
  EXPECT_FLOAT_EQ(out[0], 101.0f);
  EXPECT_FLOAT_EQ(out[1], 2.0f);
  EXPECT_FLOAT_EQ(out[2], 3.0f);
  EXPECT_EQ(BlueRoses::GetSkinPivotCount(), 2u);
  BlueRoses::SetSkinPivots(nullptr, 5);
  EXPECT_EQ(BlueRoses::GetSkinPivotCount(), 0u);
}

}  // namespace

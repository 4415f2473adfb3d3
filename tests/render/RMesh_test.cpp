// Skinning (weights, bone spaces, skinned morphs, malformed skins, a full
// vertex cache), rigid and skinned morph targets, morph weights, colours and
// material flags through meshes, texture scrolling, scaling and boxes, ray
// tests and deep copies of morph chains with their pointers relocated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "tests/render/MeshBuilder.h"
#include "tests/support/Recorders.h"

using namespace meshtest;

namespace {

// A vertex cache of our own for the frame's temporary buffers.
class MeshTest : public ::testing::Test {
 protected:
  // Each test gets its own vertex cache. The current cache pointer, cursor and half are saved,
  // then a fresh block of VERTEX_CACHE_SIZE bytes is installed with the cursor at its start and
  // half 0. Skinning writes and the used-byte count are therefore measured from a known empty
  // block. The three nodes are reset to identity world matrices, so a test sees only the
  // transforms it sets itself.
  void SetUp() override {
    savedCache_ = BlueRoses::GetVertexCache();
    savedCursor_ = BlueRoses::GetVertexCursor();
    savedHalf_ = BlueRoses::GetVertexHalf();
    block_ = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
    BlueRoses::SetVertexCache(block_);
    BlueRoses::SetVertexHalf(0);
    BlueRoses::SetVertexCursor(block_);
    for (RPivot& n : nodes_) {
      n.Reset();
      n.world.Identity();
    }
  }
  // The saved cache, cursor and half go back before the block is freed, so the globals do not
  // point at released memory once the test ends.
  void TearDown() override {
    BlueRoses::SetVertexCache(savedCache_);
    BlueRoses::SetVertexCursor(savedCursor_);
    BlueRoses::SetVertexHalf(savedHalf_);
    std::free(block_);
  }

  // A skin on nodes_ with the given bones {node, vertices}.
  static RMesh::Skin* MakeSkin(RPivot* nodes, u16 nodeCount, u16 bufferSize,
                               const std::vector<std::pair<u16, std::vector<RMesh::SkinVertex>>>& bones) {
    // The skin stores the caller's node pointer, nodeCount and bufferSize exactly as given, with
    // no check against the bone list. This lets tests build skins whose bones name nodes or slots
    // outside those ranges. boneCount follows the list length.
    RMesh::Skin* skin = new RMesh::Skin;
    skin->nodes = nodes;
    skin->nodeCount = nodeCount;
    skin->bufferSize = bufferSize;
    skin->boneCount = static_cast<u16>(bones.size());
    skin->bones = new RMesh::Bone[bones.size()];
    for (size_t b = 0; b < bones.size(); ++b) {
      skin->bones[b].node = bones[b].first;
      skin->bones[b].count = static_cast<u16>(bones[b].second.size());
      // Each bone gets its own heap copy of its vertices, so the skin does not depend on the
      // temporary vectors built by the caller.
      skin->bones[b].vertices =
          static_cast<RMesh::SkinVertex*>(std::malloc(sizeof(RMesh::SkinVertex) * bones[b].second.size() + 1));
      std::memcpy(skin->bones[b].vertices, bones[b].second.data(), sizeof(RMesh::SkinVertex) * bones[b].second.size());
    }
    return skin;
  }

  // Replaces the mesh's primitives with one primitive built by Fill from a single vertex list. In
  // the skinning tests the slots give, per vertex, the entry of the skin's buffer that vertex
  // takes its result from. A slot of 7 against a bufferSize of 2 is therefore out of range.
  static void OnePrimitive(RMesh& mesh, u32 format, const std::vector<Vertex>& vertices,
                           const std::vector<u16>& slots = {}) {
    mesh.primitives = new Primitive[1];
    mesh.primitiveCount = 1;
    Fill(mesh.primitives[0], format, {vertices}, slots);
  }

  // block_ is the test's own cache; the saved pointers and half hold the global state found in
  // SetUp and serve only to restore it.
  u8* block_ = nullptr;
  u8* savedCache_ = nullptr;
  u8* savedCursor_ = nullptr;
  s8 savedHalf_ = 0;
  // Bones and mesh placements for the tests; index 0 mostly acts as a bone and index 1 as the mesh
  // node.
  RPivot nodes_[3];
};

// Only the y component of the normal can be set; the other normal components and every unset field
// start at zero from value-initialisation.
RMesh::SkinVertex SV(f32 x, f32 y, f32 z, f32 weight, u16 slot, f32 ny = 0.0f) {
  RMesh::SkinVertex v = {};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.normal[1] = ny;
  v.weight = weight;
  v.slot = slot;
  return v;
}

// Positions are read through PositionOf, whatever the primitive's format, and compared per
// component within 1e-4; each failure names the vertex index.
void ExpectPosition(const Primitive& p, u32 k, f32 x, f32 y, f32 z) {
  f32 q[3];
  PositionOf(p, k, q);
  EXPECT_NEAR(q[0], x, 1e-4) << "vertex " << k;
  EXPECT_NEAR(q[1], y, 1e-4) << "vertex " << k;
  EXPECT_NEAR(q[2], z, 1e-4) << "vertex " << k;
}

// Normals are read as signed bytes at NormalOffset within vertex k, so each component lies in
// -128..127.
const s8* NormalOf(const Primitive& p, u32 k) {
  return reinterpret_cast<const s8*>(VertexAt(p, k) + p.NormalOffset());
}

// Both bones carry the same skin vertex (1,0,0) with weight 0.5 into slot 0. Node 0 is identity
// and node 1 is moved by (2,0,0), giving (1,0,0) and (3,0,0), so x = 0.5 x 1 + 0.5 x 3 = 2. All
// three vertices name slot 0, so the first and last both land at (2,0,0). The normal y of 127 from
// each half-weight bone sums back to 127.
TEST_F(MeshTest, SkinningAveragesTwoHalfWeightBones) {
  nodes_[1].world.SetTranslation(2, 0, 0);
  RMesh mesh;
  mesh.skin = MakeSkin(nodes_, 3, 1, {{0, {SV(1, 0, 0, 0.5f, 0, 127)}}, {1, {SV(1, 0, 0, 0.5f, 0, 127)}}});
  OnePrimitive(mesh, 0x10, {V(9, 9, 9), V(9, 9, 9), V(9, 9, 9)}, {0, 0, 0});
  EXPECT_TRUE(mesh.UpdateSkinning());
  ExpectPosition(mesh.primitives[0], 0, 2, 0, 0);
  ExpectPosition(mesh.primitives[0], 2, 2, 0, 0);
  EXPECT_EQ(NormalOf(mesh.primitives[0], 1)[1], 127);
}

// The bone's world puts the skin vertex at (11,2,3). With placement set, the result is taken back
// into the mesh node's space, whose translation of 10 leaves (1,2,3); without that step x would
// come out as 11.
TEST_F(MeshTest, SkinnedVerticesAreRelativeToTheMeshNode) {
  nodes_[0].world.SetTranslation(10, 0, 0);  // bone
  nodes_[1].world.SetTranslation(10, 0, 0);  // mesh
  RMesh mesh;
  mesh.placement = &nodes_[1];
  mesh.skin = MakeSkin(nodes_, 3, 1, {{0, {SV(1, 2, 3, 1.0f, 0)}}});
  OnePrimitive(mesh, 0x10002010, {V(0, 0, 0)}, {0});  // 16-bit positions round
  EXPECT_TRUE(mesh.UpdateSkinning());
  ExpectPosition(mesh.primitives[0], 0, 1, 2, 3);
}

// A quarter turn about z takes the position (1,0,0) to (0,1,0) and the normal (0,100,0) to
// (-100,0,0), so normals are turned by the bone's rotation along with positions.
TEST_F(MeshTest, SkinningRotatesPositionsAndNormals) {
  nodes_[0].world.SetRotZ(static_cast<f32>(M_PI / 2));  // x onto y, y onto -x
  RMesh mesh;
  mesh.skin = MakeSkin(nodes_, 1, 1, {{0, {SV(1, 0, 0, 1.0f, 0, 100)}}});
  OnePrimitive(mesh, 0x10, {V(0, 0, 0)}, {0});
  EXPECT_TRUE(mesh.UpdateSkinning());
  ExpectPosition(mesh.primitives[0], 0, 0, 1, 0);
  EXPECT_EQ(NormalOf(mesh.primitives[0], 0)[0], -100);
  EXPECT_EQ(NormalOf(mesh.primitives[0], 0)[1], 0);
}

// Every case keeps a valid first bone (node 0, slot 1 of a buffer of 2) and breaks one rule. The
// rules broken are node 3 against a nodeCount of 3 (valid 0..2), skin slot 2 against bufferSize 2,
// a vertex slot of 7, and one slot for two vertices. UpdateSkinning must refuse the whole mesh
// with an error log. The last check ties the refusal to the validators: Skin::Check or the
// primitive's CheckSkinSlots(2) must fail in each case.
TEST_F(MeshTest, SkinningSkipsOutOfRangeNodesAndSlots) {
  struct Case {
    const char* what;
    u16 boneNode;
    u16 skinSlot;
    std::vector<u16> vertexSlots;
  } cases[] = {
      {"bone node past the node array", 3, 0, {0, 1}},
      {"skin slot past the buffer", 0, 2, {0, 1}},
      {"vertex slot past the buffer", 0, 0, {0, 7}},
      {"index data shorter than the vertices", 0, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RMesh mesh;
    mesh.skin = MakeSkin(nodes_, 3, 2, {{0, {SV(5, 0, 0, 1.0f, 1)}}, {c.boneNode, {SV(1, 1, 1, 1.0f, c.skinSlot)}}});
    OnePrimitive(mesh, 0x10, {V(9, 9, 9), V(9, 9, 9)}, c.vertexSlots);
    LogRecorder log;
    EXPECT_FALSE(mesh.UpdateSkinning());
    EXPECT_TRUE(log.Contains("skin data out of range", 'E'));
    EXPECT_FALSE(mesh.skin->Check() && mesh.primitives[0].CheckSkinSlots(2));
  }
}

// The cursor sits 40 bytes before the end of the first half, too little for the temporary buffer.
// UpdateSkinning logs and returns false before touching any vertex, so vertex 0 keeps (9,9,9). The
// used count still equals the cursor's distance from the block start, so nothing was reserved.
TEST_F(MeshTest, SkinningWithoutCacheRoomIsLoggedAndSkipped) {
  RMesh mesh;
  mesh.skin = MakeSkin(nodes_, 1, 2, {{0, {SV(1, 0, 0, 1.0f, 0)}}});
  OnePrimitive(mesh, 0x10, {V(9, 9, 9)}, {0});
  BlueRoses::SetVertexCursor(block_ + VERTEX_CACHE_HALF - 40);  // 40 bytes left, 48 needed
  LogRecorder log;
  EXPECT_FALSE(mesh.UpdateSkinning());
  EXPECT_TRUE(log.Contains("No Cache vertex for temporary skinning", 'E'));
  ExpectPosition(mesh.primitives[0], 0, 9, 9, 9);
  EXPECT_EQ(BlueRoses::GetCacheVertexUsed(), VERTEX_CACHE_HALF - 40);
}

// The rest copy carries MESH_SKINNED_MORPH and no skin of its own. The target's skin vertex is
// added as a weighted offset in bone space before the rotation, not blended as a position.
// Blending (1,0,0) toward (2,0,0) at 0.5 would give (1.5,0,0); the offset gives (2,0,0), turned to
// (0,2,0).
TEST_F(MeshTest, SkinnedMorphTargetsOffsetInBoneSpace) {
  nodes_[0].world.SetRotZ(static_cast<f32>(M_PI / 2));
  RMesh mesh;
  mesh.skin = MakeSkin(nodes_, 1, 1, {{0, {SV(1, 0, 0, 1.0f, 0)}}});
  OnePrimitive(mesh, 0x10, {V(0, 0, 0)}, {0});
  mesh.next = new RMesh;  // rest copy
  mesh.next->flags = MESH_SKINNED_MORPH;
  mesh.next->next = new RMesh;  // target 0
  RMesh* target = mesh.next->next;
  target->skin = MakeSkin(nodes_, 1, 1, {{0, {SV(2, 0, 0, 1.0f, 0)}}});
  target->weight = 0.5f;
  EXPECT_TRUE(mesh.UpdateSkinning());
  ExpectPosition(mesh.primitives[0], 0, 0, 2, 0);  // (1,0,0) + 0.5 x (2,0,0), both rotated
  target->weight = 0.0f;
  // Running again at weight 0 gives the plain (0,1,0), so no offset carries over from the previous
  // call.
  EXPECT_TRUE(mesh.UpdateSkinning());
  ExpectPosition(mesh.primitives[0], 0, 0, 1, 0);
}

// Drawn mesh, rest copy and one target, one float primitive with normals.
struct RigidMorph {
  // The chain runs drawn mesh, then rest (mesh.next), then target (rest->next). UpdateMorph
  // rewrites the drawn mesh from the rest plus weighted differences.
  RMesh mesh;
  RMesh* rest;
  RMesh* target;
  // Vertex 1 is the same in all three meshes, so its difference is zero and it must stay at
  // (1,1,1). Vertex 0 moves from (0,0,0) to (4,0,0), and its normal from +x to +y.
  RigidMorph(f32 weight) {
    MeshTestFill(mesh, {VN(0, 0, 0, 127, 0, 0), VN(1, 1, 1, 0, 0, 127)});
    rest = mesh.next = new RMesh;
    MeshTestFill(*rest, {VN(0, 0, 0, 127, 0, 0), VN(1, 1, 1, 0, 0, 127)});
    target = rest->next = new RMesh;
    MeshTestFill(*target, {VN(4, 0, 0, 0, 127, 0), VN(1, 1, 1, 0, 0, 127)});
    target->weight = weight;
  }
  // All three use one format so their vertex layouts match; a target whose layout differs is
  // skipped, as checked at the end of the next test.
  static void MeshTestFill(RMesh& m, const std::vector<Vertex>& v) {
    m.primitives = new Primitive[1];
    m.primitiveCount = 1;
    Fill(m.primitives[0], 0x10000010, {v});
  }
};

// At weight 0.25, vertex 0 becomes 0 + 0.25 x (4 - 0) = 1 on x. The normal becomes 127 + 0.25 x (0
// - 127) on x and 0 + 0.25 x 127 on y. Each is rounded to the nearest byte, since 31.75 gives 32
// and not 31.
TEST_F(MeshTest, RigidMorphMovesByWeightedDifferenceFromTheRest) {
  RigidMorph morph(0.25f);
  morph.mesh.UpdateMorph();
  ExpectPosition(morph.mesh.primitives[0], 0, 1, 0, 0);
  ExpectPosition(morph.mesh.primitives[0], 1, 1, 1, 1);
  const s8* n = NormalOf(morph.mesh.primitives[0], 0);
  EXPECT_EQ(n[0], 95);  // 127 - 127/4 = 95.25
  EXPECT_EQ(n[1], 32);  // 31.75
  morph.mesh.UpdateMorph();  // starts again from the rest shape
  ExpectPosition(morph.mesh.primitives[0], 0, 1, 0, 0);
  morph.target->weight = 0.0f;
  morph.mesh.UpdateMorph();
  ExpectPosition(morph.mesh.primitives[0], 0, 0, 0, 0);

  // A target whose layout differs is left out rather than read past its data.
  morph.target->weight = 1.0f;
  // Refilling the target with one vertex leaves it shorter than the rest's two. Even at weight 1,
  // vertex 0 stays at the rest's (0,0,0) instead of moving to (4,0,0).
  Fill(morph.target->primitives[0], 0x10000010, {{VN(4, 0, 0, 0, 127, 0)}});
  morph.mesh.UpdateMorph();
  ExpectPosition(morph.mesh.primitives[0], 0, 0, 0, 0);
}

// With a skin on the rest, UpdateMorph writes the drawn mesh's skin vertices rather than its
// primitives. Position x is 1 + 0.5 x (3 - 1) = 2 and normal y is 10 + 0.5 x (30 - 10) = 20. The
// drawn skin's own (9,9,9) is overwritten.
TEST_F(MeshTest, SkinnedRestMorphsTheSkinVertices) {
  RMesh mesh;
  mesh.skin = MakeSkin(nodes_, 1, 1, {{0, {SV(9, 9, 9, 1.0f, 0)}}});
  mesh.next = new RMesh;
  mesh.next->skin = MakeSkin(nodes_, 1, 1, {{0, {SV(1, 0, 0, 1.0f, 0, 10)}}});
  mesh.next->next = new RMesh;
  mesh.next->next->skin = MakeSkin(nodes_, 1, 1, {{0, {SV(3, 0, 0, 1.0f, 0, 30)}}});
  mesh.next->next->weight = 0.5f;
  mesh.UpdateMorph();
  EXPECT_FLOAT_EQ(mesh.skin->bones[0].vertices[0].position[0], 2.0f);
  EXPECT_FLOAT_EQ(mesh.skin->bones[0].vertices[0].position[1], 0.0f);
  EXPECT_FLOAT_EQ(mesh.skin->bones[0].vertices[0].normal[1], 20.0f);
}

// Targets are counted from the node after the rest, so index 0 is mesh.next->next. Calls on a mesh
// with no chain, or with a rest and no targets, must return quietly. A weight such as 0.7 is
// stored and marks the target with MESH_WEIGHT_HELD. A negative weight only drops the mark, and
// indices at or below 0 select the first target.
TEST_F(MeshTest, SetMorphWeightCases) {
  RMesh mesh;
  mesh.SetMorphWeight(0, 0.5f);  // no chain: nothing
  mesh.next = new RMesh;
  mesh.SetMorphWeight(0, 0.5f);  // rest without targets: nothing
  RMesh* t0 = mesh.next->next = new RMesh;
  RMesh* t1 = t0->next = new RMesh;
  EXPECT_EQ(mesh.GetTargetCount(), 2);

  mesh.SetMorphWeight(1, 0.7f);
  EXPECT_FLOAT_EQ(t1->weight, 0.7f);
  EXPECT_TRUE(t1->flags & MESH_WEIGHT_HELD);
  mesh.SetMorphWeight(-3, 0.3f);  // n <= 0 selects the first
  EXPECT_FLOAT_EQ(t0->weight, 0.3f);
  mesh.SetMorphWeight(0, -1.0f);  // released, weight kept
  EXPECT_FALSE(t0->flags & MESH_WEIGHT_HELD);
  EXPECT_FLOAT_EQ(t0->weight, 0.3f);
  EXPECT_FALSE(mesh.flags & MESH_MORPH_DIRTY);

  AssertRecorder asserts;
  LogRecorder log;
  mesh.SetMorphWeight(3, 0.9f);
  EXPECT_TRUE(log.Contains("RMesh::SetMorphWeight: ID mesh not valid: 0", 'E'));
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_FLOAT_EQ(t1->weight, 0.7f);
}

// Two primitives sharing nothing, each with its own material.
struct ColouredMesh {
  // The materials are declared before the mesh, so they are built first and destroyed after it;
  // primitive i points at materials[i].
  RMaterial materials[2];
  RMesh mesh;
  // secondFormat lets a test give the second primitive a layout other than the first's; by default
  // both share the same format.
  ColouredMesh(u32 secondFormat = 0x10000050) {
    mesh.primitives = new Primitive[2];
    mesh.primitiveCount = 2;
    Fill(mesh.primitives[0], 0x10000050, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
    Fill(mesh.primitives[1], secondFormat, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
    for (int i = 0; i < 2; ++i) {
      materials[i].SetDefaults();
      mesh.primitives[i].material = &materials[i];
    }
  }
};

// The top byte of the colour decides: 0x00 hides the mesh, while 0x01 or more shows it. Each case
// first sets the opposite state with SetHidden, so a pass shows the colour call changed it. With
// two colours the first one decides, since the second always has a top byte of 0x80.
TEST(MeshColours, HiddenByTheAlphaByte) {
  struct Case {
    bool twoColours;
    u32 colour;
    bool hidden;
  } cases[] = {
      {false, 0x00FFFFFFu, true}, {false, 0x01FFFFFFu, false}, {true, 0x00102030u, true}, {true, 0xFF102030u, false},
  };
  for (const Case& c : cases) {
    ColouredMesh m;
    m.mesh.SetHidden(!c.hidden);
    if (c.twoColours)
      m.mesh.SetColors(c.colour, 0x80FFFFFFu);
    else
      m.mesh.SetColor(c.colour);
    EXPECT_EQ(m.mesh.IsHidden(), c.hidden) << std::hex << c.colour;
  }
  // SetColor reaches the second material too: the low byte 0xFF becomes emission[0] = 1.0 and the
  // top byte 0x80 becomes fogColor[3] = 128/255.
  ColouredMesh m;
  m.mesh.SetColor(0x800000FFu);
  EXPECT_FLOAT_EQ(m.materials[1].emission[0], 1.0f);
  EXPECT_NEAR(m.materials[1].fogColor[3], 128.0f / 255.0f, 1e-6);
  // The first colour fills ambient (0x00FF00 gives ambient[1] = 1) and the second fills diffuse
  // (0xFF0000 gives diffuse[2] = 1). Emission keeps the 1.0 set by SetColor above.
  m.mesh.SetColors(0xFF00FF00u, 0x00FF0000u);
  EXPECT_FLOAT_EQ(m.materials[0].ambient[1], 1.0f);
  EXPECT_FLOAT_EQ(m.materials[0].diffuse[2], 1.0f);
  EXPECT_FLOAT_EQ(m.materials[0].emission[0], 1.0f);  // untouched
}

// The second primitive's format has no colour, so SetVertexColor returns false, yet primitive 0
// has still been written. Primitives are handled in order up to the first without colours. With
// colours everywhere it returns true and reaches the last vertex of the last primitive.
TEST(MeshColours, VertexColourStopsAtThePrimitiveWithoutColours) {
  ColouredMesh m(0x10000010);
  EXPECT_FALSE(m.mesh.SetVertexColor(0x11223344u));
  EXPECT_EQ(*m.mesh.primitives[0].GetColors(), 0x11223344u);
  ColouredMesh all;
  EXPECT_TRUE(all.mesh.SetVertexColor(0xAABBCCDDu));
  u32 last;
  std::memcpy(&last, VertexAt(all.mesh.primitives[1], 2) + all.mesh.primitives[1].ColorOffset(), 4);
  EXPECT_EQ(last, 0xAABBCCDDu);
}

// Below full alpha, 0x12 is added to the flags unless 0x08, 0x10 or 0x20 is already set. So 0x00
// becomes 0x12, 0x1100 becomes 0x1112, and 0x10 stays 0x10; at 255, flags of 0x00 stay 0x00. In
// every case the alpha also goes to diffuse[3] and ambient[3] as alpha/255, and into the top byte
// of primitive 0's vertex colour.
TEST(MeshMaterialFlags, AlphaBlendingRules) {
  struct Case {
    u32 before;
    u32 alpha;
    u32 after;
  } cases[] = {
      {0x00, 128, 0x12},   {0x01, 128, 0x13},  {0x08, 128, 0x08},  {0x10, 128, 0x10},
      {0x20, 128, 0x20},   {0x80, 0, 0x92},    {0x00, 255, 0x00},  {0x1100, 7, 0x1112},
  };
  for (const Case& c : cases) {
    ColouredMesh m;
    m.materials[0].flags = c.before;
    m.mesh.SetAlpha(c.alpha);
    EXPECT_EQ(m.materials[0].flags, c.after) << std::hex << c.before << " alpha " << c.alpha;
    EXPECT_NEAR(m.materials[0].diffuse[3], c.alpha / 255.0f, 1e-6);
    EXPECT_NEAR(m.materials[0].ambient[3], c.alpha / 255.0f, 1e-6);
    EXPECT_EQ(*m.mesh.primitives[0].GetColors() >> 24, c.alpha);
  }
}

// Clearing runs after setting, so a bit named in both ends clear: 0x40000000 with 0x0001 set and
// 0x40000001 cleared gives 0. Likewise 0x1010 with 0x0002 set and 0x0010 cleared gives 0x1002.
// Both materials must end the same.
TEST(MeshMaterialFlags, SetAndClearOnEveryMaterial) {
  struct Case {
    u32 before;
    u32 set;
    u32 clear;
    u32 after;
  } cases[] = {
      {0x0000, 0x2000, 0x0000, 0x2000},
      {0x1010, 0x0002, 0x0010, 0x1002},
      {0x40000000, 0x0001, 0x40000001, 0x0000},
  };
  for (const Case& c : cases) {
    ColouredMesh m;
    m.materials[0].flags = m.materials[1].flags = c.before;
    m.mesh.SetMaterialFlag(c.set);
    m.mesh.ClearMaterialFlag(c.clear);
    EXPECT_EQ(m.materials[0].flags, c.after);
    EXPECT_EQ(m.materials[1].flags, c.after);
  }
}

// Scrolls add to the stored coordinate and truncate toward zero: u 10 + 2.7 = 12.7 gives 12, and v
// -10 - 0.5 = -10.5 gives -10. The second primitive has no texture coordinates yet still receives
// the speed. Scaling a speed of 3 by 2 leaves 1.5, so the scale divides.
TEST(MeshTextures, ScrollAndAnimationSpeed) {
  RMesh mesh;
  mesh.primitives = new Primitive[2];
  mesh.primitiveCount = 2;
  Vertex a = V(0, 0, 0);
  a.uv[0] = 10;
  a.uv[1] = -10;
  Fill(mesh.primitives[0], 0x10000110, {{a}});
  Fill(mesh.primitives[1], 0x10000010, {{a}});  // no texture coordinates
  mesh.ScrollTexU(2.7f);
  mesh.ScrollTexV(-0.5f);
  const s16* uv = mesh.primitives[0].GetTexCoords();
  EXPECT_EQ(uv[0], 12);
  EXPECT_EQ(uv[1], -10);  // trunc(-10.5) = -10
  mesh.SetTexAnimSpeed(3.0f);
  mesh.ScaleTexAnimSpeed(2.0f);
  EXPECT_FLOAT_EQ(mesh.primitives[1].texSpeed, 1.5f);
}

// ComputeBox stores the minimum corner, then the extents: min (-1,0,2) and max (3,4,5) give
// extents (4,4,3). Scale multiplies vertices, the own position and the box alike, and a negative
// factor is allowed. Vertex (3,4,2) becomes (6,4,-2), position z 1 becomes -1, box[0] -1 becomes
// -2 and box[5] 3 becomes -3.
TEST(MeshGeometry, ScaleAndBox) {
  RMesh mesh;
  mesh.primitives = new Primitive[1];
  mesh.primitiveCount = 1;
  Fill(mesh.primitives[0], 0x10, {{V(-1, 0, 2), V(3, 4, 2), V(0, 1, 5)}});
  mesh.ComputeBox();
  const f32 box[6] = {-1, 0, 2, 4, 4, 3};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh.box[i], box[i]) << i;
  // With MESH_OWN_POSITION set, placement holds an RVector rather than a node, so GetOwnPosition
  // reads it and GetNode below yields null.
  mesh.flags |= MESH_OWN_POSITION;
  mesh.placement = std::malloc(sizeof(RVector));
  mesh.GetOwnPosition()->Set(1, 1, 1);
  const f32 s[3] = {2, 1, -1};
  mesh.Scale(s);
  ExpectPosition(mesh.primitives[0], 1, 6, 4, -2);
  EXPECT_FLOAT_EQ(mesh.GetOwnPosition()->z, -1.0f);
  EXPECT_FLOAT_EQ(mesh.box[0], -2.0f);
  EXPECT_FLOAT_EQ(mesh.box[5], -3.0f);
  EXPECT_EQ(mesh.GetVertexCount(), 3u);
  EXPECT_EQ(mesh.GetNode(), nullptr);
}

// The closed cube [-1, 1]^3 as triangle lists, faces wound outward.
void Cube(RMesh& mesh, RMaterial* material) {
  std::vector<Vertex> v;
  auto quad = [&](Vertex a, Vertex b, Vertex c, Vertex d) {
    v.insert(v.end(), {a, b, c, a, c, d});
  };
  quad(V(-1, -1, 1), V(1, -1, 1), V(1, 1, 1), V(-1, 1, 1));      // +z
  quad(V(1, -1, -1), V(-1, -1, -1), V(-1, 1, -1), V(1, 1, -1));  // -z
  quad(V(1, -1, 1), V(1, -1, -1), V(1, 1, -1), V(1, 1, 1));      // +x
  quad(V(-1, -1, -1), V(-1, -1, 1), V(-1, 1, 1), V(-1, 1, -1));  // -x
  quad(V(-1, 1, 1), V(1, 1, 1), V(1, 1, -1), V(-1, 1, -1));      // +y
  quad(V(-1, -1, -1), V(1, -1, -1), V(1, -1, 1), V(-1, -1, 1));  // -y
  mesh.primitives = new Primitive[1];
  mesh.primitiveCount = 1;
  Fill(mesh.primitives[0], 0x10, {v});
  mesh.primitives[0].material = material;
}

// distance is both input and output: it starts at 100 and is lowered only on a hit. From the
// centre along +x, the first face reached is +x at 1. From (-5,0.2,0) with direction (3,0,0) the
// answer is 4 in world units, not 4/3 in steps of the direction's length. The third ray passes
// above the cube at y = 5, and the fourth starts beyond +z and heads away. Normals are compared by
// absolute value, so their sign is not checked here.
TEST(MeshRay, HitsFromInsideAndOutside) {
  RMaterial twoSided;
  twoSided.SetDefaults();
  twoSided.flags = MATERIAL_NO_CULL;
  RMesh mesh;
  Cube(mesh, &twoSided);
  struct Case {
    f32 origin[3];
    f32 dir[3];
    bool hit;
    f32 distance;
    f32 normalX;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, true, 1.0f, 1.0f},     // inside: the far side
      {{-5, 0.2f, 0}, {3, 0, 0}, true, 4.0f, -1.0f},  // outside: the near side, direction normalised
      {{0, 5, 0}, {1, 0, 0}, false, 100.0f, 0.0f},    // misses
      {{0, 0, 5}, {0, 0, 1}, false, 100.0f, 0.0f},    // pointing away
  };
  for (const Case& c : cases) {
    f32 distance = 100.0f;
    f32 normal[3] = {0, 0, 0};
    EXPECT_EQ(mesh.RayIntersect(c.origin, c.dir, &distance, nullptr, nullptr, normal), c.hit);
    EXPECT_NEAR(distance, c.distance, 1e-5);
    if (c.hit) {
      EXPECT_NEAR(std::fabs(normal[0]), std::fabs(c.normalX), 1e-5);
    }
  }

  // A half-line in the plane of a face, parallel to every triangle it meets.
  RMesh flat;
  flat.primitives = new Primitive[1];
  flat.primitiveCount = 1;
  Fill(flat.primitives[0], 0x10, {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}});
  f32 distance = 50.0f;
  const f32 o[3] = {-1, 0.2f, 0}, d[3] = {1, 0, 0};
  EXPECT_FALSE(flat.RayIntersect(o, d, &distance, nullptr, nullptr, nullptr));
  EXPECT_EQ(distance, 50.0f);

  // Hidden meshes and physics data never hit; a nearer hit already found wins.
  const f32 in[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  distance = 0.5f;
  EXPECT_FALSE(mesh.RayIntersect(in, x, &distance, nullptr, nullptr, nullptr));
  distance = 100.0f;
  mesh.SetHidden(true);
  EXPECT_FALSE(mesh.RayIntersect(in, x, &distance, nullptr, nullptr, nullptr));
  mesh.SetHidden(false);
  mesh.primitives[0].format |= PRIM_PHYSICS;
  EXPECT_FALSE(mesh.RayIntersect(in, x, &distance, nullptr, nullptr, nullptr));
}

// Without MATERIAL_NO_CULL the material is one-sided. From outside, the ray meets the -x face
// front on at distance 4; from the centre, every face is met from behind.
TEST(MeshRay, OneSidedFacesAndPlacement) {
  RMaterial oneSided;
  oneSided.SetDefaults();
  RMesh mesh;
  Cube(mesh, &oneSided);
  const f32 outside[3] = {-5, 0, 0}, x[3] = {1, 0, 0}, inside[3] = {0, 0, 0};
  f32 distance = 100.0f;
  EXPECT_TRUE(mesh.RayIntersect(outside, x, &distance, nullptr, nullptr, nullptr));
  EXPECT_NEAR(distance, 4.0f, 1e-5);
  distance = 100.0f;
  EXPECT_FALSE(mesh.RayIntersect(inside, x, &distance, nullptr, nullptr, nullptr));  // back faces only

  // Placed by a node at x = 10 with a scale of 2 along x.
  RPivot node;
  node.Reset();
  node.world.Identity();
  node.world.SetTranslation(10, 0, 0);
  mesh.placement = &node;
  const f32 scale[3] = {2, 1, 1};
  distance = 100.0f;
  f32 normal[3];
  // The ray's origin goes into mesh space by removing the translation and dividing by the scale:
  // (-5 - 10) / 2 = -7.5. It reaches the -x face at -1, which is why the expected distance is 6.5.
  // Here the normal's sign is checked, and it points back toward the ray.
  EXPECT_TRUE(mesh.RayIntersect(outside, x, &distance, scale, nullptr, normal));
  EXPECT_NEAR(distance, 6.5f, 1e-5);  // in mesh space: from x = -7.5 to -1
  EXPECT_NEAR(normal[0], -1.0f, 1e-5);
}

// Clone relocation: pointers into the node and material arrays move by the
// byte distance between the old arrays and the new ones, along the whole
// morph chain; an own position is copied, never moved.
TEST_F(MeshTest, CloneCopiesTheChainAndMovesNodesAndMaterials) {
  RMaterial oldMaterials[3], newMaterials[3];
  RPivot newNodes[3];
  RMesh src;
  // The flags value is only compared for equality after the copy.
  src.flags = 0x0A05;
  src.weight = 0.0f;
  src.placement = &nodes_[1];
  src.positionCount = 2;
  src.positions = static_cast<RVector*>(std::malloc(sizeof(RVector) * 2));
  src.positions[1].Set(7, 8, 9);
  src.normalCount = 1;
  src.normals = static_cast<u32*>(std::malloc(4));
  src.normals[0] = 0x7F;
  src.skin = MakeSkin(nodes_, 3, 1, {{1, {SV(1, 2, 3, 1.0f, 0)}}});
  src.primitives = new Primitive[2];
  src.primitiveCount = 2;
  Fill(src.primitives[0], 0x10, {{V(1, 2, 3)}}, {0});
  Fill(src.primitives[1], 0x10, {{V(4, 5, 6)}}, {0});
  src.primitives[0].material = &oldMaterials[1];
  src.primitives[1].material = nullptr;  // stays null
  src.next = new RMesh;  // rest copy with its own position
  src.next->flags = MESH_OWN_POSITION;
  src.next->placement = std::malloc(sizeof(RVector));
  static_cast<RVector*>(src.next->placement)->Set(4, 5, 6);
  src.next->next = new RMesh;  // a target placed by a node, with a material
  src.next->next->weight = 0.75f;
  src.next->next->placement = &nodes_[0];
  src.next->next->primitives = new Primitive[1];
  src.next->next->primitiveCount = 1;
  Fill(src.next->next->primitives[0], 0x10, {{V(0, 0, 0)}});
  src.next->next->primitives[0].material = &oldMaterials[2];

  struct Case {
    const char* what;
    RPivot* nodes;          // where nodes_ moved to
    RMaterial* materials;   // where oldMaterials moved to
  } cases[] = {
      {"into other arrays", newNodes, newMaterials},
      {"one element along the same arrays", nodes_ + 1, oldMaterials + 1},
      {"no offsets", nodes_, oldMaterials},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RMesh copy;
    // Each case clones the same source into a fresh mesh, with byte offsets from oldMaterials and
    // nodes_ to where the case says they moved. In the second case &nodes_[1] becomes &nodes_[2]
    // and &oldMaterials[1] becomes &oldMaterials[2]; with zero offsets every pointer stays put.
    ASSERT_TRUE(copy.Clone(src, RelocationOffset(c.materials, oldMaterials), RelocationOffset(c.nodes, nodes_)));
    EXPECT_EQ(copy.flags, 0x0A05);
    EXPECT_EQ(copy.placement, &c.nodes[1]);
    // Positions, normals and the skin's bone vertices are deep copies: new pointers, same values.
    ASSERT_NE(copy.positions, src.positions);
    EXPECT_EQ(copy.positions[1].y, 8.0f);
    EXPECT_EQ(copy.normals[0], 0x7Fu);
    ASSERT_NE(copy.skin, nullptr);
    // The skin's node array pointer moves like the placement, while bone node indices and
    // nodeCount are copied unchanged.
    EXPECT_EQ(copy.skin->nodes, c.nodes);
    EXPECT_EQ(copy.skin->nodeCount, 3);
    EXPECT_EQ(copy.skin->bones[0].node, 1);
    ASSERT_NE(copy.skin->bones[0].vertices, src.skin->bones[0].vertices);
    EXPECT_EQ(copy.skin->bones[0].vertices[0].position[2], 3.0f);
    EXPECT_EQ(copy.primitives[0].material, &c.materials[1]);
    EXPECT_EQ(copy.primitives[1].material, nullptr);
    ASSERT_NE(copy.next, nullptr);
    ASSERT_NE(copy.GetRest()->GetOwnPosition(), nullptr);
    EXPECT_NE(copy.GetRest()->placement, src.next->placement);
    EXPECT_EQ(copy.GetRest()->GetOwnPosition()->z, 6.0f);
    // The chain holds one target, so GetTarget(1) is null; target 0 keeps its weight and has both
    // its node and its material moved.
    RMesh* target = copy.GetTarget(0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->weight, 0.75f);
    EXPECT_EQ(target->placement, &c.nodes[0]);
    EXPECT_EQ(target->primitives[0].material, &c.materials[2]);
    EXPECT_EQ(copy.GetTarget(1), nullptr);
  }
}

}  // namespace

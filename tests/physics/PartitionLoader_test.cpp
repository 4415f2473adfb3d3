// Spatial-partition files: the trees partc builds load into the renderer's
// partition objects with their primitives, materials and boxes where the
// scene put them; the draw walk reaches the leaves it should; and every
// hostile or cut-off file is refused with one log line naming the file and
// the fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/HostFile.h"
#include "engine/physics/PartitionLoader.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/Projection.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/RenderState.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tools/lib/PartitionWriter.h"
#include "tools/lib/SceneWriter.h"

namespace {

using Tree = std::unique_ptr<RPartitionTree>;

std::vector<u8> Fixture(const std::string& name) {
  std::string bytes;
  if (ReadHostFile((std::string(DVK_FIXTURE_DIR) + "/partitions/" + name).c_str(), bytes) != 0) return {};
  return std::vector<u8>(bytes.begin(), bytes.end());
}

Tree Load(const std::vector<u8>& bytes, const char* name = "test.b") {
  return Tree(PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), name));
}

// A square tile of draw type 0 (strip with normals) in the plane y = 0.
std::string Tile(f32 x, f32 z, f32 side, u32 material) {
  std::string s = "mesh\n  prim 0 material " + std::to_string(material) + "\n";
  const f32 corners[4][2] = {{0, 0}, {side, 0}, {0, side}, {side, side}};
  for (const auto& c : corners)
    s += "    v " + std::to_string(x + c[0]) + " 0 " + std::to_string(z + c[1]) + " n 0 1 0\n";
  return s;
}

const char* kTwoMaterials =
    "version 14\n"
    "material\n  diffuse 0xFF0000FF\n"
    "material\n  diffuse 0xFF00FF00\n";

// The partition of a scene description built as partc builds it.
PartitionDesc Build(const std::string& text, u32 leafSize = 1, f32 octantSize = 0) {
  SceneDesc scene;
  std::string error;
  EXPECT_TRUE(ParseSceneText(text.c_str(), scene, error)) << error;
  PartitionBuildOptions options;
  options.leafSize = leafSize;
  options.octantSize = octantSize;
  PartitionDesc desc;
  EXPECT_TRUE(BuildPartition(scene, options, desc, error)) << error;
  return desc;
}

// Three tiles in a row along x (primitives 0..2) in two materials.
std::string ThreeTiles() {
  return std::string(kTwoMaterials) + Tile(0, 0, 100, 0) + Tile(200, 0, 100, 1) + Tile(400, 0, 100, 0);
}

// Leaves in drawing order, each with its primitive range checked against
// the tree.
std::vector<s32> Leaves(const RPartitionTree& tree) {
  std::vector<s32> leaves;
  std::vector<s32> pending{0};
  while (!pending.empty() && tree.nodes.Count()) {
    const s32 i = pending.back();
    pending.pop_back();
    const node_t& n = tree.nodes[i];
    if (!n.HasChild()) leaves.push_back(i);
    for (int c = 1; c >= 0; --c)
      if (n.child[c] != PARTITION_NO_CHILD) pending.push_back(n.child[c]);
  }
  return leaves;
}

bool BoxHolds(const f32 box[6], const f32 p[3]) {
  for (int k = 0; k < 3; ++k)
    if (p[k] < box[k] - box[3 + k] - 1e-3f || p[k] > box[k] + box[3 + k] + 1e-3f) return false;
  return true;
}

TEST(PartitionLoader, GridTreeHoldsEveryTileOnceInLeavesThatBoundThem) {
  // grid.txt: 16 tiles of 100 units with corners at (200 i - 400, 0,
  // 200 j - 400), their material alternating like a checker board.
  const std::vector<u8> bytes = Fixture("grid.b");
  ASSERT_FALSE(bytes.empty());
  Tree tree = Load(bytes, "grid.b");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(dynamic_cast<RPartitionOctree*>(tree.get()), nullptr);
  ASSERT_EQ(tree->primitives.Count(), 16);
  ASSERT_EQ(tree->materials.Count(), 2);
  EXPECT_EQ(tree->perLeafMatrix, 0u);
  EXPECT_EQ(tree->leafFunction, &RPartitionTree::DrawLeaf);
  ASSERT_TRUE(tree->Check());

  std::vector<int> seen(16, 0);
  for (s32 leaf : Leaves(*tree)) {
    const node_t& n = tree->nodes[leaf];
    EXPECT_GE(n.count, 1);
    EXPECT_LE(n.count, 2) << "leaf " << leaf;
    for (s32 k = n.first; k < n.first + n.count; ++k) {
      const Primitive& p = tree->primitives[k];
      EXPECT_TRUE(BoxHolds(n.box, p.centre)) << "primitive " << k;
      EXPECT_EQ(p.format & PARTITION_PRIMITIVE_BITS, PARTITION_PRIMITIVE_BITS);
      ASSERT_TRUE(p.material == &tree->materials[0] || p.material == &tree->materials[1]);
      // The tile's grid cell from its centre: (200 i - 350, 200 j - 350).
      const int i = static_cast<int>((p.centre[0] + 350.0f) / 200.0f + 0.5f);
      const int j = static_cast<int>((p.centre[2] + 350.0f) / 200.0f + 0.5f);
      ASSERT_TRUE(i >= 0 && i < 4 && j >= 0 && j < 4) << p.centre[0] << ", " << p.centre[2];
      EXPECT_FLOAT_EQ(p.centre[0], 200.0f * i - 350.0f);
      EXPECT_FLOAT_EQ(p.centre[1], 0.0f);
      ++seen[j * 4 + i];
      EXPECT_EQ(p.material, &tree->materials[(i + j) % 2]) << "tile " << i << ", " << j;
    }
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(seen[k], 1) << "tile " << k;
  // The root bounds the whole grid: x and z from -400 to 300.
  const f32* root = tree->nodes[0].box;
  EXPECT_FLOAT_EQ(root[0], -50.0f);
  EXPECT_FLOAT_EQ(root[3], 350.0f);
  EXPECT_FLOAT_EQ(root[2], -50.0f);
  EXPECT_FLOAT_EQ(root[5], 350.0f);
  EXPECT_FLOAT_EQ(root[4], 0.0f);
}

TEST(PartitionLoader, EveryRecordLayoutLoadsTheSameGrid) {
  Tree reference = Load(Fixture("grid.b"));
  ASSERT_NE(reference, nullptr);
  for (int v = 0; v <= 14; ++v) {
    const std::string name = "grid_v" + std::to_string(v) + ".b";
    const std::vector<u8> bytes = Fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    LogRecorder log;
    Tree tree = Load(bytes, name.c_str());
    ASSERT_NE(tree, nullptr) << name;
    EXPECT_TRUE(log.records().empty()) << name << ": " << log.records()[0].text;
    ASSERT_EQ(tree->primitives.Count(), 16) << name;
    ASSERT_EQ(tree->nodes.Count(), reference->nodes.Count()) << name;
    for (s32 k = 0; k < 16; ++k) {
      const Primitive& p = tree->primitives[k];
      const Primitive& q = reference->primitives[k];
      EXPECT_EQ(p.material - &tree->materials[0], q.material - &reference->materials[0]) << name << " " << k;
      // The vertices are the same whatever the layout stores around them.
      ASSERT_EQ(p.GetVertexCount(), 4u) << name;
      EXPECT_EQ(0, std::memcmp(p.GetPositions(), q.GetPositions(), 12)) << name << " " << k;
      // Diffuse colours: red for material 0, green for material 1.
      EXPECT_FLOAT_EQ(p.material->diffuse[0], q.material->diffuse[0]) << name;
    }
    for (s32 i = 0; i < tree->nodes.Count(); ++i)
      for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tree->nodes[i].box[k], reference->nodes[i].box[k]) << name;
  }
}

// Every tree of primitives in a loaded partition: the file's own, or each
// octant's.
std::vector<const RPartitionTree*> Trees(const RPartitionTree& partition) {
  std::vector<const RPartitionTree*> trees{&partition};
  if (const auto* octree = dynamic_cast<const RPartitionOctree*>(&partition))
    for (const Octant& o : octree->octants) trees.push_back(o.tree);
  return trees;
}

TEST(PartitionLoader, BlocksReadInPlaceLieInTheFileBytesOnWordBoundaries) {
  // Read in place, each vertex and index block stays in the file's bytes the
  // partition keeps, moved down to a 4-byte boundary when it does not start
  // on one; read through a window, each is a block of its own. Both hold
  // the same bytes. Records of every length put blocks at every offset.
  const char* names[] = {"grid_v5.b", "grid_v7.b", "grid_v11.b", "grid_v14.b", "grid_octants.b", "objcube.b"};
  u32 moved = 0, inPlace = 0;
  for (const char* name : names) {
    const std::vector<u8> bytes = Fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    Tree carved = Load(bytes, name);
    Tree windowed(PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), name, 4096));
    ASSERT_NE(carved, nullptr) << name;
    ASSERT_NE(windowed, nullptr) << name;
    ASSERT_NE(carved->fileBytes, nullptr) << name;
    EXPECT_EQ(windowed->fileBytes, nullptr) << name;
    const u8* first = carved->fileBytes.get();
    const std::vector<const RPartitionTree*> a = Trees(*carved), b = Trees(*windowed);
    ASSERT_EQ(a.size(), b.size()) << name;
    for (size_t t = 0; t < a.size(); ++t) {
      ASSERT_EQ(a[t]->primitives.Count(), b[t]->primitives.Count()) << name;
      for (s32 k = 0; k < a[t]->primitives.Count(); ++k) {
        const Primitive& p = a[t]->primitives[k];
        const Primitive& q = b[t]->primitives[k];
        SCOPED_TRACE(std::string(name) + " tree " + std::to_string(t) + " primitive " + std::to_string(k));
        EXPECT_EQ(q.borrowed, 0);
        ASSERT_EQ(p.vertexBytes, q.vertexBytes);
        ASSERT_EQ(p.indexBytes, q.indexBytes);
        const struct {
          const u8* data;
          const u8* copy;
          u32 size;
          u8 bit;
        } blocks[] = {{p.vertices, q.vertices, p.vertexBytes, PRIM_BORROWS_VERTICES},
                      {p.indices, q.indices, p.indexBytes, PRIM_BORROWS_INDICES}};
        for (const auto& block : blocks) {
          if (!block.size) continue;
          ASSERT_NE(block.data, nullptr);
          EXPECT_EQ(0, std::memcmp(block.data, block.copy, block.size));
          if (!(p.borrowed & block.bit)) continue;
          ++inPlace;
          const size_t at = static_cast<size_t>(block.data - first);
          ASSERT_TRUE(block.data >= first && at + block.size <= bytes.size());
          EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data) % 4, 0u);
          // Where the file held it (within 3 bytes above), if not here.
          if (std::memcmp(bytes.data() + at, block.copy, block.size) != 0) {
            bool found = false;
            for (size_t up = 1; up <= 3 && at + up + block.size <= bytes.size(); ++up)
              found = found || std::memcmp(bytes.data() + at + up, block.copy, block.size) == 0;
            EXPECT_TRUE(found);
            ++moved;
          }
        }
      }
    }
  }
  // The old layouts carry their vertices in blocks of their own.
  EXPECT_GT(inPlace, 0u);
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, inPlace);
}

TEST(PartitionLoader, OctantsHoldTheirTilesAtTheirPositions) {
  // grid.txt in octants of 400 units: the tiles' centres -350, -150, 50 and
  // 250 fall into the cubes from -400 and from 0 on x and z.
  Tree tree = Load(Fixture("grid_octants.b"), "grid_octants.b");
  ASSERT_NE(tree, nullptr);
  auto* octree = dynamic_cast<RPartitionOctree*>(tree.get());
  ASSERT_NE(octree, nullptr);
  EXPECT_EQ(octree->leafFunction, &RPartitionOctree::DrawLeaf);
  EXPECT_EQ(octree->primitives.Count(), 0);
  EXPECT_EQ(octree->materials.Count(), 0);
  ASSERT_EQ(octree->octants.Count(), 4);
  ASSERT_TRUE(octree->Check());
  int places = 0;
  for (const Octant& o : octree->octants) {
    ASSERT_NE(o.tree, nullptr);
    EXPECT_EQ(o.tree->perLeafMatrix, 1u);
    EXPECT_EQ(o.tree->leafFunction, &RPartitionTree::DrawLeaf);
    EXPECT_EQ(o.position[1], 0.0f);
    ASSERT_TRUE(o.position[0] == -400.0f || o.position[0] == 0.0f) << o.position[0];
    ASSERT_TRUE(o.position[2] == -400.0f || o.position[2] == 0.0f) << o.position[2];
    places |= 1 << ((o.position[0] == 0.0f ? 1 : 0) + (o.position[2] == 0.0f ? 2 : 0));
    ASSERT_EQ(o.tree->primitives.Count(), 4);
    // A 2 x 2 piece of the checker board uses both materials.
    EXPECT_EQ(o.tree->materials.Count(), 2);
    for (const Primitive& p : o.tree->primitives) {
      // Local to the octant: the tiles' centres 50 and 250 on both axes.
      EXPECT_TRUE(p.centre[0] == 50.0f || p.centre[0] == 250.0f) << p.centre[0];
      EXPECT_TRUE(p.centre[2] == 50.0f || p.centre[2] == 250.0f) << p.centre[2];
      EXPECT_EQ(p.format & PARTITION_PRIMITIVE_BITS, 0u);
      // World placement (octant position + centre) lies in the octant's root box.
      const f32 world[3] = {p.centre[0] + o.position[0], p.centre[1], p.centre[2] + o.position[2]};
      EXPECT_TRUE(BoxHolds(o.tree->nodes[0].box, world));
    }
  }
  EXPECT_EQ(places, 0xF);
  for (s32 leaf : Leaves(*octree)) EXPECT_EQ(octree->nodes[leaf].count, 1);
}

TEST(PartitionLoader, ObjGeometryCutIntoPiecesLoads) {
  // objcube.obj: 6 faces (12 triangles), cut into pieces of 2 triangles.
  Tree tree = Load(Fixture("objcube.b"), "objcube.b");
  ASSERT_NE(tree, nullptr);
  EXPECT_GE(tree->primitives.Count(), 6);
  u32 vertices = 0;
  for (const Primitive& p : tree->primitives) {
    EXPECT_LE(p.GetVertexCount(), 6u);
    vertices += p.GetVertexCount();
  }
  EXPECT_EQ(vertices, 36u);
  EXPECT_TRUE(tree->Check());
}

TEST(PartitionLoader, FloorFixtureIsOneRedSquare) {
  // The floor the level tests draw: y = 0, x and z from -1024 to 1024.
  Tree tree = Load(Fixture("floor_red.b"), "floor_red.b");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->primitives.Count(), 1);
  ASSERT_EQ(tree->nodes.Count(), 1);
  const f32 expected[6] = {0, 0, 0, 1024, 0, 1024};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tree->nodes[0].box[k], expected[k]);
  const RMaterial* m = tree->primitives[0].material;
  ASSERT_EQ(m, &tree->materials[0]);
  EXPECT_FLOAT_EQ(m->diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(m->diffuse[1], 0.0f);
  EXPECT_FLOAT_EQ(m->diffuse[2], 0.0f);
  EXPECT_TRUE(m->flags & MATERIAL_UNLIT);
}

// ---------------------------------------------------------------------------
// Drawing walks of loaded trees (no GL: the leaves are recorded)

// Camera at the origin looking along +z, as the renderer's partition tests
// set it up; boxes at z = 1000 are in view.
class PartitionWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags = BlueRoses::GetFlags();
    BlueRoses::SetFlags(BR_FLAGS_AT_START);
    BlueRoses::GetCamera().Init(nullptr);
    BlueRoses::ComputeProjection(0.75f);
    BlueRoses::SetFrustumPlanes(320, 240, CLIP_SCREEN);
    BlueRoses::SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
    leaves.clear();
  }
  void TearDown() override { BlueRoses::SetFlags(savedFlags); }
  static void Record(RPartitionTree* tree, s32 node) { leaves.push_back({tree, node}); }
  u32 savedFlags = 0;
  static std::vector<std::pair<RPartitionTree*, s32>> leaves;
};
std::vector<std::pair<RPartitionTree*, s32>> PartitionWalkTest::leaves;

// A node record: {first, count, child0, child1, corner, size}.
PartitionNodeDesc Node(u16 first, u16 count, u16 child0, u16 child1, f32 x = -50, f32 y = -50, f32 z = 950,
                       f32 side = 100) {
  PartitionNodeDesc n;
  n.first = first;
  n.count = count;
  n.child[0] = child0;
  n.child[1] = child1;
  n.corner[0] = x;
  n.corner[1] = y;
  n.corner[2] = z;
  n.size[0] = n.size[1] = n.size[2] = side;
  return n;
}

constexpr u16 N = PARTITION_NO_CHILD;

TEST_F(PartitionWalkTest, InnerNodesAndLeavesOfLoadedTrees) {
  struct Case {
    const char* what;
    std::vector<PartitionNodeDesc> nodes;
    std::vector<s32> leaves;
  } cases[] = {
      {"root with two leaves, each its own run", {Node(0, 3, 1, 2), Node(0, 1, N, N), Node(1, 2, N, N)}, {1, 2}},
      {"child0 none and child1 set: an inner node, not a leaf", {Node(0, 3, N, 1), Node(0, 3, N, N)}, {1}},
      {"child0 set and child1 none", {Node(0, 3, 1, N), Node(2, 1, N, N)}, {1}},
      {"a leaf outside the view is not drawn",
       {Node(0, 3, 1, 2, -5000, -5000, 950, 10000), Node(0, 1, N, N), Node(1, 2, N, N, -5000)},
       {1}},
  };
  for (const Case& c : cases) {
    PartitionDesc desc = Build(ThreeTiles());
    desc.tree.nodes = c.nodes;
    Tree tree = Load(WritePartition(desc));
    ASSERT_NE(tree, nullptr) << c.what;
    tree->leafFunction = &Record;
    leaves.clear();
    RPartitionTree::Draw(tree.get());
    std::vector<s32> drawn;
    for (const auto& l : leaves) drawn.push_back(l.second);
    EXPECT_EQ(drawn, c.leaves) << c.what;
  }
  // The loaded node boxes are centre and half size.
  PartitionDesc desc = Build(ThreeTiles());
  desc.tree.nodes = {Node(0, 3, N, N, 10, 20, 30, 8)};
  Tree tree = Load(WritePartition(desc));
  ASSERT_NE(tree, nullptr);
  const f32 box[6] = {14, 24, 34, 4, 4, 4};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(tree->nodes[0].box[k], box[k]);
}

TEST_F(PartitionWalkTest, ZeroOctantsLoadAndDrawNothing) {
  PartitionDesc desc;
  desc.type = 1;
  LogRecorder log;
  Tree tree = Load(WritePartition(desc));
  ASSERT_NE(tree, nullptr);
  auto* octree = dynamic_cast<RPartitionOctree*>(tree.get());
  ASSERT_NE(octree, nullptr);
  EXPECT_EQ(octree->octants.Count(), 0);
  EXPECT_EQ(octree->nodes.Count(), 0);
  octree->leafFunction = &Record;
  RPartitionTree::Draw(octree);
  EXPECT_TRUE(leaves.empty());
  EXPECT_TRUE(log.records().empty());
}

TEST_F(PartitionWalkTest, TwoOctantsPlaceDifferentTreesAtTheirTranslations) {
  // Octant 0 holds one tile, octant 1 two tiles of the other material; each
  // is placed at its own position and reached through the octree's leaves.
  PartitionDesc desc;
  desc.type = 1;
  desc.octants.resize(2);
  const PartitionDesc one = Build(std::string(kTwoMaterials) + Tile(0, 0, 100, 0));
  const PartitionDesc two = Build(std::string(kTwoMaterials) + Tile(0, 0, 100, 1) + Tile(200, 0, 100, 1));
  desc.octants[0].tree = one.tree;
  desc.octants[1].tree = two.tree;
  const f32 at[2][3] = {{-300, 0, 1000}, {300, 10, 1000}};
  for (int k = 0; k < 2; ++k)
    for (int a = 0; a < 3; ++a) desc.octants[k].position[a] = at[k][a];
  // The trees' boxes are tested against the world planes: put them in view.
  for (auto& o : desc.octants)
    for (PartitionNodeDesc& n : o.tree.nodes) n = Node(n.first, n.count, n.child[0], n.child[1]);
  desc.octreeNodes = {Node(0, 2, 1, 2, -500, -500, 900, 1000), Node(0, 1, N, N), Node(1, 1, N, N)};
  Tree tree = Load(WritePartition(desc));
  ASSERT_NE(tree, nullptr);
  auto* octree = dynamic_cast<RPartitionOctree*>(tree.get());
  ASSERT_NE(octree, nullptr);
  ASSERT_EQ(octree->octants.Count(), 2);
  for (int k = 0; k < 2; ++k)
    for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(octree->octants[k].position[a], at[k][a]);
  RPartitionTree* t0 = octree->octants[0].tree;
  RPartitionTree* t1 = octree->octants[1].tree;
  ASSERT_EQ(t0->primitives.Count(), 1);
  ASSERT_EQ(t1->primitives.Count(), 2);
  EXPECT_EQ(t0->primitives[0].material, &t0->materials[0]);
  EXPECT_EQ(t1->primitives[0].material, &t1->materials[1]);
  EXPECT_EQ(t1->primitives[1].material, &t1->materials[1]);

  // The octree's walk reaches its two leaves, one octant each.
  octree->leafFunction = &Record;
  RPartitionTree::Draw(octree);
  ASSERT_EQ(leaves.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const node_t& leaf = octree->nodes[leaves[k].second];
    EXPECT_EQ(leaf.first, k);
    EXPECT_EQ(leaf.count, 1);
  }
}

// ---------------------------------------------------------------------------
// Hostile files

struct Refusal {
  const char* what;
  std::string scene;           // description
  f32 octantSize;              // > 0: an octant tree
  std::vector<std::string> overrides;
  const char* message;         // part of the one error line
  void (*edit)(PartitionDesc&) = nullptr;  // a change no override makes
};

// Read windows a disk file may be read through, the smallest first: a
// window end falls inside nearly every field of a small file.
const u32 kWindows[] = {16, 17, 23, 100, 4096};
// Pieces kept bytes may come in: a piece end falls inside fields, records
// and blocks.
const u32 kPieces[] = {1, 3, 16, 57, 1000};

// The one log line a refusal of bytes read through a window of windowBytes
// (0: in place) gives, empty (with a test failure) when it loaded or logged
// otherwise.
std::string RefusalLine(const std::vector<u8>& bytes, const char* name, u32 windowBytes, u32 pieceBytes = 0) {
  LogRecorder log;
  Tree tree(PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), name, windowBytes, pieceBytes));
  EXPECT_EQ(tree, nullptr) << "window " << windowBytes;
  EXPECT_EQ(log.records().size(), 1u) << "window " << windowBytes;
  if (tree || log.records().size() != 1) return std::string();
  EXPECT_EQ(log.records()[0].severity, 'E');
  return log.records()[0].text;
}

void ExpectRefused(const std::vector<u8>& bytes, const char* name, const std::string& message,
                   const std::string& what) {
  SCOPED_TRACE(what);
  const std::string line = RefusalLine(bytes, name, 0);
  EXPECT_EQ(line.rfind(std::string(name) + ": ", 0), 0u) << line;
  EXPECT_NE(line.find(message), std::string::npos) << line;
  // Read as a disk file is, in pieces, and through a window: the same line.
  for (u32 piece : kPieces) EXPECT_EQ(RefusalLine(bytes, name, 0, piece), line) << "piece " << piece;
  for (u32 window : kWindows) EXPECT_EQ(RefusalLine(bytes, name, window), line) << "window " << window;
}

TEST(PartitionLoaderHostile, EachFaultIsRefusedWithItsMessage) {
  const std::string three = ThreeTiles();
  // Three tiles in one leaf each: nodes 0 (root), 1 (tile 0), 2 (inner),
  // 3 and 4 (tiles 1 and 2).
  const Refusal cases[] = {
      {"material index at the material count", three, 0, {"primitive 1 material 2"},
       "primitive 1: material index 2 is not below the 2 materials"},
      {"huge material index", three, 0, {"primitive 2 material 0xFFFFFFFF"},
       "primitive 2: material index 4294967295 is not below the 2 materials"},
      {"no materials at all", three, 0, {}, "primitive 0: material index 0 is not below the 0 materials",
       [](PartitionDesc& d) { d.tree.materials.clear(); }},
      {"a child naming the root: a cycle", three, 0, {"node 4 child0 0"}, "node 4: child 0 is reached a second time"},
      {"a child naming its parent", three, 0, {"node 3 child1 2"}, "node 3: child 2 is reached a second time"},
      {"a node itself its child", three, 0, {"node 2 child0 2"}, "node 2: child 2 is reached a second time"},
      {"two parents share a child", three, 0, {"node 0 child0 3"}, "is reached a second time"},
      {"child outside the nodes", three, 0, {"node 0 child1 5"}, "node 0: child 5 outside the 5 nodes"},
      {"a node nobody reaches", three, 0, {"node 0 child0 65535"}, "node 1 is not reached from node 0"},
      {"first + count beyond the primitives", three, 0, {"node 4 count 2"},
       "node 4: primitives 2 + 2 pass the 3 of its tree"},
      {"first beyond the primitives", three, 0, {"node 1 first 3"}, "node 1: primitives 3 + 1 pass the 3"},
      {"an inner node's range beyond", three, 0, {"node 0 count 65535"}, "node 0: primitives 0 + 65535 pass"},
      {"primitive count past the file", three, 0, {"primitives 1000000"},
       "1000000 primitives and 2 materials cannot fit"},
      {"material count past the file", three, 0, {"materials 4000000000"}, "cannot fit"},
      {"node count past the file", three, 0, {"nodes 100000"}, "100000 nodes cannot fit"},
      {"primitive count short: the rest reads as nodes", three, 0, {"primitives 2"}, "cannot fit"},
      {"wrong signature", three, 0, {"signature Vtsx"}, "not a partition file"},
      {"type 2", three, 0, {"type 2"}, "partition type 2 is not known"},
      {"type 65535", three, 0, {"type 65535"}, "partition type 65535 is not known"},
      {"empty file", three, 0, {"truncate 0"}, "short read"},
      {"octant count past the file", three, 200, {"octants 60000"}, "60000 octants cannot fit"},
      {"octant's material index", three, 200, {"octant 1 primitive 0 material 7"},
       "octant 1: primitive 0: material index 7 is not below the 1 materials"},
      {"octant's node range", three, 200, {"octant 2 node 0 count 2"},
       "octant 2: node 0: primitives 0 + 2 pass the 1 of its tree"},
      {"octant's child cycle", three, 200, {"octant 0 node 0 child1 0"},
       "octant 0: node 0: child 0 is reached a second time"},
      {"octree node range beyond the octants", three, 200, {"octree node 1 first 3"},
       "node 1: octants 3 + 1 pass the 3 of its tree"},
      {"octree child cycle", three, 200, {"octree node 2 child0 0"}, "child 0 is reached a second time"},
      {"octree child outside", three, 200, {"octree node 0 child0 9"}, "node 0: child 9 outside the 5 nodes"},
      {"octree node count past the file", three, 200, {"octree nodes 9999"}, "9999 nodes cannot fit"},
  };
  for (const Refusal& c : cases) {
    PartitionDesc desc = Build(c.scene, 1, c.octantSize);
    std::string error;
    for (const std::string& o : c.overrides)
      ASSERT_TRUE(ApplyPartitionOverride(o, desc, error)) << c.what << ": " << error;
    if (c.edit) c.edit(desc);
    ExpectRefused(WritePartition(desc), "hostile.b", c.message, c.what);
  }
}

TEST(PartitionLoaderHostile, EveryCutOffLengthIsRefused) {
  // Cut at every byte, so at every field of every record: the header, the
  // counts, the materials, the primitives, the node records, the octants.
  const char* files[] = {"floor_red.b", "grid.b", "grid_v0.b", "grid_v5.b", "grid_v11.b", "grid_octants.b",
                         "objcube.b"};
  for (const char* name : files) {
    const std::vector<u8> whole = Fixture(name);
    ASSERT_FALSE(whole.empty()) << name;
    ASSERT_NE(Load(whole, name), nullptr) << name;
    for (u32 window : kWindows) {
      Tree tree(PartitionLoadMemory(whole.data(), static_cast<u32>(whole.size()), name, window));
      ASSERT_NE(tree, nullptr) << name << " through a window of " << window;
    }
    for (u32 piece : kPieces) {
      Tree tree(PartitionLoadMemory(whole.data(), static_cast<u32>(whole.size()), name, 0, piece));
      ASSERT_NE(tree, nullptr) << name << " in pieces of " << piece;
    }
    for (size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(n));
      const std::vector<u8> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      const std::string line = RefusalLine(cut, name, 0);
      EXPECT_EQ(line.rfind(std::string(name) + ": ", 0), 0u) << line;
      // Through a window, and in pieces, the same refusal.
      EXPECT_EQ(RefusalLine(cut, name, kWindows[n % (sizeof kWindows / sizeof kWindows[0])]), line);
      EXPECT_EQ(RefusalLine(cut, name, 0, kPieces[n % (sizeof kPieces / sizeof kPieces[0])]), line);
    }
  }
}

TEST(PartitionLoaderHostile, FilesReadFromDiskAreCheckedAlike) {
  // Through the file layer (the level loader's path): the whole file, a
  // cut one, a missing one.
  TempDir dir;
  DataRootScope root(dir.path);
  const std::vector<u8> whole = Fixture("grid_octants.b");
  ASSERT_FALSE(whole.empty());
  dir.Write("level.b", whole);
  dir.Write("cut.b", std::vector<u8>(whole.begin(), whole.end() - 5));
  {
    LogRecorder log;
    Tree tree(PartitionLoader("level.b"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dynamic_cast<RPartitionOctree*>(tree.get())->octants.Count(), 4);
    EXPECT_TRUE(log.records().empty());
  }
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"cut.b", "cut.b: 7 nodes cannot fit"}, {"missing.b", "missing.b: cannot open the partition file"}};
  for (const auto& c : cases) {
    LogRecorder log;
    EXPECT_EQ(PartitionLoader(c.name), nullptr) << c.name;
    ASSERT_EQ(log.records().size(), 1u) << c.name;
    EXPECT_NE(log.records()[0].text.find(c.message), std::string::npos) << log.records()[0].text;
  }
}

}  // namespace

// partc, run as the build runs it: the trees it writes load with the shape
// asked for, its overrides make files the loader refuses, and bad inputs and
// command lines are reported without touching the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PartitionLoader.h"
#include "engine/render/Primitive.h"
#include "engine/render/RPartitionTree.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace {

using Tree = std::unique_ptr<RPartitionTree>;

// The tree comes back owned by the unique_ptr, or null when the loader refuses the bytes.
Tree LoadBytes(const std::vector<u8>& bytes, const char* name) {
  return Tree(PartitionLoadMemory(bytes.data(), static_cast<u32>(bytes.size()), name));
}

// 20 tiles in a row along x, 100 units apart, in one material.
std::string Row(int tiles) {
  // Tile i is a 50 by 50 square of four vertices whose x runs from 100 i to 100 i + 50, so its
  // centre x is 100 i + 25; tile 3, for example, spans 300 to 350 with centre 325.
  std::string s = "version 14\nmaterial\n  diffuse 0xFF0000FF\nmesh\n";
  for (int i = 0; i < tiles; ++i) {
    const std::string x0 = std::to_string(i * 100), x1 = std::to_string(i * 100 + 50);
    s += "  prim 0 material 0\n";
    s += "    v " + x0 + " 0 0 n 0 1 0\n    v " + x1 + " 0 0 n 0 1 0\n";
    s += "    v " + x0 + " 0 50 n 0 1 0\n    v " + x1 + " 0 50 n 0 1 0\n";
  }
  return s;
}

// Counts the nodes on the longest path down from node, so a lone leaf gives 1; child slots holding
// PARTITION_NO_CHILD are skipped and the rest are used as node indices.
s32 Depth(const RPartitionTree& tree, s32 node) {
  const node_t& n = tree.nodes[node];
  s32 deepest = 0;
  for (u16 c : n.child)
    if (c != PARTITION_NO_CHILD) deepest = std::max(deepest, Depth(tree, c));
  return deepest + 1;
}

TEST(Partc, LeafSizeBoundsEveryLeafAndBalancesTheTree) {
  TempDir dir;
  dir.WriteText("row.txt", Row(20));
  const struct {
    int leaf;
    int depth;  // of a median split of 20
  } cases[] = {{1, 6}, {3, 4}, {5, 3}, {20, 1}, {100, 1}};
  for (const auto& c : cases) {
    // Every case writes the same row.b, so each load reads the file that this case's run has just
    // written.
    const std::string out = dir.At("row.b");
    const ToolRun run = RunTool("partc --leaf " + std::to_string(c.leaf) + " -o " + out + " " + dir.At("row.txt"));
    ASSERT_EQ(run.code, 0) << run.out;
    Tree tree = LoadBytes(dir.Read("row.b"), "row.b");
    ASSERT_NE(tree, nullptr) << c.leaf;
    ASSERT_EQ(tree->primitives.Count(), 20);
    EXPECT_EQ(Depth(*tree, 0), c.depth) << "leaf " << c.leaf;
    s32 covered = 0;
    // Starts far below any centre so that the first leaf passes the order check.
    f32 previousEnd = -1e9f;
    for (s32 i = 0; i < tree->nodes.Count(); ++i) {
      const node_t& n = tree->nodes[i];
      // Only leaves carry primitive ranges that must tile 0..19 without gaps, which is checked by
      // n.first == covered.
      if (n.HasChild()) continue;
      EXPECT_LE(n.count, c.leaf);
      EXPECT_GE(n.count, 1);
      EXPECT_EQ(n.first, covered) << "leaves in node order take the primitives in order";
      covered += n.count;
      // A row split along x: each leaf lies beyond the one before along x.
      f32 lo = 1e9f, hi = -1e9f;
      for (s32 k = n.first; k < n.first + n.count; ++k) {
        lo = std::min(lo, tree->primitives[k].centre[0]);
        hi = std::max(hi, tree->primitives[k].centre[0]);
      }
      // Strictly greater: no two leaves may share a tile's x range, and the tile centres lie 100
      // apart.
      EXPECT_GT(lo, previousEnd) << "leaf " << i;
      previousEnd = hi;
    }
    EXPECT_EQ(covered, 20);
  }
}

TEST(Partc, DefaultOutputOctantsAndObjInput) {
  TempDir dir;
  dir.WriteText("row.txt", Row(8));
  // With no -o, the output takes the input's name with .b, so row.txt gives row.b.
  ToolRun run = RunTool("partc --octants 200 " + dir.At("row.txt"));
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_TRUE(dir.Exists("row.b"));
  Tree tree = LoadBytes(dir.Read("row.b"), "row.b");
  auto* octree = dynamic_cast<RPartitionOctree*>(tree.get());
  ASSERT_NE(octree, nullptr);
  // Tiles at x = 0, 100, ... 700 (centres 25 + 100 i) in cubes of 200: four.
  ASSERT_EQ(octree->octants.Count(), 4);
  for (const Octant& o : octree->octants) {
    EXPECT_EQ(o.tree->primitives.Count(), 2);
    EXPECT_EQ(o.tree->materials.Count(), 1);  // only the materials it uses
    // An octant's corner lies on the grid of the cube size; centres 25 and 125 fall in the cube
    // from 0, and 225 and 325 in the cube from 200.
    EXPECT_EQ(static_cast<int>(o.position[0]) % 200, 0);
  }

  // --version picks the record layout written, and --triangles caps the triangles in each piece.
  run = RunTool("partc -o " + dir.At("cube.b") + " --version 9 --triangles 4 " + DVK_SOURCE_DIR +
                "/tests/data/scenes/objcube.obj");
  ASSERT_EQ(run.code, 0) << run.out;
  const std::vector<u8> bytes = dir.Read("cube.b");
  ASSERT_GE(bytes.size(), 8u);
  // Bytes 4 and 5 are read as a little-endian 16-bit version.
  EXPECT_EQ(bytes[4] | (bytes[5] << 8), 9);  // the record layout asked for
  tree = LoadBytes(bytes, "cube.b");
  ASSERT_NE(tree, nullptr);
  // 12 triangles halved until at most 4 remain: 4 pieces of 3.
  ASSERT_EQ(tree->primitives.Count(), 4);
  // Nine vertices is three triangles, each with its own three vertices.
  for (const Primitive& p : tree->primitives) EXPECT_EQ(p.GetVertexCount(), 9u);
}

TEST(Partc, OverridesWriteFilesTheLoaderRefuses) {
  TempDir dir;
  // The override in the text gives the root itself as child 0, which makes a cycle.
  dir.WriteText("row.txt", Row(3) + "override node 0 child0 0   # a cycle through the root\n");
  const struct {
    std::string options;
    const char* message;
  } cases[] = {
      {"", "node 0: child 0 is reached a second time"},
      {"--override \"primitive 2 material 1\"", "primitive 2: material index 1 is not below the 1 materials"},
      {"--override \"type 3\"", "partition type 3 is not known"},
      {"--override \"truncate 6\"", "short read"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool("partc " + c.options + " -o " + dir.At("bad.b") + " " + dir.At("row.txt"));
    // partc exits 0 even with overrides; the fault only shows when the file is loaded.
    ASSERT_EQ(run.code, 0) << c.options << ": " << run.out;
    // The recorder is made just before the load, so it holds only the loader's lines.
    LogRecorder log;
    EXPECT_EQ(LoadBytes(dir.Read("bad.b"), "bad.b"), nullptr) << c.options;
    ASSERT_EQ(log.records().size(), 1u) << c.options;
    EXPECT_NE(log.records()[0].text.find(c.message), std::string::npos) << log.records()[0].text;
  }
}

TEST(Partc, BadInputsAreReportedAndLeaveTheOutput) {
  TempDir dir;
  const std::string good = Row(2);
  const struct {
    const char* what;
    std::string text;     // the input description (in.txt)
    std::string options;  // before the input
    int code;
    const char* message;
  } cases[] = {
      {"no input", good, "", 2, "usage: partc"},
      {"unknown option", good, "--fast", 2, "unknown option '--fast'"},
      {"leaf of 0", good, "--leaf 0", 2, "bad --leaf '0'"},
      {"negative octant size", good, "--octants -4", 2, "bad octant size '-4'"},
      {"version out of range", good, "--version 70000", 2, "bad version '70000'"},
      {"bad statement", "version 14\nmaterial\nmesh\n  prim 0 materail 0\n", "", 1, "line 4:"},
      {"no materials", "version 14\nmesh\n  prim 0\n    v 0 0 0\n", "", 1, "material 0 of 0"},
      {"rotated node", "material\nnode rot 0 1 0\nmesh node 0\n  prim 0\n    v 0 0 0\n", "", 1,
       "node 0 is rotated or scaled"},
      {"bad override", good + "override node 99 count 1\n", "", 1, "line 15: no such node"},
      {"unknown override", good + "override colour 3\n", "", 1, "unknown override"},
      {"override on a missing octant", good, "--octants 100 --override \"octant 5 nodes 1\"", 1, "no such octant"},
  };
  for (const auto& c : cases) {
    dir.WriteText("in.txt", c.text);
    dir.WriteText("out.b", "previous");
    // The "no input" case leaves out the path, so partc must print its usage.
    const std::string input = std::string(c.what) == "no input" ? "" : dir.At("in.txt");
    const ToolRun run = RunTool("partc " + c.options + " -o " + dir.At("out.b") + " " + input);
    // In these cases, command-line faults exit with 2 and faults in the input text exit with 1.
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.what << ": " << run.out;
    EXPECT_EQ(dir.ReadText("out.b"), "previous") << c.what;
  }
  // A missing input with no -o is a read failure: exit code 1 and "cannot read".
  const ToolRun missing = RunTool("partc " + dir.At("nothing.txt"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot read"), std::string::npos) << missing.out;
}

}  // namespace

#pragma once
// Writing spatial-partition files (".b", read by PartitionLoader in
// engine/physics; the layout is described there) from a scene description
// or OBJ geometry. Used by the partc tool, by tests, the benchmark and the
// fuzz seeds.
//
// Building: the scene's primitives are placed in world space (each mesh
// moved by its node's position and its parents', or by its own position in a
// scene without nodes; rotated or scaled nodes are refused) and split, when
// asked, into pieces of at most `triangles` triangles (float triangle lists
// only). A primitive tree (type 0) is a median-split box tree: a node's
// primitives are sorted along the longest axis of their centres' bounds and
// halved until at most `leafSize` remain; nodes are numbered depth first
// from the root, node 0. With `octantSize` > 0 an octant tree (type 1) is
// built instead: the primitives are gathered into a grid of cubes of that
// size by their centres; each occupied cube becomes an octant placed at its
// lowest corner, holding its primitives moved by minus that position, the
// materials they use and a tree of its own over them, and the octants get a
// median-split tree of their own. The octant trees' node boxes stay in world space: drawing culls
// them with the world's planes while their primitives are drawn translated.
//
// A node's box is the union of its primitives' vertex bounds (a primitive
// whose positions are not floats counts as its centre point).
//
// Overrides make hostile files for the tests: counts and indices written in
// place of the true ones, a cut-off length.
#include <string>
#include <vector>

#include "engine/core/Types.h"
#include "tools/lib/SceneWriter.h"

struct PartitionNodeDesc {
  u16 first = 0, count = 0;
  u16 child[2] = {0xFFFF, 0xFFFF};
  f32 corner[3] = {0, 0, 0};
  f32 size[3] = {0, 0, 0};
};

struct PartitionTreeDesc {
  std::vector<SceneMaterialDesc> materials;
  std::vector<ScenePrimitiveDesc> primitives;
  std::vector<PartitionNodeDesc> nodes;
  // Counts written in place of the arrays' sizes (-1: the size).
  s64 primitiveCount = -1, materialCount = -1, nodeCount = -1;
};

struct PartitionOctantDesc {
  f32 position[3] = {0, 0, 0};
  PartitionTreeDesc tree;
};

struct PartitionDesc {
  u32 version = 14;       // record layout
  s64 headerVersion = -1; // written in place of version (-1: version)
  u32 type = 0;           // 0 primitive tree, 1 octant tree; others write a type 0 body
  std::string signature = "Vtsk";
  PartitionTreeDesc tree;                    // type 0
  std::vector<PartitionOctantDesc> octants;  // type 1
  std::vector<PartitionNodeDesc> octreeNodes;
  s64 octantCount = -1, octreeNodeCount = -1;
  s64 truncate = -1;      // >= 0: the file is cut to that many bytes
};

struct PartitionBuildOptions {
  u32 leafSize = 4;     // at most this many primitives (octants) a leaf
  u32 triangles = 0;    // > 0: float triangle lists cut into pieces of at most this many
  f32 octantSize = 0;   // > 0: an octant tree over a grid of cubes of this size
};

// The partition of the scene's meshes and materials, at the scene's
// version. False with the reason in error.
bool BuildPartition(const SceneDesc& scene, const PartitionBuildOptions& options, PartitionDesc& out,
                    std::string& error);

// Applies one override statement (see partc's usage):
//   version N | type N | signature TEXT | truncate N | octants N
//   [octant K | octree] primitives N | materials N | nodes N
//   [octant K | octree] node I first|count|child0|child1 V
//   [octant K] primitive I material V
// False with the reason in error.
bool ApplyPartitionOverride(const std::string& statement, PartitionDesc& desc, std::string& error);

// The bytes of the file.
std::vector<u8> WritePartition(const PartitionDesc& desc);
// Writes the file whole or not at all (AtomicFile); error (when given) names
// the file and the reason.
bool WritePartitionFile(const PartitionDesc& desc, const char* path, std::string* error = nullptr);

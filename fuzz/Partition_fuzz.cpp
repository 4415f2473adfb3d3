// The spatial-partition loader, fed from memory: into bytes the partition
// keeps, at once and in pieces of a size the input's second byte picks (as a
// disk file is read), and through a read window of a size its first byte
// picks: all three must agree on whether the bytes load. A loaded partition is then
// walked the way drawing walks it (node 0 down through the children, each
// leaf's run of primitives with their materials and triangles, each leaf
// octant's tree), so that whatever the loader lets through is also used.
// A tree that loads but is not a tree below node 0 is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/PartitionLoader.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RPartitionTree.h"

namespace {

volatile float g_sink = 0;

void Walk(RPartitionTree* tree, int depth) {
  if (!tree || depth > 1) return;
  if (!tree->Check()) __builtin_trap();
  RPartitionOctree* octree = dynamic_cast<RPartitionOctree*>(tree);
  std::vector<s32> pending;
  if (tree->nodes.Count()) pending.push_back(0);
  while (!pending.empty()) {
    const node_t& node = tree->nodes[pending.back()];
    pending.pop_back();
    g_sink = g_sink + node.box[0] + node.box[5];
    for (u16 c : node.child)
      if (c != PARTITION_NO_CHILD) pending.push_back(c);
    if (node.HasChild()) continue;
    for (s32 k = node.first; k < node.first + node.count; ++k) {
      if (octree) {
        const Octant& o = octree->octants[k];
        g_sink = g_sink + o.position[0];
        Walk(o.tree, depth + 1);
        continue;
      }
      const Primitive& p = tree->primitives[k];
      if (p.material) g_sink = g_sink + p.material->diffuse[0] + static_cast<float>(p.material->flags);
      p.ForEachTriangle([](const u8* a, const u8* b, const u8* c) { g_sink = g_sink + a[0] + b[0] + c[0]; }, true);
      g_sink = g_sink + static_cast<float>(p.GetVertexCount());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  RPartitionTree* tree = PartitionLoadMemory(data, static_cast<u32>(size), "fuzz.b");
  RPartitionTree* windowed = PartitionLoadMemory(data, static_cast<u32>(size), "fuzz.b", 16 + (size ? data[0] : 0));
  RPartitionTree* pieces = PartitionLoadMemory(data, static_cast<u32>(size), "fuzz.b", 0, 1 + (size > 1 ? data[1] : 0));
  if (!tree != !windowed || !tree != !pieces) __builtin_trap();
  delete windowed;
  delete pieces;
  Walk(tree, 0);
  delete tree;
  return 0;
}

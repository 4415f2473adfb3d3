#include "engine/render/RPartitionTree.h"

#include <GL/gl.h>

#include <vector>

#include "engine/core/Assert.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Culling.h"
#include "engine/render/Occluders.h"
#include "engine/render/ScreenMapping.h"

namespace {

// Clip mask bits: 0 near, 1 .. 4 the side planes, 5 far; the high byte holds
// the planes the box crosses.
constexpr u16 kEveryPlane = 0xFFFF;
constexpr u16 kSidePlaneClipBits = 0x1E;

u16 CrossedPlanes(u16 clipMask) { return static_cast<u16>(clipMask >> 8); }

}  // namespace

RPartitionTree::RPartitionTree() : perLeafMatrix(0), leafFunction(&RPartitionTree::DrawLeaf) {}

RPartitionTree::~RPartitionTree() = default;

void RPartitionTree::Draw(RPartitionTree* tree) {
  if (!tree || tree->nodes.Count() == 0) return;
  BlueRoses::CopyClipPlanes();
  if (BlueRoses::GetFlags() & BR_OCCLUSION) BlueRoses::PrepareOccluders(BlueRoses::GetCamera().GetPosition());
  // The occluders' own box tests leave their masks behind: the walk starts
  // with every plane counted as crossed and to be clipped.
  BlueRoses::SetClipMask(kEveryPlane);
  DrawNode(tree, 0);
}

void RPartitionTree::DrawNode(RPartitionTree* tree, s32 i) {
  const node_t& node = tree->nodes[i];
  if (!BlueRoses::CullBoxMasked(node.box, CrossedPlanes(BlueRoses::GetClipMask()))) return;
  if (!(BlueRoses::GetClipMask() & kSidePlaneClipBits) && !node.HasChild()) {
    if (tree->leafFunction) tree->leafFunction(tree, i);
    return;
  }
  DrawChildren(tree, i);
}

void RPartitionTree::DrawChildren(RPartitionTree* tree, s32 i) {
  const node_t& node = tree->nodes[i];
  const u16 saved = BlueRoses::GetClipMask();
  if (node.child[0] == PARTITION_NO_CHILD) {
    if (node.child[1] != PARTITION_NO_CHILD)
      DrawNode(tree, node.child[1]);
    else if (tree->leafFunction)
      tree->leafFunction(tree, i);
    return;
  }
  const u16 second = node.child[1];
  DrawNode(tree, node.child[0]);
  if (second != PARTITION_NO_CHILD) {
    BlueRoses::SetClipMask(saved);
    DrawNode(tree, second);
  }
}

void RPartitionTree::DrawLeaf(RPartitionTree* tree, s32 i) {
  const node_t& node = tree->nodes[i];
  if (BlueRoses::IsOccluded(node.box)) return;
  const f32* matrix = nullptr;
  if (tree->perLeafMatrix) {
    // Packets keep pointers into the matrix list, which must not move during
    // the frame: a full list drops the leaf like a full packet pool.
    f32* slot = BlueRoses::SaveMatrix();
    if (!slot) return;
    glGetFloatv(GL_MODELVIEW_MATRIX, slot);
    matrix = slot;
  }
  const s32 first = node.first, count = node.count;
  for (s32 k = first; k < first + count; ++k) {
    const Primitive& primitive = tree->primitives[k];
    BlueRoses::GetActiveTable()->AddPrimitive(&primitive, matrix, primitive.priority);
  }
}

bool RPartitionTree::Check() const {
  const s32 n = nodes.Count();
  if (n == 0) return true;
  if (n > PARTITION_NO_CHILD) return false;
  std::vector<bool> reached(static_cast<size_t>(n), false);
  std::vector<s32> pending(1, 0);
  reached[0] = true;
  const s32 items = LeafItemCount();
  while (!pending.empty()) {
    const node_t& node = nodes[pending.back()];
    pending.pop_back();
    if (!node.HasChild() && static_cast<s32>(node.first) + node.count > items) return false;
    for (u16 c : node.child) {
      if (c == PARTITION_NO_CHILD) continue;
      if (c >= n || reached[c]) return false;
      reached[c] = true;
      pending.push_back(c);
    }
  }
  return true;
}

RPartitionOctree::RPartitionOctree() { leafFunction = &RPartitionOctree::DrawLeaf; }

RPartitionOctree::~RPartitionOctree() {
  for (Octant& o : octants) {
    delete o.tree;
    o.tree = nullptr;
  }
}

bool RPartitionOctree::Check() const {
  if (!RPartitionTree::Check()) return false;
  for (const Octant& o : octants)
    if (o.tree && !o.tree->Check()) return false;
  return true;
}

void RPartitionOctree::DrawLeaf(RPartitionTree* tree, s32 i) {
  RPartitionOctree* octree = static_cast<RPartitionOctree*>(tree);
  const node_t& node = tree->nodes[i];
  if (BlueRoses::IsOccluded(node.box)) return;
  const s32 first = node.first, count = node.count;
  for (s32 k = first; k < first + count; ++k) {
    const Octant& octant = octree->octants[k];
    if (!octant.tree) continue;
    // The octant's tree is culled with the octree's world planes: the
    // translation moves its primitives, not the planes.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    BlueRoses::Translate(octant.position);
    RPartitionTree::Draw(octant.tree);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

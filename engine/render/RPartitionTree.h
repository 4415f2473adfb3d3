#pragma once
// Spatial-partition drawing.
//
// A level's static geometry comes as a partition: a binary tree of boxes
// whose leaves list primitives (RPartitionTree), or an octree whose leaves
// list octants, each placing a primitive tree of its own (RPartitionOctree).
// The partition loader of the physics subsystem builds them from partition
// files; the level draws its partition every frame with Draw. The walk culls
// each node's box against the camera frustum, only against the planes the
// parent's box crossed, skips leaves hidden behind occluders while occlusion
// culling is on, and queues the visible leaves' primitives into the active
// ordering table.
#include <memory>

#include "engine/core/Array.h"
#include "engine/core/Types.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"

enum : u16 { PARTITION_NO_CHILD = 0xFFFF };

// One node of a partition. A leaf's primitives (or octants) are
// [first, first + count) of its tree's array.
class node_t {
 public:
  u16 first = 0;
  u16 count = 0;
  u16 child[2] = {PARTITION_NO_CHILD, PARTITION_NO_CHILD};
  f32 box[6] = {0, 0, 0, 0, 0, 0};  // centre, half sizes

  bool HasChild() const { return child[0] != PARTITION_NO_CHILD || child[1] != PARTITION_NO_CHILD; }
};

class RPartitionTree;

// A primitive tree placed at a position inside an octree.
struct Octant {
  f32 position[3];
  RPartitionTree* tree;  // owned by the octree
};

class RPartitionTree {
 public:
  typedef void (*LeafFunction)(RPartitionTree* tree, s32 node);

  RPartitionTree();
  virtual ~RPartitionTree();
  RPartitionTree(const RPartitionTree&) = delete;
  RPartitionTree& operator=(const RPartitionTree&) = delete;

  Array<node_t> nodes;           // node 0 is the root
  Array<Primitive> primitives;   // their materials point into materials
  Array<RMaterial> materials;
  u32 perLeafMatrix;             // non-zero: each drawn leaf saves the modelview for its packets
  LeafFunction leafFunction;     // DrawLeaf for a primitive tree
  // The file's bytes when the loader read them in place: the primitives'
  // vertex and index blocks (theirs and, for an octant tree, the octants')
  // lie inside and go with them when the partition is deleted.
  std::unique_ptr<u8[]> fileBytes;

  // Draws the whole partition with the current camera and projection.
  static void Draw(RPartitionTree* tree);
  // Culls node i against the planes its parent crossed and descends.
  static void DrawNode(RPartitionTree* tree, s32 i);
  // Visits node i's children (the leaf function when it has none), each
  // child seeing the clip mask node i left.
  static void DrawChildren(RPartitionTree* tree, s32 i);
  // Queues the leaf's primitives into the active ordering table unless an
  // occluder hides the leaf.
  static void DrawLeaf(RPartitionTree* tree, s32 i);

  // True when the nodes form a tree below node 0 (each reached once) and
  // every leaf's range lies inside the array the leaf function reads. The
  // loader checks what it builds: drawing trusts the indices.
  virtual bool Check() const;

 protected:
  // Elements a leaf's range may address.
  virtual s32 LeafItemCount() const { return primitives.Count(); }
};

class RPartitionOctree : public RPartitionTree {
 public:
  RPartitionOctree();
  ~RPartitionOctree() override;

  Array<Octant> octants;

  // Draws the leaf's octants, each tree translated by its position, unless
  // an occluder hides the leaf.
  static void DrawLeaf(RPartitionTree* tree, s32 i);

  // The octree's own nodes and every octant's tree.
  bool Check() const override;

 protected:
  s32 LeafItemCount() const override { return octants.Count(); }
};

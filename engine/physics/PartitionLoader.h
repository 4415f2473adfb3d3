#pragma once
// Loading of spatial-partition files (".b"): a level's static geometry split
// into a binary tree of boxes, drawn by the renderer's partition code
// (engine/render/RPartitionTree.h) in place of the level's scene.
//
// File layout, little-endian:
//   "Vtsk"  u16 version  u16 type  body
// The version is the scene-file version whose material and primitive
// records (RMaterial::Load, Primitive::Load) the file holds; versions above
// the latest read like it.
//   type 0, a primitive tree:
//     u32 P, u32 M, M material records, P primitive records,
//     u32 N, N node records of 48 bytes:
//       u16 first, u16 count, u16 child0, u16 child1, 16 bytes not read,
//       f32 corner[3], f32 size[3]
//   type 1, an octant tree:
//     u16 O, O octants, each: f32 position[3], then a type 0 body whose node
//       records are 32 bytes (the 16 unread bytes left out);
//     u16 N, N node records of 32 bytes over the octants.
// A primitive's material field indexes its own tree's materials. A node's
// first + count addresses its tree's primitives (the octant tree's nodes:
// its octants); a child index is a node below N or 0xFFFF for none; a node
// with no child is a leaf. Node boxes are stored as centre and half size.
//
// Every count is checked against the bytes left before anything is reserved
// for it; every material index, node range and child index is checked, and
// the nodes must form a tree below node 0 in which each node is reached
// exactly once (a cycle would make the draw walk recurse for ever). The
// first fault fails the load: nothing is kept, null is returned and one
// error line names the file and the reason. A missing file, a wrong
// signature and an unknown type are such faults too.
//
// Reading: the whole file comes into one block (an archive entry in one
// copy), in a few large reads as the parse reaches them, and is parsed
// there; the primitives' vertex and index blocks stay in it
// (RPartitionTree::fileBytes), each moved down a few bytes at most to a
// 4-byte boundary, so that a load makes no block per primitive.
//
// Ownership: the caller owns the returned object and deletes it through the
// virtual destructor, which frees its nodes, primitives, materials, the
// file's bytes and, for an octant tree, every octant's tree.
#include "engine/core/Types.h"
#include "engine/render/RPartitionTree.h"

enum : u32 {
  PARTITION_TREE_PRIMITIVES = 0,  // file type: a primitive tree
  PARTITION_TREE_OCTANTS = 1,     // file type: an octant tree
  // Format bits set on the primitives of a top-level primitive tree: they
  // mark static level geometry. Drawing does not read them.
  PARTITION_PRIMITIVE_BITS = 0xC0000000u
};

// The partition object (RPartitionTree for type 0, RPartitionOctree for
// type 1) read from the file of that name (current directory and mounted
// archives, as every resource), or null.
RPartitionTree* PartitionLoader(const char* fileName);
// The same from size bytes in memory; fileName only names them in the log.
// windowBytes 0 copies them once, in pieces of at least pieceBytes (0: the
// reader's choice), and reads them in place as a file is read; another size
// reads them through a window of that size, each block copied into one of
// its own (the fuzz target holds the two to the same verdict).
RPartitionTree* PartitionLoadMemory(const void* data, u32 size, const char* fileName, u32 windowBytes = 0,
                                    u32 pieceBytes = 0);

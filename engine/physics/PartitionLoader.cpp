#include "engine/physics/PartitionLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/ByteOrder.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/SceneFile.h"

namespace {

constexpr u32 kTopNodeBytes = 48;     // with the 16 unread bytes
constexpr u32 kOctantNodeBytes = 32;  // without them
constexpr u32 kUnreadNodeBytes = 16;
constexpr u32 kOctantLeastBytes = 12 + 4 + 4 + 4;  // position, P, M, N

// Where a fault lies, for the log line: nothing for the file's own tree,
// "octant K: " inside an octant.
struct Place {
  char text[32];
  explicit Place(s32 octant) {
    text[0] = 0;
    if (octant >= 0) std::snprintf(text, sizeof text, "octant %d: ", octant);
  }
};

// Reads count node records into tree.nodes and checks them: every range
// inside items (named what), every child below count or none, and each node
// reached exactly once from node 0.
bool ReadNodes(SceneReader& r, RPartitionTree& tree, u32 count, u32 recordBytes, u32 items, const char* what,
               const Place& at) {
  if (!r.Ok()) return false;
  if (static_cast<u64>(count) * recordBytes > r.Remaining())
    return r.Fail("%s%u nodes cannot fit the %u bytes left", at.text, count, r.Remaining());
  if (count == 0) return true;
  if (!tree.nodes.Realloc(static_cast<s32>(count))) return r.Fail("out of memory for %u nodes", count);
  const u32 skipped = recordBytes == kTopNodeBytes ? kUnreadNodeBytes : 0;
  for (u32 i = 0; i < count; ++i) {
    node_t* node = tree.nodes.AddNew();
    if (!node) return r.Fail("out of memory for %u nodes", count);
    f32 corner[3], size[3];
    // The record where it lies when it is all at hand, else field by field
    // (a short file then fails at the field it cuts).
    if (const u8* record = r.InPlace(recordBytes)) {
      node->first = ReadLE16(record);
      node->count = ReadLE16(record + 2);
      node->child[0] = ReadLE16(record + 4);
      node->child[1] = ReadLE16(record + 6);
      for (int k = 0; k < 3; ++k) {
        corner[k] = SceneReader::FloatAt(record + 8 + skipped + 4 * k);
        size[k] = SceneReader::FloatAt(record + 20 + skipped + 4 * k);
      }
    } else {
      node->first = r.Read16();
      node->count = r.Read16();
      node->child[0] = r.Read16();
      node->child[1] = r.Read16();
      if (skipped) r.Skip(skipped);
      r.ReadFloats(corner, 3);
      r.ReadFloats(size, 3);
    }
    for (int k = 0; k < 3; ++k) {
      node->box[k] = corner[k] + size[k] * 0.5f;
      node->box[3 + k] = size[k] * 0.5f;
    }
  }
  if (!r.Ok()) return false;
  for (u32 i = 0; i < count; ++i) {
    const node_t& node = tree.nodes[static_cast<s32>(i)];
    if (static_cast<u32>(node.first) + node.count > items)
      return r.Fail("%snode %u: %s %u + %u pass the %u of its tree", at.text, i, what, node.first, node.count,
                    items);
    for (u16 c : node.child)
      if (c != PARTITION_NO_CHILD && c >= count)
        return r.Fail("%snode %u: child %u outside the %u nodes", at.text, i, c, count);
  }
  std::vector<bool> reached(count, false);
  std::vector<u32> pending(1, 0);
  reached[0] = true;
  while (!pending.empty()) {
    const u32 i = pending.back();
    pending.pop_back();
    for (u16 c : tree.nodes[static_cast<s32>(i)].child) {
      if (c == PARTITION_NO_CHILD) continue;
      if (reached[c]) return r.Fail("%snode %u: child %u is reached a second time from node 0", at.text, i, c);
      reached[c] = true;
      pending.push_back(c);
    }
  }
  for (u32 i = 0; i < count; ++i)
    if (!reached[i]) return r.Fail("%snode %u is not reached from node 0", at.text, i);
  return true;
}

// A type 0 body into tree: the file's own tree (top) or an octant's.
bool ReadTreeBody(SceneReader& r, RPartitionTree& tree, bool top, const Place& at) {
  const u16 version = r.GetVersion();
  const u32 primitiveCount = r.Read32();
  const u32 materialCount = r.Read32();
  if (!r.Ok()) return false;
  const u64 least = static_cast<u64>(primitiveCount) * SceneReader::LeastPrimitiveBytes(version, true) +
                    static_cast<u64>(materialCount) * SceneReader::LeastMaterialBytes(version) + 4;
  if (least > r.Remaining())
    return r.Fail("%s%u primitives and %u materials cannot fit the %u bytes left", at.text, primitiveCount,
                  materialCount, r.Remaining());

  // The primitives point into the materials: that array never moves once
  // filled.
  if (materialCount && !tree.materials.Realloc(static_cast<s32>(materialCount)))
    return r.Fail("out of memory for %u materials", materialCount);
  for (u32 i = 0; i < materialCount; ++i) {
    RMaterial* material = tree.materials.AddNew();
    if (!material) return r.Fail("out of memory for %u materials", materialCount);
    if (!material->Load(r)) return r.Fail("%smaterial %u", at.text, i);
  }

  if (primitiveCount && !tree.primitives.Realloc(static_cast<s32>(primitiveCount)))
    return r.Fail("out of memory for %u primitives", primitiveCount);
  for (u32 i = 0; i < primitiveCount; ++i) {
    Primitive* primitive = tree.primitives.AddNew();
    if (!primitive) return r.Fail("out of memory for %u primitives", primitiveCount);
    // Outside a scene the reader leaves the record's material index in the
    // pointer field.
    if (!primitive->Load(r, nullptr)) return r.Fail("%sprimitive %u", at.text, i);
    const uintptr_t index = reinterpret_cast<uintptr_t>(primitive->material);
    primitive->material = nullptr;
    if (index >= materialCount)
      return r.Fail("%sprimitive %u: material index %u is not below the %u materials", at.text, i,
                    static_cast<u32>(index), materialCount);
    primitive->material = &tree.materials[static_cast<s32>(index)];
    if (top)
      primitive->format |= PARTITION_PRIMITIVE_BITS;
    else
      primitive->Prepare(primitive->priority, version, false);
  }

  const u32 nodeCount = r.Read32();
  if (!ReadNodes(r, tree, nodeCount, top ? kTopNodeBytes : kOctantNodeBytes, primitiveCount, "primitives", at))
    return false;
  if (top)
    for (Primitive& primitive : tree.primitives) primitive.Prepare(primitive.priority, version, false);
  return true;
}

bool ReadOctreeBody(SceneReader& r, RPartitionOctree& octree) {
  const u16 octantCount = r.Read16();
  if (!r.Ok()) return false;
  if (static_cast<u64>(octantCount) * kOctantLeastBytes + 2 > r.Remaining())
    return r.Fail("%u octants cannot fit the %u bytes left", octantCount, r.Remaining());
  if (octantCount && !octree.octants.Realloc(octantCount)) return r.Fail("out of memory for %u octants", octantCount);
  for (u16 i = 0; i < octantCount; ++i) {
    Octant* octant = octree.octants.AddNew();  // tree null until made
    if (!octant) return r.Fail("out of memory for %u octants", octantCount);
    r.ReadFloats(octant->position, 3);
    if (!r.Ok()) return false;
    octant->tree = new (std::nothrow) RPartitionTree();
    if (!octant->tree) return r.Fail("out of memory for octant %u", i);
    // Drawn under the octant's translation: each leaf keeps its matrix.
    octant->tree->perLeafMatrix = 1;
    if (!ReadTreeBody(r, *octant->tree, false, Place(i))) return false;
  }
  const u16 nodeCount = r.Read16();
  return ReadNodes(r, octree, nodeCount, kOctantNodeBytes, octantCount, "octants", Place(-1));
}

// bytes (may be null): the file's bytes the reader carves its blocks from,
// handed to the partition made before anything is carved.
RPartitionTree* Read(SceneReader& r, std::unique_ptr<u8[]> bytes) {
  char signature[4];
  if (!r.ReadBytes(signature, 4)) return nullptr;
  if (std::memcmp(signature, "Vtsk", 4) != 0) {
    r.Fail("not a partition file (no \"Vtsk\" signature)");
    return nullptr;
  }
  const u16 version = r.Read16();
  const u16 type = r.Read16();
  if (!r.Ok()) return nullptr;
  r.SetVersion(version > SCENE_VERSION_LATEST ? static_cast<u16>(SCENE_VERSION_LATEST) : version);
  if (type == PARTITION_TREE_PRIMITIVES) {
    std::unique_ptr<RPartitionTree> tree(new (std::nothrow) RPartitionTree());
    if (!tree) return r.Fail("out of memory"), nullptr;
    tree->fileBytes = std::move(bytes);
    return ReadTreeBody(r, *tree, true, Place(-1)) ? tree.release() : nullptr;
  }
  if (type == PARTITION_TREE_OCTANTS) {
    std::unique_ptr<RPartitionOctree> octree(new (std::nothrow) RPartitionOctree());
    if (!octree) return r.Fail("out of memory"), nullptr;
    octree->fileBytes = std::move(bytes);
    return ReadOctreeBody(r, *octree) ? octree.release() : nullptr;
  }
  r.Fail("partition type %u is not known (0 primitive tree, 1 octant tree)", type);
  return nullptr;
}

// The whole input read into one block of its own the partition keeps (a
// disk file in a few large reads, bytes in memory copied), in pieces of at
// least pieceBytes (0: the reader's choice) as the parse reaches them, and
// parsed there: the primitives' blocks are carved from it.
RPartitionTree* ReadKept(RFileMEM& file, const char* name, u32 pieceBytes) {
  const u32 size = file.Length();
  std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[size ? size : 1]);
  if (!bytes) {
    LogError(LOG_ENGINE, "%s: out of memory for the %u bytes of the file", name, size);
    return nullptr;
  }
  SceneReader reader(file, name, bytes.get(), size, pieceBytes);
  return Read(reader, std::move(bytes));
}

}  // namespace

RPartitionTree* PartitionLoader(const char* fileName) {
  if (!fileName) {
    LogError(LOG_ENGINE, "(null): no partition file name");
    return nullptr;
  }
  RFileMEM file;
  // A disk file in a few large reads, an archive entry in one copy.
  if (file.Open(fileName, RFILE_READ | RFILE_UNBUFFERED) < 0) {
    LogError(LOG_ENGINE, "%s: cannot open the partition file", fileName);
    return nullptr;
  }
  RPartitionTree* tree = ReadKept(file, fileName, 0);
  file.Close();
  return tree;
}

RPartitionTree* PartitionLoadMemory(const void* data, u32 size, const char* fileName, u32 windowBytes,
                                    u32 pieceBytes) {
  const char* name = fileName ? fileName : "(partition)";
  RFileMEM file;
  static const u8 kNothing = 0;
  if (file.OpenMemory(data ? data : &kNothing, data ? size : 0) < 0) {
    LogError(LOG_ENGINE, "%s: cannot read the partition", name);
    return nullptr;
  }
  // Kept: copied once into the partition's own bytes, as a file is read.
  // Through a window: each block a copy of its own.
  if (windowBytes == 0) {
    RPartitionTree* tree = ReadKept(file, name, pieceBytes);
    file.Close();
    return tree;
  }
  SceneReader reader(file, name, windowBytes);
  RPartitionTree* tree = Read(reader, nullptr);
  file.Close();
  return tree;
}

/*
 * Turns a scene description into a spatial partition and then into file bytes. BuildPartition
 * moves each primitive of every mesh to world space and can split float triangle lists. It then
 * builds either one median-split box tree over all primitives (type 0), or a grid of cubes (type
 * 1) where each cube has its own materials and tree, plus one more tree over the cubes.
 * ApplyPartitionOverride edits the finished PartitionDesc from text statements. WritePartition
 * serializes it little-endian, writing any override count that is not negative in place of the
 * real array size. WritePartitionFile hands those bytes to AtomicFile.
 */
#include "tools/lib/PartitionWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "engine/core/AtomicFile.h"
#include "engine/render/Primitive.h"
#include "engine/render/VertexDraw.h"

namespace {

// ---------------------------------------------------------------------------
// Geometry of the described primitives

u32 FormatOf(const ScenePrimitiveDesc& p) { return GetDrawFormat(p.type & ~0x40u); }

// True when every vertex ends in three f32 positions (the layouts the
// writer's vertex statements make).
bool FloatPositions(const ScenePrimitiveDesc& p) {
  const u32 f = FormatOf(p);
  if (!(f & RVF_FLOAT) || (f & (RVF_SHORT | RVF_BLOCK8 | RVF_TBN | RVF_INDEXED | RVF_ISHADOW | RVF_IPHY | RVF_LINES |
                                RVF_TYPE19)))
    return false;
  // The expected stride is 12 bytes of position plus 4 for each of texcoord, colour and normal;
  // for example texcoord and normal give 20. A primitive whose stride differs counts as not float,
  // and ForEachPosition relies on this test before it reads the last 12 bytes of each vertex.
  u32 stride = 12;
  if (f & RVF_TEXCOORD) stride += 4;
  if (f & RVF_COLOUR) stride += 4;
  if (f & RVF_NORMAL) stride += 4;
  return p.stride == stride;
}

// Calls fn(position) for every vertex position of a float primitive.
template <class F>
void ForEachPosition(ScenePrimitiveDesc& p, F fn) {
  const u32 stride = p.stride;
  // WalkBlocks hands over each block with its vertex count. Each position is copied out of the
  // last 12 bytes of its vertex, passed to fn, and copied back, so fn can change it in place.
  Primitive::WalkBlocks(p.vertexBytes.data(), static_cast<u32>(p.vertexBytes.size()), 0, stride,
                        [&](const u8* block, u32 n) {
                          u8* b = const_cast<u8*>(block);
                          for (u32 i = 0; i < n; ++i) {
                            f32 v[3];
                            // memcpy is used rather than a pointer cast because the vertex bytes
                            // are a u8 buffer with no f32 alignment.
                            std::memcpy(v, b + i * stride + stride - 12, 12);
                            fn(v);
                            std::memcpy(b + i * stride + stride - 12, v, 12);
                          }
                          return true;
                        });
}

// Starts inverted (lo +infinity, hi -infinity) so the first Add sets both bounds; Empty stays true
// until then.
struct Box {
  f32 lo[3] = {INFINITY, INFINITY, INFINITY};
  f32 hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  void Add(const f32 v[3]) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  void Add(const Box& b) {
    Add(b.lo);
    Add(b.hi);
  }
  bool Empty() const { return !(lo[0] <= hi[0]); }
  f32 Centre(int k) const { return (lo[k] + hi[k]) * 0.5f; }
};

// For float primitives the box spans every vertex. Otherwise, or when there are no vertices, it is
// the single point p.centre, so a returned box is never empty.
Box BoundsOf(const ScenePrimitiveDesc& p) {
  Box b;
  if (FloatPositions(p)) ForEachPosition(const_cast<ScenePrimitiveDesc&>(p), [&](f32* v) { b.Add(v); });
  if (b.Empty()) b.Add(p.centre);
  return b;
}

// Vertices move only for float layouts, but the centre always moves. Callers that need the
// vertices moved check FloatPositions first.
void Move(ScenePrimitiveDesc& p, const f32 by[3]) {
  if (FloatPositions(p))
    ForEachPosition(p, [&](f32* v) {
      for (int k = 0; k < 3; ++k) v[k] += by[k];
    });
  for (int k = 0; k < 3; ++k) p.centre[k] += by[k];
}

// The centre is the midpoint of the bounds; for example x running from -2 to 6 gives 2.
void SetCentre(ScenePrimitiveDesc& p) {
  const Box b = BoundsOf(p);
  for (int k = 0; k < 3; ++k) p.centre[k] = b.Centre(k);
}

// Cuts a float triangle list into pieces of at most `most` triangles, each
// piece a median split of the triangles' centres.
void SplitTriangles(const ScenePrimitiveDesc& p, u32 most, std::vector<ScenePrimitiveDesc>& out) {
  const u32 f = FormatOf(p);
  // Strips and non-float layouts are passed through whole.
  if (!FloatPositions(p) || (f & RVF_STRIP)) {
    out.push_back(p);
    return;
  }
  const u32 stride = p.stride;
  struct Tri {
    const u8* v;
    f32 c[3];
  };
  std::vector<Tri> tris;
  Primitive::WalkBlocks(p.vertexBytes.data(), static_cast<u32>(p.vertexBytes.size()), 0, stride,
                        [&](const u8* block, u32 n) {
                          // Triangles are taken three vertices at a time within each block.
                          // Vertices left at a block's end belong to no Tri.
                          for (u32 k = 0; k + 3 <= n; k += 3) {
                            // The Tri keeps a pointer into p's vertex bytes, used later to copy
                            // the triangle out. Its centre is the mean of its three positions.
                            Tri t{block + k * stride, {0, 0, 0}};
                            for (u32 j = 0; j < 3; ++j) {
                              f32 v[3];
                              std::memcpy(v, t.v + j * stride + stride - 12, 12);
                              for (int a = 0; a < 3; ++a) t.c[a] += v[a] / 3.0f;
                            }
                            tris.push_back(t);
                          }
                          return true;
                        });
  // Nothing needs cutting, so the original primitive is kept as it is.
  if (tris.size() <= most) {
    out.push_back(p);
    return;
  }
  // An explicit stack of index ranges replaces recursion. For example, 10 triangles with most 4
  // give [0,5) and [5,10), then [0,2), [2,5), [5,7) and [7,10): pieces of 2, 3, 2 and 3.
  std::vector<std::pair<size_t, size_t>> pending{{0, tris.size()}};
  std::vector<std::pair<size_t, size_t>> pieces;
  while (!pending.empty()) {
    const auto range = pending.back();
    pending.pop_back();
    if (range.second - range.first <= most) {
      pieces.push_back(range);
      continue;
    }
    Box b;
    for (size_t i = range.first; i < range.second; ++i) b.Add(tris[i].c);
    // The split axis is the longest extent of the centres' box; ties keep the lower axis.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis]) axis = k;
    const size_t mid = (range.first + range.second) / 2;
    // nth_element puts the median triangle at mid and the smaller centres on that axis before it,
    // which is all a split needs.
    std::nth_element(tris.begin() + static_cast<std::ptrdiff_t>(range.first),
                     tris.begin() + static_cast<std::ptrdiff_t>(mid),
                     tris.begin() + static_cast<std::ptrdiff_t>(range.second),
                     [axis](const Tri& x, const Tri& y) { return x.c[axis] < y.c[axis]; });
    pending.push_back({mid, range.second});
    pending.push_back({range.first, mid});
  }
  // Sorting by start index makes the pieces follow the partitioned triangle order.
  std::sort(pieces.begin(), pieces.end());
  for (const auto& range : pieces) {
    // Each piece copies everything of p, then rebuilds its vertex bytes, vertex count and centre.
    ScenePrimitiveDesc piece = p;
    // Counts are cast to u16 because SceneVertexBlock and vertexCount take them that way.
    const u32 count = static_cast<u32>(range.second - range.first) * 3;
    std::vector<u8> vertices;
    for (size_t i = range.first; i < range.second; ++i) vertices.insert(vertices.end(), tris[i].v, tris[i].v + 3 * stride);
    piece.vertexBytes = SceneVertexBlock(vertices.data(), static_cast<u16>(count), static_cast<u16>(stride));
    piece.vertexCount = static_cast<u16>(count);
    SetCentre(piece);
    out.push_back(std::move(piece));
  }
}

// ---------------------------------------------------------------------------
// Trees

struct Item {
  Box box;
  u32 index;  // into the caller's list
};

// An empty box is written as zero corner and zero size instead of infinities.
void NodeBox(PartitionNodeDesc& node, const Box& b) {
  for (int k = 0; k < 3; ++k) {
    node.corner[k] = b.Empty() ? 0.0f : b.lo[k];
    node.size[k] = b.Empty() ? 0.0f : b.hi[k] - b.lo[k];
  }
}

// Builds the node for items[first, last) (reordered in place) and its
// subtree; boxes moved by offset. Returns the node's index.
u16 BuildNode(std::vector<Item>& items, size_t first, size_t last, u32 leafSize, const f32 offset[3],
              std::vector<PartitionNodeDesc>& nodes) {
  // The slot is reserved before recursing, so a parent's index precedes its children's and the
  // root is 0. The node is stored at the end because the recursive calls grow nodes, which can
  // invalidate references into it.
  const u16 index = static_cast<u16>(nodes.size());
  nodes.emplace_back();
  Box b;
  for (size_t i = first; i < last; ++i) b.Add(items[i].box);
  // Item boxes are in primitive space. The offset moves them to world space: the octant position
  // for an octant's tree, zero otherwise.
  if (!b.Empty())
    for (int k = 0; k < 3; ++k) {
      b.lo[k] += offset[k];
      b.hi[k] += offset[k];
    }
  PartitionNodeDesc node;
  NodeBox(node, b);
  // first and count index the reordered items. Inner nodes also carry them, since a subtree's
  // items are always one contiguous range.
  node.first = static_cast<u16>(first);
  node.count = static_cast<u16>(last - first);
  // Ranges at or under leafSize become leaves and keep the default children of 0xFFFF.
  if (last - first > leafSize) {
    Box centres;
    for (size_t i = first; i < last; ++i) {
      const f32 c[3] = {items[i].box.Centre(0), items[i].box.Centre(1), items[i].box.Centre(2)};
      centres.Add(c);
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis]) axis = k;
    // Example: first 0 and last 5 give mid 2, so 2 items go left and 3 go right.
    const size_t mid = (first + last) / 2;
    std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(mid),
                     items.begin() + static_cast<std::ptrdiff_t>(last), [axis](const Item& x, const Item& y) {
                       // The index tie-break makes the split the same from run to run when centres
                       // are equal.
                       return x.box.Centre(axis) < y.box.Centre(axis) ||
                              (x.box.Centre(axis) == y.box.Centre(axis) && x.index < y.index);
                     });
    node.child[0] = BuildNode(items, first, mid, leafSize, offset, nodes);
    node.child[1] = BuildNode(items, mid, last, leafSize, offset, nodes);
  }
  nodes[index] = node;
  return index;
}

// The tree over prims (reordered to the leaves' order); node boxes moved by
// offset.
void BuildTree(std::vector<ScenePrimitiveDesc>& prims, u32 leafSize, const f32 offset[3], PartitionTreeDesc& tree) {
  tree.nodes.clear();
  // With no primitives the tree has no nodes.
  if (prims.empty()) return;
  std::vector<Item> items;
  // Each Item records its primitive's position, so once BuildNode has permuted the items the
  // primitives can be put in leaf order. That way node first/count address tree.primitives
  // directly.
  for (size_t i = 0; i < prims.size(); ++i) items.push_back({BoundsOf(prims[i]), static_cast<u32>(i)});
  BuildNode(items, 0, items.size(), leafSize, offset, tree.nodes);
  std::vector<ScenePrimitiveDesc> ordered;
  ordered.reserve(prims.size());
  for (const Item& it : items) ordered.push_back(std::move(prims[it.index]));
  tree.primitives = std::move(ordered);
}

// The node's world offset through its parents; false for a rotated or
// scaled node on the way.
bool NodeOffset(const SceneDesc& scene, u32 node, f32 out[3], std::string& error) {
  // The walk sums positions up to the root and discards the caller's starting value. The step
  // bound ends it on cyclic parent links, and an out-of-range index ends it too. Example: node at
  // (1,0,0) with a parent at (0,2,0) gives (1,2,0).
  out[0] = out[1] = out[2] = 0;
  for (size_t steps = 0; node < scene.nodes.size() && steps <= scene.nodes.size(); ++steps) {
    const SceneNodeDesc& n = scene.nodes[node];
    for (int k = 0; k < 3; ++k)
      if (n.rotation[k] != 0.0f || n.scale[k] != 1.0f) {
        error = "node " + std::to_string(node) + " is rotated or scaled: partitions take positions only";
        return false;
      }
    for (int k = 0; k < 3; ++k) out[k] += n.position[k];
    if (n.parent < 0) break;
    node = static_cast<u32>(n.parent);
  }
  return true;
}

}  // namespace

bool BuildPartition(const SceneDesc& scene, const PartitionBuildOptions& options, PartitionDesc& out,
                    std::string& error) {
  out = PartitionDesc();
  out.version = scene.version;
  // A leafSize of 0 is treated as 1. With 0, a one-item range would split into an empty half and
  // itself again without end.
  const u32 leafSize = options.leafSize ? options.leafSize : 1;
  std::vector<ScenePrimitiveDesc> prims;
  for (size_t mi = 0; mi < scene.meshes.size(); ++mi) {
    const SceneMeshDesc& mesh = scene.meshes[mi];
    f32 offset[3] = {mesh.position[0], mesh.position[1], mesh.position[2]};
    // In a scene with nodes, the node chain's offset replaces the mesh's own position.
    if (!scene.nodes.empty() && !NodeOffset(scene, mesh.node, offset, error)) return false;
    for (const ScenePrimitiveDesc& source : mesh.primitives) {
      ScenePrimitiveDesc p = source;
      p.indices.clear();
      // Only a nonzero offset needs moving, so non-float primitives are accepted only where the
      // offset is zero.
      if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0) {
        if (!FloatPositions(p)) {
          error = "mesh " + std::to_string(mi) + ": a primitive of type " + std::to_string(p.type) +
                  " cannot be moved to its world position";
          return false;
        }
        Move(p, offset);
      }
      // Depth sorting takes the centre: the middle of the vertices' bounds.
      if (FloatPositions(p)) SetCentre(p);
      if (options.triangles)
        SplitTriangles(p, options.triangles, prims);
      else
        prims.push_back(std::move(p));
    }
  }
  // The check runs after splitting, so every piece is checked with the material it inherited.
  for (const ScenePrimitiveDesc& p : prims)
    if (p.material >= scene.materials.size()) {
      error = "a primitive names material " + std::to_string(p.material) + " of " +
              std::to_string(scene.materials.size());
      return false;
    }
  // Node first and count are u16, so larger lists could not be addressed.
  if (prims.size() > 0xFFFF) {
    error = std::to_string(prims.size()) + " primitives: a tree addresses at most 65535";
    return false;
  }

  const f32 zero[3] = {0, 0, 0};
  // Type 0 keeps all scene materials and uses a zero offset, because the primitives are already in
  // world space.
  if (options.octantSize <= 0) {
    out.type = 0;
    out.tree.materials = scene.materials;
    BuildTree(prims, leafSize, zero, out.tree);
    return true;
  }

  out.type = 1;
  const f32 size = options.octantSize;
  std::map<std::tuple<long, long, long>, std::vector<ScenePrimitiveDesc>> cells;
  for (ScenePrimitiveDesc& p : prims) {
    const Box b = BoundsOf(p);
    // Example: with size 10, a centre x of -3 gives cell -1 (octant at -10), and x of 25 gives
    // cell 2 (octant at 20). std::map keeps the cells ordered by key.
    const std::tuple<long, long, long> key{static_cast<long>(std::floor(b.Centre(0) / size)),
                                           static_cast<long>(std::floor(b.Centre(1) / size)),
                                           static_cast<long>(std::floor(b.Centre(2) / size))};
    cells[key].push_back(std::move(p));
  }
  // The octant count is written as a u16.
  if (cells.size() > 0xFFFF) {
    error = std::to_string(cells.size()) + " octants: an octant tree holds at most 65535";
    return false;
  }
  std::vector<Item> items;
  for (auto& cell : cells) {
    PartitionOctantDesc octant;
    octant.position[0] = static_cast<f32>(std::get<0>(cell.first)) * size;
    octant.position[1] = static_cast<f32>(std::get<1>(cell.first)) * size;
    octant.position[2] = static_cast<f32>(std::get<2>(cell.first)) * size;
    // Subtracting the position makes the primitives relative to the octant's lowest corner. The
    // world box is gathered before moving, so the octant-level tree keeps world bounds.
    const f32 back[3] = {-octant.position[0], -octant.position[1], -octant.position[2]};
    Box world;
    for (ScenePrimitiveDesc& p : cell.second) {
      world.Add(BoundsOf(p));
      if (!FloatPositions(p)) {
        error = "a primitive of type " + std::to_string(p.type) + " cannot be moved into an octant";
        return false;
      }
      Move(p, back);
    }
    // Each octant's tree holds the materials its primitives use, in the
    // scene's order.
    std::map<u32, u32> used;
    // std::map orders the used indices ascending, so the new indices follow scene order. For
    // example, used materials {7,2} become 2 to 0 and 7 to 1.
    for (const ScenePrimitiveDesc& p : cell.second) used[p.material] = 0;
    for (auto& m : used) {
      m.second = static_cast<u32>(octant.tree.materials.size());
      octant.tree.materials.push_back(scene.materials[m.first]);
    }
    for (ScenePrimitiveDesc& p : cell.second) p.material = used[p.material];
    // Boxes come from the moved primitives and are shifted back by the octant position, so this
    // tree's node boxes end up in world space.
    BuildTree(cell.second, leafSize, octant.position, octant.tree);
    items.push_back({world, static_cast<u32>(out.octants.size())});
    out.octants.push_back(std::move(octant));
  }
  if (!items.empty()) {
    // The tree over octants uses their world boxes with a zero offset; the octants are then
    // reordered to match its leaves.
    BuildNode(items, 0, items.size(), leafSize, zero, out.octreeNodes);
    std::vector<PartitionOctantDesc> ordered;
    for (const Item& it : items) ordered.push_back(std::move(out.octants[it.index]));
    out.octants = std::move(ordered);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Overrides

bool ApplyPartitionOverride(const std::string& statement, PartitionDesc& desc, std::string& error) {
  std::istringstream in(statement);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  // strtoll with base 0 accepts 0x and leading-zero octal forms. Trailing characters, or an index
  // past the last word, fail.
  auto number = [&](size_t i, s64& v) {
    if (i >= w.size()) return false;
    char* end = nullptr;
    v = std::strtoll(w[i].c_str(), &end, 0);
    return !w[i].empty() && end && *end == 0;
  };
  auto fail = [&](const std::string& why) {
    error = why + ": " + statement;
    return false;
  };
  if (w.empty()) return fail("empty override");
  s64 v = 0;
  size_t at = 0;
  // Without an "octant K" prefix, a type 1 description has no default tree; unprefixed statements
  // can then reach only the octant-level nodes.
  PartitionTreeDesc* tree = desc.type == 1 ? nullptr : &desc.tree;
  bool octree = false;
  if (w[0] == "octant") {
    s64 k;
    if (!number(1, k) || k < 0 || static_cast<size_t>(k) >= desc.octants.size()) return fail("no such octant");
    tree = &desc.octants[static_cast<size_t>(k)].tree;
    at = 2;
  } else if (w[0] == "octree") {
    octree = true;
    tree = nullptr;
    at = 1;
  }
  if (at >= w.size()) return fail("incomplete override");
  const std::string& what = w[at];
  // Header fields can be set only by unprefixed statements.
  if (at == 0 && (what == "version" || what == "type" || what == "truncate" || what == "octants")) {
    if (!number(1, v) || v < 0) return fail("a number expected");
    if (what == "version") desc.headerVersion = v;
    if (what == "type") desc.type = static_cast<u32>(v);
    if (what == "truncate") desc.truncate = v;
    if (what == "octants") desc.octantCount = v;
    return true;
  }
  if (at == 0 && what == "signature") {
    if (w.size() < 2) return fail("a signature expected");
    desc.signature = w[1];
    return true;
  }
  if (what == "primitives" || what == "materials" || what == "nodes") {
    if (!number(at + 1, v) || v < 0) return fail("a number expected");
    // "nodes" on a type 1 description without a tree sets the octant-level node count.
    if (octree || (!tree && what == "nodes")) {
      if (what != "nodes") return fail("the octant tree has no " + what);
      desc.octreeNodeCount = v;
      return true;
    }
    if (!tree) return fail("name an octant");
    (what == "primitives" ? tree->primitiveCount : what == "materials" ? tree->materialCount : tree->nodeCount) = v;
    return true;
  }
  if (what == "node") {
    s64 i;
    std::vector<PartitionNodeDesc>& nodes = octree || !tree ? desc.octreeNodes : tree->nodes;
    if (!number(at + 1, i) || i < 0 || static_cast<size_t>(i) >= nodes.size()) return fail("no such node");
    // The at + 2 test makes sure the field word exists before it is read.
    if (at + 2 >= w.size() || !number(at + 3, v) || v < 0 || v > 0xFFFF) return fail("FIELD VALUE(0..65535) expected");
    PartitionNodeDesc& n = nodes[static_cast<size_t>(i)];
    const std::string& field = w[at + 2];
    if (field == "first") n.first = static_cast<u16>(v);
    else if (field == "count") n.count = static_cast<u16>(v);
    else if (field == "child0") n.child[0] = static_cast<u16>(v);
    else if (field == "child1") n.child[1] = static_cast<u16>(v);
    else return fail("unknown node field " + field);
    return true;
  }
  if (what == "primitive") {
    s64 i;
    if (!tree) return fail("name an octant");
    if (!number(at + 1, i) || i < 0 || static_cast<size_t>(i) >= tree->primitives.size()) return fail("no such primitive");
    // The material is range-checked against u32 only, not against the tree's material list.
    if (at + 2 >= w.size() || w[at + 2] != "material" || !number(at + 3, v) || v < 0 || v > 0xFFFFFFFFll)
      return fail("material INDEX expected");
    tree->primitives[static_cast<size_t>(i)].material = static_cast<u32>(v);
    return true;
  }
  return fail("unknown override");
}

// ---------------------------------------------------------------------------
// Bytes

namespace {

// Writes the low byte first and keeps only the low 16 bits.
void U16(std::vector<u8>& o, u32 v) {
  o.push_back(static_cast<u8>(v));
  o.push_back(static_cast<u8>(v >> 8));
}
void U32(std::vector<u8>& o, u32 v) {
  U16(o, v);
  U16(o, v >> 16);
}
// Writes the float's raw bit pattern as a little-endian u32.
void F32(std::vector<u8>& o, f32 f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  U32(o, v);
}

// Each node is four u16s, then 16 zero bytes when withUnread, then six floats: 32 or 48 bytes.
// Only the type 0 top tree is written with the padding.
void WriteNodes(std::vector<u8>& o, const std::vector<PartitionNodeDesc>& nodes, bool withUnread) {
  for (const PartitionNodeDesc& n : nodes) {
    U16(o, n.first);
    U16(o, n.count);
    U16(o, n.child[0]);
    U16(o, n.child[1]);
    if (withUnread) o.insert(o.end(), 16, 0);
    for (f32 c : n.corner) F32(o, c);
    for (f32 s : n.size) F32(o, s);
  }
}

// A negative override means the real size. For example, -1 with 5 elements writes 5, and 7 writes
// 7.
u32 CountOf(s64 override, size_t size) { return static_cast<u32>(override >= 0 ? override : static_cast<s64>(size)); }

// Each count comes right before its array, so an overridden count can disagree with the number of
// records that follow.
void WriteTree(std::vector<u8>& o, const PartitionTreeDesc& t, u32 version, bool top) {
  U32(o, CountOf(t.primitiveCount, t.primitives.size()));
  U32(o, CountOf(t.materialCount, t.materials.size()));
  for (const SceneMaterialDesc& m : t.materials) AppendSceneMaterial(o, m, version);
  // Primitives are appended with a default mesh description.
  const SceneMeshDesc none;
  for (const ScenePrimitiveDesc& p : t.primitives) AppendScenePrimitive(o, p, none, version);
  U32(o, CountOf(t.nodeCount, t.nodes.size()));
  WriteNodes(o, t.nodes, top);
}

}  // namespace

std::vector<u8> WritePartition(const PartitionDesc& d) {
  std::vector<u8> o;
  // The signature's first four characters are written; shorter ones are padded with zero bytes.
  for (size_t i = 0; i < 4; ++i) o.push_back(i < d.signature.size() ? static_cast<u8>(d.signature[i]) : 0);
  U16(o, static_cast<u32>(d.headerVersion >= 0 ? d.headerVersion : d.version));
  U16(o, d.type);
  // Only type 1 writes the octant body; any other type value writes a single tree.
  if (d.type == 1) {
    U16(o, CountOf(d.octantCount, d.octants.size()));
    for (const PartitionOctantDesc& oc : d.octants) {
      for (f32 c : oc.position) F32(o, c);
      WriteTree(o, oc.tree, d.version, false);
    }
    U16(o, CountOf(d.octreeNodeCount, d.octreeNodes.size()));
    WriteNodes(o, d.octreeNodes, false);
  } else {
    WriteTree(o, d.tree, d.version, true);
  }
  // Truncation can only shorten the file, never lengthen it.
  if (d.truncate >= 0 && static_cast<size_t>(d.truncate) < o.size()) o.resize(static_cast<size_t>(d.truncate));
  return o;
}

bool WritePartitionFile(const PartitionDesc& desc, const char* path, std::string* error) {
  const std::vector<u8> bytes = WritePartition(desc);
  return AtomicFile::WriteFile(path, bytes.data(), bytes.size(), error);
}

#pragma once
// Primitives: one drawable batch of a mesh. One material, one draw type (and
// with it the vertex format word and layout), and the vertex data in that
// layout, grouped in blocks {u16 n; u16 0; n vertices} ended by n = 0, each
// block one triangle strip or one triangle list. Indexed formats keep one
// vertex block and address it through index blocks {u16 n; u16 0; n x u16}.
// Skinned meshes keep one u16 per vertex in the index data instead: the slot
// of the skinning buffer that supplies the vertex. Shadow-volume data holds
// {u32 n; n records of 60 bytes; u32 0}.
//
// Vertex layout, each field only when its bit is set: T (2 x s16, 1024 = one
// texture size), C (u32, R in the low byte), N (3 x s8, 127 = unit, one pad
// byte), P (3 x f32, or 3 x s16 followed by 2 pad bytes when C or N is set).
// The position therefore ends the vertex.
#include <cstddef>

#include "engine/core/Types.h"
#include "engine/render/VertexDraw.h"

struct RMatrix;
struct RVector;
class RMaterial;
class RMesh;
class SceneReader;

// Format word bits of a primitive: the draw code's bits under the names the
// mesh code uses, and the one bit the scene reader adds.
enum : u32 {
  PRIM_FLOAT = RVF_FLOAT,
  PRIM_NORMAL = RVF_NORMAL,
  PRIM_TBN = RVF_TBN,
  PRIM_COLOUR = RVF_COLOUR,
  PRIM_TEXCOORD = RVF_TEXCOORD,
  PRIM_INDEXED = RVF_INDEXED,
  PRIM_SHORT = RVF_SHORT,
  PRIM_SHADOW = RVF_ISHADOW,
  PRIM_PHYSICS = RVF_IPHY,
  PRIM_STRIP = RVF_STRIP,
  PRIM_LINES = RVF_LINES,
  PRIM_TYPE_HIGH = 0x80000000  // the file's type byte had bit 0x40
};

// Bits of Primitive::borrowed: the vertex or index data is not the
// primitive's own malloc'ed block but lies inside a block its owner holds
// (a partition keeps its file's bytes and its primitives' data in them).
enum : u8 { PRIM_BORROWS_VERTICES = 1, PRIM_BORROWS_INDICES = 2 };

enum : u32 {
  SHADOW_RECORD_SIZE = 60,  // 3 corners (9 f32), plane (4 f32), 4 x u16
  VERTEX_BLOCK_HEADER = 4
};

class Primitive {
 public:
  u32 format;
  f32 texSpeed;     // texture animation speed factor
  u8* vertices;     // owned, malloc'ed (or borrowed, see below)
  u8 stride;        // bytes per vertex, as given by the file
  u8 priority;      // the owning mesh's priority, stored by Prepare
  u8 type;          // draw type 0..59
  u8 borrowed;      // PRIM_BORROWS_*: data lying in its owner's file bytes, not freed here
  u16 vertexCount;  // over all blocks
  u8* indices;      // owned, malloc'ed (or borrowed): skin slots or index blocks, null for none
  u32 vertexBytes;  // size of the vertex data
  RMaterial* material;  // element of the owning scene's material array
  f32 centre[3];
  u32 indexBytes;   // size of the index data (0 without)

  Primitive();
  ~Primitive();
  Primitive(const Primitive&) = delete;
  Primitive& operator=(const Primitive&) = delete;

  // One primitive record of a scene or partition file (scene file reader).
  bool Load(SceneReader& reader, RMesh* mesh);
  // After loading: stores the priority, counts null triangles (load
  // statistics) and the draw type, turns 16-bit texture coordinates from
  // 1/16 texel into 1/1024 of the material's texture. countNulls false
  // leaves the null triangles to an earlier CountNullStats (the scene reader
  // counts them while the vertex data is still in the cache).
  void Prepare(u8 priority, s32 version, bool countNulls = true);
  // Adds the null triangles of the drawn vertex data to the load statistics.
  void CountNullStats() const;
  // Borrowed vertex and index data copied into blocks of the primitive's
  // own, so that it no longer depends on its owner's bytes. False (nothing
  // changed for that block) when memory runs out.
  bool OwnBlocks();
  // Deep copy of source; the material moves by materialOffset elements.
  // False (with this one left empty) when memory runs out.
  bool Clone(const Primitive& source, ptrdiff_t materialOffset);
  // Transforms float positions (and normals, shadow corners and planes).
  void Transform(const RMatrix& m);
  // Midpoint of the bounding box of the positions.
  void ComputeCentre();
  // Sum of the block counts.
  u32 GetVertexCount() const;
  // Estimate of texels per unit, stored in texSpeed.
  void ComputeTexelDensity();

  // Address of a field in the first vertex of the first block, null when the
  // format lacks it.
  f32* GetPositions() const;
  s16* GetPositions16() const;
  s16* GetTexCoords() const;
  u32* GetColors() const;
  s8* GetNormals() const;
  f32* GetNormalPositions() const;

  // Offsets of the fields inside one vertex (-1 when absent).
  s32 TexOffset() const;
  s32 ColorOffset() const;
  s32 NormalOffset() const;
  s32 PositionOffset() const {
    if (format & PRIM_SHORT) return stride - ((format & (PRIM_COLOUR | PRIM_NORMAL)) ? 8 : 6);
    return stride - 12;
  }

  bool IsShort() const { return (format & PRIM_SHORT) != 0; }
  bool IsStrip() const { return (format & PRIM_STRIP) != 0; }
  // Shadow-volume, physics-only or line data: nothing a mesh draws as triangles.
  bool IsSpecial() const { return (format & (PRIM_SHADOW | PRIM_PHYSICS | PRIM_LINES)) != 0; }

  // True when the vertex blocks lie inside vertexBytes, each vertex holds its
  // fields, and the end marker is present (indexed formats: also the index
  // blocks inside indexBytes and every index below the vertex count).
  bool CheckBlocks() const { return CheckBlocks(vertices); }
  // The same over a copy of the vertex data (vertexBytes at data).
  bool CheckBlocks(const u8* data) const;
  // True when the skin slots of the index data cover every vertex and stay
  // below bufferSize.
  bool CheckSkinSlots(u32 bufferSize) const;
  // True when the skinned draw data (u32 count; runs {u16 n; u16; n records
  // of 28 bytes}; u16 0) lies inside vertexBytes, holds no more vertices than
  // announced and names only bone nodes below nodeCount.
  bool CheckSkinnedBones(u32 nodeCount) const;

  // Calls fn(vertex) for every vertex of every block, in order (not for
  // shadow-volume data); stops at the first block that does not fit. Returns the number of vertices visited.
  template <class F>
  u32 ForEachVertex(F fn) const;
  // Walks blocks {u16 n; u16; n items of itemSize bytes} from pos, calling
  // fn(items, n) for each; fn returning false stops the walk (false). True
  // when the zero end marker is reached inside size.
  template <class F>
  static bool WalkBlocks(const u8* data, u32 size, u32 pos, u32 itemSize, F fn);
  // Calls fn(a, b, c) for every triangle of block data (lists: 3k..3k+2; strips: every run
  // of three, with the last two swapped on odd runs when keepWinding).
  template <class F>
  void ForEachTriangle(F fn, bool keepWinding) const;
};

// Bytes per vertex of a format word; unknown words are logged and give 0.
u32 GetFormatStride(u32 format);

// Normal packing: each component x 127, rounded half away from zero, clamped
// to -127..127; bytes x, y, z in the low three bytes.
u32 PackNormal(const f32 v[3]);
void PackNormalBytes(s8 out[3], const f32 v[3]);
// Each component rounded half away from zero (no scaling), clamped to
// -128..127, packed as PackNormal.
u32 PackRounded(const f32 v[3]);
// value / 2^bits.
f32 FixedToFloat(s32 value, s32 bits);
// (u x scale, v x scale).
void TexCoordFromShorts(f32 out[2], const s16 uv[2], f32 scale);

// ---- templates ----

template <class F>
bool Primitive::WalkBlocks(const u8* data, u32 size, u32 pos, u32 itemSize, F fn) {
  if (!data) return false;
  for (;;) {
    if (static_cast<u64>(pos) + VERTEX_BLOCK_HEADER > size) return false;
    const u32 n = static_cast<u32>(data[pos] | (data[pos + 1] << 8));
    if (n == 0) return true;
    pos += VERTEX_BLOCK_HEADER;
    if (static_cast<u64>(n) * itemSize > size - pos) return false;
    if (!fn(data + pos, n)) return false;
    pos += n * itemSize;
  }
}

template <class F>
u32 Primitive::ForEachVertex(F fn) const {
  if (!vertices || !stride || (format & PRIM_SHADOW)) return 0;
  u32 visited = 0;
  WalkBlocks(vertices, vertexBytes, 0, stride, [&](const u8* block, u32 n) {
    for (u32 i = 0; i < n; ++i) fn(block + i * stride);
    visited += n;
    return !(format & PRIM_INDEXED);  // indexed formats hold one block
  });
  return visited;
}

template <class F>
void Primitive::ForEachTriangle(F fn, bool keepWinding) const {
  if (!vertices || !stride || (format & PRIM_SHADOW)) return;
  if (format & PRIM_INDEXED) {
    // One vertex block addressed by index blocks.
    u32 count = 0;
    const u8* base = nullptr;
    WalkBlocks(vertices, vertexBytes, 0, stride, [&](const u8* block, u32 n) {
      base = block;
      count = n;
      return false;
    });
    if (!base) return;
    WalkBlocks(indices, indexBytes, 0, 2, [&](const u8* idx, u32 n) {
      for (u32 k = 0; k + 3 <= n; k += 3) {
        u32 i[3];
        for (int j = 0; j < 3; ++j) i[j] = static_cast<u32>(idx[(k + j) * 2] | (idx[(k + j) * 2 + 1] << 8));
        if (i[0] < count && i[1] < count && i[2] < count)
          fn(base + i[0] * stride, base + i[1] * stride, base + i[2] * stride);
      }
      return true;
    });
    return;
  }
  WalkBlocks(vertices, vertexBytes, 0, stride, [&](const u8* b, u32 n) {
    if (IsStrip()) {
      for (u32 k = 0; k + 2 < n; ++k) {
        const u8* v0 = b + k * stride;
        const u8* v1 = b + (k + 1) * stride;
        const u8* v2 = b + (k + 2) * stride;
        if (keepWinding && (k & 1))
          fn(v0, v2, v1);
        else
          fn(v0, v1, v2);
      }
    } else {
      for (u32 k = 0; k + 3 <= n; k += 3) fn(b + k * stride, b + (k + 1) * stride, b + (k + 2) * stride);
    }
    return true;
  });
}

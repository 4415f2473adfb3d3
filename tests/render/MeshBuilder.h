#pragma once
// Builds primitive vertex data in memory for the renderer's mesh tests:
// blocks {u16 n; u16 0; n vertices} ended by a zero u32, in any layout.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Types.h"
#include "engine/render/Primitive.h"

namespace meshtest {

struct Vertex {
  s16 uv[2] = {0, 0};
  u32 colour = 0;
  s8 normal[3] = {0, 0, 0};
  f32 p[3] = {0, 0, 0};
};

inline Vertex V(f32 x, f32 y, f32 z) {
  Vertex v;
  v.p[0] = x;
  v.p[1] = y;
  v.p[2] = z;
  return v;
}

inline Vertex VN(f32 x, f32 y, f32 z, s8 nx, s8 ny, s8 nz) {
  Vertex v = V(x, y, z);
  v.normal[0] = nx;
  v.normal[1] = ny;
  v.normal[2] = nz;
  return v;
}

inline void Put(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}

// Writes one vertex in the layout of format/stride.
inline void PutVertex(std::vector<u8>& out, u32 format, u32 stride, const Vertex& v) {
  const size_t start = out.size();
  if (format & PRIM_TEXCOORD) Put(out, v.uv, 4);
  if (format & PRIM_COLOUR) Put(out, &v.colour, 4);
  if (format & PRIM_NORMAL) {
    Put(out, v.normal, 3);
    out.push_back(0);
  }
  const bool cn = (format & (PRIM_COLOUR | PRIM_NORMAL)) != 0;
  const size_t posAt = start + stride - ((format & PRIM_SHORT) ? (cn ? 8 : 6) : 12);
  out.resize(posAt, 0);
  if (format & PRIM_SHORT) {
    const s16 q[3] = {static_cast<s16>(v.p[0]), static_cast<s16>(v.p[1]), static_cast<s16>(v.p[2])};
    Put(out, q, 6);
  } else {
    Put(out, v.p, 12);
  }
  out.resize(start + stride, 0);
}

// Fills a primitive with the given blocks (and optional skin slots).
inline void Fill(Primitive& p, u32 format, const std::vector<std::vector<Vertex>>& blocks,
                 const std::vector<u16>& slots = {}) {
  // Blocks a loaded primitive borrows from its scene's bytes are not its to free.
  if (!(p.borrowed & PRIM_BORROWS_VERTICES)) std::free(p.vertices);
  if (!(p.borrowed & PRIM_BORROWS_INDICES)) std::free(p.indices);
  p.borrowed = 0;
  p.format = format;
  p.stride = static_cast<u8>(GetFormatStride(format));
  std::vector<u8> data;
  u32 count = 0;
  for (const auto& block : blocks) {
    const u16 header[2] = {static_cast<u16>(block.size()), 0};
    Put(data, header, 4);
    for (const Vertex& v : block) PutVertex(data, format, p.stride, v);
    count += static_cast<u32>(block.size());
  }
  const u32 end = 0;
  Put(data, &end, 4);
  p.vertexBytes = static_cast<u32>(data.size());
  p.vertices = static_cast<u8*>(std::malloc(data.size()));
  std::memcpy(p.vertices, data.data(), data.size());
  p.vertexCount = static_cast<u16>(count);
  p.indices = nullptr;
  p.indexBytes = 0;
  if (!slots.empty()) {
    p.indexBytes = static_cast<u32>(slots.size() * 2);
    p.indices = static_cast<u8*>(std::malloc(p.indexBytes));
    std::memcpy(p.indices, slots.data(), p.indexBytes);
  }
}

// Position of vertex k (over all blocks) as floats.
inline void PositionOf(const Primitive& p, u32 k, f32 out[3]) {
  u32 i = 0;
  const s32 off = p.PositionOffset();
  p.ForEachVertex([&](const u8* v) {
    if (i++ != k) return;
    if (p.format & PRIM_SHORT) {
      s16 q[3];
      std::memcpy(q, v + off, 6);
      for (int c = 0; c < 3; ++c) out[c] = q[c];
    } else {
      std::memcpy(out, v + off, 12);
    }
  });
}

inline const u8* VertexAt(const Primitive& p, u32 k) {
  const u8* found = nullptr;
  u32 i = 0;
  p.ForEachVertex([&](const u8* v) {
    if (i++ == k) found = v;
  });
  return found;
}

}  // namespace meshtest

/*
 * Builds a rectangle primitive in a calloc'd buffer. It starts with a 4-byte header whose first
 * byte is the vertex count, then four 16-byte vertices with normal bytes at offset 0 and x, y, z
 * floats at offset 4, then 4 zero bytes.
 */
#include "tests/support/QuadPrimitive.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/Primitive.h"

void MakeQuad(Primitive& p, RMaterial* material, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const s8 normal[3]) {
  const f32 corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  p.format = 0x10000012;
  p.type = 0;
  p.stride = 16;
  // 4 + 64 + 4 = 72 bytes.
  p.vertexBytes = 4 + 4 * 16 + 4;
  p.vertices = static_cast<u8*>(std::calloc(p.vertexBytes, 1));
  p.vertices[0] = 4;
  for (int i = 0; i < 4; ++i) {
    u8* v = p.vertices + 4 + i * 16;
    if (normal) std::memcpy(v, normal, 3);
    const f32 pos[3] = {corners[i][0], corners[i][1], z};
    std::memcpy(v + 4, pos, sizeof(pos));
  }
  p.vertexCount = 4;
  p.material = material;
  p.centre[0] = (x0 + x1) / 2;
  p.centre[1] = (y0 + y1) / 2;
  p.centre[2] = z;
}

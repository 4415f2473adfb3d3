#pragma once
// A four-vertex strip of float vertices with normals (draw type 0, format
// 0x10000012, 16-byte stride) covering x0..x1, y0..y1 at depth z, for the
// tests and benchmarks that queue a primitive without a scene file. Every
// normal is `normal` (zero when null); the centre is the rectangle's middle.
// The vertices are calloc'd, as the scene reader's are, so the primitive
// frees them.
#include "engine/core/Types.h"

class Primitive;
class RMaterial;

void MakeQuad(Primitive& p, RMaterial* material, f32 x0, f32 y0, f32 x1, f32 y1, f32 z = 0.0f,
              const s8 normal[3] = nullptr);

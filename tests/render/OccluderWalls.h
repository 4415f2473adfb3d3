#pragma once
// Occluder records for partition tests and benchmarks: a square wall facing
// a camera that looks along +z, hiding what lies behind it.
#include "engine/render/ShadowVolume.h"

// A wall of 2 half x 2 half centred at (x, y, z) in the plane z; the caller
// hands it to BlueRoses::AddOccluder, which owns it from then on.
inline Occluder* NewWall(f32 x, f32 y, f32 z, f32 half) {
  Occluder* o = new Occluder();
  const f32 c[4][3] = {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z}, {x - half, y + half, z}};
  o->edgeCount = 4;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) {
      o->edges[k][0][i] = c[k][i];
      o->edges[k][1][i] = c[(k + 1) % 4][i];
    }
  o->facePlane = RPlane{{0, 0, -1}, z};
  const f32 box[6] = {x, y, z, half, half, 1};
  for (int i = 0; i < 6; ++i) o->box[i] = box[i];
  return o;
}

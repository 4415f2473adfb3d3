#pragma once
// Lines, quads and point markers queued during a frame and drawn at its end
// over the scene. The renderer holds the three per-frame lists.
//
// Placeholder until the queued drawing is built: the element types are laid
// out, the drawing passes do nothing.
#include "engine/core/Types.h"

struct LineCache {
  f32 start[3];
  f32 end[3];
  u32 startColour;
  u32 endColour;
  u8 stipple;
  u8 flags;  // 0x10 depth-tested, 0x20 2D, 0x40 smooth
};

struct QuadCache {
  f32 corners[4][3];
  u32 colours[4];
  u32 renderState;  // 0x8000 marks a 2D quad
};

struct PointCache {
  u32 colour;
  f32 position[3];
  u16 size;
  u8 flags;  // low four bits: shape; 0x20 2D
};

namespace BlueRoses {
void DrawLines3D();
void DrawQuads3D();
void DrawQuads2D();
void DrawLines2D();
void DrawPoints();
}  // namespace BlueRoses

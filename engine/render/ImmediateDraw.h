#pragma once
// Immediate-mode and debug drawing.
//
// Placeholder until immediate drawing is built: nothing is drawn.
#include "engine/core/Types.h"

namespace BlueRoses {
// One quad: corners (x, y) at depth z, texture coordinates in 1024ths of the
// texture, one colour word.
void DrawTexturedQuad(const f32 corners[4][2], f32 z, const f32 uv[4][2], u32 colour);
void DrawRect2D(s32 x0, s32 y0, s32 x1, s32 y1, u32 colour);
}  // namespace BlueRoses

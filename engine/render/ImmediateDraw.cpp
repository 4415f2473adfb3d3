#include "engine/render/ImmediateDraw.h"

namespace BlueRoses {
void DrawTexturedQuad(const f32[4][2], f32, const f32[4][2], u32) {}
void DrawRect2D(s32, s32, s32, s32, u32) {}
}  // namespace BlueRoses

#pragma once
// Picking of flat rectangles: the edges of a rectangle placed by a matrix,
// tested against a screen point through the renderer camera. It serves the
// screen picking of boxes (RBox::Pick, engine/render/ScreenPick.cpp).
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

// rect = {x0, z0, x1, z1} in the XZ plane of tm (the XY plane, under the
// renderer camera's camera matrix, when planeXY is set). Returns edge bits
// 8 (corner 0-1), 4 (1-2), 2 (2-3) and 1 (3-0) for edges picked within 5
// pixels at a depth below *nearest, which is left unchanged. A null tm gives
// 0; a nearest of exactly -1 asks only for visibility (always 15).
u32 PickRectEdges(const f32 rect[4], const RMatrix* tm, const s32 screen[2], f32* nearest,
                  u32 planeXY);

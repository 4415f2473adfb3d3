#pragma once
// Immediate-mode debug drawing of the GL views' tool side: axis arrows and
// gizmos, the frame of a view and a rectangle outline. They draw at once in
// the current matrices (unless they set 2D mode themselves) in the current
// GL context. Colours are colour words: bytes R, G, B, A in memory order.
#include "engine/core/Types.h"

namespace ViewDraw {

enum : u8 { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 4 };

// Unit arrows from the origin along the axes of the mask, each with two
// head lines, at line width 2 and point size 6 (both back to 1 after).
void DrawAxisArrows(u32 colourX, u32 colourY, u32 colourZ, u8 axes);
// The arrows in red, green and blue, highlighted axes yellow (all grey when
// the highlight mask exceeds 254), and the plane handles of each pair of
// axes in the mask (diagonals at 0.4 and 0.75), yellow when both axes are
// highlighted, else light grey.
void DrawAxesGizmo(u8 highlight, u8 axes);
// A grey ball for a full highlight (7), then a unit circle about each axis
// of the mask: Z blue, X red, Y green, highlighted ones yellow.
void DrawRotationGizmo(u8 highlight, u8 axes);
// A closed 2-pixel line just inside a viewport of width x height pixels.
void DrawViewFrame(s32 width, s32 height, u32 colour);
// The outline of a width x height rectangle centred in the 2D layer (with
// its 2D camera), in wireframe; the renderer's flags are given back.
void DrawRectOutline(f32 width, f32 height, u32 colour);

}  // namespace ViewDraw

#pragma once
// Immediate-mode and debug drawing: lines, quads, triangles and rectangles
// for overlays, fades and tools, solid GLU shapes and box outlines for debug
// views, the transform gizmo and a percentage bar. They issue GL at once in
// whatever matrices are current (3D, or 2D after Begin2D) unless they set 2D
// mode themselves, and restore only the state their descriptions name.
// Colours are colour words: bytes R, G, B, A in memory order.
#include "engine/core/Types.h"

namespace BlueRoses {

// Line p0-p1 in colour c0, the end in c1 when c1 is not 0.
void DrawLine3D(const f32 p0[3], const f32 p1[3], u32 c0, u32 c1);
// Point p and the line p to p + v (point size 3 is left set).
void DrawVector(const f32 p[3], const f32 v[3], u32 c);
void DrawQuad(const f32 v[4][3], u32 c);
void DrawTexturedQuad(const f32 v[4][3], const f32 uv[4][2], u32 c);
// One quad from 2D corners at depth z.
void DrawTexturedQuad(const f32 corners[4][2], f32 z, const f32 uv[4][2], u32 c);
// Strip at z = 1 with texture coordinates (0..u, 0..v); used by the glow pass.
void DrawTexturedRect(s32 u, s32 v, s32 x0, s32 y0, s32 x1, s32 y1);
void DrawTriangle(const f32 v[9], u32 c);
void DrawTriangleIndexed(const f32* vertices, const u16 idx[3], u32 c);
void DrawTriangle3(const f32 p0[3], const f32 p1[3], const f32 p2[3], u32 c);
// One triangle from the three positions of a terrain triangle record.
void DrawTriangleStrided(const u8* record, u32 c);

void DrawSphere(f32 radius, u32 c);
void DrawCone(f32 radius, f32 height, u32 c);
void DrawCylinder(f32 radius, f32 height, u32 c);
// Draws nothing.
void DrawCircle(const f32 centre[3], f32 radius, s32 segments, u32 c);

// The six faces of the box [-hx, hx] x [-hy, hy] x [-hz, hz].
void DrawBox(f32 hx, f32 hy, f32 hz, u32 c);
// Corner ticks of a box given as corner and size.
void DrawBoxCorners(const f32 box[6], u32 c, u32 state);
// Two segments covering the first and last quarter of a-b.
void DrawCornerTicks(const f32 a[3], const f32 b[3]);
// Outline (and translucent fill when filled) of x0, y0, x1, y1.
void DrawRect(const f32 r[4], u32 c, s32 filled, s32 keepSmooth);
void DrawRect2DF(const f32 r[4], u32 c, s32 filled);
void DrawRect2D(const s32 r[4], u32 c, s32 filled);
void DrawRect2DS(const s16 r[4], u32 c, s32 filled);
// A bar filled w percent of a 100-pixel frame, in centred 2D pixels.
void DrawBar2D(s32 x, s32 y, s32 w, s32 h, u32 c);
// Unit axis arrows (axes bits 1 X, 2 Y, 4 Z), with plane handles when
// handles is not 0; selected axes are yellow.
void DrawAxes(u8 selected, s32 handles, u8 axes);

}  // namespace BlueRoses

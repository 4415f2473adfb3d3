#pragma once
// Lines, quads and point markers queued during a frame and drawn at its end
// over the scene, whatever the order of the calls. The renderer holds the
// three per-frame lists (GetQueuedLines, GetQueuedQuads, GetQueuedPoints in FrameLists.h); EndFrame
// draws them. Queueing grows the lists and never fails.
//
// 2D elements are in pixels relative to the screen centre, y up, at depth 0.
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

struct RPivot;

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

enum : u8 {
  LINE_DEPTH_TESTED = 0x10,
  LINE_2D = 0x20,
  LINE_SMOOTH = 0x40,
  POINT_2D = 0x20,
  POINT_SHAPE_MASK = 0x0F
};

enum : u8 {
  MARKER_CROSS = 0,
  MARKER_SQUARE = 1,
  MARKER_TRIANGLE = 2,
  MARKER_FILLED_SQUARE = 3,
  MARKER_X = 4
};

enum : u32 { QUAD_2D = 0x8000 };

// The geometry of one point marker at depth 0: up to four line segments, or
// one filled quad.
struct MarkerShape {
  s32 lineCount = 0;
  f32 lines[4][2][2];
  bool filled = false;
  f32 quad[4][2];
};

namespace BlueRoses {

// Queueing.
bool AddPoint(const f32 position[3], u32 colour, u16 size, u8 flags);
bool AddPoint2D(s32 x, s32 y, u32 colour, u16 size, u8 flags);
bool AddLine(const f32 start[3], const f32 end[3], u32 colour, u32 depthTested, u32 smooth);
bool AddLine2D(s32 x0, s32 y0, s32 x1, s32 y1, u32 colour, u32 smooth);
bool AddLineColors(const f32 start[3], const f32 end[3], u32 startColour, u32 endColour, u8 stipple);
// A smooth line and, when the end is on screen, a filled-square marker there.
bool AddArrow(const f32 start[3], const f32 end[3], u32 startColour, u32 endColour, u8 stipple);
bool AddLineWithEnd(const f32 start[3], const f32 end[3], u32 colour);
bool AddLineSmooth(const f32 start[3], const f32 end[3], u32 colour);
bool AddQuad(const f32 c0[3], const f32 c1[3], const f32 c2[3], const f32 c3[3], u32 colour, u32 state);
bool AddQuadArray(const f32 corners[12], u32 colour, u32 state);
bool AddTriangle(const f32 c0[3], const f32 c1[3], const f32 c2[3], u32 colour, u32 state);
// Corners 0, 1, 2, 2 with colours 0, 1, 3, 3 of the array.
bool AddTriangleColors(const f32 corners[9], const u32 colours[4], u32 state);
// The six faces of a box (corner, then size) in the current modelview, queued
// in world space as quads of the colour with alpha 178. Needs a GL context.
bool AddBox(const f32 box[6], u32 colour, u32 state);
bool AddRect2D(const s16 rect[4], u32 colour, u32 filled, u32 smooth);
bool AddRectLines2D(const f32 rect[4], u32 colour, u32 ignored, u32 smooth);
// The rectangle (x0, y0)-(x1, y1) at z 0 of the current modelview: when
// filled, drawn at once as a quad in the colour with alpha 0x20 (render state
// 0x93, polygon fill, wireframe off meanwhile); then its four edges taken
// into world space and queued as depth-tested lines, alpha 0x20 when filled,
// else 0xFF. Needs a GL context.
bool AddRect3D(const f32 rect[4], u32 colour, u32 filled, u32 smooth);
// Three lines with end markers along the orthonormalised rows of the matrix.
bool AddMatrixAxes(const RMatrix& matrix, f32 length);

// Immediate markers and vectors (drawn at once).
void DrawPointNow(const f32 position[3], u32 colour, u32 size, u32 shape);
void DrawVectorNow(const f32 p[3], const f32 v[3], f32 scale, u32 colour);
void DrawRayNow(const f32 p[3], const f32 v[3], f32 scale, u32 colour);
// The axes of a node (DrawAxes without handles) through its world placement,
// rotation only, 32 pixels long at its depth, and a yellow marker (size 3,
// shape 3) at its position. Needs a GL context with the camera loaded.
void DrawPivotGizmo(const RPivot& node);

// The GL line stipple pattern of an index; indices past the table are solid.
u16 StipplePattern(u8 index);
// True when the marker of half-extent size around (x, y) touches the screen.
bool IsMarkerOnScreen(s32 x, s32 y, s32 size);
// The geometry of a marker shape around (x, y); shapes 5 to 15 give nothing.
void BuildMarker(MarkerShape& out, s32 x, s32 y, s32 size, u32 shape);
// The screen position of a queued point and whether it is drawn; a drawn
// point gets the alpha 0xA0 in the queue itself.
bool PreparePoint(PointCache& point, s32 out[2]);

// Frame-end passes, in EndFrame's order.
void DrawLines3D();
void DrawQuads3D();
void DrawQuads2D();
// Runs inside EndFrame's 2D mode.
void DrawLines2D();
void DrawPoints();

}  // namespace BlueRoses

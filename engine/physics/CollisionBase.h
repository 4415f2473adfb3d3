#pragma once
// Small geometry helpers of the collision base, offered to game code beside
// the collision terrain: a vector helper, a colour's luminance, a 2D segment
// intersection, tests of a point against a rectangle placed by a transform
// node, and screen picking of an integer rectangle (through RBox::Pick; the
// edge picking of float rectangles, PickRectEdges, lives with the renderer's
// picking in engine/render/PickRect.h). No state; nothing here fails except
// as each function says.
#include "engine/core/RMatrix.h"
#include "engine/core/RVector.h"
#include "engine/core/Types.h"

struct RPivot;

// f * 0.25
inline f32 Quarter(f32 f) { return f * 0.25f; }

// out = (|a.x - b.x|, |a.y - b.y|, |a.z - b.z|); returns a.
const RVector& AbsDiff(RVector& out, const RVector& a, const RVector& b);

// (R * 1229 + G * 2417 + B * 451 + 2048) >> 12 with red the low byte: the
// luminance 0..255 (weights 0.3, 0.59, 0.11); the top byte is ignored.
u32 Luminance(u32 colour);

// Whether the segment {x1, y1, x2, y2} meets the segment p3-p4 (end points
// touching count). When they meet and are not parallel, out (when given)
// receives the crossing point; parallel or collinear segments that meet
// give 1 without writing it.
int SegmentsIntersect2D(const f32 segment[4], const f32 p3[2], const f32 p4[2], f32 out[2]);

// A rectangle in the XZ plane of a transform node's local frame.
struct RectXZ {
  f32 minX, minZ, maxX, maxZ;

  // The world point taken into the node's frame (its world rotation applied
  // transposed to p minus its world position) lies in the rectangle, border
  // included.
  bool Contains(const RPivot& node, const RVector& p) const;
  // A gate: with w = max(|minX|, |maxX|), a point inside the local X span
  // is 1 (in front) for 0 < z < 2w, 2 (behind) for -2w < z <= 0; else 0.
  s32 SideOf(const RPivot& node, const RVector& p) const;
};

// Picks an integer rectangle {x0, y0, x1, y1} (the XY plane of the placing
// matrix) under a centred screen point: the flat box at (x0, y0, 0) of size
// (x1 - x0, y1 - y0, 0) through RBox::Pick; its hit flags. *distance as
// RBox::Pick treats it.
u32 PickIntRect(const s32 rect[4], const RMatrix* placing, const s32 screen[2], f32* distance);

// The debug drawing of the collision base: binds no texture, draws nothing.
void DrawCollisionBaseDebug(const void* unused0, const void* unused1, u32 unused2);

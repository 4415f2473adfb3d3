/*
 * Stateless geometry helpers: a per-axis absolute difference, a fixed-point grey level of a packed
 * colour, a 2D segment crossing test, point tests against a rectangle in a node's local XZ plane,
 * and screen picking of an integer rectangle. Both rectangle tests share one step: the world point
 * is first taken into the node's frame, then its local coordinates are compared. Picking builds a
 * flat box and leaves all hit logic to RBox::Pick.
 */
#include "engine/physics/CollisionBase.h"

#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/render/RPivot.h"
#include "engine/render/RenderState.h"

const RVector& AbsDiff(RVector& out, const RVector& a, const RVector& b) {
  out.Set(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z));
  return a;
}

u32 Luminance(u32 colour) {
  const u32 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  // The weights sum to 4097, so white (255, 255, 255) gives (255 * 4097 + 2048) >> 12 = 255; the
  // added 2048 rounds to nearest instead of truncating.
  return (r * 1229 + g * 2417 + b * 451 + 2048) >> 12;
}

namespace {

// The parameter test of the fast segment intersection: num / f must lie in [0, 1].
bool OutsideRange(f32 num, f32 f) {
  // Compares num with 0 and f without dividing, so the sign of f decides which end is low. With f
  // = 0 the second branch passes only num = 0.
  if (f > 0.0f) return num < 0.0f || num > f;
  return num > 0.0f || num < f;
}

// No overlap of [a0, a1] (ordered by the sign of da = a1 - a0) and the
// second segment's range (ordered by db = b0 - b1).
bool NoOverlap(f32 a0, f32 a1, f32 da, f32 b0, f32 b1, f32 db) {
  f32 lo1, hi1, lo2, hi2;
  if (da >= 0.0f) lo1 = a0, hi1 = a1;
  else lo1 = a1, hi1 = a0;
  if (db > 0.0f) lo2 = b1, hi2 = b0;
  else lo2 = b0, hi2 = b1;
  return hi1 < lo2 || hi2 < lo1;
}

}  // namespace

int SegmentsIntersect2D(const f32 segment[4], const f32 p3[2], const f32 p4[2], f32 out[2]) {
  const f32 x1 = segment[0], y1 = segment[1], x2 = segment[2], y2 = segment[3];
  const f32 x3 = p3[0], y3 = p3[1], x4 = p4[0], y4 = p4[1];
  const f32 ax = x2 - x1, bx = x3 - x4, ay = y2 - y1, by = y3 - y4;
  // A range rejection on each axis comes before any products; for example x ranges [0, 2] and [3,
  // 5] are rejected at once.
  if (NoOverlap(x1, x2, ax, x3, x4, bx) || NoOverlap(y1, y2, ay, y3, y4, by)) return 0;
  const f32 cx = x1 - x3, cy = y1 - y3;
  const f32 d = by * cx - bx * cy;
  const f32 f = ay * bx - ax * by;
  if (OutsideRange(d, f)) return 0;
  const f32 e = ax * cy - ay * cx;
  if (OutsideRange(e, f)) return 0;
  // Near-parallel segments that passed every range test count as meeting without a crossing point,
  // rather than dividing by so small an f.
  if (std::fabs(f) < 1e-7f || !out) return 1;
  // The crossing itself: x1 + d / f along the first segment.
  out[0] = x1 + d * ax / f;
  out[1] = y1 + d * ay / f;
  return 1;
}

namespace {

void ToNodeFrame(RVector& local, const RPivot& node, const RVector& p) {
  node.world.InverseTransformPoint(local, p);
}

}  // namespace

bool RectXZ::Contains(const RPivot& node, const RVector& p) const {
  RVector local;
  ToNodeFrame(local, node, p);
  return minX <= local.x && local.x <= maxX && minZ <= local.z && local.z <= maxZ;
}

s32 RectXZ::SideOf(const RPivot& node, const RVector& p) const {
  RVector local;
  ToNodeFrame(local, node, p);
  const f32 w = std::fmax(std::fabs(minX), std::fabs(maxX));
  // A point outside the X span is 0 before z is looked at; z = 0 itself counts as behind (2), not
  // in front.
  if (!(minX <= local.x && local.x <= maxX)) return 0;
  if (0.0f < local.z && local.z < 2.0f * w) return 1;
  if (-2.0f * w < local.z && local.z <= 0.0f) return 2;
  return 0;
}

u32 PickIntRect(const s32 rect[4], const RMatrix* placing, const s32 screen[2], f32* distance) {
  RBox box;
  box.pos[0] = static_cast<f32>(rect[0]);
  box.pos[1] = static_cast<f32>(rect[1]);
  box.pos[2] = 0.0f;
  box.size[0] = static_cast<f32>(rect[2]) - static_cast<f32>(rect[0]);
  box.size[1] = static_cast<f32>(rect[3]) - static_cast<f32>(rect[1]);
  box.size[2] = 0.0f;
  return box.Pick(screen, distance, nullptr, placing, nullptr, false);
}

void DrawCollisionBaseDebug(const void*, const void*, u32) { BlueRoses::BindTexture(nullptr); }

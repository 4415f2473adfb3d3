/*
 * Picks through the renderer camera: a segment is taken into view space with the camera's view
 * matrix, clipped at the near plane by ClipPolygonToPlane, projected with ViewToScreen and
 * measured against the screen point by ScreenSegmentDistance. Box picking and the box-in-front
 * test read the GL modelview instead, so their results depend on what is loaded when they are
 * called.
 */
#include "engine/render/ScreenPick.h"

#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/PickRect.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/ShadowVolume.h"

namespace {

// Both ends of a segment in view space, clipped to the near plane; false when
// nothing of it lies clearly beyond the near plane.
bool SegmentToView(const f32 p0[3], const f32 p1[3], f32 v[6]) {
  const View& camera = BlueRoses::GetCamera();
  RVector a, b;
  a.Set(p0[0], p0[1], p0[2]);
  b.Set(p1[0], p1[1], p1[2]);
  MulVectorMatrix(&a, &a, &camera.viewMatrix);
  MulVectorMatrix(&b, &b, &camera.viewMatrix);
  v[0] = a.x;
  v[1] = a.y;
  v[2] = a.z;
  v[3] = b.x;
  v[4] = b.y;
  v[5] = b.z;
  const f32 plane[4] = {0.0f, 0.0f, 1.0f, -BlueRoses::GetNearPlane()};
  f32 clipped[12];
  // The segment is clipped as a two-point polygon against z = near; for one that crosses the
  // plane, the first two points written are the kept end and the crossing, in the segment's order.
  const s32 n = ClipPolygonToPlane(plane, clipped, v, 2);
  // A count of 0 means nothing lies in front of the near plane; only a positive count replaces the
  // two ends.
  if (n == 0) return false;
  if (n > 0)
    for (int i = 0; i < 6; ++i) v[i] = clipped[i];
  return true;
}

// Pick test of a view-space segment: the distance's parameter and closest
// screen point; false when it misses.
bool PickViewSegment(const f32 v[6], const s32 screen[2], f32 tolerance, f32* t, s32 closest[2]) {
  s32 a[2], b[2];
  BlueRoses::ViewToScreen(a, v);
  BlueRoses::ViewToScreen(b, v + 3);
  const f32 dist = ScreenSegmentDistance(a, b, screen, closest, t);
  // A distance of exactly 0 or NaN is taken as a miss; otherwise its absolute value must be under
  // tolerance.
  if (dist == 0.0f || std::isnan(dist)) return false;
  return std::fabs(dist) < tolerance;
}

}  // namespace

bool RPlane::BoxInFrontOfModelview(const f32 box[6]) const {
  f32 gl[12];
  BlueRoses::GetMatrix43(gl);
  RMatrix m;
  for (int i = 0; i < 9; ++i) m.m[i] = gl[i];
  for (int i = 0; i < 3; ++i) m.t[i] = gl[9 + i];
  // The box is a corner and a size, turned into a centre and half extents for BoxBehindInFrame.
  const f32 half[3] = {box[3] * 0.5f, box[4] * 0.5f, box[5] * 0.5f};
  const f32 centre[3] = {box[0] + half[0], box[1] + half[1], box[2] + half[2]};
  return !BoxBehindInFrame(centre, half, &m);
}

u32 RBox::Pick(const s32 screen[2], f32* nearest, const f32* scale, const RMatrix* tm, f32* normal,
               bool flatTest) const {
  u32 result = 0;
  // A flat test skips the ray for a box with no height.
  if (!(flatTest && size[1] <= 0.0f)) {
    f32 v[3];
    BlueRoses::ScreenToView(v, screen, BlueRoses::GetNearPlane());
    f32 gl[12];
    BlueRoses::GetMatrix43(gl);
    RMatrix inverse;
    for (int i = 0; i < 9; ++i) inverse.m[i] = gl[i];
    for (int i = 0; i < 3; ++i) inverse.t[i] = gl[9 + i];
    // InvertOrtho gives the eye position in the box's frame as the translation, and the ray
    // through the picked pixel at the near depth is turned into that frame as its direction.
    inverse.InvertOrtho();
    RVector dir;
    dir.Set(v[0], v[1], v[2]);
    MulVectorRotmatrix(&dir, &dir, &inverse);
    result = RayHit(inverse.t, &dir.x, nearest, scale, tm, normal);
    if (result) return result;
  }
  // A box with no height that the ray missed is picked by its x-z rectangle's edges; edge bits 1
  // and 4 are kept and 2 and 8 become 16 and 32.
  if (size[1] == 0.0f && nearest) {
    const f32 rect[4] = {pos[0], pos[2], pos[0] + size[0], pos[2] + size[2]};
    const u32 edges = PickRectEdges(rect, tm, screen, nearest, 0);
    u32 bits = edges & (1 | 4);
    if (edges & 2) bits |= 16;
    if (edges & 8) bits |= 32;
    return bits;
  }
  return result;
}

bool PickSegment(const f32 p0[3], const f32 p1[3], const s32 screen[2], f32* depth, f32 tolerance) {
  f32 v[6], t = 0.0f;
  s32 closest[2];
  if (!SegmentToView(p0, p1, v)) return false;
  if (!PickViewSegment(v, screen, tolerance, &t, closest)) return false;
  // The depth is interpolated linearly in view space by the screen parameter t.
  if (depth) *depth = v[2] + (v[5] - v[2]) * t;
  return true;
}

bool PickSegmentPoint(const f32 p0[3], const f32 p1[3], const s32 screen[2], f32* out,
                      f32 tolerance) {
  f32 v[6], t = 0.0f;
  s32 closest[2];
  if (!SegmentToView(p0, p1, v)) return false;
  if (!PickViewSegment(v, screen, tolerance, &t, closest)) return false;
  if (out) {
    f32 picked[3];
    // The point is rebuilt from the closest pixel at that depth, then taken to world space by the
    // camera matrix.
    BlueRoses::ScreenToView(picked, closest, v[2] + (v[5] - v[2]) * t);
    RVector w;
    w.Set(picked[0], picked[1], picked[2]);
    MulVectorMatrix(&w, &w, &BlueRoses::GetCamera().cameraMatrix);
    out[0] = w.x;
    out[1] = w.y;
    out[2] = w.z;
  }
  return true;
}

bool PickPoint(const f32 p[3], const s32 screen[2], f32 radius) {
  s32 s[2];
  if (!BlueRoses::WorldToScreen(s, p)) return false;
  const s32 dx = s[0] - screen[0], dy = s[1] - screen[1];
  // radius squared is truncated to an integer, and the distance must be strictly below it.
  return dx * dx + dy * dy < static_cast<s32>(radius * radius);
}

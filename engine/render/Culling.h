#pragma once
// Box culling and guard-band clipping.
//
// Box tests check a box (centre, half sizes) against the world frustum planes
// (0 near, 1 left, 2 right, 3 bottom, 4 top, 5 far) and leave a clip mask:
// bit 8 + i when the box crosses plane i, bit i when it must be clipped
// against plane i. In the guard-band check (renderer flag 0x8) primitives of
// such boxes are clipped on the processor while they are queued; the clipped
// polygons go into the frame's vertex cache as {4-byte header whose byte 2 is
// the count n; n vertices} ended by a header with n = 0.
#include "engine/core/Types.h"

class Primitive;

enum : u32 { CLIP_PLANE_COUNT = 12 };  // the frustum set, then the guard set

// How a clipper reads one vertex layout.
struct ClipLayout {
  u32 stride;
  u32 positionOffset;
  bool shortPosition;  // three s16 rather than three f32
  void (*lerp)(u8* out, const u8* a, const u8* b, f32 t);
};

namespace BlueRoses {
u16 GetClipMask();
void SetClipMask(u16 mask);

// Tests a box against all six frustum planes; false when it lies outside one.
bool CullBox(const f32 box[6]);
// The same for the planes whose bit (0 .. 5) is set in the mask.
bool CullBoxMasked(const f32 box[6], u16 planeMask);
// The test itself against a plane block laid out as the projection's: the
// frustum set at 0 .. 5, the guard set at 6 .. 11.
bool CullBoxPlanes(const f32 (*planes)[4], const f32 box[6], u16 planeMask);

// The planes primitives are clipped against: the frustum set followed by the
// guard set. CopyClipPlanes takes them from the current projection.
void CopyClipPlanes();
void SetClipPlanes(const f32 planes[CLIP_PLANE_COUNT][4]);
const f32 (*GetClipPlaneCopy())[4];

// The layout of a primitive's vertices; false when no clipper reads it.
bool GetClipLayout(const Primitive* primitive, ClipLayout* out);
// Clips a convex polygon of n vertices against a plane with the band of
// +-0.256: 0 dropped, -1 unchanged (out not written), else the number of
// vertices written to out. Without out (classification only), a polygon that
// would be cut is reported unchanged. A result that would pass outCapacity
// vertices drops the polygon.
s32 ClipPolygon(const ClipLayout& layout, const f32 plane[4], u8* out, u32 outCapacity, const u8* in,
                u32 n);
// One entry per vertex layout, each ClipPolygon with that layout's fixed
// stride and position (T texcoord, C colour, N normal, W a 32-bit word after
// the normal; 16: three s16 positions): results as ClipPolygon.
s32 ClipPolygonN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonTN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonT(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonTC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonTCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygonCNW(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16N(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16TN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16T(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16C(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16TC(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16CN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
s32 ClipPolygon16TCN(const f32 plane[4], u8* out, u32 outCapacity, const u8* in, u32 n);
// In the guard-band check, the primitive's clipped polygons written into the
// vertex cache; null when the primitive is not clipped. Triangles that would
// not fit the cache are left out.
const u8* ClipPrimitive(const Primitive* primitive, bool osdTable);
}  // namespace BlueRoses

#pragma once
// Shadow volumes, occluder tests and polygon clipping.
//
// For now this holds the position-only plane clipper that picking uses and
// the point classifier beside it; the shadow volumes and occluder tests join
// them here.
#include "engine/core/Types.h"

enum : s32 {
  CLIP_DROPPED = 0,  // nothing lies clearly on the kept side
  CLIP_KEPT = -1     // nothing lies clearly on the other side: unchanged, out not written
};

// Half-width of the band around a clipping plane inside which points count as
// on the plane.
constexpr f32 kClipBand = 0.256f;

// Clips a convex polygon of n positions (3 floats each) against the plane
// (a, b, c, d; kept where a x + b y + c z + d > 0) with the band above.
// Returns CLIP_DROPPED, CLIP_KEPT, or the number of positions written to out,
// which must hold 2 * n positions.
s32 ClipPolygonToPlane(const f32 plane[4], f32* out, const f32* in, u32 n);

namespace BlueRoses {
// Bit 1: no point below -band; bit 2: no point above +band (3 for no points).
u32 ClassifyPoints(const f32 plane[4], const u8* points, u32 n, u32 stride);
}  // namespace BlueRoses

#pragma once
// Shadow volumes, occluder tests and polygon clipping.
//
// Shadow-volume meshes cast their shadows per shadow light: each queued entry
// becomes a volume (the caster's geometry with the vertices that face along
// the light pushed far away) drawn blended right after the opaque geometry.
// Beside them: the position-only plane clipper that picking uses, the point
// classifier and the box-against-occluder tests of partition drawing.
#include "engine/core/Geometry.h"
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

struct ShadowList;
struct ShadowPrimitive;

// A convex occluder: the box tests treat it as the intersection of the
// negative sides of its planes.
//
// The occluder actors of a level make one record each for partition drawing
// (engine/render/Occluders.h): a polygon of up to four edges with its face
// plane and bounds, kept in the renderer's occluder list. Each draw of a
// partition gives the records in view one side plane per edge, through the
// edge and the camera position; planeCount then says how many are in use
// (0: the occluder is ignored) and planes points at them.
struct Occluder {
  u16 planeCount;
  const f32 (*planes)[4];
  u16 edgeCount;            // up to 4
  f32 edges[4][2][3];       // the polygon's edges, two points each
  RPlane facePlane;         // its negative side is the hidden side
  f32 box[6];               // bounds: centre, half sizes
  f32 sidePlanes[4][4];     // made each draw from the edges and the camera
  Occluder* next;
  Occluder* prev;

  // planeCount = edge count; side plane k through edge k's second point,
  // its first point and the camera position.
  void BuildPlanes(const f32 camera[3]);
  // The box (centre, half sizes) lies behind the face plane and every side
  // plane in use; false while no side plane is in use.
  bool Hides(const f32 box[6]) const;
  // The edges as queued lines and each side plane's normal from its edge's
  // middle, for looking at occluders while debugging.
  void DebugDraw() const;
};

namespace BlueRoses {
// Builds and draws the volume of every entry of the renderer's shadow list
// blended in its colour, then empties the list.
void DrawShadows();
// The volume of one entry in the vertex cache: runs {u32 n; n positions}
// ended by n = 0, each vertex facing along the light pushed 64000 along it.
// False (list->volume null, nothing written) when the cache has no room.
bool BuildShadowVolume(ShadowList* list, const ShadowPrimitive* s);
// Draws the volume built last with the entry's saved modelview.
void DrawShadowStrips(const ShadowList* list, const ShadowPrimitive* s);
// True when the box (centre, half sizes) lies behind every plane of the
// occluder; an occluder without planes occludes everything.
bool IsBoxOccluded(const Occluder* o, const f32 box[6]);
// The same against one plane (a, b, c, d).
bool IsBoxBehindPlane(const f32* plane, const f32 box[6]);
}  // namespace BlueRoses

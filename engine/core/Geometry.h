#pragma once
// Geometric primitives and tests: the box RBox (minimum corner and size),
// the plane RPlane (n . p + d = 0, positive in front), the half-line RRay
// with its hit tests, and the pixel distance of a screen point from a screen
// segment. Picking with the mouse reads the renderer's camera and belongs to
// the renderer (engine/render/ScreenPick.h): RBox::Pick and
// RPlane::BoxInFrontOfModelview are declared here with their types and
// defined there, so only code of the renderer's layer or above calls them.
// Screen points are the renderer's centred pixel coordinates.
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

struct RPlane {
  f32 n[3];
  f32 d;

  // Plane through three points, normal (p1 - p0) x (p2 - p0) normalised.
  void Set(const f32 p0[3], const f32 p1[3], const f32 p2[3]);
  f32 Distance(const f32 p[3]) const;
  // The box (centre, half size) lies wholly behind the plane; touching is
  // not behind.
  bool BoxBehind(const f32 centre[3], const f32 half[3]) const;
  // The same with the centre moved through m (the half size unrotated).
  bool BoxBehindMoved(const f32 centre[3], const f32 half[3], const RMatrix* m) const;
  // The same with the plane taken into m's frame.
  bool BoxBehindInFrame(const f32 centre[3], const f32 half[3], const RMatrix* m) const;
  // The box (corner and size) is not wholly behind the plane taken into the
  // frame of the current GL modelview.
  bool BoxInFrontOfModelview(const f32 box[6]) const;
  // This plane taken into the local frame of an orthonormal m
  // (TransformPlane of this plane).
  void Transform(const RMatrix& m);
};

struct RBox {
  f32 pos[3];   // minimum corner (centre in the centred form)
  f32 size[3];  // size (half size in the centred form)

  // Grows the box to contain the box (p, s).
  void Extend(f32 px, f32 py, f32 pz, f32 sx, f32 sy, f32 sz);
  f32 Max(int axis) const { return pos[axis] + size[axis]; }
  // The middle along an axis (of the corner form).
  f32 Center(int axis) const { return pos[axis] + size[axis] * 0.5f; }
  // This = the centred form of box.
  void MakeCentered(const RBox& box);
  void SetCentered(const f32 boxSize[3], const f32 boxPos[3]);
  // The cube around centre: corner centre - (h, h, h), size (2h, 2h, 2h).
  void SetCentreHalfSize(const f32 centre[3], f32 h);
  // The point in the box placed by tm; a box of height 0 is an infinitely
  // tall prism. A null tm is reported and gives false.
  bool Contain(const RMatrix* tm, const f32 p[3]) const;
  // Side of a gate: 1 in front, 2 behind, 0 outside its width or range.
  s32 GateSide(const RMatrix* tm, const f32 p[3]) const;
  bool StraddlesPlane(const RPlane& plane) const;
  // Face bits hit by the line from origin along dir (1 x0, 2 y1, 4 x1, 8 y0,
  // 16 z1, 32 z0); nearest is lowered to each hit nearer than it. A nearest of
  // exactly -1 asks only whether the box is visible (always 1 here).
  u32 RayHit(const f32 origin[3], const f32 dir[3], f32* nearest, const f32* scale, const RMatrix* tm,
             f32* normal) const;
  // RayHit along the pick line of a centred screen point; flat boxes (height
  // 0) pick their edges.
  u32 Pick(const s32 screen[2], f32* nearest, const f32* scale, const RMatrix* tm, f32* normal,
           bool flatTest) const;
};

struct RRay {
  f32 origin[3];
  f32 dir[3];

  bool HitPlane(const RPlane& plane, f32* t) const;
  // The infinite line meets the sphere (behind the origin too); out receives
  // the approximate distance from the origin to the centre.
  bool HitSphere(const f32 centre[3], f32 radius, f32* out) const;
  // The line against an infinite cylinder; t is the parameter of the entry.
  bool HitCylinder(const f32 point[3], const f32 axis[3], f32 radius, f32* t) const;
};

// The world plane expressed in the local frame of an orthonormal m.
void TransformPlane(f32 out[4], const f32 plane[4], const RMatrix* m);
// Moeller-Trumbore, one-sided unless twoSided; t may be negative.
bool RayTriangleIntersect(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 origin[3],
                          const f32 dir[3], f32* t, bool twoSided);

// Signed pixel distance of q from the segment a-b, 0 when there is no answer
// (segment shorter than 2 pixels, or q beyond its ends).
f32 ScreenSegmentDistance(const s32 a[2], const s32 b[2], const s32 q[2], s32* closest, f32* t);

f32 Length2D(const f32 v[2]);
void DirFromAngle(f32 out[3], f32 angle);
void AxisAngleBetween(const f32 a[3], const f32 b[3], f32 axis[3], f32* angle);

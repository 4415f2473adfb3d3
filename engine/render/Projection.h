#pragma once
// Projection and frustum planes.
//
// Every 3D view is drawn through one perspective projection measured in
// screen pixels: a point at view depth z with view x lands x * scale / z
// pixels right of the screen centre, the projection scale being
// (W / 2) * cot(half field of view) for the screen width W. This module keeps
// the derived values, builds the GL projection matrix (perspective, or a
// parallel box in orthographic-3D mode) and the two sets of clipping planes
// (screen frustum and guard band) in view and in world space.
//
// The half field of view, near, far, aspect and the orthographic-3D flag live
// in the renderer state (RenderCamera.h); the rest of the projection state
// lives here.
#include "engine/core/Types.h"

// The block SetProjectionParams copies, in this order.
struct ProjectionParams {
  f32 halfFov;
  f32 secondAngle;
  u32 mode;
  f32 nearPlane;
  f32 farPlane;
  u32 extra[2];
};

enum : u32 {
  CLIP_SCREEN = 0,      // first slot of the screen frustum planes
  CLIP_GUARDBAND = 6,   // first slot of the guard-band planes
  CLIP_SLOTS = 12
};

namespace BlueRoses {

// Copies the block; null resets both angles to pi/4, the mode to 0, near to
// 25.6 and far to 2.56e6 and leaves the extra words.
// The camera as the renderer's start leaves it: no object, a half field of
// view of 45 degrees, 4:3, the range 25.6 to 2560000, perspective.
void StartProjection();
void SetProjectionParams(const ProjectionParams* block);
void SetNearFar(f32 nearPlane, f32 farPlane);
// Cotangent, projection scale and vertical field of view from the half field
// of view, the given aspect and the screen width; returns the vertical
// half-angle in radians. No GL state is set.
f32 ComputeProjection(f32 aspect);
// The same with the stored aspect.
f32 ComputeProjection();
// Rebuilds projection, planes and viewport for the current screen and camera.
// The second argument is kept for the callers' sake and has no effect.
void SetupProjection(f32 eyeOffset, f32 unused = 16.0f);
// Builds and loads a perspective matrix for a window of the view given as
// fractions of the screen (-0.5 .. 0.5 both ways, top first); out (16 floats,
// column-major) receives it when given.
void SetFrustum(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                f32 eyeOffset, bool rotated, f32* out = nullptr);
// The matrix of SetFrustum without touching GL.
void FrustumMatrix(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                   f32 eyeOffset, bool rotated, f32 out[16]);
// The same kind of matrix from a half-angle, with the correction factors.
void PerspectiveMatrix(f32 halfAngle, f32 aspect, f32 nearPlane, f32 farPlane, f32 scale,
                       f32 out[16]);
// The six view-space planes (near, left, right, bottom, top, far) of one set
// starting at slot, and their world-space copies through the camera.
void SetFrustumPlanes(s32 halfWidth, s32 halfHeight, u32 slot);
// Planes of a sub-rectangle x0, y0, x1, y1 (pixels from the viewport origin):
// near and far zero, the four sides at the rectangle's edges.
void SetRectClipPlanes(const s32 rect[4], u32 slot);
void ClearClipPlanes(u32 slot);
// The same sequence as SetupProjection with an explicit viewport and the
// handheld console's perspective matrix.
void SetupProjectionViewport(s32 x, s32 y, s32 w, s32 h);
// (model origin depth - base) / 4096, truncated.
s32 GetDepthBand(f32 base);
// Plane slots (a, b, c, d; inside when a x + b y + c z + d >= 0).
const f32 (*GetClipPlanes())[4];
const f32 (*GetWorldClipPlanes())[4];

f32 GetProjectionScale();
f32 GetCotangent();
// Vertical field of view in degrees.
f32 GetVerticalFov();
// The last perspective matrix built by SetupProjection (column-major).
const f32* GetProjectionMatrix();
f32 GetSecondAngle();
void SetSecondAngle(f32 angle);
const ProjectionParams& GetProjectionParams();
void SetCorrection(f32 x, f32 y);

// Depth of the model origin: minus the z translation of the GL modelview
// (the view z translation in orthographic-3D mode).
f32 GetViewDepthOffset();
// View depth of a world point (the view z translation in orthographic-3D mode).
f32 GetViewDepth(const f32 p[3]);
f32 WorldToPixels(f32 length);
f32 PixelsToWorld(f32 pixels, const f32 p[3]);
// The projection scale of a 512-pixel-wide screen.
f32 GetScale512();

}  // namespace BlueRoses

// The handheld console's perspective call: c = cos / sin of the vertical
// field of view (times scaleW unless it is 1); writes out when given and
// loads the matrix as the GL projection when load is non-zero.
void G3_Perspective(f32 fovySin, f32 fovyCos, f32 aspect, f32 nearPlane, f32 farPlane, f32 scaleW,
                    s32 load, f32* out);

#pragma once
// Matrix stack, 2D mode and the mapping between the window and the screens.
//
// Engine matrices are row-vector RMatrix values whose view space has z
// forward; GL's eye space looks down -z. This module loads and reads the GL
// modelview in the engine's convention (the z column negated), switches into
// and out of 2D overlay mode, keeps the window and logical screen sizes with
// the screen scale between them, and maps single points between pixels,
// view space and world space. Screen coordinates called centred are pixels
// relative to the screen centre with y up.
#include "engine/core/FastMath.h"
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

class View;

// Four u16: x, y, w, h.
struct RRect {
  u16 x, y, w, h;
  void Set(u16 rx, u16 ry, u16 rw, u16 rh) {
    x = rx;
    y = ry;
    w = rw;
    h = rh;
  }
};

// The 16 GL entries of a 4x3 engine matrix with the z column negated, and back.
void Matrix43ToGL(const f32 m[12], f32 out[16]);
void GLToMatrix43(const f32 gl[16], f32 out[12]);

namespace BlueRoses {

// Modelview.
// Loads m with the z column negated; null loads diag(1, 1, -1, 1).
void LoadMatrix43(const f32 m[12]);
// Loads the camera's view matrix.
void LoadMatrix43(const View& camera);
// Reads the GL modelview back, negating the same entries.
void GetMatrix43(f32 out[12]);

// Saves the model-view on construction and puts it back on destruction: the
// renderer's way of pushing and popping the matrix.
class ModelViewScope {
 public:
  ModelViewScope() { GetMatrix43(m_saved); }
  ~ModelViewScope() { LoadMatrix43(m_saved); }
  ModelViewScope(const ModelViewScope&) = delete;
  ModelViewScope& operator=(const ModelViewScope&) = delete;

 private:
  f32 m_saved[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};
void LoadMatrix43Plain(const RMatrix* m);
void MultMatrix43(const RMatrix* m);
void MultMatrix33(const Rotmatrix* m);
void LoadMatrix33T(const f32 rotation[9], const f32 translation[3]);
void Translate(const f32 v[3]);
void Translate3(f32 x, f32 y, f32 z);
void Scale(f32 s);
void Scale3(f32 x, f32 y, f32 z);
// Keeps only the translation of the GL modelview.
void Billboard();
// Refreshes the view-matrix cache (the GL modelview as a 4x3, no negation).
f32* GetViewMatrix();
void ViewTransformPoint(f32 out[3], const f32 p[3]);
void ViewTransform(f32 out[3], const f32 p[3]);
void ViewTransformFlip(f32 out[3], const f32 p[3]);
void ViewTransformArray(f32* out, const f32* in, u32 n);

// 2D mode: each Begin pushes projection and modelview; End2D restores the
// screen viewport and pops both.
void Begin2D();
void Begin2DViewport(s32 x, s32 y, s32 w, s32 h);
void Begin2DTopLeft(s32 x, s32 y, s32 w, s32 h);
void End2D();

// Screen and window.
// Origin (x0, y0), size from the inclusive corners, for the rest of this
// view frame: each frame starts from the whole view (or the game viewport).
void SetViewport(u16 x0, u16 y0, u32 x1, u32 y1);
// The game viewport: a screen rectangle a screen keeps from frame to frame,
// in SetViewport's terms. Setting it applies it at once (SetViewport) when
// the screen is the one drawn now, and the view frame of that screen starts
// each frame from it (within the view) instead of from the whole view,
// until it is cleared or the screen's level changes. Screens 0 and 1; -1
// the screen drawn now. A rectangle whose corners are not ordered is
// refused (false).
bool SetGameViewport(s32 screen, u16 x0, u16 y0, u32 x1, u32 y1);
void ClearGameViewport(s32 screen);
// The kept rectangle {x0, y0, x1, y1}; false when none is kept.
bool GetGameViewport(s32 screen, s32 rect[4]);
// Counts every SetGameViewport, so that a view sees that one was set.
u32 GetGameViewportSerial(s32 screen);
u16 GetLogicalWidth();
u16 GetLogicalHeight();
u16 GetWindowWidth();
u16 GetWindowHeight();
// Window size / logical size per axis; outside dual-screen mode both are the
// smaller one. Refreshed by each call.
const f32* GetScreenScale();
// Stores the window size and resets the 2D camera to diag(scale x, scale y, 1)
// with a zero offset.
void SetWindowSize(u16 width, u16 height);
// Counts the changes of the scale SetWindowSize gives the 2D camera (never
// 0): a screen-space pivot whose world matrix was made under another count
// makes it again (the 2D layer grows with the window).
u16 Get2DScaleSerial();
// The platform's console screen size.
void SetLogicalSize(u16 width, u16 height);
// On the current matrix: the 2D camera's offset and matrix, then 1 / scale.
void Apply2DCamera();

// Point mapping.
void ToCenteredScreen(s32 out[2], s32 x, s32 y);
void ScreenToView(f32 out[3], const s32 centred[2], f32 depth);
// A view-space point's centred pixel; false (the point put at kFarPixels on
// both axes, off every screen) when it has none: non-finite, or farther
// than kFarPixels from the middle.
constexpr s32 kFarPixels = 1 << 24;
bool ViewToScreen(s32 out[2], const f32 v[3]);
// Through the renderer camera; true when in front of the near distance and
// strictly inside the screen.
bool WorldToScreen(s32 out[2], const f32 p[3]);
bool IsOnScreen(s32 x, s32 y);
bool IsRectOnScreen(const s32 r[4]);
void MakePoint(u32* out, u16 x, u16 y);
void MakePointFrom(u32* out, const s16 p[2]);
// Widens min and max by the eight corners of the box (corner and size)
// transformed by m, or by the view-matrix cache when m is null.
void TransformBox(f32 min[3], f32 max[3], const f32 box[6], const RMatrix* m);

// Depth probes: 1 when the point counts as hidden or cannot be probed.
s32 ProbeDepthArea(const f32 p[3]);
s32 ProbeDepthPoint(const f32 p[3]);

}  // namespace BlueRoses

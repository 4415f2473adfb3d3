/*
 * Keeps one shared screen state, reached through Mapping(), that every function here reads or
 * changes: the viewport origin, the screen, window and logical sizes, a cached view matrix, the
 * screen scale, the 2D camera's scale serial and a kept game viewport per screen. Engine 4x3
 * matrices reach and leave the GL modelview with their z column negated. Point mapping runs a
 * world point through the camera's view matrix (WorldToScreen), projects it by projection scale
 * over depth and adds the viewport origin (ViewToScreen); ScreenToView undoes the projection at a
 * given depth. Each Begin2D variant pushes both GL matrices, so each needs a matching End2D. The
 * depth probes read the GL depth buffer at a point's pixel, so they give meaningful answers only
 * after the scene has been drawn.
 */
#include "engine/render/ScreenMapping.h"

#include <cmath>

#include "engine/core/FastMath.h"
#include "engine/core/Platform.h"
#include "engine/core/Log.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/GlExtensions.h"
#include "engine/render/Projection.h"
#include "engine/render/View.h"

namespace {

// The screen: where the view lies in the window and its size, the window's
// size and the logical size it maps; and the view matrix cached for mapping
// points to the screen, and the screen scale.
struct ScreenMappingState {
  s16 viewportX = 0, viewportY = 0;
  u16 screenWidth = 640, screenHeight = 480;
  u16 windowWidth = 640, windowHeight = 480;
  u16 logicalWidth = 640, logicalHeight = 480;
  // Rows of three: the 3x3 part in entries 0 to 8 and the translation in 9 to 11, applied to row
  // vectors by TransformByCache.
  f32 viewCache[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  f32 screenScale[2] = {1.0f, 1.0f};
  // The scale SetWindowSize gave the 2D camera last, and the count of its
  // changes (from 1, so that a pivot never placed differs).
  f32 camera2DScale[2] = {1.0f, 1.0f};
  // Starts at 1 and skips 0 when it wraps, so 0 is never a live count.
  u16 camera2DSerial = 1;
  // Per screen: the kept game viewport and the count of its settings.
  struct GameViewport {
    bool set = false;
    s32 rect[4] = {0, 0, 0, 0};
    u32 serial = 0;
  } gameViewport[2];
};

// Created on the first call as a function-local static; all the mapping functions share this one
// instance.
ScreenMappingState& Mapping() {
  static ScreenMappingState s;
  return s;
}

// The result goes through r first, so out may be the same array as p, as ViewTransformFlip and
// callers passing one buffer need; pass translate false for directions.
void TransformByCache(f32 out[3], const f32 p[3], bool translate) {
  const f32* m = Mapping().viewCache;
  f32 r[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = p[0] * m[i] + p[1] * m[3 + i] + p[2] * m[6 + i];
    if (translate) r[i] += m[9 + i];
  }
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}

// Leaves GL in modelview mode, which later glMultMatrixf and glTranslatef calls act on.
void LoadGL(const f32* gl) {
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(gl);
}

}  // namespace

// A 4x3 row m[row*3+c] becomes entry row*4+c, with c = 2 negated and 0, 0, 0, 1 as the fourth
// column; the identity 4x3 gives diag(1, 1, -1, 1).
void Matrix43ToGL(const f32 m[12], f32 out[16]) {
  for (int row = 0; row < 4; ++row) {
    out[row * 4 + 0] = m[row * 3 + 0];
    out[row * 4 + 1] = m[row * 3 + 1];
    out[row * 4 + 2] = -m[row * 3 + 2];
    out[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
  }
}

// Drops the fourth column and negates z again, so a round trip through Matrix43ToGL gives back the
// same 12 values.
void GLToMatrix43(const f32 gl[16], f32 out[12]) {
  for (int row = 0; row < 4; ++row) {
    out[row * 3 + 0] = gl[row * 4 + 0];
    out[row * 3 + 1] = gl[row * 4 + 1];
    out[row * 3 + 2] = -gl[row * 4 + 2];
  }
}

namespace BlueRoses {

u16 GetScreenWidth() { return Mapping().screenWidth; }
u16 GetScreenHeight() { return Mapping().screenHeight; }
void SetScreenWidth(u16 width) { Mapping().screenWidth = width; }
void SetScreenHeight(u16 height) { Mapping().screenHeight = height; }
void SetScreenSize(u16 width, u16 height) {
  Mapping().screenWidth = width;
  Mapping().screenHeight = height;
}
s16 GetViewportX() { return Mapping().viewportX; }
s16 GetViewportY() { return Mapping().viewportY; }
void SetViewportX(s16 x) { Mapping().viewportX = x; }
void SetViewportY(s16 y) { Mapping().viewportY = y; }
void SetViewportOrigin(s16 x, s16 y) {
  Mapping().viewportX = x;
  Mapping().viewportY = y;
}

// Resets only the viewport origin and the screen size; the window and logical sizes keep their
// values.
void StartScreen() {
  SetViewportOrigin(0, 0);
  SetScreenSize(640, 480);
}

void LoadMatrix43(const f32 m[12]) {
  static const f32 kDefault[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  f32 gl[16];
  // A null m loads the identity 4x3, which the negation turns into diag(1, 1, -1, 1).
  Matrix43ToGL(m ? m : kDefault, gl);
  LoadGL(gl);
}

void LoadMatrix43(const View& camera) { LoadMatrix43(camera.viewMatrix.m); }

void GetMatrix43(f32 out[12]) {
  f32 gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  GLToMatrix43(gl, out);
}

// Uses RMatrix::ToGL's own layout and not Matrix43ToGL, so the z column is not negated here.
void LoadMatrix43Plain(const RMatrix* m) {
  f32 gl[16];
  m->ToGL(gl);
  LoadGL(gl);
}

// Multiplies into whichever GL matrix mode is current; unlike LoadGL it does not select the
// modelview.
void MultMatrix43(const RMatrix* m) {
  f32 gl[16];
  m->ToGL(gl);
  glMultMatrixf(gl);
}

void MultMatrix33(const Rotmatrix* m) {
  f32 gl[16];
  m->ToGL(gl);
  glMultMatrixf(gl);
}

void LoadMatrix33T(const f32 rotation[9], const f32 translation[3]) {
  RMatrix m;
  for (int i = 0; i < 9; ++i) m.m[i] = rotation[i];
  for (int i = 0; i < 3; ++i) m.t[i] = translation[i];
  LoadMatrix43Plain(&m);
}

void Translate(const f32 v[3]) { glTranslatef(v[0], v[1], v[2]); }
void Translate3(f32 x, f32 y, f32 z) { glTranslatef(x, y, z); }
void Scale(f32 s) { glScalef(s, s, s); }
void Scale3(f32 x, f32 y, f32 z) { glScalef(x, y, z); }

// Keeps the translation (entries 12 to 14) and drops rotation and scale; glLoadIdentity and
// glTranslatef act on the current mode, so the modelview must be the current one.
void Billboard() {
  f32 gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  glLoadIdentity();
  glTranslatef(gl[12], gl[13], gl[14]);
}

// Copies the first three columns of each row without the z negation GetMatrix43 applies; the
// returned pointer is the shared cache, overwritten by the next call.
f32* GetViewMatrix() {
  f32 gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 3; ++c) Mapping().viewCache[row * 3 + c] = gl[row * 4 + c];
  return Mapping().viewCache;
}

void ViewTransformPoint(f32 out[3], const f32 p[3]) {
  GetViewMatrix();
  TransformByCache(out, p, true);
}

void ViewTransform(f32 out[3], const f32 p[3]) {
  GetViewMatrix();
  TransformByCache(out, p, false);
}

// Negating z turns GL's eye z, which points backwards, into the engine's depth in front of the
// eye.
void ViewTransformFlip(f32 out[3], const f32 p[3]) {
  ViewTransformPoint(out, p);
  out[2] = -out[2];
}

// Reads the modelview once for all n points, three floats each; in and out may be the same array.
void ViewTransformArray(f32* out, const f32* in, u32 n) {
  GetViewMatrix();
  for (u32 i = 0; i < n; ++i) TransformByCache(out + 3 * i, in + 3 * i, true);
}

// Sets no glViewport; the ortho box has its origin at the bottom left and is then shifted by half
// the screen, so (0, 0) is the centre, e.g. (320, 240) in pixels on a 640x480 screen.
void Begin2D() {
  ScreenMappingState& s = Mapping();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, s.screenWidth, 0.0, s.screenHeight, -10000.0, 100000.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(static_cast<f32>(s.screenWidth >> 1), static_cast<f32>(s.screenHeight >> 1), 0.0f);
}

void Begin2DViewport(s32 x, s32 y, s32 w, s32 h) {
  glViewport(x, y, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, w, 0.0, h, GetNearPlane(), GetFarPlane());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// The ortho spans the given window rectangle itself with top and bottom swapped, so y grows
// downwards from (x, y).
void Begin2DTopLeft(s32 x, s32 y, s32 w, s32 h) {
  glViewport(x, y, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(x, x + w, y + h, y, -10.0, 10.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// The viewport is put back from the stored state because the Begin2D variants may have changed it;
// GL is left in modelview mode.
void End2D() {
  ScreenMappingState& s = Mapping();
  glViewport(s.viewportX, s.viewportY, s.screenWidth, s.screenHeight);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Only stores the values; no GL call is made here, and End2D is what applies them. The corners are
// inclusive: x0 = 0, x1 = 639 gives a width of 640.
void SetViewport(u16 x0, u16 y0, u32 x1, u32 y1) {
  ScreenMappingState& s = Mapping();
  s.viewportX = static_cast<s16>(x0);
  s.viewportY = static_cast<s16>(y0);
  s.screenWidth = static_cast<u16>(x1 - x0 + 1);
  s.screenHeight = static_cast<u16>(y1 - y0 + 1);
}

namespace {
// A negative screen means the one drawn now; 1 stays 1 and any other value, e.g. 5, becomes 0.
s32 ScreenIndex(s32 screen) {
  if (screen < 0) return GetCurrentScreen();
  return screen == 1 ? 1 : 0;
}
}  // namespace

bool SetGameViewport(s32 screen, u16 x0, u16 y0, u32 x1, u32 y1) {
  // Corners above 0xFFFF are refused because sizes and origins are kept in 16 bits.
  if (x1 < x0 || y1 < y0 || x1 > 0xFFFF || y1 > 0xFFFF) {
    LogError(LOG_ENGINE, "SetGameViewport: the rectangle (%u, %u) to (%u, %u) is not one", static_cast<u32>(x0),
             static_cast<u32>(y0), x1, y1);
    return false;
  }
  const s32 index = ScreenIndex(screen);
  ScreenMappingState::GameViewport& v = Mapping().gameViewport[index];
  v.set = true;
  v.rect[0] = x0;
  v.rect[1] = y0;
  v.rect[2] = static_cast<s32>(x1);
  v.rect[3] = static_cast<s32>(y1);
  // Counts every accepted call, even one that repeats the same rectangle.
  ++v.serial;
  if (index == GetCurrentScreen()) SetViewport(x0, y0, x1, y1);
  return true;
}

// Only the flag is cleared; the rectangle and the serial keep their values.
void ClearGameViewport(s32 screen) { Mapping().gameViewport[ScreenIndex(screen)].set = false; }

// rect may be null, in which case only whether a rectangle is kept is reported.
bool GetGameViewport(s32 screen, s32 rect[4]) {
  const ScreenMappingState::GameViewport& v = Mapping().gameViewport[ScreenIndex(screen)];
  if (v.set && rect)
    for (int i = 0; i < 4; ++i) rect[i] = v.rect[i];
  return v.set;
}

u32 GetGameViewportSerial(s32 screen) { return Mapping().gameViewport[ScreenIndex(screen)].serial; }

u16 GetLogicalWidth() { return Mapping().logicalWidth; }
u16 GetLogicalHeight() { return Mapping().logicalHeight; }
u16 GetWindowWidth() { return Mapping().windowWidth; }
u16 GetWindowHeight() { return Mapping().windowHeight; }

// With a 1280x720 window and a 640x480 logical size the ratios are 2.0 and 1.5; outside
// dual-screen mode both become 1.5, which keeps the aspect. The result is written into the shared
// array.
const f32* GetScreenScale() {
  ScreenMappingState& s = Mapping();
  f32 x = FDIV(static_cast<f32>(s.windowWidth), static_cast<f32>(s.logicalWidth));
  f32 y = FDIV(static_cast<f32>(s.windowHeight), static_cast<f32>(s.logicalHeight));
  if (!IsDualScreen()) {
    f32 smaller = x < y ? x : y;
    x = y = smaller;
  }
  Mapping().screenScale[0] = x;
  Mapping().screenScale[1] = y;
  return Mapping().screenScale;
}

void SetWindowSize(u16 width, u16 height) {
  ScreenMappingState& s = Mapping();
  s.windowWidth = width;
  s.windowHeight = height;
  // The scale is taken from the logical size at this moment; a later SetLogicalSize does not reach
  // the 2D camera until SetWindowSize runs again.
  const f32* scale = GetScreenScale();
  if (scale[0] != s.camera2DScale[0] || scale[1] != s.camera2DScale[1]) {
    s.camera2DScale[0] = scale[0];
    s.camera2DScale[1] = scale[1];
    if (++s.camera2DSerial == 0) s.camera2DSerial = 1;
  }
  // The 2D camera is reset on every call, even when the scale and the serial did not change.
  RMatrix& camera2D = GetCamera().camera2D;
  camera2D.SetScale(scale[0], scale[1], 1.0f);
  camera2D.t[0] = camera2D.t[1] = camera2D.t[2] = 0.0f;
}

u16 Get2DScaleSerial() { return Mapping().camera2DSerial; }

void SetLogicalSize(u16 width, u16 height) {
  ScreenMappingState& s = Mapping();
  s.logicalWidth = width;
  s.logicalHeight = height;
}

// GL applies these to points in reverse order, so the final 1 / scale acts first and divides out
// the window scale that SetWindowSize puts into the 2D camera.
void Apply2DCamera() {
  const RMatrix& camera2D = GetCamera().camera2D;
  glTranslatef(camera2D.t[0], camera2D.t[1], camera2D.t[2]);
  MultMatrix33(&camera2D);
  const f32* scale = GetScreenScale();
  glScalef(1.0f / scale[0], 1.0f / scale[1], 1.0f);
}

// Moves the origin to the screen centre with y up: (400, 100) on a 640x480 screen gives (80, 140).
void ToCenteredScreen(s32 out[2], s32 x, s32 y) {
  ScreenMappingState& s = Mapping();
  out[0] = x - (s.screenWidth >> 1);
  out[1] = (s.screenHeight >> 1) - y;
}

// Reverses the perspective division: pixel 80 at depth 10 with projection scale 400 gives 2.0. In
// ortho 3D the depth comes from the camera's translation, so the factor is the same everywhere.
void ScreenToView(f32 out[3], const s32 centred[2], f32 depth) {
  if (GetOrtho3D()) depth = GetCamera().viewMatrix.t[2];
  const f32 s = FDIV(depth, GetProjectionScale());
  out[0] = static_cast<f32>(centred[0]) * s;
  out[1] = static_cast<f32>(centred[1]) * s;
  out[2] = depth;
}

// Pixel = projection scale / depth times the view position, plus the viewport origin: (2, 1, 10)
// with scale 400 gives (80, 40). In ortho 3D the camera's z is used, or 1 when it is about 0.
bool ViewToScreen(s32 out[2], const f32 v[3]) {
  ScreenMappingState& s = Mapping();
  f32 k;
  if (GetOrtho3D()) {
    const f32 z = GetCamera().viewMatrix.t[2];
    k = std::fabs(z) < 1e-7f ? 1.0f : FDIV(GetProjectionScale(), z);
  } else {
    k = FDIV(GetProjectionScale(), v[2]);
  }
  const f32 x = k * v[0], y = k * v[1];
  // A point on the eye's plane (or a camera gone non-finite) has no pixel:
  // it is put far off the screen and refused.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFarPixels || std::fabs(y) > kFarPixels) {
    out[0] = out[1] = kFarPixels;
    return false;
  }
  out[0] = RoundPixel(x) + s.viewportX;
  out[1] = RoundPixel(y) + s.viewportY;
  return true;
}

bool WorldToScreen(s32 out[2], const f32 p[3]) {
  RVector q;
  q.Set(p[0], p[1], p[2]);
  MulVectorMatrix(&q, &q, &GetCamera().viewMatrix);
  // The negated test also refuses a NaN depth; out is not written when the point is not beyond the
  // near plane.
  if (!GetOrtho3D() && !(q.z > GetNearPlane())) return false;
  if (!ViewToScreen(out, &q.x)) return false;
  return IsOnScreen(out[0], out[1]);
}

// An open box of half sizes: on a 640-wide screen x runs from -319 to 319.
bool IsOnScreen(s32 x, s32 y) {
  ScreenMappingState& s = Mapping();
  const s32 hw = s.screenWidth >> 1, hh = s.screenHeight >> 1;
  return -hw < x && x < hw && -hh < y && y < hh;
}

// r is {x0, y0, x1, y1} in centred pixels; a rectangle that only touches the screen's edge counts
// as on screen.
bool IsRectOnScreen(const s32 r[4]) {
  ScreenMappingState& s = Mapping();
  const s32 hw = s.screenWidth >> 1, hh = s.screenHeight >> 1;
  return !(r[0] > hw || r[2] < -hw || r[1] > hh || r[3] < -hh);
}

// x fills the low 16 bits and y the high: (3, 5) gives 0x00050003; a negative s16 in MakePointFrom
// keeps its 16-bit pattern, -1 giving 0xFFFF.
void MakePoint(u32* out, u16 x, u16 y) { *out = static_cast<u32>(x) | (static_cast<u32>(y) << 16); }

void MakePointFrom(u32* out, const s16 p[2]) {
  MakePoint(out, static_cast<u16>(p[0]), static_cast<u16>(p[1]));
}

// box is a corner and a size; bits 1, 2 and 4 of the corner index pick which axes get the size
// added. min and max are only widened, so the caller must set their starting values.
void TransformBox(f32 min[3], f32 max[3], const f32 box[6], const RMatrix* m) {
  RMatrix cache;
  if (!m) {
    GetViewMatrix();
    for (int i = 0; i < 9; ++i) cache.m[i] = Mapping().viewCache[i];
    for (int i = 0; i < 3; ++i) cache.t[i] = Mapping().viewCache[9 + i];
    m = &cache;
  }
  for (int corner = 0; corner < 8; ++corner) {
    RVector p;
    p.Set(box[0] + ((corner & 1) ? box[3] : 0.0f), box[1] + ((corner & 2) ? box[4] : 0.0f),
          box[2] + ((corner & 4) ? box[5] : 0.0f));
    MulVectorMatrix(&p, &p, m);
    const f32* q = &p.x;
    for (int i = 0; i < 3; ++i) {
      if (q[i] < min[i]) min[i] = q[i];
      if (q[i] > max[i]) max[i] = q[i];
    }
  }
}

namespace {
// GL window position (origin at the bottom left) of a view-space point for the
// depth probes; false when it lies outside the probed area. The centred
// screen position is converted first, so that every part of the screen is
// probed at the point's own pixel.
bool ProbePosition(const f32 q[3], s32 xy[2]) {
  ScreenMappingState& s = Mapping();
  s32 centred[2];
  ViewToScreen(centred, q);
  // Removes the viewport origin ViewToScreen added and moves the origin to the bottom left:
  // centred (0, 0) on 640x480 becomes (320, 240). A refused point arrives at kFarPixels and fails
  // the range test.
  const s32 px = centred[0] - s.viewportX + (s.screenWidth >> 1);
  const s32 py = centred[1] - s.viewportY + (s.screenHeight >> 1);
  // The margin keeps the 2x2 read of ProbeDepthArea inside the screen: px runs from 1 to width -
  // 3.
  if (px <= 0 || px >= s.screenWidth - 2 || py <= 0 || py >= s.screenHeight - 2) return false;
  xy[0] = s.viewportX + px;
  xy[1] = s.viewportY + py;
  return true;
}
}  // namespace

// Uses the renderer camera's view matrix, not the GL modelview.
s32 ProbeDepthArea(const f32 p[3]) {
  RVector q;
  q.Set(p[0], p[1], p[2]);
  MulVectorMatrix(&q, &q, &GetCamera().viewMatrix);
  if (q.z < GetNearPlane()) return 1;
  s32 xy[2];
  if (!ProbePosition(&q.x, xy)) return 1;
  f32 depth[4] = {0, 0, 0, 0};
  glReadPixels(xy[0], xy[1], 2, 2, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
  // Depths read as floats lie in 0 to 1, so the sum is below 4 when any of the four pixels is
  // nearer than the far end; only four samples at 1.0 give 0.
  return depth[0] + depth[1] + depth[2] + depth[3] < 4.0f ? 1 : 0;
}

// Uses the GL modelview, not the renderer camera, and the flipped z as depth.
s32 ProbeDepthPoint(const f32 p[3]) {
  f32 q[3];
  ViewTransformFlip(q, p);
  const f32 d = q[2];
  if (d < GetNearPlane() || d > GetFarPlane()) return 1;
  s32 xy[2];
  if (!ProbePosition(q, xy)) return 1;
  f32 b = 0.0f;
  glReadPixels(xy[0], xy[1], 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &b);
  const f32* m = GetProjectionMatrix();
  // Turns the stored depth back into a view depth: b maps to 2b - 1 in GL's depth range, and d =
  // m[14] / (that + m[10]); for a glFrustum-style matrix b = 1 gives the far distance.
  const f32 stored = FDIV(m[14], 2.0f * b - 1.0f + m[10]);
  return stored < d ? 1 : 0;
}

}  // namespace BlueRoses

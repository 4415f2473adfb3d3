/*
 * Keeps one shared projection state (camera, near and far planes, half field of view, aspect,
 * orthographic flag) and derives from it the pixel scale, the vertical field of view, the
 * projection matrix and the clip planes. Setters, StartProjection or SetProjectionParams change
 * the parameters. SetupProjection and SetupProjectionViewport then call ComputeProjection first,
 * because SetFrustumPlanes reads the scale it produces, and afterwards load the GL projection.
 * Each clip plane is kept in view space and also in world space, transformed by the camera's view
 * matrix as it is at the time the plane is set. The depth and pixel helpers read either that view
 * matrix or the current GL modelview matrix.
 */
#include "engine/render/Projection.h"

#include <cmath>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/FastMath.h"
#include "engine/core/Geometry.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/GlExtensions.h"

namespace {

// Half angle restored by SetProjectionParams(nullptr) for both the field of view and the second
// angle.
const f32 kDefaultAngle = 0.7853982f;
// Factor that turns radians into degrees; only verticalFov is stored in degrees.
const f32 kDegrees = 57.2957763671875f;

// What the projection keeps between calls: the camera with its range, field
// of view and aspect, and what is derived from them (scale, matrix, clip
// planes in view and world space).
struct ProjectionState {
  View camera;
  f32 nearPlane = 25.6f, farPlane = 2560000.0f;
  f32 fov = 0.785398f, fovDefault = 0.785398f;  // half angles
  f32 aspect = 0.75f;
  u32 ortho3D = 0;
  ProjectionParams params = {kDefaultAngle, kDefaultAngle, 0, 25.6f, 2.56e6f, {0, 0}};
  // Set by ComputeProjection to cotangent times half the screen width, which is pixels per unit at
  // depth 1; with tan(fov) = 1 and a 640-pixel screen it is 320.
  f32 scale = 320.0f;
  f32 cotangent = 1.0f;
  f32 verticalFov = 73.739795f;
  f32 matrix[16] = {};
  // Factors on the x and y scale, applied by PerspectiveMatrix and by G3_Perspective when it loads
  // the matrix.
  f32 correction[2] = {1.0f, 1.0f};
  f32 planes[CLIP_SLOTS][4] = {};
  f32 worldPlanes[CLIP_SLOTS][4] = {};
};

// Function-local static, built on first use and shared by every function of this file.
ProjectionState& Proj() {
  static ProjectionState state;
  return state;
}

// The renderer keeps half field of view, near and far; this copy mirrors them
// for GetProjectionParams.
const ProjectionParams& SyncParams() {
  ProjectionState& s = Proj();
  Proj().params.halfFov = s.fov;
  Proj().params.nearPlane = s.nearPlane;
  Proj().params.farPlane = s.farPlane;
  return Proj().params;
}

// Out-of-range slots are ignored. The world copy uses the view matrix at this moment, so a later
// camera move leaves it stale until the plane is set again.
void SetPlane(u32 slot, f32 a, f32 b, f32 c, f32 d) {
  if (slot >= CLIP_SLOTS) return;
  f32* p = Proj().planes[slot];
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
  TransformPlane(Proj().worldPlanes[slot], p, &Proj().camera.viewMatrix);
}

// The camera's distance along view z; orthographic mode uses it as the depth of everything.
f32 ViewZTranslation() { return Proj().camera.viewMatrix.t[2]; }

}  // namespace

namespace BlueRoses {

View& GetCamera() { return Proj().camera; }
f32 GetNearPlane() { return Proj().nearPlane; }
f32 GetFarPlane() { return Proj().farPlane; }
void SetNearPlane(f32 nearPlane) { Proj().nearPlane = nearPlane; }
void SetFarPlane(f32 farPlane) { Proj().farPlane = farPlane; }
f32 GetFov() { return Proj().fov; }
void SetFov(f32 halfFov) { Proj().fov = halfFov; }
f32 GetFovDefault() { return Proj().fovDefault; }
void SetFovDefault(f32 halfFov) { Proj().fovDefault = halfFov; }
f32 GetAspect() { return Proj().aspect; }
void SetAspect(f32 aspect) { Proj().aspect = aspect; }
u32 GetOrtho3D() { return Proj().ortho3D; }
void SetOrtho3D(u32 on) { Proj().ortho3D = on; }

// Resets the parameters only; scale, matrix and planes keep their values until the next setup
// call.
void StartProjection() {
  ProjectionState& s = Proj();
  s.aspect = 0.75f;
  s.camera.Init(nullptr);
  s.fov = s.fovDefault = 0.785398f;
  s.ortho3D = 0;
  s.nearPlane = 25.6f;
  s.farPlane = 2560000.0f;
}

// A null block restores the defaults, resets secondAngle and mode, and keeps the block's other
// fields.
void SetProjectionParams(const ProjectionParams* block) {
  ProjectionState& s = Proj();
  if (block) {
    Proj().params = *block;
    s.fov = block->halfFov;
    s.nearPlane = block->nearPlane;
    s.farPlane = block->farPlane;
    return;
  }
  s.fov = kDefaultAngle;
  s.nearPlane = 25.6f;
  s.farPlane = 2.56e6f;
  Proj().params.secondAngle = kDefaultAngle;
  Proj().params.mode = 0;
  SyncParams();
}

void SetNearFar(f32 nearPlane, f32 farPlane) {
  Proj().nearPlane = nearPlane;
  Proj().farPlane = farPlane;
}

// Half vertical angle v = atan(aspect × tan(fov)); with tan = 1 and aspect 0.75, v ≈ 0.6435 rad
// and verticalFov ≈ 73.74 degrees, the initial value. Returns v in radians.
f32 ComputeProjection(f32 aspect) {
  ProjectionState& s = Proj();
  const f32 t = std::tan(s.fov);
  Proj().cotangent = 1.0f / t;
  Proj().scale = Proj().cotangent * static_cast<f32>(GetScreenWidth()) * 0.5f;
  const f32 v = std::atan(aspect * t);
  Proj().verticalFov = (v + v) * kDegrees;
  return v;
}

f32 ComputeProjection() { return ComputeProjection(Proj().aspect); }

// The second parameter is unused. Clip planes are built for the half screen in CLIP_SCREEN and for
// a 2047-pixel half size in CLIP_GUARDBAND before the matrix is loaded.
void SetupProjection(f32 eyeOffset, f32) {
  ProjectionState& s = Proj();
  const f32 v = ComputeProjection(s.aspect);
  SetFrustumPlanes(static_cast<s32>(GetScreenWidth() * 0.5f), static_cast<s32>(GetScreenHeight() * 0.5f), CLIP_SCREEN);
  SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
  // The 3D ordering table's depth buckets follow the camera's range.
  GetTable3D().SetNearFar(s.nearPlane, s.farPlane);
  glViewport(GetViewportX(), GetViewportY(), GetScreenWidth(), GetScreenHeight());
  if (!s.ortho3D && v != 0.0f) {
    // With the window -0.5..0.5 and scale 1, FrustumMatrix gives out[0] = 1/tan(fov), the
    // cotangent; the result is kept in the state's matrix.
    SetFrustum(-0.5f, 0.5f, 0.5f, -0.5f, s.nearPlane, s.farPlane, 1.0f, eyeOffset, false, Proj().matrix);
    return;
  }
  // e × width is the half visible width at the camera's distance; at distance 640 with scale 320
  // and width 640, e = 1 and w = 640.
  const f32 e = FDIV(ViewZTranslation(), 2.0f * Proj().scale);
  const f64 w = static_cast<f64>(e * static_cast<f32>(GetScreenWidth()));
  const f64 h = static_cast<f64>(e * static_cast<f32>(GetScreenHeight()));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-w, w, -h, h, -2.56e7, 2.56e7);
  glMatrixMode(GL_MODELVIEW);
}

// Column-major matrix for glMultMatrixf; x and y are the tangents of the horizontal and vertical
// half angles (other values when rotated), and eyeOffset is added to the depth translation term.
void FrustumMatrix(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                   f32 eyeOffset, bool rotated, f32 out[16]) {
  const f32 t = std::tan(Proj().fov);
  const f32 a = Proj().aspect;
  f32 x = t, y = a * t;
  if (rotated) {
    x = a * t;
    y = t / 2.0f;
  }
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  out[0] = scale / (x * (right - left));
  out[5] = scale / (y * (top - bottom));
  out[8] = out[0] * x * (left + right);
  out[9] = out[5] * y * (top + bottom);
  const f32 k = scale / (nearPlane - farPlane);
  out[10] = (nearPlane + farPlane) * k;
  out[11] = -scale;
  out[14] = 2.0f * nearPlane * farPlane * k + eyeOffset;
}

void SetFrustum(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                f32 eyeOffset, bool rotated, f32* out) {
  f32 local[16];
  // A null out still builds the matrix, in a local buffer.
  f32* m = out ? out : local;
  FrustumMatrix(left, right, top, bottom, nearPlane, farPlane, scale, eyeOffset, rotated, m);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixf(m);
  // Rotated output adds a 90-degree turn about z after the frustum.
  if (rotated) glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
}

// Only fills out and loads nothing; aspect multiplies the y scale here, and the correction factors
// apply to both axes.
void PerspectiveMatrix(f32 halfAngle, f32 aspect, f32 nearPlane, f32 farPlane, f32 scale,
                       f32 out[16]) {
  const f32 cot = 1.0f / std::tan(halfAngle);
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  out[0] = cot * scale * Proj().correction[0];
  out[5] = cot * aspect * scale * Proj().correction[1];
  const f32 k = scale / (nearPlane - farPlane);
  out[10] = (nearPlane + farPlane) * k;
  out[11] = -scale;
  out[14] = 2.0f * nearPlane * farPlane * k;
}

void SetFrustumPlanes(s32 halfWidth, s32 halfHeight, u32 slot) {
  ProjectionState& s = Proj();
  // Six slots are needed from slot onward: near, right/left side pair, top/bottom pair, far.
  if (slot > CLIP_SLOTS - 6) return;
  if (!s.ortho3D) {
    // Angle from the view axis to a screen edge halfWidth pixels away, so the side planes pass
    // through the eye and that edge.
    const f32 a = std::atan2(static_cast<f32>(halfWidth), Proj().scale);
    const f32 b = std::atan2(static_cast<f32>(halfHeight), Proj().scale);
    const f32 ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    SetPlane(slot + 0, 0.0f, 0.0f, 1.0f, -s.nearPlane);
    SetPlane(slot + 1, ca, 0.0f, sa, 0.0f);
    SetPlane(slot + 2, -ca, 0.0f, sa, 0.0f);
    SetPlane(slot + 3, 0.0f, cb, sb, 0.0f);
    SetPlane(slot + 4, 0.0f, -cb, sb, 0.0f);
    SetPlane(slot + 5, 0.0f, 0.0f, -1.0f, s.farPlane);
    return;
  }
  const f32 e = FDIV(ViewZTranslation(), 2.0f * Proj().scale);
  const f32 w = static_cast<f32>(GetScreenWidth()) * e;
  const f32 h = static_cast<f32>(GetScreenHeight()) * e;
  // Orthographic views get no near plane (all zeros); the sides sit at the half extents, as in
  // SetupProjection.
  SetPlane(slot + 0, 0.0f, 0.0f, 0.0f, 0.0f);
  SetPlane(slot + 1, 1.0f, 0.0f, 0.0f, w);
  SetPlane(slot + 2, -1.0f, 0.0f, 0.0f, w);
  SetPlane(slot + 3, 0.0f, 1.0f, 0.0f, h);
  SetPlane(slot + 4, 0.0f, -1.0f, 0.0f, h);
  SetPlane(slot + 5, 0.0f, 0.0f, -1.0f, s.farPlane);
}

// rect holds x0, y0, x1, y1 in window pixels, made relative to the viewport; the near and far
// slots are left zero in both spaces.
void SetRectClipPlanes(const s32 rect[4], u32 slot) {
  ProjectionState& s = Proj();
  if (slot > CLIP_SLOTS - 6) return;
  const f32 x0 = static_cast<f32>(rect[0] - GetViewportX()), x1 = static_cast<f32>(rect[2] - GetViewportX());
  const f32 y0 = static_cast<f32>(rect[1] - GetViewportY()), y1 = static_cast<f32>(rect[3] - GetViewportY());
  const f32 scale = Proj().scale;
  SetPlane(slot + 0, 0.0f, 0.0f, 0.0f, 0.0f);
  if (!s.ortho3D) {
    const f32 a0 = std::atan2(x0, scale), a1 = std::atan2(x1, scale);
    const f32 b0 = std::atan2(y0, scale), b1 = std::atan2(y1, scale);
    SetPlane(slot + 1, std::cos(a0), 0.0f, -std::sin(a0), 0.0f);
    SetPlane(slot + 2, -std::cos(a1), 0.0f, std::sin(a1), 0.0f);
    SetPlane(slot + 3, 0.0f, std::cos(b0), -std::sin(b0), 0.0f);
    SetPlane(slot + 4, 0.0f, -std::cos(b1), std::sin(b1), 0.0f);
  } else {
    const f32 e = FDIV(ViewZTranslation(), scale);
    SetPlane(slot + 1, 1.0f, 0.0f, 0.0f, -x0 * e);
    SetPlane(slot + 2, -1.0f, 0.0f, 0.0f, x1 * e);
    SetPlane(slot + 3, 0.0f, 1.0f, 0.0f, -y0 * e);
    SetPlane(slot + 4, 0.0f, -1.0f, 0.0f, y1 * e);
  }
  std::memset(Proj().planes[slot + 5], 0, sizeof(Proj().planes[slot + 5]));
  std::memset(Proj().worldPlanes[slot + 5], 0, sizeof(Proj().worldPlanes[slot + 5]));
}

// Like SetupProjection but with an explicit viewport and a matrix built and loaded through
// G3_Perspective; the ordering table's range is not updated here.
void SetupProjectionViewport(s32 x, s32 y, s32 w, s32 h) {
  ProjectionState& s = Proj();
  const f32 v = ComputeProjection(s.aspect);
  SetFrustumPlanes(static_cast<s32>(GetScreenWidth() * 0.5f), static_cast<s32>(GetScreenHeight() * 0.5f), CLIP_SCREEN);
  SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
  glViewport(x, y, w, h);
  G3_Perspective(std::sin(v), std::cos(v), s.aspect, s.nearPlane, s.farPlane, 1.0f, 1, Proj().matrix);
}

// Depth above base in steps of 4096, truncated toward zero: depth 10000 and base 1808 give 2.
s32 GetDepthBand(f32 base) {
  const f32 depth = GetViewDepthOffset();
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  if (overlay && overlay->IsVisible())
    overlay->PrintAtPixel(240, 260, "z %f", static_cast<double>(depth));
  return static_cast<s32>((depth - base) * (1.0f / 4096.0f));
}

void ClearClipPlanes(u32 slot) {
  if (slot >= CLIP_SLOTS) return;
  std::memset(Proj().planes[slot], 0, sizeof(Proj().planes[slot]));
  std::memset(Proj().worldPlanes[slot], 0, sizeof(Proj().worldPlanes[slot]));
}

const f32 (*GetClipPlanes())[4] { return Proj().planes; }
const f32 (*GetWorldClipPlanes())[4] { return Proj().worldPlanes; }

f32 GetProjectionScale() { return Proj().scale; }
f32 GetCotangent() { return Proj().cotangent; }
f32 GetVerticalFov() { return Proj().verticalFov; }
const f32* GetProjectionMatrix() { return Proj().matrix; }
f32 GetSecondAngle() { return Proj().params.secondAngle; }
void SetSecondAngle(f32 angle) { Proj().params.secondAngle = angle; }
const ProjectionParams& GetProjectionParams() { return SyncParams(); }

void SetCorrection(f32 x, f32 y) {
  Proj().correction[0] = x;
  Proj().correction[1] = y;
}

// Perspective mode reads the loaded GL modelview, so the result depends on which matrix is
// current.
f32 GetViewDepthOffset() {
  if (Proj().ortho3D) return ViewZTranslation();
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return -m[14];
}

// View-space z of p from the view matrix's third column; orthographic mode ignores p.
f32 GetViewDepth(const f32 p[3]) {
  const RMatrix& v = Proj().camera.viewMatrix;
  if (Proj().ortho3D) return v.t[2];
  return p[0] * v.m[2] + p[1] * v.m[5] + p[2] * v.m[8] + v.t[2];
}

// Size on screen of a length at the current depth: 100 units at depth 3200 with scale 320 give 10
// pixels.
f32 WorldToPixels(f32 length) { return FDIV(length * Proj().scale, GetViewDepthOffset()); }

f32 PixelsToWorld(f32 pixels, const f32 p[3]) {
  const f32 depth = p ? GetViewDepth(p) : GetViewDepthOffset();
  return FDIV(pixels * depth, Proj().scale);
}

// Scale for a screen 512 pixels wide: 256 × cotangent.
f32 GetScale512() { return 256.0f / std::tan(Proj().fov); }

}  // namespace BlueRoses

void G3_Perspective(f32 fovySin, f32 fovyCos, f32 aspect, f32 nearPlane, f32 farPlane, f32 scaleW,
                    s32 load, f32* out) {
  R_ASSERT_MSG(fovySin > 0.0f && fovySin < 1.0f, "G3_Perspective: sine of fovy out of range.");
  R_ASSERT_MSG(fovyCos > -1.0f && fovyCos < 1.0f, "G3_Perspective: cosine of fovy out of range.");
  // cos/sin is the cotangent of the vertical half angle; x uses it times aspect.
  f32 c = FDIV(fovyCos, fovySin);
  const bool scaled = scaleW != 1.0f;
  if (scaled) c *= scaleW;
  f32 m[16] = {};
  m[0] = c * aspect;
  m[5] = c;
  const f32 k = FDIV(1.0f, nearPlane - farPlane);
  m[10] = (nearPlane + farPlane) * k;
  m[11] = -scaleW;
  m[14] = 2.0f * nearPlane * farPlane * k;
  if (scaled) {
    m[10] *= scaleW;
    m[14] *= scaleW;
  }
  // out receives the matrix without the correction factors, which only go into the loaded copy.
  if (out) std::memcpy(out, m, sizeof(m));
  if (load) {
    m[0] *= Proj().correction[0];
    m[5] *= Proj().correction[1];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
  }
}

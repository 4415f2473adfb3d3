#define DORVELKIN_RENDERER_CORE
#include "engine/render/Projection.h"
#include "engine/render/BlueRosesState.h"

#include <cmath>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/FastMath.h"
#include "engine/core/Geometry.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/GlExtensions.h"

namespace {

const f32 kDefaultAngle = 0.7853982f;
const f32 kDegrees = 57.2957763671875f;

struct ProjectionState {
  ProjectionParams params = {kDefaultAngle, kDefaultAngle, 0, 25.6f, 2.56e6f, {0, 0}};
  f32 scale = 320.0f;
  f32 cotangent = 1.0f;
  f32 verticalFov = 73.739795f;
  f32 matrix[16] = {};
  f32 correction[2] = {1.0f, 1.0f};
  f32 planes[CLIP_SLOTS][4] = {};
  f32 worldPlanes[CLIP_SLOTS][4] = {};
};

ProjectionState g_projection;

// The renderer keeps half field of view, near and far; this copy mirrors them
// for GetProjectionParams.
const ProjectionParams& SyncParams() {
  BlueRosesState& s = BlueRoses::GetState();
  g_projection.params.halfFov = s.fov;
  g_projection.params.nearPlane = s.nearPlane;
  g_projection.params.farPlane = s.farPlane;
  return g_projection.params;
}

void SetPlane(u32 slot, f32 a, f32 b, f32 c, f32 d) {
  if (slot >= CLIP_SLOTS) return;
  f32* p = g_projection.planes[slot];
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
  TransformPlane(g_projection.worldPlanes[slot], p, &BlueRoses::GetState().camera.viewMatrix);
}

f32 ViewZTranslation() { return BlueRoses::GetState().camera.viewMatrix.t[2]; }

}  // namespace

namespace BlueRoses {

void SetProjectionParams(const ProjectionParams* block) {
  BlueRosesState& s = GetState();
  if (block) {
    g_projection.params = *block;
    s.fov = block->halfFov;
    s.nearPlane = block->nearPlane;
    s.farPlane = block->farPlane;
    return;
  }
  s.fov = kDefaultAngle;
  s.nearPlane = 25.6f;
  s.farPlane = 2.56e6f;
  g_projection.params.secondAngle = kDefaultAngle;
  g_projection.params.mode = 0;
  SyncParams();
}

void SetNearFar(f32 nearPlane, f32 farPlane) {
  GetState().nearPlane = nearPlane;
  GetState().farPlane = farPlane;
}

f32 ComputeProjection(f32 aspect) {
  BlueRosesState& s = GetState();
  const f32 t = std::tan(s.fov);
  g_projection.cotangent = 1.0f / t;
  g_projection.scale = g_projection.cotangent * static_cast<f32>(s.screenWidth) * 0.5f;
  const f32 v = std::atan(aspect * t);
  g_projection.verticalFov = (v + v) * kDegrees;
  return v;
}

f32 ComputeProjection() { return ComputeProjection(GetState().aspect); }

void SetupProjection(f32 eyeOffset, f32) {
  BlueRosesState& s = GetState();
  const f32 v = ComputeProjection(s.aspect);
  SetFrustumPlanes(static_cast<s32>(s.screenWidth * 0.5f), static_cast<s32>(s.screenHeight * 0.5f),
                   CLIP_SCREEN);
  SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
  // The 3D ordering table's depth buckets follow the camera's range.
  s.table3D.SetNearFar(s.nearPlane, s.farPlane);
  glViewport(s.viewportX, s.viewportY, s.screenWidth, s.screenHeight);
  if (!s.ortho3D && v != 0.0f) {
    SetFrustum(-0.5f, 0.5f, 0.5f, -0.5f, s.nearPlane, s.farPlane, 1.0f, eyeOffset, false,
               g_projection.matrix);
    return;
  }
  const f32 e = FDIV(ViewZTranslation(), 2.0f * g_projection.scale);
  const f64 w = static_cast<f64>(e * static_cast<f32>(s.screenWidth));
  const f64 h = static_cast<f64>(e * static_cast<f32>(s.screenHeight));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-w, w, -h, h, -2.56e7, 2.56e7);
  glMatrixMode(GL_MODELVIEW);
}

void FrustumMatrix(f32 left, f32 right, f32 top, f32 bottom, f32 nearPlane, f32 farPlane, f32 scale,
                   f32 eyeOffset, bool rotated, f32 out[16]) {
  const f32 t = std::tan(GetState().fov);
  const f32 a = GetState().aspect;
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
  f32* m = out ? out : local;
  FrustumMatrix(left, right, top, bottom, nearPlane, farPlane, scale, eyeOffset, rotated, m);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixf(m);
  if (rotated) glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
}

void PerspectiveMatrix(f32 halfAngle, f32 aspect, f32 nearPlane, f32 farPlane, f32 scale,
                       f32 out[16]) {
  const f32 cot = 1.0f / std::tan(halfAngle);
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  out[0] = cot * scale * g_projection.correction[0];
  out[5] = cot * aspect * scale * g_projection.correction[1];
  const f32 k = scale / (nearPlane - farPlane);
  out[10] = (nearPlane + farPlane) * k;
  out[11] = -scale;
  out[14] = 2.0f * nearPlane * farPlane * k;
}

void SetFrustumPlanes(s32 halfWidth, s32 halfHeight, u32 slot) {
  BlueRosesState& s = GetState();
  if (slot > CLIP_SLOTS - 6) return;
  if (!s.ortho3D) {
    const f32 a = std::atan2(static_cast<f32>(halfWidth), g_projection.scale);
    const f32 b = std::atan2(static_cast<f32>(halfHeight), g_projection.scale);
    const f32 ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    SetPlane(slot + 0, 0.0f, 0.0f, 1.0f, -s.nearPlane);
    SetPlane(slot + 1, ca, 0.0f, sa, 0.0f);
    SetPlane(slot + 2, -ca, 0.0f, sa, 0.0f);
    SetPlane(slot + 3, 0.0f, cb, sb, 0.0f);
    SetPlane(slot + 4, 0.0f, -cb, sb, 0.0f);
    SetPlane(slot + 5, 0.0f, 0.0f, -1.0f, s.farPlane);
    return;
  }
  const f32 e = FDIV(ViewZTranslation(), 2.0f * g_projection.scale);
  const f32 w = static_cast<f32>(s.screenWidth) * e;
  const f32 h = static_cast<f32>(s.screenHeight) * e;
  SetPlane(slot + 0, 0.0f, 0.0f, 0.0f, 0.0f);
  SetPlane(slot + 1, 1.0f, 0.0f, 0.0f, w);
  SetPlane(slot + 2, -1.0f, 0.0f, 0.0f, w);
  SetPlane(slot + 3, 0.0f, 1.0f, 0.0f, h);
  SetPlane(slot + 4, 0.0f, -1.0f, 0.0f, h);
  SetPlane(slot + 5, 0.0f, 0.0f, -1.0f, s.farPlane);
}

void SetRectClipPlanes(const s32 rect[4], u32 slot) {
  BlueRosesState& s = GetState();
  if (slot > CLIP_SLOTS - 6) return;
  const f32 x0 = static_cast<f32>(rect[0] - s.viewportX), x1 = static_cast<f32>(rect[2] - s.viewportX);
  const f32 y0 = static_cast<f32>(rect[1] - s.viewportY), y1 = static_cast<f32>(rect[3] - s.viewportY);
  const f32 scale = g_projection.scale;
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
  std::memset(g_projection.planes[slot + 5], 0, sizeof(g_projection.planes[slot + 5]));
  std::memset(g_projection.worldPlanes[slot + 5], 0, sizeof(g_projection.worldPlanes[slot + 5]));
}

void SetupProjectionViewport(s32 x, s32 y, s32 w, s32 h) {
  BlueRosesState& s = GetState();
  const f32 v = ComputeProjection(s.aspect);
  SetFrustumPlanes(static_cast<s32>(s.screenWidth * 0.5f), static_cast<s32>(s.screenHeight * 0.5f),
                   CLIP_SCREEN);
  SetFrustumPlanes(2047, 2047, CLIP_GUARDBAND);
  glViewport(x, y, w, h);
  G3_Perspective(std::sin(v), std::cos(v), s.aspect, s.nearPlane, s.farPlane, 1.0f, 1,
                 g_projection.matrix);
}

s32 GetDepthBand(f32 base) {
  const f32 depth = GetViewDepthOffset();
  DebugOverlay* overlay = DebugOverlay::GetInstance();
  if (overlay && overlay->IsVisible())
    overlay->PrintAtPixel(240, 260, "z %f", static_cast<double>(depth));
  return static_cast<s32>((depth - base) * (1.0f / 4096.0f));
}

void ClearClipPlanes(u32 slot) {
  if (slot >= CLIP_SLOTS) return;
  std::memset(g_projection.planes[slot], 0, sizeof(g_projection.planes[slot]));
  std::memset(g_projection.worldPlanes[slot], 0, sizeof(g_projection.worldPlanes[slot]));
}

const f32 (*GetClipPlanes())[4] { return g_projection.planes; }
const f32 (*GetWorldClipPlanes())[4] { return g_projection.worldPlanes; }

f32 GetProjectionScale() { return g_projection.scale; }
f32 GetCotangent() { return g_projection.cotangent; }
f32 GetVerticalFov() { return g_projection.verticalFov; }
const f32* GetProjectionMatrix() { return g_projection.matrix; }
f32 GetSecondAngle() { return g_projection.params.secondAngle; }
void SetSecondAngle(f32 angle) { g_projection.params.secondAngle = angle; }
const ProjectionParams& GetProjectionParams() { return SyncParams(); }

void SetCorrection(f32 x, f32 y) {
  g_projection.correction[0] = x;
  g_projection.correction[1] = y;
}

f32 GetViewDepthOffset() {
  if (GetState().ortho3D) return ViewZTranslation();
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  return -m[14];
}

f32 GetViewDepth(const f32 p[3]) {
  const RMatrix& v = GetState().camera.viewMatrix;
  if (GetState().ortho3D) return v.t[2];
  return p[0] * v.m[2] + p[1] * v.m[5] + p[2] * v.m[8] + v.t[2];
}

f32 WorldToPixels(f32 length) {
  return FDIV(length * g_projection.scale, GetViewDepthOffset());
}

f32 PixelsToWorld(f32 pixels, const f32 p[3]) {
  const f32 depth = p ? GetViewDepth(p) : GetViewDepthOffset();
  return FDIV(pixels * depth, g_projection.scale);
}

f32 GetScale512() { return 256.0f / std::tan(GetState().fov); }

}  // namespace BlueRoses

void G3_Perspective(f32 fovySin, f32 fovyCos, f32 aspect, f32 nearPlane, f32 farPlane, f32 scaleW,
                    s32 load, f32* out) {
  R_ASSERT_MSG(fovySin > 0.0f && fovySin < 1.0f, "G3_Perspective: sine of fovy out of range.");
  R_ASSERT_MSG(fovyCos > -1.0f && fovyCos < 1.0f, "G3_Perspective: cosine of fovy out of range.");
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
  if (out) std::memcpy(out, m, sizeof(m));
  if (load) {
    m[0] *= g_projection.correction[0];
    m[5] *= g_projection.correction[1];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
  }
}

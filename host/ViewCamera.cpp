/*
 * XCamera builds on the engine View. 3D navigation uses View's orbit, move and dolly calls on the
 * camera matrix. Update rebuilds the view matrix plus a separate 2D screen-space matrix from
 * zoom2D and pos2D. OnMouse hands over to OnMouse2D while 2D mode is on; both set m_changed to
 * whether the event moved the camera, and both end with Update so the matrices follow the new
 * values. Load restores rotation, position and the 2D state from an RDb record.
 */
#include "host/ViewCamera.h"

#include <cmath>

#include "engine/core/RDb.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RQuat.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"

namespace {
constexpr f32 kHalfPi = 1.57079632679f;
constexpr f32 kQuarterPi = 0.785398163397f;

// Keeps the 2D zoom within kMinZoom2D..kMaxZoom2D: 20 gives 16, 0.01 gives 0.0625.
f32 ClampZoom(f32 z) {
  if (z < XCamera::kMinZoom2D) return XCamera::kMinZoom2D;
  if (z > XCamera::kMaxZoom2D) return XCamera::kMaxZoom2D;
  return z;
}

// A key's value as floats, zero-extended when stored shorter; false when the
// record has no such key.
bool ReadFloats(RDb& store, const char* key, f32* out, u32 count) {
  const RDb::KeyRef k = store.GetKey(key, "XCamera");
  if (!k) return false;
  // The byte count is four per float, e.g. 12 bytes for "pos".
  RDb::ReadValue(k, out, count * sizeof(f32));
  return true;
}
}  // namespace

XCamera::XCamera(const RPivot* node) {
  // data, savedata and backupdata all start from View's defaults before Init places the camera.
  View::ResetParams(&data);
  View::ResetParams(&savedata);
  View::ResetParams(&backupdata);
  Init(node);
  ResetParams();
  m_mode2D = 0;
  m_changed = 0;
}

void XCamera::ResetParams() {
  m_near = 25.6f;
  m_far = 2560000.0f;
  m_fov = 0.3926991f;
  m_zoom2D = 1.0f;
  m_pos2D[0] = m_pos2D[1] = m_pos2D[2] = 0.0f;
}

void XCamera::Init(const RPivot* node) {
  View::InitFromNode(node);
  if (!node) {
    // The default orbit applies only when there is no node to take the placement from.
    OrbitY(3.926991f);
    OrbitX(-0.34906587f);
    SetDistance(2560.0f);
  }
  Update();
}

void XCamera::Update() {
  UpdateMatrix();
  // The 2D camera's x and y scale are the screen scale times the zoom: a scale of 2 with zoom 0.5
  // gives 1.
  const f32* scale = BlueRoses::GetScreenScale();
  camera2D.Identity();
  camera2D.m[0] = scale[0] * m_zoom2D;
  camera2D.m[4] = scale[1] * m_zoom2D;
  camera2D.m[8] = 1.0f;
  camera2D.t[0] = m_pos2D[0];
  camera2D.t[1] = m_pos2D[1];
  camera2D.t[2] = m_pos2D[2];
}

void XCamera::Zoom(f32 amount) {
  const f32 p = BlueRoses::GetProjectionScale();
  // The step grows with distance, so a wheel notch moves a fixed share of it. Distance 2560,
  // projection scale 640, one notch (amount -24): 2560/640 x -24 x 4 = -384. A zero projection
  // scale gives no dolly.
  View::Zoom(p != 0.0f ? GetDistance() / p * amount * 4.0f : 0.0f);
  m_changed = 1;
}

bool XCamera::OnMouse(const XCameraMouse& e, const s32 previous[2]) {
  if (m_mode2D) return OnMouse2D(e, previous);
  // Zoom sets m_changed to 1 on its way, but the end of this method overwrites it with moved.
  m_changed = 0;
  bool moved = false;
  // Only a plain wheel zooms; with any modifier held the wheel is ignored.
  if (!e.control && !e.shift && !e.alt && e.wheel != 0) {
    Zoom(-static_cast<f32>(e.wheel) * 0.2f);
    moved = true;
  }
  if (e.middle) {
    const f32 dx = static_cast<f32>(e.x - previous[0]);
    const f32 dy = static_cast<f32>(e.y - previous[1]);
    if (dx != 0.0f || dy != 0.0f) moved = true;
    const f32 w = static_cast<f32>(BlueRoses::GetScreenWidth());
    const f32 h = static_cast<f32>(BlueRoses::GetScreenHeight());
    const f32 p = BlueRoses::GetProjectionScale();
    // World units per window pixel at the current distance, so a pan keeps pace with the pointer.
    const f32 perPixel = p != 0.0f ? GetDistance() / p : 0.0f;
    if (e.control && e.alt) {
      Zoom(dy);
    } else if (e.alt) {
      // Dragging half the view height turns a quarter turn: with h = 600, dy = 300 gives -kHalfPi.
      if (h > 0.0f) OrbitX(-kHalfPi * dy / (h / 2.0f));
      if (w > 0.0f) OrbitY(-kHalfPi * dx / (w / 2.0f));
    } else if (e.control) {
      // Walk: turn about the camera's up axis, then step along the view
      // direction on the ground (the height stays).
      if (w > 0.0f) cameraMatrix.RotateY(dx / (w / 2.0f) * kQuarterPi);
      // Repeated rotations let the matrix drift from orthonormal; this restores it before it is
      // used to move.
      cameraMatrix.Orthonormalize();
      RVector step, ahead;
      step.Set(0.0f, 0.0f, -dy * perPixel);
      MulVectorRotmatrix(&ahead, &step, &cameraMatrix);
      cameraMatrix.t[0] += ahead.x;
      cameraMatrix.t[2] += ahead.z;
      lookAt.Set(cameraMatrix.t[0], cameraMatrix.t[1], cameraMatrix.t[2]);
    } else {
      MoveX(perPixel * dx);
      MoveY(-dy * perPixel);
    }
  }
  Update();
  m_changed = moved ? 1 : 0;
  return moved;
}

bool XCamera::OnMouse2D(const XCameraMouse& e, const s32 previous[2]) {
  m_changed = 0;
  // Ctrl+double-click returns the 2D layer to zoom 1 and no pan.
  if (e.control && e.leftDClick) {
    m_zoom2D = 1.0f;
    m_pos2D[0] = m_pos2D[1] = m_pos2D[2] = 0.0f;
    m_changed = 1;
    Update();
    return true;
  }
  if (e.wheel != 0) {
    // One notch of 120 changes the zoom by 120 x 0.008333334 x 0.02, which is about 0.02.
    m_zoom2D = ClampZoom(m_zoom2D + static_cast<f32>(e.wheel) * 0.008333334f * 0.02f);
    m_changed = 1;
  }
  if (e.middle) {
    const s32 dx = e.x - previous[0];
    const s32 dy = e.y - previous[1];
    if (dx != 0 || dy != 0) {
      if (e.control) {
        // Dragging up (negative dy) zooms in: 100 pixels up adds 0.2.
        m_zoom2D = ClampZoom(m_zoom2D - static_cast<f32>(dy) * 0.002f);
      } else {
        m_pos2D[0] += static_cast<f32>(dx);
        // Window rows grow downward, so the drag's y goes into pos2D negated.
        m_pos2D[1] -= static_cast<f32>(dy);
      }
      m_changed = 1;
    }
  }
  Update();
  return m_changed != 0;
}

s32 XCamera::Load(RDb& store) {
  // Without the record it returns 0 before touching any state.
  if (!store.SelectRecord("XCamera")) return 0;
  // Starts from the identity quaternion, which is kept when "rot" is missing.
  f32 q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (ReadFloats(store, "rot", q, 4)) {
    rotation.x = q[0];
    rotation.y = q[1];
    rotation.z = q[2];
    rotation.w = q[3];
  } else {
    rotation.x = rotation.y = rotation.z = 0.0f;
    rotation.w = 1.0f;
  }
  // The rotation is written first, then the position goes into t, so the matrix ends with both.
  rotation.ToRotmatrix(cameraMatrix);
  f32 p[3] = {0.0f, 0.0f, 0.0f};
  ReadFloats(store, "pos", p, 3);
  cameraMatrix.t[0] = p[0];
  cameraMatrix.t[1] = p[1];
  cameraMatrix.t[2] = p[2];
  // lookAt is placed at the camera position, as the walk mode of OnMouse does.
  lookAt.Set(p[0], p[1], p[2]);
  f32 zoom = 1.0f;
  ReadFloats(store, "zoom2D", &zoom, 1);
  m_zoom2D = zoom;
  f32 pan[3] = {0.0f, 0.0f, 0.0f};
  ReadFloats(store, "pos2D", pan, 3);
  m_pos2D[0] = pan[0];
  m_pos2D[1] = pan[1];
  m_pos2D[2] = pan[2];
  // Update rebuilds both matrices from the loaded values; the loaded zoom2D is not clamped here.
  Update();
  return 1;
}

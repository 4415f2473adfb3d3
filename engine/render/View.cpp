/*
 * Keeps one camera per View: cameraMatrix places the eye in the world, and viewMatrix, its inverse
 * rebuilt by UpdateMatrix, is what rendering uses. A view can follow a borrowed target position
 * and rotation, easing lookAt, its rotation quaternion and the eye offset toward them with the
 * PID-style gain triples in ViewParams, or snapping when smooth is 0. The debug, pad and arcball
 * controls edit either matrix; the orbit and arcball paths rebuild cameraMatrix from viewMatrix.
 * The shake touches only viewMatrix. The far clip of the debug controls and the placement hook are
 * shared by every view.
 */
#include "engine/render/View.h"

#include <cmath>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/FastMath.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/Projection.h"
#include "engine/render/RPivot.h"

namespace {

// Errors below kPidErrorMin or above kPidErrorMax leave PidStep's value where it is; the minimum
// also guards the division by the frame time.
const f32 kPidErrorMin = 1e-7f;
const f32 kPidErrorMax = 520093696.0f;
// Within this distance of the shake centre the shake runs at full strength.
const f32 kShakeNear = 2.56f;
const f32 kShakeTilt = 0.034906585f;  // 2 degrees
const f32 kDegrees = 57.2957763671875f;

// What the view module keeps for every view: the far clip the debug
// controls move, and the scene runtime's answer to "which node places this
// actor".
struct ViewModuleState {
  f32 clipFar = 8000.0f;
  // Null until SetPlacementHook; SetFromObject does nothing while it is null.
  View::PlacementHook placementHook = nullptr;
};

ViewModuleState& Views() {
  static ViewModuleState s;
  return s;
}

// Sum of the gain terms that apply for a frame time.
f32 PidFactor(const f32 g[3], f32 dt, bool guardDt) {
  // k = g0 + g1 * dt + g2 / dt, each term only when its gain is nonzero; with guardDt the last
  // term also needs dt above kPidErrorMin. Gains {0.8, 0, 0} give 0.8 for any dt.
  f32 k = 0.0f;
  if (g[0] != 0.0f) k += g[0];
  if (g[1] != 0.0f) k += g[1] * dt;
  if (g[2] != 0.0f && (!guardDt || dt > kPidErrorMin)) k += FDIV(g[2], dt);
  return k;
}

// A quaternion normalised in place; false (q untouched) when its length is
// zero or not a number.
bool NormalizeNonZero(RQuat& q) {
  // !(n > 0) also rejects NaN.
  f32 n = q.NormSq();
  if (!(n > 0.0f) || !std::isfinite(n)) return false;
  q.ScaleBy(1.0f / std::sqrt(n));
  return true;
}

}  // namespace

ViewParams::ViewParams() {
  // ResetParams leaves rotZ alone, so the constructor sets it first.
  rotZ = 0.0f;
  View::ResetParams(this);
}

f32 PidStep(f32 target, f32 current, const f32 gains[3]) {
  const f32 dt = RTimer::frameTime;
  // A zero, negative or NaN frame time leaves the value unchanged.
  if (!(dt > 0.0f)) return current;
  const f32 err = target - current;
  if (std::fabs(err) < kPidErrorMin || std::fabs(err) > kPidErrorMax) return current;
  f32 v = current;
  // Current 0, target 10 and gains {0.8, 0, 0} give 8.
  if (gains[0] != 0.0f) v += gains[0] * err;
  if (gains[1] != 0.0f) v += gains[1] * dt * err;
  if (gains[2] != 0.0f && dt > kPidErrorMin) v += FDIV(gains[2], dt) * err;
  return v;
}

void PidStepVec(f32 out[3], const f32 current[3], const f32 target[3], const f32 gains[3]) {
  const f32 dt = RTimer::frameTime;
  // No error band here, and out is added to rather than overwritten; every caller in this file
  // passes the same array as out and current, so the vector moves toward target by k times the
  // gap.
  if (!(dt > 0.0f)) return;
  const f32 k = PidFactor(gains, dt, true);
  f32 err[3];
  for (int i = 0; i < 3; ++i) err[i] = target[i] - current[i];
  for (int i = 0; i < 3; ++i) out[i] += k * err[i];
}

void PidStepQuat(RQuat* out, const RQuat* current, const RQuat* target, const f32 gains[3]) {
  const RQuat from = *current;
  const f32 dt = RTimer::frameTime;
  if (!(dt > 0.0f)) {
    *out = from;
    return;
  }
  RQuat to = *target;
  // q and -q are the same rotation; flipping the target into the same hemisphere makes the blend
  // take the shorter way.
  if (from.Dot(to) < 0.0f) to.ScaleBy(-1.0f);
  const f32 k = PidFactor(gains, dt, false);
  RQuat q;
  // A component-wise blend by k, then normalised; a blend of zero length keeps the current
  // rotation.
  q.Set(from.x + k * (to.x - from.x), from.y + k * (to.y - from.y), from.z + k * (to.z - from.z),
        from.w + k * (to.w - from.w));
  *out = NormalizeNonZero(q) ? q : from;
}

f32* ArcballMapPoint(f32 out[3], const s32 p[2], const s32 start[2]) {
  // Offsets from the press point scale by 1/128, with y flipped: an offset of (64, 0) maps to
  // (0.5, 0, about 0.866).
  f32 x = static_cast<f32>(p[0] - start[0]) / 128.0f;
  f32 y = -static_cast<f32>(p[1] - start[1]) / 128.0f;
  f32 d = x * x + y * y;
  // Outside the unit disc the point becomes (0, 0, 1), the forward axis ArcballDrag starts from,
  // so it gives no turn.
  if (d > 1.0f) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
  } else {
    out[0] = x;
    out[1] = y;
    out[2] = std::sqrt(1.0f - d);
  }
  RVector v;
  v.Set(out[0], out[1], out[2]);
  RVector::Normalize(v, v);
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  return out;
}

void ArcballQuat(RQuat* out, const f32 a[3], const f32 b[3]) {
  // (a × b, a · b): for unit a and b, a unit quaternion turning by twice the angle between them.
  out->Set(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
           RVector::Dot(a, b));
}

f32 GetLocalX(const RMatrix* m, const f32 p[3]) { return RMatrix::GetLocalX(m, p); }
f32 GetLocalY(const RMatrix* m, const f32 p[3]) { return RMatrix::GetLocalY(m, p); }
f32 GetLocalZ(const RMatrix* m, const f32 p[3]) { return RMatrix::GetLocalZ(m, p); }

f32 Distance3(const f32 a[3], const f32 b[3]) {
  const f32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(RVector::Dot(d, d));
}

View::View()
    : targetPosition(nullptr),
      targetRotation(nullptr),
      debugControls(0),
      shakeTimeLeft(0.0f),
      shakeIntensity(0.0f),
      shakeDuration(0.0f),
      shakeRadius(0.0f) {
  viewMatrix.Identity();
  cameraMatrix.Identity();
  camera2D.Identity();
  rotation.Identity();
  lookAt.Set(0.0f, 0.0f, 0.0f);
  shakeCentre.Set(0.0f, 0.0f, 0.0f);
  arcballStart[0] = 0;
  arcballStart[1] = 0;
  arcballMatrix.Identity();
}

void View::ResetParams(ViewParams* p) {
  static const f32 kPidRot[9] = {0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 9; ++i) p->pidRot[i] = kPidRot[i];
  p->pidDolly[0] = 0.8f;
  p->pidDolly[1] = 0.0f;
  p->pidDolly[2] = 0.0f;
  p->pidQuat[0] = 0.0f;
  p->pidQuat[1] = 0.1f;
  p->pidQuat[2] = 1.0f;
  p->offsetX = 0.0f;
  p->offsetY = 0.0f;
  p->rotX = -0.24923302f;
  p->rotY = 0.0f;
  p->nearDist = 76.8f;
  p->farDist = 256000.0f;
  p->dolly = 5427.2f;
  p->fov = 0.87266463f;
}

void View::Init(const RMatrix* matrix) {
  shakeTimeLeft = 0.0f;
  shakeIntensity = 0.0f;
  shakeDuration = 0.0f;
  shakeCentre.Set(0.0f, 0.0f, 0.0f);
  targetPosition = nullptr;
  targetRotation = nullptr;
  if (matrix)
    cameraMatrix = *matrix;
  else
    cameraMatrix.Identity();
  // Parameters are reset and then saved, so the saved copy holds the defaults.
  ResetParams(&data);
  debugControls = 0;
  // Rotation and lookAt start from the new placement, so a later smooth Update eases from here
  // rather than from stale values.
  rotation.SetRotmatrix(cameraMatrix);
  lookAt = *Eye();
  UpdateMatrix();
  Save();
}

void View::SetCameraFromNode(const RPivot* node) {
  if (node) {
    static_cast<Rotmatrix&>(cameraMatrix).SetOrthonormal(node->world);
    for (int i = 0; i < 3; ++i) cameraMatrix.t[i] = node->world.t[i];
  } else {
    cameraMatrix.Identity();
  }
}

void View::InitFromNode(const RPivot* node) {
  RMatrix placement;
  // A scratch View builds the placement, so Init receives what SetCameraFromNode makes; camera2D
  // is reset after Init.
  View probe;
  probe.SetCameraFromNode(node);
  placement = probe.cameraMatrix;
  Init(&placement);
  camera2D.Identity();
}

void View::SetFromNode(const RPivot* node) {
  SetCameraFromNode(node);
  lookAt = *Eye();
  rotation.SetRotmatrix(cameraMatrix);
  UpdateMatrix();
}

void View::SetPlacementHook(PlacementHook hook) { Views().placementHook = hook; }

void View::SetFromObject(const Actor* object) {
  // Does nothing without an object, a hook, or a node from the hook; unlike SetFromNode, the
  // node's world matrix is copied whole.
  const RPivot* node = object && Views().placementHook ? Views().placementHook(object) : nullptr;
  if (!node) return;
  cameraMatrix = node->world;
  lookAt = *Eye();
  rotation.SetRotmatrix(cameraMatrix);
  UpdateMatrix();
}

// Must follow each change to cameraMatrix that rendering should see; the Orthonormalize calls
// elsewhere keep the rotation fit for this inverse.
void View::UpdateMatrix() { viewMatrix.SetInverseOrtho(cameraMatrix); }

RVector View::EyeInCameraAxes() const {
  // The eye's offset from lookAt along the camera's three axes (m[0..2], m[3..5], m[6..8]), the
  // form PlaceEye takes.
  const f32 d[3] = {cameraMatrix.t[0] - lookAt.x, cameraMatrix.t[1] - lookAt.y,
                    cameraMatrix.t[2] - lookAt.z};
  RVector local;
  local.Set(RVector::Dot(d, &cameraMatrix.m[0]), RVector::Dot(d, &cameraMatrix.m[3]),
            RVector::Dot(d, &cameraMatrix.m[6]));
  return local;
}

void View::SetTarget(const f32* position, const RQuat* rot) {
  // The pointers are kept, not copied, and read on later updates, so they must stay valid until
  // replaced.
  targetPosition = position;
  targetRotation = rot;
  if (position) lookAt.Set(position[0], position[1], position[2]);
  if (rot) rotation = *rot;
}

void View::SetNearFar(f32 nearDist, f32 farDist) {
  data.nearDist = nearDist;
  data.farDist = farDist;
  BlueRoses::SetNearFar(nearDist, farDist);
}

void View::SetDistance(f32 distance) {
  data.dolly = distance;
  RVector back;
  // The eye goes distance units back along the camera's third axis, shifted by the target when
  // there is one; lookAt then takes the eye's position.
  back.Set(0.0f, 0.0f, -distance);
  MulVectorRotmatrix(Eye(), &back, &cameraMatrix);
  if (targetPosition)
    for (int i = 0; i < 3; ++i) cameraMatrix.t[i] += targetPosition[i];
  lookAt = *Eye();
}

void View::Save() { MEMCOPY(&savedata, &data, sizeof(ViewParams)); }
void View::SaveBackup() { MEMCOPY(&backupdata, &data, sizeof(ViewParams)); }
void View::SetPidRot(const f32 gains[9]) { MEMCOPY(data.pidRot, gains, sizeof(data.pidRot)); }

void View::Update(s32 smooth) {
  // Without any target the view stays as it is.
  if (!targetPosition && !targetRotation) return;
  // Only the smooth path moves lookAt here, easing it with the pidDolly gains.
  if (targetPosition && smooth) PidStepVec(&lookAt.x, &lookAt.x, targetPosition, data.pidDolly);

  RVector local;
  // Wanted eye offset in camera axes: offsetX, offsetY, and dolly units back along the third axis.
  local.Set(data.offsetX, data.offsetY, -data.dolly);
  if (targetRotation) {
    if (smooth) {
      // Smooth turning starts from where the eye is now, so PlaceEye eases it rather than jumping.
      local = EyeInCameraAxes();
      PidStepQuat(&rotation, &rotation, targetRotation, data.pidQuat);
      NormalizeNonZero(rotation);
    } else {
      rotation = *targetRotation;
    }
    Rotmatrix tilt, turn;
    RVector euler;
    euler.Set(data.rotX, data.rotY, data.rotZ);
    tilt.SetEuler(euler);
    rotation.ToRotmatrix(turn);
    // Without a target rotation the camera keeps its old rotation, and PlaceEye puts the eye
    // straight at the wanted offset.
    MulRotmatrix(&cameraMatrix, &tilt, &turn);
  }
  PlaceEye(local, smooth);
}

void View::PlaceEye(RVector local, s32 smooth) {
  if (smooth) {
    // With pidDolly {0.8, 0, 0}, dolly 5427.2 and z now -5000, z becomes -5000 + 0.8 × (-427.2) =
    // -5341.76.
    local.x = PidStep(data.offsetX, local.x, data.pidDolly);
    local.y = PidStep(data.offsetY, local.y, data.pidDolly);
    local.z = PidStep(-data.dolly, local.z, data.pidDolly);
  }
  RVector offset;
  MulVectorRotmatrix(&offset, &local, &cameraMatrix);
  cameraMatrix.t[0] = lookAt.x + offset.x;
  cameraMatrix.t[1] = lookAt.y + offset.y;
  cameraMatrix.t[2] = lookAt.z + offset.z;
  UpdateMatrix();
}

void View::FollowNode(RPivot* node) {
  if (!node) return;
  node->UpdateWorld();
  if (!targetPosition) {
    SetFromNode(node);
    return;
  }
  RQuat nodeRotation;
  nodeRotation.SetRotmatrix(node->world);
  PidStepQuat(&rotation, &rotation, &nodeRotation, data.pidQuat);
  NormalizeNonZero(rotation);
  PidStepVec(&lookAt.x, &lookAt.x, node->world.t, data.pidDolly);
  // The second angle eases toward the active camera's fov with the same gains as lookAt.
  BlueRoses::SetSecondAngle(
      PidStep(BlueRoses::GetCamera().data.fov, BlueRoses::GetSecondAngle(), data.pidDolly));
  rotation.ToRotmatrix(cameraMatrix);
  *Eye() = lookAt;
  const f32 d[3] = {targetPosition[0] - lookAt.x, targetPosition[1] - lookAt.y,
                    targetPosition[2] - lookAt.z};
  // dolly becomes the target's distance from lookAt along the camera's third axis.
  data.dolly = RVector::Dot(d, &cameraMatrix.m[6]);
  UpdateMatrix();
}

void View::UpdateHeading(s32 smooth) {
  if (!targetPosition) return;
  const f32* eye = cameraMatrix.t;
  // Headings on the x-z plane from the eye to the target and to the old lookAt; the rotation turns
  // about Y by their difference.
  f32 a1 = FastAtan2(targetPosition[0] - eye[0], targetPosition[2] - eye[2]);
  f32 a0 = FastAtan2(lookAt.x - eye[0], lookAt.z - eye[2]);
  lookAt.Set(targetPosition[0], targetPosition[1], targetPosition[2]);
  rotation.RotateY(a1 - a0);
  Rotmatrix tilt, turn;
  RVector euler;
  // The tilt uses the negated ViewParams angles here, unlike Update.
  euler.Set(-data.rotX, -data.rotY, -data.rotZ);
  tilt.SetEuler(euler);
  rotation.ToRotmatrix(turn);
  MulRotmatrix(&cameraMatrix, &tilt, &turn);
  RVector local;
  if (smooth) {
    local = EyeInCameraAxes();
  } else {
    local.Set(data.offsetX, data.offsetY, -data.dolly);
  }
  PlaceEye(local, smooth);
}

namespace {
void MoveEye(View& view, f32 x, f32 y, f32 z) {
  RVector step, moved;
  step.Set(x, y, z);
  // The step is in camera axes and lookAt follows the eye; viewMatrix is not rebuilt here, so
  // callers must call UpdateMatrix.
  MulVectorRotmatrix(&moved, &step, &view.cameraMatrix);
  for (int i = 0; i < 3; ++i) view.cameraMatrix.t[i] += (&moved.x)[i];
  view.lookAt.Set(view.cameraMatrix.t[0], view.cameraMatrix.t[1], view.cameraMatrix.t[2]);
}

// Turns the view about the target (or the origin) by one of the rotations.
void Orbit(View& view, int kind, f32 angle) {
  RVector pivot;
  if (view.targetPosition)
    pivot.Set(view.targetPosition[0], view.targetPosition[1], view.targetPosition[2]);
  else
    pivot.Set(0.0f, 0.0f, 0.0f);
  RVector before, after;
  // Shifting the translation by the pivot's view-space position before minus after the turn keeps
  // the pivot fixed on screen.
  MulVectorRotmatrix(&before, &pivot, &view.viewMatrix);
  if (kind == 0)
    view.viewMatrix.RotateX(angle);
  else if (kind == 1)
    view.viewMatrix.PreRotateY(angle);
  else
    view.viewMatrix.RotateZ(angle);
  view.viewMatrix.Orthonormalize();
  MulVectorRotmatrix(&after, &pivot, &view.viewMatrix);
  view.viewMatrix.t[0] += before.x - after.x;
  view.viewMatrix.t[1] += before.y - after.y;
  view.viewMatrix.t[2] += before.z - after.z;
  view.cameraMatrix.SetInverseOrtho(view.viewMatrix);
}
}  // namespace

void View::MoveX(f32 d) { MoveEye(*this, -d, 0.0f, 0.0f); }
void View::MoveY(f32 d) { MoveEye(*this, 0.0f, -d, 0.0f); }
void View::MoveZ(f32 d) { MoveEye(*this, 0.0f, 0.0f, -d); }

void View::OrbitX(f32 angle) { Orbit(*this, 0, angle); }
void View::OrbitY(f32 angle) { Orbit(*this, 1, angle); }
void View::OrbitZ(f32 angle) { Orbit(*this, 2, angle); }

void View::Zoom(f32 delta) {
  // dolly is clamped to [0.2 × projection scale, 6 × far]; with the default far of 256000 the
  // upper bound is 1536000.
  const f32 minimum = BlueRoses::GetProjectionScale() * 0.2f;
  const f32 maximum = data.farDist * 6.0f;
  f32 v = data.dolly + delta;
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  // MoveZ(v - dolly) moves the eye by dolly - v along the camera's third axis.
  MoveZ(v - data.dolly);
  // With a target, dolly becomes the real eye-target distance, capped at the same maximum.
  if (targetPosition) {
    f32 d = Distance3(targetPosition, cameraMatrix.t);
    data.dolly = d < maximum ? d : maximum;
  }
}

void View::LookAtPitch(const f32 p[3]) { data.rotX = std::atan2(p[1] - data.offsetY, p[2]); }

void View::Shake(const f32 centre[3], f32 radius, f32 duration, f32 intensity) {
  shakeCentre.Set(centre[0], centre[1], centre[2]);
  shakeRadius = radius;
  shakeDuration = duration;
  shakeIntensity = intensity;
  shakeTimeLeft = duration;
}

void View::UpdateShake() {
  // Runs only while time is left; the frame that reaches zero has strength 0.
  if (!(shakeTimeLeft > 0.0f)) return;
  shakeTimeLeft -= RTimer::frameTime;
  if (shakeTimeLeft < 0.0f) shakeTimeLeft = 0.0f;
  RVector eye;
  eye.Set(cameraMatrix.t[0], cameraMatrix.t[1], cameraMatrix.t[2]);
  const f32 d = RVector::ApproxDistance(eye, shakeCentre);
  f32 falloff = 1.0f;
  if (!(d < kShakeNear)) {
    falloff = 1.0f - FDIV(d, shakeRadius);
    if (falloff < 0.0f) falloff = 0.0f;
    if (falloff > 1.0f) falloff = 1.0f;
  }
  // Duration 1 with 0.5 left and falloff 0.5 give s = 0.25; intensity 10 then jitters x by up to
  // 2.5 and y by up to 1.25 either way.
  const f32 s = FDIV(shakeTimeLeft, shakeDuration) * falloff;
  const f32 a = s * shakeIntensity;
  const f32 b = s * kShakeTilt;
  RMatrix shaken = cameraMatrix;
  shaken.t[0] += GetRandom().GetRange(-a, a);
  shaken.t[1] += GetRandom().GetRange(-a / 2.0f, a / 2.0f);
  shaken.RotateX(GetRandom().GetRange(-b, b));
  shaken.RotateY(GetRandom().GetRange(-b, b));
  // cameraMatrix is untouched, so the next UpdateMatrix removes the shake.
  viewMatrix.SetInverseOrtho(shaken);
}

void View::DebugControls() {
  Input* pad = Input::Get(0);
  if (!pad) return;
  // The mode toggles only when the pressed word equals 0x8000 exactly; with it off nothing else is
  // read.
  if (pad->Pressed() == 0x8000) debugControls = debugControls ? 0 : 1;
  if (!debugControls) return;

  // Steps scale with frame time, so a held button moves at the same rate per second at any frame
  // rate.
  const f32 step = RTimer::frameTime * 8.0f;
  const u32 held = pad->current.buttons;
  if (held & 0x200) {
    const f32 turn = step * 0.06981317f;
    if (held & Input::BUTTON_RIGHT) data.rotY += turn;
    if (held & Input::BUTTON_LEFT) data.rotY -= turn;
    if (held & Input::BUTTON_DOWN) data.rotX += turn;
    if (held & Input::BUTTON_UP) data.rotX -= turn;
  } else if (held & 0x100) {
    if (held & Input::BUTTON_LEFT) data.dolly -= step * 512.0f;
    if (held & Input::BUTTON_RIGHT) data.dolly += step * 512.0f;
    if (held & Input::BUTTON_UP) data.offsetY += step * 256.0f;
    if (held & Input::BUTTON_DOWN) data.offsetY -= step * 256.0f;
  } else {
    if (held & Input::BUTTON_UP) Views().clipFar += step * 300.0f;
    if (held & Input::BUTTON_DOWN) Views().clipFar -= step * 300.0f;
    // The far clip stays between near + 1 and 32767, and reaches the renderer only while up or
    // down is held.
    if (Views().clipFar < BlueRoses::GetNearPlane() + 1.0f) Views().clipFar = BlueRoses::GetNearPlane() + 1.0f;
    if (Views().clipFar > 32767.0f) Views().clipFar = 32767.0f;
    if (DebugOverlay* overlay = DebugOverlay::GetInstance())
      overlay->PrintAt(0, 3, "clip far: %d", static_cast<int>(Views().clipFar));
    if (held & (Input::BUTTON_UP | Input::BUTTON_DOWN))
      BlueRoses::SetNearFar(BlueRoses::GetNearPlane(), Views().clipFar);
    if (held & Input::BUTTON_LEFT) BlueRoses::SetFov(BlueRoses::GetFov() - step * 0.0872665f);
    if (held & Input::BUTTON_RIGHT) BlueRoses::SetFov(BlueRoses::GetFov() + step * 0.0872665f);
  }
  if (DebugOverlay* overlay = DebugOverlay::GetInstance())
    overlay->PrintAt(0, 2, "rot.y: %3f rot.x: %3f", static_cast<double>(data.rotY * kDegrees),
                     static_cast<double>(data.rotX * kDegrees));
  Input::ClearButtons(pad, 0x3F3);
}

void View::PadControls() {
  Input* pad = Input::Get(0);
  if (!pad) return;
  const f32 dt = RTimer::frameTime;
  const u32 held = pad->current.buttons;
  // The pad's pointer words; a pointer that is not there (the touch point's
  // "none") moves nothing, instead of swinging the camera by 32767 steps.
  const bool none = pad->current.x == RTouch::NONE || pad->current.y == RTouch::NONE;
  const f32 x = none ? 0.0f : static_cast<f32>(pad->current.x);
  const f32 y = none ? 0.0f : static_cast<f32>(pad->current.y);
  f32 step = dt;
  // With 0x100 held, moves use a tenth of the frame time; the yaw below still uses the full frame
  // time.
  if (held & 0x100) step *= 0.1f;
  if (held & 0x200) {
    MoveX(step * 2560.0f * x);
    MoveY(-(step * 2560.0f) * y);
  } else if (held & 0x100) {
    if (y != 0.0f)
      for (int i = 0; i < 3; ++i) cameraMatrix.t[i] += cameraMatrix.m[6 + i] * (y * -2560.0f * step);
    if (x != 0.0f) {
      cameraMatrix.PreRotateY(x * 0.7853982f * dt);
      cameraMatrix.Orthonormalize();
    }
  } else {
    if (y != 0.0f) OrbitX(y * 0.7853982f * dt);
    if (x != 0.0f) OrbitY(x * 0.7853982f * dt);
    return;  // the orbits keep both matrices in step
  }
  UpdateMatrix();
}

// Every drag turns from this snapshot.
void View::ArcballBegin(const s32 p[2]) {
  arcballStart[0] = p[0];
  arcballStart[1] = p[1];
  arcballMatrix = viewMatrix;
}

f32* View::ArcballMapPoint(f32 out[3], const s32 p[2]) const {
  return ::ArcballMapPoint(out, p, arcballStart);
}

void View::ArcballDrag(const s32 p[2]) {
  const f32 forward[3] = {0.0f, 0.0f, 1.0f};
  f32 to[3];
  RQuat q;
  // The turn takes the forward axis to the dragged point, measured from the press, so drags are
  // not added up.
  ArcballQuat(&q, forward, ArcballMapPoint(to, p));
  Rotmatrix turn;
  q.ToRotmatrix(turn);
  viewMatrix = arcballMatrix;
  MulRotmatrix(&viewMatrix, &arcballMatrix, &turn);
  cameraMatrix.SetInverseOrtho(viewMatrix);
}

#pragma once
// The camera. It holds an eye with an orientation, the world-to-view matrix
// that 3D drawing uses, the 2D camera of the screen-space overlay, optional
// follow targets, a block of 24 camera parameters with two copies of it, and
// a camera shake. All of its motion is built from one smoothing step,
// PidStep, applied to numbers, points and rotations with three gains.
//
// One process-wide instance, the renderer camera, is what all 3D drawing
// uses. View space has x to the right, y up and z forward into the screen.
#include "engine/core/RMatrix.h"
#include "engine/core/Types.h"

struct RPivot;
class Actor;

// The camera parameters: 24 floats in this order.
struct ViewParams {
  f32 pidRot[9];    // gains of rotation x, y and z
  f32 pidDolly[3];  // gains of the look-at point, the eye offset and the dolly
  f32 pidQuat[3];   // gains of the rotation
  f32 offsetX;      // eye offset from the look-at point, camera axes
  f32 offsetY;
  f32 rotX;         // tilt in camera space on top of the rotation, radians
  f32 rotY;
  f32 rotZ;         // not touched by ResetParams
  f32 nearDist;
  f32 farDist;
  f32 dolly;        // distance of the eye behind the look-at point
  f32 fov;          // field of view, radians

  // Defaults, with rotation z 0.
  ViewParams();
};
static_assert(sizeof(ViewParams) == 24 * sizeof(f32), "camera parameters are 24 floats");

// One smoothing step of a number: current + (target - current) *
// (g0 + g1 * dt + g2 / dt) with the frame time dt; errors below 1e-7 or
// above 520093696 and a frame time not above 0 leave the value unchanged.
f32 PidStep(f32 target, f32 current, const f32 gains[3]);
// One smoothing step of a point, added to out (callers pass out = current).
void PidStepVec(f32 out[3], const f32 current[3], const f32 target[3], const f32 gains[3]);
// One smoothing step of a rotation the short way, normalised. A result of
// zero length keeps the current rotation.
void PidStepQuat(RQuat* out, const RQuat* current, const RQuat* target, const f32 gains[3]);

// Arcball helpers of the tool views: the pointer mapped onto the unit sphere
// around the start point (View::ArcballBegin stores a view's), and the
// rotation a -> b.
f32* ArcballMapPoint(f32 out[3], const s32 p[2], const s32 start[2]);
void ArcballQuat(RQuat* out, const f32 a[3], const f32 b[3]);

// (p - translation) . row of m: a world point's coordinate in the frame of a
// camera matrix.
f32 GetLocalX(const RMatrix* m, const f32 p[3]);
f32 GetLocalY(const RMatrix* m, const f32 p[3]);
f32 GetLocalZ(const RMatrix* m, const f32 p[3]);
// Exact distance between two points.
f32 Distance3(const f32 a[3], const f32 b[3]);

class View {
 public:
  // Identity matrices, eye at the origin, no targets, default parameters, no
  // shake. Init or InitFromNode must still run before use.
  View();

  void Init(const RMatrix* matrix);
  void InitFromNode(const RPivot* node);
  void SetFromNode(const RPivot* node);
  // As SetFromNode for the node that places the actor, its world rotation
  // taken as it is (not orthonormalised). Nothing for a null actor or an
  // actor without a node.
  void SetFromObject(const Actor* object);
  // Actors belong to the scene runtime, which installs at start-up the
  // question SetFromObject asks: the node that places an actor (null when it
  // has none). Without it SetFromObject does nothing.
  typedef const RPivot* (*PlacementHook)(const Actor* object);
  static void SetPlacementHook(PlacementHook hook);
  void UpdateMatrix();
  void SetTarget(const f32* position, const RQuat* rotation);
  void SetFov(f32 fov) { data.fov = fov; }
  void SetNearFar(f32 nearDist, f32 farDist);
  void SetDistance(f32 distance);
  void Save();
  void SaveBackup();
  void SetPidRot(const f32 gains[9]);
  // The defaults into a block; rotation z is left as it was.
  static void ResetParams(ViewParams* params);

  // The per-frame follow step; smooth = 0 places the camera at once.
  void Update(s32 smooth);
  void FollowNode(RPivot* node);
  void UpdateHeading(s32 smooth);
  void MoveX(f32 d);
  void MoveY(f32 d);
  void MoveZ(f32 d);
  void OrbitX(f32 angle);
  void OrbitY(f32 angle);
  void OrbitZ(f32 angle);
  void Zoom(f32 delta);
  void LookAtPitch(const f32 p[3]);

  void Shake(const f32 centre[3], f32 radius, f32 duration, f32 intensity);
  void StopShake() { shakeTimeLeft = 0.0f; }
  // Counts the shake down and writes a shaken view matrix.
  void UpdateShake();

  // Keyboard camera editing and a free camera on pad 0.
  void DebugControls();
  void PadControls();
  void ArcballBegin(const s32 p[2]);
  void ArcballDrag(const s32 p[2]);
  // The pointer mapped onto the unit sphere around this view's arcball start.
  f32* ArcballMapPoint(f32 out[3], const s32 p[2]) const;

  // The eye (camera matrix translation).
  const f32* GetPosition() const { return cameraMatrix.t; }
  // The view z translation: the depth that orthographic 3D draws at.
  f32 GetOrthoDepth() const { return viewMatrix.t[2]; }
  f32 GetNear() const { return data.nearDist; }
  f32 GetFar() const { return data.farDist; }
  f32 GetFov() const { return data.fov; }

  RMatrix viewMatrix;    // world to view, the orthonormal inverse of the camera matrix
  RMatrix cameraMatrix;  // camera to world: right, up and forward rows, then the eye
  RMatrix camera2D;      // the 2D camera of the screen-space overlay
  const f32* targetPosition;
  const RQuat* targetRotation;
  RQuat rotation;
  RVector lookAt;
  ViewParams data;
  ViewParams savedata;
  ViewParams backupdata;
  u8 debugControls;
  f32 shakeTimeLeft;
  RVector shakeCentre;
  f32 shakeIntensity;
  f32 shakeDuration;
  f32 shakeRadius;

 private:
  void SetCameraFromNode(const RPivot* node);
  // eye - look-at point in the current camera axes.
  RVector EyeInCameraAxes() const;
  // Smooths the eye offset toward (offset x, offset y, -dolly) when smooth is
  // set, then places the eye there from the look-at point; view updated.
  void PlaceEye(RVector local, s32 smooth);
  RVector* Eye() { return reinterpret_cast<RVector*>(cameraMatrix.t); }

  // The arcball drag: the pointer and the view matrix at ArcballBegin.
  s32 arcballStart[2];
  RMatrix arcballMatrix;
};

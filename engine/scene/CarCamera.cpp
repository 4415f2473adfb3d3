// The chase cameras' car steps ("CameraDynamic", "CameraDynamicFP"): the
// followed car shown or hidden, the view's yaw, field of view and distance
// following the car (drift and boost), and the slow-motion mix.
#include <cmath>

#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/physics/MassCar.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Car.h"
#include "engine/scene/CarSound.h"
#include "engine/scene/GameInfo.h"

namespace {

constexpr f32 kDriftYaw = 0.34906587f;   // 20 degrees
constexpr f32 kDriftDistance = 2560.0f;
constexpr f32 kBoostFov = 0.12217305f;   // 7 degrees
constexpr f32 kBoostDistance = 768.0f;   // the third-person camera only
constexpr f32 kSlowGlow = 0.23f;
// The boost's four-step jitter of the eye offset (x, y).
constexpr f32 kJitter[4][2] = {{6.0f, -4.0f}, {-5.0f, 3.0f}, {4.0f, 5.0f}, {-3.0f, -6.0f}};

struct ChaseState {
  bool slowMotion = false;    // the followed car was in slow motion
  bool slowFirstPerson = false;  // entered under the first-person camera
  u32 jitterStep = 0;
  f32 jitter[2] = {0.0f, 0.0f};  // currently added to the view's eye offset
  Sfx* enterSfx = nullptr;
};
ChaseState& S() {
  static ChaseState s;
  return s;
}

Sfx* SlowMotionSfx(const Hash& name) { return name.IsEmpty() ? nullptr : RSound::GetSfx(name.GetName()); }

void SetJitter(View& view, f32 x, f32 y) {
  ChaseState& s = S();
  view.data.offsetX += x - s.jitter[0];
  view.data.offsetY += y - s.jitter[1];
  s.jitter[0] = x;
  s.jitter[1] = y;
}

// Music and effects volumes at the slow-motion levels, or back to the game's.
void SetSlowVolumes(bool on) {
  const SlowMotion* sm = CarSound_GetSlowMotion();
  if (!sm) return;
  GameInfo* game = GameInfo::Get();
  const s32 music = game ? game->GetMusicVolume() : 127;
  const s32 sfx = game ? game->GetSfxVolume() : 127;
  RSound::SetMusicVolume(on ? static_cast<s32>(static_cast<f32>(music) * sm->musicScale) : music);
  RSound::SetSfxVolume(on ? static_cast<s32>(static_cast<f32>(sfx) * sm->sfxScale) : sfx);
}

void EnterSlowMotion(bool firstPerson) {
  ChaseState& s = S();
  s.slowMotion = true;
  s.slowFirstPerson = firstPerson;
  const SlowMotion* sm = CarSound_GetSlowMotion();
  s.enterSfx = sm ? SlowMotionSfx(sm->sfx) : nullptr;
  if (s.enterSfx) s.enterSfx->Play();
  if (firstPerson)
    SetSlowVolumes(true);
  else
    EngineSound_SetSlowMotion(true);
}

void LeaveSlowMotion() {
  ChaseState& s = S();
  if (!s.slowMotion) return;
  s.slowMotion = false;
  if (s.enterSfx && s.enterSfx->IsPlaying()) s.enterSfx->Stop();
  s.enterSfx = nullptr;
  const SlowMotion* sm = CarSound_GetSlowMotion();
  if (Sfx* exit = sm ? SlowMotionSfx(sm->sfxExit) : nullptr) exit->Play();
  if (s.slowFirstPerson)
    SetSlowVolumes(false);
  else
    EngineSound_SetSlowMotion(false);
}

// The car's drift angle: its velocity's angle off its forward axis, about
// the up axis.
f32 DriftAngle(const Car& car, const MassCar& body) {
  const f32* m = car.GetTransform().world.m;
  const RVector& v = body.GetVelocity();
  const f32 side = v.x * m[0] + v.y * m[1] + v.z * m[2];
  const f32 ahead = v.x * m[6] + v.y * m[7] + v.z * m[8];
  if (side == 0.0f && ahead == 0.0f) return 0.0f;
  return std::atan2(side, ahead);
}

}  // namespace

void Car_ChaseCameraStep(Actor* camera, bool firstPerson) {
  GameInfo* game = GameInfo::Get();
  Car* car = game ? dynamic_cast<Car*>(game->GetFollowedActor()) : nullptr;
  if (!car || !car->GetBody()) return;
  MassCar& body = *car->GetBody();
  View& view = BlueRoses::GetCamera();

  // 1. Shown for the chase camera, hidden for the first-person one.
  car->Show(!firstPerson, false);
  Car_SetFirstPersonView(firstPerson);
  view.FollowNode(&car->GetTransform());

  // The plain lens: the camera template's.
  const NodeCamera* lens = camera && camera->GetClassId() == CLASS_CAMERA
                               ? dynamic_cast<const NodeCamera*>(camera->GetTemplate())
                               : nullptr;
  const f32 fov = lens ? lens->hFov : 0.7853982f;
  f32 distance = lens ? lens->Dolly : 2560.0f;
  const u16 status = body.GetStatus();

  // 2. The yaw along the car's heading (the followed node carries it); a
  // drifting car is watched from off its side and from further back.
  f32 yaw = 0.0f;
  if (status & MassCar::CAR_SKID) {
    yaw = -(DriftAngle(*car, body) * -0.2f) - kDriftYaw;
    distance += kDriftDistance;
  }
  view.data.rotY = PidStep(yaw, view.data.rotY, view.data.pidRot + 3);

  // 3. Boost: a wider lens from closer in, so the car keeps its size on
  // screen, and a shaking eye.
  f32 fovTarget = fov;
  if (status & MassCar::CAR_NITRO) {
    fovTarget = fov + kBoostFov;
    distance = std::tan(fov) / std::tan(fov + kBoostFov) * distance;
    if (!firstPerson) distance += kBoostDistance;
    const f32* j = kJitter[S().jitterStep++ & 3u];
    SetJitter(view, j[0], j[1]);
  } else {
    SetJitter(view, 0.0f, 0.0f);
  }
  view.data.fov = PidStep(fovTarget, view.data.fov, view.data.pidDolly);
  view.data.dolly = PidStep(distance, view.data.dolly, view.data.pidDolly);
  BlueRoses::SetFov(view.data.fov);

  // 4. Slow motion: glow, the enter and leave sounds, the mix.
  const bool slow = (status & MassCar::CAR_SLOWMO) != 0;
  BlueRoses::SetGlowExtraIntensity(slow ? kSlowGlow : 0.0f);
  if (slow && !S().slowMotion)
    EnterSlowMotion(firstPerson);
  else if (!slow)
    LeaveSlowMotion();
  if (!firstPerson) DebugOverlay::Print("dolly: %6.3f", static_cast<f64>(view.data.dolly / 256.0f));
}

void Car_ResetChaseCamera() {
  LeaveSlowMotion();
  SetJitter(BlueRoses::GetCamera(), 0.0f, 0.0f);
  S() = ChaseState();
}

bool Car_IsChaseSlowMotion() { return S().slowMotion; }

// Car body: set-up, engine and gearbox, state words, wheel spin and wheel
// drawing. The physics overrides and the drive step are in MassCarStep.cpp.
#include "engine/physics/MassCar.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/GlExtensions.h"
#include "engine/render/OTable.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "engine/render/ScreenMapping.h"

using namespace physmath;

// ---------------------------------------------------------------------------
// Engine

Engine::Engine() = default;

// Counts points up to the first rpm of 0, capped by maximum and by 255 so the count fits the u8
// m_count. The rpms must rise strictly, which keeps GetTorque's divisor b.rpm - a.rpm above 0. On
// success the curve is copied, so the caller's array need not outlive the engine, and the lookup
// cache restarts at point 0.
bool Engine::Set(const TorquePoint* points, u32 maximum, const char* label) {
  if (!label) label = "engine";
  u32 n = 0;
  if (points)
    while (n < maximum && n < 255 && points[n].rpm != 0) ++n;
  if (n == 0) {
    LogError(LOG_LEVELS, "%s: empty torque curve", label);
    return false;
  }
  for (u32 i = 1; i < n; ++i) {
    if (points[i].rpm <= points[i - 1].rpm) {
      LogError(LOG_LEVELS, "%s: torque curve point %u (rpm %u) does not rise above point %u (rpm %u)", label, i,
               points[i].rpm, i - 1, points[i - 1].rpm);
      return false;
    }
  }
  std::unique_ptr<TorquePoint[]> copy(new TorquePoint[n]);
  for (u32 i = 0; i < n; ++i) copy[i] = points[i];
  m_points = std::move(copy);
  m_count = static_cast<u8>(n);
  m_cached = 0;
  return true;
}

// Reads count + 1 ratios, indices 0 through count, so the caller's array holds one more entry than
// there are gears and GetRatio(0) is its first entry. The 127 cap keeps the count within the s8
// m_gearCount.
bool Engine::SetGears(const f32* ratios, s32 count, const char* label) {
  if (!label) label = "engine";
  if (!ratios || count < 1 || count > 127) {
    LogError(LOG_LEVELS, "%s: gear count %d must be 1 to 127 with a ratio per gear", label, count);
    return false;
  }
  for (s32 i = 0; i <= count; ++i) {
    if (!std::isfinite(ratios[i])) {
      LogError(LOG_LEVELS, "%s: gear %d ratio is not finite", label, i);
      return false;
    }
  }
  std::unique_ptr<f32[]> copy(new f32[static_cast<size_t>(count) + 1]);
  for (s32 i = 0; i <= count; ++i) copy[i] = ratios[i];
  m_ratios = std::move(copy);
  m_gearCount = static_cast<s8>(count);
  return true;
}

f32 Engine::GetRatio(s32 gear) const {
  if (!m_ratios || gear < 0 || gear > m_gearCount) return 0.0f;
  return m_ratios[gear];
}

// Linear interpolation on the curve that starts from the last point used (m_cached), so a slowly
// changing rpm finds its segment in a step or two. At or below the first point it returns that
// point's torque; above the last point it returns 0. Example: points (1000, 100), (3000, 200),
// (5000, 150) with the cache at 0 and rpm 2000 give lo 0, hi 1 and 100 + 1000 / 2000 * 100 = 150,
// leaving the cache at 1.
f32 Engine::GetTorque(u32 rpm) {
  if (m_count == 0) return 0.0f;
  u32 i = m_cached < m_count ? m_cached : m_count - 1u;
  u32 lo, hi;
  if (rpm > m_points[i].rpm) {
    if (rpm > m_points[m_count - 1].rpm) {
      m_cached = static_cast<u8>(m_count - 1);
      return 0.0f;
    }
    while (m_points[i + 1].rpm < rpm) ++i;
    ++i;
    lo = i - 1;
    hi = i;
  } else {
    if (rpm <= m_points[0].rpm) {
      m_cached = 0;
      return m_points[0].torque;
    }
    while (rpm < m_points[i - 1].rpm) --i;
    --i;
    lo = i;
    hi = i + 1;
  }
  m_cached = static_cast<u8>(i);
  const TorquePoint& a = m_points[lo];
  const TorquePoint& b = m_points[hi];
  return a.torque + (static_cast<f32>(rpm) - a.rpm) / static_cast<f32>(b.rpm - a.rpm) * (b.torque - a.torque);
}

// Returns 1 outside this curve's rpm span, so ScaleCurve leaves those points of the caller
// unchanged; inside it the factor is this curve's interpolated torque.
f32 Engine::TorqueFactor(u32 rpm) {
  if (m_count == 0 || rpm < m_points[0].rpm || rpm > m_points[m_count - 1].rpm) return 1.0f;
  return GetTorque(rpm);
}

// Multiplies each point's torque by the other engine's factor at that rpm. GetTorque moves the
// other engine's m_cached, so other is taken non-const.
void Engine::ScaleCurve(Engine& other) {
  for (u32 i = 0; i < m_count; ++i) m_points[i].torque *= other.TorqueFactor(m_points[i].rpm);
}

f32 Engine::MaxTorque() const {
  f32 best = 0.0f;
  for (u32 i = 0; i < m_count; ++i) best = std::fmax(best, m_points[i].torque);
  return best;
}

// Starts from kPhysicsNoHit, so an empty curve returns that value rather than 0.
f32 Engine::MinTorque() const {
  f32 best = kPhysicsNoHit;
  for (u32 i = 0; i < m_count; ++i) best = std::fmin(best, m_points[i].torque);
  return best;
}

// 0.737562 turns N·m into lb·ft, and lb·ft × rpm / 5252 is horsepower; for example 300 at 5252 rpm
// gives about 221.
f32 Engine::MaxPower() const {
  f32 best = 0.0f;
  for (u32 i = 0; i < m_count; ++i)
    best = std::fmax(best, m_points[i].torque * 0.737562f * m_points[i].rpm / 5252.0f);
  return best;
}

// For each point the larger of its lb·ft figure and its horsepower; above 5252 rpm the horsepower
// is the larger.
f32 Engine::MaxTorqueOrPower() const {
  f32 best = 0.0f;
  for (u32 i = 0; i < m_count; ++i) {
    const f32 lbft = m_points[i].torque * 0.737562f;
    best = std::fmax(best, std::fmax(lbft, lbft * m_points[i].rpm / 5252.0f));
  }
  return best;
}

f32 Engine::MinTorqueOrPower() const {
  f32 best = kPhysicsNoHit;
  for (u32 i = 0; i < m_count; ++i) {
    const f32 lbft = m_points[i].torque * 0.737562f;
    best = std::fmin(best, std::fmin(lbft, lbft * m_points[i].rpm / 5252.0f));
  }
  return best;
}

// Runs once per step. A running shift timer only counts down; once it is 0 the pending gear is
// engaged on the next call, and only the call after that can start a new shift. Returns 0 while a
// shift is in progress or in gear 0, otherwise 1. In every mode, only a gear of 1 or more can
// shift here.
int Engine::UpdateGear(u32 buttons, f32 dt) {
  if (m_shiftTimer > 0.0f) {
    m_shiftTimer = std::fmax(m_shiftTimer - dt, 0.0f);
    return 0;
  }
  if (m_nextGear != 0) {
    m_gear = m_nextGear;
    m_nextGear = 0;
    return 0;
  }
  if (m_gear == 0) return 0;
  const s32 lo = static_cast<s32>(MinRpm()), hi = static_cast<s32>(MaxRpm());
  // The downshift rpm lies a quarter of the way up the band, or three quarters while braking: with
  // MinRpm 1000 and MaxRpm 7000, q is 1500, so 2500 normally and 5500 with BRAKE held.
  s32 q = (hi - lo) / 4;
  if (buttons & BRAKE) q *= 3;
  const f32 down = static_cast<f32>(lo + q);
  const bool up = (buttons & SHIFT_UP) != 0;
  auto shiftUp = [this] {
    m_shiftTimer = m_upTime;
    m_nextGear = static_cast<s8>(m_gear + 1);
  };
  switch (m_mode) {
    case MANUAL:
      if (m_gear > 0) {
        if (up && m_gear < m_gearCount) {
          shiftUp();
        } else if ((buttons & SHIFT_DOWN) && m_gear > 1) {
          m_shiftTimer = m_downTime;
          m_nextGear = static_cast<s8>(m_gear - 1);
        }
      }
      return 1;
    case MANUAL_AUTO_DOWN:
      if (m_gear > 0) {
        if (up && m_gear < m_gearCount) {
          shiftUp();
        } else if (m_rpm <= down && m_gear > 1) {
          m_shiftTimer = 0.0f;
          m_nextGear = static_cast<s8>(m_gear - 1);
        }
      }
      return 1;
    default: {
      if (m_gear < 1) return 1;
      // AUTOMATIC_HOLD stays in gear m_gearCount / 2 - 1 at the top of the band unless SHIFT_UP is
      // held; with six gears that is gear 2. Downshifts are never held.
      const bool held = m_mode == AUTOMATIC_HOLD && !up && m_gear == m_gearCount / 2 - 1;
      if (m_rpm >= static_cast<f32>(hi) && m_gear < m_gearCount) {
        if (!held) shiftUp();
      } else if (m_rpm <= down && m_gear > 1) {
        m_shiftTimer = m_downTime;
        m_nextGear = static_cast<s8>(m_gear - 1);
      }
      return 1;
    }
  }
}

// ---------------------------------------------------------------------------
// MassCar

namespace {

const f32 kWheelMass = 20.0f;
// Each wheel's constraint sits this far below its model position; GetWheelContact lifts the
// contact frame by the same 25.6.
const f32 kWheelDrop = 25.6f;
// Used when a wheel mesh has no height and whenever SetupAxles finds no usable driven wheel.
const f32 kDefaultWheelRadius = 81.152f;
// Below this the smoothed steering angle is 0 (the world's slow spin).
const f32 kTinyAngle = 0.00017453292f;

}  // namespace

MassCar::MassCar() {
  m_type = MC_TYPE_CAR;
  m_flags |= MC_GRAVITY_SLIDE;
  m_status = m_status0 = 0;
}

MassCar::~MassCar() = default;

bool MassCar::HasWheels() const { return m_parts.size() == 5; }

MassCenter* MassCar::GetWheelBody(int i) const {
  if (!HasWheels() || i < 0 || i > 3) return nullptr;
  return m_parts[static_cast<size_t>(i) + 1].body;
}

u16 MassCar::OwnerFlags() const {
  return m_model && m_model->GetCarClassId() != 0 ? m_model->GetExchangeFlags() : 0;
}

// Sets default handling, then builds the compound body: a box chassis from the first body part's
// mesh box (car class) or the scene box, plus, for a car class, four sphere wheels at the part
// positions. Without any box it returns with no parts, so HasWheels is false, every wheel accessor
// returns null, and the gear state is not reset. A chassis box that BuildBoxMesh rejects ends the
// build the same way.
void MassCar::Init(CarModel* model) {
  m_model = model;
  RPivot* node = model ? model->GetCarNode() : nullptr;
  m_owner = node;
  const bool withParts = model && model->GetCarClassId() != 0;
  ClearParts();
  m_mass = 1470.0f;
  m_kDrag = kDefaultDrag;
  m_drive = DRIVE_REAR;
  m_brakeForce = 11161600.0f;
  m_handbrakeForce = 1664000.0f;
  m_steerSpeed = 4.1887903f;
  m_steerSpeed2 = 18.151426f;
  m_front = Axle{345.6f, 1.65f, 1.48f, -2.0f};
  m_rear = Axle{345.6f, 1.8f, 1.58f, -2.0f};
  m_wheelbase = 691.2f;
  m_wheelRadius = kDefaultWheelRadius;
  m_engine.SetMode(Engine::AUTOMATIC);
  Reset();
  SetCoefficients(3.0f, 3.0f, 10.0f, 0.1f);
  if (node) m_flags |= MC_LINKED;

  const f32* box = nullptr;
  if (withParts) {
    const RMesh* body = model->GetPartMesh(0, 0);
    if (body) box = body->box;
  } else if (model) {
    box = model->GetSceneBox();
  }
  if (!box) return;
  // box holds a corner and a size, so pos is the far corner; BuildBoxMesh needs neg below 0 and
  // pos above 0 on every axis.
  const RVector neg = Vec(box[0], box[1], box[2]);
  const RVector pos = Vec(box[0] + box[3], box[1] + box[4], box[2] + box[5]);
  std::unique_ptr<MassBox> chassis(new MassBox);
  chassis->FreeTriangles();
  if (!chassis->BuildBoxMesh(pos, neg)) {
    LogError(LOG_LEVELS, "car body: the body box (%g %g %g .. %g %g %g) must hold its centre", box[0], box[1],
             box[2], pos.x, pos.y, pos.z);
    return;
  }
  RQuat identity;
  identity.Identity();
  m_parts.reserve(withParts ? 5 : 1);
  // The chassis is part 0, so the wheels become parts 1 to 4, the five parts HasWheels checks for.
  AddPart(MassConstraint{Zero(), identity, chassis.release()});
  if (withParts) {
    RVector sum = Zero();
    for (int i = 0; i < 4; ++i) {
      const RVector at = model->GetPartPosition(i + 1);
      const RMesh* mesh = model->GetPartMesh(i + 1, 0);
      // box[4] is the mesh's Y size, so a wheel 160 high gets radius 80.
      const f32 r = mesh && mesh->box[4] > 0.0f ? mesh->box[4] * 0.5f : kDefaultWheelRadius;
      std::unique_ptr<MassSphere> wheel(new MassSphere);
      wheel->SetRadius(r);
      wheel->SetMass(kWheelMass, true);
      wheel->SetPosition(at);
      AddPart(MassConstraint{Vec(at.x, at.y - kWheelDrop, at.z), identity, wheel.release()});
      // Only X and Z are summed, so m_meanWheel is the wheels' mean position in the ground plane
      // with y 0.
      sum += Vec(at.x, 0.0f, at.z);
    }
    m_meanWheel = sum * 0.25f;
    // The traction and the wheel spin use the driven wheels' size.
    const MassCenter* driven = GetWheelBody(2);
    if (driven) m_wheelRadius = driven->GetBoundingRadius();
  }
  BuildCompound();
  if (node) SetTransform(*node);
  Reset();
  RefreshWheelsRot();
  m_engine.SetShiftTimer(0.0f);
  m_engine.SetGear(0);
  m_engine.SetNextGear(0);
}

// Clears motion, control and wheel state and restores the jump values of SetModeParams mode 1. The
// engine's gear is not touched; ResetAt and Init set it themselves.
void MassCar::Reset() {
  m_speed = m_yawRate = m_tractionF = m_tractionR = m_throttle = m_steer = 0.0f;
  m_skidTimer = 0.0f;
  m_jumpGap = 1280.0f;
  m_gapLimit = 512.0f;
  m_wheelSpeed = m_wheelForce = m_steerSmooth = 0.0f;
  m_wheelRotF = m_wheelRotB = m_wheelRateF = m_wheelRateB = 0.0f;
  m_tiltLift = m_tiltRoll = m_tiltPitch = 0.0f;
  m_airPitch = m_airPitchCtrl = m_airPitchSum = 0.0f;
  m_logicWord = 0;
}

void MassCar::ResetAt(const RPivot& node) {
  SetTransform(node);
  Reset();
  RefreshWheelsRot();
  m_engine.SetShiftTimer(0.0f);
  m_engine.SetGear(0);
  m_engine.SetNextGear(0);
}

void MassCar::SetModeParams(int mode) {
  switch (mode) {
    case 1:
      m_jumpGap = 1280.0f;
      m_gapLimit = 512.0f;
      break;
    case 2:
      m_jumpGap = 3840.0f;
      m_gapLimit = 256.0f;
      break;
    default:
      m_jumpGap = 256.0f;
      m_gapLimit = 768.0f;
      break;
  }
}

// With fromWheels, the axle distances come from wheel parts 1 and 3, e.g. z offsets 300 and -340
// give a wheelbase of 640. The radius falls back to the default and takes the driven wheel's
// bounding radius (wheel 0 for front drive, otherwise wheel 2) only for the three known drive
// types and a positive radius.
void MassCar::SetupAxles(bool fromWheels) {
  if (fromWheels && HasWheels()) {
    m_front.distance = std::fabs(m_parts[1].offset.z);
    m_rear.distance = std::fabs(m_parts[3].offset.z);
  }
  m_wheelbase = m_front.distance + m_rear.distance;
  m_wheelRadius = kDefaultWheelRadius;
  const MassCenter* w = GetWheelBody(m_drive == DRIVE_FRONT ? 0 : 2);
  if ((m_drive == DRIVE_FRONT || m_drive == DRIVE_REAR || m_drive == DRIVE_BOTH) && w && w->GetBoundingRadius() > 0.0f)
    m_wheelRadius = w->GetBoundingRadius();
}

void MassCar::SetSkid() {
  // In slow motion the skid timer is a tenth as long, 0.03 instead of 0.3.
  m_skidTimer = (m_status & CAR_SLOWMO) ? 0.3f / 10.0f : 0.3f;
  m_status |= CAR_SKID;
}

// Only a wheel touching terrain gives a frame: the owner's rotation (or identity) with its origin
// 25.6 units above the wheel's best contact along the frame's up row.
bool MassCar::GetWheelContact(int wheel, RMatrix& out) const {
  const MassCenter* w = GetWheelBody(wheel);
  if (!w || !w->TestFlag(MC_ON_TERRAIN)) return false;
  if (m_owner) {
    for (int i = 0; i < 9; ++i) out.m[i] = m_owner->world.m[i];
  } else {
    out.Identity();
  }
  const RVector up = Row(out, 1);
  const RVector p = w->GetBestContact().point + up * 25.6f;
  out.t[0] = p.x;
  out.t[1] = p.y;
  out.t[2] = p.z;
  return true;
}

void MassCar::PrintDebug() const {
  // Speed is scaled by 0.0140625 and the yaw rate turned from radians to degrees for display.
  DebugOverlay::Print("Speed: %6.3f", static_cast<double>(m_speed * 0.0140625f));
  DebugOverlay::Print("Steer: %6.3f", static_cast<double>(m_steer));
  DebugOverlay::Print("VelTh: %6.3f", static_cast<double>(m_yawRate * 57.295776f));
  DebugOverlay::Print("NOS: %d", (m_status & CAR_NITRO) ? 1 : 0);
  DebugOverlay::Print("Skid: %d", (m_status & CAR_SKID) ? 1 : 0);
  DebugOverlay::Print("IsJump: %d", (m_status & CAR_AIRBORNE) ? 1 : 0);
  DebugOverlay::Print("handBrake: %d", (m_status & CAR_HANDBRAKE) ? 1 : 0);
  DebugOverlay::Print("wheelRotF: %3.6f", static_cast<double>(m_wheelRotF));
  DebugOverlay::Print("wheelRotB: %3.6f", static_cast<double>(m_wheelRotB));
}

// Wheel spin follows the owner's real movement: the move since the model's previous position,
// projected on the forward row and divided by radius times step, is the roll rate; 8.1152 forward
// in a step of 0.01 with radius 81.152 gives 10. In the air or upside down the rates only decay by
// a tenth per call, snapping to 0 when tiny.
void MassCar::RefreshWheelsRot() {
  if (!m_owner) return;
  const PhysicsWorld* world = PhysicsWorld::GetCurrent();
  if (!world) return;  // nothing moves without a world
  const f32 h = world->GetStep();
  if (h != 0.0f) {
    if (!(m_status & (CAR_AIRBORNE | CAR_UPSIDE_DOWN))) {
      const RVector now = Vec(m_owner->world.t[0], m_owner->world.t[1], m_owner->world.t[2]);
      const RVector before = m_model ? m_model->GetPrevPosition() : now;
      const f32 rate = Dot(now - before, Row(m_rotation, 2)) / (m_wheelRadius * h);
      m_wheelRateF = m_wheelRateB = rate;
    } else {
      m_wheelRateF *= 0.9f;
      m_wheelRateB *= 0.9f;
      if (std::fabs(m_wheelRateF) < 1e-14f) m_wheelRateF = 0.0f;
      if (std::fabs(m_wheelRateB) < 1e-14f) m_wheelRateB = 0.0f;
    }
    const f32 turn = 6.2831855f;
    // fmod keeps the sign, so a reversing wheel's angle stays within one turn either way.
    m_wheelRotF = std::fmod(m_wheelRotF + m_wheelRateF * h, turn);
    m_wheelRotB = std::fmod(m_wheelRotB + m_wheelRateB * h, turn);
  }
  // The drawn steering closes a quarter of the gap each call: towards 0.4 from 0 it goes 0.1,
  // 0.175, 0.23.
  m_steerSmooth += (m_steer - m_steerSmooth) * 0.25f;
  if (std::fabs(m_steerSmooth) < kTinyAngle) m_steerSmooth = 0.0f;
  // The handbrake locks the rear wheels' drawn spin at angle 0.
  if (m_status & CAR_HANDBRAKE) m_wheelRateB = m_wheelRotB = 0.0f;
}

namespace {

void TurnX(f32 a) {
  Rotmatrix r;
  r.SetRotX(a);
  BlueRoses::MultMatrix33(&r);
}
void TurnY(f32 a) {
  Rotmatrix r;
  r.SetRotY(a);
  BlueRoses::MultMatrix33(&r);
}
void TurnZ(f32 a) {
  Rotmatrix r;
  r.SetRotZ(a);
  BlueRoses::MultMatrix33(&r);
}

}  // namespace

// Wheels are parts 1 to 4: 1 and 2 are front (steered, spun by m_wheelRotF), 3 and 4 rear, and 1
// and 3 form the first side. On the ground the car's tilt is counter-rotated first, then each
// wheel is shifted and leaned by the rule below; in the air it sits at its plain offset.
void MassCar::DrawWheel(int wheel, int level) {
  if (wheel < 1 || wheel > 4 || !HasWheels() || !m_model) return;
  const MassConstraint& part = m_parts[static_cast<size_t>(wheel)];
  if (!part.body || level < 0 || level >= m_model->GetPartLodCount(wheel)) return;
  RMesh* mesh = m_model->GetPartMesh(wheel, level);
  if (!mesh) return;
  const bool front = wheel <= 2;
  const bool firstSide = wheel == 1 || wheel == 3;
  glPushMatrix();
  if (!(m_status & CAR_AIRBORNE)) {
    TurnX(-m_tiltPitch);
    TurnZ(-m_tiltRoll);
    const MassCenter* chassis = m_parts[0].body;
    const f32 w = chassis ? chassis->GetAxisPos().x : 1.0f;
    const f32 l = chassis ? chassis->GetAxisPos().z : 1.0f;
    // A lowered side or axle drops its wheels (to at most level with the
    // ground) and leans them the same way.
    auto drop = [](f32 lean, f32 length, bool first, f32& angle) {
      if (first) {
        const f32 s = std::fmin(lean + 51.2f, 0.0f);
        angle = length != 0.0f ? std::atan(s / length) : 0.0f;
        return s;
      }
      const f32 s = 51.2f - lean;
      if (s <= 0.0f) {
        angle = length != 0.0f ? -std::atan(s / length) : 0.0f;
        return s;
      }
      angle = 0.0f;
      return 0.0f;
    };
    f32 sideAngle = 0.0f, axleAngle = 0.0f;
    const f32 s = drop(std::tan(m_tiltRoll) * w, w, firstSide, sideAngle);
    const f32 a = drop(std::tan(m_tiltPitch) * l, l, front, axleAngle);
    BlueRoses::Translate3(part.offset.x, part.offset.y - (s + a + m_tiltLift), part.offset.z);
    TurnX(axleAngle);
    TurnZ(sideAngle);
  } else {
    BlueRoses::Translate3(part.offset.x, part.offset.y, part.offset.z);
  }
  // Steering is applied before the spin, so each front wheel rolls about its steered axle.
  if (front) TurnY(-m_steerSmooth);
  TurnX(front ? m_wheelRotF : m_wheelRotB);
  BlueRoses::Render(mesh, 0);
  glPopMatrix();
}

void MassCar::DrawExtras(int level) {
  if (!m_model) return;
  for (int part = 5; part <= 8; ++part) m_model->DrawModelPart(part, level);
}

void MassCar::DrawIfBody(RMesh* mesh) {
  if (mesh && !m_parts.empty() && m_parts[0].body) BlueRoses::Render(mesh, 0);
}

// The airborne bit also drives gravity sliding: setting CAR_AIRBORNE clears MC_GRAVITY_SLIDE and
// clearing it sets the flag again, as the constructor has it.
void MassCar::SetStatusBits(u16 bits, bool on) {
  m_status = on ? static_cast<u16>(m_status | bits) : static_cast<u16>(m_status & ~bits);
  if (bits & CAR_AIRBORNE) SetFlag(MC_GRAVITY_SLIDE, !on);
}

void MassCar::SetBrakeSteer(const f32 values[4]) {
  m_brakeForce = values[0];
  m_handbrakeForce = values[1];
  m_steerSpeed = values[2];
  m_steerSpeed2 = values[3];
}

// A car class reads its control from the model's exchange flags; otherwise a given word is copied,
// and a null word keeps the last control.
void MassCar::UpdateControl(const u16* word) {
  if (m_model && m_model->GetCarClassId() != 0)
    m_control = m_model->GetExchangeFlags();
  else if (word)
    m_control = *word;
}

// Pressed and Released compare this step's exchange flags with the previous step's, so each holds
// for one edge only; any bit of mask counts.
bool MassCar::Pressed(u16 mask) const {
  if (!m_model) return false;
  return (m_model->GetExchangeFlags() & mask) && !(m_model->GetPrevExchangeFlags() & mask);
}

bool MassCar::Released(u16 mask) const {
  if (!m_model) return false;
  return !(m_model->GetExchangeFlags() & mask) && (m_model->GetPrevExchangeFlags() & mask);
}

// Momentum is kept equal to mass times velocity.
void MassCar::SetCarVelocity(const RVector& v) {
  m_velocity = v;
  m_momentum = v * m_mass;
}

f32 MassCar::GetForwardSpeed() const { return Dot(m_velocity, Row(m_rotation, 2)); }

// On the ground means terrain collision is flagged and the best contact's surface has a nonzero
// low nibble.
bool MassCar::OnGround() const {
  return (m_flags & MC_TERRAIN_COLLIDE) && (m_contacts[m_bestContact].surface & 0xF);
}

bool MassCar::GetWheelPosition(int i, RVector& out) const {
  const MassCenter* w = GetWheelBody(i);
  if (!w) return false;
  out = w->GetPosition();
  return true;
}

// Momenta and velocities scale by the same k so each pair stays consistent.
void MassCar::ScaleMotion(f32 k) {
  m_momentum *= k;
  m_velocity *= k;
  m_angMomentum *= k;
  m_angularVelocity *= k;
}

// The impulse changes linear momentum and, through its lever arm from the centre, angular
// momentum; both velocities are then derived again from the momenta and the current world inverse
// inertia.
void MassCar::ApplyImpulse(const RVector& point, const RVector& impulse) {
  m_momentum += impulse;
  m_angMomentum += Cross(impulse, point - m_position);
  m_velocity = m_momentum * (1.0f / m_mass);
  m_angularVelocity = MulMat(m_worldInvInertia, m_angMomentum);
}

void MassCar::AddSpin(const RVector& angularMomentum) {
  m_angMomentum += angularMomentum;
  m_angularVelocity = MulMat(m_worldInvInertia, m_angMomentum);
}

// Normalizes before deriving the rotation matrix, then refreshes the world inertia and the shape
// so all follow the new orientation.
void MassCar::ApplyQuat(const RQuat& q) {
  m_quat = q;
  m_quat.Normalize();
  m_quat.ToRotmatrix(m_rotation);
  UpdateWorldInertia();
  RefreshShape(0, 0);
}

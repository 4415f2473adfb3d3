// What a car body does in the world: the drive step, the wheel check and
// tyre model, the car's terrain contact and response, drag, the pair tests,
// ground following and the drawn tilt.
//
// Terrain: the car reads the current terrain (the world's when there is no
// current one) for its wheel check and ground following. Ground triangles
// carry ground-class bits (0xFF0): only they hold the wheels up. A wall has
// a surface-class bit (0xF) and no ground-class bit: an impact on it counts
// as a hit in the drive step (the engine falls to idle).
#include <cmath>

#include "engine/core/RTimer.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCar.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RPivot.h"
#include "engine/render/View.h"

using namespace physmath;

namespace {

// Steering limit in radians (27 degrees): keyboard steering in Drive is clamped to plus or minus
// this, and a non-zero steer command sets the angle to minus the command times it.
const f32 kMaxSteer = 0.4712389f;
// One g in world units per second squared. PreIntegrate uses it for the load per axle (mass x g /
// 2) and CheckWheels for the airborne gravity scale.
const f32 kOneG = 2511.36f;
const f32 kPi = 3.14159265f;
const f32 kTwoPi = 6.2831855f;

// The tilt gains {P, I, D}.
const f32 kLiftGains[3] = {0.1f, 0.001f, 0.0f};
// Pitch and roll share the same gains. UpdateTilt feeds these {P, I, D} triples to PidStep, and
// each D term is 0.
const f32 kPitchGains[3] = {0.3f, 0.005f, 0.0f};
const f32 kRollGains[3] = {0.3f, 0.005f, 0.0f};

// Returns 0 for 0, and also for NaN, since both comparisons fail.
f32 Sign(f32 v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
// Expects lo <= hi. A NaN value fails both tests and comes back unchanged.
f32 Clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// With no current world, the parameter comes from the default table instead. p indexes that table
// directly, so it must be below PARAM_COUNT.
f32 Param(PhysicsWorld::Param p) {
  static const f32 kDefaults[PhysicsWorld::PARAM_COUNT] = {1.0f, 10.0f, 1.0f, 0.8f, 0.8f, 0.0f, 0.5f, 3.0f, 0.9f};
  const PhysicsWorld* w = PhysicsWorld::GetCurrent();
  return w ? w->GetParam(p) : kDefaults[p];
}

// The current terrain wins, then the world's terrain. Null when neither exists, and callers then
// skip their terrain work.
const RTerrain* CarTerrain() {
  if (const RTerrain* t = GetCurrentTerrain()) return t;
  const PhysicsWorld* w = PhysicsWorld::GetCurrent();
  return w ? w->GetTerrain() : nullptr;
}

// An angle brought into [-pi, pi) by one turn.
f32 Wrap(f32 a) {
  // A single correction, so only inputs between -3pi and 3pi land in range. For example, 4.0
  // becomes 4.0 - 6.2832 = -2.2832. The slip angles passed in stay within that span.
  if (a >= kPi) return a - kTwoPi;
  if (a < -kPi) return a + kTwoPi;
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// Drive step

void MassCar::Drive(u32 control, f32 steer, f32 S, u32 skidStep, f32 dt) {
  // Without both a curve and a gear table, every piece of drive state is left as it was, including
  // last call's axle traction.
  if (!m_engine.HasDrivetrain()) return;  // no curve or no gear table: nothing to drive
  // Only the low 16 bits of control are used. For a model whose class id is not 0, UpdateControl
  // takes the exchange flags instead.
  const u16 word = static_cast<u16>(control);
  UpdateControl(&word);
  // Set on every drive step. CheckWheels later clears it again while the car is airborne.
  m_flags |= MC_GRAVITY_SLIDE;
  // Taken from the speed before this step updates it, so the brake direction follows last frame's
  // motion.
  const f32 sgn = Sign(m_speed);
  const RVector forward = Row(m_rotation, 2);

  // Minimum speed.
  f32 vlen = Len(m_velocity);
  // A moving body slower than S is scaled up to S along its velocity. For example, S 100 and
  // length 50 doubles the velocity. A body at rest stays at rest, which also avoids dividing by
  // zero.
  if (vlen < S && vlen != 0.0f) {
    SetCarVelocity(m_velocity * (S / vlen));
    vlen = S;
  }
  // While skidding, m_speed is the full speed with last frame's sign rather than the forward
  // component, so a sideways slide keeps its speed.
  m_speed = (m_status & CAR_SKID) ? vlen * sgn : Dot(m_velocity, forward);

  // Throttle.
  s8 gear = m_engine.GetGear();
  if (!(m_control & CTRL_THROTTLE) && !(m_status & CAR_NITRO)) {
    // Throttle released: in neutral it decays at 0.4 per second, so 1.0 with dt 0.5 gives 0.8. In
    // gear it drops to 0 at once.
    m_throttle = gear == 0 ? m_throttle - 0.4f * dt : 0.0f;
    if (m_throttle < 0.0f) m_throttle = 0.0f;
  } else {
    // Nitro counts as throttle. Setting the bit lets the push test below and the gearbox see it.
    m_control |= CTRL_THROTTLE;
    // Not rolling backwards (faster than the minimum speed): first gear.
    if (m_speed >= -S && gear <= 0) {
      // From neutral or reverse, unless rolling backwards faster than S, throttle engages first
      // gear and sets m_speed to S.
      gear = 1;
      m_engine.SetGear(1);
      m_speed = S;
    }
    // In neutral the throttle rises at 1 per second. In gear it rises at 5 per second. Both are
    // capped at 1.
    if (gear == 0) {
      m_throttle += dt;
    } else {
      // Launched at least just above the world's slow speed, where the
      // world stops damping the motion.
      const f32 launch = std::fmax(S, GetPhysicsWorking().slowSpeed * 1.01f);
      // In first gear on the ground, a car below the launch speed has its whole velocity replaced
      // by launch along forward, which drops any sideways part.
      if (gear == 1 && m_speed < launch && !(m_status & CAR_AIRBORNE)) SetCarVelocity(forward * launch);
      m_throttle += 5.0f * dt;
    }
    if (m_throttle > 1.0f) m_throttle = 1.0f;
  }

  // Brakes.
  f32 brake = 0.0f;
  if (m_control & CTRL_BRAKE) {
    // Braking in first at or below S shifts to neutral instead of braking, so a further brake
    // press can then reverse.
    if (gear == 1 && m_speed <= S) {
      gear = 0;
      m_engine.SetGear(0);
      m_speed = S;
    } else {
      brake = m_brakeForce;
    }
  }
  // The handbrake works only upright and on the ground. Its force replaces the foot brake rather
  // than adding to it.
  if (!(m_status & (CAR_AIRBORNE | CAR_UPSIDE_DOWN)) && (m_control & CTRL_HANDBRAKE)) {
    m_status |= CAR_HANDBRAKE;
    brake = m_handbrakeForce;
  } else {
    m_status &= static_cast<u16>(~CAR_HANDBRAKE);
  }
  // B opposes last frame's direction: sgn 1 with brake 11161600 gives B = -11161600. Below S it
  // becomes -mass x speed, the momentum that stops the car within the step.
  f32 B = -(brake * sgn);
  if (B != 0.0f && std::fabs(m_speed) < S) B = -m_mass * m_speed;

  // Steering.
  if (steer != 0.0f) {
    m_steer = -steer * kMaxSteer;
  } else {
    // Steering speed falls with speed: factor 1 - km/h / 1000, floored at 0.1 from 900 km/h. At
    // 100 km/h that gives 0.9 x 4.18879 = 3.77 rad/s.
    const f32 rate = (1.0f - std::fmin(std::fabs(m_speed) * 1.40625e-05f, 0.9f)) * m_steerSpeed;
    // Right wins over left. Turning the other way first snaps a positive angle to 0. With neither
    // key, the wheels centre at once.
    if (m_control & CTRL_RIGHT) {
      m_steer = std::fmax(m_steer - rate * dt, -kMaxSteer);
      if (m_steer > 0.0f) m_steer = 0.0f;
    } else if (m_control & CTRL_LEFT) {
      m_steer += rate * dt;
      if (m_steer < 0.0f) m_steer = 0.0f;
      m_steer = std::fmin(m_steer, kMaxSteer);
    } else {
      m_steer = 0.0f;
    }
  }

  // The ratio comes from the gear after the throttle and brake changes above, but before the
  // gearbox step.
  const f32 r = m_engine.GetRatio(gear);
  const f32 firstRpm = static_cast<f32>(m_engine.MinRpm());
  const f32 lastRpm = static_cast<f32>(m_engine.MaxRpm());
  // Wheel angular speed implied by ground speed, signed by the gear: 8115.2 units/s over radius
  // 81.152 gives 100 rad/s. Neutral gives 0.
  const f32 rolling = std::fabs(m_speed) / m_wheelRadius * Sign(gear);

  // Wheel and engine speed.
  const u16 surface = m_contacts[m_bestContact].surface;
  // Hit means a terrain collision whose best record is on a wall (surface bit, no ground bit), or
  // a body impact.
  const bool hit = ((m_flags & MC_TERRAIN_COLLIDE) && (surface & 0xF) && !(surface & 0xFF0)) ||
                   (m_flags & MC_BODY_IMPACT);
  if (hit) {
    // The engine falls to one rpm below the curve's first point, which GetTorque reads as the
    // first point's torque. A single-gear box keeps its rpm.
    if (m_engine.GetGearCount() != 1) m_engine.SetRpm(firstRpm - 1.0f);
    m_wheelSpeed = rolling;
  } else {
    const bool pushing = (m_control & CTRL_THROTTLE) && m_speed >= 0.0f;
    const bool reversing = (m_control & CTRL_BRAKE) && m_speed < 0.0f;
    if ((pushing || reversing) && !((m_control & CTRL_THROTTLE) && (m_control & CTRL_BRAKE))) {
      const f32 R = m_wheelRadius;
      const f32 t = pushing ? 1.0f : 0.0f, k = reversing ? 1.0f : 0.0f;
      // With throttle the numerator's first term is never positive, since max(|F|, 712.8 R) >= F.
      // The pushing result is then overwritten by rolling, so only reversing (B / (20 R)) changes
      // the wheel speed.
      const f32 a =
          (t * (m_wheelForce - std::fmax(std::fabs(m_wheelForce), R * 35.64f * 20.0f)) + k * B * R) / (20.0f * R * R);
      if (a != 0.0f) m_wheelSpeed += a * dt;
      // Driven forward the wheels grip: they turn as the car rolls on them
      // (the rolling loss above never spins them faster).
      if (pushing) m_wheelSpeed = rolling;
    } else {
      m_wheelSpeed = rolling;
    }
    f32 rpm;
    if (gear == 0) {
      // Neutral revs follow the throttle: a curve ending at 7000 with throttle 0.5 gives 3500.
      rpm = lastRpm * m_throttle;
    } else {
      // In gear: rpm = ratio x rad/s x 60/2pi x 2, so ratio 3 at 100 rad/s gives 5729.6. The clamp
      // to one past either end makes the top read torque 0, which acts as a rev limit.
      rpm = m_engine.GetGearCount() == 1 ? 0.0f : r * m_wheelSpeed * 60.0f / kTwoPi * 2.0f;
      rpm = Clampf(rpm, firstRpm - 1.0f, lastRpm + 1.0f);
    }
    m_engine.SetRpm(rpm);
  }

  // Gearbox.
  if (m_engine.UpdateGear(m_control, dt) == 0) m_throttle = 0.0f;

  // Torque (world units: N.m x 65536).
  const f32 rpm = m_engine.GetRpm();
  // rpm is truncated to an integer, and a negative value reads as rpm 0.
  f32 torque = m_engine.GetTorque(rpm > 0.0f ? static_cast<u32>(rpm) : 0u) * 65536.0f;
  // Reverse loses its torque beyond 75 km/h backwards (5333.33 x 0.0140625).
  if (m_engine.GetGear() < 0 && m_speed < -5333.3335f) torque = 0.0f;

  // Skid.
  m_status &= static_cast<u16>(~CAR_SKID);
  // The skid bit was just cleared, so any skid ends unless re-set here. The check is skipped in
  // hard response, with dt 0, or at standstill.
  if (!(m_status0 & CAR_HARD_RESPONSE) && dt != 0.0f && m_speed != 0.0f) {
    const f32 slowmo = (m_status & CAR_SLOWMO) ? 1.0f : 0.0f;
    // Yaw limit in rad/s: 100 degrees plus 10 per step of skidStep's low byte, doubled in slow
    // motion. skidStep 3 gives 2.269 rad/s.
    const f32 limit = (static_cast<f32>(skidStep & 0xFF) * 0.17453294f + 1.7453293f) * (1.0f + slowmo);
    // Above 50 km/h, a handbrake or a yaw rate past the limit starts a skid lasting 0.3 s (0.03 in
    // slow motion). Afterwards it lasts while yaw exceeds 30 degrees/s and speed is at least 10
    // km/h.
    if (std::fabs(m_speed) > 3555.5557f && ((m_status & CAR_HANDBRAKE) || std::fabs(m_yawRate) > limit)) {
      m_status |= CAR_SKID;
      m_skidTimer = (m_status & CAR_SLOWMO) ? 0.03f : 0.3f;
    } else if (std::fabs(m_yawRate) > 0.5235988f && std::fabs(m_speed) >= 711.1111f && m_skidTimer != 0.0f) {
      m_skidTimer = std::fmax(m_skidTimer - dt, 0.0f);
      if (m_skidTimer > 0.0f) m_status |= CAR_SKID;
    }
  }

  // Traction.
  m_wheelForce = m_throttle * m_engine.GetRatio(m_engine.GetGear()) * torque;
  // Traction uses the gear after the gearbox step. It is zero while airborne or upside down.
  const f32 Tr = !(m_status & (CAR_AIRBORNE | CAR_UPSIDE_DOWN)) ? m_wheelForce / m_wheelRadius : 0.0f;
  const bool handbrake = (m_status & CAR_HANDBRAKE) != 0;
  switch (m_drive) {
    case DRIVE_FRONT:
      m_tractionF = Tr;
      m_tractionR = 0.0f;
      break;
    case DRIVE_REAR:
      m_tractionF = 0.0f;
      // The handbrake removes rear drive.
      m_tractionR = handbrake ? 0.0f : Tr;
      break;
    case DRIVE_BOTH:
      m_tractionF = Tr * 0.5f;
      m_tractionR = handbrake ? 0.0f : Tr * 0.5f;
      break;
    default:
      break;
  }
  // Brake force B acts on both axles, except that with the handbrake it goes to the rear axle
  // only. The handbrake's force thus reaches the ground through the rear wheels.
  if (!handbrake) m_tractionF += B;
  m_tractionR += B;
}

// ---------------------------------------------------------------------------
// Shape

void MassCar::RefreshShape(int transform, int keepPrevious) {
  // A body with no parts has nothing to place.
  if (m_parts.empty()) return;
  MassConstraint& chassis = m_parts[0];
  if (chassis.body) {
    // The chassis body's own shape is rebuilt only when transform is non-zero.
    PlacePart(chassis, keepPrevious);
    if (transform) chassis.body->RefreshShape(1, 0);
  }
  // Wheels are placed only when there are exactly five parts. Each wheel sits at its fixed offset
  // rotated with the car, and its own rotation is not written.
  if (m_parts.size() != 5) return;
  for (size_t i = 1; i < 5; ++i) {
    MassCenter* w = m_parts[i].body;
    if (!w) continue;
    // keepPrevious saves the old position before it moves.
    if (keepPrevious) w->m_prevPosition = w->m_position;
    w->m_position = ToWorld(m_parts[i].offset, m_rotation) + m_position;
  }
}

// ---------------------------------------------------------------------------
// Wheel check, tyre model, air control

void MassCar::CheckWheels() {
  // Upside down when the body's up row points along the gravity direction.
  SetStatusBits(CAR_UPSIDE_DOWN, Dot(Row(m_rotation, 1), m_gravityDir) > 0.0f);
  // Without wheels or a model of a non-zero class id, the car is never airborne, and the clearance
  // is not written.
  const bool wheels = HasWheels() && m_model && m_model->GetCarClassId() != 0;
  if (!wheels) {
    SetStatusBits(CAR_AIRBORNE, false);
    return;
  }
  const RTerrain* terrain = CarTerrain();
  // Hysteresis: on the ground a wheel is up only once it is 76.8 units (0.3 m) beyond its radius,
  // while airborne any clearance keeps it up.
  const f32 gap = (m_status & CAR_AIRBORNE) ? 0.0f : 76.8f;
  f32 sum = 0.0f;
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    MassCenter* w = m_parts[static_cast<size_t>(i) + 1].body;
    const u16 bit = static_cast<u16>(1u << i);
    f32 d = 0.0f;
    const RPolyColl* tri = nullptr;
    if (w) {
      // A wheel still on terrain reuses its ground triangle when IsNear confirms it. Otherwise the
      // nearest ground-class triangle in its cell is searched.
      if (w->m_ground && (w->m_flags & MC_ON_TERRAIN) && w->m_ground->IsNear(w->m_position, &d))
        tri = w->m_ground;
      else if (terrain)
        tri = terrain->NearestInCell(w->m_position, &d, 0xFF0);
    }
    // With no ground triangle the wheel is up and its distance stays out of the mean.
    if (!tri || !(tri->material & 0xFF0)) {
      m_status |= bit;
      continue;
    }
    sum += d;
    ++count;
    // Example: d 100 with radius 81.152 leaves 18.8, which is below 76.8, so the wheel is down.
    if (d - w->GetBoundingRadius() >= gap)
      m_status |= bit;
    else
      m_status &= static_cast<u16>(~bit);
  }
  // With no wheel measured, the clearance stays at the no-hit value, which exceeds any jump gap
  // and so makes the car airborne.
  f32 clearance = kPhysicsNoHit;
  if (count) {
    const f32 mean = sum / static_cast<f32>(count);
    // The mean wheel distance, offset by the box's lower y extent, or by its upper one when upside
    // down.
    clearance = (m_status & CAR_UPSIDE_DOWN) ? mean - m_axisPos.y : mean + m_axisNeg.y;
  }
  m_model->SetGroundClearance(clearance);
  // Airborne starts when the clearance passes the jump gap (1280 by default, 5 m). It ends only
  // once the body is flagged on terrain.
  if (!(m_status & CAR_AIRBORNE)) {
    if (clearance > m_jumpGap) m_status |= CAR_AIRBORNE;
  } else if (m_flags & MC_ON_TERRAIN) {
    m_status &= static_cast<u16>(~CAR_AIRBORNE);
  }
  SetFlag(MC_GRAVITY_SLIDE, !(m_status & CAR_AIRBORNE));

  if (m_weight == 0.0f) return;
  // At rest with all four wheels down, the internal force is dropped.
  if (!(m_status & CAR_WHEELS_UP) && m_speed == 0.0f) {
    m_intForce = Zero();  // resting on its wheels: no creeping down a slope
    return;
  }
  if (m_status & CAR_AIRBORNE) {
    // f = mass / weight x g. With the body's own gravity the base 1/f leaves the force unchanged,
    // otherwise it is scaled by 5.5 f. AIR_DOWN adds 4.5 f and AIR_UP takes 1.5 f off.
    const f32 f = m_mass / m_weight * kOneG;
    const f32 base = (m_flags & MC_OWN_GRAVITY) ? 1.0f / f : 5.5f;
    const f32 k = base + ((m_control & CTRL_AIR_DOWN) ? 4.5f : 0.0f) - ((m_control & CTRL_AIR_UP) ? 1.5f : 0.0f);
    m_intForce *= k * f;
    const f32 pg = Dot(m_momentum, m_gravityDir);
    // On touching another class while moving against gravity, that momentum component becomes -0.2
    // of itself: pg -1000 ends at +200. The velocity is then refreshed from it.
    if ((m_flags & MC_TOUCHED_OTHER_CLASS) && pg < 0.0f) {
      m_momentum += m_gravityDir * (-1.2f * pg);
      m_velocity = m_momentum * (1.0f / m_mass);
    }
  }
}

void MassCar::PreIntegrate() {
  // The wheel check runs first, so the airborne, wheel and upside-down bits read below are this
  // step's.
  CheckWheels();
  const PhysicsWorking& work = GetPhysicsWorking();
  const RVector right = Row(m_rotation, 0), up = Row(m_rotation, 1), forward = Row(m_rotation, 2);
  const bool skid = (m_status & CAR_SKID) != 0;
  const f32 airborne = (m_status & CAR_AIRBORNE) ? 1.0f : 0.0f;
  const f32 xRaw = Dot(m_velocity, right);
  f32 x = xRaw;
  f32 z = skid ? m_speed : Dot(m_velocity, forward);
  // Dead zones: forward below 10 x slow speed and lateral below slow speed count as 0. The raw
  // lateral value still feeds the low-speed side damping.
  if (std::fabs(z) < 10.0f * work.slowSpeed) z = 0.0f;
  if (std::fabs(x) < work.slowSpeed) x = 0.0f;
  m_yawRate = Dot(m_angularVelocity, up);

  f32 Fx, Fz, M;
  f32 tf = m_tractionF, tr = m_tractionR;
  // Near standstill there is no tyre model. Traction applies, plus a stop of mass x speed without
  // throttle, and side slip and yaw are damped with factor 16.
  if (z == 0.0f) {
    if (m_throttle == 0.0f) {
      tf -= m_speed * m_mass;
      tr -= m_speed * m_mass;
    }
    Fz = tf + tr;
    Fx = -xRaw * m_mass * 16.0f;
    M = m_yawRate * m_inertia.y * -16.0f;
  } else {
    const f32 az = std::fabs(z);
    // rot is the slip that yaw adds at the axles, atan2(wheelbase x yaw, 2|z|). side is the body's
    // slip angle. The steering angle flips sign in reverse.
    const f32 rot = std::atan2(m_wheelbase * m_yawRate, 2.0f * az);
    const f32 side = std::atan2(x, az);
    const f32 st = z >= 0.0f ? -m_steer : m_steer;
    // Example: z 1000, x 100, no yaw or steer gives slip 0.0997. Cornering -2 turns it into
    // -0.199, within grip 1.48, times W.
    const f32 frontSlip = Wrap(st + side + rot);
    const f32 rearSlip = Wrap(side - rot);
    const f32 W = m_mass * kOneG * 0.5f;
    // The handbrake keeps 1% of rear grip.
    const f32 h = (m_status & CAR_HANDBRAKE) ? 0.01f : 1.0f;
    f32 frontLat = Clampf(m_front.cornering * frontSlip, -m_front.grip, m_front.grip) * W;
    f32 rearLat = Clampf(m_rear.cornering * rearSlip, -m_rear.grip * h, m_rear.grip * h) * W;
    const f32 d = m_kDrag / 256.0f;
    // Rolling resistance: coefficient 0.0142 (35.64 = 0.0142 g) of the
    // axle's load.
    const f32 R = (1.0f - 0.2f * (skid ? 1.0f : 0.0f)) * 35.64f * (m_mass * 0.5f) * Sign(x);
    frontLat -= R;
    rearLat -= R;
    if (m_throttle == 0.0f) {
      // Without throttle, engine braking of 1.5 W opposes the forward direction on both axles. It
      // is zero when airborne.
      const f32 engineBrake = W * 1.5f * (1.0f - airborne) * (z > 0.0f ? 1.0f : -1.0f);
      tf -= engineBrake;
      tr -= engineBrake;
    }
    const f32 a = m_steer;
    // Forward force: front traction through cos(steer), a small share of front lateral force
    // through sin, quadratic drag on z, and rear traction.
    Fz = std::cos(a) * tf + std::sin(a) * 0.08f * frontLat - az * d * z + tr;
    M = m_front.distance * frontLat - m_rear.distance * rearLat;
    // When airborne, one R is added back, so only one axle's rolling resistance remains.
    Fx = R * airborne + std::cos(a) * frontLat + std::sin(a) * tf - d * std::fabs(x) * x + rearLat;
  }
  // While skidding, only 10% of the tyre force reaches the body.
  m_intForce += ToWorld(Vec(Fx, 0.0f, Fz), m_rotation) * (1.0f - 0.9f * (skid ? 1.0f : 0.0f));
  // Yaw torque about the body's up row, x 1.6, and four times that in slow motion.
  m_intTorque += up * (M * (1.0f + 3.0f * ((m_status & CAR_SLOWMO) ? 1.0f : 0.0f)) * 1.6f);

  // Air control.
  if (!(m_status & CAR_AIRBORNE)) {
    // On the ground the air pitch state is zeroed, so each jump starts level.
    m_airPitch = m_airPitchCtrl = m_airPitchSum = 0.0f;
    return;
  }
  if (m_speed == 0.0f) return;
  const f32 dt = work.step;
  // Only the change in the summed pitch since last step rotates the body.
  const f32 before = m_airPitchSum;
  // The nose drifts down at 10 degrees/s until -60 degrees.
  if (m_airPitch > -1.0471976f) m_airPitch -= 0.17453294f * dt;
  const u16 flags = OwnerFlags();
  // Control pitch moves 40 degrees/s, up to +10 or down to -15, and returns to 0 when released.
  const f32 turn = 0.69813174f * dt;
  if (flags & CTRL_AIR_UP) {
    if (m_airPitchCtrl < 0.17453294f) m_airPitchCtrl += turn;
  } else if (flags & CTRL_AIR_DOWN) {
    if (m_airPitchCtrl > -0.2617994f) m_airPitchCtrl -= turn;
  } else if (m_airPitchCtrl > 0.0f) {
    m_airPitchCtrl = std::fmax(m_airPitchCtrl - turn, 0.0f);
  } else if (m_airPitchCtrl < 0.0f) {
    m_airPitchCtrl = std::fmin(m_airPitchCtrl + turn, 0.0f);
  }
  m_airPitchSum = m_airPitch + m_airPitchCtrl;
  const f32 change = m_airPitchSum - before;
  if (change != 0.0f) {
    RQuat dq, q;
    // Rotates about the body's right row by the change; q = m_quat x dq.
    dq.SetAxisAngle(change, right);
    RQuat::Mul(q, m_quat, dq);
    ApplyQuat(q);
  }
}

// ---------------------------------------------------------------------------
// Terrain contact and response

int MassCar::CollideTerrain(const RTerrain* terrain) {
  // Null terrain returns 0 without touching any flag.
  if (!terrain) return 0;
  RefreshShape(0, 0);
  const RVector& hi = m_axisPos;
  const RVector& lo = m_axisNeg;
  // The four corners of the box's bottom face, at its x and z extremes.
  const RVector local[4] = {Vec(hi.x, lo.y, hi.z), Vec(hi.x, lo.y, lo.z), Vec(lo.x, lo.y, lo.z), Vec(lo.x, lo.y, hi.z)};
  RVector corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = ToWorld(local[i], m_rotation) + m_position;
  CollisionList::Clear();
  const u32 gathered = terrain->CollectPoints(corners, 4);
  SetFlag(MC_TOUCH_GROUND, gathered == 0);

  f32 bestVn = kPhysicsNoHit, bestDepth = -kPhysicsNoHit;
  bool inAir = true, onTerrain = false, hit = false;
  int n = 0;
  // Parts are walked from last to first (wheels before chassis), and at most five records are
  // kept.
  for (size_t i = m_parts.size(); i-- > 0 && n < 5;) {
    MassCenter* part = m_parts[i].body;
    if (!part) continue;
    part->m_contactCount = 0;
    // Each part's touched-class flags are cleared before its test, then merged into the car's
    // flags.
    part->m_flags &= ~static_cast<u32>(MC_TOUCHED_GROUND_CLASS | MC_TOUCHED_OTHER_CLASS);
    if (!part->CollideGathered()) continue;
    m_flags |= part->m_flags & (MC_TOUCHED_GROUND_CLASS | MC_TOUCHED_OTHER_CLASS);
    const CollisionPoint& best = part->GetBestContact();
    // The best record has the lowest impact speed with at least the same depth. The index stored
    // is n before this part's records are appended, so it points at this part's first record; 811
    // resets an index left past the end.
    if (best.impactVelocity <= bestVn && best.depth >= bestDepth) {
      bestVn = best.impactVelocity;
      bestDepth = best.depth;
      m_bestContact = static_cast<u8>(n);
      onTerrain = (part->m_flags & MC_ON_TERRAIN) != 0;
      inAir = inAir && (part->m_flags & MC_IN_AIR);
      hit = true;
    }
    // Each part gives at most one wall-class (0xF) and one ground-class (0xFF0) record.
    for (u16 mask : {static_cast<u16>(0xF), static_cast<u16>(0xFF0)}) {
      const CollisionPoint* c = part->FindContact(mask);
      if (c && n < 5) m_contacts[n++] = *c;
    }
  }
  SetFlag(MC_ON_TERRAIN, onTerrain);
  SetFlag(MC_IN_AIR, inAir);
  if (!hit || n == 0) {
    m_flags &= ~static_cast<u32>(MC_TERRAIN_COLLIDE | MC_TERRAIN_PENETRATE);
    m_contactCount = 0;
    return 0;
  }
  if (m_bestContact >= n) m_bestContact = 0;
  // A collision when the best normal speed is at or below minus the impact threshold. Penetration
  // is flagged at any closing speed.
  SetFlag(MC_TERRAIN_COLLIDE, bestVn <= -GetPhysicsWorking().impactThreshold);
  SetFlag(MC_TERRAIN_PENETRATE, bestVn <= 0.0f);
  m_contactCount = static_cast<u8>(n);
  return 1;
}

void MassCar::RespondTerrain() {
  const f32 threshold = GetPhysicsWorking().impactThreshold;
  const f32 rs = Param(PhysicsWorld::RESTITUTION_SCALE);
  const RVector up = Row(m_rotation, 1);
  const bool hard = (m_status0 & CAR_HARD_RESPONSE) != 0;
  const bool allDown = !(m_status & CAR_WHEELS_UP);
  for (int i = 0; i < m_contactCount; ++i) {
    const CollisionPoint& c = m_contacts[i];
    const RVector& n = c.normal;
    const RVector r = c.deepPoint - m_position;
    // The normal speed now: an earlier record's impulse counts (one part
    // may give the same contact twice).
    const f32 vn = std::fmin(c.impactVelocity, Dot(n, m_velocity + Cross(r, m_angularVelocity)));
    // Separating records are skipped entirely, with no velocity refresh.
    if (c.impactVelocity > 0.0f || vn > 0.0f) continue;
    // A penalty spring plus damping (vn <= 0 adds to it), which only ever pushes.
    const f32 f = c.depth * m_kSpring - m_kDamping * vn;
    if (f > 0.0f) m_force += n * f;
    if (vn <= -threshold) {
      // k is the inverse mass seen at the contact point along the normal.
      const f32 k = 1.0f / m_mass + Dot(n, Cross(MulMat(m_worldInvInertia, Cross(r, n)), r));
      if (k != 0.0f) {
        RVector dP, dL;
        // On surface-class records a soft response clears skid and handbrake, restitution loses
        // 30% x rs, and surface 1 drops the impulse's gravity component.
        const bool ground = (c.surface & 0xF) != 0;
        if (!hard && ground) {
          m_skidTimer = 0.0f;
          m_status &= static_cast<u16>(~(CAR_SKID | CAR_HANDBRAKE));
          const RVector J = n * (-(1.0f - 0.3f * rs) * vn / k);
          dP = J;
          if (c.surface == 1) dP -= m_gravityDir * Dot(J, m_gravityDir);
          dL = Zero();
          // With all wheels down only the yaw part of the angular impulse is kept: 5% when a model
          // exists and neither throttle nor brake is held, else none.
          if (allDown) {
            const u16 flags = OwnerFlags();
            const f32 a = (m_model && !(flags & (CTRL_THROTTLE | CTRL_BRAKE))) ? 0.05f : 0.0f;
            dL = up * (Dot(Cross(J, r), up) * a);
          }
        } else if (!hard) {
          // Other records in soft response: the full impulse, plus 5% of its torque minus the yaw
          // component.
          const RVector J = n * (-vn / k);
          dP = J;
          const RVector t = Cross(J, r);
          dL = (t - up * Dot(t, up)) * 0.05f;
        } else {
          // Hard response removes the whole normal momentum. J only feeds spin, 15%, and none on
          // surface-class records.
          const RVector J = n * (-(1.0f - 0.6f * rs) * vn / k);
          dP = -(n * Dot(n, m_momentum));
          dL = ground ? Zero() : Cross(J, r) * 0.15f;
        }
        m_momentum += dP;
        m_angMomentum += dL;
      }
    }
    // Refreshed after each record, so the next record's vn sees this impulse.
    m_velocity = m_momentum * (1.0f / m_mass);
    m_angularVelocity = MulMat(m_worldInvInertia, m_angMomentum);
  }
  ResolvePenetration();
}

void MassCar::ApplyDrag() {
  // A null word leaves a class-0 model's last control word.
  UpdateControl(nullptr);
  const PhysicsWorking& work = GetPhysicsWorking();
  // With no controls, or 0x800 alone, and all wheels down, motion below the slow thresholds snaps
  // to rest.
  if ((m_control == 0 || m_control == 0x800) && !(m_status & CAR_WHEELS_UP)) {
    if (std::fabs(m_speed) <= work.slowSpeed) {
      m_momentum = m_velocity = Zero();
      m_speed = 0.0f;
    }
    if (std::fabs(m_yawRate) <= work.slowSpin) {
      m_angMomentum = m_angularVelocity = Zero();
      m_yawRate = 0.0f;
    }
  }
  const bool sliding = (m_status & (CAR_SKID | CAR_HANDBRAKE)) != 0;
  // Air drag applies only airborne and not sliding: k x scale x speed squared x the face area
  // projected on the motion, opposite the motion.
  if ((m_status & CAR_AIRBORNE) && !sliding && !IsZero(m_velocity)) {
    const f32 speed = Len(m_velocity);
    const RVector dir = m_velocity * (-1.0f / speed);
    const f32 area = std::fabs(Dot(dir, ToWorld(m_faceAreas, m_rotation)));
    m_force += dir * (m_kDrag * Param(PhysicsWorld::DRAG_SCALE) * speed * speed * area);
  }
  // Rotational damping is skipped while sliding with the wheels turned.
  if (!IsZero(m_angularVelocity) && (!sliding || m_steer == 0.0f)) {
    const RVector tau = MulMat(m_worldInertia, m_angularVelocity) * -Param(PhysicsWorld::ROTATIONAL_DAMPING);
    const RVector wd = MulMat(m_worldInvInertia, m_torque + tau);
    // If damping plus torque would reverse the spin within one step, momentum and torque are
    // scaled by the reversal factor instead.
    if (Dot(m_angularVelocity, m_torque + tau) < 0.0f && Len(m_angularVelocity) < Len(wd) * work.step) {
      const f32 k = Param(PhysicsWorld::SPIN_REVERSAL_DAMPING);
      m_angMomentum *= k;
      m_torque *= k;
    } else {
      m_torque += tau;
    }
  }
}

// ---------------------------------------------------------------------------
// Body pairs: the chassis alone meets other bodies (the wheels only probe
// the ground). Its contact, with this car's velocity at the deep point,
// becomes the car's body contact and its mirror the other body's.

int MassCar::CollideChassis(MassCenter* other, MassCenter* target, int slot) {
  // The chassis is part 0. Without it, or without a target, there is no contact.
  MassCenter* chassis = m_parts.empty() ? nullptr : m_parts[0].body;
  if (!chassis || !target) return 0;
  int hit = 0;
  // Slots other than sphere, cylinder and compound test as a box.
  switch (slot) {
    case MC_TYPE_SPHERE: hit = chassis->CollideSphere(target); break;
    case MC_TYPE_CYLINDER: hit = chassis->CollideCylinder(target); break;
    case MC_TYPE_COMPOUND: hit = chassis->CollideCarBody(target); break;
    default: hit = chassis->CollideBox(target); break;
  }
  if (!hit) return 0;
  // The chassis's contact is copied and its impact speed recomputed with the car's velocity at the
  // deep point.
  CollisionPoint c = chassis->m_bodyContact;
  const f32 vn = Dot(c.normal, PointVelocity(c.deepPoint));
  c.impactVelocity = vn;
  m_bodyContact = c;
  m_bodyContact.other = other;
  other->m_bodyContact.SetMirror(m_bodyContact, this);
  MarkBodyContact(other, vn);
  return 1;
}

// These test the chassis against other itself.
int MassCar::CollideSphere(MassCenter* other) { return CollideChassis(other, other, MC_TYPE_SPHERE); }
int MassCar::CollideBox(MassCenter* other) { return CollideChassis(other, other, MC_TYPE_BOX); }
int MassCar::CollideCylinder(MassCenter* other) { return CollideChassis(other, other, MC_TYPE_CYLINDER); }
int MassCar::CollideCarBody(MassCenter* other) { return CollideChassis(other, other, MC_TYPE_COMPOUND); }

int MassCar::CollideCarPart(MassCenter* other) {
  // Another car: chassis box against its chassis box.
  MassCar* car = other->GetType() == MC_TYPE_CAR ? static_cast<MassCar*>(other) : nullptr;
  // Only another MassCar with parts gives a target, its part 0. Anything else yields null and no
  // contact.
  MassCenter* target = car && car->GetPartCount() > 0 ? car->Part(0).body : nullptr;
  return CollideChassis(other, target, MC_TYPE_BOX);
}

// ---------------------------------------------------------------------------
// After the update: wheel spin, ground following, the drawn tilt

void MassCar::FollowGround() {
  // Skipped when stopped or airborne.
  if (m_speed == 0.0f || (m_status & CAR_AIRBORNE)) return;
  const RTerrain* terrain = CarTerrain();
  if (!terrain) return;
  const RVector probe = ToWorld(m_centreOffset, m_rotation) + m_position;
  f32 d = 0.0f;
  const RPolyColl* t = terrain->NearestInCell(probe, &d, 0xFF0);
  if (!t) return;
  const RVector& n = t->normal;
  const RVector fwd = Row(m_rotation, 2);
  // Forward projected onto the triangle's plane. If it comes out zero, the turn is skipped but the
  // gap limit still applies.
  const RVector f = Normalized(fwd - n * Dot(n, fwd));
  if (!IsZero(f)) {
    // Target rows: right, up along the triangle normal, forward.
    const RVector x = Cross(n, f);
    Rotmatrix rows;
    const f32 v[9] = {x.x, x.y, x.z, n.x, n.y, n.z, f.x, f.y, f.z};
    for (int i = 0; i < 9; ++i) rows.m[i] = v[i];
    RQuat target;
    target.SetRotmatrix(rows);
    target.Normalize();
    // A firmer gain of 15 applies while skidding or handbraking below 50 km/h, else 4.
    const bool firm = (m_status & CAR_SKID) || ((m_status & CAR_HANDBRAKE) && std::fabs(m_speed) < 3555.5557f);
    // Gain per second of frame time (a step never passes the target).
    const f32 gains[3] = {0.0f, firm ? 15.0f : 4.0f, 0.0f};
    RQuat q;
    PidStepQuat(&q, &m_quat, &target, gains);
    ApplyQuat(q);
  }
  // Example: limit 512 and gap 600 move the body 88 units against the normal.
  const f32 gap = d + m_axisNeg.y - m_centreOffset.y;
  if (gap > m_gapLimit) m_position += n * (m_gapLimit - gap);
}

void MassCar::UpdateTilt() {
  RPivot* node = m_owner;
  if (node && m_model) m_model->SetPrevPosition(node->transform.position);
  UpdateControl(nullptr);
  const f32 slow = GetPhysicsWorking().slowSpeed;
  f32 lift = 0.0f;
  if (!(m_status & (CAR_AIRBORNE | CAR_UPSIDE_DOWN))) {
    // Roll target in degrees is lateral km/h / 5, clamped to plus or minus 8: 50 km/h gives 10,
    // clamped to 8.
    const f32 lateral = -Dot(m_velocity, Row(m_rotation, 0));
    const f32 roll =
        std::fabs(lateral) > slow ? Clampf(0.0140625f / 5.0f * lateral * kPi / 180.0f, -0.13962634f, 0.13962634f) : 0.0f;
    m_tiltRoll = PidStep(roll, m_tiltRoll, kRollGains);
    const f32 fwd = -Dot(m_velocity, Row(m_rotation, 2));
    // Pitch target in degrees is km/h / 50, clamped between -2 and +4. Driving forward at 100 km/h
    // gives -2.
    const f32 pitch =
        std::fabs(fwd) > slow ? Clampf(0.0140625f / 50.0f * fwd * kPi / 180.0f, -0.034906585f, 0.06981317f) : 0.0f;
    m_tiltPitch = PidStep(pitch, m_tiltPitch, kPitchGains);
  } else if (m_status & CAR_AIRBORNE) {
    // Airborne steering rolls the drawn body 15 degrees per second of frame time, up to 5 degrees.
    const f32 step = 0.2617994f * RTimer::frameTime;
    if (m_control & CTRL_LEFT)
      m_tiltRoll = std::fmin(m_tiltRoll + step, 0.08726647f);
    else if (m_control & CTRL_RIGHT)
      m_tiltRoll = std::fmax(m_tiltRoll - step, -0.08726647f);
    else if (m_tiltRoll > 0.0f)
      m_tiltRoll = std::fmax(m_tiltRoll - step, 0.0f);
    else if (m_tiltRoll < 0.0f)
      m_tiltRoll = std::fmin(m_tiltRoll + step, 0.0f);
    m_tiltPitch = PidStep(0.0f, m_tiltPitch, kPitchGains);
    // Upright in the air, the drawn body rises 25.6 units (0.1 m).
    lift = (m_status & CAR_UPSIDE_DOWN) ? 0.0f : 25.6f;
  } else {
    m_tiltPitch = PidStep(0.0f, m_tiltPitch, kPitchGains);
    m_tiltRoll = PidStep(0.0f, m_tiltRoll, kRollGains);
  }
  m_tiltLift = PidStep(lift, m_tiltLift, kLiftGains);
  if (node) {
    RMatrix& w = node->world;
    // Only the drawn pose gets the lift, roll and pitch. The body's own rotation and position stay
    // as they are.
    for (int i = 0; i < 9; ++i) w.m[i] = m_rotation.m[i];
    const RVector at = m_position + Row(m_rotation, 1) * m_tiltLift;
    w.t[0] = at.x;
    w.t[1] = at.y;
    w.t[2] = at.z;
    w.PreRotateZ(m_tiltRoll);
    w.PreRotateX(m_tiltPitch);
    node->transform.position = at;
    // Bits 0x1 and 0x2 are cleared once the position and the rotation have been written.
    node->flags = static_cast<u16>(node->flags & ~0x1u);
    node->transform.rotation.SetRotmatrix(w);
    node->flags = static_cast<u16>(node->flags & ~0x2u);
  }
  RefreshShape(0, 0);
}

// Wheel spin runs first so it reads last frame's previous position before UpdateTilt overwrites
// it. FollowGround settles the pose before the tilt writes it to the node.
void MassCar::WriteBack() {
  RefreshWheelsRot();
  FollowGround();
  UpdateTilt();
}

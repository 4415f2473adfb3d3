// One substep of a body: integration, gravity, the terrain and body
// responses, drag and rotational damping.
#include <cmath>

#include "engine/physics/MassCenter.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"

using namespace physmath;

namespace {

// The world's parameter, or its default without a world.
f32 Param(PhysicsWorld::Param p) {
  // Used only when no world is current; entries are indexed by the PhysicsWorld::Param value, so
  // their order follows that enum.
  static const f32 kDefaults[PhysicsWorld::PARAM_COUNT] = {1.0f, 10.0f, 1.0f, 0.8f, 0.8f, 0.0f, 0.5f, 3.0f, 0.9f};
  const PhysicsWorld* w = PhysicsWorld::GetCurrent();
  return w ? w->GetParam(p) : kDefaults[p];
}
// Per-component cap on angular impulse; the fixed value applies only when no world is current.
f32 AngularLimit() {
  const PhysicsWorld* w = PhysicsWorld::GetCurrent();
  return w ? w->GetAngularImpulseLimit() : 9320676.0f;
}
// Per-component cap on the linear impulse between two bodies, with a fixed fallback when no world
// is current.
f32 LinearLimit() {
  const PhysicsWorld* w = PhysicsWorld::GetCurrent();
  return w ? w->GetLinearImpulseLimit() : 209066672.0f;
}

}  // namespace

// Momentum takes force*h first, and the new velocity then moves the position within the same
// substep. A squared speed at or below 1e-14 snaps to exact rest and leaves both positions
// untouched; a speed below the slow threshold is damped but still moves. The angular half differs:
// a damped slow spin does not rotate this substep.
void MassCenter::Integrate() {
  const PhysicsWorking& work = GetPhysicsWorking();
  const f32 h = work.step;
  m_momentum += m_force * h;
  m_velocity = m_momentum * (1.0f / m_mass);
  const f32 v2 = LenSq(m_velocity);
  if (v2 <= 1e-14f) {
    m_momentum = m_velocity = Zero();
  } else {
    if (v2 < work.slowSpeedSq) {
      const f32 k = Param(PhysicsWorld::SLOW_LINEAR_DAMPING);
      m_momentum *= k;
      m_velocity *= k;
    }
    // Saved before the move: the parent's position when there is a parent, else the body's own;
    // ApplyWeight tests this point against the ground.
    m_prevPosition = m_parent ? m_parent->m_position : m_position;
    m_position += m_velocity * h;
  }
  m_angMomentum += m_torque * h;
  m_angularVelocity = MulMat(m_worldInvInertia, m_angMomentum);
  const f32 w2 = LenSq(m_angularVelocity);
  if (w2 <= 1e-14f) {
    m_angMomentum = m_angularVelocity = Zero();
  } else if (w2 < work.slowSpinSq) {
    const f32 k = Param(PhysicsWorld::SLOW_ANGULAR_DAMPING);
    m_angMomentum *= k;
    m_angularVelocity *= k;
  } else {
    Rotate(m_angularVelocity, h);
  }
  RefreshShape(0, 1);
}

// Turns the orientation by |w|*h about w's axis; sin(half)/len scales w to length sin(half).
// Example: w=(0,0,2), h=0.5 gives half=0.5 and dq=(0,0,sin 0.5,cos 0.5), one radian about z.
// Normalizing the product stops rounding drift, then the matrix and world inertia are rebuilt.
void MassCenter::Rotate(const RVector& w, f32 h) {
  const f32 len = Len(w);
  // The negated test also returns on NaN, leaving the pose unchanged.
  if (!(len > 0.0f)) return;
  const f32 half = len * h * 0.5f;
  const f32 s = std::sin(half) / len;
  RQuat dq;
  dq.Set(w.x * s, w.y * s, w.z * s, std::cos(half));
  RQuat q;
  RQuat::Mul(q, m_quat, dq);
  q.Normalize();
  m_quat = q;
  m_quat.ToRotmatrix(m_rotation);
  UpdateWorldInertia();
}

// Without terrain the ground is dropped and no weight is added. The ground triangle is looked up
// only when none is held; under mode bits 0x50 it is sought again when neither the previous nor
// the current position is near it.
void MassCenter::ApplyWeight(const RTerrain* terrain, u32 worldMode, f32 worldGravity) {
  if (!terrain) {
    m_ground = nullptr;
    return;
  }
  if (!m_ground) m_ground = terrain->NearestInCell(m_position, nullptr, 0xFF0);
  // A body flagged MC_OWN_MODE uses its own gravity-mode bits in place of the world's.
  const u32 mode = (m_flags & MC_OWN_MODE) ? (m_flags & MC_GRAVITY_MODE) : worldMode;
  if (mode & 0x50) {
    f32 d;
    if (!m_ground || (!m_ground->IsNear(m_prevPosition, &d) && !m_ground->IsNear(m_position, &d))) {
      const RPolyColl* found = terrain->NearestInCell(m_position, nullptr, 0xFF0);
      if (found && found != m_ground) {
        if (m_ground && (mode & 0x10)) {
          const RVector nOld = m_ground->normal, nNew = found->normal;
          const f32 along = Dot(nOld, m_momentum);
          // Moves the momentum part along the old normal onto the new one. Example: nOld=(0,1,0),
          // nNew=(0,0,1), momentum (3,2,0) gives along=2 and (3,0,2).
          m_momentum = m_momentum - nOld * along + nNew * along;
          m_velocity = m_momentum * (1.0f / m_mass);
        }
        m_ground = found;
      }
    }
  }
  RVector target = m_gravityDir;
  switch (mode & 0xF0) {
    case 0x20:
    case 0x30: {
      const PhysicsWorld* w = PhysicsWorld::GetCurrent();
      target = (m_flags & MC_OWN_MODE) || !w ? m_gravityDir : w->GetGravityDir();
      break;
    }
    case 0x40:
    case 0x50:
      // Gravity points into the ground triangle only when its material has bits in 0xFF0.
      if (m_ground && (m_ground->material & 0xFF0)) target = -m_ground->normal;
      break;
    case 0x80:
    case 0x90:
      // Row 1 is body y in world space, so gravity follows the body's own down.
      target = -Row(m_rotation, 1);
      break;
    default:
      break;
  }
  // Blends 80% toward the target per call instead of snapping. Example: from (0,-1,0) toward
  // (1,0,0) gives (0.8,-0.2,0).
  m_gravityDir += (target - m_gravityDir) * 0.8f;
  const f32 g = m_mass * ((m_flags & MC_OWN_GRAVITY) ? m_ownGravity : worldGravity);
  m_weight = g;
  m_intForce += m_gravityDir * g;
}

// Per contact: a spring-damper push that never pulls, an impulse when the approach reaches the
// impact threshold, and kinetic friction scaled by the push. Penetration is resolved once, after
// all contacts.
void MassCenter::RespondTerrain() {
  const f32 threshold = GetPhysicsWorking().impactThreshold;
  const f32 restitution = Param(PhysicsWorld::RESTITUTION_SCALE);
  const f32 frictionScale = Param(PhysicsWorld::FRICTION_SCALE);
  const f32 angLimit = AngularLimit();
  for (int i = 0; i < m_contactCount; ++i) {
    const CollisionPoint& c = m_contacts[i];
    const RVector& n = c.normal;
    const RVector r = c.deepPoint - m_position;
    const f32 vn = Dot(n, m_velocity + Cross(r, m_angularVelocity));
    // vn is the contact point's speed along the normal; a separating contact gets nothing.
    if (vn > 0.0f) continue;
    // Example: depth 2, kSpring 10, kDamping 3, vn -4 gives 20+12=32. A negative sum is zeroed, so
    // friction then adds nothing.
    f32 f = c.depth * m_kSpring - m_kDamping * vn;
    if (f > 0.0f)
      m_force += n * f;
    else
      f = 0.0f;
    if (vn <= -threshold) {
      // Restitution e is the body's elasticity times the world scale; k is the effective inverse
      // mass at the contact, so the impulse is n*j/k.
      const f32 j = -(m_kElastic * restitution + 1.0f) * vn;
      const f32 k = 1.0f / m_mass + Dot(n, Cross(MulMat(m_worldInvInertia, Cross(r, n)), r));
      if (k != 0.0f) {
        const RVector J = n * (j / k);
        m_momentum += J;
        m_angMomentum += Clamp(Cross(J, r), angLimit);
      }
    }
    // Uses the velocity from before this contact's impulse; friction size is
    // min(slip,256)*f*uKinetic*scale against the slip direction.
    const RVector u = m_velocity - n * Dot(n, m_velocity);
    const f32 ul = Len(u);
    if (ul != 0.0f) m_force += u * (1.0f / ul) * (-(std::fmin(ul, 256.0f) * f * m_uKinetic) * frictionScale);
    // Refreshed so the next contact sees this one's impulse.
    m_velocity = m_momentum * (1.0f / m_mass);
    m_angularVelocity = MulMat(m_worldInvInertia, m_angMomentum);
  }
  ResolvePenetration();
}

namespace {

// Air drag of the linear motion (area given) at the centre offset.
void LinearDrag(MassCenter& b, const RVector& v, const RVector& w, f32 area, f32 kDrag, RVector& force,
                RVector& torque) {
  // Quadratic drag against the motion. Example: speed 4, area 2, kDrag 0.5, scale 1 gives D=16. A
  // nonzero lift factor with spin adds v×w; the force at the centre offset also adds torque.
  const f32 speed = Len(v);
  if (speed == 0.0f) return;
  const RVector d = v * (-1.0f / speed);
  const f32 D = kDrag * Param(PhysicsWorld::DRAG_SCALE) * speed * speed * area;
  RVector f = d * D;
  const f32 lift = Param(PhysicsWorld::LIFT_FACTOR);
  if (lift != 0.0f && !IsZero(w)) f += Cross(v, w) * lift;
  force += f;
  torque += Cross(f, ToWorld(b.GetCentreOffset(), b.GetRotation()));
}

}  // namespace

void MassCenter::ApplyDrag() {
  if (!IsZero(m_velocity)) {
    const f32 speed = Len(m_velocity);
    const RVector d = m_velocity * (-1.0f / speed);
    // Face areas turned into world space and projected on the motion, taken absolute so either
    // sign counts.
    const f32 area = std::fabs(Dot(d, ToWorld(m_faceAreas, m_rotation)));
    LinearDrag(*this, m_velocity, m_angularVelocity, area, m_kDrag, m_force, m_torque);
  }
  if (!IsZero(m_angularVelocity)) {
    const RVector tau = MulMat(m_worldInertia, m_angularVelocity) * -Param(PhysicsWorld::ROTATIONAL_DAMPING);
    const RVector wd = MulMat(m_worldInvInertia, m_torque + tau);
    // When the net torque would reverse the spin within one step, momentum and torque are scaled
    // by the reversal factor instead of adding the damping.
    if (Dot(m_angularVelocity, wd) < 0.0f && Len(m_angularVelocity) < Len(wd) * GetPhysicsWorking().step) {
      const f32 k = Param(PhysicsWorld::SPIN_REVERSAL_DAMPING);
      m_angMomentum *= k;
      m_torque *= k;
    } else {
      m_torque += tau;
    }
  }
}

void MassSphere::ApplyDrag() {
  if (!(m_flags & MC_IN_AIR) && PhysicsWorld::GetCurrent()) {
    const RVector r = m_contacts[m_bestContact].point - m_position;
    // Needs m_bestContact to index a valid contact; the spin is set from the linear motion at the
    // contact point instead of being damped.
    m_angMomentum = Cross(r, m_momentum * Param(PhysicsWorld::FRICTION_SCALE));
  } else if (!IsZero(m_angularVelocity)) {
    const RVector tau = MulMat(m_worldInertia, m_angularVelocity) * -Param(PhysicsWorld::ROTATIONAL_DAMPING);
    const RVector wd = MulMat(m_worldInvInertia, m_torque + tau);
    if (Dot(m_angularVelocity, wd) < 0.0f && Len(m_angularVelocity) < Len(wd) * GetPhysicsWorking().step) {
      const f32 k = Param(PhysicsWorld::SPIN_REVERSAL_DAMPING);
      m_angMomentum *= k;
      m_torque *= k;
    } else {
      m_torque += tau;
    }
  }
  // Drag area is the bounding circle's area scaled down by 65536.
  const f32 area = 3.14159265f * m_boundingRadius * m_boundingRadius / 65536.0f;
  LinearDrag(*this, m_velocity, m_angularVelocity, area, m_kDrag, m_force, m_torque);
}

// Impulse when the approach reaches the impact threshold, a shared spring-damper with friction
// while approaching or resting, and a push apart while approaching. Only MC_DYNAMIC bodies change:
// A takes +J at its deep point, B takes -J.
void MassCenter::RespondBody(MassCenter* other) {
  MassCenter& A = *this;
  MassCenter& B = *other;
  const CollisionPoint& c = A.m_bodyContact;
  const RVector& n = c.normal;
  const RVector vr = A.PointVelocity(c.deepPoint) - B.PointVelocity(c.point);
  const f32 vn = Dot(n, vr);
  const RVector vt = vr - n * vn;
  const bool dynA = (A.m_flags & MC_DYNAMIC) != 0, dynB = (B.m_flags & MC_DYNAMIC) != 0;
  if (vn <= -GetPhysicsWorking().impactThreshold) {
    const f32 j = -(((A.m_kElastic + B.m_kElastic) * 0.5f) + 1.0f) * vn;
    const RVector rA = c.deepPoint - A.m_position, rB = c.point - B.m_position;
    const f32 k = 1.0f / A.m_mass + 1.0f / B.m_mass + Dot(n, Cross(MulMat(A.m_worldInvInertia, Cross(rA, n)), rA)) +
                  Dot(n, Cross(MulMat(B.m_worldInvInertia, Cross(rB, n)), rB));
    if (k != 0.0f) {
      // Clamped per component before either body takes it.
      const RVector J = Clamp(n * (j / k), LinearLimit());
      const f32 angLimit = AngularLimit();
      if (dynA) {
        A.m_momentum += J;
        A.m_angMomentum += Clamp(Cross(J, rA), angLimit);
        A.m_velocity = A.m_momentum * (1.0f / A.m_mass);
        A.m_angularVelocity = MulMat(A.m_worldInvInertia, A.m_angMomentum);
      }
      if (dynB) {
        B.m_momentum -= J;
        B.m_angMomentum -= Clamp(Cross(J, rB), angLimit);
        B.m_velocity = B.m_momentum * (1.0f / B.m_mass);
        B.m_angularVelocity = MulMat(B.m_worldInvInertia, B.m_angMomentum);
      }
    }
  }
  if (vn <= 0.0f) {
    const f32 kS = (A.m_kSpring + B.m_kSpring) * 0.5f, kD = (A.m_kDamping + B.m_kDamping) * 0.5f;
    const f32 h = c.depth * 0.5f;
    // vn is not positive, so the damping term lessens the spring force on half the depth.
    const f32 base = h * kS + vn * kD;
    const f32 ratioBA = B.m_mass / A.m_mass;
    // Each share is capped by the mass ratio. Example: A mass 2, B mass 1 gives FA = base*0.5 and
    // FB = -base.
    const f32 FA = base * std::fmin(ratioBA, 1.0f);
    const f32 FB = -base * (ratioBA == 0.0f ? 1.0f : std::fmin(A.m_mass / B.m_mass, 1.0f));
    const f32 tl = Len(vt);
    const RVector u = tl != 0.0f ? vt * (1.0f / tl) : Zero();
    const f32 s = std::fmin(tl, 1.0f);
    const f32 uK = (A.m_uKinetic + B.m_uKinetic) * 0.5f;
    if (dynA) A.AddForceAtPoint(c.deepPoint, n * FA + u * (s * FA * uK));
    if (dynB) B.AddForceAtPoint(c.point, n * FB + u * (s * FB * uK));
  }
  if (vn < 0.0f) {
    // Each dynamic body moves half the depth when both move, else the one dynamic body moves all
    // of it.
    const f32 push = dynA && dynB ? c.depth * 0.5f : c.depth;
    auto move = [](MassCenter& b, RVector m) {
      // Under MC_GRAVITY_SLIDE the push loses its part along the gravity direction.
      if (b.m_flags & MC_GRAVITY_SLIDE) m = m - b.m_gravityDir * Dot(b.m_gravityDir, m);
      b.m_position += m;
    };
    if (dynA) move(A, n * push);
    if (dynB) move(B, n * -push);
  }
}

/*
 * Runs a rigid-body world over bodies it lists but does not own. Each Update builds the active
 * list, then runs fixed substeps that integrate dynamic bodies against the terrain and resolve
 * body pairs, and finally syncs linked bodies with their owners. Process-wide state holds the
 * current world, the owner of the profiler's collision counter and the working values that contact
 * code reads; Update copies this world's limits into those values before stepping. The lists and
 * constraints hold raw pointers, so a body leaves through Remove or Forget, and DeleteAll relies
 * on each deleted body leaving the lists. SolveConstraints relaxes the constraint list separately
 * from the substep loop.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/core/RProfiler.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/FrameStats.h"

using namespace physmath;

namespace {

// The profiler counter timing the pair test (looked up by name each time:
// the profiler may be cleared while the world lives).
const char kCollisionCounter[] = "STAT_PHY_COLLISION";

struct WorldState {
  PhysicsWorld* current = nullptr;
  // The world that added the collision counter to the renderer's profiler,
  // which takes it away again when it goes.
  const PhysicsWorld* counterOwner = nullptr;
  // Contact code reads these before any world's Update copies its own values in; slowSpeedSq and
  // slowSpinSq are the squares of slowSpeed and slowSpin (71.111115 squared is 5056.7905).
  PhysicsWorking working = {1.0f / 59.0f, 3840.0f, 0.0f, 71.111115f, 5056.7905f, 0.00017453292f, 3.046174e-8f,
                            0.0f,         false,    nullptr, 0};
};

// A function-local static, built on first use, so the state exists whichever caller reaches it
// first.
WorldState& State() {
  static WorldState state;
  return state;
}

}  // namespace

PhysicsWorking& GetPhysicsWorking() { return State().working; }

PhysicsWorld* PhysicsWorld::GetCurrent() { return State().current; }

PhysicsWorld::PhysicsWorld() {
  m_timeStep = 1.0f / 59.0f;
  m_gravity = 25113.602f;
  m_gravityDir = Vec(0.0f, -1.0f, 0.0f);
  // Defaults for the nine Param entries in enum order; the squared limits below stay squares of
  // their bases, as SetParams also keeps them.
  const f32 params[PARAM_COUNT] = {1.0f, 10.0f, 1.0f, 0.8f, 0.8f, 0.0f, 0.5f, 3.0f, 0.9f};
  std::copy(params, params + PARAM_COUNT, m_params);
  m_angularLimit = 9320676.0f;
  m_linearLimit = 209066672.0f;
  m_maxDepth = 3840.0f;
  m_impactThreshold = 0.0f;
  m_slowSpeed = 71.111115f;
  m_slowSpeedSq = 5056.7905f;
  m_slowSpin = 0.00017453292f;
  m_slowSpinSq = 3.046174e-8f;
  // Only a world whose AddCounter call reports success becomes the counter's owner, so only that
  // world removes the counter later.
  if (BlueRoses::GetProfiler().AddCounter(kCollisionCounter)) State().counterOwner = this;
  R_ASSERT_MSG(State().current == nullptr, "one physics world at a time");
  // If the assertion lets execution continue, an existing current world keeps its place.
  if (!State().current) State().current = this;
}

PhysicsWorld::~PhysicsWorld() {
  DeleteAll();
  // Bodies that outlive the world (owned by actors) no longer point at it.
  if (State().current == this) State().current = nullptr;
  // Its counter counts nothing once the world is gone.
  if (State().counterOwner == this) {
    BlueRoses::GetProfiler().RemoveCounter(kCollisionCounter);
    State().counterOwner = nullptr;
  }
}

bool PhysicsWorld::Init(u32 n, u32 m) {
  // Returns false above 65535 without touching the lists; otherwise only clears them, deleting no
  // body.
  R_GUARD_V(n <= 65535, false);
  m_bodies.clear();
  m_bodies.reserve(n);
  m_active.clear();
  m_active.reserve(n + 1);
  // These counts, not the vectors' reserved room, are the limits Add and AddConstraint enforce.
  m_capacity = n;
  m_constraints.clear();
  m_constraints.reserve(m);
  m_constraintCapacity = m;
  return true;
}

int PhysicsWorld::Add(MassCenter* body) {
  // Returns 0 and changes nothing for a null body, a full list or a body already listed; the
  // Contains search makes each Add linear in the body count.
  if (!body || m_bodies.size() >= m_capacity || Contains(body)) return 0;
  m_bodies.push_back(body);
  return 1;
}

int PhysicsWorld::Remove(MassCenter* body) {
  for (size_t i = 0; i < m_bodies.size(); ++i) {
    if (m_bodies[i] != body) continue;
    // Swap-with-last removal changes the order of m_bodies, so indices from GetBody do not hold
    // across a Remove.
    m_bodies[i] = m_bodies.back();
    m_bodies.pop_back();
    return 1;
  }
  return 0;
}

bool PhysicsWorld::Contains(const MassCenter* body) const {
  return std::find(m_bodies.begin(), m_bodies.end(), body) != m_bodies.end();
}

int PhysicsWorld::AddConstraint(const ConstraintInfo& c) {
  // Both ends must be non-null because SolveConstraints dereferences them without a check.
  if (m_constraints.size() >= m_constraintCapacity || !c.a || !c.b) return 0;
  m_constraints.push_back(c);
  return 1;
}

void PhysicsWorld::Forget(MassCenter* body) {
  // All four places must let go of the body: m_bodies, the active list, other bodies' contact
  // pointers and every constraint naming it.
  Remove(body);
  m_active.erase(std::remove(m_active.begin(), m_active.end(), body), m_active.end());
  for (MassCenter* other : m_bodies)
    if (other->m_bodyContact.other == body) other->m_bodyContact.other = nullptr;
  m_constraints.erase(std::remove_if(m_constraints.begin(), m_constraints.end(),
                                     [body](const ConstraintInfo& c) { return c.a == body || c.b == body; }),
                      m_constraints.end());
}

void PhysicsWorld::SetTerrain(const RTerrain* terrain) {
  m_terrain = terrain;
  // A body's cached ground may point into the old terrain, so each one is reset.
  for (MassCenter* b : m_bodies) b->m_ground = nullptr;
}

void PhysicsWorld::SetParams(const PhysicsSettings& s) {
  m_timeStep = s.timeStep;
  m_pairPasses = s.pairPasses;
  m_constraintIterations = s.constraintIterations;
  m_gravityMode = s.gravityMode;
  m_clearExternal = s.clearExternal;
  m_gravity = s.values[0] * kEarthGravity;
  m_maxDepth = s.values[1] * 256.0f;
  // The scale factors here and in GetParams are reciprocal (71.111115 × 0.0140625 ≈ 1, 256 ×
  // 0.00390625 = 1), so GetParams gives back what SetParams was given, up to rounding.
  m_impactThreshold = s.values[2] * 71.111115f;
  m_slowSpeed = 71.111115f * s.values[3];
  m_slowSpeedSq = m_slowSpeed * m_slowSpeed;
  m_slowSpin = s.values[4];
  m_slowSpinSq = m_slowSpin * m_slowSpin;
  // values[5] to values[13] fill the nine parameters in enum order.
  for (int i = 0; i < PARAM_COUNT; ++i) m_params[i] = s.values[5 + i];
}

void PhysicsWorld::GetParams(PhysicsSettings& s) const {
  s.timeStep = m_timeStep;
  s.pairPasses = m_pairPasses;
  s.constraintIterations = m_constraintIterations;
  // Keeps only the low 16 bits of the mode.
  s.gravityMode = static_cast<u16>(m_gravityMode);
  s.clearExternal = m_clearExternal;
  s.values[0] = m_gravity / kEarthGravity;
  s.values[1] = m_maxDepth * 0.00390625f;
  s.values[2] = m_impactThreshold * 0.0140625f;
  s.values[3] = m_slowSpeed * 0.0140625f;
  s.values[4] = m_slowSpin;
  for (int i = 0; i < PARAM_COUNT; ++i) s.values[5 + i] = m_params[i];
}

void PhysicsWorld::DeleteAll() {
  // Collected first because each deleted body removes itself from m_bodies, which would upset a
  // loop over m_bodies itself.
  std::vector<MassCenter*> doomed;
  for (MassCenter* b : m_bodies)
    if (!b->m_owner && !b->m_parent) doomed.push_back(b);
  for (MassCenter* b : doomed) delete b;  // each destructor leaves the lists
  // Constraints are cleared even when they join owned bodies that survive.
  m_constraints.clear();
}

// ---------------------------------------------------------------------------
// The step

void PhysicsWorld::BuildActiveList() {
  m_active.clear();
  for (MassCenter* b : m_bodies) {
    if (!(b->m_flags & MC_ACTIVE)) continue;
    m_active.push_back(b);
    b->m_flags &= ~static_cast<u32>(MC_BODY_IMPACT | MC_BODY_TOUCH);
    // m_frameFlags gathers the flags of every substep (see Update), so it starts each update at
    // zero.
    b->m_frameFlags = 0;
    b->m_flags &= ~static_cast<u32>(MC_SHAPE_READY | MC_TOUCHED_GROUND_CLASS | MC_TOUCHED_OTHER_CLASS);
    // Bodies neither dynamic nor linked are marked MC_SHAPE_READY at once; the others start each
    // update without it.
    if (!(b->m_flags & (MC_DYNAMIC | MC_LINKED))) b->m_flags |= MC_SHAPE_READY;
  }
}

void PhysicsWorld::Update(f32 t) {
  PhysicsWorking& work = GetPhysicsWorking();
  // Copied at each update so the contact code called from Integrate and CollidePairs reads this
  // world's limits.
  work.timeStep = m_timeStep;
  work.maxDepth = m_maxDepth;
  work.impactThreshold = m_impactThreshold;
  work.slowSpeed = m_slowSpeed;
  work.slowSpeedSq = m_slowSpeedSq;
  work.slowSpin = m_slowSpin;
  work.slowSpinSq = m_slowSpinSq;
  m_frameTime = t;
  m_substeps = 0;
  m_pairTests = 0;
  BuildActiveList();
  // An exact match on -1 gives one integration pass with step 0; t then becomes 0, so no substep
  // follows, while the owner sync and ClearExternal below still run.
  if (t == -1.0f) {
    m_frameTime = m_step = work.step = 0.0f;
    if (work.debugSwitch) DebugOverlay::Print("Physics test... Simulation Time (%7.4f)", m_time);
    Integrate();
    t = 0.0f;
  }
  // The substeps depend on the frame time alone: a local remainder, counted
  // down, while the simulated time (f64) only records them.
  const f64 timeStep = m_timeStep > 0.0f ? static_cast<f64>(m_timeStep) : 1.0 / 59.0;
  // NaN, infinite, zero or negative frame times give no substeps.
  f64 remaining = std::isfinite(t) && t > 0.0f ? static_cast<f64>(t) : 0.0;
  while (remaining > 0.0) {
    // For t = 0.05 and a step of 1/59 ≈ 0.016949, two full substeps leave 0.016102, which is at
    // most one step, so a third and last substep of 0.016102 runs and m_substeps ends at 3.
    const bool last = remaining <= timeStep;
    work.lastSubstep = last;
    m_step = work.step = static_cast<f32>(last ? remaining : timeStep);
    if (last && work.debugSwitch) DebugOverlay::Print("Physics test... Simulation Time (%7.4f)", m_time);
    Integrate();
    // Pair tests read kPhysicsNoHit as the max depth, and everything else reads the world's value,
    // so it is restored straight after.
    work.maxDepth = kPhysicsNoHit;
    CollidePairs();
    work.maxDepth = m_maxDepth;
    // Flags raised in any substep show in m_frameFlags after the update.
    for (MassCenter* b : m_active) b->m_frameFlags |= b->m_flags;
    m_time += last ? remaining : timeStep;
    remaining = last ? 0.0 : remaining - timeStep;
    ++m_substeps;
  }
  for (MassCenter* b : m_active) {
    // Only linked bodies with an owner are synced: dynamic ones push their simulated pose out, the
    // others take their owner's pose.
    if (!b->m_owner || !(b->m_flags & MC_LINKED)) continue;
    if (b->m_flags & MC_DYNAMIC)
      b->WriteBack();
    else
      b->FollowOwner();
  }
  ClearExternal();
}

void PhysicsWorld::Integrate() {
  for (MassCenter* b : m_active) {
    if (b->m_flags & MC_DYNAMIC) {
      // For each dynamic body, in this order: integrate, zero the internal force and torque, add
      // weight, pre-integrate, total the forces, collide with and respond to the terrain unless
      // MC_NO_TERRAIN is set, then apply drag.
      b->Integrate();
      b->m_intForce = b->m_intTorque = Zero();
      b->ApplyWeight(m_terrain, m_gravityMode, m_gravity);
      b->PreIntegrate();
      b->Totals();
      if (!(b->m_flags & MC_NO_TERRAIN) && b->CollideTerrain(m_terrain)) b->RespondTerrain();
      b->ApplyDrag();
    }
    // Every active body, dynamic or not, enters CollidePairs marked moved, so the first pass
    // considers all of them.
    b->m_flags |= MC_MOVED;
  }
}

void PhysicsWorld::CollidePairs() {
  // The pair loop reads packed copies of what its filters need (position and
  // bounding radius, a little wider than the body test, which decides; the
  // moved and dynamic bits), kept up to date when a response moves a body.
  const size_t n = m_active.size();
  m_packed.resize(n);
  m_packedBits.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const MassCenter* b = m_active[i];
    PackedBody& p = m_packed[i];
    p.x = b->m_position.x;
    p.y = b->m_position.y;
    p.z = b->m_position.z;
    // For a radius of 10 this gives 10.0015; repack later refreshes positions only, not radii.
    p.r = b->m_boundingRadius * 1.0001f + 5e-4f;
    m_packedBits[i] = static_cast<u8>(((b->m_flags & MC_MOVED) ? 1 : 0) | ((b->m_flags & MC_DYNAMIC) ? 2 : 0));
  }
  auto repack = [this](size_t i) {
    const MassCenter* b = m_active[i];
    m_packed[i].x = b->m_position.x;
    m_packed[i].y = b->m_position.y;
    m_packed[i].z = b->m_position.z;
  };
  // Looked up at each call; when the counter is null, the passes are simply not timed.
  RProfCounter* counter = BlueRoses::GetProfiler().Find(kCollisionCounter);
  if (counter) counter->Start();
  for (u32 pass = 0; pass < m_pairPasses; ++pass) {
    bool hit = false;
    for (size_t i = 0; i < n; ++i) {
      MassCenter* a = m_active[i];
      const u8 aBits = m_packedBits[i];
      // The moved bit is cleared once a is visited; below, only the partner b of a response is
      // marked moved again.
      m_packedBits[i] = static_cast<u8>(aBits & ~1);
      a->m_flags &= ~static_cast<u32>(MC_MOVED);
      const PackedBody pa = m_packed[i];
      // A moved dynamic first body pairs with every later one: no filter
      // but the bounding spheres.
      const bool all = aBits == 3;
      for (size_t j = i + 1; j < n; ++j) {
        const u8 bBits = m_packedBits[j];
        // Otherwise the pair needs a moved body and a dynamic body between them: a moved static a
        // with an unmoved dynamic b passes (1|2 = 3), two unmoved dynamic bodies (2|2) do not.
        if (!all && (!((aBits | bBits) & 1) || !((aBits | bBits) & 2))) continue;
        ++m_pairTests;
        const PackedBody& pb = m_packed[j];
        const f32 dx = pb.x - pa.x, dy = pb.y - pa.y, dz = pb.z - pa.z, reach = pa.r + pb.r;
        if (dx * dx + dy * dy + dz * dz > reach * reach) continue;
        MassCenter* b = m_active[j];
        // Bodies that are parent and child, or that share a parent, are never tested.
        if (b == a->m_parent || a == b->m_parent || (a->m_parent && a->m_parent == b->m_parent)) continue;
        if (!a->Collide(b) || ((a->m_flags | b->m_flags) & MC_NO_RESPONSE)) continue;
        a->RespondBody(b);
        b->m_flags |= MC_MOVED;
        m_packedBits[j] = static_cast<u8>(bBits | 1);
        hit = true;
        // A response can push either body into the terrain, so each dynamic one is tested again
        // and pushed out.
        for (MassCenter* d : {a, b})
          if ((d->m_flags & MC_DYNAMIC) && d->CollideTerrain(m_terrain)) d->ResolvePenetration();
        // Refreshed so that later pairs in this pass see where the response left a and b.
        repack(i);
        repack(j);
      }
    }
    // Stops on the first pass with no response; with m_pairPasses at 0, no pair is tested at all.
    if (!hit) break;
  }
  if (counter) counter->Stop();
}

void PhysicsWorld::ClearExternal() {
  if (!m_clearExternal) return;
  // Without m_clearExternal, external forces and torques carry into the next update.
  for (MassCenter* b : m_active) b->m_extForce = b->m_extTorque = Zero();
}

void PhysicsWorld::SolveConstraints() {
  // Constraints are applied one after another, each seeing the positions and velocities the
  // earlier ones left.
  for (u32 it = 0; it < m_constraintIterations; ++it) {
    for (ConstraintInfo& c : m_constraints) {
      MassCenter& A = *c.a;
      MassCenter& B = *c.b;
      const RVector pA = A.m_position + ToWorld(c.anchorA, A.m_rotation);
      const RVector pB = B.m_position + ToWorld(c.anchorB, B.m_rotation);
      const RVector diff = pB - pA;
      const f32 d = Len(diff);
      const f32 L = c.length, s = c.stiffness;
      const f32 mA = A.m_mass, mB = B.m_mass;
      // Kinds 0 to 2 divide by d, so coincident anchors are skipped; a slack constraint is also
      // skipped while shorter than its length, so it acts only when stretched.
      if (c.kind <= 2 && (d == 0.0f || (c.slack && d - L < 0.0f))) continue;
      switch (c.kind) {
        case 0: {
          // With d = 2, L = 1, s = 1, mA = 1 and mB = 3, k is 0.125: A moves 0.75 toward B and B
          // moves 0.25 toward A, closing the whole unit of stretch, the lighter body moving more.
          const f32 k = (d - L) * s / ((mA + mB) * d);
          // With aFixed set, A stays in place and B still moves only its own share.
          if (!c.aFixed) A.m_position += diff * (mB * k);
          B.m_position -= diff * (mA * k);
          break;
        }
        case 1: {
          // The impulse along pA - pB scales with the stretch over the total mass; each body takes
          // it weighted by the other's mass, and it also turns each body about its anchor.
          const RVector J = (pA - pB) * (-(d - L) * s / d / (mA + mB));
          if (!c.aFixed) {
            A.m_momentum += J * mB;
            A.m_angMomentum += Cross(J * mB, pA - A.m_position);
          }
          B.m_momentum += J * -mA;
          B.m_angMomentum += Cross(J * -mA, pB - B.m_position);
          break;
        }
        case 2: {
          const RVector n = (pA - pB) * (1.0f / d);
          const f32 invA = c.aFixed ? 0.0f : 1.0f / mA, invB = 1.0f / mB;
          // aFixed makes invA zero, so shareA is 0 and B takes the whole correction.
          const f32 shareA = invA / (invA + invB), shareB = 1.0f - shareA;
          const f32 corr = -(d - L) * s;
          A.m_position += n * (corr * shareA);
          B.m_position -= n * (corr * shareB);
          // Removes the stiffness-scaled relative velocity along the axis, split by the same
          // shares.
          const f32 rel = Dot(A.m_velocity - B.m_velocity, n) * s;
          A.m_momentum -= n * (rel * shareA * mA);
          B.m_momentum += n * (rel * shareB * mB);
          break;
        }
        default: {
          // Point and velocity joints: the anchors' relative velocity is
          // removed by an impulse with the effective-mass rule (and the
          // point joint first closes the gap).
          const RVector rA = pA - A.m_position, rB = pB - B.m_position;
          if (c.kind == 3 && d != 0.0f) {
            const RVector n = (pA - pB) * (1.0f / d);
            const f32 k = 1.0f / mA + 1.0f / mB + Dot(n, Cross(MulMat(A.m_worldInvInertia, Cross(rA, n)), rA)) +
                          Dot(n, Cross(MulMat(B.m_worldInvInertia, Cross(rB, n)), rB));
            // k is the effective inverse mass along n; at zero the division is avoided by skipping
            // the correction.
            if (k != 0.0f) {
              // The correction moves both bodies and turns each by the
              // angular share of the effective mass, (world inverse inertia
              // x (anchor offset x correction)) as a turn vector: A against
              // it, B with it, so that both anchors move toward each other
              // (the velocity convention above: a point's velocity is
              // offset x w).
              const RVector corr = n * (-d / k);
              if (!c.aFixed) {
                A.m_position += corr * (1.0f / mA);
                A.Rotate(MulMat(A.m_worldInvInertia, Cross(rA, corr)), -1.0f);
              }
              B.m_position -= corr * (1.0f / mB);
              B.Rotate(MulMat(B.m_worldInvInertia, Cross(rB, corr)), 1.0f);
            }
          }
          // Runs for kind 3, kind 4 and any higher kind, after any kind 3 gap correction.
          const RVector vrel = A.PointVelocity(pA) - B.PointVelocity(pB);
          const f32 speed = Len(vrel);
          if (speed != 0.0f) {
            const RVector n = vrel * (1.0f / speed);
            const f32 k = 1.0f / mA + 1.0f / mB + Dot(n, Cross(MulMat(A.m_worldInvInertia, Cross(rA, n)), rA)) +
                          Dot(n, Cross(MulMat(B.m_worldInvInertia, Cross(rB, n)), rB));
            if (k != 0.0f) {
              const RVector J = n * (-speed / k);
              if (!c.aFixed) {
                A.m_momentum += J;
                A.m_angMomentum += Cross(J, rA);
              }
              B.m_momentum -= J;
              B.m_angMomentum -= Cross(J, rB);
            }
          }
          // Kind 3 with slack, or kind 4 with aFixed, also gives B the orientation of A and stops
          // its spin.
          if ((c.kind == 3 && c.slack) || (c.kind == 4 && c.aFixed)) {
            B.SetRotation(A.m_rotation);
            B.m_torque = B.m_angMomentum = Zero();
          }
          break;
        }
      }
      // Velocities are rebuilt from the momenta after every constraint so that the next one reads
      // current values; this divides by each body's mass.
      for (MassCenter* b : {&A, &B}) {
        b->m_velocity = b->m_momentum * (1.0f / b->m_mass);
        b->m_angularVelocity = MulMat(b->m_worldInvInertia, b->m_angMomentum);
      }
    }
  }
}

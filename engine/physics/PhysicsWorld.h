#pragma once
// The physics world: the bodies it moves, the constraints between them, the
// terrain they collide with and the world parameters.
//
// At most one world exists; the process-wide pointer (GetCurrent) names it
// from its constructor to its destructor, and is null otherwise. Bodies stay
// owned by their actors: the world lists them (Add, Remove; a body's
// destructor removes it and clears every reference other bodies hold to it).
// DeleteAll deletes only bodies without an owner and without a parent.
//
// Update(t) runs fixed substeps of the time step (1 / 59 s) and a last
// shorter one: the number of substeps is counted from the frame time alone,
// and the simulated time is kept in f64, so a world that has run for days
// steps exactly as a new one. Each substep integrates every active dynamic
// body (gravity, terrain contact and response, drag), then tests the pairs
// of bodies (bounding spheres first, only pairs of which one moved and one is
// dynamic). Bodies linked to their owner write their pose back to it (dynamic)
// or take it from it (otherwise) at the end of the update.
#include <vector>

#include "engine/core/RVector.h"
#include "engine/core/Types.h"

class MassCenter;
class RTerrain;

// The working values the contact tests read; copied from the world at each
// update, library defaults otherwise (so terrain contact works without one).
struct PhysicsWorking {
  f32 timeStep;
  f32 maxDepth;
  f32 impactThreshold;
  f32 slowSpeed;
  f32 slowSpeedSq;
  f32 slowSpin;
  f32 slowSpinSq;
  f32 step;           // the current substep
  bool lastSubstep;
  MassCenter* debugBody;
  u8 debugSwitch;
};
PhysicsWorking& GetPhysicsWorking();

// A constraint between two bodies; anchors in each body's space.
struct ConstraintInfo {
  MassCenter* a = nullptr;
  MassCenter* b = nullptr;
  RVector anchorA = {0, 0, 0};
  RVector anchorB = {0, 0, 0};
  u8 aFixed = 0;
  u8 slack = 0;
  u8 kind = 0;  // 0 positional spring, 1 impulse spring, 2 damped, 3 point joint, 4 velocity joint
  f32 length = 0.0f;
  f32 stiffness = 0.0f;
};

// The settings record of SetParams / GetParams.
struct PhysicsSettings {
  f32 timeStep;
  u8 pairPasses;
  u8 constraintIterations;
  u16 gravityMode;
  f32 values[14];  // gravity (g), max depth (m), impact (km/h), slow speed (km/h), slow spin, nine parameters
  u8 clearExternal;
};

class PhysicsWorld {
 public:
  // World parameters (SetParams order).
  enum Param {
    RESTITUTION_SCALE,
    UNUSED_PARAM,
    FRICTION_SCALE,
    SLOW_ANGULAR_DAMPING,
    SLOW_LINEAR_DAMPING,
    LIFT_FACTOR,
    DRAG_SCALE,
    ROTATIONAL_DAMPING,
    SPIN_REVERSAL_DAMPING,
    PARAM_COUNT
  };

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld* GetCurrent();

  // Room for n bodies (at most 65535) and m constraints; false when n is
  // too large.
  bool Init(u32 n, u32 m);
  // 0 when the list is full (or the body already listed).
  int Add(MassCenter* body);
  // Moves the last body into the removed one's place; 0 when absent.
  int Remove(MassCenter* body);
  bool Contains(const MassCenter* body) const;
  s32 GetBodyCount() const { return static_cast<s32>(m_bodies.size()); }
  MassCenter* GetBody(s32 i) const { return m_bodies[static_cast<size_t>(i)]; }
  int AddConstraint(const ConstraintInfo& c);
  s32 GetConstraintCount() const { return static_cast<s32>(m_constraints.size()); }
  void SetTerrain(const RTerrain* terrain);
  const RTerrain* GetTerrain() const { return m_terrain; }
  void SetParams(const PhysicsSettings& s);
  void GetParams(PhysicsSettings& s) const;
  // Deletes every listed body without owner and parent, and the constraints.
  void DeleteAll();

  // One frame of t seconds; -1 is a reset step (integration with step 0).
  void Update(f32 t);
  void Integrate();
  void CollidePairs();
  void ClearExternal();
  void SolveConstraints();
  void Draw();

  f64 GetTime() const { return m_time; }
  void SetTime(f64 t) { m_time = t; }
  f32 GetStep() const { return m_step; }
  f32 GetTimeStep() const { return m_timeStep; }
  // Substeps and bounding-sphere pair tests of the last update.
  u32 GetSubstepCount() const { return m_substeps; }
  u32 GetPairTests() const { return m_pairTests; }
  f32 GetGravity() const { return m_gravity; }
  void SetGravity(f32 g) { m_gravity = g; }
  u32 GetGravityMode() const { return m_gravityMode; }
  void SetGravityMode(u32 mode) { m_gravityMode = mode; }
  const RVector& GetGravityDir() const { return m_gravityDir; }
  f32 GetParam(Param p) const { return m_params[p]; }
  void SetParam(Param p, f32 v) { m_params[p] = v; }
  f32 GetAngularImpulseLimit() const { return m_angularLimit; }
  f32 GetLinearImpulseLimit() const { return m_linearLimit; }
  f32 GetMaxDepth() const { return m_maxDepth; }
  f32 GetImpactThreshold() const { return m_impactThreshold; }
  void SetImpactThreshold(f32 v) { m_impactThreshold = v; }
  void SetPairPasses(u8 n) { m_pairPasses = n; }
  const std::vector<MassCenter*>& GetActive() const { return m_active; }

  // A body is going away: out of the lists and every reference cleared.
  void Forget(MassCenter* body);

 private:
  void BuildActiveList();

  f64 m_time = 0.0;
  f32 m_step = 0.0f;
  f32 m_frameTime = 0.0f;
  f32 m_timeStep;
  u8 m_pairPasses = 1;
  u8 m_constraintIterations = 1;
  u8 m_clearExternal = 1;
  std::vector<MassCenter*> m_active;
  std::vector<MassCenter*> m_bodies;
  u32 m_capacity = 0;
  const RTerrain* m_terrain = nullptr;
  f32 m_gravity;
  u32 m_gravityMode = 0x40;
  RVector m_gravityDir;
  f32 m_params[PARAM_COUNT];
  f32 m_angularLimit;
  f32 m_linearLimit;
  f32 m_maxDepth;
  f32 m_impactThreshold;
  f32 m_slowSpeed, m_slowSpeedSq, m_slowSpin, m_slowSpinSq;
  std::vector<ConstraintInfo> m_constraints;
  u32 m_constraintCapacity = 0;
  u32 m_substeps = 0;
  u32 m_pairTests = 0;
  struct PackedBody {
    f32 x, y, z, r;
  };
  std::vector<PackedBody> m_packed;  // the pair loop's filter data
  std::vector<u8> m_packedBits;      // 1 moved, 2 dynamic
};

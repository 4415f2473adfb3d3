// The world: its lists, the substeps of a frame, pair filtering, triggers,
// constraints and what a deleted body leaves behind.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/RProfiler.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RPivot.h"
#include "tests/physics/PhysicsTestKit.h"

using namespace phytest;

namespace {

// A world of room for 16 bodies and 4 constraints for the test's scope.
struct World {
  PhysicsWorld world;
  World() { world.Init(16, 4); }
};

struct FrameCase {
  const char* name;
  f32 frameTime;
  u32 substeps;
  f32 lastStep;
};

class FrameTimes : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameTimes, Substeps) {
  const FrameCase& c = GetParam();
  World w;
  auto s = Sphere(10.0f, V(0, 0, 0));
  s->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  s->SetExternalForce(V(100, 0, 0));
  ASSERT_EQ(1, w.world.Add(s.get()));
  w.world.Update(c.frameTime);
  EXPECT_EQ(c.substeps, w.world.GetSubstepCount());
  if (c.substeps) {
    // GetStep is checked only when a substep ran; the zero case expects none, so its step stays
    // unchecked.
    EXPECT_FLOAT_EQ(c.lastStep, w.world.GetStep());
  }
  // A fresh world's time starts at zero, so one Update must bring it to the frame time; the
  // tolerance can be tight because a float widens to double exactly.
  EXPECT_NEAR(c.frameTime, w.world.GetTime(), 1e-9);
}

// The cases expect substeps of at most 1/59 s with the remainder in the last: 0.05 s is two steps
// of 1/59 (about 0.0339 s) plus about 0.0161 s, and 1/30 s is one such step plus about 0.0164 s.
INSTANTIATE_TEST_SUITE_P(Frames, FrameTimes,
                         ::testing::Values(FrameCase{"zero", 0.0f, 0, 0.0f},
                                           FrameCase{"one_step", 1.0f / 59.0f, 1, 1.0f / 59.0f},
                                           FrameCase{"sixtieth", 1.0f / 60.0f, 1, 1.0f / 60.0f},
                                           FrameCase{"twentieth", 0.05f, 3, 0.05f - 2.0f / 59.0f},
                                           FrameCase{"thirtieth", 1.0f / 30.0f, 2, 1.0f / 30.0f - 1.0f / 59.0f}),
                         [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

// The path of a pushed sphere over frames of 1/60 s from a start time.
std::vector<RVector> Path(f64 start) {
  World w;
  w.world.SetTime(start);
  auto s = Sphere(10.0f, V(0, 0, 0));
  s->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  w.world.Add(s.get());
  std::vector<RVector> path;
  for (int f = 0; f < 30; ++f) {
    // The push is set again before every frame, so each frame starts from the same force whether
    // or not the world keeps external forces after a step.
    s->SetExternalForce(V(1000, 0, 0));
    w.world.Update(1.0f / 60.0f);
    // 1/60 s is under the 1/59 s substep of the frame cases, so every frame must be exactly one
    // substep at any start time.
    EXPECT_EQ(1u, w.world.GetSubstepCount());
    path.push_back(s->GetPosition());
  }
  return path;
}

// At a start of 1e9 s neighbouring f32 values lie 64 apart, far coarser than a 1/60 s frame, yet
// each frame's x must match the fresh world within EXPECT_FLOAT_EQ's four ulps.
TEST(PhysicsStep, AWorldThatHasRunForDaysStepsAsANewOne) {
  const std::vector<RVector> fresh = Path(0.0);
  // A path that really moves forward keeps the comparison from passing on a sphere that never
  // moves.
  ASSERT_GT(fresh.back().x, 0.0f);
  for (f64 start : {1e6, 6.0 * 86400.0, 1e9}) {
    const std::vector<RVector> old = Path(start);
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_FLOAT_EQ(fresh[i].x, old[i].x) << start << " frame " << i;
  }
}

TEST(PhysicsStep, ResetStepMovesNothing) {
  World w;
  auto s = Sphere(10.0f, V(5, 6, 7));
  s->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  s->SetVelocity(V(100, 0, 0));
  w.world.Add(s.get());
  // A negative frame time runs no substep: the sphere keeps x = 5 despite its velocity of 100, and
  // the world's time reads zero.
  w.world.Update(-1.0f);
  EXPECT_FLOAT_EQ(5.0f, s->GetPosition().x);
  EXPECT_EQ(0u, w.world.GetSubstepCount());
  EXPECT_EQ(0.0, w.world.GetTime());
}

TEST(PhysicsStep, BadFrameTimesRunNoSubstep) {
  World w;
  auto s = Sphere(10.0f, V(0, 0, 0));
  s->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  w.world.Add(s.get());
  // NaN fails every comparison, so it must give no substep just as the negative and infinite times
  // do.
  for (f32 t : {-0.5f, std::nanf(""), -INFINITY}) {
    w.world.Update(t);
    EXPECT_EQ(0u, w.world.GetSubstepCount());
  }
}

TEST(PhysicsPairs, StaticPairsAreNeverTested) {
  World w;
  auto a = Sphere(100.0f, V(0, 0, 0));
  auto b = Sphere(100.0f, V(50, 0, 0));
  a->SetFlags(MC_ACTIVE);
  b->SetFlags(MC_ACTIVE);
  w.world.Add(a.get());
  w.world.Add(b.get());
  // The spheres overlap (centres 50 apart, radii summing to 200), yet being active but not dynamic
  // they form no tested pair and set no touch flag.
  w.world.Update(1.0f / 60.0f);
  EXPECT_EQ(0u, w.world.GetPairTests());
  EXPECT_FALSE(a->GetFrameFlags() & MC_BODY_TOUCH);
  // One dynamic body makes it a pair.
  b->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  // With b dynamic the same overlap counts as one pair test, and the static a still gets
  // MC_BODY_TOUCH in its frame flags.
  w.world.Update(1.0f / 60.0f);
  EXPECT_EQ(1u, w.world.GetPairTests());
  EXPECT_TRUE(a->GetFrameFlags() & MC_BODY_TOUCH);
}

TEST(PhysicsPairs, ATriggerIsTouchedAndNobodyIsPushed) {
  World w;
  RPivot owner;
  owner.Reset();
  owner.SetPosition(50, 0, 0);
  owner.UpdateWorld();
  auto trigger = Sphere(100.0f, V(0, 0, 0));
  trigger->SetFlags((MC_DEFAULT_FLAGS & ~static_cast<u32>(MC_DYNAMIC)) | 0x90001);
  auto mover = Sphere(100.0f, V(50, 0, 0));
  mover->SetFlags(MC_ACTIVE | MC_DYNAMIC | MC_LINKED);
  mover->SetOwner(&owner);
  w.world.Add(trigger.get());
  w.world.Add(mover.get());
  w.world.Update(1.0f / 60.0f);
  EXPECT_TRUE(trigger->GetFrameFlags() & MC_BODY_TOUCH);
  // The trigger reports the owner of the body that touched it, not the body itself.
  EXPECT_EQ(&owner, trigger->GetHitOwner());
  EXPECT_FLOAT_EQ(50.0f, mover->GetPosition().x);
  EXPECT_FLOAT_EQ(0.0f, mover->GetVelocity().x);
  EXPECT_FLOAT_EQ(0.0f, trigger->GetPosition().x);
  // Without the no-response flag the pair pushes the dynamic body away (the
  // contact force moves it in the next substep).
  trigger->SetFlag(MC_NO_RESPONSE, false);
  // 1/30 s is two substeps by the frame cases, so the contact found in the first has a second
  // substep in which to push the mover.
  w.world.Update(1.0f / 30.0f);
  EXPECT_GT(mover->GetPosition().x, 50.0f);
}

TEST(PhysicsPairs, ADeletedBodyIsForgottenByTheOthers) {
  World w;
  RPivot owner;
  owner.Reset();
  auto a = Sphere(100.0f, V(0, 0, 0));
  a->SetFlags(MC_ACTIVE | MC_NO_RESPONSE);
  MassSphere* b = new MassSphere;
  b->SetRadius(100.0f);
  b->SetPosition(V(50, 0, 0));
  b->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  b->SetOwner(&owner);
  w.world.Add(a.get());
  w.world.Add(b);
  w.world.Update(1.0f / 60.0f);
  ASSERT_EQ(&owner, a->GetHitOwner());
  // b is deleted without Remove: a's contact and hit owner must be cleared and the world's list
  // must drop b, so the next Update runs with one body.
  delete b;
  EXPECT_EQ(nullptr, a->GetBodyContact().other);
  EXPECT_EQ(nullptr, a->GetHitOwner());
  EXPECT_EQ(1, w.world.GetBodyCount());
  w.world.Update(1.0f / 60.0f);
  EXPECT_EQ(1, w.world.GetBodyCount());
}

TEST(PhysicsLists, RemovingMovesTheLastBodyIntoThePlace) {
  World w;
  MassSphere b[4];
  for (MassSphere& s : b) ASSERT_EQ(1, w.world.Add(&s));
  EXPECT_EQ(0, w.world.Add(&b[2]));
  ASSERT_EQ(1, w.world.Remove(&b[1]));
  ASSERT_EQ(3, w.world.GetBodyCount());
  EXPECT_EQ(&b[0], w.world.GetBody(0));
  // Removing b[1] fills its slot with the last body, b[3], so the order becomes b[0], b[3], b[2]
  // instead of b[2] shifting down.
  EXPECT_EQ(&b[3], w.world.GetBody(1));
  EXPECT_EQ(&b[2], w.world.GetBody(2));
  EXPECT_EQ(0, w.world.Remove(&b[1]));
  for (MassSphere& s : b) w.world.Remove(&s);
}

// A world times its pair test on the renderer's profiler while it lives;
// the counter goes with it.
TEST(PhysicsProfiler, TheCollisionCounterLivesAsLongAsItsWorld) {
  RProfiler& profiler = BlueRoses::GetProfiler();
  // The counter must be absent when the test starts, so no other world may be alive here; each
  // world registers the name when built and removes it when destroyed, a second time too.
  ASSERT_EQ(profiler.Find("STAT_PHY_COLLISION"), nullptr);
  {
    PhysicsWorld world;
    EXPECT_NE(profiler.Find("STAT_PHY_COLLISION"), nullptr);
  }
  EXPECT_EQ(profiler.Find("STAT_PHY_COLLISION"), nullptr);
  {
    PhysicsWorld again;
    EXPECT_NE(profiler.Find("STAT_PHY_COLLISION"), nullptr);
  }
  EXPECT_EQ(profiler.Find("STAT_PHY_COLLISION"), nullptr);
}

TEST(PhysicsLists, AFullListRefusesAndDeleteAllKeepsOwnedBodies) {
  PhysicsWorld world;
  world.Init(2, 0);
  RPivot owner;
  owner.Reset();
  MassSphere owned;
  owned.SetOwner(&owner);
  ASSERT_EQ(1, world.Add(&owned));
  ASSERT_EQ(1, world.Add(new MassSphere));
  MassSphere extra;
  EXPECT_EQ(0, world.Add(&extra));
  // DeleteAll leaves only the body that has an owner, at index 0; the unowned one made with new is
  // the one it drops.
  world.DeleteAll();
  ASSERT_EQ(1, world.GetBodyCount());
  EXPECT_EQ(&owned, world.GetBody(0));
  world.Remove(&owned);
}

// slack picks a constraint that acts only while the bodies are farther apart than length, or one
// that acts both ways; moves says whether b must leave x = 100.
struct ConstraintCase {
  const char* name;
  u8 slack;
  f32 length;
  bool moves;
};

class SpringConstraint : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(SpringConstraint, SlackActsOnlyWhileStretched) {
  const ConstraintCase& c = GetParam();
  World w;
  auto a = Sphere(10.0f, V(0, 0, 0));
  auto b = Sphere(10.0f, V(100, 0, 0));
  ConstraintInfo k;
  k.a = a.get();
  k.b = b.get();
  k.slack = c.slack;
  k.kind = 0;
  k.length = c.length;
  k.stiffness = 0.5f;
  ASSERT_EQ(1, w.world.AddConstraint(k));
  // SolveConstraints runs alone, on spheres 100 apart that were never added to the world or
  // flagged dynamic, so any movement comes from the constraint.
  w.world.SolveConstraints();
  if (c.moves) {
    EXPECT_NE(100.0f, b->GetPosition().x);
  } else {
    EXPECT_FLOAT_EQ(0.0f, a->GetPosition().x);
    EXPECT_FLOAT_EQ(100.0f, b->GetPosition().x);
  }
}

// At 100 apart, length 150 is closer than the rest length and 50 is stretched: the slack
// constraint acts only in the stretched case, the tight one in the closer case too.
INSTANTIATE_TEST_SUITE_P(Kinds, SpringConstraint,
                         ::testing::Values(ConstraintCase{"slack_closer_than_length", 1, 150.0f, false},
                                           ConstraintCase{"slack_stretched", 1, 50.0f, true},
                                           ConstraintCase{"tight_closer_than_length", 0, 150.0f, true}),
                         [](const ::testing::TestParamInfo<ConstraintCase>& i) { return std::string(i.param.name); });

TEST(PhysicsParams, SettingsRecordRoundTrip) {
  World w;
  PhysicsSettings s = {};
  s.timeStep = 1.0f / 120.0f;
  s.pairPasses = 3;
  s.constraintIterations = 2;
  s.gravityMode = 0x20;
  const f32 values[14] = {1, 15, 2, 1, 0.001f, 1, 10, 1, 0.8f, 0.8f, 0, 0.5f, 3, 0.9f};
  std::copy(values, values + 14, s.values);
  s.clearExternal = 0;
  w.world.SetParams(s);
  // None of these three values is an entry of the record, so SetParams derives gravity, depth and
  // impact threshold from it, and these checks pin that derivation.
  EXPECT_FLOAT_EQ(2511.36f, w.world.GetGravity());
  EXPECT_FLOAT_EQ(3840.0f, w.world.GetMaxDepth());
  EXPECT_FLOAT_EQ(2 * 71.111115f, w.world.GetImpactThreshold());
  PhysicsSettings back = {};
  w.world.GetParams(back);
  EXPECT_FLOAT_EQ(s.timeStep, back.timeStep);
  EXPECT_EQ(3, back.pairPasses);
  // Every raw entry must come back from GetParams within 1e-5 of what was set.
  for (int i = 0; i < 14; ++i) EXPECT_NEAR(values[i], back.values[i], 1e-5f) << i;
}

}  // namespace

namespace {

struct RestCase {
  const char* name;
  int type;
};

class RestingOnTerrain : public ::testing::TestWithParam<RestCase> {};

// A body placed resting on the flat fixture grid (height 0) stays where it
// is. At one g a substep's fall (42.6 units/s) is below the slow speed, so
// the slow-speed damping holds the body still between the contacts.
TEST_P(RestingOnTerrain, StaysAtRest) {
  RTerrain terrain;
  ASSERT_EQ(1, terrain.Load(("host:" + std::string(DVK_FIXTURE_DIR) + "/terrain/flat.rt").c_str(), 0, 0, 0));
  World w;
  w.world.SetTerrain(&terrain);
  w.world.SetGravity(kEarthGravity);
  std::unique_ptr<MassCenter> body;
  // Each body starts with its lowest point on the grid at height 0: the sphere of radius 100 at y
  // = 100, the box spanning -50 to 50 in y at y = 50.
  if (GetParam().type == MC_TYPE_SPHERE)
    body = Sphere(100.0f, V(1000, 100, 1200));
  else
    body = Box(V(-100, -50, -100), V(100, 50, 100), V(1152, 50, 1152));
  body->SetFlags(MC_ACTIVE | MC_DYNAMIC);
  ASSERT_EQ(1, w.world.Add(body.get()));
  const RVector start = body->GetPosition();
  for (int f = 0; f < 120; ++f) w.world.Update(1.0f / 60.0f);
  EXPECT_NEAR(start.x, body->GetPosition().x, 0.5f);
  EXPECT_NEAR(start.z, body->GetPosition().z, 0.5f);
  EXPECT_NEAR(start.y, body->GetPosition().y, 1.0f);
  // After two seconds the speed must stay under the slow speed of 71.111115, so the body ends at
  // rest rather than creeping or bouncing.
  EXPECT_LT(std::sqrt(body->GetVelocity().LengthSq()), 71.111115f);
  EXPECT_TRUE(body->TestFlag(MC_ON_TERRAIN));
  EXPECT_FALSE(body->TestFlag(MC_IN_AIR));
  w.world.Remove(body.get());
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestingOnTerrain,
                         ::testing::Values(RestCase{"sphere", MC_TYPE_SPHERE}, RestCase{"box", MC_TYPE_BOX}),
                         [](const ::testing::TestParamInfo<RestCase>& i) { return std::string(i.param.name); });

}  // namespace

// The force interface of a body: what each form adds to (or sets in) the
// force and torque vectors, on a body turned a quarter about y so that body
// axes and world axes differ; and the point joint, which turns the bodies
// it pulls together.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "tests/physics/PhysicsTestKit.h"

using namespace phytest;

namespace {

// A sphere at (100, 0, 0) turned a quarter about y: body x is world -z,
// body y world y, body z world x.
std::unique_ptr<MassSphere> Turned() {
  auto s = Sphere(10.0f, V(100, 0, 0));
  Rotmatrix r;
  const f32 rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 9; ++i) r.m[i] = rows[i];
  s->SetRotation(r);
  return s;
}

void ExpectVec(const RVector& want, const RVector& got, const std::string& what) {
  EXPECT_NEAR(want.x, got.x, 1e-3f) << what;
  EXPECT_NEAR(want.y, got.y, 1e-3f) << what;
  EXPECT_NEAR(want.z, got.z, 1e-3f) << what;
}

struct ForceCase {
  const char* name;
  std::function<void(MassCenter&)> apply;
  RVector extForce, extTorque, force, torque;
};

class ForceForms : public ::testing::TestWithParam<ForceCase> {};

// Every form starts from external force (1, 1, 1), external torque
// (2, 2, 2), force (3, 3, 3) and torque (4, 4, 4), so that "set" and "add"
// tell apart. F = (0, 10, 0) at the world point (100, 0, 5) = offset
// (0, 0, 5): F x o = (50, 0, 0).
TEST_P(ForceForms, ChangeOnlyTheirVectors) {
  const ForceCase& c = GetParam();
  auto s = Turned();
  s->SetExternalForce(V(1, 1, 1));
  s->SetExternalTorque(V(2, 2, 2));
  s->AddForceAtOffset(V(0, 0, 0), V(3, 3, 3));
  s->AddTorqueAtOffset(V(0, 0, 1), V(4, 0, 0));  // (4, 0, 0) x (0, 0, 1) = (0, -4, 0)
  s->AddTorqueAtOffset(V(0, 1, 0), V(0, 0, 4));  // (0, 0, 4) x (0, 1, 0) = (-4, 0, 0)
  s->AddTorqueAtOffset(V(1, 0, 0), V(0, 4, 0));  // (0, 4, 0) x (1, 0, 0) = (0, 0, -4)
  s->AddTorqueAtOffset(V(0, 0, 0), V(0, 0, 0));
  const RVector t0 = s->GetTorque();
  ASSERT_NEAR(-4.0f, t0.x, 1e-6f);
  c.apply(*s);
  ExpectVec(c.extForce, s->GetExternalForce(), std::string(c.name) + " external force");
  ExpectVec(c.extTorque, s->GetExternalTorque(), std::string(c.name) + " external torque");
  ExpectVec(c.force, s->GetForce(), std::string(c.name) + " force");
  ExpectVec(c.torque, s->GetTorque(), std::string(c.name) + " torque");
}

const RVector kF = V(0, 10, 0);
const RVector kAt = V(100, 0, 5);
const RVector kOff = V(0, 0, 5);

INSTANTIATE_TEST_SUITE_P(
    Forms, ForceForms,
    ::testing::Values(
        ForceCase{"set_external_at_point", [](MassCenter& b) { b.SetExternalForceAtPoint(kAt, kF); }, V(0, 10, 0),
                  V(50, 0, 0), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"add_external_at_point", [](MassCenter& b) { b.AddExternalForceAtPoint(kAt, kF); }, V(1, 11, 1),
                  V(52, 2, 2), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"set_external_at_offset", [](MassCenter& b) { b.SetExternalForceAtOffset(kOff, kF); },
                  V(0, 10, 0), V(50, 0, 0), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"add_external_at_offset", [](MassCenter& b) { b.AddExternalForceAtOffset(kOff, kF); },
                  V(1, 11, 1), V(52, 2, 2), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"add_at_point", [](MassCenter& b) { b.AddForceAtPoint(kAt, kF); }, V(1, 1, 1), V(2, 2, 2),
                  V(3, 13, 3), V(46, -4, -4)},
        ForceCase{"add_at_offset", [](MassCenter& b) { b.AddForceAtOffset(kOff, kF); }, V(1, 1, 1), V(2, 2, 2),
                  V(3, 13, 3), V(46, -4, -4)},
        ForceCase{"torque_at_point", [](MassCenter& b) { b.AddTorqueAtPoint(kAt, kF); }, V(1, 1, 1), V(2, 2, 2),
                  V(3, 3, 3), V(46, -4, -4)},
        ForceCase{"torque_at_offset", [](MassCenter& b) { b.AddTorqueAtOffset(kOff, kF); }, V(1, 1, 1),
                  V(2, 2, 2), V(3, 3, 3), V(46, -4, -4)},
        // Body x is world -z, body z is world x.
        ForceCase{"add_along_x", [](MassCenter& b) { b.AddExternalForceAlong(5, 0); }, V(1, 1, -4), V(2, 2, 2),
                  V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"set_along_z", [](MassCenter& b) { b.SetExternalForceAlong(5, 2); }, V(5, 0, 0), V(2, 2, 2),
                  V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"add_about_z", [](MassCenter& b) { b.AddExternalTorqueAbout(5, 2); }, V(1, 1, 1), V(7, 2, 2),
                  V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"set_about_y", [](MassCenter& b) { b.SetExternalTorqueAbout(5, 1); }, V(1, 1, 1), V(0, 5, 0),
                  V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"axis_out_of_range", [](MassCenter& b) {
                    b.SetExternalForceAlong(5, 3);
                    b.AddExternalTorqueAbout(5, -1);
                  },
                  V(1, 1, 1), V(2, 2, 2), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"body_force", [](MassCenter& b) { b.AddExternalForceBody(V(1, 2, 3)); }, V(4, 3, 0), V(2, 2, 2),
                  V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"body_torque", [](MassCenter& b) { b.AddExternalTorqueBody(V(1, 2, 3)); }, V(1, 1, 1),
                  V(5, 4, 1), V(3, 3, 3), V(-4, -4, -4)},
        ForceCase{"clear_external", [](MassCenter& b) { b.ClearExternal(); }, V(0, 0, 0), V(0, 0, 0), V(3, 3, 3),
                  V(-4, -4, -4)},
        ForceCase{"clear_totals", [](MassCenter& b) { b.ClearTotals(); }, V(1, 1, 1), V(2, 2, 2), V(0, 0, 0),
                  V(0, 0, 0)},
        // Internal force and torque are 0 on a new body.
        ForceCase{"totals", [](MassCenter& b) { b.Totals(); }, V(1, 1, 1), V(2, 2, 2), V(1, 1, 1), V(2, 2, 2)}),
    [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

TEST(MassForces, ClearsAndVelocityAtAPoint) {
  auto s = Turned();
  s->SetVelocity(V(1, 0, 0));
  // Spin about world y through momentum: w = world inverse inertia x L.
  s->AddExternalTorqueAbout(0.0f, 1);
  MassSphere other;
  other.SetCoefficients(1, 2, 3, 4);
  s->CopyCoefficients(other);
  f32 k[4];
  s->GetCoefficients(k);
  EXPECT_EQ(1.0f, k[0]);
  EXPECT_EQ(4.0f, k[3]);

  // Velocity at a point: v + (p - position) x w; with w = 0 the point moves
  // with the body.
  ExpectVec(V(1, 0, 0), s->PointVelocity(V(100, 0, 50)), "no spin");
  ExpectVec(V(1, 0, 0), s->OffsetVelocity(V(0, 0, 50)), "no spin, offset");
  s->ClearLinear();
  ExpectVec(V(0, 0, 0), s->GetVelocity(), "cleared velocity");
  ExpectVec(V(0, 0, 0), s->GetMomentum(), "cleared momentum");
}

// Two bodies joined by a point joint whose anchors are 8 units apart, the
// anchor of B on a lever: the correction shares the gap between moving the
// bodies and turning them, by their masses and inertias. A turn the wrong
// way, or none, leaves a good part of the gap (about 40 % with the lever of
// 50 units); the right one closes it but for the turn's curvature.
struct JointCase {
  const char* name;
  bool aFixed;
  RVector anchorB;  // body space of B; B stands so that the anchor is at (8, 0, 0)
  bool turnsB;
  f32 leftAtMost;   // share of the gap left
};

class PointJoint : public ::testing::TestWithParam<JointCase> {};

RVector AnchorOf(const MassCenter& b, const RVector& anchor) {
  const Rotmatrix& r = b.GetRotation();
  return V(b.GetPosition().x + anchor.x * r.m[0] + anchor.y * r.m[3] + anchor.z * r.m[6],
           b.GetPosition().y + anchor.x * r.m[1] + anchor.y * r.m[4] + anchor.z * r.m[7],
           b.GetPosition().z + anchor.x * r.m[2] + anchor.y * r.m[5] + anchor.z * r.m[8]);
}

f32 Dist(const RVector& a, const RVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

bool IsIdentity(const Rotmatrix& r) {
  const f32 id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i)
    if (std::fabs(r.m[i] - id[i]) > 1e-6f) return false;
  return true;
}

TEST_P(PointJoint, TurnsTheBodiesItPulls) {
  const JointCase& c = GetParam();
  PhysicsWorld world;
  world.Init(4, 2);
  auto a = Sphere(50.0f, V(0, 0, 0));
  auto b = Sphere(50.0f, V(8.0f - c.anchorB.x, -c.anchorB.y, -c.anchorB.z));
  ConstraintInfo k;
  k.a = a.get();
  k.b = b.get();
  k.anchorB = c.anchorB;
  k.aFixed = c.aFixed ? 1 : 0;
  k.kind = 3;
  k.stiffness = 1.0f;
  ASSERT_EQ(1, world.AddConstraint(k));
  const f32 before = Dist(a->GetPosition(), AnchorOf(*b, c.anchorB));
  ASSERT_NEAR(8.0f, before, 1e-4f);
  world.SolveConstraints();
  EXPECT_LT(Dist(a->GetPosition(), AnchorOf(*b, c.anchorB)), before * c.leftAtMost);
  EXPECT_EQ(c.turnsB, !IsIdentity(b->GetRotation()));
  // A's anchor is its centre: no lever, no turn, fixed or not.
  EXPECT_TRUE(IsIdentity(a->GetRotation()));
  if (c.aFixed) {
    EXPECT_EQ(0.0f, a->GetPosition().x);
  }
}

INSTANTIATE_TEST_SUITE_P(Anchors, PointJoint,
                         ::testing::Values(JointCase{"centre_anchor", false, V(0, 0, 0), false, 0.1f},
                                           JointCase{"anchor_above", false, V(0, 50, 0), true, 0.1f},
                                           // A's share of the correction is not taken.
                                           JointCase{"anchor_above_a_fixed", true, V(0, 50, 0), true, 0.35f},
                                           JointCase{"anchor_ahead", false, V(0, 0, 50), true, 0.1f}),
                         [](const ::testing::TestParamInfo<JointCase>& i) { return std::string(i.param.name); });

}  // namespace

// Bodies: loading from template sections, the shapes' sizing by the owner's
// scale, the inertia rule, placement, and the camera's sphere without a
// terrain.
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/Hash.h"
#include "engine/render/RPivot.h"
#include "tests/physics/PhysicsTestKit.h"
#include "tests/support/Recorders.h"

using namespace phytest;

namespace {

// "Coord Idx" holds a blank: the store text names it by its hash.
std::string CoordKey() {
  char name[16];
  // Sixteen bytes hold the '#', eight hex digits and the terminator.
  std::snprintf(name, sizeof name, "#%08x", Hash::Compute("Coord Idx"));
  return name;
}

struct LoadCase {
  const char* name;
  const char* keys;  // lines of section [MassCenter_0]
  int type;          // -1: no body
  bool logged;       // an error naming template and section
};

// Primitive 2 to 5 make a box, sphere, cylinder and mesh; a missing Primitive or 0 gives no body
// and no error, while 1, 6 and 200 are refused with one. Box extents with a zero component, or a
// negative one in axisPos, are refused, as are a zero or negative size or mass and non-finite
// values.
const LoadCase kLoadCases[] = {
    {"primitive missing", "2 Mass = 5\n", -1, false},
    {"primitive 0", "8 Primitive = 0\n", -1, false},
    {"primitive 1", "8 Primitive = 1\n", -1, true},
    {"primitive 6", "8 Primitive = 6\n", -1, true},
    {"primitive 200", "8 Primitive = 200\n", -1, true},
    {"box defaults", "8 Primitive = 2\n", MC_TYPE_BOX, false},
    {"sphere defaults", "8 Primitive = 3\n", MC_TYPE_SPHERE, false},
    {"cylinder defaults", "8 Primitive = 4\n", MC_TYPE_CYLINDER, false},
    {"mesh", "8 Primitive = 5\n", MC_TYPE_MESH, false},
    {"box axisNeg with a 0", "8 Primitive = 2\n29 axisNeg = -10 0 -10\n", -1, true},
    {"box axisPos with a 0", "8 Primitive = 2\n29 axisPos = 10 10 0\n", -1, true},
    {"box axisPos negative", "8 Primitive = 2\n29 axisPos = 10 -1 10\n", -1, true},
    {"box axisNeg not finite", "8 Primitive = 2\nraw:29 axisNeg = 0000c0ff 000020c1 000020c1\n", -1, true},
    {"box given", "8 Primitive = 2\n29 axisNeg = -1 -2 -3\n29 axisPos = 4 5 6\n", MC_TYPE_BOX, false},
    {"sphere ray 0", "8 Primitive = 3\n2 ray = 0\n", -1, true},
    {"sphere ray infinite", "8 Primitive = 3\nraw:5 ray = 0000807f\n", -1, true},
    {"cylinder semiHeight -1", "8 Primitive = 4\n2 semiHeight = -1\n", -1, true},
    {"cylinder ray 0", "8 Primitive = 4\n2 ray = 0\n", -1, true},
    {"mass 0", "8 Primitive = 3\n2 Mass = 0\n", -1, true},
    {"mass negative", "8 Primitive = 2\n2 Mass = -4\n", -1, true},
    {"mass NaN", "8 Primitive = 5\nraw:2 Mass = 0000c07f\n", -1, true},
    {"spring infinite", "8 Primitive = 3\nraw:2 kSpring = 0000807f\n", -1, true},
    {"drag NaN", "8 Primitive = 3\nraw:2 kDrag = 0000c07f\n", -1, true},
};

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, BodyOrRefusal) {
  const LoadCase& c = GetParam();
  RDb store;
  // LoadStore parses the section text into the store before Load reads it.
  ASSERT_TRUE(LoadStore(store, std::string("[MassCenter_0]\n") + c.keys));
  // The recorder is made before Load so the load's errors are counted.
  LogRecorder log;
  std::unique_ptr<MassCenter> body(MassCenter::Load(store, "MassCenter_0", "crate"));
  if (c.type < 0) {
    EXPECT_EQ(nullptr, body);
  } else {
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(c.type, body->GetType());
  }
  // Errors name the template, then the section; accepted bodies and quiet refusals must not log
  // that text.
  EXPECT_EQ(c.logged, log.Contains("crate: [MassCenter_0]", 'E'));
}

INSTANTIATE_TEST_SUITE_P(Sections, LoadTable, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& i) {
                           // Test names may hold only letters, digits and '_', so every other
                           // character of the case name becomes '_'; the cast keeps isalnum away
                           // from negative char values.
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(MassCenterLoad, MissingSectionGivesNoBodyQuietly) {
  RDb store;
  ASSERT_TRUE(LoadStore(store, "[Other]\n8 Primitive = 3\n"));
  LogRecorder log;
  // A template without the section is not an error: null comes back and no records of any kind.
  EXPECT_EQ(nullptr, MassCenter::Load(store, "MassCenter_0", "crate"));
  EXPECT_TRUE(log.records().empty());
}

TEST(MassCenterLoad, KeysAndDefaults) {
  RDb store;
  ASSERT_TRUE(LoadStore(store,
                        std::string("[MassCenter_0]\n8 Primitive = 3\n"
                                    "[MassCenter_1]\n8 Primitive = 4\n8 ") +
                            CoordKey() + + " = 7\n2 Mass = 12.5\n2 kDrag = 0.5\n"
                        "2 kDamping = 1\n2 kSpring = 2\n2 uKinetic = 3\n2 kElastic = 0.25\n"
                        "2 ray = 20\n2 semiHeight = 30\n"
                        "[MassCenter_2]\n8 Primitive = 2\n"));
  // Section 0 gives only the primitive, so every other value is a default: mass 100, coordinate
  // index 0, coefficients 10, 10, 10 and 0.01, radius 76.8 and MC_DEFAULT_FLAGS.
  std::unique_ptr<MassCenter> a(MassCenter::Load(store, "MassCenter_0"));
  ASSERT_NE(nullptr, a);
  EXPECT_FLOAT_EQ(100.0f, a->GetMass());
  EXPECT_FLOAT_EQ(0.0018392578f, a->GetDrag());
  EXPECT_EQ(0, a->GetCoordIndex());
  f32 k[4];
  a->GetCoefficients(k);
  EXPECT_FLOAT_EQ(10.0f, k[0]);
  EXPECT_FLOAT_EQ(10.0f, k[1]);
  EXPECT_FLOAT_EQ(10.0f, k[2]);
  EXPECT_FLOAT_EQ(0.01f, k[3]);
  EXPECT_FLOAT_EQ(76.8f, static_cast<MassSphere*>(a.get())->GetRadius());
  EXPECT_EQ(static_cast<u32>(MC_DEFAULT_FLAGS), a->GetFlags());

  // Section 1 sets every key; the coefficients come back in the order kDamping, kSpring, uKinetic,
  // kElastic, and the hashed key gives coordinate index 7.
  std::unique_ptr<MassCenter> b(MassCenter::Load(store, "MassCenter_1"));
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(7, b->GetCoordIndex());
  EXPECT_FLOAT_EQ(12.5f, b->GetMass());
  EXPECT_FLOAT_EQ(0.5f, b->GetDrag());
  b->GetCoefficients(k);
  EXPECT_FLOAT_EQ(1.0f, k[0]);
  EXPECT_FLOAT_EQ(2.0f, k[1]);
  EXPECT_FLOAT_EQ(3.0f, k[2]);
  EXPECT_FLOAT_EQ(0.25f, k[3]);
  EXPECT_FLOAT_EQ(20.0f, static_cast<MassCylinder*>(b.get())->GetRadius());
  EXPECT_FLOAT_EQ(30.0f, static_cast<MassCylinder*>(b.get())->GetHalfHeight());

  // Section 2 is a box with default extents of ±76.8 on each axis.
  std::unique_ptr<MassCenter> c(MassCenter::Load(store, "MassCenter_2"));
  ASSERT_NE(nullptr, c);
  EXPECT_FLOAT_EQ(-76.8f, c->GetAxisNeg().x);
  EXPECT_FLOAT_EQ(76.8f, c->GetAxisPos().z);
  // The loaded mass waits for the fit: the box's triangles and inertia come then.
  EXPECT_EQ(0, static_cast<MassBox*>(c.get())->GetTriangleCount());
  // FitScale returns 1 once it has built the box's 12 triangles.
  ASSERT_EQ(1, c->FitScale(nullptr));
  EXPECT_EQ(12, static_cast<MassBox*>(c.get())->GetTriangleCount());
}

TEST(MassCenterDefaults, BoundingRadiusAndInertiaOfTheBoxRule) {
  MassCenter body;
  // The default bounding radius is the corner distance of a cube with half-extent 76.8: 76.8 × √3
  // ≈ 133.02.
  EXPECT_NEAR(133.02f, body.GetBoundingRadius(), 0.01f);
  // S = (m / 3) |a b| per axis; I = the sum of the other two.
  const f32 s = 100.0f / 3.0f * 76.8f * 76.8f;
  // s = 100 / 3 × 76.8² = 196608, so each axis gets 2s = 393216.
  EXPECT_NEAR(2 * s, body.GetInertia().x, 1.0f);
  EXPECT_NEAR(2 * s, body.GetInertia().y, 1.0f);
  // The face area uses the full edge 153.6, twice 76.8.
  const f32 area = 153.6f * 153.6f / 65536.0f;
  EXPECT_FLOAT_EQ(area, body.GetFaceAreas().y);
  EXPECT_FLOAT_EQ(251136.02f, body.GetWeight());

  MassBox box;
  // BuildBoxMesh takes the positive corner, then the negative one, and returns 1.
  ASSERT_EQ(1, box.BuildBoxMesh(V(30, 20, 10), V(-10, -20, -30)));
  // Off-centre extents: centre offset and asymmetric second moments.
  EXPECT_FLOAT_EQ(10.0f, box.GetCentreOffset().x);
  EXPECT_FLOAT_EQ(-10.0f, box.GetCentreOffset().z);
  // Per axis the two corner distances multiply: 30 × 10 on x, 20 × 20 on y, 10 × 30 on z, so I.x =
  // 100/3 × (400 + 300) ≈ 23333.
  const f32 sx = 100.0f / 3.0f * 30 * 10, sy = 100.0f / 3.0f * 20 * 20, sz = 100.0f / 3.0f * 10 * 30;
  EXPECT_NEAR(sy + sz, box.GetInertia().x, 0.1f);
  EXPECT_NEAR(sz + sx, box.GetInertia().y, 0.1f);
  EXPECT_NEAR(sy + sx, box.GetInertia().z, 0.1f);
}

struct FitCase {
  const char* name;
  int type;
  f32 scale[3];
  bool nullScale;
  f32 expect[3];  // sphere: radius; cylinder: radius, half height; box: axisPos
};

// Spheres scale by the largest absolute component, 4 from (2, 3, -4), and a zero or null scale
// keeps 76.8; cylinders take the radius from the larger of x and z and the half height from y;
// boxes scale each axis.
const FitCase kFitCases[] = {
    {"sphere_2_3_m4", MC_TYPE_SPHERE, {2, 3, -4}, false, {76.8f * 4, 0, 0}},
    {"sphere_zero", MC_TYPE_SPHERE, {0, 0, 0}, false, {76.8f, 0, 0}},
    {"sphere_null", MC_TYPE_SPHERE, {0, 0, 0}, true, {76.8f, 0, 0}},
    {"cylinder_2_1_3", MC_TYPE_CYLINDER, {2, 1, 3}, false, {76.8f * 3, 76.8f, 0}},
    {"cylinder_3_1_2", MC_TYPE_CYLINDER, {3, 1, 2}, false, {76.8f * 3, 76.8f, 0}},
    {"cylinder_1_2_1", MC_TYPE_CYLINDER, {1, 2, 1}, false, {76.8f, 76.8f * 2, 0}},
    {"box_1_1_2", MC_TYPE_BOX, {1, 1, 2}, false, {76.8f, 76.8f, 76.8f * 2}},
    {"box_3_1_1", MC_TYPE_BOX, {3, 1, 1}, false, {76.8f * 3, 76.8f, 76.8f}},
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTable, OwnerScale) {
  const FitCase& c = GetParam();
  // nullScale cases pass a null pointer so that FitScale's null path is covered.
  const f32* s = c.nullScale ? nullptr : c.scale;
  if (c.type == MC_TYPE_SPHERE) {
    MassSphere b;
    ASSERT_EQ(1, b.FitScale(s));
    EXPECT_FLOAT_EQ(c.expect[0], b.GetRadius());
    EXPECT_FLOAT_EQ(c.expect[0], b.GetBoundingRadius());
    EXPECT_FLOAT_EQ(-c.expect[0], b.GetAxisNeg().y);
  } else if (c.type == MC_TYPE_CYLINDER) {
    MassCylinder b;
    ASSERT_EQ(1, b.FitScale(s));
    EXPECT_FLOAT_EQ(c.expect[0], b.GetRadius());
    EXPECT_FLOAT_EQ(c.expect[1], b.GetHalfHeight());
    EXPECT_FLOAT_EQ(std::sqrt(c.expect[0] * c.expect[0] + c.expect[1] * c.expect[1]), b.GetBoundingRadius());
  } else {
    MassBox b;
    ASSERT_EQ(1, b.FitScale(s));
    EXPECT_FLOAT_EQ(c.expect[0], b.GetAxisPos().x);
    EXPECT_FLOAT_EQ(c.expect[1], b.GetAxisPos().y);
    EXPECT_FLOAT_EQ(c.expect[2], b.GetAxisPos().z);
    EXPECT_FLOAT_EQ(-c.expect[2], b.GetAxisNeg().z);
    EXPECT_EQ(12, b.GetTriangleCount());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitTable, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST(MassCenterFit, ScalesThatTurnExtentsOverAreRefused) {
  MassBox box;
  const f32 flip[3] = {1, -1, 1};
  // A negative y scale would turn the extents over: FitScale returns 0 and builds no triangles.
  EXPECT_EQ(0, box.FitScale(flip));
  EXPECT_EQ(0, box.GetTriangleCount());
  MassCylinder cyl;
  const f32 flat[3] = {1, 0, 1};
  // A zero y scale leaves the cylinder without height and is refused.
  EXPECT_EQ(0, cyl.FitScale(flat));
  MassSphere sphere;
  // A zero radius is refused even without a scale.
  sphere.SetRadiusField(0.0f);
  EXPECT_EQ(0, sphere.FitScale(nullptr));
}

TEST(MassCenterPlacement, SetTransformTakesThePivotsWorldPoseAndClearsMotion) {
  RPivot pivot;
  pivot.Reset();
  pivot.SetPosition(10, 20, 30);
  pivot.transform.rotation.SetRotY(0.5f);
  pivot.SetScale(2.0f);
  // UpdateWorld fills the pivot's world matrix with position, rotation and scale before
  // SetTransform reads it.
  pivot.UpdateWorld();
  MassSphere body;
  body.SetVelocity(V(5, 5, 5));
  // SetTransform sets both position and previous position from the pivot and zeroes the velocity
  // set above.
  body.SetTransform(pivot);
  EXPECT_FLOAT_EQ(10.0f, body.GetPosition().x);
  EXPECT_FLOAT_EQ(30.0f, body.GetPrevPosition().z);
  EXPECT_FLOAT_EQ(0.0f, body.GetVelocity().x);
  // The scale is taken out: the rotation rows are unit length.
  const Rotmatrix& r = body.GetRotation();
  // Row 0 has length 1 despite the scale of 2, and its x is ±cos 0.5 from the Y rotation.
  EXPECT_NEAR(1.0f, r.m[0] * r.m[0] + r.m[1] * r.m[1] + r.m[2] * r.m[2], 1e-5f);
  EXPECT_NEAR(std::cos(0.5f), std::fabs(r.m[0]), 1e-5f);
}

TEST(MassCenterPlacement, WriteBackPutsThePoseIntoTheOwnerWithItsScale) {
  RPivot owner;
  owner.Reset();
  const f32 scale[3] = {2, 3, 4};
  owner.SetScaleV(scale);
  MassSphere body;
  body.SetPosition(V(1, 2, 3));
  body.SetOwner(&owner);
  // WriteBack copies the body's position into the owner's world translation and local position,
  // and puts the owner's scale 2, 3 and 4 on the world matrix's diagonal.
  body.WriteBack();
  EXPECT_FLOAT_EQ(2.0f, owner.world.t[1]);
  EXPECT_FLOAT_EQ(3.0f, owner.transform.position.z);
  EXPECT_FLOAT_EQ(2.0f, owner.world.m[0]);
  EXPECT_FLOAT_EQ(3.0f, owner.world.m[4]);
  EXPECT_FLOAT_EQ(4.0f, owner.world.m[8]);
  // Of the owner's flags, 0x01 and 0x20 end set and 0x02 clear.
  EXPECT_EQ(0x21, owner.flags & 0x23);
}

TEST(MassCenterPlacement, NoHitActorOutsideAWorldAndAttachMeshOnlyBindsMeshes) {
  MassSphere body;
  // A body outside a world has no hit owner.
  EXPECT_EQ(nullptr, body.GetHitOwner());
  ShapeSource none;
  // A sphere reports 1 for an empty source; a mesh body cannot bind an empty source and returns 0.
  EXPECT_EQ(1, body.AttachMesh(none));
  MassMesh mesh;
  EXPECT_EQ(0, mesh.AttachMesh(none));
}

TEST(MassCenterCamera, ResolveSphereWithoutTerrainLeavesTheMatrix) {
  // The current terrain is saved and put back at the end; only EXPECTs run in between, so the
  // restore always happens.
  RTerrain* saved = GetCurrentTerrain();
  SetCurrentTerrain(nullptr);
  RMatrix m;
  m.Identity();
  m.t[0] = 1;
  m.t[1] = 2;
  m.t[2] = 3;
  // With no terrain ResolveSphere returns 0 for any radius, 0 included, and leaves the translation
  // 1, 2, 3 unchanged.
  EXPECT_EQ(0, MassCenter::ResolveSphere(V(0, 0, 0), m, 50.0f));
  EXPECT_EQ(0, MassCenter::ResolveSphere(V(0, 0, 0), m, 0.0f));
  EXPECT_FLOAT_EQ(1.0f, m.t[0]);
  EXPECT_FLOAT_EQ(2.0f, m.t[1]);
  EXPECT_FLOAT_EQ(3.0f, m.t[2]);
  SetCurrentTerrain(saved);
}

}  // namespace

// Contact tests: shapes against triangles, the terrain contact's records,
// the push out, body pairs, and the triangle data of mesh and box bodies.
#include <cmath>
#include <memory>
#include <vector>

#include "tests/physics/PhysicsTestKit.h"
#include "tests/support/Recorders.h"

using namespace phytest;

namespace {

// One row of the sphere-on-floor table: the centre's height, the value CollideTriangles should
// return, and the expected depth, which is the radius 100 less the height (60 gives 40, 100 gives
// 0).
struct FloorCase {
  f32 height;  // of the sphere's centre above the floor (radius 100)
  int contacts;
  f32 depth;
};

class SphereOnFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(SphereOnFloor, DepthAlongTheNormal) {
  const FloorCase& c = GetParam();
  const RPolyColl floor = Floor(0.0f);
  auto s = Sphere(100.0f, V(0, c.height, 0));
  const RPolyColl* list[] = {&floor};
  // The return value is a hit flag compared against the row. At height 101 the sphere's lowest
  // point is 1 above the plane, so it returns 0. At exactly 100 it still counts as a contact with
  // depth 0.
  EXPECT_EQ(c.contacts, s->CollideTriangles(list, 1, 5));
  // With no contact the body must be marked as in the air, and the record checks are skipped
  // because no record is expected.
  if (!c.contacts) {
    EXPECT_TRUE(s->TestFlag(MC_IN_AIR));
    return;
  }
  EXPECT_EQ(1, s->GetContactCount());
  const CollisionPoint& p = s->GetBestContact();
  EXPECT_FLOAT_EQ(c.depth, p.depth);
  EXPECT_FLOAT_EQ(1.0f, p.normal.y);
  EXPECT_FLOAT_EQ(0.0f, p.point.y);
  // The deep point is the sphere's lowest point, the centre height less the radius, so 60 gives
  // -40. The contact point lies on the plane at y 0.
  EXPECT_FLOAT_EQ(c.height - 100.0f, p.deepPoint.y);
  // For a terrain contact the record's other body is the sphere itself.
  EXPECT_EQ(s.get(), p.other);
  // The record carries the triangle's surface word; Floor built with its default arguments is
  // expected to give 0x10.
  EXPECT_EQ(0x10, p.surface);
  EXPECT_FALSE(s->TestFlag(MC_IN_AIR));
  EXPECT_TRUE(s->TestFlag(MC_ON_TERRAIN));
  EXPECT_TRUE(s->TestFlag(MC_TERRAIN_PENETRATE));
}

// Deep, exactly touching, and 1 clear of the floor.
INSTANTIATE_TEST_SUITE_P(Heights, SphereOnFloor,
                         ::testing::Values(FloorCase{60, 1, 40}, FloorCase{100, 1, 0}, FloorCase{101, 0, 0}));

TEST(SphereTriangleTest, EdgeAndVertexRegions) {
  // Triangle in y = 0 on the side x > 0 of the edge A-B (x = 0).
  const RPolyColl t = Tri(V(0, 0, 0), V(0, 0, 1000), V(1000, 0, 0));
  // The record is cleared once and then reused by each SphereTriangle call below; each hit
  // overwrites it.
  CollisionPoint c;
  c.Clear();
  // 50 outside the edge, 10 above the plane.
  ASSERT_EQ(1, SphereTriangle(V(-50, 10, 500), 100.0f, t, c));
  // The centre is 50 from the edge across the plane and 10 above it. The sphere reaches h =
  // sqrt(100² - 50²) ≈ 86.6 below its centre at the edge, so the depth is about 76.6 and the deep
  // point sits at y 10 - h.
  const f32 h = std::sqrt(100.0f * 100.0f - 50.0f * 50.0f);
  EXPECT_NEAR(h - 10.0f, c.depth, 1e-3f);
  // The contact point is the nearest point on the edge x = 0, at the centre's z of 500.
  EXPECT_NEAR(0.0f, c.point.x, 1e-3f);
  EXPECT_NEAR(0.0f, c.point.y, 1e-3f);
  EXPECT_NEAR(500.0f, c.point.z, 1e-3f);
  EXPECT_NEAR(10.0f - h, c.deepPoint.y, 1e-3f);
  EXPECT_FLOAT_EQ(1.0f, c.normal.y);
  // Beyond vertex A (behind both edges at A): distance sqrt(30^2 + 40^2) = 50.
  ASSERT_EQ(1, SphereTriangle(V(-30, 10, -40), 100.0f, t, c));
  // At the vertex the distance across the plane is again 50, so the depth matches the edge case.
  // The looser tolerance covers the extra square roots.
  EXPECT_NEAR(std::sqrt(100.0f * 100.0f - 50.0f * 50.0f) - 10.0f, c.depth, 1e-2f);
  // Past both edges, the contact point is vertex A itself, at (0, 0, 0).
  EXPECT_NEAR(0.0f, c.point.x, 1e-3f);
  EXPECT_NEAR(0.0f, c.point.z, 1e-3f);
  // Too far outside the edge for the circle in the plane.
  EXPECT_EQ(0, SphereTriangle(V(-99.6f, 10, 500), 100.0f, t, c));
}

TEST(TerrainContact, OneSidedTrianglesDoNotStopABodyFromBehind) {
  const RPolyColl floor = Floor(0.0f);
  const RPolyColl* list[] = {&floor};
  auto s = Sphere(100.0f, V(0, 60, 0));
  EXPECT_EQ(1, s->CollideTriangles(list, 1, 5));
  // Same place, coming from below the plane.
  MassSphere from;
  from.SetRadius(100.0f);
  from.SetPosition(V(0, -50, 0));
  // The body ends at centre y 60, like the sphere above, but gets there by a move up from below
  // the plane. The one-sided floor then gives no contact and leaves it in the air.
  from.Translate(V(0, 110, 0), 1.0f);
  EXPECT_EQ(0, from.CollideTriangles(list, 1, 5));
  EXPECT_TRUE(from.TestFlag(MC_IN_AIR));
}

TEST(TerrainContact, FiveContactsAtMostAndTiesGoToTheLater) {
  std::vector<RPolyColl> floors(7, Floor(0.0f));
  std::vector<const RPolyColl*> list;
  for (const RPolyColl& f : floors) list.push_back(&f);
  auto s = Sphere(100.0f, V(0, 60, 0));
  // A return of 1 means a hit, not a count. Seven equal floors fill only the five records the last
  // argument allows.
  ASSERT_EQ(1, s->CollideTriangles(list.data(), 7, 5));
  EXPECT_EQ(5, s->GetContactCount());
  // Equal speed and depth everywhere: the last record recorded wins.
  EXPECT_EQ(4, s->GetBestIndex());
  auto two = Sphere(100.0f, V(0, 60, 0));
  ASSERT_EQ(1, two->CollideTriangles(list.data(), 2, 5));
  EXPECT_EQ(1, two->GetBestIndex());
  // A deeper contact later wins; a shallower one later does not.
  const RPolyColl low = Floor(-20.0f), high = Floor(10.0f);
  const RPolyColl* mixed[] = {&low, &high, &low};
  auto m = Sphere(100.0f, V(0, 60, 0));
  ASSERT_EQ(1, m->CollideTriangles(mixed, 3, 5));
  EXPECT_EQ(1, m->GetBestIndex());
  EXPECT_FLOAT_EQ(50.0f, m->GetBestContact().depth);
}

TEST(TerrainContact, RecedingContactsAreDropped) {
  const RPolyColl floor = Floor(0.0f);
  const RPolyColl* list[] = {&floor};
  auto s = Sphere(100.0f, V(0, 60, 0));
  // Moving away from the floor along its normal drops the contact altogether.
  s->SetVelocity(V(0, 10, 0));
  EXPECT_EQ(0, s->CollideTriangles(list, 1, 5));
  s->SetVelocity(V(0, -10, 0));
  EXPECT_EQ(1, s->CollideTriangles(list, 1, 5));
  // The impact velocity is the velocity's part along the normal (0, 1, 0): here -10.
  EXPECT_FLOAT_EQ(-10.0f, s->GetBestContact().impactVelocity);
}

struct PushCase {
  const char* name;
  u16 materialA, materialB;
  f32 expectY;
};

class ResolvePenetrationTable : public ::testing::TestWithParam<PushCase> {};

// Each case is read from the table below: two floor materials and the centre's y expected after
// ResolvePenetration.
TEST_P(ResolvePenetrationTable, OnceOrTwice) {
  const PushCase& c = GetParam();
  // The deeper floor at -10 (depth 30) becomes the best; the second one at
  // -30 (depth 10) pushes again only with another surface word.
  const RPolyColl a = Floor(-10.0f, 10000.0f, c.materialA), b = Floor(-30.0f, 10000.0f, c.materialB);
  const RPolyColl* list[] = {&a, &b};
  auto s = Sphere(100.0f, V(0, 60, 0));
  // Both floors are recorded, with depths 30 and 10, before any push.
  ASSERT_EQ(1, s->CollideTriangles(list, 2, 5));
  s->ResolvePenetration();
  // One push of 30 moves the centre from 60 to 90. The second-surface case reaches 100 because the
  // second push uses its recorded depth of 10; at y 90 the sphere no longer reaches the floor at
  // -30.
  EXPECT_FLOAT_EQ(c.expectY, s->GetPosition().y);
}

// The lambda turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Surfaces, ResolvePenetrationTable,
                         ::testing::Values(PushCase{"same_surface", 0x10, 0x10, 90.0f},
                                           PushCase{"second_surface", 0x10, 0x20, 100.0f}),
                         [](const ::testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

TEST(BodyPairs, SphereAgainstSphere) {
  auto a = Sphere(100.0f, V(0, 0, 0));
  auto b = Sphere(100.0f, V(150, 0, 0));
  // The centres are 150 apart and the radii sum to 200, so the depth is 50.
  ASSERT_EQ(1, a->Collide(b.get()));
  const CollisionPoint& c = a->GetBodyContact();
  EXPECT_FLOAT_EQ(50.0f, c.depth);
  // The normal in a's record points from b toward a. Its point lies on b's surface (150 - 100 =
  // 50) and its deep point on a's surface (0 + 100).
  EXPECT_FLOAT_EQ(-1.0f, c.normal.x);
  EXPECT_FLOAT_EQ(50.0f, c.point.x);
  EXPECT_FLOAT_EQ(100.0f, c.deepPoint.x);
  EXPECT_EQ(b.get(), c.other);
  // b's record mirrors a's: the normal is reversed, the point lies on a's surface, and the other
  // body is a.
  const CollisionPoint& m = b->GetBodyContact();
  EXPECT_FLOAT_EQ(1.0f, m.normal.x);
  EXPECT_FLOAT_EQ(100.0f, m.point.x);
  EXPECT_EQ(a.get(), m.other);
  EXPECT_TRUE(a->GetFrameFlags() & MC_BODY_TOUCH);
  EXPECT_TRUE(b->GetFrameFlags() & MC_BODY_TOUCH);
  // Centres 201 apart leave a gap of 1, so there is no contact.
  auto far = Sphere(100.0f, V(201, 0, 0));
  EXPECT_EQ(0, a->Collide(far.get()));
  // No collision flag on either side: no test.
  b->SetFlag(MC_NO_COLLISION, true);
  // The flag is set only on b, yet the call made on a finds nothing.
  EXPECT_EQ(0, a->Collide(b.get()));
}

struct CoincidentCase {
  const char* name;
  RVector va, vb;
  RVector expect;
};

class CoincidentSpheres : public ::testing::TestWithParam<CoincidentCase> {};

// With the centres equal there is no direction from one to the other. The normal follows the
// relative velocity va - vb, and falls back to +y when that is zero, whether the bodies are at
// rest or moving alike. The depth is the full sum of the radii, 50 + 50.
TEST_P(CoincidentSpheres, NormalFromTheRelativeVelocity) {
  const CoincidentCase& c = GetParam();
  auto a = Sphere(50.0f, V(10, 20, 30));
  auto b = Sphere(50.0f, V(10, 20, 30));
  a->SetVelocity(c.va);
  b->SetVelocity(c.vb);
  ASSERT_EQ(1, a->Collide(b.get()));
  EXPECT_FLOAT_EQ(c.expect.x, a->GetBodyContact().normal.x);
  EXPECT_FLOAT_EQ(c.expect.y, a->GetBodyContact().normal.y);
  EXPECT_FLOAT_EQ(c.expect.z, a->GetBodyContact().normal.z);
  EXPECT_FLOAT_EQ(100.0f, a->GetBodyContact().depth);
}

INSTANTIATE_TEST_SUITE_P(
    Velocities, CoincidentSpheres,
    ::testing::Values(CoincidentCase{"at_rest", V(0, 0, 0), V(0, 0, 0), V(0, 1, 0)},
                      CoincidentCase{"moving_alike", V(7, -3, 2), V(7, -3, 2), V(0, 1, 0)},
                      CoincidentCase{"apart", V(0, 0, 4), V(0, 0, -4), V(0, 0, 1)}),
    [](const ::testing::TestParamInfo<CoincidentCase>& i) { return std::string(i.param.name); });

TEST(BodyPairs, SphereAgainstBoxGoesThroughTheBoxTriangles) {
  auto box = Box(V(-100, -100, -100), V(100, 100, 100), V(0, 0, 0));
  auto s = Sphere(50.0f, V(0, 130, 0));
  // The box top is at y 100 and the sphere's lowest point at 130 - 50 = 80, so the depth is 20.
  ASSERT_EQ(1, s->Collide(box.get()));
  EXPECT_NEAR(20.0f, s->GetBodyContact().depth, 1e-3f);
  EXPECT_FLOAT_EQ(1.0f, s->GetBodyContact().normal.y);
  EXPECT_EQ(SURFACE_BODY, s->GetBodyContact().surface);
  // The same pair the other way round.
  ASSERT_EQ(1, box->Collide(s.get()));
  // Calling from the box's side flips the normal to -y and names the sphere as the other body.
  EXPECT_FLOAT_EQ(-1.0f, box->GetBodyContact().normal.y);
  EXPECT_EQ(s.get(), box->GetBodyContact().other);
}

TEST(BoxTriangle, DeepestCornerBelowAFloor) {
  auto box = Box(V(-50, -50, -50), V(50, 50, 50), V(0, 40, 0));
  const RPolyColl floor = Floor(0.0f);
  CollisionPoint c;
  c.Clear();
  // A half-size of 50 at centre y 40 puts the bottom face at -10, which gives depth 10.
  ASSERT_EQ(1, box->TestTriangle(floor, c));
  EXPECT_NEAR(10.0f, c.depth, 1e-4f);
  EXPECT_NEAR(-10.0f, c.deepPoint.y, 1e-4f);
  EXPECT_NEAR(0.0f, c.point.y, 1e-4f);
  // Tilted 45 degrees about z: one edge reaches sqrt(2) x 50 down.
  Rotmatrix r;
  const f32 k = std::sqrt(0.5f);
  const f32 rows[9] = {k, k, 0, -k, k, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) r.m[i] = rows[i];
  box->SetRotation(r);
  box->SetPosition(V(0, 60, 0));
  ASSERT_EQ(1, box->TestTriangle(floor, c));
  // After the 45-degree turn the lowest edge reaches 50·√2 ≈ 70.7 below a centre at 60, so the
  // depth is about 10.7.
  EXPECT_NEAR(50.0f * std::sqrt(2.0f) - 60.0f, c.depth, 1e-3f);
  // Clear of the floor.
  box->SetPosition(V(0, 80, 0));
  // At centre 80 the lowest edge is about 9.3 above the floor.
  EXPECT_EQ(0, box->TestTriangle(floor, c));
  // Beside a small triangle: no overlap on x.
  const RPolyColl small = Tri(V(200, 0, 0), V(200, 0, 10), V(210, 0, 0));
  box->SetPosition(V(0, 40, 0));
  // The box spans x -50 to 50 and the triangle x 200 to 210.
  EXPECT_EQ(0, box->TestTriangle(small, c));
}

TEST(CylinderTriangle, ContactFromTheSliceBetweenTheCaps) {
  MassCylinder cyl;
  // The side the wall reaches below is at x 50, so the first size acts as the radius here.
  ASSERT_EQ(1, cyl.SetSize(50.0f, 100.0f));
  cyl.SetPosition(V(0, 0, 0));
  // A wall x = 30 crossing the cylinder: its slice is 30 from the axis.
  const RPolyColl wall = Tri(V(30, -500, -500), V(30, -500, 500), V(30, 500, -500));
  CollisionPoint c;
  c.Clear();
  ASSERT_EQ(1, cyl.TestTriangle(wall, c));
  // Depth = radius 50 - the wall's distance 30 from the axis.
  EXPECT_NEAR(20.0f, c.depth, 1e-3f);
  EXPECT_NEAR(30.0f, c.point.x, 1e-3f);
  // The cylinder's side reaching into the wall.
  EXPECT_NEAR(50.0f, c.deepPoint.x, 1e-3f);
  // 60 away: outside the radius.
  const RPolyColl far = Tri(V(60, -500, -500), V(60, -500, 500), V(60, 500, -500));
  // A wall at 60 lies beyond the radius of 50.
  EXPECT_EQ(0, cyl.TestTriangle(far, c));
}

// ---------------------------------------------------------------------------
// Triangle data

TEST(ShapeRefresh, BoxTrianglesInWorldSpaceByHand) {
  MassBox box;
  // The box runs from -10 to 10 in x, -20 to 20 in y and -30 to 30 in z.
  ASSERT_EQ(1, box.BuildBoxMesh(V(10, 20, 30), V(-10, -20, -30)));
  // Body x to world -z, body z to world x.
  Rotmatrix r;
  const f32 rows[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  for (int i = 0; i < 9; ++i) r.m[i] = rows[i];
  box.SetRotation(r);
  box.SetPosition(V(100, 50, -7));
  // The world corners are the body corners times the rotation plus the position. Corner A (-10,
  // 20, 30) maps to (30, 20, 10) and then to (130, 70, 3).
  box.RefreshShape(1, 0);
  // Face 0 is (0, 1, 2) of the corners (-10, 20, 30), (-10, -20, 30), (10, -20, 30).
  const RPolyColl& t = box.GetTriangle(0);
  EXPECT_NEAR(130.0f, t.A.x, 1e-4f);
  EXPECT_NEAR(70.0f, t.A.y, 1e-4f);
  EXPECT_NEAR(3.0f, t.A.z, 1e-4f);
  EXPECT_NEAR(130.0f, t.B.x, 1e-4f);
  EXPECT_NEAR(30.0f, t.B.y, 1e-4f);
  EXPECT_NEAR(3.0f, t.B.z, 1e-4f);
  EXPECT_NEAR(130.0f, t.C.x, 1e-4f);
  EXPECT_NEAR(30.0f, t.C.y, 1e-4f);
  EXPECT_NEAR(-17.0f, t.C.z, 1e-4f);
  // Body +z face: world +x.
  EXPECT_NEAR(1.0f, t.normal.x, 1e-6f);
  // The plane distance is the normal dotted with A: 1 × 130.
  EXPECT_NEAR(130.0f, t.planeDist, 1e-4f);
  // edge[0] = A - B normalised: body -y stays world -y... here (0, 1, 0).
  EXPECT_NEAR(1.0f, t.edge[0].y, 1e-6f);
  // Its edge normal points out across A-B: body -x, world +z.
  EXPECT_NEAR(1.0f, t.edgeNormal[0].z, 1e-6f);
  EXPECT_EQ(SURFACE_BODY, t.material);
}

TEST(ShapeRefresh, ScaledMeshKeepsItsScale) {
  // Four vertices and two faces; the fourth vertex, (-1, -1, 5), is used only by the second face.
  auto scene = CollisionScene({-1, -1, -1, -1, 10, -1, 10, -1, -1, -1, -1, 5}, {{0, 1, 2}, {0, 2, 3}});
  RMesh* mesh = PhysicsMesh(*scene);
  ASSERT_NE(nullptr, mesh);
  MassMesh body;
  const f32 scale[3] = {2, 3, 1};
  ASSERT_EQ(1, body.BuildMeshFrom(mesh, "collision.r", scale));
  body.SetPosition(V(1000, 0, 0));
  body.RefreshShape(1, 0);
  const RPolyColl& t = body.GetTriangle(0);
  // Scaling by (2, 3, 1) and moving by 1000 in x gives A (-2, -3) → 998 and -3, B's y 10 × 3 = 30,
  // and C's x 10 × 2 + 1000 = 1020.
  EXPECT_FLOAT_EQ(998.0f, t.A.x);
  EXPECT_FLOAT_EQ(-3.0f, t.A.y);
  EXPECT_FLOAT_EQ(30.0f, t.B.y);
  EXPECT_FLOAT_EQ(1020.0f, t.C.x);
  // The positive extents are the largest scaled coordinates. The negative y extent sits 0.1 below
  // the lowest scaled y of -3.
  EXPECT_FLOAT_EQ(20.0f, body.GetAxisPos().x);
  EXPECT_FLOAT_EQ(30.0f, body.GetAxisPos().y);
  EXPECT_FLOAT_EQ(-2.0f, body.GetAxisNeg().x);
  EXPECT_FLOAT_EQ(-3.1f, body.GetAxisNeg().y);
}

TEST(MeshBuild, EveryGroupOfTheFaceStream) {
  // Three faces in groups of one: the whole stream, not the first group.
  auto scene = CollisionScene({-1, -1, -1, -1, -1, 10, 10, -1, -1, 10, -1, 10, -1, 5, -1}, {{0, 1, 2}, {2, 1, 3}, {0, 4, 1}}, 1);
  RMesh* mesh = PhysicsMesh(*scene);
  ASSERT_NE(nullptr, mesh);
  MassMesh body;
  ASSERT_EQ(1, body.BuildMeshFrom(mesh, "collision.r", nullptr));
  EXPECT_EQ(3, body.GetTriangleCount());
  // Faces 1 and 2 come from the second and third groups, so reading stopped at no group boundary.
  EXPECT_EQ(2, body.GetFace(1).a);
  EXPECT_EQ(3, body.GetFace(1).c);
  EXPECT_EQ(4, body.GetFace(2).b);
}

TEST(MeshBuild, AMeshOfTwoThousandVertices) {
  std::vector<f32> positions;
  std::vector<SceneCollisionFace> faces;
  for (int i = 0; i < 1000; ++i) {
    positions.insert(positions.end(), {static_cast<f32>(i) * 10 - 10, -1, -1, static_cast<f32>(i) * 10 - 10, 1, 10});
    if (i > 0) {
      // Each step along x adds two vertices, one low and one high, and two faces joining them to
      // the previous pair.
      const u16 a = static_cast<u16>(2 * i - 2), b = static_cast<u16>(2 * i - 1), c = static_cast<u16>(2 * i),
                d = static_cast<u16>(2 * i + 1);
      faces.push_back({a, b, c});
      faces.push_back({c, b, d});
    }
  }
  auto scene = CollisionScene(positions, faces);
  RMesh* mesh = PhysicsMesh(*scene);
  ASSERT_NE(nullptr, mesh);
  MassMesh body;
  ASSERT_EQ(1, body.BuildMeshFrom(mesh, "collision.r", nullptr));
  // 1000 steps of 2 vertices; the indices pass 255, so they need the full u16.
  ASSERT_EQ(2000, body.GetVertexCount());
  body.SetPosition(V(0, 100, 0));
  body.RefreshShape(1, 0);
  const RPolyColl& last = body.GetTriangle(body.GetTriangleCount() - 1);
  // The last face is {1998, 1997, 1999}. Its C is vertex 1999, (999 × 10 - 10, 1, 10) = (9980, 1,
  // 10), raised by 100 in y.
  EXPECT_FLOAT_EQ(9980.0f, last.C.x);
  EXPECT_FLOAT_EQ(101.0f, last.C.y);
  EXPECT_FLOAT_EQ(10.0f, last.C.z);
}

// Raw bytes that replace the primitive's face stream, along with the stride to use.
struct BadStreamCase {
  const char* name;
  std::vector<u8> stream;
  u8 stride;
};

// Writes each u16 low byte first.
std::vector<u8> FaceBytes(std::initializer_list<u16> groupsAndIndices) {
  std::vector<u8> out;
  for (u16 v : groupsAndIndices) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
  }
  return out;
}

// One face record: three indices, the 0x3000 word, then a 12-byte float normal in host byte order,
// 20 bytes in all, which matches the stride the cases use.
std::vector<u8> Face(u16 a, u16 b, u16 c) {
  std::vector<u8> f = FaceBytes({a, b, c, 0x3000});
  const f32 n[3] = {0, 1, 0};
  const u8* p = reinterpret_cast<const u8*>(n);
  f.insert(f.end(), p, p + 12);
  return f;
}

std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class BadFaceStream : public ::testing::TestWithParam<BadStreamCase> {};

TEST_P(BadFaceStream, RefusedWithTheScenesName) {
  const BadStreamCase& c = GetParam();
  auto scene = CollisionScene({-1, -1, -1, -1, 1, 10, 10, 1, -1}, {{0, 1, 2}});
  RMesh* mesh = PhysicsMesh(*scene);
  ASSERT_NE(nullptr, mesh);
  Primitive& prim = *mesh->GetPhysicsPrimitive();
  ASSERT_TRUE(prim.OwnBlocks());  // loaded, its data lies in the scene's bytes
  std::free(prim.vertices);
  // One byte more than the stream, so the empty case still asks malloc for a non-zero size.
  prim.vertices = static_cast<u8*>(std::malloc(c.stream.size() + 1));
  std::copy(c.stream.begin(), c.stream.end(), prim.vertices);
  // The size is set to the stream alone, so the extra byte is never part of the data.
  prim.vertexBytes = static_cast<u32>(c.stream.size());
  prim.stride = c.stride;
  MassMesh body;
  LogRecorder log;
  // The build fails, keeps no triangles, and logs an error-level line that begins with the scene
  // name passed in.
  EXPECT_EQ(0, body.BuildMeshFrom(mesh, "bad.r", nullptr));
  EXPECT_EQ(0, body.GetTriangleCount());
  EXPECT_TRUE(log.Contains("bad.r: collision mesh", 'E'));
}

// Cases: index 3 with three vertices, index 9 in a later group, a group count of 3 with one face,
// no closing {0, 0}, no bytes, only the closing word, and a stride of 12 for 20-byte faces.
INSTANTIATE_TEST_SUITE_P(
    Streams, BadFaceStream,
    ::testing::Values(
        BadStreamCase{"index_past_the_vertices", Cat({FaceBytes({1, 0}), Face(0, 1, 3), FaceBytes({0, 0})}), 20},
        BadStreamCase{"second_group_bad_index",
                      Cat({FaceBytes({1, 0}), Face(0, 1, 2), FaceBytes({1, 0}), Face(0, 9, 2), FaceBytes({0, 0})}),
                      20},
        BadStreamCase{"group_past_the_data", Cat({FaceBytes({3, 0}), Face(0, 1, 2), FaceBytes({0, 0})}), 20},
        BadStreamCase{"no_end", Cat({FaceBytes({1, 0}), Face(0, 1, 2)}), 20},
        BadStreamCase{"empty", {}, 20},
        BadStreamCase{"no_faces", FaceBytes({0, 0}), 20},
        BadStreamCase{"stride_too_small", Cat({FaceBytes({1, 0}), Face(0, 1, 2), FaceBytes({0, 0})}), 12}),
    [](const ::testing::TestParamInfo<BadStreamCase>& i) { return std::string(i.param.name); });

TEST(MeshBuild, MeshesThatDoNotStraddleZeroAreRefused) {
  // Every vertex above y = 0 and x >= 0: axisNeg.x stays 0.
  auto scene = CollisionScene({0, 1, 0, 0, 1, 10, 10, 1, 0}, {{0, 1, 2}});
  MassMesh body;
  // A failed build leaves the triangle count at 0.
  EXPECT_EQ(0, body.BuildMeshFrom(PhysicsMesh(*scene), "collision.r", nullptr));
  EXPECT_EQ(0, body.GetTriangleCount());
}

TEST(MeshBuild, TwoMeshBodiesNeverCollideButABoxMeetsAMesh) {
  // Vertices 4 and 5 are used by no face; they give the mesh a y extent on both sides of zero.
  auto scene = CollisionScene({-100, 0, -100, -100, 0, 100, 100, 0, 100, 100, 0, -100, 0, -50, 0, 0, 1, 0},
                              {{0, 1, 2}, {0, 2, 3}});
  MassMesh a, b;
  ASSERT_EQ(1, a.BuildMeshFrom(PhysicsMesh(*scene), "collision.r", nullptr));
  ASSERT_EQ(1, b.BuildMeshFrom(PhysicsMesh(*scene), "collision.r", nullptr));
  b.SetPosition(V(0, 5, 0));
  b.RefreshShape(1, 0);
  // b sits 5 above a and overlaps it, yet two mesh bodies report no contact.
  EXPECT_EQ(0, a.Collide(&b));
  auto box = Box(V(-20, -20, -20), V(20, 20, 20), V(0, 15, 0));
  // The box bottom is at 15 - 20 = -5 against the square at y 0, so the depth is 5 and the normal
  // points up.
  ASSERT_EQ(1, box->Collide(&a));
  EXPECT_NEAR(5.0f, box->GetBodyContact().depth, 1e-3f);
  EXPECT_FLOAT_EQ(1.0f, box->GetBodyContact().normal.y);
}

}  // namespace

namespace {

TEST(GatheredContacts, TwoAtMostFromTheCollisionList) {
  std::vector<RPolyColl> floors(4, Floor(0.0f));
  // The collision list is shared static state, so it is cleared before use and again afterwards.
  CollisionList::Clear();
  for (const RPolyColl& f : floors) CollisionList::Add(&f);
  auto s = Sphere(100.0f, V(0, 60, 0));
  ASSERT_EQ(1, s->CollideGathered());
  // Four floors are gathered, but only two contacts are recorded.
  EXPECT_EQ(2, s->GetContactCount());
  CollisionList::Clear();
  EXPECT_EQ(0, s->CollideGathered());
}

TEST(PlaceOnGround, LowestExtentOnTheGroundUnderThePoint) {
  RTerrain terrain;
  ASSERT_EQ(1, terrain.Load(("host:" + std::string(DVK_FIXTURE_DIR) + "/terrain/ramp.rt").c_str(), 0, 0, 0));
  // The current terrain is global, so it is saved here and restored at the end.
  RTerrain* saved = GetCurrentTerrain();
  SetCurrentTerrain(&terrain);
  auto box = Box(V(-20, -10, -20), V(20, 30, 20), V(0, 0, 0));
  box->SetVelocity(V(5, 5, 5));
  const RVector p = V(1536, 300, 512);  // over the ramp (height 256 there)
  // The box's lowest extent is -10, so it should rest with its centre 10 above the ground below
  // the point.
  box->PlaceOnGround(&p, nullptr);
  ASSERT_NE(nullptr, box->GetGroundTriangle());
  const RVector& n = box->GetGroundTriangle()->normal;
  // The centre sits 10 (the bottom extent) above the ramp's plane, up along its normal.
  const f32 above = (box->GetPosition().x - 1024) * n.x + box->GetPosition().y * n.y;
  EXPECT_NEAR(10.0f, above, 1e-3f);
  // m[4] is the y entry of the rotation's second row; matching n.y shows the body's up is set
  // along the ground normal.
  EXPECT_NEAR(n.y, box->GetRotation().m[4], 1e-6f);
  // Only the x part of the velocity is checked; placing the box zeroes it.
  EXPECT_FLOAT_EQ(0.0f, box->GetVelocity().x);
  SetCurrentTerrain(saved);
}

}  // namespace

// A small level made by our tools, stepped for ten seconds: a ramp and a
// floor by terrainc, body templates by rdbc, a collision mesh by scenec.
// The mesh body is attached through its actor, the other bodies are added
// as loaded (dynamic).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Hash.h"
#include "engine/physics/PhysicsMath.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "tests/physics/PhysicsTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

using namespace phytest;

namespace {

const f32 kBallRadius = 64.0f;
const f32 kCrateHalf = 64.0f;
const f32 kBlockTop = 200.0f;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// "Coord Idx" holds a blank: the store text names it by its hash.
std::string CoordKey() {
  char name[16];
  std::snprintf(name, sizeof name, "#%08x", Hash::Compute("Coord Idx"));
  return name;
}

// Compiles a template's store with rdbc into dir/name.bin.
void Template(const TempDir& tmp, const std::string& name, const std::string& keys) {
  const std::string src = tmp.path + "/" + name + ".txt";
  WriteText(src, "[MassCenter_0]\n" + keys);
  const ToolRun r = RunTool("rdbc -o " + tmp.path + "/" + name + ".bin " + src);
  ASSERT_EQ(0, r.code) << r.out;
}

// A block 300 x 200 x 300 standing on its origin, as a collision mesh.
const char kBlockScene[] =
    "collision name collision_block\n"
    "cv -150 0 -150\ncv -150 0 150\ncv 150 0 150\ncv 150 0 -150\n"
    "cv -150 200 -150\ncv -150 200 150\ncv 150 200 150\ncv 150 200 -150\n"
    // top (normal up), then the four sides (normals out)
    "cf 4 5 6\ncf 4 6 7\n"
    "cf 0 4 7\ncf 0 7 3\n"
    "cf 3 7 6\ncf 3 6 2\n"
    "cf 2 6 5\ncf 2 5 1\n"
    "cf 1 5 4\ncf 1 4 0\n";

const char kCoefficients[] =
    "2 Mass = 100\n2 kSpring = 10\n2 kDamping = 10\n2 uKinetic = 0.5\n2 kElastic = 0\n";

// The level's terrain as a triangle list: a floor of 256-unit squares over
// x -1024..2048, z 0..2048 at height 0 (ground class 1), and a ramp over
// x 1024..2048, z 0..1024 rising 1 in 2 along +x (ground class 2), both
// faced up. The floor leaves out the ramp's foot print.
std::string LevelTerrain() {
  std::string out;
  char line[256];
  auto quad = [&](f32 x0, f32 z0, f32 s, f32 y0, f32 y1, u32 material) {
    // (x0, z0) (x0, z0 + s) (x0 + s, z0): normal up; heights y0 at x0, y1 at x0 + s.
    std::snprintf(line, sizeof line, "%g %g %g  %g %g %g  %g %g %g  0xFF00FF00 %u\n", x0, y0, z0, x0, y0, z0 + s,
                  x0 + s, y1, z0, material);
    out += line;
    std::snprintf(line, sizeof line, "%g %g %g  %g %g %g  %g %g %g  0xFF00FF00 %u\n", x0 + s, y1, z0, x0, y0, z0 + s,
                  x0 + s, y1, z0 + s, material);
    out += line;
  };
  for (f32 x = -1024; x < 2048; x += 256)
    for (f32 z = 0; z < 2048; z += 256)
      if (!(x >= 1024 && z < 1024)) quad(x, z, 256, 0, 0, 0x11);
  for (f32 x = 1024; x < 2048; x += 128)
    for (f32 z = 0; z < 1024; z += 128) quad(x, z, 128, (x - 1024) * 0.5f, (x + 128 - 1024) * 0.5f, 0x21);
  return out;
}

class PhysicsScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    Template(tmp, "ball", std::string("8 Primitive = 3\n2 ray = 64\n") + kCoefficients);
    Template(tmp, "crate", std::string("8 Primitive = 2\n29 axisNeg = -64 -64 -64\n29 axisPos = 64 64 64\n") +
                               kCoefficients);
    Template(tmp, "drum", std::string("8 Primitive = 4\n2 ray = 40\n2 semiHeight = 60\n") + kCoefficients);
    Template(tmp, "block", "8 Primitive = 5\n8 " + CoordKey() + " = 0\n");
    Template(tmp, "bonus", "8 Primitive = 3\n2 ray = 80\n");
    WriteText(tmp.path + "/block.txt", kBlockScene);
    const ToolRun r = RunTool("scenec -o " + tmp.path + "/block.r " + tmp.path + "/block.txt");
    ASSERT_EQ(0, r.code) << r.out;
    WriteText(tmp.path + "/level.txt", LevelTerrain());
    const ToolRun t = RunTool("terrainc --shift 9 -o " + tmp.path + "/level.rt " + tmp.path + "/level.txt");
    ASSERT_EQ(0, t.code) << t.out;
    root.emplace(tmp.path);
    ASSERT_EQ(1, terrain.Load("level.rt", 0, 0, 0));
    savedTerrain = GetCurrentTerrain();
    SetCurrentTerrain(&terrain);
    world.Init(64, 0);
    world.SetTerrain(&terrain);
    // One g, pulling along the world's down direction (not into the ground).
    world.SetGravity(kEarthGravity);
    world.SetGravityMode(0x20);
  }
  void TearDown() override { SetCurrentTerrain(savedTerrain); }

  // The body of a template, fitted, placed and listed as dynamic.
  MassCenter* AddLoaded(const char* name, const RVector& at, RPivot* owner = nullptr) {
    RDb db;
    EXPECT_TRUE(db.Load(name));
    MassCenter* body = MassCenter::Load(db, "MassCenter_0", name);
    EXPECT_NE(nullptr, body);
    if (!body) return nullptr;
    bodies.emplace_back(body);
    EXPECT_EQ(1, body->FitScale(nullptr));
    body->SetPosition(at);
    body->ClearMotion();
    body->SetFlags(MC_ACTIVE | MC_DYNAMIC | (owner ? MC_LINKED : 0u));
    body->SetOwner(owner);
    EXPECT_EQ(1, world.Add(body));
    return body;
  }

  TempDir tmp;
  std::optional<DataRootScope> root;
  RTerrain terrain;
  RTerrain* savedTerrain = nullptr;
  scenetest::CurrentPool pool;
  PhysicsWorld world;
  std::vector<std::unique_ptr<MassCenter>> bodies;
};

TEST_F(PhysicsScenario, TenSecondsOfALevel) {
  using namespace physmath;
  // The ball starts on the ramp (rising 1 in 2 along +x from x = 1024).
  const f32 rampY = (1800.0f - 1024.0f) * 0.5f;
  MassCenter* ball = AddLoaded("ball", V(1800, rampY + kBallRadius * 1.2f, 512));
  Actor crateActor(&pool.pool);
  MassCenter* crate = AddLoaded("crate", V(384, kCrateHalf + 20, 384), &crateActor.GetTransform());
  MassCenter* drum = AddLoaded("drum", V(300, 300, 1748));
  // The block stands at (600, 0, 1400) and is attached through its actor.
  Actor blockActor(&pool.pool);
  blockActor.Init(nullptr, GetSceneList().Get(Hash("block")), 0);
  ASSERT_NE(nullptr, blockActor.GetScene());
  blockActor.GetTransform().SetPosition(600, 0, 1400);
  {
    RDb db;
    ASSERT_TRUE(db.Load("block"));
    blockActor.AddMassCenter(MassCenter::Load(db, "MassCenter_0", "block"));
  }
  ASSERT_EQ(1, blockActor.AttachMassCenters(true));
  MassCenter* block = blockActor.GetMassCenter(0);
  ASSERT_EQ(MC_TYPE_MESH, block->GetType());
  EXPECT_FALSE(block->TestFlag(MC_DYNAMIC));
  MassCenter* onBlock = AddLoaded("crate", V(600, kBlockTop + kCrateHalf + 40, 1400));
  // A bonus trigger over the crate's resting place, following its actor.
  Actor bonusActor(&pool.pool);
  bonusActor.GetTransform().SetPosition(384, 180, 384);
  bonusActor.GetTransform().UpdateWorld();
  MassCenter* bonus = AddLoaded("bonus", V(384, 180, 384), &bonusActor.GetTransform());
  bonus->SetFlags((bonus->GetFlags() & ~static_cast<u32>(MC_DYNAMIC)) | 0x90001);

  RVector crateAt500 = Zero();
  for (int frame = 0; frame < 600; ++frame) {
    world.Update(1.0f / 60.0f);
    if (frame == 499) crateAt500 = crate->GetPosition();
    if (std::getenv("DVK_PHYSICS_TRACE"))
      std::printf("%3d ball %8.2f %8.2f %8.2f v %8.2f | crate %7.2f %7.2f %7.2f r %5.3f %d | top %7.2f %7.2f %7.2f | drum %7.2f\n",
                  frame, ball->GetPosition().x, ball->GetPosition().y, ball->GetPosition().z,
                  Len(ball->GetVelocity()), crate->GetPosition().x, crate->GetPosition().y, crate->GetPosition().z, crate->GetRotation().m[4], crate->GetContactCount(),
                  onBlock->GetPosition().x, onBlock->GetPosition().y, onBlock->GetPosition().z,
                  drum->GetPosition().y);
  }
  // The ball rolled off the ramp and rests on the floor.
  EXPECT_LT(ball->GetPosition().x, 1024.0f);
  EXPECT_NEAR(kBallRadius, ball->GetPosition().y, 1.0f);
  EXPECT_LT(Len(ball->GetVelocity()), 71.111115f);
  // The crate settled on the floor and stays.
  // (Each substep's fall is taken back by the contact: the height jitters
  // by about a unit; the place does not move.)
  EXPECT_NEAR(kCrateHalf, crate->GetPosition().y, 2.0f);
  const RVector creep = crate->GetPosition() - crateAt500;
  EXPECT_LT(std::hypot(creep.x, creep.z), 0.5f);
  EXPECT_GT(crate->GetRotation().m[4], 0.999f);
  EXPECT_NEAR(crate->GetPosition().x, crateActor.GetTransform().world.t[0], 1e-3f);
  // The crate dropped on the block rests on its top.
  EXPECT_NEAR(kBlockTop + kCrateHalf, onBlock->GetPosition().y, 4.0f);
  EXPECT_NEAR(600.0f, onBlock->GetPosition().x, 20.0f);
  // The trigger reports the crate's actor and pushed nobody.
  EXPECT_EQ(&crateActor, Actor::GetHitActor(bonus));
  EXPECT_FLOAT_EQ(384.0f, bonus->GetPosition().x);
  EXPECT_TRUE(IsFinite(drum->GetPosition()));

  // A camera sphere inside the ramp is pushed out of it.
  RMatrix m;
  m.Identity();
  const f32 x = 1500.0f, surface = (x - 1024.0f) * 0.5f;
  m.t[0] = x;
  m.t[1] = surface - 10.0f;
  m.t[2] = 512.0f;
  ASSERT_EQ(1, MassCenter::ResolveSphere(V(x, surface + 100.0f, 512.0f), m, 40.0f));
  const RVector n = Normalized(V(-512, 1024, 0));
  const f32 clearance = Dot(n, V(m.t[0], m.t[1], m.t[2]) - V(1024, 0, 0));
  EXPECT_NEAR(40.0f, clearance, 0.5f);
  // Far above every triangle nothing moves.
  m.t[1] = 5000.0f;
  EXPECT_EQ(0, MassCenter::ResolveSphere(V(x, 5100.0f, 512.0f), m, 40.0f));
  EXPECT_FLOAT_EQ(5000.0f, m.t[1]);
  for (auto& b : bodies) b->SetOwner(nullptr);
}

}  // namespace

namespace {

TEST_F(PhysicsScenario, AttachmentBindsListsAndDropsBodiesOutsideTheScene) {
  Actor actor(&pool.pool);
  actor.Init(nullptr, GetSceneList().Get(Hash("block")), 0);
  ASSERT_NE(nullptr, actor.GetScene());
  actor.GetTransform().SetPosition(100, 0, 100);
  const f32 scale[3] = {2, 2, 2};
  actor.GetTransform().SetScaleV(scale);
  RDb db;
  ASSERT_TRUE(db.Load("block"));
  RDb ballDb;
  ASSERT_TRUE(ballDb.Load("ball"));
  actor.AddMassCenter(MassCenter::Load(db, "MassCenter_0", "block"));
  MassCenter* stray = MassCenter::Load(ballDb, "MassCenter_0", "ball");
  stray->SetCoordIndex(9);  // the scene has one node
  actor.AddMassCenter(stray);
  ASSERT_EQ(2, actor.GetMassCenterCount());
  EXPECT_EQ(1, actor.AttachMassCenters(false));
  ASSERT_EQ(1, actor.GetMassCenterCount());
  MassCenter* block = actor.GetMassCenter(0);
  EXPECT_TRUE(world.Contains(block));
  EXPECT_EQ(&actor.GetTransform(), block->GetOwner());
  EXPECT_FALSE(block->TestFlag(MC_ACTIVE));
  // Scaled by the actor: the block's top at 400.
  EXPECT_FLOAT_EQ(400.0f, block->GetAxisPos().y);
  EXPECT_FLOAT_EQ(100.0f, block->GetPosition().x);
  EXPECT_EQ(block, actor.FindMassCenter(0));
  // A second attachment finds the first body listed and does nothing.
  EXPECT_EQ(0, actor.AttachMassCenters(true));
  // An actor without a scene has no node for the body: it goes.
  Actor bare(&pool.pool);
  bare.AddMassCenter(MassCenter::Load(db, "MassCenter_0", "block"));
  EXPECT_EQ(0, bare.AttachMassCenters(true));
  EXPECT_EQ(0, bare.GetMassCenterCount());
}

}  // namespace

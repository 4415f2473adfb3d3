// Vehicle actors without a display: the model split into parts by the part
// table, levels of detail, the lights colour, paint and alloy copies, pose
// and the class's place in the actor tables. Models come from scenec
// (build/fixtures/vehicles, made from tests/data/vehicles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/core/RDb.h"
#include "engine/core/RMatrix.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"
#include "engine/render/RMesh.h"
#include "engine/render/RImage.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Vehicle.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

// Materials of the fixture model (see tests/data/vehicles/make_vehicles.py).
enum : u8 { kBodyPaint = 0, kBodyFar = 1, kTyre = 2, kExtras = 3, kAlloy = 4, kLights = 5 };

u32 FloatsToColour(const f32 c[4]) {
  u32 out = 0;
  for (int i = 0; i < 4; ++i) out |= static_cast<u32>(std::lround(c[i] * 255.0f)) << (8 * i);
  return out;
}

// The first vertex position of a mesh's first primitive.
void FirstVertex(const RMesh* mesh, f32 out[3]) {
  bool done = false;
  mesh->primitives[0].ForEachVertex([&](const u8* v) {
    if (done) return;
    std::memcpy(out, v + mesh->primitives[0].stride - 12, 12);
    done = true;
  });
}

class VehicleTest : public ::testing::Test {
 protected:
  std::unique_ptr<Vehicle> Make() { return std::unique_ptr<Vehicle>(new Vehicle(nullptr, nullptr)); }
  std::unique_ptr<Vehicle> Car(const char* model = "car") {
    std::unique_ptr<Vehicle> v = Make();
    v->Init(true);
    EXPECT_TRUE(v->LoadModel(model)) << model;
    return v;
  }

  DataRootScope root{DataRootScope::Fixture("vehicles")};
};

TEST_F(VehicleTest, LevelOfDetailFromProjectedSize) {
  const struct {
    u32 size;
    s32 level;
  } cases[] = {{0, 4},  {3, 4},  {10, 4}, {11, 3}, {18, 3},  {19, 2},
               {25, 2}, {26, 1}, {35, 1}, {36, 0}, {480, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) EXPECT_EQ(Vehicle::LodFromScreenSize(c.size), c.level) << c.size;
}

TEST_F(VehicleTest, WholeModelSplitsIntoPartsByTheStandardTable) {
  std::unique_ptr<Vehicle> v = Car();
  RScene* scene = v->GetScene();
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->meshCount, 54);
  const s8* table = Vehicle::GetPartTable();
  s32 first = 0;
  for (s32 i = 0; i < VEHICLE_PART_COUNT; ++i) {
    const VehiclePart& p = v->GetModelPart(i);
    EXPECT_EQ(p.lodCount, i < 9 ? 5 : 1) << i;
    EXPECT_EQ(p.lodCount, table[i]) << i;
    EXPECT_EQ(p.meshes, scene->meshes + first) << i;
    for (s32 l = 0; l < p.lodCount; ++l) EXPECT_EQ(p.GetMesh(l), scene->meshes + first + l) << i << " " << l;
    EXPECT_EQ(p.GetMesh(p.lodCount), nullptr) << i;
    EXPECT_EQ(p.GetMesh(-1), nullptr) << i;
    first += p.lodCount;
  }
  EXPECT_EQ(static_cast<u8>(table[VEHICLE_PART_COUNT]), VEHICLE_LIST_END);
  // Parts sit where their nodes put them.
  const VehiclePart& wheel = v->GetModelPart(VEHICLE_PART_WHEEL_FL);
  EXPECT_FLOAT_EQ(wheel.position[0], -256.0f);
  EXPECT_FLOAT_EQ(wheel.position[1], -96.0f);
  EXPECT_FLOAT_EQ(wheel.position[2], 320.0f);
  EXPECT_FLOAT_EQ(wheel.scale[1], 1.0f);
  // Half the largest size of the body box (1024 long).
  EXPECT_FLOAT_EQ(v->GetMaxRay(), 512.0f);
  EXPECT_FLOAT_EQ(Vehicle::HalfExtent(wheel.GetMesh(0), 1), 96.0f);
  // Vehicle materials are lit by the fixed light and lose the dropped bits.
  for (u16 i = 0; i < scene->materialCount; ++i) {
    EXPECT_TRUE(scene->materials[i].flags & MATERIAL_LIGHT7_ONLY) << i;
    EXPECT_EQ(scene->materials[i].flags & 0x890u, 0u) << i;
  }
}

TEST_F(VehicleTest, TooFewMeshesLeaveTheLaterPartsEmpty) {
  std::unique_ptr<Vehicle> v = Car("short");  // 12 meshes: body, front left wheel, 2 more
  ASSERT_NE(v->GetScene(), nullptr);
  EXPECT_EQ(v->GetModelPart(VEHICLE_PART_BODY).lodCount, 5);
  EXPECT_EQ(v->GetModelPart(VEHICLE_PART_WHEEL_FL).lodCount, 5);
  for (s32 i = VEHICLE_PART_WHEEL_FR; i < VEHICLE_PART_COUNT; ++i) {
    EXPECT_EQ(v->GetModelPart(i).lodCount, 0) << i;
    EXPECT_EQ(v->GetModelPart(i).meshes, nullptr) << i;
    EXPECT_EQ(v->GetModelPart(i).GetMesh(0), nullptr) << i;
  }
  // Painting and lights on the missing parts do nothing.
  VehiclePaint paint;
  static const u8 kList[] = {kBodyPaint, VEHICLE_LIST_END};
  for (VehiclePaintSlot& s : paint.slots) s.materials = kList;
  paint.slots[5].texture = "alloy";
  v->ApplyPaint(&paint);
  v->DrawLights(0, 0.0f);
  EXPECT_EQ(v->GetAlloyScene(0), nullptr);
}

TEST_F(VehicleTest, MissingSceneIsLoggedAndNothingIsDrawn) {
  std::unique_ptr<Vehicle> v = Car();
  LogRecorder log;
  EXPECT_FALSE(v->LoadModel("nosuchcar"));
  EXPECT_TRUE(log.Contains("Error finding resource 'nosuchcar'", 'E'));
  for (s32 i = 0; i < VEHICLE_PART_COUNT; ++i) EXPECT_EQ(v->GetModelPart(i).GetMesh(0), nullptr) << i;
  // No body mesh: nothing drawn (the display tests check the matrix).
  EXPECT_EQ(v->DrawModel(0.0f, 0.0f, 0, true), 0);
  EXPECT_EQ(v->DrawModel(0.0f, 0.0f, -1, false), 0);
}

TEST_F(VehicleTest, LightsDimFromFullColourToBlack) {
  std::unique_ptr<Vehicle> v = Car();
  const u32 lights = 0xFF4080FFu;  // red 0xFF, green 0x80, blue 0x40
  v->SetLightsColor(lights);
  RMaterial* m = v->GetModelPart(VEHICLE_PART_LIGHTS).GetMesh(0)->primitives[0].material;
  ASSERT_NE(m, nullptr);
  const struct {
    f32 dim;
    u32 k;  // the scale of red, green and blue, in 256ths
  } cases[] = {{0.0f, 255}, {-50.0f, 255}, {512.0f, 127}, {1024.0f, 0}, {4000.0f, 0}, {NAN, 0}};
  for (const auto& c : cases) {
    v->DrawLights(0, c.dim);
    const u32 r = 0xFF * c.k >> 8, g = 0x80 * c.k >> 8, b = 0x40 * c.k >> 8;
    const u32 expected = 0xFF000000u | b << 16 | g << 8 | r;
    EXPECT_EQ(FloatsToColour(m->diffuse), expected) << c.dim;
    EXPECT_EQ(FloatsToColour(m->emission), expected) << c.dim;
  }
  // Level 4 leaves the lights alone.
  v->DrawLights(4, 0.0f);
  EXPECT_EQ(FloatsToColour(m->diffuse), 0xFF000000u);
}

TEST_F(VehicleTest, AlloysAreFreshCopiesReplacedWholeAndNamedPerVehicle) {
  std::unique_ptr<Vehicle> a = Car();
  std::unique_ptr<Vehicle> b = Car();
  // Ids one apart (a player and its ghost) named colliding copies before.
  a->SetId(7);
  b->SetId(8);
  RMaterial* frontMaterial = a->GetModelPart(VEHICLE_PART_ALLOY_FL).GetMesh(0)->primitives[0].material;
  static const u8 kList[] = {kAlloy, VEHICLE_LIST_END};
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(a->SetAlloys("alloy", kList)) << round;
    ASSERT_TRUE(b->SetAlloys("alloy", kList)) << round;
  }
  std::set<std::string> names;
  for (Vehicle* v : {a.get(), b.get()})
    for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) {
      RScene* copy = v->GetAlloyScene(i);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(std::string(copy->name.GetName()), v->GetAlloyName(i));
      EXPECT_EQ(std::string(copy->name.GetName()).rfind("#alloy_", 0), 0u);
      names.insert(copy->name.GetName());
      // The part shows the copy, drawn with the model's own alloy material.
      const VehiclePart& part = v->GetModelPart(VEHICLE_PART_ALLOY_FL + i);
      EXPECT_EQ(part.meshes, copy->meshes) << i;
      EXPECT_EQ(part.GetMesh(0), copy->meshes) << i;
      if (v == a.get()) {
        EXPECT_EQ(copy->meshes[0].primitives[0].material, frontMaterial) << i;
      }
    }
  EXPECT_EQ(names.size(), 8u);
  // The copies are private: the scene list holds none of them.
  for (const std::string& n : names) EXPECT_EQ(FindScene(Hash(n.c_str())), nullptr) << n;
  // Left alloys are turned half about Y: the rim box's corner mirrors.
  f32 left[3], right[3];
  FirstVertex(a->GetModelPart(VEHICLE_PART_ALLOY_FL).meshes, left);
  FirstVertex(a->GetModelPart(VEHICLE_PART_ALLOY_FR).meshes, right);
  EXPECT_NEAR(left[0], -right[0], 1e-3f);
  EXPECT_NEAR(left[1], right[1], 1e-3f);
  EXPECT_NEAR(left[2], -right[2], 1e-3f);
  // One vehicle going leaves the other's copies whole (ASan sees any misuse).
  a.reset();
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) {
    const RMesh* m = b->GetModelPart(VEHICLE_PART_ALLOY_FL + i).GetMesh(0);
    ASSERT_NE(m, nullptr);
    EXPECT_GT(m->primitives[0].GetVertexCount(), 0u);
  }
}

TEST_F(VehicleTest, MissingAlloyModelKeepsTheCurrentAlloys) {
  std::unique_ptr<Vehicle> v = Car();
  static const u8 kList[] = {kAlloy, VEHICLE_LIST_END};
  ASSERT_TRUE(v->SetAlloys("alloy", kList));
  RMesh* before[VEHICLE_ALLOY_COUNT];
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) before[i] = v->GetModelPart(VEHICLE_PART_ALLOY_FL + i).meshes;
  LogRecorder log;
  AssertRecorder asserts;
  EXPECT_FALSE(v->SetAlloys("nosuchalloy", kList));
  EXPECT_TRUE(log.Contains("alloys kept", 'W'));
  EXPECT_TRUE(asserts.empty());
  for (s32 i = 0; i < VEHICLE_ALLOY_COUNT; ++i) {
    EXPECT_EQ(v->GetModelPart(VEHICLE_PART_ALLOY_FL + i).meshes, before[i]) << i;
    EXPECT_EQ(v->GetAlloyScene(i)->meshes, before[i]) << i;
  }
  // A vehicle without an alloy part changes nothing either.
  std::unique_ptr<Vehicle> bare = Car("short");
  EXPECT_FALSE(bare->SetAlloys("alloy", kList));
  EXPECT_EQ(bare->GetAlloyScene(0), nullptr);
}

TEST_F(VehicleTest, PaintSetsColoursLightsAndAlloysAndResetClearsThem) {
  std::unique_ptr<Vehicle> v = Car();
  RScene* scene = v->GetScene();
  static const u8 kPaintList[] = {kBodyPaint, kBodyFar, VEHICLE_LIST_END};
  static const u8 kLightsList[] = {kLights, VEHICLE_LIST_END};
  static const u8 kAlloyList[] = {kAlloy, VEHICLE_LIST_END};
  static const u8 kNone[] = {VEHICLE_LIST_END};
  VehiclePaint paint;
  for (VehiclePaintSlot& s : paint.slots) s.materials = kNone;
  paint.slots[0] = {kPaintList, Hash(), 0xFF00FF00u};
  paint.slots[4] = {kLightsList, Hash(), 0xFF00FFFFu};
  paint.slots[5] = {kAlloyList, Hash("alloy"), 0xFF808080u};
  v->ApplyPaint(&paint);
  for (u8 m : {kBodyPaint, kBodyFar}) {
    EXPECT_EQ(FloatsToColour(scene->materials[m].diffuse), 0xFF00FF00u) << int(m);
    EXPECT_EQ(FloatsToColour(scene->materials[m].ambient), 0xFF000000u) << int(m);
  }
  EXPECT_EQ(v->GetLightsColor(), 0xFF00FFFFu);
  EXPECT_EQ(FloatsToColour(scene->materials[kLights].emission), 0xFF00FFFFu);
  EXPECT_EQ(FloatsToColour(scene->materials[kLights].diffuse), 0xFF00FFFFu);
  ASSERT_NE(v->GetAlloyScene(0), nullptr);
  // Unlisted materials keep their colours.
  EXPECT_EQ(FloatsToColour(scene->materials[kTyre].diffuse), 0xFF202020u);

  v->ResetPaint();
  EXPECT_EQ(v->GetLightsColor(), 0xFF000000u);
  EXPECT_EQ(FloatsToColour(scene->materials[kBodyPaint].diffuse), 0xFF000000u);
  EXPECT_EQ(FloatsToColour(scene->materials[kTyre].ambient), 0xFF000000u);

  // The ghost paint: white lights without alpha and every mesh see-through.
  v->ApplyGhostPaint(&paint);
  EXPECT_EQ(v->GetLightsColor(), 0x00FFFFFFu);
  for (u16 i = 0; i < scene->materialCount; ++i) {
    EXPECT_TRUE(scene->materials[i].flags & MATERIAL_ALPHA) << i;
    EXPECT_NEAR(scene->materials[i].GetAlpha(), 30.0f / 255.0f, 0.01f) << i;
  }
  v->ApplyPaint(nullptr);
  v->ApplyGhostPaint(nullptr);
}

TEST_F(VehicleTest, EachVehicleHasItsOwnCopyOfTheModel) {
  // A ghost made first and painted see-through must not hand its materials
  // to the player's car made after it.
  std::unique_ptr<Vehicle> ghost = Car();
  static const u8 kNone[] = {VEHICLE_LIST_END};
  VehiclePaint paint;
  for (VehiclePaintSlot& s : paint.slots) s.materials = kNone;
  ghost->ApplyGhostPaint(&paint);
  std::unique_ptr<Vehicle> player = Car();
  RScene* mine = player->GetScene();
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, ghost->GetScene());
  for (u16 i = 0; i < mine->materialCount; ++i) {
    EXPECT_FALSE(mine->materials[i].flags & MATERIAL_ALPHA) << i;
    EXPECT_FLOAT_EQ(mine->materials[i].GetAlpha(), 1.0f) << i;
  }
  // Neither copy is in the scene list, and each goes with its vehicle.
  EXPECT_FALSE(GetSceneList().Contains(mine));
  EXPECT_FALSE(GetSceneList().Contains(ghost->GetScene()));
  ghost.reset();
  EXPECT_EQ(player->GetModelPart(VEHICLE_PART_BODY).GetMesh(0), mine->meshes);
}

TEST_F(VehicleTest, AmbientReflectionComesFromTheLevelFolder) {
  LogRecorder log;
  std::unique_ptr<Vehicle> v = Car();
  RScene* scene = v->GetScene();
  RMaterial& extras = scene->materials[kExtras];
  auto width = [&]() -> s32 {
    RTexture* t = extras.maps[MATERIAL_MAP_SPHERE];
    return t && t->GetImage() ? t->GetImage()->width : -1;
  };
  ASSERT_EQ(width(), 4);  // the model's own map, read from "/vehicles"
  EXPECT_FALSE(log.Contains("", 'E'));
  v->SetAmbientReflect("nolevel");  // no picture there: nothing changes
  EXPECT_EQ(width(), 4);
  v->SetAmbientReflect("track");
  EXPECT_EQ(width(), 8);
  EXPECT_STREQ(extras.maps[MATERIAL_MAP_SPHERE]->GetImage()->name.GetName(), "ambient_reflect");
  for (u8 m : {kBodyPaint, kTyre, kLights}) EXPECT_EQ(scene->materials[m].maps[MATERIAL_MAP_SPHERE], nullptr);
  v->SetAmbientReflect(Hash());
  EXPECT_EQ(extras.maps[MATERIAL_MAP_SPHERE], nullptr);
  // Without a scene there is nothing to do.
  std::unique_ptr<Vehicle> bare = Make();
  bare->SetAmbientReflect("track");
}

TEST_F(VehicleTest, InitGivesAnUnnamedClassTemplateAndClearsTheTerrainUnlessKept) {
  RTerrain* saved = GetCurrentTerrain();
  RTerrain terrain;
  for (bool keep : {true, false}) {
    SetCurrentTerrain(&terrain);
    std::unique_ptr<Vehicle> v = Make();
    v->SetLightsColor(0x12345678u);
    MassCenter body;
    v->SetBody(&body);
    v->Init(keep);
    EXPECT_EQ(GetCurrentTerrain(), keep ? &terrain : nullptr);
    ASSERT_NE(v->GetTemplate(), nullptr);
    EXPECT_NE(dynamic_cast<NodeVehicle*>(v->GetTemplate()), nullptr);
    EXPECT_FALSE(v->GetTemplate()->HasName());
    EXPECT_EQ(v->GetClassId(), static_cast<u32>(CLASS_VEHICLE));
    EXPECT_EQ(v->GetLightsColor(), 0xFF000000u);
    EXPECT_EQ(v->GetBody(), nullptr);
    EXPECT_EQ(v->GetId(), 0u);
    v->Init(true);  // a second Init gives back the first template
  }
  SetCurrentTerrain(saved);
}

TEST_F(VehicleTest, PoseMovesTheNodeAndTurnsTheBody) {
  std::unique_ptr<Vehicle> v = Make();
  MassCenter body;
  v->SetBody(&body);
  RQuat q;
  q.Set(0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f));  // 0.6 rad about Y
  RVector p;
  p.Set(100.0f, 20.0f, -300.0f);
  v->SetPose(p, q);
  const RPivot& node = v->GetTransform();
  EXPECT_FLOAT_EQ(node.world.t[0], 100.0f);
  EXPECT_FLOAT_EQ(node.world.t[2], -300.0f);
  EXPECT_FLOAT_EQ(v->GetPrevPos()[1], 20.0f);
  Rotmatrix expected;
  q.ToRotmatrix(expected);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(body.GetRotation().m[i], expected.m[i], 1e-5f) << i;
    EXPECT_NEAR(node.world.m[i], expected.m[i], 1e-5f) << i;
  }
  v->SetBody(nullptr);
}

TEST_F(VehicleTest, LevelVehiclesComeFromTheClassTable) {
  RDb store;
  ASSERT_TRUE(scenetest::LoadStore(store, "[car]\nfloat offsetZ = 1.5\n"));
  std::unique_ptr<NodeEvent> t(NodeEvent::Create(CLASS_VEHICLE));
  NodeVehicle* nv = dynamic_cast<NodeVehicle*>(t.get());
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(nv->eventID, CLASS_VEHICLE);
  EXPECT_EQ(nv->offsetZ, 0.0f);
  nv->ReadClass(store, "car");
  EXPECT_FLOAT_EQ(nv->offsetZ, 1.5f);

  scenetest::CurrentPool cp;
  Actor* a = cp.pool.CreateActorFromTemplate("", CLASS_VEHICLE);
  ASSERT_NE(a, nullptr);
  Vehicle* v = dynamic_cast<Vehicle*>(a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetClassId(), static_cast<u32>(CLASS_VEHICLE));
  // A level vehicle has no parts until someone loads them: it draws nothing.
  for (s32 i = 0; i < VEHICLE_PART_COUNT; ++i) EXPECT_EQ(v->GetModelPart(i).meshes, nullptr);
  EXPECT_EQ(v->DrawModel(0.0f, 0.0f, -1, true), 0);
  for (f32 s : {v->GetCarState()[0], v->GetCarState()[4]}) EXPECT_EQ(s, 0.0f);
}

}  // namespace

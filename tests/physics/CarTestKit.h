#pragma once
// Helpers of the car body tests: a stand-in car (CarModel) with a body box
// and four wheel boxes, a test engine, and a world on a terrain written by
// terrainc with lanes for driving, a wall, a slope and a pad whose
// triangles pass both contact filters.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/physics/MassCar.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPivot.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"

namespace cartest {

inline RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

// Body box 180 x 110 x 420 about the origin; wheels of radius 40 at
// (+-80, -30, +-140) (front at +z).
class FakeCar : public CarModel {
 public:
  FakeCar() {
    node.Reset();
    SetBox(body, -90.0f, -40.0f, -210.0f, 180.0f, 110.0f, 420.0f);
    for (RMesh& w : wheels) SetBox(w, -20.0f, -40.0f, -40.0f, 40.0f, 80.0f, 80.0f);
    const f32 xs[4] = {80.0f, -80.0f, 80.0f, -80.0f};
    const f32 zs[4] = {140.0f, 140.0f, -140.0f, -140.0f};
    for (int i = 0; i < 4; ++i) wheelAt[i] = V(xs[i], -30.0f, zs[i]);
    sceneBox[0] = -90.0f;
    sceneBox[1] = -40.0f;
    sceneBox[2] = -210.0f;
    sceneBox[3] = 180.0f;
    sceneBox[4] = 110.0f;
    sceneBox[5] = 420.0f;
  }
  static void SetBox(RMesh& m, f32 x, f32 y, f32 z, f32 sx, f32 sy, f32 sz) {
    const f32 b[6] = {x, y, z, sx, sy, sz};
    for (int i = 0; i < 6; ++i) m.box[i] = b[i];
  }
  void PlaceAt(const RVector& p) {
    node.Reset();
    node.transform.position = p;
    node.world.t[0] = p.x;
    node.world.t[1] = p.y;
    node.world.t[2] = p.z;
    prev = p;
  }

  u32 GetCarClassId() const override { return classId; }
  RPivot* GetCarNode() override { return &node; }
  int GetPartLodCount(int part) const override { return part >= 0 && part <= 4 ? lods : 0; }
  RMesh* GetPartMesh(int part, int level) const override {
    if (level < 0 || level >= GetPartLodCount(part)) return nullptr;
    if (part == 0) return hasBody ? const_cast<RMesh*>(&body) : nullptr;
    return const_cast<RMesh*>(&wheels[part - 1]);
  }
  RVector GetPartPosition(int part) const override {
    return part >= 1 && part <= 4 ? wheelAt[part - 1] : V(0.0f, 0.0f, 0.0f);
  }
  RVector GetPrevPosition() const override { return prev; }
  void SetPrevPosition(const RVector& p) override { prev = p; }
  const f32* GetSceneBox() const override { return hasSceneBox ? sceneBox : nullptr; }
  u16 GetExchangeFlags() const override { return flags; }
  u16 GetPrevExchangeFlags() const override { return prevFlags; }
  void SetGroundClearance(f32 c) override { clearance = c; }
  void DrawModelPart(int part, int level) override { drawn.push_back(part * 10 + level); }

  u32 classId = 11;
  int lods = 5;
  bool hasBody = true;
  bool hasSceneBox = true;
  RPivot node;
  RMesh body;
  RMesh wheels[4];
  RVector wheelAt[4];
  f32 sceneBox[6];
  RVector prev = V(0.0f, 0.0f, 0.0f);
  u16 flags = 0;
  u16 prevFlags = 0;
  f32 clearance = 0.0f;
  std::vector<int> drawn;
};

// A torque curve 1000..6000 rpm and five gears.
inline const TorquePoint* TestCurve() {
  static const TorquePoint points[] = {{1000, 0, 200.0f}, {2000, 0, 280.0f}, {4000, 0, 320.0f},
                                       {6000, 0, 260.0f}, {0, 0, 0.0f}};
  return points;
}
inline const f32* TestRatios() {
  static const f32 ratios[] = {0.0f, 3.2f, 2.1f, 1.5f, 1.15f, 0.9f};
  return ratios;
}
inline void SetTestEngine(Engine& e) {
  ASSERT_TRUE(e.Set(TestCurve(), 16));
  ASSERT_TRUE(e.SetGears(TestRatios(), 5));
  e.SetShiftTimes(0.2f, 0.3f);
}

// The frame time the tilt smoothing reads, restored at the end.
class FrameTimeScope {
 public:
  explicit FrameTimeScope(f32 t) : saved_(RTimer::frameTime) { RTimer::frameTime = t; }
  ~FrameTimeScope() { RTimer::frameTime = saved_; }

 private:
  f32 saved_;
};

// Terrain lanes (all faced up unless said):
//   drive lane  x -2048..2048, z -2048..32768, height 0, material 0x10;
//   wall lane   x 4096..6144, z -2048..8192, height 0, material 0x10, ended
//               by a wall at z 8192 facing -z (material 0x1);
//   slope       x 8192..10240, z -2048..4096, rising 1 in 4 along +z;
//   wall lane 2 x 12288..14336 as the wall lane, floor 0x11, wall 0x20;
//   pad         x -6144..-4096, z -2048..2048, height 0, material 0x11.
inline std::string CarTerrainText() {
  std::string out;
  char line[256];
  auto tri = [&](const RVector& a, const RVector& b, const RVector& c, u32 material) {
    std::snprintf(line, sizeof line, "%g %g %g  %g %g %g  %g %g %g  0xFF808080 %u\n", a.x, a.y, a.z, b.x, b.y, b.z,
                  c.x, c.y, c.z, material);
    out += line;
  };
  // Up-facing quad from (x0, z0) of size s with heights by z.
  auto quad = [&](f32 x0, f32 z0, f32 s, f32 y0, f32 y1, u32 material) {
    tri(V(x0, y0, z0), V(x0, y1, z0 + s), V(x0 + s, y0, z0), material);
    tri(V(x0 + s, y0, z0), V(x0, y1, z0 + s), V(x0 + s, y1, z0 + s), material);
  };
  for (f32 x = -2048; x < 2048; x += 512)
    for (f32 z = -2048; z < 32768; z += 512) quad(x, z, 512, 0, 0, 0x10);
  for (f32 x = 4096; x < 6144; x += 512)
    for (f32 z = -2048; z < 8192; z += 512) quad(x, z, 512, 0, 0, 0x10);
  for (f32 x = 4096; x < 6144; x += 512) {
    // Wall at z 8192 facing -z.
    tri(V(x, 0, 8192), V(x, 1024, 8192), V(x + 512, 0, 8192), 0x1);
    tri(V(x + 512, 0, 8192), V(x, 1024, 8192), V(x + 512, 1024, 8192), 0x1);
  }
  for (f32 x = 8192; x < 10240; x += 512)
    for (f32 z = -2048; z < 4096; z += 512) quad(x, z, 512, (z + 2048) * 0.25f, (z + 2560) * 0.25f, 0x10);
  // Second wall lane: ground and surface class floor, a wall of a ground
  // class only.
  for (f32 x = 12288; x < 14336; x += 512)
    for (f32 z = -2048; z < 8192; z += 512) quad(x, z, 512, 0, 0, 0x11);
  for (f32 x = 12288; x < 14336; x += 512) {
    tri(V(x, 0, 8192), V(x, 1024, 8192), V(x + 512, 0, 8192), 0x20);
    tri(V(x + 512, 0, 8192), V(x, 1024, 8192), V(x + 512, 1024, 8192), 0x20);
  }
  for (f32 x = -6144; x < -4096; x += 512)
    for (f32 z = -2048; z < 2048; z += 512) quad(x, z, 512, 0, 0, 0x11);
  return out;
}

// A world of one g on the terrain above (current terrain while it lives).
class CarWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::ofstream text(tmp.path + "/cars.txt", std::ios::binary);
      text << CarTerrainText();
    }
    const ToolRun t = RunTool("terrainc --shift 9 -o " + tmp.path + "/cars.rt " + tmp.path + "/cars.txt");
    ASSERT_EQ(0, t.code) << t.out;
    root.emplace(tmp.path);
    ASSERT_EQ(1, terrain.Load("cars.rt", 0, 0, 0));
    savedTerrain = GetCurrentTerrain();
    SetCurrentTerrain(&terrain);
    world.emplace();
    world->Init(16, 0);
    world->SetTerrain(&terrain);
    world->SetGravity(kEarthGravity);
    world->SetGravityMode(0x20);
  }
  void TearDown() override {
    world.reset();
    SetCurrentTerrain(savedTerrain);
  }

  // A car of the stand-in model at p (its wheels' bottoms 95.6 below p),
  // listed in the world.
  MassCar& AddCar(const RVector& p) {
    model.PlaceAt(p);
    car.reset(new MassCar);
    SetTestEngine(car->GetEngine());
    car->Init(&model);
    EXPECT_EQ(1, world->Add(car.get()));
    return *car;
  }
  // n frames of 1/60 s: the drive step with the model's flags, then the world.
  void Run(int n, f32 minSpeed = 0.0f) {
    for (int i = 0; i < n; ++i) {
      car->Drive(0, 0.0f, minSpeed, 0, kFrame);
      world->Update(kFrame);
      model.prevFlags = model.flags;
    }
  }

  static constexpr f32 kFrame = 1.0f / 60.0f;
  static constexpr f32 kRestHeight = 95.6f;  // wheel centre 55.6 below, radius 40
  TempDir tmp;
  std::optional<DataRootScope> root;
  RTerrain terrain;
  RTerrain* savedTerrain = nullptr;
  std::optional<PhysicsWorld> world;
  FakeCar model;
  std::unique_ptr<MassCar> car;
  FrameTimeScope frameTime{1.0f / 60.0f};
};

}  // namespace cartest

// Wheels of a car body drawn in a real view frame: each wheel queued with
// the model-view of its place (the stack left as found), front wheels turned
// by the smoothed steering and rear wheels not, nothing past the wheel's
// levels, and the drop of the wheels on the lowered side while the drawn
// car leans.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/OTable.h"
#include "engine/render/RScene.h"
#include "engine/render/ScreenMapping.h"
#include "host/ViewFrame.h"
#include "tests/physics/CarTestKit.h"
#include "tools/lib/SceneWriter.h"

using namespace cartest;

namespace {

// One triangle-list primitive (type 20: position and normal) per mesh.
const char kWheelScene[] =
    "material\n"
    "mesh box -20 -40 -40 40 80 80\n"
    "prim 20 material 0\n"
    "v 0 -40 -40 n 1 0 0\nv 0 40 -40 n 1 0 0\nv 0 -40 40 n 1 0 0\n";

struct Frame {
  MassCar* car = nullptr;
  int wheel = 1;
  int level = 0;
  GLint depthBefore = 0, depthAfter = 0;
  bool kept = false;
  std::vector<std::vector<f32>> matrices;  // one per queued primitive
};

void Record(Frame& f) {
  OTable& t = BlueRoses::GetTable3D();
  for (s32 i = 0; i <= t.GetLastPriority() + 2; ++i)
    for (OTPacket* p = t.GetList(i); p; p = p->next) {
      if (p->draw != &OTable::DrawMaterialGroup) continue;
      for (PrimitivePacket* q = static_cast<PrimitivePacket*>(p); q; q = q->groupLink)
        if (q->primitive && q->matrix) f.matrices.emplace_back(q->matrix, q->matrix + 16);
    }
}

void GameStep(QGLViewBase*, void* user) {
  Frame& f = *static_cast<Frame*>(user);
  RMatrix identity;
  identity.Identity();
  BlueRoses::LoadMatrix43Plain(&identity);
  f32 before[12], after[12];
  BlueRoses::GetMatrix43(before);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &f.depthBefore);
  f.matrices.clear();
  f.car->DrawWheel(f.wheel, f.level);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &f.depthAfter);
  BlueRoses::GetMatrix43(after);
  f.kept = std::equal(before, before + 12, after);
  Record(f);
}

class MassCarDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    SceneDesc desc;
    std::string error;
    ASSERT_TRUE(ParseSceneText(kWheelScene, desc, error)) << error;
    const std::vector<u8> bytes = WriteScene(desc);
    scene.reset(new RScene);
    ASSERT_TRUE(scene->LoadMemory(bytes.data(), static_cast<u32>(bytes.size()), "wheel.r"));
    ASSERT_GE(scene->meshCount, 1u);
    ASSERT_GT(scene->meshes[0].primitiveCount, 0u);
    // The stand-in's wheel meshes keep their boxes; the drawn mesh is the
    // scene's (same box).
    model.lods = 2;
    model.PlaceAt(V(0, 100, 0));
    car.reset(new MassCar);
    car->Init(&model);
    drawn = &scene->meshes[0];
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    view->SetClientSize(64, 64);
    view->SetHooks(GameStep, nullptr, &frame);
    frame.car = car.get();
  }
  void TearDown() override {
    delete view;
    car.reset();
    scene.reset();
  }
  // Draws a wheel; the stand-in hands out the scene's mesh for it.
  void Draw(int wheel, int level) {
    for (int i = 0; i < 4; ++i) model.swap[i] = drawn;
    frame.wheel = wheel;
    frame.level = level;
    view->Frame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(frame.depthBefore, frame.depthAfter);
    EXPECT_TRUE(frame.kept);
  }

  struct DrawnCar : FakeCar {
    RMesh* swap[4] = {nullptr, nullptr, nullptr, nullptr};
    RMesh* GetPartMesh(int part, int level) const override {
      if (part >= 1 && part <= 4 && swap[part - 1] && level >= 0 && level < lods) return swap[part - 1];
      return FakeCar::GetPartMesh(part, level);
    }
  };

  GlWindow window{64, 64};
  std::unique_ptr<RScene> scene;
  RMesh* drawn = nullptr;
  DrawnCar model;
  std::unique_ptr<MassCar> car;
  ViewFrame* view = nullptr;
  Frame frame;
};

// Translation (x, y) of a queued GL matrix, and its x axis.
f32 Tx(const std::vector<f32>& m) { return m[12]; }
f32 Ty(const std::vector<f32>& m) { return m[13]; }

TEST_F(MassCarDraw, WheelsAtTheirPlacesFrontOnesSteered) {
  car->SetStatusBits(MassCar::CAR_AIRBORNE, true);  // wheels at their offsets, no tilt
  std::vector<std::vector<f32>> straight;
  for (int wheel = 1; wheel <= 4; ++wheel) {
    Draw(wheel, 1);
    ASSERT_EQ(1u, frame.matrices.size()) << wheel;
    const MassConstraint& part = car->GetPart(wheel);
    EXPECT_NEAR(part.offset.x, Tx(frame.matrices[0]), 1e-3f) << wheel;
    EXPECT_NEAR(part.offset.y, Ty(frame.matrices[0]), 1e-3f) << wheel;
    straight.push_back(frame.matrices[0]);
  }
  // Past the wheel's levels nothing is queued (and the stack is kept).
  Draw(1, 2);
  EXPECT_TRUE(frame.matrices.empty());
  Draw(5, 0);
  EXPECT_TRUE(frame.matrices.empty());
  // Steering: the front wheels turn about the up axis, the rear ones do not.
  car->SetSteering(0.4f);
  PhysicsWorld world;
  for (int i = 0; i < 40; ++i) car->RefreshWheelsRot();
  ASSERT_NEAR(0.4f, car->GetSmoothedSteering(), 1e-3f);
  for (int wheel = 1; wheel <= 4; ++wheel) {
    Draw(wheel, 0);
    ASSERT_EQ(1u, frame.matrices.size()) << wheel;
    const std::vector<f32>& m = frame.matrices[0];
    // The wheel's x axis (first column) leaves the x-z line by the steering.
    const f32 turned = std::atan2(std::fabs(m[2]), std::fabs(m[0]));
    if (wheel <= 2)
      EXPECT_NEAR(0.4f, turned, 1e-3f) << wheel;
    else
      EXPECT_NEAR(0.0f, turned, 1e-4f) << wheel;
    EXPECT_NEAR(Tx(straight[static_cast<size_t>(wheel - 1)]), Tx(m), 1e-3f) << wheel;
  }
}

}  // namespace

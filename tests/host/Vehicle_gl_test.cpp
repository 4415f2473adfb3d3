// Vehicles drawn in real view frames from a fixed camera: the level of
// detail chosen by projected size and clamped to the body's levels, the
// model-view left as found, steered front wheels, the shadow entry, and the
// read-back showing the painted body at its projected centre near by and the
// coarsest body far away. Models come from scenec (build/fixtures/vehicles).
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/render/BlueRoses.h"
#include "engine/render/FrameLists.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/Projection.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Vehicle.h"
#include "host/ViewFrame.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kSize = 128;
// The body's centre lies 192 units above the vehicle's origin (the wheels'
// bottom): the camera looks along +z from that height.
const f32 kCentreHeight = 192.0f;
const f32 kCameraZ = -3000.0f;

// One queued primitive of the vehicle: the scene mesh it belongs to (-1 for
// one of an alloy copy) and the model-view it was queued with.
struct Queued {
  s32 mesh;
  const Primitive* primitive;
  f32 matrix[16];
};

struct DrawCall {
  Vehicle* vehicle = nullptr;
  f32 spin = 0.0f, steer = 0.0f;
  s32 level = 0;
  bool shadow = false;
  // What the frame saw.
  s32 result = -1;
  bool matrixKept = false;
  GLint depthBefore = 0, depthAfter = 0;
  std::vector<Queued> queued;
  s32 shadows = 0;
  const RMesh* shadowOwner = nullptr;
  f32 projectionScale = 0.0f;  // the view's, while its frame runs
};

s32 MeshOf(const RScene* scene, const Primitive* p) {
  for (u16 m = 0; scene && m < scene->meshCount; ++m) {
    const RMesh& mesh = scene->meshes[m];
    if (p >= mesh.primitives && p < mesh.primitives + mesh.primitiveCount) return m;
  }
  return -1;
}

void Record(DrawCall& d) {
  OTable& t = BlueRoses::GetTable3D();
  const RScene* scene = d.vehicle->GetScene();
  for (s32 i = 0; i <= t.GetLastPriority() + 2; ++i)
    for (OTPacket* p = t.GetList(i); p; p = p->next) {
      if (p->draw != &OTable::DrawMaterialGroup) continue;
      for (PrimitivePacket* q = static_cast<PrimitivePacket*>(p); q; q = q->groupLink) {
        if (!q->primitive || !q->matrix) continue;
        Queued r;
        r.mesh = MeshOf(scene, q->primitive);
        r.primitive = q->primitive;
        std::copy(q->matrix, q->matrix + 16, r.matrix);
        d.queued.push_back(r);
      }
    }
  const ShadowList& shadows = BlueRoses::GetShadowList();
  d.shadows = shadows.Count();
  if (d.shadows) d.shadowOwner = shadows.entries[0].owner;
}

void GameStep(QGLViewBase*, void* user) {
  DrawCall& d = *static_cast<DrawCall*>(user);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  f32 before[12], after[12];
  BlueRoses::GetMatrix43(before);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d.depthBefore);
  d.queued.clear();
  d.result = d.vehicle ? d.vehicle->DrawModel(d.spin, d.steer, d.level, d.shadow) : -1;
  d.projectionScale = BlueRoses::GetProjectionScale();
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d.depthAfter);
  BlueRoses::GetMatrix43(after);
  d.matrixKept = std::equal(before, before + 12, after);
  if (d.vehicle) Record(d);
}

class VehicleFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    root.emplace(DataRootScope::Fixture("vehicles"));
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    view->SetClientSize(kSize, kSize);
    view->SetClearColor(0xFF000000);
    RMatrix placement;
    placement.Identity();
    placement.SetTranslation(0.0f, kCentreHeight, kCameraZ);
    camera.Init(&placement);
    view->SetCamera(&camera);
    view->SetHooks(GameStep, nullptr, &call);
    car.reset(new Vehicle(nullptr, nullptr));
    car->Init(true);
    ASSERT_TRUE(car->LoadModel("car"));
    call.vehicle = car.get();
  }
  void TearDown() override {
    car.reset();
    delete view;
    root.reset();
  }

  // Places the car at depth z straight ahead of the camera, facing away.
  void PlaceAt(f32 z) {
    RVector p;
    p.Set(0.0f, 0.0f, z);
    RQuat q;
    q.Set(0.0f, 0.0f, 0.0f, 1.0f);
    car->SetPose(p, q);
  }
  // The depth at which the car's projected size is `pixels` (after a frame).
  f32 DepthForSize(f32 pixels) const { return car->GetMaxRay() * call.projectionScale / pixels; }

  void Frame() {
    view->Frame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // Levels of the body meshes queued (the body is meshes 0..4).
  std::vector<s32> BodyLevels() const {
    std::vector<s32> out;
    for (const Queued& q : call.queued)
      if (q.mesh >= 0 && q.mesh < 5 && (out.empty() || out.back() != q.mesh)) out.push_back(q.mesh);
    return out;
  }
  const Queued* FirstOf(s32 mesh) const {
    for (const Queued& q : call.queued)
      if (q.mesh == mesh) return &q;
    return nullptr;
  }
  // The centre pixel of the last frame, RGBA.
  std::vector<u8> Centre() const {
    const std::vector<u8> rgba = GlWindow::ReadBack(kSize, kSize);
    const size_t at = (static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4;
    return std::vector<u8>(rgba.begin() + at, rgba.begin() + at + 4);
  }

  GlWindow window{kSize, kSize};
  std::optional<DataRootScope> root;
  ViewFrame* view = nullptr;
  View camera;
  DrawCall call;
  std::unique_ptr<Vehicle> car;
};

TEST_F(VehicleFrameTest, LevelComesFromTheScreenSizeAndIsClampedToTheBody) {
  Frame();  // the projection of this view
  const struct {
    f32 pixels;  // projected size the depth gives
    s32 asked;
    s32 drawn;
  } cases[] = {
      {200.0f, -1, 0}, {30.0f, -1, 1}, {20.0f, -1, 2}, {15.0f, -1, 3}, {7.0f, -1, 4},
      {200.0f, 7, 4},  {200.0f, 2, 2}, {7.0f, 0, 0},   {200.0f, -5, 0},
  };
  for (const auto& c : cases) {
    PlaceAt(DepthForSize(c.pixels) + kCameraZ);
    call.level = c.asked;
    Frame();
    EXPECT_EQ(call.result, 1) << c.pixels << " " << c.asked;
    EXPECT_EQ(BodyLevels(), std::vector<s32>{c.drawn}) << c.pixels << " " << c.asked;
    EXPECT_TRUE(call.matrixKept) << c.pixels << " " << c.asked;
    EXPECT_EQ(call.depthAfter, call.depthBefore);
  }
  // Below 3 pixels nothing is drawn, and the matrix is kept all the same.
  PlaceAt(DepthForSize(2.0f) + kCameraZ);
  call.level = -1;
  Frame();
  EXPECT_EQ(call.result, 0);
  EXPECT_TRUE(call.queued.empty());
  EXPECT_TRUE(call.matrixKept);
}

TEST_F(VehicleFrameTest, AVehicleWithoutBodyDrawsNothingAndKeepsTheMatrix) {
  std::unique_ptr<Vehicle> bare(new Vehicle(nullptr, nullptr));
  bare->Init(true);
  call.vehicle = bare.get();
  for (s32 level : {-1, 0, 7}) {
    call.level = level;
    Frame();
    EXPECT_EQ(call.result, 0) << level;
    EXPECT_TRUE(call.queued.empty()) << level;
    EXPECT_TRUE(call.matrixKept) << level;
    EXPECT_EQ(call.depthAfter, call.depthBefore) << level;
  }
  call.vehicle = car.get();
}

TEST_F(VehicleFrameTest, AShortModelDrawsThePartsItHas) {
  std::unique_ptr<Vehicle> v(new Vehicle(nullptr, nullptr));
  v->Init(true);
  ASSERT_TRUE(v->LoadModel("short"));  // body and the front left wheel only
  RVector p;
  p.Set(0.0f, 0.0f, 1000.0f);
  RQuat q;
  q.Set(0.0f, 0.0f, 0.0f, 1.0f);
  v->SetPose(p, q);
  call.vehicle = v.get();
  for (s32 level : {0, 3}) {
    call.level = level;
    call.shadow = true;
    Frame();
    EXPECT_EQ(call.result, 1);
    std::set<s32> meshes;
    for (const Queued& q : call.queued) meshes.insert(q.mesh);
    // The body and the wheel of the level (the wheel's meshes follow the
    // body's five); lights, extras and shadow are missing.
    EXPECT_EQ(meshes, (std::set<s32>{level, 5 + level})) << level;
    EXPECT_EQ(call.shadows, 0);
  }
  call.vehicle = car.get();
  call.shadow = false;
}

TEST_F(VehicleFrameTest, FrontWheelsAndAlloysTurnWithTheSteering) {
  PlaceAt(1000.0f);
  call.level = 0;
  call.steer = 0.3f;  // the wheels turn by twice the steering angle
  Frame();
  ASSERT_EQ(call.result, 1);
  // Each part's level 0 mesh: body 0, wheels 5, 10, 15, 20, alloys 46..49.
  auto angleTo = [&](s32 a, s32 b) {
    const Queued* qa = FirstOf(a);
    const Queued* qb = FirstOf(b);
    EXPECT_NE(qa, nullptr) << a;
    EXPECT_NE(qb, nullptr) << b;
    if (!qa || !qb) return -1.0f;
    f32 dot = 0, la = 0, lb = 0;
    for (int i = 0; i < 3; ++i) {
      dot += qa->matrix[i] * qb->matrix[i];
      la += qa->matrix[i] * qa->matrix[i];
      lb += qb->matrix[i] * qb->matrix[i];
    }
    const f32 c = dot / std::sqrt(la * lb);
    return std::acos(c > 1.0f ? 1.0f : c);
  };
  EXPECT_NEAR(angleTo(5, 0), 0.6f, 1e-3f);   // front left wheel
  EXPECT_NEAR(angleTo(10, 0), 0.6f, 1e-3f);  // front right wheel
  EXPECT_NEAR(angleTo(15, 0), 0.0f, 1e-3f);  // rear wheels stay straight
  EXPECT_NEAR(angleTo(20, 0), 0.0f, 1e-3f);
  EXPECT_NEAR(angleTo(47, 0), 0.6f, 1e-3f);  // front right alloy
  EXPECT_NEAR(angleTo(49, 0), 0.0f, 1e-3f);  // rear right alloy
  // The wheel sits at its part position relative to the body.
  const Queued* body = FirstOf(0);
  const Queued* rear = FirstOf(15);
  ASSERT_TRUE(body && rear);
  EXPECT_NEAR(rear->matrix[12] - body->matrix[12], -256.0f, 0.5f);
  EXPECT_NEAR(rear->matrix[13] - body->matrix[13], -96.0f, 0.5f);
}

TEST_F(VehicleFrameTest, ShadowCasterIsQueuedOnlyWithTheFlagAndAboveLevelFour) {
  PlaceAt(1000.0f);
  const struct {
    bool flag;
    s32 level;
    s32 entries;
  } cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 3, 1}, {true, 4, 0}};
  for (const auto& c : cases) {
    call.shadow = c.flag;
    call.level = c.level;
    Frame();
    EXPECT_EQ(call.shadows, c.entries) << c.flag << " " << c.level;
    if (c.entries) {
      EXPECT_EQ(call.shadowOwner, car->GetModelPart(VEHICLE_PART_SHADOW).GetMesh(0));
    }
  }
  call.shadow = false;
}

TEST_F(VehicleFrameTest, PaintedBodyAtItsProjectedCentreAndTheCoarseBodyFarAway) {
  // Slot 0 paints the near body's material blue.
  static const u8 kPaintList[] = {0, VEHICLE_LIST_END};
  static const u8 kNone[] = {VEHICLE_LIST_END};
  VehiclePaint paint;
  for (VehiclePaintSlot& s : paint.slots) s.materials = kNone;
  paint.slots[0] = {kPaintList, Hash(), 0xFFFF2020u};
  car->ApplyPaint(&paint);
  call.level = -1;
  Frame();  // the projection of this view
  PlaceAt(DepthForSize(100.0f) + kCameraZ);
  Frame();
  ASSERT_EQ(BodyLevels(), std::vector<s32>{0});
  std::vector<u8> c = Centre();
  EXPECT_GT(c[2], 60) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
  EXPECT_GT(c[2], c[0] + 30);
  EXPECT_GT(c[2], c[1] + 30);
  // Far away the coarsest body (its own green material) covers the centre.
  PlaceAt(DepthForSize(8.0f) + kCameraZ);
  Frame();
  ASSERT_EQ(BodyLevels(), std::vector<s32>{4});
  c = Centre();
  EXPECT_GT(c[1], 60) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
  EXPECT_GT(c[1], c[0] + 30);
  EXPECT_GT(c[1], c[2] + 30);
}

}  // namespace

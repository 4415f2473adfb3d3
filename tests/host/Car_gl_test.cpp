// The car drawn in a real view frame, seen from below (wheels nearest the
// camera): steering turns the front wheels on the screen and leaves the
// rear ones where they were.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/physics/MassCar.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/View.h"
#include "engine/scene/Car.h"
#include "engine/scene/NodePool.h"
#include "host/ViewFrame.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"

namespace {

const int kSize = 128;

struct Frame {
  Car* car = nullptr;
  DebugOverlay* overlay = nullptr;  // made current (and shown or not) in the step
  u8 overlayVisible = 0;
};

void GameStep(QGLViewBase*, void* user) {
  Frame* f = static_cast<Frame*>(user);
  if (f->overlay) {
    DebugOverlay::SetInstance(f->overlay);
    DebugOverlay::SetVisible(f->overlayVisible);
    DebugOverlay::Clear();
  }
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  f->car->DrawIfVisible();
}

class CarFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    root.emplace(DataRootScope::Fixture("raceroot"));
    view = new ViewFrame(0);
    ASSERT_TRUE(window.MakeCurrent());
    view->SetClientSize(kSize, kSize);
    view->SetClearColor(0xFFFFFFFF);
    // Below the car looking up (+y), the car's front (+z) towards the
    // bottom of the picture.
    RMatrix placement;
    placement.Identity();
    const f32 rows[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    for (int i = 0; i < 9; ++i) placement.m[i] = rows[i];
    placement.SetTranslation(0.0f, -1500.0f, 0.0f);
    camera.Init(&placement);
    view->SetCamera(&camera);
    world.Init(8, 0);
    car.reset(new Car(&cp.pool));
    car->Init("car", 0, CAR_NAV_NONE);
    const f32 pos[3] = {0, 0, 0};
    RQuat q;
    q.Identity();
    car->SetPose(pos, q);
    car->Activate();
    frame.car = car.get();
    view->SetHooks(GameStep, nullptr, &frame);
  }
  void TearDown() override {
    delete view;
    car.reset();
    root.reset();
  }
  std::vector<u8> Draw(f32 steer) {
    MassCar* body = car->GetBody();
    body->SetSteering(steer);
    for (int i = 0; i < 60; ++i) body->RefreshWheelsRot();  // the drawn angle follows a quarter a step
    view->Frame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return GlWindow::ReadBack(kSize, kSize);
  }
  // Pixels that differ between two pictures inside a box of the picture.
  static int Differ(const std::vector<u8>& a, const std::vector<u8>& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60) ++n;
      }
    return n;
  }
  // Pixels that are not the white background.
  static int Drawn(const std::vector<u8>& a) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      if (a[i] < 200 || a[i + 1] < 200 || a[i + 2] < 200) ++n;
    return n;
  }

  GlWindow window{kSize, kSize};
  std::optional<DataRootScope> root;
  scenetest::CurrentPool cp;
  PhysicsWorld world;
  ViewFrame* view = nullptr;
  View camera;
  Frame frame;
  std::unique_ptr<Car> car;
};

TEST_F(CarFrameTest, SteeringTurnsTheFrontWheelsOnly) {
  const std::vector<u8> straight = Draw(0.0f);
  ASSERT_GT(Drawn(straight), 200) << "the car is drawn";
  const std::vector<u8> left = Draw(0.4f);
  const std::vector<u8> right = Draw(-0.4f);
  // The front of the car (+z) is at the bottom of the picture: the lower
  // rows of the read-back (rows bottom-up); the rear wheels above.
  const int front = Differ(straight, left, 0, 0, kSize, kSize / 2);
  const int rear = Differ(straight, left, 0, kSize / 2, kSize, kSize);
  EXPECT_GT(front, 8) << "the front wheels turned on the screen";
  EXPECT_EQ(0, rear) << "the rear wheels stayed";
  // Left and right turn them different ways.
  EXPECT_GT(Differ(left, right, 0, 0, kSize, kSize), 8);
  // Straight again: the same picture as at first.
  EXPECT_EQ(0, Differ(straight, Draw(0.0f), 0, 0, kSize, kSize));
}

// The body's render record colours the car (its body, wheels and extras)
// through the renderer's override word; a ghost draws without it, and the
// word is 0 again once the car is drawn.
TEST_F(CarFrameTest, RenderRecordTintsTheCarButNotAGhost) {
  const std::vector<u8> plain = Draw(0.0f);
  ASSERT_GT(Drawn(plain), 200) << "the car is drawn";
  CarRenderRecord record;
  record.tint = 0xFF0000FFu;  // red (red in the low byte)
  car->GetBody()->SetRenderRecord(&record);
  const std::vector<u8> tinted = Draw(0.0f);
  EXPECT_GT(Differ(plain, tinted, 0, 0, kSize, kSize), 8) << "the record's tint colours the car";
  EXPECT_EQ(0u, BlueRoses::GetTint()) << "the override word goes back to 0";
  car->SetDriver(CAR_DRIVER_GHOST);
  EXPECT_EQ(0, Differ(plain, Draw(0.0f), 0, 0, kSize, kSize)) << "a ghost draws without the tint";
  car->GetBody()->SetRenderRecord(nullptr);
}

// While the debug overlay shows, the car prints the vehicle's level of
// detail.
TEST_F(CarFrameTest, PrintsItsLevelOfDetailOnTheOverlay) {
  // The overlay's font comes from the fixture root.
  DebugOverlay* previous = DebugOverlay::GetInstance();
  DebugOverlay* overlay = nullptr;
  {
    DataRootScope fonts(DataRootScope::Fixture("root"));
    overlay = DebugOverlay::Create(0);
  }
  ASSERT_NE(overlay, nullptr);
  frame.overlay = overlay;
  for (u8 visible : {0, 1}) {
    frame.overlayVisible = visible;
    Draw(0.0f);
    bool printed = false;
    for (s32 i = 0; i < overlay->GetCount(); ++i)
      if (std::string(overlay->GetText(i)).rfind("iLod ", 0) == 0) {
        printed = true;
        EXPECT_EQ(240, overlay->GetEntry(i).x);
        EXPECT_EQ(250, overlay->GetEntry(i).y);
      }
    EXPECT_EQ(visible != 0, printed) << static_cast<int>(visible);
  }
  frame.overlay = nullptr;
  DebugOverlay::SetInstance(overlay);
  DebugOverlay::Destroy();
  DebugOverlay::SetInstance(previous);
}

}  // namespace

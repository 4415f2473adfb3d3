// The chase cameras' camera check against the collision terrain, and what
// a camera sequence's end does with a tracked car of the race harness.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Hash.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/Car.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/NodePool.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/RaceHarness.h"

namespace {

// The flat fixture terrain (height 0) made current, a debug overlay shown,
// the check switched on; all put back at the end.
class CameraCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTerrain_ = GetCurrentTerrain();
    previousOverlay_ = DebugOverlay::GetInstance();
    {
      DataRootScope fonts(DataRootScope::Fixture("root"));
      overlay_ = DebugOverlay::Create(0);
    }
    ASSERT_NE(overlay_, nullptr);
    DebugOverlay::SetVisible(1);
    ASSERT_EQ(1, terrain_.Load(("host:" + std::string(DVK_FIXTURE_DIR) + "/terrain/flat.rt").c_str(), 0, 0, 0));
    SetCurrentTerrain(&terrain_);
    view_.Init(nullptr);
    view_.SetFov(1.0471976f);  // 60 degrees: the sphere is near x 1.1 / cos(30 degrees)
    view_.SetNearFar(20.0f, 50000.0f);
    CameraAI_EnableCheck(true);
  }
  void TearDown() override {
    CameraAI_EnableCheck(false);
    SetCurrentTerrain(savedTerrain_);
    DebugOverlay::SetInstance(overlay_);
    DebugOverlay::Destroy();
    DebugOverlay::SetInstance(previousOverlay_);
  }
  void Place(f32 x, f32 y, f32 z) {
    view_.cameraMatrix.t[0] = x;
    view_.cameraMatrix.t[1] = y;
    view_.cameraMatrix.t[2] = z;
    view_.UpdateMatrix();
  }
  // The overlay's text starting with the prefix, or "".
  std::string Printed(const char* prefix) const {
    for (s32 i = 0; i < overlay_->GetCount(); ++i) {
      const std::string t = overlay_->GetText(i);
      if (t.rfind(prefix, 0) == 0) return t;
    }
    return "";
  }
  f32 Radius() const { return 20.0f * 1.1f / std::cos(1.0471976f * 0.5f); }

  RTerrain terrain_;
  View view_;
  DebugOverlay* overlay_ = nullptr;

 private:
  RTerrain* savedTerrain_ = nullptr;
  DebugOverlay* previousOverlay_ = nullptr;
};

struct SightCase {
  const char* name;
  f32 target[3];
  f32 angle;  // what is printed (degrees, metres), negative for nothing
  f32 dist;
};

// The number after a printed prefix, or -1 when nothing was printed.
f32 Number(const std::string& text, const char* prefix) {
  if (text.empty()) return -1.0f;
  return std::stof(text.substr(std::strlen(prefix)));
}

class CameraSight : public CameraCheck, public ::testing::WithParamInterface<SightCase> {};

// The eye 512 above the floor at (1000, 1200); the target below the floor
// straight down, slanted (1 across for 2 down: 26.565 degrees off the
// normal), or above it.
TEST_P(CameraSight, ReportsTheFloorBetweenEyeAndTarget) {
  const SightCase& c = GetParam();
  Place(1000.0f, 512.0f, 1200.0f);
  view_.targetPosition = c.target;
  DebugOverlay::Clear();
  const s32 result = CameraAI_CheckView(view_);
  EXPECT_EQ(c.angle >= 0.0f, (result & CAMERA_CHECK_SIGHT_BLOCKED) != 0);
  EXPECT_EQ(0, result & CAMERA_CHECK_PUSHED);
  EXPECT_NEAR(c.angle, Number(Printed("angle: "), "angle: "), 0.05f);
  EXPECT_NEAR(c.dist, Number(Printed("dist: "), "dist: "), 0.002f);
  view_.targetPosition = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Targets, CameraSight,
                         ::testing::Values(SightCase{"straight_down", {1000, -512, 1200}, 0.0f, 2.0f},
                                           SightCase{"slanted", {1512, -512, 1200}, 26.565f, 2.236f},
                                           SightCase{"above_the_floor", {1000, 100, 1200}, -1.0f, -1.0f}),
                         [](const ::testing::TestParamInfo<SightCase>& i) { return std::string(i.param.name); });

TEST_F(CameraCheck, PushesTheEyeOutOfTheFloorOnlyWhileOn) {
  // Just above the floor, nearer than the sphere's radius: pushed up to it.
  Place(1000.0f, 5.0f, 1200.0f);
  EXPECT_EQ(CAMERA_CHECK_PUSHED, CameraAI_CheckView(view_));
  EXPECT_NEAR(Radius(), view_.GetPosition()[1], 0.5f);
  EXPECT_FLOAT_EQ(1000.0f, view_.GetPosition()[0]);
  // Clear of the floor: left where it is.
  Place(1000.0f, 400.0f, 1200.0f);
  EXPECT_EQ(0, CameraAI_CheckView(view_));
  EXPECT_FLOAT_EQ(400.0f, view_.GetPosition()[1]);
  // Switched off: nothing, also where it would push.
  CameraAI_EnableCheck(false);
  Place(1000.0f, 5.0f, 1200.0f);
  EXPECT_EQ(0, CameraAI_CheckView(view_));
  EXPECT_FLOAT_EQ(5.0f, view_.GetPosition()[1]);
  // Without a terrain nothing is found either.
  CameraAI_EnableCheck(true);
  SetCurrentTerrain(nullptr);
  EXPECT_EQ(0, CameraAI_CheckView(view_));
  EXPECT_FLOAT_EQ(5.0f, view_.GetPosition()[1]);
}

// A camera sequence that ends (its camera has no timeline) releases the
// game's tracked car from its hold and gives the view the car as its
// target; a tracked actor that is no car is left alone.
TEST(CameraSequenceCar, TheEndReleasesTheTrackedCarAndLooksAtIt) {
  const View savedView = BlueRoses::GetCamera();
  {
    RaceHarness::Options options;
    options.sounds = false;
    options.ghostFrames = 0;
    RaceHarness h(options);
    ASSERT_TRUE(h.IsReady());
    GameInfo game;
    Car* car = h.GetCar(0);
    NodePool* pool = NodePool::GetCurrent();
    ASSERT_NE(pool, nullptr);
    for (bool tracked : {false, true}) {
      SCOPED_TRACE(tracked);
      car->Crash(true);
      ASSERT_EQ(CAR_BLINK_HOLD, car->GetBlinkTimer());
      Actor* camera = pool->CreateDefaultActor(CLASS_CAMERA);
      ASSERT_NE(camera, nullptr);
      game.SetFollowedActor(tracked ? static_cast<Actor*>(car) : camera, 0);
      BlueRoses::GetCamera().targetPosition = nullptr;
      camera->SetBehavior(Hash("CameraSequence"));
      ASSERT_NE(camera->GetBehavior(), nullptr);
      camera->GetBehavior()->ElaborateTransitions(camera);  // start
      camera->GetBehavior()->ElaborateTransitions(camera);  // no timeline: the end
      EXPECT_EQ(100, game.GetByte());
      if (tracked) {
        EXPECT_EQ(-1.0f, car->GetBlinkTimer());
        EXPECT_EQ(car->GetTransform().world.t, BlueRoses::GetCamera().targetPosition);
      } else {
        EXPECT_EQ(CAR_BLINK_HOLD, car->GetBlinkTimer());
        EXPECT_EQ(nullptr, BlueRoses::GetCamera().targetPosition);
      }
      game.SetFollowedActor(nullptr, 0);
      pool->Delete(camera);
    }
  }
  // The car went with the harness: the view no longer looks at it.
  EXPECT_EQ(nullptr, BlueRoses::GetCamera().targetPosition);
  BlueRoses::GetCamera() = savedView;
}

}  // namespace

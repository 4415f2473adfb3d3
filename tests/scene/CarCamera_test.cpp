// The chase cameras' car step on a race car: the first-person camera hides
// the car, a drift swings the view off its side and back, boost widens the
// lens from a distance that keeps the car's size and jitters the eye, and
// slow motion plays its sounds and lowers and restores the mix.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/physics/MassCar.h"
#include "engine/render/GlowBuffers.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/Car.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/NodePool.h"
#include "tests/support/RaceHarness.h"

namespace {

constexpr f32 kFov = 0.7853982f;  // the default camera template's lens
constexpr f32 kDolly = 2560.0f;
constexpr f32 kSeven = 0.12217305f;

// The sound system on the offline output for the test's life.
struct OfflineSound {
  OfflineSound() {
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
  }
  ~OfflineSound() {
    RSound::Shutdown();
    Mixer_Reset();
  }
};

class CarCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedView_ = BlueRoses::GetCamera();
    savedFov_ = BlueRoses::GetFov();
    savedGlow_[0] = BlueRoses::GetGlowStrength();
    savedGlow_[1] = BlueRoses::GetGlowExtra();
    savedMusic_ = RSound::GetMusicVolume();
    savedSfx_ = Mixer_GetSfxVolume();
    savedPitch_ = RSound::GetPitchScale();
    ASSERT_TRUE(race_.IsReady());
    game_.SetMusicVolume(100);
    game_.SetSfxVolume(120);
    game_.SetFollowedActor(race_.GetCar(), 0);
    camera_ = NodePool::GetCurrent()->CreateDefaultActor(CLASS_CAMERA);
    ASSERT_NE(nullptr, camera_);
    // The step as the chase cameras see it.
    step_ = CameraAI_SetChaseCarStep(nullptr);
    CameraAI_SetChaseCarStep(step_);
    ASSERT_NE(nullptr, step_);
    // Smoothing gains that reach the targets in one step.
    View& view = BlueRoses::GetCamera();
    view.data.pidRot[3] = 1.0f;
    view.data.pidRot[4] = view.data.pidRot[5] = 0.0f;
    view.data.pidDolly[0] = 1.0f;
    view.data.pidDolly[1] = view.data.pidDolly[2] = 0.0f;
    view.data.rotY = 0.0f;
    view.data.offsetX = view.data.offsetY = 0.0f;
  }
  void TearDown() override {
    Car_ResetChaseCamera();
    Car_SetFirstPersonView(false);
    BlueRoses::GetCamera() = savedView_;
    BlueRoses::SetFov(savedFov_);
    BlueRoses::SetGlowBytes(savedGlow_[0], savedGlow_[1]);
    RSound::SetMusicVolume(savedMusic_);
    RSound::SetSfxVolume(savedSfx_);
    RSound::SetPitchScale(savedPitch_);
  }
  // One camera step, then the sound engine's frame (plays and stops).
  void Step(bool firstPerson) {
    step_(camera_, firstPerson);
    RSound::Handler();
  }
  MassCar& Body() { return *race_.GetCar()->GetBody(); }
  static View& TheView() { return BlueRoses::GetCamera(); }

  OfflineSound sound_;
  RaceHarness race_{RaceHarness::Options{1, false, true, 0}};
  GameInfo game_;
  Actor* camera_ = nullptr;
  CameraChaseCarStep step_ = nullptr;

 private:
  View savedView_;
  f32 savedFov_ = 0.0f;
  u8 savedGlow_[2] = {0, 0};
  s32 savedMusic_ = 0, savedSfx_ = 0;
  f32 savedPitch_ = 1.0f;
};

bool Hidden(const Actor* a) { return (a->GetFlags() & ACTOR_HIDDEN) != 0; }

TEST_F(CarCameraTest, TheFirstPersonCameraHidesTheCarAndTheChaseCameraShowsIt) {
  Step(true);
  EXPECT_TRUE(Hidden(race_.GetCar()));
  EXPECT_TRUE(Car_IsFirstPersonView());
  Step(false);
  EXPECT_FALSE(Hidden(race_.GetCar()));
  EXPECT_FALSE(Car_IsFirstPersonView());
}

TEST_F(CarCameraTest, LensAndDistanceFollowDriftAndBoost) {
  // The car stands facing +z on the grid; a drift slides it at 0.5 rad off
  // its forward axis.
  const f32* m = race_.GetCar()->GetTransform().world.m;
  const f32 slip = 0.5f;
  RVector v;
  v.Set((m[0] * std::sin(slip) + m[6] * std::cos(slip)) * 3000.0f, 0.0f,
        (m[2] * std::sin(slip) + m[8] * std::cos(slip)) * 3000.0f);
  const f32 boosted = std::tan(kFov) / std::tan(kFov + kSeven);
  struct Case {
    const char* what;
    u16 status;
    bool firstPerson;
    f32 yaw, fov, dolly;
  } const cases[] = {
      {"plain", 0, false, 0.0f, kFov, kDolly},
      {"drift", MassCar::CAR_SKID, false, slip * 0.2f - 0.34906587f, kFov, kDolly + 2560.0f},
      {"boost", MassCar::CAR_NITRO, false, 0.0f, kFov + kSeven, boosted * kDolly + 768.0f},
      {"boost, first person", MassCar::CAR_NITRO, true, 0.0f, kFov + kSeven, boosted * kDolly},
      {"drift and boost", MassCar::CAR_SKID | MassCar::CAR_NITRO, false, slip * 0.2f - 0.34906587f, kFov + kSeven,
       boosted * (kDolly + 2560.0f) + 768.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Body().SetVelocity(v);
    Body().SetStatus(c.status);
    TheView().data.rotY = 0.0f;
    Step(c.firstPerson);
    EXPECT_NEAR(c.yaw, TheView().data.rotY, 1e-3f);
    EXPECT_NEAR(c.fov, TheView().data.fov, 1e-5f);
    EXPECT_NEAR(c.fov, BlueRoses::GetFov(), 1e-5f);
    EXPECT_NEAR(c.dolly, TheView().data.dolly, 0.05f);
  }
}

TEST_F(CarCameraTest, BoostJittersTheEyeInFourStepsAndLeavesItWhereItWas) {
  TheView().data.offsetX = 100.0f;
  TheView().data.offsetY = -50.0f;
  Body().SetStatus(MassCar::CAR_NITRO);
  f32 seen[5][2];
  for (auto& s : seen) {
    Step(false);
    s[0] = TheView().data.offsetX;
    s[1] = TheView().data.offsetY;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(100.0f, seen[i][0], 16.0f);  // small offsets
    EXPECT_NEAR(-50.0f, seen[i][1], 16.0f);
    EXPECT_FALSE(seen[i][0] == seen[(i + 1) % 4][0] && seen[i][1] == seen[(i + 1) % 4][1]) << i;
  }
  EXPECT_EQ(seen[0][0], seen[4][0]);  // the table repeats
  EXPECT_EQ(seen[0][1], seen[4][1]);
  Body().SetStatus(0);
  Step(false);
  EXPECT_EQ(100.0f, TheView().data.offsetX);
  EXPECT_EQ(-50.0f, TheView().data.offsetY);
}

TEST_F(CarCameraTest, SlowMotionPlaysItsSoundsAndRestoresTheMix) {
  Sfx* enter = RSound::GetSfx("gear");
  Sfx* leave = RSound::GetSfx("noise");
  ASSERT_NE(nullptr, enter);
  ASSERT_NE(nullptr, leave);
  struct Case {
    bool firstPerson;
    f32 pitch;  // while slow: the chase camera slows the engine sound
  } const cases[] = {{false, 0.15f}, {true, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstPerson ? "first person" : "chase");
    RSound::SetMusicVolume(100);
    RSound::SetSfxVolume(120);
    RSound::SetPitchScale(1.0f);
    enter->Stop();
    leave->Stop();
    RSound::Handler();

    Body().SetStatus(MassCar::CAR_SLOWMO);
    Step(c.firstPerson);
    EXPECT_TRUE(Car_IsChaseSlowMotion());
    EXPECT_EQ(static_cast<u8>(0.23f * 255.0f), BlueRoses::GetGlowExtra());
    EXPECT_TRUE(enter->IsPlaying());
    EXPECT_FALSE(leave->IsPlaying());
    EXPECT_EQ(50, RSound::GetMusicVolume());  // 100 x 0.5
    EXPECT_EQ(30, Mixer_GetSfxVolume());      // 120 x 0.25
    EXPECT_FLOAT_EQ(c.pitch, RSound::GetPitchScale());

    Step(c.firstPerson);  // staying slow plays nothing again
    EXPECT_FALSE(leave->IsPlaying());

    Body().SetStatus(0);
    Step(c.firstPerson);
    EXPECT_FALSE(Car_IsChaseSlowMotion());
    EXPECT_EQ(0, BlueRoses::GetGlowExtra());
    EXPECT_FALSE(enter->IsPlaying());
    EXPECT_TRUE(leave->IsPlaying());
    EXPECT_EQ(100, RSound::GetMusicVolume());
    EXPECT_EQ(120, Mixer_GetSfxVolume());
    EXPECT_FLOAT_EQ(1.0f, RSound::GetPitchScale());
  }
}

}  // namespace

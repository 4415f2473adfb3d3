// The car's exhaust, trail and third effects: shown and hidden with the
// car, the blink and a first-person view; the exhaust's puff at a gear
// change at speed and its nitro flame; the trail's nitro flag.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RRandom.h"
#include "engine/physics/MassCar.h"
#include "engine/render/FrameLists.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/render/ParticlesSystemData.h"
#include "engine/scene/Car.h"
#include "engine/scene/Effect.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/RaceHarness.h"

namespace {

// One cyclic system: flame length from 10 (Size) to 50 (Size + SizeVar),
// colour from a white start to a black end.
const char* const kExhaust =
    "[Fx]\nname id = FxId\n"
    "[Fx_GROUP]\nu8 Mode = 1\n"
    "[Fx_System_1]\nint NumAtom = 8\nfloat LifeTime = 0.25\nbool bCyclic = 1\nu8 PSType = 0\n"
    "float Size = 10\nfloat SizeVar = 40\nint StartColor = -1\nint EndColor = 0\n"
    "[FxId_System_1]\nint NumAtom = 8\n";

// An actor counts as shown when its hidden flag is clear.
bool Shown(const Actor* a) { return (a->GetFlags() & ACTOR_HIDDEN) == 0; }
// The system count is checked first, so an effect with no systems reads as not emitting instead of
// reading system 0.
bool Emitting(const Effect* e) {
  return e->GetSystemCount() > 0 && (e->GetSystem(0)->flags & EFFECT_SYSTEM_RUNNING) != 0;
}

class CarEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes the random flame offset repeat from run to run.
    GetRandom().Seed(777);
    Fresh();
  }
  // A new car (the player's) with its three effects.
  void Fresh() {
    // The race is cleared before the old car is replaced, so the race never points at a deleted
    // car. TearDown keeps the same order.
    Car_ClearRace();
    car_.reset(new Car(&current_.pool));
    car_->Init(nullptr, 0, CAR_NAV_NONE);
    for (u32 i = 0; i < CAR_EFFECT_COUNT; ++i)
      car_->SetEffect(i, static_cast<Effect*>(current_.pool.CreateActor(scenetest::ReadEffectTemplate(kExhaust))));
    Car* const cars[] = {car_.get()};
    // This car is the only one in the race and is passed as the player's car.
    Car_SetRace(cars, 1, 0, car_.get());
  }
  void TearDown() override {
    Car_ClearRace();
    Car_SetFirstPersonView(false);
    car_.reset();
    BlueRoses::FreeRenderCallbacks();
  }
  // One frame of an inactive car: only its effects step runs after the
  // engine's.
  void Drive(f32 speed, s8 prevGear, s8 gear, bool nitro) {
    MassCar* body = car_->GetBody();
    body->SetSpeed(speed);
    body->SetPrevGear(prevGear);
    body->GetEngine().SetGear(gear);
    body->SetStatusBits(MassCar::CAR_NITRO, nitro);
    car_->Update();
  }
  Effect* Fx(u32 slot) const { return car_->GetEffect(slot); }

  // With 0.125 s frames, half a second is four Drive calls. car_ is declared last, so it is
  // destroyed before the pool it was created on.
  scenetest::FrameTime dt_{0.125f};
  scenetest::CurrentPool current_;
  std::unique_ptr<Car> car_;
};

TEST_F(CarEffectsTest, VisibilityEmissionFlameAndTrailFollowTheCar) {
  struct Case {
    const char* what;
    bool nitro;
    s8 prevGear, gear;
    f32 speed;
    bool hidden, firstPerson;
    f32 blinkPhase;  // the blink runs when not 0
    bool shown, emitting;  // emission is left alone while hidden
    // Full speed, 42666.668, gives 50 (Size plus SizeVar). The first-gear nitro cases at half that
    // speed give 10 + 40 * 0.5 = 30. In second gear, or at a slow speed, the flame stays at the
    // base of 10.
    f32 length;  // the flame; 30 +- 2.56 at half the full speed
    bool trail;
  } const cases[] = {
      {"cruising", false, 2, 2, 5000.0f, false, false, 0.0f, true, false, 10.0f, false},
      {"gear up at speed", false, 2, 3, 5000.0f, false, false, 0.0f, true, true, 10.0f, false},
      {"gear down at speed backwards", false, 2, 1, -5000.0f, false, false, 0.0f, true, true, 10.0f, false},
      {"gear change slow", false, 1, 2, 1279.0f, false, false, 0.0f, true, false, 10.0f, false},
      {"nitro first gear", true, 1, 1, 21333.334f, false, false, 0.0f, true, true, 30.0f, true},
      {"nitro second gear", true, 2, 2, 21333.334f, false, false, 0.0f, true, true, 10.0f, true},
      {"nitro slow", true, 1, 1, 1000.0f, false, false, 0.0f, true, true, 10.0f, false},
      {"hidden car", false, 2, 3, 5000.0f, true, false, 0.0f, false, false, -1.0f, false},
      {"first-person view", true, 1, 1, 21333.334f, false, true, 0.0f, false, false, -1.0f, false},
      {"blink, sin 0.31", false, 2, 3, 5000.0f, false, false, 0.01f, true, true, 10.0f, false},
      {"blink, sin 0.59", false, 2, 3, 5000.0f, false, false, 0.02f, false, false, -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    car_->Show(!c.hidden, false);
    Car_SetFirstPersonView(c.firstPerson);
    car_->SetBlinkTimer(c.blinkPhase != 0.0f ? 9999999.0f : 0.0f);
    car_->SetBlinkPhase(c.blinkPhase);
    Fx(CAR_EFFECT_EXHAUST)->Activate();
    Drive(c.speed, c.prevGear, c.gear, c.nitro);

    // All three effects take the same visibility as the car.
    for (u32 i = 0; i < CAR_EFFECT_COUNT; ++i) EXPECT_EQ(c.shown, Shown(Fx(i))) << "effect " << i;
    EXPECT_EQ(c.shown, Fx(CAR_EFFECT_EXHAUST)->IsActive());
    if (c.shown) {
      EXPECT_EQ(c.emitting, Emitting(Fx(CAR_EFFECT_EXHAUST)));
    }
    // A negative length marks cases whose flame is not checked.
    if (c.length > 0.0f) {
      EXPECT_NEAR(c.length, car_->GetFlameLength(), c.length == 30.0f ? 2.56f : 1e-4f);
    }
    if (c.length == 30.0f) {
      // At half length, red is halfway between the white start (255) and the black end (0), which
      // is 127.5.
      EXPECT_NEAR(127.5f, car_->GetFlameColor().r, 0.01f);
    }
    if (c.shown) {
      // The trail's nitro flag is only checked while the effects are shown. It is set only for
      // nitro at the first-gear speed, not when slow.
      EXPECT_EQ(c.trail, (Fx(CAR_EFFECT_TRAIL)->effectFlags & CAR_TRAIL_NITRO) != 0);
    }
  }
}

TEST_F(CarEffectsTest, AGearChangePuffsForHalfASecond) {
  // The change from gear 1 to gear 2 at speed starts the puff.
  Drive(5000.0f, 1, 2, false);
  EXPECT_TRUE(Emitting(Fx(CAR_EFFECT_EXHAUST)));
  for (int frame = 1; frame <= 3; ++frame) {  // 0.375, 0.25, 0.125 s left
    Drive(5000.0f, 2, 2, false);
    EXPECT_TRUE(Emitting(Fx(CAR_EFFECT_EXHAUST))) << frame;
  }
  // The fifth frame after the change, 0.5 s later, stops the emission.
  Drive(5000.0f, 2, 2, false);
  EXPECT_FALSE(Emitting(Fx(CAR_EFFECT_EXHAUST)));
}

TEST_F(CarEffectsTest, TheNitroFlameWandersWithinItsOffsetAndGrowsWithSpeed) {
  f32 lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 200; ++i) {
    // At full speed in first gear, the flame sits at 50 plus a random offset of at most 2.56
    // either way.
    Drive(42666.668f, 1, 1, true);
    lo = std::min(lo, car_->GetFlameLength());
    hi = std::max(hi, car_->GetFlameLength());
  }
  EXPECT_GE(lo, 50.0f - 2.56f - 1e-3f);
  EXPECT_LE(hi, 50.0f + 2.56f + 1e-3f);
  EXPECT_GT(hi - lo, 1.0f);  // the offset is random, not fixed
  // At full length, the colour has reached the black end colour.
  EXPECT_NEAR(0.0f, car_->GetFlameColor().r, 1e-3f);
}

TEST_F(CarEffectsTest, WithoutAnExhaustNothingChanges) {
  // With no exhaust, the frame leaves the trail as it was. Here the trail was hidden and carries
  // no nitro flag, even with nitro on at the first-gear speed.
  car_->SetEffect(CAR_EFFECT_EXHAUST, nullptr);
  Fx(CAR_EFFECT_TRAIL)->Hide(false);
  Drive(21333.334f, 1, 1, true);
  EXPECT_FALSE(Shown(Fx(CAR_EFFECT_TRAIL)));
  EXPECT_EQ(0u, Fx(CAR_EFFECT_TRAIL)->effectFlags & CAR_TRAIL_NITRO);
}

// The race's cars take their effects from the templates of the data root.
TEST(CarEffectsFromTemplates, EachCarHangsItsOwnEffectsOnItselfAndFreesThem) {
  // Live effects are counted, so the test can show that the harness adds two per car (the third
  // slot has no name) and frees them all when it goes.
  const s32 before = Effect::GetLiveCount();
  {
    RaceHarness::Options options;
    options.cars = 2;
    options.keyboard = false;
    options.sounds = false;
    options.ghostFrames = 0;
    options.effects = true;
    RaceHarness race(options);
    ASSERT_TRUE(race.IsReady());
    EXPECT_EQ(before + 4, Effect::GetLiveCount());
    for (s32 i = 0; i < 2; ++i) {
      Car* car = race.GetCar(i);
      Effect* exhaust = car->GetEffect(CAR_EFFECT_EXHAUST);
      Effect* trail = car->GetEffect(CAR_EFFECT_TRAIL);
      ASSERT_NE(nullptr, exhaust);
      ASSERT_NE(nullptr, trail);
      EXPECT_EQ(nullptr, car->GetEffect(CAR_EFFECT_THIRD));  // no name: none
      // Each effect's transform hangs from its own car's transform.
      EXPECT_EQ(&car->GetTransform(), exhaust->GetTransform().parent);
      EXPECT_EQ(&car->GetTransform(), trail->GetTransform().parent);
      ASSERT_EQ(1, exhaust->GetSystemCount());
      EXPECT_EQ(PS_TRAIL, trail->GetSystem(0)->data->PSType);
    }
    EXPECT_NE(race.GetCar(0)->GetEffect(CAR_EFFECT_EXHAUST), race.GetCar(1)->GetEffect(CAR_EFFECT_EXHAUST));
    // At rest the flame is the template's base.
    race.Step();
    // One step at rest leaves the flame at the template's base length.
    EXPECT_FLOAT_EQ(10.0f, race.GetCar(0)->GetFlameLength());
  }
  EXPECT_EQ(before, Effect::GetLiveCount());
}

}  // namespace

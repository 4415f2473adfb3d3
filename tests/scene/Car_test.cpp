// The car actor's own logic: damage, gauge and laps, the blink and respawn
// cycle, controls through the action table, exchange records, ghost poses
// and the engine-sound curves. The cars here have no model (the body is
// the bare default); driving on terrain is the race scenario's.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/physics/MassCar.h"
#include "engine/scene/Car.h"
#include "engine/scene/CarSound.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/Entity.h"
#include "engine/scene/RaceDescription.h"
#include "engine/scene/GenericAIs.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

// Restores the race globals the tests change.
class RaceGlobalsScope {
 public:
  RaceGlobalsScope() : laps_(Car::GetRaceLaps()), divisor_(Car::GetLapDivisor()), exchange_(Car_GetExchange()) {}
  ~RaceGlobalsScope() {
    Car_ClearRace();
    Car_SetSyncTable(nullptr, 0);
    Car::SetRaceLaps(laps_);
    Car::SetLapDivisor(divisor_);
    Car_SetExchange(exchange_);
    Car::GhostInit(0);
  }

 private:
  u8 laps_, divisor_, exchange_;
};

class CarTest : public ::testing::Test {
 protected:
  std::unique_ptr<Car> MakeCar(u8 index = 0) {
    std::unique_ptr<Car> car(new Car(&current_.pool));
    car->Init(nullptr, index, CAR_NAV_NONE);
    return car;
  }
  static void Pose(Car& car, f32 x, f32 y, f32 z, f32 yaw) {
    const f32 p[3] = {x, y, z};
    RQuat q;
    q.SetRotY(yaw);
    car.SetPose(p, q);
  }

  scenetest::FrameTime dt_{1.0f / 60.0f};
  scenetest::CurrentPool current_;
  RaceGlobalsScope globals_;
};

TEST_F(CarTest, InitMakesAClass11CarWithAFreshBodyAndDefaults) {
  std::unique_ptr<Car> car = MakeCar(3);
  EXPECT_EQ(static_cast<u32>(CLASS_CAR), car->GetClassId());
  EXPECT_EQ(3, car->GetIndex());
  ASSERT_NE(nullptr, car->GetBody());
  EXPECT_EQ(car->GetBody(), car->Vehicle::GetBody());
  EXPECT_EQ(car.get(), car->GetBody()->GetModel());
  EXPECT_EQ(0, car->GetDamage());
  EXPECT_EQ(100, car->GetDamageLeft());
  EXPECT_EQ(100, car->GetGaugeLevel());
  EXPECT_EQ(0u, car->GetExchangeFlags());
  EXPECT_FALSE(car->IsActive());
}

TEST_F(CarTest, DamageIsCappedAndReportsTheMaximum) {
  std::unique_ptr<Car> car = MakeCar();
  car->SetDamage(0, 10);
  EXPECT_FALSE(car->AddDamage(4.5f));
  EXPECT_EQ(4, car->GetDamage());
  EXPECT_EQ(5, car->GetDamageLeft());
  EXPECT_TRUE(car->AddDamage(20.0f));
  EXPECT_EQ(10, car->GetDamage());
  EXPECT_EQ(0, car->GetDamageLeft());

  // Entities that hit a car damage it through the hook the car installs.
  Car_InstallHooks();
  const EntityCarDamageHook hook = Entity_SetCarDamageHook(nullptr);
  car->SetDamage(0, 100);
  hook(car.get(), 2.0f);
  EXPECT_EQ(2, car->GetDamage());
  Entity_SetCarDamageHook(hook);
  // The pick-ups see the car's index.
  const BonusCarHooks bonus = AiEntityBonus_SetCarHooks(nullptr);
  ASSERT_NE(nullptr, bonus.carId);
  EXPECT_EQ(car->GetIndex(), bonus.carId(car.get()));
  EXPECT_EQ(-1, bonus.carId(nullptr));
  AiEntityBonus_SetCarHooks(&bonus);
}

TEST_F(CarTest, GaugeReadsRoundHalfAwayFromZeroAndTheLevelNeverBelowZero) {
  std::unique_ptr<Car> car = MakeCar();
  struct Case {
    f32 level, max;
    s32 readLevel, readMax;
  };
  const Case cases[] = {{2.5f, 2.5f, 3, 3},     {-1.0f, -2.5f, 0, -3}, {0.4f, 99.5f, 0, 100},
                        {0.0f, 0.49f, 0, 0},    {1.5f, -0.5f, 2, -1},  {100.0f, 100.0f, 100, 100}};
  for (const Case& c : cases) {
    car->SetGaugeValues(c.level, c.max);
    EXPECT_EQ(c.readLevel, car->GetGaugeLevel()) << c.level;
    EXPECT_EQ(c.readMax, car->GetGaugeMax()) << c.max;
  }
  car->SetGauge(7, 9);
  EXPECT_EQ(7, car->GetGaugeLevel());
  EXPECT_EQ(9, car->GetGaugeMax());
}

TEST_F(CarTest, LapsCountInDivisorStepsAndFinishAtTheRaceLaps) {
  std::unique_ptr<Car> car = MakeCar();
  Car::SetRaceLaps(3);
  Car::SetLapDivisor(1);
  car->SetLaps(2);
  EXPECT_EQ(2, car->GetLapCounter());
  EXPECT_EQ(2, car->GetCurrentLap());
  EXPECT_FALSE(car->HasFinished());
  Car::SetLapDivisor(4);
  car->SetLaps(3);
  EXPECT_EQ(12, car->GetLapCounter());
  EXPECT_EQ(3, car->GetCurrentLap());
  EXPECT_TRUE(car->HasFinished());
  car->SetCrossings(-2);
  car->ClearLapState();
  EXPECT_EQ(0, car->GetLapCounter());
  EXPECT_EQ(0, car->GetCrossings());
}

// A respawn puts the car 256 units ahead of its spawn actor, costs one
// damage point, starts the short blink and takes back the laps of backward
// crossings, never below none; a switch as spawn forgets the crossings.
TEST_F(CarTest, RespawnPlacesAheadOfTheSpawnChargesDamageAndKeepsLapsFromWrapping) {
  std::unique_ptr<Car> car = MakeCar();
  Actor* generic = current_.pool.CreateDefaultActor(CLASS_GENERIC);
  Actor* line = current_.pool.CreateDefaultActor(CLASS_SWITCH);
  ASSERT_NE(nullptr, generic);
  ASSERT_NE(nullptr, line);
  generic->GetTransform().SetPosition(1000.0f, 50.0f, -200.0f);
  generic->GetTransform().transform.rotation.SetRotY(1.5707964f);
  generic->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID));
  line->GetTransform().SetPosition(0.0f, 0.0f, 0.0f);

  struct Case {
    Actor* spawn;
    u8 laps;
    s8 crossings;
    u8 lapsAfter;
  };
  const Case cases[] = {{generic, 5, -2, 3}, {generic, 1, -3, 0}, {generic, 0, -1, 0},
                        {generic, 2, 1, 2},  {line, 1, -3, 1}};
  for (const Case& c : cases) {
    car->SetDamage(0, 100);
    Car::SetLapDivisor(1);
    car->SetLaps(c.laps);
    car->SetCrossings(c.crossings);
    car->SetSpawnActor(c.spawn);
    car->Respawn();
    EXPECT_EQ(c.lapsAfter, car->GetLapCounter()) << int(c.laps) << " " << int(c.crossings);
    EXPECT_EQ(c.crossings > 0 ? c.crossings : 0, car->GetCrossings());
    EXPECT_EQ(1, car->GetDamage());
    EXPECT_EQ(CAR_BLINK_RESPAWN, car->GetBlinkTimer());
    EXPECT_TRUE(car->GetBody()->TestFlag(MC_NO_COLLISION));
  }
  // Placed ahead of the generic spawn along its third axis.
  car->SetSpawnActor(generic);
  car->Respawn();
  generic->GetTransform().UpdateWorld();
  const f32* s = generic->GetTransform().world.t;
  const f32* row2 = generic->GetTransform().world.m + 6;
  const RVector& p = car->GetTransform().transform.position;
  EXPECT_NEAR(s[0] + 256.0f * row2[0], p.x, 0.05f);
  EXPECT_NEAR(s[1] + 256.0f * row2[1], p.y, 0.05f);
  EXPECT_NEAR(s[2] + 256.0f * row2[2], p.z, 0.05f);
  EXPECT_GT(std::fabs(row2[0]), 0.99f) << "the turned spawn points along x";

  // No spawn actor: nothing happens.
  car->SetSpawnActor(nullptr);
  car->SetDamage(0, 100);
  car->Respawn();
  EXPECT_EQ(0, car->GetDamage());
}

TEST_F(CarTest, BlinkRunsDownOnlyAtTheEndsOfItsRangeAndHoldsUntilReleased) {
  std::unique_ptr<Car> car = MakeCar();
  car->Activate();

  // Respawn blink: 3 s down to below 0, then the car is solid again.
  car->SetBlinkTimer(CAR_BLINK_RESPAWN);
  car->GetBody()->SetFlag(MC_NO_COLLISION, true);
  for (int i = 0; i < 2; ++i) car->UpdateBlink(1.0f);
  EXPECT_FLOAT_EQ(1.0f, car->GetBlinkTimer());
  EXPECT_TRUE(car->GetBody()->TestFlag(MC_NO_COLLISION));
  car->UpdateBlink(1.0f);  // run down to exactly 0: over
  EXPECT_EQ(0.0f, car->GetBlinkTimer());
  EXPECT_EQ(0.0f, car->GetBlinkPhase());
  EXPECT_FALSE(car->GetBody()->TestFlag(MC_NO_COLLISION));

  // Start blink: 1030 runs down to 1020, then waits, the car disabled.
  car->StartBlink();
  EXPECT_EQ(CAR_BLINK_START, car->GetBlinkTimer());
  EXPECT_TRUE(car->GetBody()->TestFlag(MC_NO_COLLISION));
  for (int i = 0; i < 3; ++i) car->UpdateBlink(5.0f);
  EXPECT_FLOAT_EQ(1015.0f, car->GetBlinkTimer());
  EXPECT_TRUE(car->IsActive());
  car->UpdateBlink(5.0f);
  EXPECT_FLOAT_EQ(1015.0f, car->GetBlinkTimer());
  EXPECT_FALSE(car->IsActive());
  EXPECT_FALSE(car->GetBody()->TestFlag(MC_ACTIVE));
  // The phase wraps within 0.2.
  car->SetBlinkTimer(2.0f);
  for (int i = 0; i < 20; ++i) {
    car->UpdateBlink(0.07f);
    EXPECT_LE(car->GetBlinkPhase(), 0.2f);
    EXPECT_GE(car->GetBlinkPhase(), 0.0f);
  }

  // A held crash keeps the timer until ClearUnsetValue, which touches
  // nothing else.
  car->Crash(true);
  EXPECT_EQ(CAR_BLINK_HOLD, car->GetBlinkTimer());
  car->UpdateBlink(100.0f);
  EXPECT_EQ(CAR_BLINK_HOLD, car->GetBlinkTimer());
  car->ClearUnsetValue();
  EXPECT_EQ(-1.0f, car->GetBlinkTimer());
  car->ClearUnsetValue();
  EXPECT_EQ(-1.0f, car->GetBlinkTimer());
  car->UpdateBlink(0.1f);
  EXPECT_EQ(0.0f, car->GetBlinkTimer());
  car->SetBlinkTimer(1500.0f);
  car->ClearUnsetValue();
  EXPECT_EQ(1500.0f, car->GetBlinkTimer());
}

// The action table turns the player's pad buttons into control flags; other
// cars and inactive steps read no pad.
TEST_F(CarTest, ControlsComeFromThePlayersPadThroughTheActionTable) {
  static const u32 kUp[] = {Input::BUTTON_UP, 0};
  static const u32 kLeft[] = {Input::BUTTON_LEFT, 0};
  static const u32 kUpA[] = {Input::BUTTON_UP | Input::BUTTON_A, 0};
  // A chord takes its buttons: the two-button chord first.
  static const PadActionMap::Action kTable[] = {{MassCar::CTRL_SHIFT_UP, PadActionMap::KIND_CHORD, kUpA},
                                                {MassCar::CTRL_THROTTLE, PadActionMap::KIND_CHORD, kUp},
                                                {MassCar::CTRL_LEFT, PadActionMap::KIND_CHORD, kLeft},
                                                {0, 0, nullptr}};
  std::unique_ptr<Car> car = MakeCar();
  std::unique_ptr<Car> other = MakeCar(1);
  Car* cars[] = {car.get(), other.get()};
  Car_SetRace(cars, 2, 0, car.get());
  car->SetActionTable(kTable);
  other->SetActionTable(kTable);
  EXPECT_EQ(MassCar::CTRL_THROTTLE | MassCar::CTRL_LEFT, car->MapControls(Input::BUTTON_UP | Input::BUTTON_LEFT));
  EXPECT_EQ(MassCar::CTRL_SHIFT_UP | MassCar::CTRL_LEFT,
            car->MapControls(Input::BUTTON_UP | Input::BUTTON_A | Input::BUTTON_LEFT));

  Input pad;
  std::memset(&pad, 0, sizeof pad);
  pad.current.buttons = Input::BUTTON_UP;
  pad.current.x = 32767;  // no pointer
  pad.current.y = 32767;
  car->UpdateControls(&pad, true);
  EXPECT_EQ(MassCar::CTRL_THROTTLE, car->GetExchangeFlags());
  EXPECT_EQ(0.0f, car->GetPointerX());
  pad.current.buttons = Input::BUTTON_LEFT;
  pad.current.x = 40;
  car->UpdateControls(&pad, true);
  EXPECT_EQ(MassCar::CTRL_LEFT, car->GetExchangeFlags());
  EXPECT_EQ(MassCar::CTRL_THROTTLE, car->GetPrevExchangeFlags());
  EXPECT_EQ(40.0f, car->GetPointerX());
  car->UpdateControls(&pad, false);
  EXPECT_EQ(0u, car->GetExchangeFlags());
  other->UpdateControls(&pad, true);
  EXPECT_EQ(0u, other->GetExchangeFlags());
}

TEST_F(CarTest, ExchangeRecordsCarryPoseAndFlagsBetweenCars) {
  std::unique_ptr<Car> sender = MakeCar(0);
  std::unique_ptr<Car> receiver = MakeCar(1);
  MPCarData records[2];
  records[0].Reset();
  records[1].Reset();
  EXPECT_EQ(-1, records[0].bonus);
  MPCarData* table[] = {&records[0], &records[1]};

  // Without a table nothing is exchanged.
  Pose(*sender, 1000.0f, 0.0f, 0.0f, 0.5f);
  sender->SyncOut();
  EXPECT_EQ(nullptr, sender->GetSyncRecord());

  Car_SetSyncTable(table, 2);
  sender->SetExchangeFlags(0x0009);
  sender->SyncOut();
  EXPECT_FLOAT_EQ(1000.0f, records[0].pos[0]);
  EXPECT_EQ(0x0009, records[0].flags);
  // The receiver reads its own record (index 1): the sender's values with
  // the fresh bit.
  records[1] = records[0];
  records[1].flags |= CAR_SYNC_FRESH;
  Pose(*receiver, 0.0f, 0.0f, 0.0f, 0.0f);
  receiver->SyncIn();
  EXPECT_EQ(0, records[1].flags & CAR_SYNC_FRESH);
  EXPECT_EQ(0x0009, receiver->GetExchangeFlags());
  EXPECT_NEAR(500.0f, receiver->GetTransform().transform.position.x, 1e-3f);
  EXPECT_NEAR(500.0f, receiver->GetBody()->GetPosition().x, 1e-3f);
  RQuat sent;
  sent.SetRotY(0.5f);
  EXPECT_NEAR(sent.y, receiver->GetTransform().transform.rotation.y, 1e-5f);
  // The body turns 0.8 of the way.
  RQuat body(receiver->GetBody()->GetRotation());
  RQuat expect;
  expect.SetRotY(0.4f);
  EXPECT_NEAR(std::fabs(expect.y), std::fabs(body.y), 1e-3f);
  // A bonus collected by the car lands in its record.
  Car_InstallHooks();
  const BonusCarHooks bonus = AiEntityBonus_SetCarHooks(nullptr);
  bonus.writeSync(receiver.get(), 5);
  EXPECT_EQ(5, records[1].bonus);
  AiEntityBonus_SetCarHooks(&bonus);
}

TEST_F(CarTest, GhostApplyPosesTheCarOnlyFromARecordedFrame) {
  std::unique_ptr<Car> car = MakeCar();
  Pose(*car, 10.0f, 20.0f, 30.0f, 0.0f);
  const RVector before = car->GetTransform().transform.position;

  // No ghost buffer, then a buffer without frames: the car stays.
  Car::GhostInit(0);
  Car::GhostApply(car.get());
  Car::GhostInit(16);
  Car::GhostApply(car.get());
  EXPECT_EQ(before.x, car->GetTransform().transform.position.x);
  EXPECT_EQ(before.z, car->GetTransform().transform.position.z);

  // One recorded frame, swapped in: the car takes its pose and its flags
  // without bit 0x800.
  std::unique_ptr<Car> runner = MakeCar(1);
  Pose(*runner, -400.0f, 5.0f, 900.0f, 1.0f);
  runner->SetExchangeFlags(0x0809);
  Car::GhostRecord(runner.get());
  Car::GhostSwap();
  Car::GhostApply(car.get());
  EXPECT_FLOAT_EQ(-400.0f, car->GetTransform().transform.position.x);
  EXPECT_FLOAT_EQ(900.0f, car->GetTransform().transform.position.z);
  EXPECT_FLOAT_EQ(-400.0f, car->GetBody()->GetPosition().x);
  EXPECT_EQ(0x0009, car->GetExchangeFlags());
}

// Auto-route on the oval (way 0 up x = 0 along +z, way 1 the far turn from
// (0, 15360) to (10240, 15360), route array 0 forward, 1 backward).
class CarAutoRouteTest : public CarTest {
 protected:
  void SetUp() override {
    BufHito::FreeDynamic();
    DataRootScope root(DataRootScope::Fixture(""));
    ASSERT_TRUE(race_.Load("/race/oval"));
    ASSERT_TRUE(race_.Install());
  }
  void TearDown() override { BufHito::FreeDynamic(); }
  std::unique_ptr<Car> MakeRouted() {
    std::unique_ptr<Car> car(new Car(&current_.pool));
    car->Init(nullptr, 0, CAR_NAV_CIRCUIT);
    return car;
  }
  // Posed facing (fx, 0, fz), checked against the car's forward row.
  static void PoseFacing(Car& car, f32 x, f32 z, f32 fx, f32 fz) {
    Pose(car, x, 0.0f, z, std::atan2(fx, fz));
    const f32* m = car.GetTransform().world.m;
    ASSERT_GT(m[6] * fx + m[8] * fz, 0.99f * std::sqrt(fx * fx + fz * fz));
  }
  RaceDescription race_;
};

TEST_F(CarAutoRouteTest, AimsAtTheNextPointUnlessAtTheLastOfTheWay) {
  std::unique_ptr<Car> car = MakeRouted();
  car->SetNavMode(1);
  // Up the first straight past point 1 (z 2560): point 2 is the aim.
  PoseFacing(*car, 0.0f, 3000.0f, 0.0f, 1.0f);
  car->AutoRoute();
  EXPECT_EQ(0, car->GetNavMode());
  ASSERT_NE(nullptr, car->GetNav()->GetWay());
  EXPECT_EQ(0, car->GetNav()->GetWayIndex());
  EXPECT_EQ(2, car->GetNav()->GetIndex());

  // At the end of the far turn, heading on along it (+x, a little +z):
  // the way's last point stays the aim.
  PoseFacing(*car, 10240.0f, 15400.0f, 1.0f, 0.1f);
  car->AutoRoute();
  EXPECT_EQ(1, car->GetNav()->GetWayIndex());
  EXPECT_EQ(6, car->GetNav()->GetIndex());
}

TEST_F(CarAutoRouteTest, TakesTheThirdThenTheSecondRouteArrayMarkingTheWayElseTheFirst) {
  struct Case {
    u8 first, second, third;  // the route arrays' byte for way 0
    s32 expected;             // the array the buffer follows
  } const cases[] = {
      {1, 2, 0, 1},  // the oval's own arrays: backward marks it
      {1, 2, 1, 2},  // the third wins
      {1, 2, 2, 2},
      {1, 0, 4, 0},  // bits other than 1 and 2 do not mark the way
      {0, 0, 0, 0},  // none marks it: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.first) << " " << int(c.second) << " " << int(c.third));
    hitosRoute(0)[0] = c.first;
    hitosRoute(1)[0] = c.second;
    hitosRoute(2)[0] = c.third;
    std::unique_ptr<Car> car = MakeRouted();
    PoseFacing(*car, 0.0f, 3000.0f, 0.0f, 1.0f);
    car->AutoRoute();
    ASSERT_EQ(0, car->GetNav()->GetWayIndex());
    EXPECT_EQ(hitosRoute(c.expected), car->GetNav()->GetFlags());
  }
}

TEST(EngineSound, CurvesFollowTheRpm) {
  EngineSound e;
  struct Case {
    f32 rpm;
    f32 rate;
    s32 volumeOn, volumeOff, nitro;
  };
  e.volumeTorqueOff = 0.5f;
  e.volumeNitroOn = 1.2f;
  e.engineVolume = 0.9f;
  // r = (rpm - 700) / 10300; v = clamp(0.5 r + 0.5, 0.5, 1).
  const Case cases[] = {
      {700.0f, 22050.0f, 57, 28, 68},     // r 0: v 0.5
      {5850.0f, 33075.0f, 85, 42, 102},   // r 0.5: v 0.75
      {11000.0f, 44100.0f, 114, 57, 136}, // r 1: v 1
      {21300.0f, 66150.0f, 114, 57, 136}, // r 2: v capped at 1
      {0.0f, 20551.457f, 57, 28, 68},     // below idle: v held at its minimum
  };
  for (const Case& c : cases) {
    e.SetRpm(c.rpm);
    EXPECT_NEAR(c.rate, e.SampleRate(), 0.5f) << c.rpm;
    EXPECT_EQ(c.volumeOn, e.Volume(true)) << c.rpm;
    EXPECT_EQ(c.volumeOff, e.Volume(false)) << c.rpm;
    EXPECT_EQ(c.nitro, e.VolumeNitro()) << c.rpm;
  }
  // The pitch rises with the rpm for a 22050 Hz sample.
  f32 last = 0.0f;
  for (f32 rpm = 800.0f; rpm < 11000.0f; rpm += 500.0f) {
    e.SetRpm(rpm);
    f32 pitch = 0.0f;
    ASSERT_TRUE(e.PitchFor(22050, pitch));
    EXPECT_GT(pitch, last);
    last = pitch;
  }
}

// A sample rate of 0 (infinite pitch) or a negative engine rate is logged
// and the loop keeps its last pitch.
TEST(EngineSound, NegativeOrInfinitePitchKeepsTheLastPitch) {
  LogRecorder log;
  EngineSound e;
  e.SetRpm(5850.0f);
  f32 pitch = 1.25f;
  EXPECT_FALSE(e.PitchFor(0, pitch));
  EXPECT_EQ(1.25f, pitch);
  EXPECT_TRUE(log.Contains("refused", 'E'));

  log.clear();
  e.samplerateCurve = -3.0f;  // the rate goes below 0
  EXPECT_LT(e.SampleRate(), 0.0f);
  EXPECT_TRUE(log.Contains("ATTENTION PLEASE: samplerate<0.0f!!!", 'E'));
  EXPECT_FALSE(e.PitchFor(22050, pitch));
  EXPECT_EQ(1.25f, pitch);
}

}  // namespace

// The car body in a world on a terrain made by terrainc: the drive step,
// the wheel check and tyre model, terrain contact and response, drag, the
// pair tests, ground following and the drawn tilt.
#include <cmath>
#include <memory>

#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "tests/physics/CarTestKit.h"
#include "tests/support/Recorders.h"

using namespace cartest;
using namespace physmath;

namespace {

const f32 kKmh = 71.111115f;
// Just above the world's slow speed, so that a launched car leaves the
// slow-speed damping.
const f32 kLaunch = 72.0f;
const f32 kDeg = 0.017453292f;

class MassCarStep : public CarWorld {
 protected:
  // A car on the drive lane at rest, its engine set.
  MassCar& Parked() { return AddCar(V(0, kRestHeight, 0)); }
  RVector Forward() const { return Row(car->GetRotation(), 2); }
};

TEST_F(MassCarStep, GoesUpTheGearsOnFlatGroundWithItsWheelsDown) {
  MassCar& c = Parked();
  model.flags = MassCar::CTRL_THROTTLE;
  int lowestGear = 9, highestGear = 0;
  for (int frame = 0; frame < 480; ++frame) {
    Run(1, kLaunch);
    ASSERT_EQ(0, c.GetStatus() & (MassCar::CAR_WHEELS_UP | MassCar::CAR_AIRBORNE)) << frame;
    ASSERT_NEAR(kRestHeight, c.GetPosition().y, 2.0f) << frame;
    ASSERT_NEAR(0.0f, c.GetPosition().x, 1.0f) << frame;
    lowestGear = std::min<int>(lowestGear, c.GetEngine().GetGear());
    highestGear = std::max<int>(highestGear, c.GetEngine().GetGear());
  }
  EXPECT_EQ(1, lowestGear);
  EXPECT_GE(highestGear, 2);
  EXPECT_GT(c.GetSpeed(), 50.0f * kKmh);
  EXPECT_GT(c.GetPosition().z, 5000.0f);
  EXPECT_GT(c.GetWheelRotFront(), -7.0f);  // spinning, kept within a turn
  EXPECT_NE(0.0f, c.GetWheelRateRear());
  EXPECT_NEAR(0.0f, c.GetTiltRoll(), 1e-3f);
  // The drawn car leans back under acceleration (at most 4 degrees).
  EXPECT_LE(std::fabs(c.GetTiltPitch()), 4.0f * kDeg + 1e-4f);
  // Coasting: the engine brakes the car to a standstill and it stays.
  model.flags = 0;
  Run(300);
  EXPECT_EQ(0.0f, c.GetSpeed());
  const RVector stopped = c.GetPosition();
  Run(60);
  EXPECT_NEAR(stopped.z, c.GetPosition().z, 0.01f);
}

TEST_F(MassCarStep, TurnsToTheSteeredSideAndLeansOut) {
  struct Case {
    u16 bit;
    f32 side;  // sign of the heading's x after the turn
  } cases[] = {{MassCar::CTRL_LEFT, -1.0f}, {MassCar::CTRL_RIGHT, 1.0f}};
  for (const Case& k : cases) {
    MassCar& c = Parked();
    model.flags = MassCar::CTRL_THROTTLE;
    Run(180, kLaunch);
    model.flags = MassCar::CTRL_THROTTLE | k.bit;
    Run(40, kLaunch);
    EXPECT_GT(Forward().x * k.side, 0.3f) << k.bit;
    EXPECT_GT(c.GetPosition().x * k.side, 10.0f) << k.bit;
    EXPECT_EQ(0, c.GetStatus() & MassCar::CAR_WHEELS_UP) << k.bit;
    EXPECT_NE(0.0f, c.GetTiltRoll()) << k.bit;
    EXPECT_LE(std::fabs(c.GetTiltRoll()), 8.0f * kDeg + 1e-4f) << k.bit;
    EXPECT_NEAR(c.GetSteering(), 0.4712389f * -k.side, 1e-5f) << k.bit;
    // The node carries the drawn pose: the body lifted by the tilt lift.
    EXPECT_NEAR(c.GetPosition().x, model.node.world.t[0], 0.5f);
    world->Remove(car.get());
  }
}

TEST_F(MassCarStep, IsStoppedByAWall) {
  struct Case {
    const char* name;
    f32 x;
    u32 touched;  // the body flag of the wall's class
  } cases[] = {{"surface-class wall", 5000.0f, MC_TOUCHED_OTHER_CLASS},
               {"ground-class wall on a ground and surface floor", 13000.0f, MC_TOUCHED_GROUND_CLASS}};
  for (const Case& k : cases) {
    MassCar& c = AddCar(V(k.x, kRestHeight, 5000));
    model.flags = MassCar::CTRL_THROTTLE;
    f32 fastest = 0.0f;
    for (int i = 0; i < 360; ++i) {
      Run(1, kLaunch);
      fastest = std::max(fastest, c.GetSpeed());
      ASSERT_NEAR(kRestHeight, c.GetPosition().y, 3.0f) << k.name << " frame " << i;
    }
    EXPECT_GT(fastest, 25.0f * kKmh) << k.name;
    EXPECT_LT(std::fabs(c.GetSpeed()), 2.0f * kKmh) << k.name;
    EXPECT_LT(c.GetPosition().z + 210.0f, 8192.0f + 1.0f) << k.name;
    EXPECT_GT(c.GetPosition().z, 7800.0f) << k.name;
    EXPECT_NEAR(k.x, c.GetPosition().x, 1.0f) << k.name;
    EXPECT_TRUE(c.TestFlag(k.touched)) << k.name;
    // Pushing against the wall the engine turns at its lowest.
    EXPECT_EQ(c.GetEngine().MinRpm() - 1.0f, c.GetEngine().GetRpm()) << k.name;
    model.flags = 0;
    world->Remove(car.get());
  }
}

TEST_F(MassCarStep, DoesNotCreepDownASlopeAtRest) {
  // Slope rising 1 in 4 along +z: the car set on it, facing up hill.
  const RVector n = Normalized(V(0, 1, -0.25f));
  const RVector f = Normalized(V(0, 0.25f, 1));
  const RVector r = Cross(n, f);
  const RVector ground = V(9216, 512, 0);
  const RVector at = ground + n * (kRestHeight - 1.0f);
  model.PlaceAt(at);
  const f32 rows[9] = {r.x, r.y, r.z, n.x, n.y, n.z, f.x, f.y, f.z};
  for (int i = 0; i < 9; ++i) model.node.world.m[i] = rows[i];
  car.reset(new MassCar);
  SetTestEngine(car->GetEngine());
  car->Init(&model);
  ASSERT_EQ(1, world->Add(car.get()));
  Run(60);
  const RVector settled = car->GetPosition();
  EXPECT_EQ(0, car->GetStatus() & MassCar::CAR_WHEELS_UP);
  Run(300);
  EXPECT_NEAR(settled.z, car->GetPosition().z, 0.5f);
  EXPECT_NEAR(settled.y, car->GetPosition().y, 0.5f);
  EXPECT_EQ(0.0f, car->GetSpeed());
}

TEST_F(MassCarStep, ThrottleFromRestEngagesFirstAndReleaseDropsIt) {
  const f32 dt = kFrame;
  struct Case {
    const char* name;
    f32 rolling;  // forward velocity at the start
    int gear;
    f32 throttle;
  } cases[] = {{"at rest", 0.0f, 1, 5.0f * dt},
               {"rolling forward", 300.0f, 1, 5.0f * dt},
               {"rolling backwards", -300.0f, 0, 0.0f}};
  for (const Case& k : cases) {
    MassCar& c = Parked();
    c.SetCarVelocity(V(0, 0, k.rolling));
    c.SetSpeed(k.rolling);
    c.Drive(0, 0.0f, 0.0f, 0, dt);  // the model's word: nothing held
    model.flags = MassCar::CTRL_THROTTLE;
    c.Drive(0, 0.0f, 0.0f, 0, dt);
    EXPECT_EQ(k.gear, c.GetEngine().GetGear()) << k.name;
    EXPECT_NEAR(k.throttle, c.GetThrottle(), 1e-6f) << k.name;
    if (k.gear == 1) {
      c.Drive(0, 0.0f, 0.0f, 0, dt);
      EXPECT_NEAR(10.0f * dt, c.GetThrottle(), 1e-6f) << k.name;
      model.flags = 0;
      c.Drive(0, 0.0f, 0.0f, 0, dt);
      EXPECT_EQ(0.0f, c.GetThrottle()) << k.name;
    }
    model.flags = 0;
    world->Remove(car.get());
  }
}

TEST_F(MassCarStep, SteeringSnapsReturnsAndSlowsWithSpeed) {
  const f32 dt = kFrame;
  const f32 full = 4.1887903f * dt;
  struct Case {
    const char* name;
    f32 start;
    u16 bits;
    f32 kmh;
    f32 command;
    f32 expected;
  } cases[] = {
      {"left from the right snaps to 0", -0.3f, MassCar::CTRL_LEFT, 0, 0, 0.0f},
      {"right from the left snaps to 0", 0.3f, MassCar::CTRL_RIGHT, 0, 0, 0.0f},
      {"left from 0", 0.0f, MassCar::CTRL_LEFT, 0, 0, full},
      {"right wins over left", 0.0f, MassCar::CTRL_LEFT | MassCar::CTRL_RIGHT, 0, 0, -full},
      {"left stops at the lock", 0.47f, MassCar::CTRL_LEFT, 0, 0, 0.4712389f},
      {"released returns at once", 0.4f, 0, 0, 0, 0.0f},
      {"half rate at 500 km/h", 0.0f, MassCar::CTRL_LEFT, 500, 0, full * (1.0f - 500 * kKmh * 1.40625e-05f)},
      {"a tenth at 900 km/h", 0.0f, MassCar::CTRL_LEFT, 900, 0, full * 0.1f},
      {"a tenth above 900 km/h", 0.0f, MassCar::CTRL_LEFT, 2000, 0, full * 0.1f},
      {"a command sets the angle", 0.1f, MassCar::CTRL_LEFT, 0, 0.5f, -0.5f * 0.4712389f},
  };
  MassCar& c = Parked();
  for (const Case& k : cases) {
    c.SetSteering(k.start);
    c.SetCarVelocity(V(0, 0, k.kmh * kKmh));
    model.flags = k.bits;
    c.Drive(0, k.command, 0.0f, 0, dt);
    EXPECT_NEAR(k.expected, c.GetSteering(), 1e-5f) << k.name;
  }
}

TEST_F(MassCarStep, EngineAboveTheCurveIsHeldAtLastPlusOneWithoutTorque) {
  MassCar& c = Parked();
  c.GetEngine().SetGear(1);
  c.SetCarVelocity(V(0, 0, 200.0f * kKmh));
  model.flags = MassCar::CTRL_THROTTLE;
  c.Drive(0, 0.0f, 0.0f, 0, kFrame);
  EXPECT_EQ(6001.0f, c.GetEngine().GetRpm());
  EXPECT_EQ(0.0f, c.GetWheelForce());
  EXPECT_EQ(0.0f, c.GetRearTraction());
  // That asked for second gear: while it shifts the throttle is off.
  EXPECT_EQ(2, c.GetEngine().GetNextGear());
  c.SetCarVelocity(V(0, 0, 5.0f));
  c.Drive(0, 0.0f, 0.0f, 0, kFrame);
  EXPECT_EQ(0.0f, c.GetThrottle());
  // Low: held at the first point less one, where the torque is the first's.
  c.GetEngine().SetShiftTimer(0.0f);
  c.GetEngine().SetNextGear(0);
  c.SetCarVelocity(V(0, 0, 5.0f));
  c.Drive(0, 0.0f, 0.0f, 0, kFrame);
  EXPECT_EQ(999.0f, c.GetEngine().GetRpm());
  EXPECT_GT(c.GetWheelForce(), 0.0f);
  // Neutral revs with the throttle.
  c.GetEngine().SetGear(0);
  c.SetThrottle(0.5f);
  c.SetCarVelocity(V(0, 0, -400.0f));
  c.SetSpeed(-400.0f);
  c.Drive(0, 0.0f, 0.0f, 0, kFrame);
  EXPECT_NEAR(6000.0f * (0.5f + kFrame), c.GetEngine().GetRpm(), 0.5f);
}

TEST_F(MassCarStep, SkidThresholds) {
  struct Case {
    const char* name;
    f32 kmh;
    f32 degPerSecond;
    u32 step;
    bool slowmo;
    bool skid;
  } cases[] = {
      {"101 deg/s at 60 km/h", 60, 101, 0, false, true},
      {"99 deg/s at 60 km/h", 60, 99, 0, false, false},
      {"negative yaw counts", 60, -101, 0, false, true},
      {"too slow to skid", 45, 150, 0, false, false},
      {"slow motion needs 200", 60, 199, 0, true, false},
      {"slow motion above 200", 60, 201, 0, true, true},
      {"skid step 2 needs 120", 60, 119, 2, false, false},
      {"skid step 2 above 120", 60, 121, 2, false, true},
  };
  MassCar& c = Parked();
  for (const Case& k : cases) {
    c.SetStatusBits(MassCar::CAR_SLOWMO, k.slowmo);
    c.SetSkidTimer(0.0f);
    c.SetCarVelocity(V(0, 0, k.kmh * kKmh));
    c.SetYawRate(k.degPerSecond * kDeg);
    c.Drive(0, 0.0f, 0.0f, k.step, kFrame);
    EXPECT_EQ(k.skid, c.IsSkidding()) << k.name;
    if (k.skid) {
      EXPECT_FLOAT_EQ(k.slowmo ? 0.03f : 0.3f, c.GetSkidTimer()) << k.name;
    }
  }
  // The timer keeps a skid going while the car still turns, then ends it.
  c.SetStatusBits(MassCar::CAR_SLOWMO, false);
  c.SetSkidTimer(0.1f);
  c.SetCarVelocity(V(0, 0, 20 * kKmh));
  c.SetYawRate(40 * kDeg);
  c.Drive(0, 0.0f, 0.0f, 0, 0.06f);
  EXPECT_TRUE(c.IsSkidding());
  c.Drive(0, 0.0f, 0.0f, 0, 0.06f);
  EXPECT_FALSE(c.IsSkidding());
  EXPECT_EQ(0.0f, c.GetSkidTimer());
}

TEST_F(MassCarStep, AirborneGravityFollowsThePitchButtons) {
  struct Case {
    u16 bits;
    f32 g;
  } cases[] = {{MassCar::CTRL_AIR_DOWN, 10.0f}, {MassCar::CTRL_AIR_UP, 4.0f}, {0, 5.5f}};
  for (const Case& k : cases) {
    MassCar& c = AddCar(V(0, 20000, 0));
    model.flags = k.bits;
    Run(3);
    ASSERT_TRUE(c.IsAirborne()) << k.bits;
    const f32 before = c.GetVelocity().y;
    Run(1);
    const f32 a = (c.GetVelocity().y - before) / kFrame;
    EXPECT_NEAR(-k.g * kEarthGravity, a, 0.01f * k.g * kEarthGravity) << k.bits;
    EXPECT_TRUE(std::isinf(model.clearance) || model.clearance > 10000.0f);
    world->Remove(car.get());
  }
}

TEST_F(MassCarStep, TerrainContactFillsAtMostFiveRecords) {
  struct Case {
    const char* name;
    f32 x;
    int records;
  } cases[] = {{"ground and surface bits: two per wheel, five at most", -5120.0f, 5},
               {"ground bits only: one per wheel", 0.0f, 4}};
  for (const Case& k : cases) {
    MassCar& c = AddCar(V(k.x, kRestHeight - 5.0f, 0));
    c.SetCarVelocity(V(0, -100, 0));
    ASSERT_EQ(1, c.CollideTerrain(&terrain)) << k.name;
    ASSERT_EQ(k.records, c.GetContactCount()) << k.name;
    for (int i = 0; i < k.records; ++i) {
      EXPECT_NEAR(5.0f, c.GetTerrainContact(i).depth, 1e-3f) << k.name << " " << i;
      EXPECT_NEAR(-100.0f, c.GetTerrainContact(i).impactVelocity, 1e-3f) << k.name << " " << i;
    }
    // The last wheel comes first; with both filters passing it gives the
    // same contact twice.
    EXPECT_NEAR(-80.0f, c.GetTerrainContact(0).point.x - k.x, 1e-3f) << k.name;
    EXPECT_NEAR(-140.0f, c.GetTerrainContact(0).point.z, 1e-3f) << k.name;
    if (k.records == 5) {
      EXPECT_NEAR(c.GetTerrainContact(0).point.x, c.GetTerrainContact(1).point.x, 1e-4f);
    }
    EXPECT_TRUE(c.TestFlag(MC_ON_TERRAIN)) << k.name;
    EXPECT_TRUE(c.TestFlag(MC_TERRAIN_PENETRATE)) << k.name;
    EXPECT_EQ(0, c.CollideTerrain(nullptr));
    world->Remove(car.get());
  }
}

TEST_F(MassCarStep, ChassisMeetsOtherBodiesAndCars) {
  MassCar& c = Parked();
  c.SetCarVelocity(V(0, 0, 500));
  std::unique_ptr<MassSphere> ball(new MassSphere);
  ball->SetRadius(50.0f);
  ball->SetPosition(V(0, kRestHeight, 250));
  ASSERT_EQ(1, c.Collide(ball.get()));
  EXPECT_EQ(ball.get(), c.GetBodyContact().other);
  EXPECT_EQ(&c, ball->GetBodyContact().other);
  EXPECT_NEAR(-1.0f, c.GetBodyContact().normal.z, 1e-4f);
  EXPECT_NEAR(-500.0f, c.GetBodyContact().impactVelocity, 1e-2f);
  EXPECT_TRUE(c.GetFrameFlags() & MC_BODY_TOUCH);
  EXPECT_TRUE(ball->GetFrameFlags() & MC_BODY_IMPACT);
  ball->SetPosition(V(0, kRestHeight, 400));
  EXPECT_EQ(0, c.Collide(ball.get()));

  FakeCar otherModel;
  otherModel.PlaceAt(V(0, kRestHeight, 400));
  MassCar other;
  SetTestEngine(other.GetEngine());
  other.Init(&otherModel);
  ASSERT_EQ(1, c.Collide(&other));
  EXPECT_EQ(&other, c.GetBodyContact().other);
  EXPECT_EQ(&c, other.GetBodyContact().other);
  EXPECT_GT(c.GetBodyContact().depth, 0.0f);
  // Wheels take no part: cars side by side, wheels overlapping, bodies not.
  otherModel.PlaceAt(V(180.5f, kRestHeight, 0));
  MassCar beside;
  beside.Init(&otherModel);
  EXPECT_EQ(0, c.Collide(&beside));
}

TEST_F(MassCarStep, DriveWithoutCurveOrGearsDoesNothing) {
  FakeCar m;
  m.PlaceAt(V(0, kRestHeight, 0));
  m.flags = MassCar::CTRL_THROTTLE | MassCar::CTRL_LEFT;
  MassCar c;
  c.Init(&m);
  c.Drive(0, 0.0f, kLaunch, 0, kFrame);
  EXPECT_EQ(0.0f, c.GetThrottle());
  EXPECT_EQ(0.0f, c.GetSteering());
  EXPECT_EQ(0, c.GetEngine().GetGear());
  ASSERT_TRUE(c.GetEngine().Set(TestCurve(), 16));
  c.Drive(0, 0.0f, kLaunch, 0, kFrame);
  EXPECT_EQ(0.0f, c.GetThrottle());
  ASSERT_TRUE(c.GetEngine().SetGears(TestRatios(), 5));
  c.Drive(0, 0.0f, kLaunch, 0, kFrame);
  EXPECT_GT(c.GetThrottle(), 0.0f);
}

// Without a minimum speed the throttle still launches the car past the
// world's slow-speed damping (which would hold it near 0.6 km/h), also in a
// world left at its own gravity (10 g, towards the ground).
TEST_F(MassCarStep, LaunchesWithoutAMinimumSpeed) {
  struct Case {
    f32 gravity;
    u32 mode;
    f32 sink;  // how far the wheels may press into the ground
  } cases[] = {{kEarthGravity, 0x20, 2.0f}, {25113.602f, 0x40, 8.0f}};
  for (const Case& k : cases) {
    world->SetGravity(k.gravity);
    world->SetGravityMode(k.mode);
    MassCar& c = Parked();
    model.flags = MassCar::CTRL_THROTTLE;
    for (int frame = 0; frame < 180; ++frame) {
      Run(1, 0.0f);
      ASSERT_NEAR(kRestHeight, c.GetPosition().y, k.sink) << k.gravity << " frame " << frame;
    }
    EXPECT_GT(c.GetSpeed(), 25.0f * kKmh) << k.gravity;
    model.flags = 0;
    world->Remove(car.get());
  }
}

}  // namespace

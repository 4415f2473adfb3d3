// The car body's engine and gearbox, its set-up from a car's model parts,
// axles, mode parameters, wheel spin and the compound it is built on.
#include <cmath>
#include <vector>

#include "engine/physics/MassBox.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsMath.h"
#include "tests/physics/CarTestKit.h"
#include "tests/support/Recorders.h"

using namespace cartest;
using namespace physmath;

namespace {

// ---------------------------------------------------------------------------
// Engine: torque curve

TEST(MassCarEngine, TorqueIsLinearBetweenPointsFirstBelowAndZeroAbove) {
  // The test curve's points, read back from the cases below, are 1000/200, 2000/280, 4000/320 and
  // 6000/260; Set keeps four of the 16 it may read, as GetPointCount confirms.
  Engine e;
  ASSERT_TRUE(e.Set(TestCurve(), 16));
  ASSERT_EQ(4, e.GetPointCount());
  struct Case {
    u32 rpm;
    f32 torque;
  };
  // Below the first point the first torque holds, past the last the result is 0, and between
  // points it is linear: 1500 is halfway from 200 to 280, giving 240, and 1001 gives 200 + 80 ×
  // 1/1000 = 200.08. The second 2000 comes right after 9000, so it is looked up from the far end
  // of the curve.
  const Case cases[] = {{0, 200.0f},    {999, 200.0f},  {1000, 200.0f}, {1500, 240.0f}, {2000, 280.0f},
                        {3000, 300.0f}, {4000, 320.0f}, {5000, 290.0f}, {6000, 260.0f}, {6001, 0.0f},
                        {9000, 0.0f},   {2000, 280.0f}, {1001, 200.08f}};
  for (const Case& c : cases) EXPECT_NEAR(c.torque, e.GetTorque(c.rpm), 1e-3f) << "rpm " << c.rpm;
  // GetTorqueScaled is GetTorque times a fixed factor, checked here at 5000 rpm where the torque
  // is 290.
  EXPECT_NEAR(e.GetTorque(5000) * 1.5258789e-05f, e.GetTorqueScaled(5000), 1e-6f);
}

TEST(MassCarEngine, CachedIndexWalksOneSegmentAtATime) {
  // Every point's torque is its rpm divided by 100, so any rpm inside the curve must give rpm /
  // 100 whichever segment the cache lands on.
  static const TorquePoint points[] = {{1000, 0, 10.0f}, {2000, 0, 20.0f}, {3000, 0, 30.0f},
                                       {4000, 0, 40.0f}, {5000, 0, 50.0f}, {6000, 0, 60.0f}};
  Engine e;
  ASSERT_TRUE(e.Set(points, 6));
  // A fresh Set points the cache at the first entry.
  EXPECT_EQ(0, e.GetCachedIndex());
  // Rising: each call lands on the upper point of its segment.
  std::vector<int> up;
  for (u32 rpm = 1500; rpm <= 5500; rpm += 1000) {
    EXPECT_NEAR(rpm / 100.0f, e.GetTorque(rpm), 1e-3f);
    up.push_back(e.GetCachedIndex());
  }
  // 1500 lies in 1000–2000 and leaves the cache on 1, and so on up to 5500 in 5000–6000, which
  // leaves 5.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), up);
  // Falling: the lower point of each segment.
  std::vector<int> down;
  for (u32 rpm = 4500; rpm >= 1500; rpm -= 1000) {
    EXPECT_NEAR(rpm / 100.0f, e.GetTorque(rpm), 1e-3f);
    down.push_back(e.GetCachedIndex());
  }
  // Walking down from 4500 the cache ends on the lower point of each segment: 3 for 4000–5000,
  // down to 0 for 1000–2000.
  EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), down);
  // A jump across the curve from the cache, both ways, and the ends.
  EXPECT_NEAR(55.0f, e.GetTorque(5500), 1e-3f);
  EXPECT_NEAR(12.5f, e.GetTorque(1250), 1e-3f);
  EXPECT_EQ(0.0f, e.GetTorque(6001));
  // An rpm past the last point leaves the cache on the last entry, 5, and one below the first sets
  // it to 0.
  EXPECT_EQ(5, e.GetCachedIndex());
  EXPECT_EQ(10.0f, e.GetTorque(10));
  EXPECT_EQ(0, e.GetCachedIndex());
  // One point: its torque at and below it, 0 above.
  Engine one;
  // With one point there is no segment to interpolate.
  ASSERT_TRUE(one.Set(points, 1));
  EXPECT_EQ(10.0f, one.GetTorque(1000));
  EXPECT_EQ(10.0f, one.GetTorque(500));
  EXPECT_EQ(0.0f, one.GetTorque(1001));
}

TEST(MassCarEngine, SetRefusesEmptyAndNonRisingCurvesAndKeepsTheOld) {
  // Each array breaks one rule: null points, a first rpm of 0 so no point is read, a maximum of 0,
  // two equal rpms, and an rpm that falls after rising.
  const TorquePoint empty[] = {{0, 0, 100.0f}};
  const TorquePoint flat[] = {{1000, 0, 100.0f}, {1000, 0, 120.0f}};
  const TorquePoint falling[] = {{1000, 0, 100.0f}, {3000, 0, 120.0f}, {2000, 0, 130.0f}};
  struct Case {
    const char* name;
    const TorquePoint* points;
    u32 maximum;
    const char* message;
  } cases[] = {{"null", nullptr, 4, "empty torque curve"},
               {"first rpm 0", empty, 1, "empty torque curve"},
               {"maximum 0", flat, 0, "empty torque curve"},
               {"equal rpm", flat, 2, "does not rise"},
               {"falling rpm", falling, 3, "does not rise"}};
  for (const Case& c : cases) {
    // Each case starts from a valid four-point curve so that a refusal can be seen to keep it.
    Engine e;
    ASSERT_TRUE(e.Set(TestCurve(), 16));
    // The recorder is made after the valid Set, and exactly one error is expected from the
    // refusal; it must name the file passed to Set and the reason.
    LogRecorder log;
    EXPECT_FALSE(e.Set(c.points, c.maximum, "car.bin")) << c.name;
    ASSERT_EQ(1u, log.records().size()) << c.name;
    EXPECT_TRUE(log.Contains("car.bin", 'E')) << c.name;
    EXPECT_TRUE(log.Contains(c.message, 'E')) << c.name;
    EXPECT_EQ(4, e.GetPointCount()) << c.name;
    // 300 at 3000 rpm is the old curve's value, so the refused points left no trace.
    EXPECT_NEAR(300.0f, e.GetTorque(3000), 1e-3f) << c.name;
  }
  // The curve ends at the first rpm 0 or at the maximum.
  Engine e;
  // A maximum of 2 cuts the test curve after 1000 and 2000, so MaxRpm is the rpm of the last point
  // kept.
  ASSERT_TRUE(e.Set(TestCurve(), 2));
  EXPECT_EQ(2, e.GetPointCount());
  EXPECT_EQ(2000u, e.MaxRpm());
  // Without a curve the torque is 0 and nothing drives.
  Engine none;
  // A default Engine has no points, and GetTorque of any rpm is 0.
  EXPECT_EQ(0.0f, none.GetTorque(1000));
  EXPECT_FALSE(none.HasDrivetrain());
}

TEST(MassCarEngine, RatiosOutsideTheTableAreZeroAndBadTablesRefused) {
  Engine e;
  // No gear table yet: every gear's ratio is 0.
  EXPECT_EQ(0.0f, e.GetRatio(1));
  ASSERT_TRUE(e.SetGears(TestRatios(), 5));
  EXPECT_FLOAT_EQ(3.2f, e.GetRatio(1));
  EXPECT_FLOAT_EQ(0.9f, e.GetRatio(5));
  // Negative gears and gears above the count of 5 give 0.
  for (s32 gear : {-1, 6, 100}) EXPECT_EQ(0.0f, e.GetRatio(gear)) << gear;
  // Three refusals follow: a table holding a NaN, a count of 0 and a null table; each logs one
  // record and the five-gear table stays.
  const f32 bad[] = {0.0f, NAN};
  LogRecorder log;
  EXPECT_FALSE(e.SetGears(bad, 1, "car.bin"));
  EXPECT_FALSE(e.SetGears(TestRatios(), 0, "car.bin"));
  EXPECT_FALSE(e.SetGears(nullptr, 3, "car.bin"));
  EXPECT_EQ(3u, log.records().size());
  EXPECT_EQ(5, e.GetGearCount());
  EXPECT_FLOAT_EQ(3.2f, e.GetRatio(1));
}

TEST(MassCarEngine, CurveSummaries) {
  Engine e;
  EXPECT_EQ(0.0f, e.MaxTorque());
  // With no curve the maximum starts at 0 and the minimum at kPhysicsNoHit.
  EXPECT_EQ(kPhysicsNoHit, e.MinTorque());
  ASSERT_TRUE(e.Set(TestCurve(), 16));
  EXPECT_EQ(320.0f, e.MaxTorque());
  EXPECT_EQ(200.0f, e.MinTorque());
  // Power peaks at the last point: 260 × 0.737562 × 6000 / 5252 ≈ 219.1, above the 320 point at
  // 4000 rpm at about 179.8. The 0.737562 factor is not part of Power, which at 5252 rpm returns
  // its torque unchanged.
  EXPECT_NEAR(260.0f * 0.737562f * 6000.0f / 5252.0f, e.MaxPower(), 1e-2f);
  EXPECT_NEAR(Engine::Power(100.0f, 5252.0f), 100.0f, 1e-2f);
  // Scaling by another curve: its factor inside its range, 1 outside.
  static const TorquePoint half[] = {{1500, 0, 0.5f}, {3000, 0, 0.5f}};
  Engine other;
  ASSERT_TRUE(other.Set(half, 2));
  // ScaleCurve multiplies each point by the other curve's torque at that point's rpm where the rpm
  // lies within 1500–3000, and by 1 elsewhere.
  e.ScaleCurve(other);
  EXPECT_EQ(200.0f, e.GetPoint(0).torque);
  // Only the 2000 point falls inside: 280 × 0.5 = 140, while 1000 and 4000 keep 200 and 320.
  EXPECT_EQ(140.0f, e.GetPoint(1).torque);
  EXPECT_EQ(320.0f, e.GetPoint(2).torque);
}

// ---------------------------------------------------------------------------
// Engine: gearbox

struct GearStep {
  // The rpm set on the engine before the step.
  f32 rpm;
  // Control bits for UpdateGear; the table below shows 0x40 shifting up, 0x80 shifting down and
  // 0x10 as the brake.
  u32 buttons;
};

// Runs steps of 0.1 s and returns the gear after each.
std::vector<int> Shift(Engine& e, const std::vector<GearStep>& steps) {
  std::vector<int> gears;
  for (const GearStep& s : steps) {
    // The rpm is set before UpdateGear so each decision sees this step's rpm, and the gear is read
    // after it, so a shift decided in one step shows in a later entry.
    e.SetRpm(s.rpm);
    e.UpdateGear(s.buttons, 0.1f);
    gears.push_back(e.GetGear());
  }
  return gears;
}

Engine GearedEngine(u8 mode, s8 gears) {
  Engine e;
  // A 0 entry, then six forward ratios, each lower than the last; callers pass 6 or 5 gears.
  const f32 ratios[] = {0.0f, 3.0f, 2.5f, 2.0f, 1.5f, 1.2f, 1.0f};
  EXPECT_TRUE(e.Set(TestCurve(), 16));
  EXPECT_TRUE(e.SetGears(ratios, gears));
  e.SetMode(mode);
  // Zero shift times let a decided gear engage on the next update without waiting on the timer.
  e.SetShiftTimes(0.0f, 0.0f);
  // Every geared engine starts in first.
  e.SetGear(1);
  return e;
}

TEST(MassCarEngine, AutomaticWithHoldStaysInSecondUntilShiftUp) {
  // In AUTOMATIC_HOLD the box goes from 1 to 2 at the top of the curve and then holds 2 for five
  // more steps at 6000 rpm.
  Engine e = GearedEngine(Engine::AUTOMATIC_HOLD, 6);
  // At the top of the curve: a step to decide, a step to take the gear.
  EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 2, 2}),
            Shift(e, {{6000, 0}, {6000, 0}, {6000, 0}, {6000, 0}, {6000, 0}, {6000, 0}}));
  // One 0x40 step releases the hold: 3 is taken on the next step, and with rpm still at 6000 the
  // box goes on to 4 two steps later.
  EXPECT_EQ((std::vector<int>{2, 3, 3, 4}), Shift(e, {{6000, 0x40}, {6000, 0}, {6000, 0}, {6000, 0}}));
  // Plain automatic goes on up to the last gear.
  Engine a = GearedEngine(Engine::AUTOMATIC, 6);
  // Twelve steps at 6000 leave room for five upshifts of two steps each, ending in the top gear 6.
  std::vector<int> gears = Shift(a, std::vector<GearStep>(12, GearStep{6000, 0}));
  EXPECT_EQ(6, gears.back());
}

TEST(MassCarEngine, GearboxModesTable) {
  // Downshift point: 1000 + (6000 - 1000) / 4 = 2250, with the brake
  // button 1000 + 3 x 1250 = 4750.
  struct Case {
    const char* name;
    u8 mode;
    s8 start;
    std::vector<GearStep> steps;
    std::vector<int> gears;
  } cases[] = {
      {"manual up", Engine::MANUAL, 1, {{3000, 0x40}, {3000, 0}, {3000, 0x40}, {3000, 0}}, {1, 2, 2, 3}},
      {"manual down", Engine::MANUAL, 3, {{3000, 0x80}, {3000, 0}}, {3, 2}},
      {"manual holds first", Engine::MANUAL, 1, {{1000, 0x80}, {1000, 0}}, {1, 1}},
      {"manual never past the top", Engine::MANUAL, 5, {{6000, 0x40}, {6000, 0}}, {5, 5}},
      {"manual ignores rpm", Engine::MANUAL, 3, {{6000, 0}, {500, 0}, {500, 0}}, {3, 3, 3}},
      {"manual auto-down low rpm", Engine::MANUAL_AUTO_DOWN, 3, {{2250, 0}, {2250, 0}}, {3, 2}},
      {"manual auto-down keeps above", Engine::MANUAL_AUTO_DOWN, 3, {{2251, 0}, {2251, 0}}, {3, 3}},
      {"automatic down", Engine::AUTOMATIC, 3, {{2000, 0}, {2000, 0}}, {3, 2}},
      {"automatic brake downshifts early", Engine::AUTOMATIC, 3, {{4700, 0x10}, {4700, 0x10}}, {3, 2}},
      {"automatic no brake keeps gear", Engine::AUTOMATIC, 3, {{4700, 0}, {4700, 0}}, {3, 3}},
      {"automatic neutral stays", Engine::AUTOMATIC, 0, {{6000, 0}, {6000, 0x40}}, {0, 0}},
  };
  for (Case& c : cases) {
    // GearedEngine puts every case in first with five gears; SetGear then moves it to the case's
    // start.
    Engine e = GearedEngine(c.mode, 5);
    e.SetGear(c.start);
    // Manual shifts come from the buttons alone, each press showing one step later and needing a
    // release before the next; MANUAL_AUTO_DOWN drops a gear at 2250 exactly but not at 2251;
    // AUTOMATIC with 0x10 drops at 4700, under the 4750 brake point, but keeps the gear without
    // it; neutral never leaves 0.
    EXPECT_EQ(c.gears, Shift(e, c.steps)) << c.name;
  }
}

TEST(MassCarEngine, ShiftTimerHoldsTheGearboxAndNeutralDropsTheResult) {
  // Five gears, first gear and 6000 rpm: an automatic upshift is due at once.
  Engine e = GearedEngine(Engine::AUTOMATIC, 5);
  // Quarter-second shift times make the timer visible across 0.1 s updates.
  e.SetShiftTimes(0.25f, 0.25f);
  e.SetRpm(6000);
  // UpdateGear returns 1 on the update that decides a shift, storing 2 as the next gear and
  // loading the timer.
  EXPECT_EQ(1, e.UpdateGear(0, 0.1f));
  EXPECT_EQ(2, e.GetNextGear());
  EXPECT_FLOAT_EQ(0.25f, e.GetShiftTimer());
  EXPECT_EQ(0, e.UpdateGear(0, 0.1f));
  EXPECT_EQ(0, e.UpdateGear(0, 0.1f));
  EXPECT_EQ(0, e.UpdateGear(0, 0.1f));
  // Three 0.1 s updates take 0.25 down to 0, not below, while the gear stays 1 and each update
  // returns 0.
  EXPECT_EQ(0.0f, e.GetShiftTimer());
  EXPECT_EQ(1, e.GetGear());
  EXPECT_EQ(0, e.UpdateGear(0, 0.1f));  // the pending gear engages
  EXPECT_EQ(2, e.GetGear());
  EXPECT_EQ(0, e.GetNextGear());
  e.SetGear(0);
  // In neutral a shift-up button decides nothing, so UpdateGear returns 0.
  EXPECT_EQ(0, e.UpdateGear(0x40, 0.1f));
}

// ---------------------------------------------------------------------------
// Set-up

TEST(MassCar, InitBuildsChassisAndFourWheelsFromTheModel) {
  FakeCar model;
  model.PlaceAt(V(100, 200, 300));
  MassCar car;
  // Init builds part 0, a box chassis, and parts 1 to 4, one sphere per wheel, all parented to the
  // car.
  car.Init(&model);
  EXPECT_EQ(MC_TYPE_CAR, car.GetType());
  ASSERT_EQ(5, car.GetPartCount());
  EXPECT_EQ(MC_TYPE_BOX, car.GetPart(0).body->GetType());
  EXPECT_EQ(&car, car.GetPart(0).body->GetParent());
  for (int i = 0; i < 4; ++i) {
    const MassConstraint& w = car.GetPart(i + 1);
    ASSERT_EQ(MC_TYPE_SPHERE, w.body->GetType());
    EXPECT_EQ(&car, w.body->GetParent());
    EXPECT_FLOAT_EQ(40.0f, w.body->GetBoundingRadius());
    EXPECT_FLOAT_EQ(20.0f, w.body->GetMass());
    // Each wheel's offset is its model position lowered by 25.6 on y, with z unchanged.
    EXPECT_FLOAT_EQ(model.wheelAt[i].y - 25.6f, w.offset.y);
    EXPECT_FLOAT_EQ(model.wheelAt[i].z, w.offset.z);
    RVector at;
    ASSERT_TRUE(car.GetWheelPosition(i, at));
    EXPECT_NEAR(100 + model.wheelAt[i].x, at.x, 1e-3f);
    // Every wheel ends up at y 144.4, 55.6 below the car's 200, and at the car's x plus the
    // model's wheel x.
    EXPECT_NEAR(200 - 55.6f, at.y, 1e-3f);
  }
  // Mass of the car, its chassis box and the wheels; extents hold the
  // wheels' bottoms; defaults.
  EXPECT_FLOAT_EQ(1470.0f + 100.0f + 80.0f, car.GetMass());
  // -95.6 is the wheel centres' -55.6 less the wheel radius 40; the total mass is the car's 1470,
  // the box's 100 and four wheels of 20.
  EXPECT_NEAR(-95.6f, car.GetAxisNeg().y, 1e-3f);
  EXPECT_NEAR(76.8f, car.GetAxisPos().y, 1e-3f);  // grown from the default extents
  EXPECT_NEAR(210.0f, car.GetAxisPos().z, 1e-3f);
  // A zero mean offset on x and z means the four wheels balance about the car's centre.
  EXPECT_NEAR(0.0f, car.GetMeanWheelOffset().x, 1e-4f);
  EXPECT_NEAR(0.0f, car.GetMeanWheelOffset().z, 1e-4f);
  // Init's defaults: rear drive, an automatic gearbox in neutral, and the jump gap and ground gap
  // limit that SetModeParams(1) gives below.
  EXPECT_EQ(MassCar::DRIVE_REAR, car.GetDrive());
  EXPECT_EQ(Engine::AUTOMATIC, car.GetEngine().GetMode());
  EXPECT_EQ(0, car.GetEngine().GetGear());
  EXPECT_FLOAT_EQ(1280.0f, car.GetJumpGap());
  EXPECT_FLOAT_EQ(512.0f, car.GetGroundGapLimit());
  EXPECT_FLOAT_EQ(40.0f, car.GetWheelRadius());
  f32 k[4];
  car.GetCoefficients(k);
  EXPECT_EQ((std::vector<f32>{3.0f, 3.0f, 10.0f, 0.1f}), std::vector<f32>(k, k + 4));
  EXPECT_NEAR(200.0f, car.GetPosition().y, 1e-3f);
  // Init leaves the car at the model's y of 200 and sets MC_LINKED.
  EXPECT_TRUE(car.TestFlag(MC_LINKED));
}

TEST(MassCar, InitWithoutPartsOrWithoutABody) {
  struct Case {
    const char* name;
    u32 classId;
    bool body;
    bool sceneBox;
    int parts;
  } cases[] = {{"class 0 takes the scene box", 0, true, true, 1},
               {"class 0 without scene box", 0, true, false, 0},
               {"no body mesh", 11, false, true, 0}};
  // Class 0 gets one part, the scene box, adding its 100 to 1470; class 0 without a scene box, and
  // a model without a body mesh, get no parts at all.
  for (const Case& c : cases) {
    FakeCar model;
    model.classId = c.classId;
    model.hasBody = c.body;
    model.hasSceneBox = c.sceneBox;
    MassCar car;
    car.Init(&model);
    EXPECT_EQ(c.parts, car.GetPartCount()) << c.name;
    EXPECT_FLOAT_EQ(c.parts ? 1570.0f : 1470.0f, car.GetMass()) << c.name;
    RVector at;
    // Without wheel parts GetWheelPosition reports failure for wheel 0.
    EXPECT_FALSE(car.GetWheelPosition(0, at)) << c.name;
  }
  // Init again replaces the parts.
  FakeCar model;
  MassCar car;
  car.Init(&model);
  // A second Init on the same model gives 1650, the one-Init total, so the first Init's parts are
  // neither kept nor counted twice.
  car.Init(&model);
  EXPECT_EQ(5, car.GetPartCount());
  EXPECT_FLOAT_EQ(1650.0f, car.GetMass());
}

TEST(MassCar, SetupAxlesAndModeParams) {
  FakeCar model;
  // Rear wheels at z -160 give a rear distance of 160; the wheelbase is front plus rear, 140 +
  // 160.
  model.wheelAt[2].z = -160.0f;
  model.wheelAt[3].z = -160.0f;
  model.wheels[0].box[4] = 70.0f;
  model.wheels[1].box[4] = 70.0f;
  MassCar car;
  car.Init(&model);
  car.SetupAxles(true);
  EXPECT_FLOAT_EQ(140.0f, car.GetFrontDistance());
  EXPECT_FLOAT_EQ(160.0f, car.GetRearDistance());
  EXPECT_FLOAT_EQ(300.0f, car.GetWheelbase());
  EXPECT_FLOAT_EQ(40.0f, car.GetWheelRadius());
  car.SetDrive(MassCar::DRIVE_FRONT);
  // With false and front drive the radius is taken again, 35 here, while the wheelbase stays 300.
  car.SetupAxles(false);
  EXPECT_FLOAT_EQ(300.0f, car.GetWheelbase());
  EXPECT_FLOAT_EQ(35.0f, car.GetWheelRadius());
  // A drive value outside the named ones still sets up the axles, here with a radius of 81.152.
  car.SetDrive(7);
  car.SetupAxles(false);
  EXPECT_FLOAT_EQ(81.152f, car.GetWheelRadius());

  struct Mode {
    int mode;
    f32 jump, limit;
  } modes[] = {{1, 1280, 512}, {2, 3840, 256}, {0, 256, 768}, {5, 256, 768}, {-1, 256, 768}};
  // Mode 1 gives 1280/512 and mode 2 3840/256; every other mode, 0, 5 and -1 included, falls to
  // 256/768.
  for (const Mode& m : modes) {
    car.SetModeParams(m.mode);
    EXPECT_EQ(m.jump, car.GetJumpGap()) << m.mode;
    EXPECT_EQ(m.limit, car.GetGroundGapLimit()) << m.mode;
  }
}

TEST(MassCar, StatusAccessorsAndControlEdges) {
  FakeCar model;
  MassCar car;
  car.Init(&model);
  // CAR_AIRBORNE and MC_GRAVITY_SLIDE move oppositely: setting airborne clears the slide flag and
  // clearing airborne sets it again.
  car.SetStatusBits(MassCar::CAR_AIRBORNE, true);
  EXPECT_TRUE(car.IsAirborne());
  EXPECT_FALSE(car.TestFlag(MC_GRAVITY_SLIDE));
  car.SetStatusBits(MassCar::CAR_AIRBORNE, false);
  EXPECT_TRUE(car.TestFlag(MC_GRAVITY_SLIDE));
  car.SetSkid();
  EXPECT_TRUE(car.IsSkidding());
  // SetSkid sets a 0.3 s timer, and a tenth of that, 0.03, while CAR_SLOWMO is set.
  EXPECT_FLOAT_EQ(0.3f, car.GetSkidTimer());
  car.SetStatusBits(MassCar::CAR_SLOWMO, true);
  car.SetSkid();
  EXPECT_FLOAT_EQ(0.03f, car.GetSkidTimer());

  // Pressed needs the bit in the model's flags now and not in prevFlags, Released the reverse;
  // 0x8, set in both, is neither.
  model.prevFlags = 0x8;
  model.flags = 0x18;
  EXPECT_TRUE(car.Pressed(0x10));
  EXPECT_FALSE(car.Pressed(0x8));
  EXPECT_FALSE(car.Released(0x8));
  model.flags = 0;
  EXPECT_TRUE(car.Released(0x8));
  // The control word comes from the car, or from the caller for class 0.
  model.flags = 0x41;
  const u16 word = 0x22;
  // For a model of nonzero class the control comes from its flags, 0x41, and the passed word is
  // ignored.
  car.UpdateControl(&word);
  EXPECT_EQ(0x41, car.GetControl());
  model.classId = 0;
  car.UpdateControl(&word);
  EXPECT_EQ(0x22, car.GetControl());
  // Class 0 copies the passed word; a null pointer leaves the last control as it was.
  car.UpdateControl(nullptr);
  EXPECT_EQ(0x22, car.GetControl());
}

// ---------------------------------------------------------------------------
// Compound parts and wheel spin

TEST(MassCar, RefreshShapeKeepingPreviousMovesEveryWheel) {
  FakeCar model;
  MassCar car;
  car.Init(&model);
  std::vector<RVector> before;
  for (int i = 0; i < 4; ++i) before.push_back(car.GetWheelBody(i)->GetPosition());
  // SetPosition moves only the car; RefreshShape then places the parts from it.
  car.SetPosition(V(50, 0, 0));
  // With keep-previous 1 every part's previous position becomes the one it had before this
  // refresh, so the wheels stand 50 further on x with their old x as previous.
  car.RefreshShape(0, 1);
  for (int i = 0; i < 4; ++i) {
    const MassCenter* w = car.GetWheelBody(i);
    EXPECT_NEAR(before[i].x + 50.0f, w->GetPosition().x, 1e-3f) << i;
    EXPECT_NEAR(before[i].x, w->GetPrevPosition().x, 1e-3f) << i;
  }
  const MassCenter* chassis = car.GetPart(0).body;
  EXPECT_NEAR(50.0f, chassis->GetPosition().x, 1e-3f);
  EXPECT_NEAR(0.0f, chassis->GetPrevPosition().x, 1e-3f);
  // Without keep-previous the previous positions stay.
  car.SetPosition(V(80, 0, 0));
  // With 0 the positions follow the car to 80 while the previous x stays the value set by the
  // first refresh.
  car.RefreshShape(0, 0);
  EXPECT_NEAR(before[0].x, car.GetWheelBody(0)->GetPrevPosition().x, 1e-3f);
  EXPECT_NEAR(before[0].x + 80.0f, car.GetWheelBody(0)->GetPosition().x, 1e-3f);
}

TEST(MassCar, WheelSpinNeedsAWorldAndFollowsTheOwner) {
  FakeCar model;
  MassCar car;
  car.Init(&model);
  // The test needs no current world at the start, or the first checks would run with one.
  ASSERT_EQ(nullptr, PhysicsWorld::GetCurrent());
  // No world: nothing is read or changed.
  car.SetSteering(0.4f);
  model.node.world.t[2] = 100.0f;
  // Without a world RefreshWheelsRot changes nothing: the 0.4 steering and the moved node leave
  // rotation and smoothed steering at 0.
  car.RefreshWheelsRot();
  EXPECT_EQ(0.0f, car.GetWheelRotFront());
  EXPECT_EQ(0.0f, car.GetSmoothedSteering());

  PhysicsWorld world;
  world.Update(0.01f);  // one substep of 0.01 s
  ASSERT_FLOAT_EQ(0.01f, world.GetStep());
  model.prev = V(0, 0, 0);
  model.node.world.t[2] = 8.0f;  // 8 units forward in 0.01 s at radius 40: 20 rad/s
  car.RefreshWheelsRot();
  // Both axles get the same rate from the node's move since prev; the rotation adds rate × step,
  // 20 × 0.01 = 0.2.
  EXPECT_NEAR(20.0f, car.GetWheelRateFront(), 1e-3f);
  EXPECT_NEAR(20.0f, car.GetWheelRateRear(), 1e-3f);
  EXPECT_NEAR(0.2f, car.GetWheelRotFront(), 1e-4f);
  // The smoothed steering moves a quarter of the way to the target per call: 0 + 0.25 × 0.4 = 0.1.
  EXPECT_NEAR(0.1f, car.GetSmoothedSteering(), 1e-6f);
  // Airborne: the spin decays; the handbrake stops the rear wheels.
  car.SetStatusBits(MassCar::CAR_AIRBORNE, true);
  // Airborne, the rates decay by 0.9 per call: 20 becomes 18.
  car.RefreshWheelsRot();
  EXPECT_NEAR(18.0f, car.GetWheelRateFront(), 1e-3f);
  car.SetStatusBits(MassCar::CAR_HANDBRAKE, true);
  // The handbrake zeroes rate and rotation of the rear wheels only.
  car.RefreshWheelsRot();
  EXPECT_EQ(0.0f, car.GetWheelRateRear());
  EXPECT_EQ(0.0f, car.GetWheelRotRear());
  EXPECT_GT(car.GetWheelRateFront(), 0.0f);
  // The smoothed steering reaches 0 instead of creeping towards it.
  car.SetSteering(0.0f);
  for (int i = 0; i < 60; ++i) car.RefreshWheelsRot();
  EXPECT_EQ(0.0f, car.GetSmoothedSteering());
}

TEST(MassCar, CompoundBuildSumsPartsAndTestsTrianglesWithTheFastestPart) {
  MassCompound c;
  // The compound's own mass, 10, added to its parts' at build.
  c.SetMass(10.0f, false);
  RQuat id;
  id.Identity();
  std::unique_ptr<MassSphere> a(new MassSphere), b(new MassSphere);
  a->SetRadius(10.0f);
  b->SetRadius(20.0f);
  a->SetMass(5.0f, true);
  b->SetMass(7.0f, true);
  // release hands the raw pointers to AddPart, so the unique_ptrs no longer delete them; the parts
  // sit at +100 and -100 on x.
  c.AddPart(MassConstraint{V(100, 0, 0), id, a.release()});
  c.AddPart(MassConstraint{V(-100, 0, 0), id, b.release()});
  c.SetPosition(V(0, 100, 0));
  // BuildCompound sums masses, 10 + 5 + 7 = 22, and grows the x extents to the parts: -100 - 20 =
  // -120 and 100 + 10 = 110.
  c.BuildCompound();
  EXPECT_FLOAT_EQ(22.0f, c.GetMass());
  EXPECT_NEAR(120.0f, c.GetAxisNeg().x * -1.0f, 1e-4f);
  EXPECT_NEAR(110.0f, c.GetAxisPos().x, 1e-4f);
  EXPECT_NEAR(-76.8f, c.GetAxisNeg().y, 1e-4f);  // the compound's own extents stay inside
  // The parts are placed at the compound's position (0, 100, 0) plus their offsets.
  EXPECT_NEAR(100.0f, c.GetPart(0).body->GetPosition().x, 1e-4f);
  EXPECT_NEAR(100.0f, c.GetPart(0).body->GetPosition().y, 1e-4f);
  // A floor touching the big sphere only: its part wins, with the
  // compound's velocity at the contact.
  c.SetVelocity(V(0, -50, 0));
  RPolyColl floor{};
  floor.A = V(-10000, 85, -10000);
  floor.B = V(-10000, 85, 30000);
  floor.C = V(30000, 85, -10000);
  floor.Prepare();
  floor.material = 0x10;
  CollisionPoint hit;
  // The floor at y 85 reaches the big sphere, whose bottom is 100 - 20 = 80, 5 deep, but not the
  // small one, bottom at 90; so the hit is at x -100 with the compound's y velocity of -50.
  ASSERT_EQ(1, c.TestTriangle(floor, hit));
  EXPECT_NEAR(-100.0f, hit.point.x, 1e-3f);
  EXPECT_NEAR(5.0f, hit.depth, 1e-3f);
  EXPECT_NEAR(-50.0f, hit.impactVelocity, 1e-3f);
}

}  // namespace

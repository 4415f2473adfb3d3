// A whole race of the player's car on the race fixtures (scenec's car,
// rdbc's level and race description, sfxc's engine samples, terrainc's
// floor with a wall): 900 frames of 1/60 s driven from scripted keys
// through the car's action table. The car runs up the gears, steers to the
// side pressed, takes the checkpoint gates in order, ends against the wall
// with damage; its recorded lap replays as a ghost; its engine loop rises
// in pitch with the rpm.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/device/KeyStateSource.h"
#include "engine/physics/MassCar.h"
#include "engine/scene/BufHito.h"
#include "engine/scene/Car.h"
#include "engine/scene/GhostCar.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/Sound.h"
#include "tests/support/RaceHarness.h"

namespace {

const f32 kKmh = 0.0140625f;  // units per second to km/h
const f32 kWallZ = 40960.0f;

struct Sample {
  RVector pos;
  RVector forward;
  RVector right;
  f32 speedKmh;
  s8 gear;
  u16 status;
  s32 way;
  s8 navStatus;
  f32 rpm;
  f32 pitch;
  f32 damage;
};

Sample Take(Car& car) {
  Sample s;
  MassCar* body = car.GetBody();
  car.GetTransform().UpdateWorld();
  const f32* w = car.GetTransform().world.m;
  s.pos = car.GetTransform().transform.position;
  s.right.Set(w[0], w[1], w[2]);
  s.forward.Set(w[6], w[7], w[8]);
  s.speedKmh = body->GetSpeed() * kKmh;
  s.gear = body->GetEngine().GetGear();
  s.status = body->GetStatus();
  s.way = car.GetNav() ? car.GetNav()->GetWayIndex() : -1;
  s.navStatus = car.GetNav() ? car.GetNav()->GetStatus() : 0;
  s.rpm = body->GetEngine().GetRpm();
  Sound* loop = car.GetSound(CAR_SOUND_ENGINE);
  s.pitch = loop ? loop->GetPitch() : 0.0f;
  s.damage = car.GetDamageValue();
  return s;
}

f32 Dot(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The keys of frame f: throttle until the wall has thrown the car back
// (then the brake); at speed a short steer left, then a short steer right
// that turns the nose back.
void KeysFor(RaceHarness& race, s32 f, bool thrownBack) {
  if (thrownBack) {
    race.Release(KEY_UP);
    race.Press(KEY_DOWN);
  } else {
    race.Press(KEY_UP);
  }
  if (f >= 300 && f < 320)
    race.Press(KEY_LEFT);
  else
    race.Release(KEY_LEFT);
  if (f >= 360 && f < 380)
    race.Press(KEY_RIGHT);
  else
    race.Release(KEY_RIGHT);
}

class RaceScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(race.IsReady());
    car = race.GetCar();
    start = Take(*car);
    bool thrownBack = false;
    for (s32 f = 0; f < 900; ++f) {
      KeysFor(race, f, thrownBack);
      race.Step();
      samples.push_back(Take(*car));
      thrownBack = thrownBack || (samples.back().pos.z > kWallZ - 2048.0f && samples.back().speedKmh < 0.0f);
    }
  }

  RaceHarness race;
  Car* car = nullptr;
  Sample start{};
  std::vector<Sample> samples;
};

TEST_F(RaceScenario, TheCarDrivesTheLapFromTheKeys) {
  // On the grid: at the start door, on the checkpoint network's first way.
  EXPECT_NEAR(0.0f, start.pos.x, 1.0f);
  EXPECT_NEAR(0.0f, start.pos.z, 1.0f);
  EXPECT_EQ(0, start.way);

  // Up the gears past 50 km/h: each gear change on the way up is one step.
  s8 maxGear = 0;
  f32 maxSpeed = 0.0f;
  s32 firstWallFrame = -1;
  for (size_t f = 0; f < samples.size(); ++f) {
    const Sample& s = samples[f];
    if (firstWallFrame < 0 && s.pos.z > kWallZ - 1200.0f) firstWallFrame = static_cast<s32>(f);
    if (firstWallFrame < 0) {
      if (f > 0) {
        EXPECT_LE(s.gear, samples[f - 1].gear + 1) << f;
      }
      EXPECT_GE(s.gear, maxGear - 1) << f;
    }
    maxGear = std::max(maxGear, s.gear);
    maxSpeed = std::max(maxSpeed, s.speedKmh);
  }
  EXPECT_GE(maxGear, 3);
  EXPECT_GT(maxSpeed, 50.0f);

  // Never off the flat ground: on the floor's area, short of the wall, the
  // body resting at one height (wheels down).
  const f32 restY = samples[30].pos.y;
  for (size_t f = 0; f < samples.size(); ++f) {
    const Sample& s = samples[f];
    EXPECT_LT(std::fabs(s.pos.x), 32768.0f) << f;
    EXPECT_LT(s.pos.z, kWallZ + 512.0f) << f;
    EXPECT_NEAR(restY, s.pos.y, 128.0f) << f;
    EXPECT_EQ(0, s.status & MassCar::CAR_AIRBORNE) << f;
  }

  // Steering: Left turns the nose to the car's left (against its right
  // axis), Right back again.
  const Sample& beforeLeft = samples[299];
  const Sample& afterLeft = samples[340];
  EXPECT_LT(Dot(afterLeft.forward, beforeLeft.right), -0.02f);
  const Sample& beforeRight = samples[359];
  const Sample& afterRight = samples[400];
  EXPECT_GT(Dot(afterRight.forward, beforeRight.right), 0.02f);
}

TEST_F(RaceScenario, TheGatesAreTakenInOrderOnTheRoute) {
  std::vector<s32> ways;
  for (size_t f = 0; f < samples.size(); ++f) {
    const Sample& s = samples[f];
    if (ways.empty() || ways.back() != s.way) ways.push_back(s.way);
    // Heading along the route: never the wrong way; -3 only in the frame a
    // gate was taken.
    EXPECT_NE(HITO_STATUS_WRONG, s.navStatus) << f;
    if (f > 0 && s.way == samples[f - 1].way && samples[f - 1].speedKmh > 1.0f) {
      EXPECT_EQ(HITO_STATUS_RIGHT, s.navStatus) << f;
    }
  }
  EXPECT_EQ((std::vector<s32>{0, 1, 2}), ways);
}

TEST_F(RaceScenario, TheWallStopsTheCarAndDamagesIt) {
  size_t hit = 0;
  while (hit < samples.size() && samples[hit].pos.z < kWallZ - 1000.0f) ++hit;
  ASSERT_LT(hit, samples.size()) << "the car reached the wall";
  EXPECT_GT(samples[hit].speedKmh, 50.0f);
  EXPECT_EQ(0.0f, samples[hit].damage);
  // Within half a second it is stopped (thrown back), never through.
  f32 slowest = samples[hit].speedKmh;
  for (size_t f = hit; f < samples.size() && f < hit + 30; ++f) slowest = std::min(slowest, samples[f].speedKmh);
  EXPECT_LE(slowest, 0.0f);
  // The chassis may sink into the wall by up to half its length in the
  // frame of the hit; afterwards the car stays on the near side.
  for (size_t f = 0; f < samples.size(); ++f) {
    EXPECT_LT(samples[f].pos.z, kWallZ + 512.0f) << f;
    if (f > hit + 30) {
      EXPECT_LT(samples[f].pos.z, kWallZ - 256.0f) << f;
    }
  }
  EXPECT_GT(samples.back().damage, 0.0f);
  EXPECT_EQ(0.0f, start.damage);
}

TEST_F(RaceScenario, TheRecordedLapReplaysAsAGhostOnItsPath) {
  const GhostCarPlayer& rec = Car::GetGhostRecording();
  ASSERT_EQ(samples.size(), rec.GetValidFrames());
  Car::GhostSwap();
  Car ghost(NodePool::GetCurrent());
  ghost.Init("car", 1, CAR_NAV_NONE);
  ghost.SetDriver(CAR_DRIVER_GHOST);
  const f32 saved = RTimer::frameTime;
  RTimer::frameTime = RaceHarness::kFrame;
  for (size_t f = 0; f < samples.size(); ++f) {
    // Each play step moves the ghost's clock on by a frame first: step f
    // shows the frame recorded at step f + 1.
    Car::GhostApply(&ghost);
    const RVector& p = ghost.GetTransform().transform.position;
    const RVector& q = samples[std::min(f + 1, samples.size() - 1)].pos;
    const f32 d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    ASSERT_LT(d, 1.0f) << f;
    ASSERT_NEAR(q.x, ghost.GetBody()->GetPosition().x, 1.0f) << f;
  }
  RTimer::frameTime = saved;
}

TEST_F(RaceScenario, TheEngineLoopPitchRisesWithTheRpm) {
  ASSERT_NE(nullptr, car->GetSound(CAR_SOUND_ENGINE));
  ASSERT_NE(nullptr, car->GetSound(CAR_SOUND_IDLE));
  std::vector<std::pair<f32, f32>> points;
  for (const Sample& s : samples)
    if (s.rpm > car->GetBody()->GetEngine().MinRpm() + 100.0f) points.emplace_back(s.rpm, s.pitch);
  ASSERT_GT(points.size(), 100u);
  std::sort(points.begin(), points.end());
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].first > points[i - 1].first + 1.0f) {
      EXPECT_GE(points[i].second, points[i - 1].second) << i;
    }
  EXPECT_GT(points.back().second, points.front().second * 1.2f);
}

}  // namespace

namespace {

// The grid: from the last car of the array at the start door, each next
// slot 3072 further back, alternately 3840 to the right and back; every car
// on the floor, facing the door's way, placed on the checkpoint network,
// with the door as its spawn and its place in the loop as its position.
TEST(RaceGrid, CarsStandBehindTheStartDoorInTwoFiles) {
  RaceHarness::Options options;
  options.cars = 4;
  options.keyboard = false;
  options.sounds = false;
  RaceHarness race(options);
  ASSERT_TRUE(race.IsReady());
  const f32 expect[4][2] = {{3840.0f, -9216.0f}, {0.0f, -6144.0f}, {3840.0f, -3072.0f}, {0.0f, 0.0f}};
  const f32 restY = race.GetCar(3)->GetTransform().transform.position.y;
  for (s32 i = 0; i < 4; ++i) {
    Car* car = race.GetCar(i);
    const RVector& p = car->GetTransform().transform.position;
    EXPECT_NEAR(expect[i][0], p.x, 1.0f) << i;
    EXPECT_NEAR(expect[i][1], p.z, 1.0f) << i;
    EXPECT_NEAR(restY, p.y, 1.0f) << i;
    EXPECT_GT(p.y, 0.0f) << i;
    EXPECT_EQ(i, car->GetRacePosition());
    ASSERT_NE(nullptr, car->GetSpawnActor());
    EXPECT_EQ(static_cast<u32>(CLASS_SWITCH), car->GetSpawnActor()->GetClassId());
    ASSERT_NE(nullptr, car->GetNav());
    EXPECT_TRUE(car->GetNav()->IsPlaced()) << i;
    car->GetTransform().UpdateWorld();
    EXPECT_GT(car->GetTransform().world.m[8], 0.99f) << "facing +z";
  }
  // A few frames at rest: nobody creeps.
  race.Run(30);
  for (s32 i = 0; i < 4; ++i) EXPECT_NEAR(expect[i][1], race.GetCar(i)->GetTransform().transform.position.z, 2.0f) << i;
}

}  // namespace

/*
 * Tests for RaceDescription. It loads race data from fixture files or from source text built here,
 * and computes each way's point lengths, unit directions and total length on load. It also reads
 * gates, routes and the optional engine, engine sound, slow motion and car sound records, using
 * defaults where a record is absent. A refused description logs exactly one error naming the file
 * and the record, and keeps nothing, not even an earlier load. Loaded data can be handed to a
 * car's Engine, installed into the shared way table read through hitosbase and hitosRoute, and
 * then routed over with BufHitoCruise.
 */
#include "engine/scene/RaceDescription.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/physics/MassCar.h"
#include "engine/scene/BufHito.h"
#include "tests/scene/RaceTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using racetest::CleanTable;
using racetest::Source;
using racetest::Straight;
using racetest::Way;

namespace {

// Two ways joined end to end both ways round.
std::vector<Way> TwoWays() {
  Way a = Straight(0, 0, 3000, 3);
  Way b = Straight(0, 3000, 6000, 3);
  // In these ten floats, index 7 is the gate's target way, indices 3 to 5 its normal, index 6 its
  // half-width and the last its flags. Way a sets entry bit 0 (5 is 1 plus 4) and way b sets bit 1
  // (10 is 2 plus 8); the refusal cases show exactly one of bits 0 and 1 must be set.
  a.gates.push_back({0, 0, 3000, 0, 0, 1, 500, 1, 1, 5});
  b.gates.push_back({0, 0, 3000, 0, 0, 1, 500, 0, 2, 10});
  return {a, b};
}

// Mode 3, three rising (rpm, torque) pairs, and four ratios where the first is for gear 0, so the
// gear count is 3.
const char* kEngine =
    "[Engine]\nu8 Mode = 3\nfloat DownshiftTime = 0.3\nfloat UpshiftTime = 0.1\n"
    "20 Torque = 1000 100, 3000 300, 6000 200\n20 Ratios = 0 3 2 1\n";

}  // namespace

TEST(RaceDescription, TheOvalFixtureLoadsWithItsGeometryComputed) {
  DataRootScope root(DataRootScope::Fixture(""));
  RaceDescription race;
  ASSERT_TRUE(race.Load("/race/oval"));
  ASSERT_EQ(race.GetWayCount(), 4);
  ASSERT_EQ(race.GetRouteCount(), 2);
  const HitoWay* ways = race.GetWays();
  ASSERT_NE(ways, nullptr);
  // The way array holds one entry past GetWayCount, a terminator with no points and a zero count.
  EXPECT_EQ(ways[4].points, nullptr);
  EXPECT_EQ(ways[4].pointCount, 0);
  // The straight: 60 m in 6 pieces along +z.
  EXPECT_EQ(ways[0].pointCount, 7);
  // 60 m is 15360 units, so 256 units to the metre; 6 pieces give 7 points.
  EXPECT_NEAR(ways[0].length, 15360.0f, 0.5f);
  // The half circle of 20 m: 6 chords of 2 r sin(15 degrees).
  EXPECT_NEAR(ways[1].length, 6 * 2 * 5120.0f * std::sin(3.14159265f / 12), 1.0f);
  for (int w = 0; w < 4; ++w) {
    f32 sum = 0.0f;
    for (int i = 0; i < ways[w].pointCount; ++i) {
      const HitoPoint& p = ways[w].points[i];
      EXPECT_NEAR(RVector::LengthSq(p.dir), 1.0f, 1e-5f) << w << " " << i;
      sum += p.length;
      if (i + 1 < ways[w].pointCount) {
        // The direction points at the next point.
        RVector d;
        RVector::Sub(d, ways[w].points[i + 1].pos, p.pos);
        // A point's length is its distance from the previous point, so projecting the step onto
        // the previous point's direction returns that length only if the direction aims at the
        // next point.
        EXPECT_NEAR(RVector::Dot(d, p.dir), ways[w].points[i + 1].length, 0.5f);
      }
    }
    EXPECT_EQ(ways[w].points[0].length, 0.0f);
    // The first point carries length 0, so the per-point lengths sum to the way's length.
    EXPECT_NEAR(sum, ways[w].length, 0.5f);
    const HitoPoint& last = ways[w].points[ways[w].pointCount - 1];
    const HitoPoint& before = ways[w].points[ways[w].pointCount - 2];
    // The last point has no next point, so it takes its direction from the one before.
    EXPECT_EQ(last.dir.x, before.dir.x);
    EXPECT_EQ(last.dir.z, before.dir.z);
  }
  EXPECT_EQ(ways[0].points[0].id, 0);
  // Points that are not checkpoints carry HITO_NO_ID.
  EXPECT_EQ(ways[0].points[1].id, HITO_NO_ID);
  EXPECT_EQ(ways[2].points[3].id, 21);
  ASSERT_EQ(ways[0].gateCount, 2);
  EXPECT_NEAR(RVector::LengthSq(ways[0].gates[0].normal), 1.0f, 1e-5f);
  EXPECT_EQ(ways[0].gates[0].target, 1);
  EXPECT_EQ(ways[0].gates[0].flags, 5);
  EXPECT_EQ(ways[3].gates[0].target, 0);
  EXPECT_EQ(race.GetRoute(0)[3], 1);
  EXPECT_EQ(race.GetRoute(1)[0], 2);
  // A route index past the route count gives nullptr.
  EXPECT_EQ(race.GetRoute(2), nullptr);

  ASSERT_TRUE(race.HasEngine());
  const RaceEngine& e = race.GetEngine();
  EXPECT_EQ(e.mode, 2);
  EXPECT_EQ(e.GearCount(), 5);
  ASSERT_EQ(e.torque.size(), 5u);
  EXPECT_EQ(e.torque[4].rpm, 7000);
  EXPECT_FLOAT_EQ(e.torque[2].torque, 260.0f);
  EXPECT_FLOAT_EQ(e.upshiftTime, 0.2f);
  ASSERT_TRUE(race.HasEngineSound());
  EXPECT_EQ(race.GetEngineSound().engineSfx, Hash("car_engine"));
  EXPECT_EQ(race.GetEngineSound().samplerateMin, 11025);
  EXPECT_FLOAT_EQ(race.GetEngineSound().volumeTorqueOff, 0.7f);
  ASSERT_TRUE(race.HasSlowMotion());
  EXPECT_EQ(race.GetSlowMotion().sfxExit, Hash("slowmo_out"));
  EXPECT_FLOAT_EQ(race.GetSlowMotion().musicScale, 0.5f);
  EXPECT_STREQ(race.GetCarSound(13).GetName(), "car_scrape");
  // An unset car sound slot reads back as an empty hash.
  EXPECT_TRUE(race.GetCarSound(14).IsEmpty());
}

TEST(RaceDescription, OptionalRecordsTakeTheirDefaults) {
  RaceDescription race;
  ASSERT_TRUE(racetest::Load(race, Source(TwoWays(), {}, "[EngineSound]\nfloat VolumeMin = 0.25\n[CarSounds]\nhash Sound4 = up\n")));
  EXPECT_FALSE(race.HasEngine());
  EXPECT_FALSE(race.HasSlowMotion());
  // Even without a SlowMotion record, GetSlowMotion returns its defaults.
  EXPECT_FLOAT_EQ(race.GetSlowMotion().pitchBend, 0.15f);
  ASSERT_TRUE(race.HasEngineSound());
  EXPECT_FLOAT_EQ(race.GetEngineSound().volumeMin, 0.25f);
  EXPECT_FLOAT_EQ(race.GetEngineSound().engineVolume, 1.0f);
  // Fields the EngineSound record leaves out keep their defaults, such as 22050 here.
  EXPECT_EQ(race.GetEngineSound().samplerateMin, 22050);
  EXPECT_TRUE(race.GetEngineSound().idleSfx.IsEmpty());
  EXPECT_EQ(race.GetCarSound(4), Hash("up"));
  EXPECT_TRUE(race.GetCarSound(3).IsEmpty());
  EXPECT_EQ(race.GetRouteCount(), 0);

  // Empty lists: no gates is fine, no points is not.
  std::string text = Source(TwoWays());
  const size_t gates = text.find("20 Gates", text.find("[Way1]"));
  // Way1's gate line is swapped for one with nothing after the equals sign.
  text.replace(gates, text.find('\n', gates) - gates, "raw:20 Gates =");
  ASSERT_TRUE(racetest::Load(race, text));
  EXPECT_EQ(race.GetWays()[1].gateCount, 0);
  const size_t points = text.find("20 Points", text.find("[Way1]"));
  text.replace(points, text.find('\n', points) - points, "raw:20 Points =");
  LogRecorder log;
  // This loads into the same race that holds the previous good load, and the error must name Way1.
  EXPECT_FALSE(racetest::Load(race, text, "empty.bin"));
  EXPECT_TRUE(log.Contains("\"Way1\"", 'E'));
}

// Every refused description: one error naming the file and the record, and
// nothing kept (not even what an earlier load held).
TEST(RaceDescription, BadDescriptionsAreRefusedNamingFileAndRecord) {
  // record is the name the single error must carry in quotes.
  struct Case {
    const char* name;
    std::string text;
    const char* record;
  };
  auto withGate = [](std::vector<f32> gate) {
    std::vector<Way> w = TwoWays();
    w[0].gates[0] = gate;
    return Source(w);
  };
  auto withWay0 = [](Way way) {
    std::vector<Way> w = TwoWays();
    w[0] = way;
    return Source(w);
  };
  Way onePoint = Straight(0, 0, 3000, 1);
  // A straight of one piece has two points; dropping one leaves a single point.
  onePoint.points.pop_back();
  Way twice = Straight(0, 0, 3000, 2);
  twice.points[1] = twice.points[0];
  Way close = Straight(0, 0, 3000, 2);
  close.points[1] = close.points[0];
  // The points now differ only by 0.5 in their third value.
  close.points[1][2] = 0.5f;
  Way badId = Straight(0, 0, 3000, 2);
  // The fifth value of a point is its checkpoint id, which must be whole.
  badId.points[1][4] = 1.5f;
  const std::string two = Source(TwoWays());
  const std::vector<Case> cases = {
      {"gate target past the ways", withGate({0, 0, 3000, 0, 0, 1, 500, 2, 1, 5}), "Way0"},
      {"gate with both entry flags", withGate({0, 0, 3000, 0, 0, 1, 500, 1, 1, 7}), "Way0"},
      {"gate with no entry flag", withGate({0, 0, 3000, 0, 0, 1, 500, 1, 1, 4}), "Way0"},
      {"gate without normal", withGate({0, 0, 3000, 0, 0, 0, 500, 1, 1, 5}), "Way0"},
      {"gate of zero half-width", withGate({0, 0, 3000, 0, 0, 1, 0, 1, 1, 5}), "Way0"},
      {"empty way", withWay0(Way()), "Way0"},
      {"way of one point", withWay0(onePoint), "Way0"},
      {"two equal points in a row", withWay0(twice), "Way0"},
      {"two points half a unit apart", withWay0(close), "Way0"},
      {"fractional checkpoint id", withWay0(badId), "Way0"},
      {"points list cut short", two + "[Way1]\n", "Way1"},  // replaced below
      {"no Race record", "[Way0]\nu8 Flags = 1\n", "Race"},
      {"no ways", "[Race]\nint Ways = 0\n", "Race"},
      {"a way missing", "[Race]\nint Ways = 3\n" + two.substr(two.find("[Way0]")), "Way2"},
      {"route of the wrong length", Source(TwoWays(), {{1}}), "Route0"},
      {"route flag out of range", Source(TwoWays(), {{1, 5}}), "Route0"},
      {"route record missing", "[Race]\nint Ways = 2\nint Routes = 1\n" + two.substr(two.find("[Way0]")), "Route0"},
      {"empty torque curve", two + "[Engine]\n20 Ratios = 0 1\n", "Engine"},
      {"rpm not rising", two + "[Engine]\n20 Torque = 1000 1, 1000 2\n20 Ratios = 0 1\n", "Engine"},
      {"rpm of zero", two + "[Engine]\n20 Torque = 0 1\n20 Ratios = 0 1\n", "Engine"},
      {"torque list of odd length", two + "[Engine]\n20 Torque = 1000 1 2000\n20 Ratios = 0 1\n", "Engine"},
      {"no ratio for gear 1", two + "[Engine]\n20 Torque = 1000 1\n20 Ratios = 0\n", "Engine"},
      {"gearbox mode 4", two + "[Engine]\nu8 Mode = 4\n20 Torque = 1000 1\n20 Ratios = 0 1\n", "Engine"},
      {"infinite torque", two + "[Engine]\n20 Torque = 1000 inf\n20 Ratios = 0 1\n", "Engine"},
      {"torque beyond bounds", two + "[Engine]\n20 Torque = 1000 1, 2000 -3e38\n20 Ratios = 0 1\n", "Engine"},
      {"ratio beyond bounds", two + "[Engine]\n20 Torque = 1000 1\n20 Ratios = 0 1e9\n", "Engine"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    if (std::string(c.name) == "points list cut short") {
      // Four floats: not a whole point.
      std::vector<Way> w = TwoWays();
      text = Source(w);
      text.replace(text.find("20 Points", text.find("[Way1]")), std::string::npos,
                   "20 Points = 0 0 0 100, 0 0 10 100 -1 0\n");
    }
    RaceDescription race;
    // A good load first, so the checks after the refusal show that the earlier ways are dropped
    // too.
    ASSERT_TRUE(racetest::Load(race, Source(TwoWays()), "good.bin")) << c.name;
    LogRecorder log;
    EXPECT_FALSE(racetest::Load(race, text, "bad.bin")) << c.name;
    int errors = 0;
    // Errors are counted by severity: the refusal must log exactly one.
    for (const LogRecord& r : log.records()) errors += r.severity == 'E';
    EXPECT_EQ(errors, 1) << c.name;
    EXPECT_TRUE(log.Contains("bad.bin", 'E')) << c.name;
    EXPECT_TRUE(log.Contains(std::string("\"") + c.record + "\"", 'E')) << c.name;
    EXPECT_EQ(race.GetWays(), nullptr) << c.name;
    EXPECT_FALSE(race.HasEngine()) << c.name;
  }
}

TEST(RaceDescription, EngineRecordIsReadWhole) {
  RaceDescription race;
  ASSERT_TRUE(racetest::Load(race, Source(TwoWays(), {}, kEngine)));
  ASSERT_TRUE(race.HasEngine());
  const RaceEngine& e = race.GetEngine();
  EXPECT_EQ(e.mode, 3);
  EXPECT_FLOAT_EQ(e.downshiftTime, 0.3f);
  EXPECT_FLOAT_EQ(e.upshiftTime, 0.1f);
  ASSERT_EQ(e.torque.size(), 3u);
  EXPECT_EQ(e.torque[1].rpm, 3000);
  EXPECT_FLOAT_EQ(e.torque[1].torque, 300.0f);
  // Four ratios make three gears, because entry 0 is gear 0.
  EXPECT_EQ(e.GearCount(), 3);
  EXPECT_FLOAT_EQ(e.ratios[1], 3.0f);

  // Handed to a car's engine whole.
  Engine engine;
  ASSERT_TRUE(race.SetupEngine(engine));
  EXPECT_TRUE(engine.HasDrivetrain());
  EXPECT_EQ(engine.GetGearCount(), 3);
  EXPECT_EQ(engine.GetMode(), 3);
  EXPECT_FLOAT_EQ(engine.GetDownshiftTime(), 0.3f);
  EXPECT_FLOAT_EQ(engine.GetUpshiftTime(), 0.1f);
  EXPECT_FLOAT_EQ(engine.GetRatio(2), 2.0f);
  // 2000 rpm lies halfway between 1000 (100) and 3000 (300), so linear interpolation gives 200.
  // Past the last rpm, 6000, the torque is 0.
  EXPECT_FLOAT_EQ(engine.GetTorque(2000), 200.0f);
  EXPECT_FLOAT_EQ(engine.GetTorque(6001), 0.0f);
  RaceDescription none;
  EXPECT_FALSE(none.SetupEngine(engine));
  // A description without an engine returns false and leaves the engine as it was.
  EXPECT_EQ(engine.GetGearCount(), 3);
}

TEST(RaceDescription, MissingFileIsReportedByName) {
  DataRootScope root(DataRootScope::Fixture(""));
  LogRecorder log;
  RaceDescription race;
  EXPECT_FALSE(race.Load("/race/no_such_race"));
  // The reported name carries a .bin suffix that the requested path lacks.
  EXPECT_TRUE(log.Contains("no_such_race.bin", 'E'));
}

TEST(RaceDescription, InstallMakesTheTableAndRoutesAndUnloadDropsOnlyItsOwn) {
  CleanTable clean;
  RaceDescription race;
  ASSERT_TRUE(racetest::Load(race, Source(TwoWays(), {{1, 1}, {2, 0}})));
  ASSERT_TRUE(race.Install());
  ASSERT_NE(hitosbase(), nullptr);
  EXPECT_EQ(BufHito::GetWayCount(), 2);
  // The table holds the same point arrays as the description, with equal pointers.
  EXPECT_EQ(hitosbase()[1].points, race.GetWays()[1].points);
  EXPECT_EQ(hitosRoute(0)[1], 1);
  EXPECT_EQ(hitosRoute(1)[0], 2);
  // Two routes were given, yet route 2 exists with first entry 0; only route 3 is past the end.
  EXPECT_EQ(hitosRoute(2)[0], 0);
  EXPECT_EQ(hitosRoute(3), nullptr);

  // A second description installed over it: the first one's unload leaves
  // the second one's table alone.
  RaceDescription other;
  ASSERT_TRUE(racetest::Load(other, Source(TwoWays())));
  ASSERT_TRUE(other.Install());
  // race's table is no longer installed, so unloading race leaves other's table in place.
  race.Unload();
  ASSERT_NE(hitosbase(), nullptr);
  EXPECT_EQ(hitosbase()[0].points, other.GetWays()[0].points);
  other.Unload();
  EXPECT_EQ(hitosbase(), nullptr);
  // After Unload there is nothing left to install.
  EXPECT_FALSE(other.Install());
}

TEST(RaceDescription, TheReadmeExampleLoadsAndRoutesRoundTheHairpin) {
  CleanTable clean;
  DataRootScope root(DataRootScope::Fixture(""));
  RaceDescription race;
  ASSERT_TRUE(race.Load("/race/hairpin"));
  ASSERT_EQ(race.GetWayCount(), 2);
  EXPECT_NEAR(race.GetWays()[0].length, 10240.0f, 0.5f);
  // Way 1 is two quarter-turn chords on a 2560 radius: 2 times 2560 times sin 45 degrees is about
  // 3620.39 each.
  EXPECT_NEAR(race.GetWays()[1].length, 2 * 3620.39f, 1.0f);
  EXPECT_EQ(race.GetEngine().GearCount(), 3);
  ASSERT_TRUE(race.Install());
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(racetest::Car(0, 0, 100, 0, 1)), 1);
  RVector dest = {5120, 0, 10240};
  buf.Init(&dest);
  // The route from way 0's start to the destination covers all of way 0 and then way 1, so it
  // holds two ways.
  EXPECT_NEAR(buf.GetRouteLength(), 10240.0f + race.GetWays()[1].length, 1.0f);
  EXPECT_EQ(buf.GetRoute().count, 2);
}

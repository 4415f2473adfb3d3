/*
 * Exercises the checkpoint-way table and the buffers that place a car on it. Each test installs a
 * table, either through a RaceDescription (a source text, or the oval fixture) or straight from a
 * HitoGrid via SetDynamic. A BufHitoCircuit follows the shared route flags from hitosRoute, while
 * a BufHitoCruise solves its own route to a destination after Init. Placement has to come before
 * Init, Solve, Advance or the per-frame tracking calls, which do nothing while unplaced.
 * BruteForceRoute gives an independent shortest length to check Solve against.
 */
#include "engine/scene/BufHito.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/FrameLists.h"
#include "engine/render/QueuedDraw.h"
#include "engine/scene/RaceDescription.h"
#include "tests/scene/HitoGrid.h"
#include "tests/scene/RaceTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using racetest::Car;
using racetest::CleanTable;
using racetest::Source;
using racetest::Straight;
using racetest::Way;

namespace {

// The route length the tests expect when Solve finds no route, and the starting best in
// BruteForceRoute, so any real route compares below it.
const f32 kNoHit = 520093696.0f;

// Way 0 along +z from 0 to 3000, way 1 from 3000 to 6000, joined both ways
// round; way 2 stands apart.
std::vector<Way> Line(int gate01Number = 1) {
  // Ways a and b meet at z 3000, so a car can run from a's last point straight onto b's first; c
  // lies 10000 across and shares no point with them.
  Way a = Straight(0, 0, 3000, 3);
  Way b = Straight(0, 3000, 6000, 3);
  Way c = Straight(10000, 0, 3000, 3);
  // Way 0's gate at z 3000 leads to way 1 and way 1's gate leads back to way 0; passing 0 as
  // gate01Number makes way 0's gate inactive, which the "inactive gate" case below expects to
  // leave no route.
  a.gates.push_back({0, 0, 3000, 0, 0, 1, 500, 1, static_cast<f32>(gate01Number), 5});
  b.gates.push_back({0, 0, 3000, 0, 0, 1, 500, 0, 2, 10});
  return {a, b, c};
}

// Holds the race whose Install puts the table in place. The helpers assert, so a failed load ends
// the test at once.
class BufHitoTest : public ::testing::Test {
 protected:
  void Install(const std::string& text) {
    ASSERT_TRUE(racetest::Load(race, text));
    ASSERT_TRUE(race.Install());
  }
  // The data root points at the fixture directory only while the DataRootScope lives, which covers
  // the load.
  void InstallOval() {
    DataRootScope root(DataRootScope::Fixture(""));
    ASSERT_TRUE(race.Load("/race/oval"));
    ASSERT_TRUE(race.Install());
  }
  // Declared before race, so race is destroyed first and clean outlives it.
  CleanTable clean;
  RaceDescription race;
};


// The shortest route length by trying every route of at most 20 ways.
f32 BruteForceRoute(const HitoWay* table, int cur, int index, int destWay, int destIndex) {
  // Distance from a way's first point to point i: piece k's length sits on its end point, so
  // points 1..i are summed. With pieces of 1000, index 2 gives 2000.
  auto fromStart = [&](int w, int i) {
    f32 d = 0;
    for (int k = 1; k <= i; ++k) d += table[w].points[k].length;
    return d;
  };
  // start is the distance back to the way's first point and end the distance on to its last one;
  // the same split is made for the destination.
  const f32 start = fromStart(cur, index), end = table[cur].length - start;
  const f32 dStart = fromStart(destWay, destIndex), dEnd = table[destWay].length - dStart;
  f32 best = kNoHit;
  std::vector<int> onPath = {cur};
  // Depth-first walk: at is the length driven before entering w, and forward says whether w was
  // entered at its first point, which picks dStart or dEnd once the destination way is reached.
  std::function<void(int, bool, f32)> walk = [&](int w, bool forward, f32 at) {
    if (w == destWay) {
      best = std::min(best, at + (forward ? dStart : dEnd));
      return;
    }
    // Routes stop at 20 ways on the path, so the search stays bounded on large tables.
    if (onPath.size() >= 20) return;
    const f32 out = at + table[w].length;
    for (int i = 0; i < table[w].gateCount; ++i) {
      const HitoGate& g = table[w].gates[i];
      // Travelling forward the car leaves at the way's last point, so only gates there count;
      // number 0 marks a gate that is never taken.
      if (!(g.flags & (forward ? HITO_GATE_AT_LAST : HITO_GATE_AT_FIRST)) || g.number == 0) continue;
      // A way already on the path is not entered again, so the walk never loops.
      if (std::find(onPath.begin(), onPath.end(), g.target) != onPath.end()) continue;
      onPath.push_back(g.target);
      walk(g.target, (g.flags & HITO_GATE_ENTER_FIRST) != 0, out);
      onPath.pop_back();
    }
  };
  // The first way is left either end: gates at its last point start at distance end, gates at its
  // first at distance start. from and to must differ, since the destination is only checked after
  // a gate.
  for (int i = 0; i < table[cur].gateCount; ++i) {
    const HitoGate& g = table[cur].gates[i];
    if (g.number == 0 || g.target == cur) continue;
    onPath.push_back(g.target);
    if (g.flags & HITO_GATE_AT_LAST) walk(g.target, (g.flags & HITO_GATE_ENTER_FIRST) != 0, end);
    if (g.flags & HITO_GATE_AT_FIRST) walk(g.target, (g.flags & HITO_GATE_ENTER_FIRST) != 0, start);
    onPath.pop_back();
  }
  return best;
}

}  // namespace

// The expected sides show a gate's reach: in front (1) for z in (0, 300), behind (2) for z in
// (-300, 0], and outside (0) beyond that band or more than halfWidth across.
TEST(BufHitoGate, SideOfAGate) {
  HitoGate g{};
  g.pos.Set(0, 0, 0);
  g.normal.Set(0, 0, 1);
  g.halfWidth = 100.0f;
  struct Case {
    f32 x, z;
    s32 side;
  } cases[] = {
      {0, 0, 2},       // on the plane: behind
      {0, 1, 1},       {0, 299, 1},    {0, 300, 0},   {0, -299, 2}, {0, -300, 0},
      {100, 10, 1},    // at the edge across the gate
      {-100, -10, 2},  {101, 10, 0},   {-101, 0, 0},
  };
  // Car(x, y, z, dx, dz) builds a pivot at that place with that heading.
  for (const Case& c : cases) EXPECT_EQ(BufHito::GateSide(g, Car(c.x, 0, c.z, 0, 1)), c.side) << c.x << " " << c.z;
  // A gate facing +x: the crossing axis turns with it.
  g.normal.Set(1, 0, 0);
  EXPECT_EQ(BufHito::GateSide(g, Car(50, 0, 90, 1, 0)), 1);
  EXPECT_EQ(BufHito::GateSide(g, Car(50, 0, 110, 1, 0)), 0);
}

// The grid's ways end with a record whose points are null; the count excludes it.
TEST_F(BufHitoTest, SetDynamicCopiesWholeRecordsAndEndsAtTheTerminator) {
  HitoGrid grid(3);
  std::vector<HitoWay> table = grid.ways;
  ASSERT_TRUE(BufHito::SetDynamic(table.data()));
  const size_t n = table.size() - 1;
  EXPECT_EQ(BufHito::GetWayCount(), static_cast<s32>(n));
  // The caller's records may go: the table keeps its own copy of every field.
  std::memset(static_cast<void*>(table.data()), 0xAB, table.size() * sizeof(HitoWay));
  for (size_t w = 0; w < n; ++w) {
    EXPECT_EQ(hitosbase()[w].points, grid.points[w].data()) << w;
    EXPECT_EQ(hitosbase()[w].gates, grid.gates[w].data()) << w;
    EXPECT_EQ(static_cast<size_t>(hitosbase()[w].gateCount), grid.gates[w].size()) << w;
    EXPECT_EQ(hitosbase()[w].pointCount, 3) << w;
  }
  EXPECT_EQ(hitosbase()[n].points, nullptr);
  // Every way gets an entry in each route-flag list; the last real way of list 2 starts at 0.
  EXPECT_EQ(hitosRoute(2)[n - 1], 0);
}

// Each case spoils one field of an otherwise good grid; the call must fail, log an error and leave
// the installed table as it was.
TEST_F(BufHitoTest, SetDynamicRefusesABadTableAndKeepsTheCurrentOne) {
  HitoGrid grid(2);
  ASSERT_TRUE(BufHito::SetDynamic(grid.ways.data()));
  const HitoWay* before = hitosbase();
  struct Case {
    const char* name;
    std::function<void(HitoGrid&)> spoil;
  } cases[] = {
      {"target past the table", [](HitoGrid& g) { g.gates[1][0].target = 99; }},
      {"both entry flags", [](HitoGrid& g) { g.gates[0][0].flags |= 3; }},
      {"no entry flag", [](HitoGrid& g) { g.gates[2][1].flags &= ~3; }},
      {"points missing", [](HitoGrid& g) { g.ways[1].points = nullptr; }},
  };
  for (auto& c : cases) {
    HitoGrid bad(2);
    c.spoil(bad);
    LogRecorder log;
    EXPECT_FALSE(BufHito::SetDynamic(bad.ways.data())) << c.name;
    EXPECT_TRUE(log.Contains("checkpoint table", 'E')) << c.name;
    EXPECT_EQ(hitosbase(), before) << c.name;
  }
}

// The back way runs along -z, so for a car heading +z its points face away even though they are
// nearer.
TEST_F(BufHitoTest, PlacementSkipsPointsFacingAwayAndFailsWhenAllDo) {
  Way back = Straight(500, 3000, 0, 3);  // along -z, nearer to the car
  std::vector<Way> ways = {Straight(0, 0, 3000, 3), back};
  Install(Source(ways));
  BufHitoCircuit buf;
  // Heading +z: the nearer way faces away; the placement takes way 0.
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(400, 0, 1100, 0, 1)), 1);
  EXPECT_EQ(buf.GetWayIndex(), 0);
  EXPECT_EQ(buf.GetIndex(), 1);
  EXPECT_EQ(buf.GetDirFlags(), HITO_DIR_FORWARD);
  EXPECT_FLOAT_EQ(buf.GetDirection().z, 1.0f);
  EXPECT_EQ(buf.GetCheckId(), 0);
  EXPECT_EQ(buf.GetPrevCheckId(), -1);
  // Heading +x: every point is at right angles to the car, none faces it.
  EXPECT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 1000, 1, 0)), 0);
  EXPECT_FALSE(buf.IsPlaced());
  EXPECT_EQ(buf.GetIndex(), -1);
  EXPECT_EQ(buf.GetDirFlags(), 0);
  // Unplaced, the per-frame steps do nothing.
  RVector v;
  v.Set(0, 0, 100);
  buf.TrackDriven(Car(0, 0, 1000, 0, 1), v);
  buf.TrackSteering(Car(0, 0, 1000, 0, 1), 0, false);
  RVector p = {0, 0, 1000};
  EXPECT_EQ(buf.Advance(100.0f, p), 0);
  EXPECT_FALSE(buf.IsPlaced());
}

// Dropping the table with FreeDynamic makes the next placement fail and frees the flags the cruise
// buffer had made for the old table.
TEST_F(BufHitoTest, PlacementWithoutTableFreesACruiseBuffersOwnFlags) {
  Install(Source(Line()));
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  RVector dest = {0, 0, 5000};
  buf.Init(&dest);
  ASSERT_NE(buf.GetFlags(), nullptr);
  BufHito::FreeDynamic();
  EXPECT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 0);
  EXPECT_EQ(buf.GetFlags(), nullptr);
  EXPECT_FALSE(buf.IsPlaced());
  EXPECT_EQ(buf.PlaceRacer(Car(0, 0, 100, 0, 1), true), 0);
  // A new table: the buffer places and solves again with new flags.
  race.Unload();
  Install(Source(Line()));
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  buf.Init(&dest);
  EXPECT_TRUE(buf.Solve());
  EXPECT_NEAR(buf.GetRouteLength(), 5000.0f, 1.0f);
}

// Both cars are placed alike, but only the computer car takes the nearest checkpoint id, 1, with 0
// as the previous one; the player keeps 0.
TEST_F(BufHitoTest, RacerPlacementTakesTheNearestCheckpointIdForComputerCars) {
  InstallOval();
  LogRecorder log;
  BufHitoCircuit player, other;
  player.SetFlags(hitosRoute(0));
  other.SetFlags(hitosRoute(0));
  ASSERT_EQ(player.PlaceRacer(Car(100, 0, 7000, 0, 1), true), 1);
  ASSERT_EQ(other.PlaceRacer(Car(100, 0, 7000, 0, 1), false), 1);
  for (BufHito* b : {static_cast<BufHito*>(&player), static_cast<BufHito*>(&other)}) {
    EXPECT_EQ(b->GetWayIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 3);
    EXPECT_EQ(b->GetDirFlags(), HITO_DIR_FORWARD);
  }
  EXPECT_EQ(player.GetCheckId(), 0);
  EXPECT_EQ(other.GetCheckId(), 1);
  EXPECT_EQ(other.GetPrevCheckId(), 0);
  EXPECT_TRUE(log.Contains("hitoID player (3): 4", 'I'));
  // Facing down the straight: backward.
  ASSERT_EQ(other.PlaceRacer(Car(100, 0, 7000, 0, -1), false), 1);
  EXPECT_EQ(other.GetDirFlags(), HITO_DIR_BACKWARD);
}

// The car is placed at index 1, z 1000: ahead at 2900 is 2000 away forward (direction 1), behind
// at 100 is 1000 away backward (direction 2).
TEST_F(BufHitoTest, SolveOnOneWayYieldsOneEntryAndTheDirectionByIndex) {
  Install(Source(Line()));
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 900, 0, 1)), 1);
  ASSERT_EQ(buf.GetIndex(), 1);
  RVector ahead = {0, 0, 2900}, behind = {0, 0, 100};
  buf.Init(&ahead);
  ASSERT_EQ(buf.GetRoute().count, 1);
  EXPECT_EQ(buf.GetRoute().steps[0].way, 0);
  EXPECT_EQ(buf.GetRoute().steps[0].direction, 1);
  EXPECT_NEAR(buf.GetRouteLength(), 2000.0f, 0.5f);
  EXPECT_EQ(buf.GetDirFlags(), HITO_DIR_FORWARD);
  // The low two bits of each way's flag hold the route direction the solve gave that way.
  EXPECT_EQ(buf.GetFlags()[0] & 3, 1);
  buf.Init(&behind);
  ASSERT_EQ(buf.GetRoute().count, 1);
  EXPECT_EQ(buf.GetRoute().steps[0].direction, 2);
  EXPECT_NEAR(buf.GetRouteLength(), 1000.0f, 0.5f);
  EXPECT_EQ(buf.GetDirFlags(), HITO_DIR_BACKWARD);
  EXPECT_EQ(buf.GetFlags()[0] & 3, 2);
}

// The expected 4000 for "next way" is 2000 from z 1000 to way 0's end plus 2000 along way 1 to z
// 5000, not to 5100. Without a route only way 0, the car's own way, is marked.
TEST_F(BufHitoTest, SolveAcrossWaysAndWithoutARoute) {
  struct Case {
    const char* name;
    int gateNumber;
    RVector dest;
    bool found;
    f32 length;
    u8 flags[3];
  } cases[] = {
      {"next way", 1, {0, 0, 5100}, true, 2000.0f + 2000.0f, {1, 1, 0}},
      {"apart", 1, {10000, 0, 1000}, false, kNoHit, {1, 0, 0}},
      {"inactive gate", 0, {0, 0, 5100}, false, kNoHit, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    race.Unload();
    Install(Source(Line(c.gateNumber)));
    BufHitoCruise buf;
    ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 1000, 0, 1)), 1) << c.name;
    buf.Init(&c.dest);
    EXPECT_EQ(buf.Solve(), c.found) << c.name;
    EXPECT_NEAR(buf.GetRouteLength(), c.length, 1.0f) << c.name;
    for (int w = 0; w < 3; ++w) EXPECT_EQ(buf.GetFlags()[w] & 3, c.flags[w]) << c.name << " way " << w;
    EXPECT_TRUE(buf.WillResolve());
  }
}

// Going backward runs from the car to way 0's start and then along way 3 from its end, which is
// shorter than the forward lap.
TEST_F(BufHitoTest, SolveTakesTheShorterWayRoundTheOval) {
  InstallOval();
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 2600, 0, 1)), 1);
  ASSERT_EQ(buf.GetIndex(), 1);
  // Near the end of the near turn: backward through the start is shorter.
  const HitoWay& turn = hitosbase()[3];
  RVector dest = turn.points[5].pos;
  buf.Init(&dest);
  ASSERT_EQ(buf.GetRoute().count, 2);
  EXPECT_EQ(buf.GetRoute().steps[0].way, 0);
  EXPECT_EQ(buf.GetRoute().steps[0].direction, 2);
  EXPECT_EQ(buf.GetRoute().steps[1].way, 3);
  EXPECT_EQ(buf.GetRoute().steps[1].direction, 2);
  EXPECT_NEAR(buf.GetRouteLength(), 2560.0f + turn.points[6].length, 1.0f);
  EXPECT_EQ(buf.GetFlags()[3] & 3, 2);
  EXPECT_EQ(buf.GetFlags()[1] & 3, 0);
  // The way's own flags stay in the other bits.
  EXPECT_EQ(buf.GetFlags()[1], 0x10);
}

// Every fifth way is tried against every fourth; SetWay puts the buffer at point 0, the start
// BruteForceRoute is given.
TEST_F(BufHitoTest, SolveFindsTheShortestRouteOnAGrid) {
  HitoGrid grid(4);
  ASSERT_TRUE(BufHito::SetDynamic(grid.ways.data()));
  const s32 ways = BufHito::GetWayCount();
  int checked = 0;
  for (int from = 0; from < ways; from += 5)
    for (int to = 1; to < ways; to += 4) {
      if (from == to) continue;
      BufHitoCruise buf;
      buf.SetWay(from);
      // The middle point of a way is its own (the ends are shared).
      RVector dest = hitosbase()[to].points[1].pos;
      buf.Init(&dest);
      const f32 want = BruteForceRoute(hitosbase(), from, 0, to, 1);
      ASSERT_LT(want, kNoHit);
      // The route's top step is always the destination way.
      ASSERT_EQ(buf.GetRoute().steps[buf.GetRoute().top].way, to);
      EXPECT_NEAR(buf.GetRouteLength(), want, 0.5f) << from << " -> " << to;
      // The marked route is connected: each way's entry gate leads from the one before.
      const HitoStack& r = buf.GetRoute();
      for (int i = 1; i < r.count; ++i) {
        const HitoWay& prev = hitosbase()[r.steps[i - 1].way];
        bool joined = false;
        for (int g = 0; g < prev.gateCount; ++g)
          joined = joined || (prev.gates[g].target == r.steps[i].way &&
                              (prev.gates[g].flags & (r.steps[i - 1].direction == 1 ? 4 : 8)));
        EXPECT_TRUE(joined) << from << " -> " << to << " step " << i;
      }
      ++checked;
    }
  EXPECT_GT(checked, 10);
}

// Worked example: from z 650 an advance of 1600 spends 350 reaching point 1 at 1000, 1000 reaching
// point 2 at 2000, and 250 beyond it, ending at 2250 on index 2.
TEST_F(BufHitoTest, AdvanceMovesAlongTheWayAndAcrossRouteGates) {
  Install(Source(Line()));
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 900, 0, 1)), 1);
  RVector dest = {0, 0, 5900};
  buf.Init(&dest);
  // Short of the aim point (point 1 at 1000): that far towards it.
  RVector p = {0, 0, 400};
  EXPECT_EQ(buf.Advance(250.0f, p), 1);
  EXPECT_NEAR(p.z, 650.0f, 0.01f);
  EXPECT_EQ(buf.GetIndex(), 1);
  // Beyond it: across point 2 onto the last piece.
  EXPECT_EQ(buf.Advance(1600.0f, p), 1);
  EXPECT_NEAR(p.z, 2250.0f, 0.01f);
  EXPECT_EQ(buf.GetIndex(), 2);
  EXPECT_FLOAT_EQ(buf.GetDirection().z, 1.0f);
  // Backward: turns round and moves back.
  EXPECT_EQ(buf.Advance(-500.0f, p), 1);
  EXPECT_NEAR(p.z, 1750.0f, 0.01f);
  EXPECT_EQ(buf.GetDirFlags(), HITO_DIR_BACKWARD);
  EXPECT_FLOAT_EQ(buf.GetDirection().z, -1.0f);
  // Forward again, across the gate onto way 1.
  EXPECT_EQ(buf.Advance(-2500.0f, p), 1);
  EXPECT_EQ(buf.GetWayIndex(), 1);
  EXPECT_NEAR(p.z, 4250.0f, 0.01f);
  EXPECT_EQ(buf.GetIndex(), 1);
  // Past the end of way 1 there is no route gate: stops at the end.
  EXPECT_EQ(buf.Advance(5000.0f, p), 0);
  EXPECT_NEAR(p.z, 6000.0f, 0.01f);
  EXPECT_EQ(buf.GetIndex(), 3);
}

// The car is stepped every 256 units along each piece of the four oval ways in turn, starting 128
// in, at a speed of 2000 along the piece, so every gate is crossed in order.
TEST_F(BufHitoTest, DrivingTheOvalTakesTheGatesInOrder) {
  InstallOval();
  BufHitoCircuit buf;
  buf.SetFlags(hitosRoute(0));
  ASSERT_EQ(buf.PlaceRacer(Car(0, 0, 300, 0, 1), true), 1);
  buf.SetHistoryToCurrent();
  std::vector<int> waysSeen = {buf.GetWayIndex()};
  int right = 0, wrong = 0;
  const HitoWay* table = hitosbase();
  for (int lap = 0; lap < 4; ++lap) {
    const HitoWay& w = table[(lap) % 4];
    for (int i = 0; i + 1 < w.pointCount; ++i) {
      const HitoPoint& a = w.points[i];
      for (f32 s = 128.0f; s < w.points[i + 1].length; s += 256.0f) {
        RVector pos;
        RVector::MulAdd(pos, a.pos, a.dir, s);
        RVector v;
        RVector::Scale(v, a.dir, 2000.0f);
        buf.TrackDriven(Car(pos.x, pos.y, pos.z, a.dir.x, a.dir.z), v);
        if (buf.GetWayIndex() != waysSeen.back()) waysSeen.push_back(buf.GetWayIndex());
        right += buf.GetStatus() == HITO_STATUS_RIGHT;
        wrong += buf.GetStatus() == HITO_STATUS_WRONG;
      }
    }
  }
  EXPECT_EQ(waysSeen, (std::vector<int>{0, 1, 2, 3}));
  // One more piece past the start line takes gate 4 into way 0.
  buf.TrackDriven(Car(0, 0, 200, 0, 1), RVector{0, 0, 2000});
  EXPECT_EQ(buf.GetWayIndex(), 0);
  EXPECT_EQ(buf.GetIndex(), 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(right, 100);
  // Turning round on the straight: wrong way.
  buf.TrackDriven(Car(0, 0, 1500, 0, -1), RVector{0, 0, -2000});
  EXPECT_EQ(buf.GetStatus(), HITO_STATUS_WRONG);
  buf.TrackDriven(Car(0, 0, 1600, 0, 1), RVector{0, 0, 2000});
  // After a wrong-way judgement the next one reports none before right is reported again.
  EXPECT_EQ(buf.GetStatus(), HITO_STATUS_NONE);  // the first judgement after a wrong one
  buf.TrackDriven(Car(0, 0, 1700, 0, 1), RVector{0, 0, 2000});
  EXPECT_EQ(buf.GetStatus(), HITO_STATUS_RIGHT);
}

// Way 0 is a 63000-long lead-in of 21 points ending at way 0's usual gate. Near that end the
// status is 1 rather than HITO_STATUS_RIGHT; far from it the plain right-way status is kept.
TEST_F(BufHitoTest, CruiseReportsTheGateAheadOnlyNearTheEndItLooksAt) {
  std::vector<Way> ways = Line();
  ways[0] = Straight(0, -60000, 3000, 21);  // a long lead-in ending at the gate
  ways[0].gates = Line()[0].gates;
  Install(Source(ways));
  struct Case {
    const char* name;
    f32 z, heading;
    s8 status;
  } cases[] = {
      {"near the end, heading along", 0, 1, 1},
      {"far from the end", -50000, 1, HITO_STATUS_RIGHT},
      {"heading back", 0, -1, HITO_STATUS_WRONG},
  };
  for (const Case& c : cases) {
    BufHitoCruise buf;
    ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, c.z, 0, 1)), 1) << c.name;
    RVector dest = {0, 0, 5000};
    buf.Init(&dest);
    buf.TrackDriven(Car(0, 0, c.z, 0, c.heading), RVector{0, 0, 10});
    EXPECT_EQ(buf.GetStatus(), c.status) << c.name;
  }
}

TEST_F(BufHitoTest, CruiseTakingAGateOffTheRouteSolvesAgain) {
  std::vector<Way> ways = Line();
  // A second way out of way 0's end, off the route.
  ways[2] = Straight(0, 3000, 6000, 3);
  // Moves every point of way 2 to x 200, so it runs beside way 1 instead of on top of it.
  for (auto& p : ways[2].points) p[0] = 200.0f;
  // A second gate at way 0's end, leading into way 2, which the solve leaves unmarked.
  ways[0].gates.push_back({0, 0, 3000, 0, 0, 1, 500, 2, 3, 5});
  Install(Source(ways));
  BufHitoCruise buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 2900, 0, 1)), 1);
  RVector dest = {0, 0, 5900};
  buf.Init(&dest);
  EXPECT_EQ(buf.GetFlags()[2] & 3, 0);
  LogRecorder log;
  // Across the gate into way 2 (both gates lie on the same line).
  buf.NavSatCheckGate(&hitosbase()[0].gates[1], HITO_DIR_FORWARD);
  EXPECT_TRUE(log.Contains("taken wrong way (2)", 'I'));
  EXPECT_EQ(buf.GetStatus(), HITO_STATUS_NONE);
  EXPECT_EQ(buf.GetGate(), nullptr);
  // The route suggested gate is taken the right way.
  buf.SetWay(0);
  // SuggestDirection from way 0 going forward must give the gate on the solved route, the one into
  // way 1, not the one just taken.
  const HitoGate* g = buf.SuggestDirection(0, HITO_DIR_FORWARD, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->target, 1);
}

TEST_F(BufHitoTest, SteeringFollowsTheRouteAndTurnsRoundAtADeadEnd) {
  InstallOval();
  BufHitoCircuit buf;
  buf.SetFlags(hitosRoute(0));
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  buf.Init(0);
  std::vector<int> waysSeen = {buf.GetWayIndex()};
  RVector at = {0, 0, 100};
  // The car is moved onto each frame's target, so 40 frames carry it once round the oval and on
  // into ways 0 and 1.
  for (int frame = 0; frame < 40; ++frame) {
    buf.TrackSteering(Car(at.x, at.y, at.z, 0, 1), 0, false);
    at = buf.GetTarget();  // the car jumps onto its target
    if (buf.GetWayIndex() != waysSeen.back()) waysSeen.push_back(buf.GetWayIndex());
  }
  EXPECT_EQ(waysSeen, (std::vector<int>{0, 1, 2, 3, 0, 1}));

  // Without a route gate ahead: mode 0 turns round, another mode stays.
  for (u32 mode : {0u, 1u}) {
    race.Unload();
    // A single way, given a route-flag list, so its last point has no gate.
    Install(Source({Straight(0, 0, 3000, 3)}, {{1}}));
    BufHitoCircuit dead;
    dead.SetFlags(hitosRoute(0));
    ASSERT_EQ(dead.PlaceOnNearestPoint(Car(0, 0, 2900, 0, 1)), 1);
    dead.Init(mode);
    ASSERT_EQ(dead.GetIndex(), 3);
    dead.TrackSteering(Car(0, 0, 2990, 0, 1), 0, false);
    EXPECT_EQ(dead.GetIndex(), 3) << mode;
    EXPECT_EQ(dead.GetDirFlags(), mode == 0 ? HITO_DIR_BACKWARD : HITO_DIR_FORWARD) << mode;
    EXPECT_FLOAT_EQ(dead.GetTarget().z, 3000.0f);
  }
}

// A circuit buffer reads the shared route flags; with none set, SuggestDirection raises this
// assert and returns null.
TEST_F(BufHitoTest, ACircuitBufferWithoutRouteFlagsReportsAndSuggestsNothing) {
  Install(Source(Line()));
  BufHitoCircuit buf;
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  AssertRecorder asserts;
  EXPECT_EQ(buf.SuggestDirection(0, HITO_DIR_FORWARD, nullptr), nullptr);
  ASSERT_FALSE(asserts.empty());
  EXPECT_EQ(asserts.last().msg, "hitosFlag!=(0)");
}

TEST_F(BufHitoTest, ANewTableUnplacesBuffersOfTheOldOne) {
  Install(Source(Line()));
  BufHitoCircuit circuit;
  BufHitoCruise cruise;
  circuit.SetFlags(hitosRoute(0));
  ASSERT_EQ(circuit.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  ASSERT_EQ(cruise.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  RVector dest = {0, 0, 5000};
  cruise.Init(&dest);
  RaceDescription next;
  ASSERT_TRUE(racetest::Load(next, Source({Straight(0, 0, 1000, 2)})));
  // Unloading frees the old table's points, so the next tracking calls must notice the new table
  // and unplace both buffers rather than read the old ways.
  race.Unload();  // drops the old table and frees its points
  ASSERT_TRUE(next.Install());
  circuit.TrackDriven(Car(0, 0, 150, 0, 1), RVector{0, 0, 10});
  cruise.TrackDriven(Car(0, 0, 150, 0, 1), RVector{0, 0, 10});
  EXPECT_FALSE(circuit.IsPlaced());
  EXPECT_FALSE(cruise.IsPlaced());
  EXPECT_EQ(circuit.GetFlags(), nullptr);
  // The cruise buffer's own flags are sized again for the new table.
  ASSERT_EQ(cruise.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  RVector near = {0, 0, 900};
  cruise.Init(&near);
  EXPECT_TRUE(cruise.Solve());
  // The second race is unloaded here, since the fixture only unloads race.
  next.Unload();
}

TEST_F(BufHitoTest, ACircuitCarLeavingTheRouteAndComingBackIsOnRouteAgain) {
  std::vector<Way> ways = Line();
  // Way 2: a spur along +x from the end of way 0, off the route.
  ways[2] = Way();
  // Way 2 is a spur of four points along +x from way 0's end at z 3000.
  for (int i = 0; i <= 3; ++i) ways[2].points.push_back({1000.0f * i, 0, 3000, 1024, -1});
  // A gate facing +x at way 0's end leads into the spur.
  ways[0].gates.push_back({0, 0, 3000, 1, 0, 0, 500, 2, 3, 5});
  ways[2].gates.push_back({0, 0, 3000, 0, 0, 1, 500, 0, 4, 10});
  Install(Source(ways, {{1, 1, 0}}));
  BufHitoCircuit buf;
  buf.SetFlags(hitosRoute(0));
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 2800, 0, 1)), 1);
  ASSERT_EQ(buf.GetWayIndex(), 0);
  buf.SetHistoryToCurrent();
  LogRecorder log;
  // Out along the spur: the gate into way 2 (the one into way 1 is behind the car).
  ASSERT_NE(buf.CheckGates(Car(200, 0, 3000, 1, 0), HITO_GATE_AT_LAST), nullptr);
  EXPECT_EQ(buf.GetWayIndex(), 2);
  EXPECT_EQ(buf.IsOnRoute(), 0);
  EXPECT_EQ(buf.GetOffRouteWay(), &hitosbase()[2]);
  EXPECT_EQ(buf.GetStatus(), HITO_STATUS_NONE);
  // Back the same way: on the route again, travelling forward along way 0.
  ASSERT_NE(buf.CheckGates(Car(-100, 0, 2950, -1, 0), HITO_GATE_AT_FIRST), nullptr);
  EXPECT_EQ(buf.GetWayIndex(), 0);
  EXPECT_EQ(buf.GetIndex(), 3);
  EXPECT_EQ(buf.IsOnRoute(), 1);
  EXPECT_EQ(buf.GetDirFlags(), HITO_DIR_FORWARD);
  EXPECT_TRUE(log.Contains("gone BACK", 'I'));
  // Heading along way 0 again: right way, the route gate ahead suggested.
  EXPECT_EQ(buf.NavSatElaborate(Car(0, 0, 2900, 0, 1)), HITO_STATUS_RIGHT);
  ASSERT_NE(buf.GetGate(), nullptr);
  EXPECT_EQ(buf.GetGate()->target, 1);
}

// Checked at every 50 units from z 100 to 5600: distance plus offset tracks z, across the gate
// from way 0 to way 1.
TEST_F(BufHitoTest, CircuitProgressIsTheDistanceAlongTheRoute) {
  Install(Source(Line(), {{1, 1, 0}}));
  BufHitoCircuit buf;
  buf.SetFlags(hitosRoute(0));
  ASSERT_EQ(buf.PlaceRacer(Car(0, 0, 100, 0, 1), true), 1);
  buf.SetHistoryToCurrent();
  const RVector v = {0, 0, 1000};
  for (f32 z = 100.0f; z <= 5600.0f; z += 50.0f) {
    const RPivot car = Car(0, 0, z, 0, 1);
    buf.TrackDriven(car, v);
    buf.UpdateProgress(car);
    ASSERT_NEAR(buf.GetDistance() + buf.GetOffset(), z, 0.5f) << z;
  }
  EXPECT_EQ(buf.GetWayIndex(), 1);
  EXPECT_NEAR(buf.GetDistance(), 5000.0f, 0.5f);
}

// Drawing is off by default, so the first TrackDriven adds no lines.
TEST_F(BufHitoTest, DebugDrawingQueuesOnlyWhileSwitchedOn) {
  Install(Source(Line(), {{1, 1, 0}}));
  BufHitoCircuit buf;
  buf.SetFlags(hitosRoute(0));
  ASSERT_EQ(buf.PlaceOnNearestPoint(Car(0, 0, 100, 0, 1)), 1);
  auto& lines = BlueRoses::GetQueuedLines();
  auto& points = BlueRoses::GetQueuedPoints();
  const s32 lines0 = lines.Count(), points0 = points.Count();
  buf.TrackDriven(Car(0, 0, 150, 0, 1), RVector{0, 0, 10});
  EXPECT_EQ(lines.Count(), lines0);
  ASSERT_FALSE(BufHito::IsDebugDrawing());
  BufHito::SetDebugDrawing(true);
  buf.TrackDriven(Car(0, 0, 200, 0, 1), RVector{0, 0, 10});
  BufHito::DrawWay(&hitosbase()[0], 0xFFFFFFFFu, nullptr, true);
  BufHito::SetDebugDrawing(false);
  // Car and point lines, the current and next point; then way 0 and way 1 beyond it.
  EXPECT_GE(lines.Count() - lines0, 2 + 3 + 3);
  EXPECT_GE(points.Count() - points0, 2 + 4 + 4);
  while (lines.Count() > lines0) lines.RemoveAt(lines.Count() - 1);
  while (points.Count() > points0) points.RemoveAt(points.Count() - 1);
}

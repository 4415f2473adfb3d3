// Race navigation and cars.
//
// Route solving: BufHitoCruise::Solve on a grid of 10 x 10 crossings 1000
// apart (180 ways of two pieces, every way end gated into every other way
// meeting there), from the first way to a point on the way at the far
// corner, against a plain Dijkstra search over the same ways in the same
// run doing the same work: the destination's nearest point, the shortest
// route over (way, direction) nodes and the route flags of every way. The
// set-up checks that both find routes of the same length.
//
// Eight cars: the race fixtures' track (build/fixtures/raceroot, through the
// tests' race harness) with eight cars on the start grid driving 60 s of
// game time, 3600 frames of 1/60 s: each frame their drive steps, the
// physics world's update and their updates (checkpoint tracking included;
// no sounds, no ghost). Every car holds the throttle and steers one way
// (even cars left, odd right). The baseline is the game time itself:
// "x_real_time" is 60 s over this thread's CPU time for the 3600 frames
// (aim: 200 on one core). The set-up (loading, placing) is not timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

#include <time.h>

#include "engine/device/Input.h"
#include "engine/scene/BufHito.h"
#include "tests/scene/HitoGrid.h"
#include "tests/support/RaceHarness.h"

namespace {

const f32 kNoHit = 520093696.0f;

// The baseline: nearest destination point, Dijkstra over (way, direction)
// nodes from the current point (way `cur`, point `index`), route flags.
struct Dijkstra {
  std::vector<f32> cost;
  std::vector<s32> from;
  std::vector<u8> flags;

  f32 Solve(const HitoWay* table, s32 ways, s32 cur, s32 index, const RVector& dest) {
    f32 nearest = kNoHit;
    s32 destWay = -1, destIndex = 0;
    for (s32 w = 0; w < ways; ++w)
      for (s32 i = 0; i < table[w].pointCount; ++i) {
        const f32 d = RVector::ApproxDistance(table[w].points[i].pos, dest);
        if (d < nearest) {
          nearest = d;
          destWay = w;
          destIndex = i;
        }
      }
    auto fromStart = [&](s32 w, s32 i) {
      f32 d = 0.0f;
      for (s32 k = 1; k <= i; ++k) d += table[w].points[k].length;
      return d;
    };
    const f32 start = fromStart(cur, index), end = table[cur].length - start;
    const f32 dStart = fromStart(destWay, destIndex), dEnd = table[destWay].length - dStart;
    cost.assign(static_cast<size_t>(ways) * 2, kNoHit);
    from.assign(static_cast<size_t>(ways) * 2, -1);
    typedef std::pair<f32, s32> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto relax = [&](const HitoGate& g, f32 c, s32 n0) {
      if (g.number == 0 || g.target == cur) return;
      const s32 n = g.target * 2 + ((g.flags & HITO_GATE_ENTER_FIRST) ? 0 : 1);
      if (c < cost[n]) {
        cost[n] = c;
        from[n] = n0;
        open.push(Entry(c, n));
      }
    };
    for (s32 i = 0; i < table[cur].gateCount; ++i) {
      const HitoGate& g = table[cur].gates[i];
      if (g.flags & HITO_GATE_AT_LAST) relax(g, end, -1);
      if (g.flags & HITO_GATE_AT_FIRST) relax(g, start, -2);
    }
    f32 best = kNoHit;
    s32 bestNode = -1;
    while (!open.empty()) {
      const Entry e = open.top();
      open.pop();
      if (e.first > cost[e.second]) continue;
      if (e.first >= best) break;
      const s32 w = e.second >> 1;
      const bool fw = (e.second & 1) == 0;
      if (w == destWay) {
        const f32 total = e.first + (fw ? dStart : dEnd);
        if (total < best) {
          best = total;
          bestNode = e.second;
        }
        continue;
      }
      const f32 out = e.first + table[w].length;
      const u8 exit = fw ? HITO_GATE_AT_LAST : HITO_GATE_AT_FIRST;
      for (s32 i = 0; i < table[w].gateCount; ++i)
        if (table[w].gates[i].flags & exit) relax(table[w].gates[i], out, e.second);
    }
    flags.resize(static_cast<size_t>(ways));
    for (s32 w = 0; w < ways; ++w) flags[static_cast<size_t>(w)] = table[w].flags;
    s32 n = bestNode;
    while (n >= 0) {
      flags[static_cast<size_t>(n >> 1)] |= static_cast<u8>((n & 1) + 1);
      if (from[n] < 0) {
        flags[static_cast<size_t>(cur)] |= static_cast<u8>(from[n] == -1 ? 1 : 2);
        break;
      }
      n = from[n];
    }
    return best;
  }
};

struct RouteSetup {
  HitoGrid grid{10};
  RVector dest;
  BufHitoCruise buf;
  Dijkstra baseline;

  RouteSetup() {
    if (!BufHito::SetDynamic(grid.ways.data())) std::abort();
    // The far corner's last way: its middle point.
    const s32 ways = BufHito::GetWayCount();
    dest = hitosbase()[ways - 1].points[1].pos;
    buf.SetWay(0);
    buf.Init(&dest);
    const f32 a = buf.GetRouteLength();
    const f32 b = baseline.Solve(hitosbase(), ways, 0, 0, dest);
    if (!(a < kNoHit) || std::fabs(a - b) > 0.5f) {
      std::fprintf(stderr, "route lengths differ: %g against %g\n", static_cast<double>(a), static_cast<double>(b));
      std::abort();
    }
    for (s32 w = 0; w < ways; ++w)
      if ((buf.GetFlags()[w] & 3) != (baseline.flags[static_cast<size_t>(w)] & 3) &&
          (buf.GetFlags()[w] & 3) && (baseline.flags[static_cast<size_t>(w)] & 3)) {
        std::fprintf(stderr, "way %d marked in other directions\n", w);
        std::abort();
      }
  }
  ~RouteSetup() { BufHito::FreeDynamic(); }
};

void BM_CruiseSolveGrid(benchmark::State& state) {
  RouteSetup s;
  for (auto _ : state) {
    s.buf.SetWay(0);
    bool found = s.buf.Solve();
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(s.buf.GetFlags()[0]);
  }
  state.counters["length"] = s.buf.GetRouteLength();
  state.counters["ways"] = s.buf.GetRoute().count;
}
BENCHMARK(BM_CruiseSolveGrid);

void BM_DijkstraGridBaseline(benchmark::State& state) {
  RouteSetup s;
  f32 length = 0.0f;
  for (auto _ : state) {
    length = s.baseline.Solve(hitosbase(), BufHito::GetWayCount(), 0, 0, s.dest);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(s.baseline.flags[0]);
  }
  state.counters["length"] = length;
}
BENCHMARK(BM_DijkstraGridBaseline);

// This thread's CPU time in seconds.
f64 ThreadCpuNow() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<f64>(ts.tv_sec) + static_cast<f64>(ts.tv_nsec) * 1e-9;
}

void BM_EightCarsSixtySeconds(benchmark::State& state) {
  RaceHarness::Options options;
  options.cars = 8;
  options.keyboard = false;
  options.sounds = false;
  options.ghostFrames = 0;
  const s32 frames = 3600;
  f64 cpu = 0.0;
  s64 runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      RaceHarness race(options);
      if (!race.IsReady()) {
        state.SkipWithError("the race fixtures did not load (build the target fixtures)");
        break;
      }
      for (s32 i = 0; i < race.GetCarCount(); ++i)
        race.SetButtons(i, Input::BUTTON_UP | ((i & 1) ? Input::BUTTON_RIGHT : Input::BUTTON_LEFT));
      state.ResumeTiming();
      const f64 t0 = ThreadCpuNow();
      race.Run(frames);
      cpu += ThreadCpuNow() - t0;
      ++runs;
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  if (cpu > 0.0) state.counters["x_real_time"] = static_cast<f64>(runs) * frames * RaceHarness::kFrame / cpu;
}
BENCHMARK(BM_EightCarsSixtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace

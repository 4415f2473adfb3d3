// The physics step and its contact tests, each against the same work in its
// best form, measured in the same run.
//   World1000: 1000 spheres, boxes and cylinders settling on terrainc's flat
//     grid (16 x 16 squares of 256 units, cells of 1024), one 1/30 s update
//     (two substeps) per iteration. Counters: pair tests (bounding-sphere
//     tests) per update; "vs_flat_loop", the update's time over a flat loop
//     making as many bounding-sphere tests over packed positions; and
//     "x_real_time", 1/30 s over the update's time. Times are this thread's
//     CPU time (one core).
//   TerrainContacts: a sphere and a box against one cell's triangles (the
//     cell's 32 triangles under the body); contacts per second, and
//     "vs_ray_test", the contact test's time over RayTriangleIntersect
//     (one-sided) over the same triangles.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/physics/MassBox.h"
#include "engine/physics/MassCylinder.h"
#include "engine/physics/MassSphere.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RTerrain.h"

namespace {

// This thread's CPU time in seconds: the ratios compare work on one core,
// whatever else the machine runs.
f64 CpuNow() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<f64>(ts.tv_sec) + static_cast<f64>(ts.tv_nsec) * 1e-9;
}

std::string FlatTerrain() { return std::string("host:") + DVK_FIXTURE_DIR + "/terrain/flat.rt"; }

RVector V(f32 x, f32 y, f32 z) {
  RVector v;
  v.Set(x, y, z);
  return v;
}

// Bounding-sphere tests over packed positions and radii: every pair (i < j)
// once per pass, as many passes as it takes to make `tests` tests.
u64 FlatPairLoop(const std::vector<f32>& xyzr, u64 tests) {
  const size_t n = xyzr.size() / 4;
  u64 made = 0, overlaps = 0;
  while (made < tests) {
    for (size_t i = 0; i < n && made < tests; ++i) {
      const f32* a = &xyzr[i * 4];
      for (size_t j = i + 1; j < n && made < tests; ++j, ++made) {
        const f32* b = &xyzr[j * 4];
        const f32 dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        const f32 r = a[3] + b[3];
        overlaps += dx * dx + dy * dy + dz * dz <= r * r ? 1 : 0;
      }
    }
  }
  return overlaps;
}

void BM_World1000(benchmark::State& state) {
  ClearLogOutputs();
  RTerrain terrain;
  if (!terrain.Load(FlatTerrain().c_str(), 0, 0, 0)) {
    state.SkipWithError("no terrain fixture (build the fixtures target)");
    return;
  }
  PhysicsWorld world;
  world.Init(1000, 0);
  world.SetTerrain(&terrain);
  world.SetGravity(kEarthGravity);
  std::vector<std::unique_ptr<MassCenter>> bodies;
  for (int i = 0; i < 1000; ++i) {
    const f32 x = 100.0f + static_cast<f32>(i % 32) * 120.0f, z = 100.0f + static_cast<f32>(i / 32) * 120.0f;
    MassCenter* b = nullptr;
    if (i % 3 == 0) {
      MassSphere* s = new MassSphere;
      s->SetRadius(40.0f);
      s->SetPosition(V(x, 41.0f, z));
      b = s;
    } else if (i % 3 == 1) {
      MassBox* box = new MassBox;
      box->BuildBoxMesh(V(40, 40, 40), V(-40, -40, -40));
      box->SetPosition(V(x, 41.0f, z));
      b = box;
    } else {
      MassCylinder* c = new MassCylinder;
      c->SetSize(30.0f, 40.0f);
      c->SetPosition(V(x, 41.0f, z));
      b = c;
    }
    b->SetFlags(MC_ACTIVE | MC_DYNAMIC);
    world.Add(b);
    bodies.emplace_back(b);
  }
  for (int f = 0; f < 30; ++f) world.Update(1.0f / 30.0f);  // settle first
  std::vector<f32> packed;
  for (const auto& b : bodies) {
    const RVector& p = b->GetPosition();
    packed.insert(packed.end(), {p.x, p.y, p.z, b->GetBoundingRadius()});
  }
  u64 pairTests = 0, updates = 0;
  f64 updateSeconds = 0, flatSeconds = 0;
  for (auto _ : state) {
    const f64 t0 = CpuNow();
    world.Update(1.0f / 30.0f);
    const f64 t1 = CpuNow();
    state.PauseTiming();
    const u64 tests = world.GetPairTests();
    const f64 f0 = CpuNow();
    benchmark::DoNotOptimize(FlatPairLoop(packed, tests));
    const f64 f1 = CpuNow();
    state.ResumeTiming();
    updateSeconds += t1 - t0;
    flatSeconds += f1 - f0;
    pairTests += tests;
    ++updates;
  }
  if (!updates) return;
  state.counters["pair_tests"] = static_cast<f64>(pairTests) / static_cast<f64>(updates);
  state.counters["vs_flat_loop"] = flatSeconds > 0 ? updateSeconds / flatSeconds : 0.0;
  state.counters["x_real_time"] = updateSeconds > 0 ? (1.0 / 30.0) * static_cast<f64>(updates) / updateSeconds : 0.0;
  for (auto& b : bodies) world.Remove(b.get());
}
BENCHMARK(BM_World1000)->Unit(benchmark::kMillisecond);

// The triangles of the cell under p.
std::vector<const RPolyColl*> CellTriangles(const RTerrain& terrain, const RVector& p) {
  const s16* list = nullptr;
  u32 count = 0;
  const RPolyColl* tris = terrain.GetCell(p, &list, &count);
  std::vector<const RPolyColl*> out;
  for (u32 i = 0; tris && i < count; ++i) out.push_back(&tris[list[i]]);
  return out;
}

void TerrainContacts(benchmark::State& state, MassCenter& body) {
  ClearLogOutputs();
  RTerrain terrain;
  if (!terrain.Load(FlatTerrain().c_str(), 0, 0, 0)) {
    state.SkipWithError("no terrain fixture (build the fixtures target)");
    return;
  }
  const RVector at = V(1400, 30, 1400);
  body.SetPosition(at);
  const std::vector<const RPolyColl*> tris = CellTriangles(terrain, at);
  const f32 origin[3] = {at.x, at.y + 100, at.z}, dir[3] = {0, -1, 0};
  u64 contacts = 0, tests = 0;
  f64 contactSeconds = 0, raySeconds = 0;
  for (auto _ : state) {
    const f64 t0 = CpuNow();
    for (int k = 0; k < 64; ++k) contacts += static_cast<u64>(body.CollideTerrain(&terrain) ? body.GetContactCount() : 0);
    const f64 t1 = CpuNow();
    state.PauseTiming();
    const f64 r0 = CpuNow();
    u32 hits = 0;
    for (int k = 0; k < 64; ++k)
      for (const RPolyColl* t : tris) {
        f32 dist;
        hits += RayTriangleIntersect(&t->A.x, &t->B.x, &t->C.x, origin, dir, &dist, false) ? 1 : 0;
      }
    benchmark::DoNotOptimize(hits);
    const f64 r1 = CpuNow();
    state.ResumeTiming();
    contactSeconds += t1 - t0;
    raySeconds += r1 - r0;
    tests += 64 * tris.size();
  }
  state.counters["contacts_per_s"] = benchmark::Counter(static_cast<f64>(contacts), benchmark::Counter::kIsRate);
  state.counters["ray_tests"] = static_cast<f64>(tests);
  state.counters["triangles"] = static_cast<f64>(tris.size());
  state.counters["vs_ray_test"] = raySeconds > 0 ? contactSeconds / raySeconds : 0.0;
}

void BM_TerrainContactsSphere(benchmark::State& state) {
  MassSphere s;
  s.SetRadius(40.0f);
  TerrainContacts(state, s);
}
BENCHMARK(BM_TerrainContactsSphere);

void BM_TerrainContactsBox(benchmark::State& state) {
  MassBox b;
  b.BuildBoxMesh(V(40, 40, 40), V(-40, -40, -40));
  TerrainContacts(state, b);
}
BENCHMARK(BM_TerrainContactsBox);

}  // namespace

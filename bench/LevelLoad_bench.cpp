// Loading a level's data, each case against the same work in its best form.
//   Terrain load: RTerrain::Load of the largest terrain whose cells can name
//     every triangle (32768 triangles, terrainc's wave fixture), against
//     reading the same file's bytes into memory through the file layer.
//   Terrain queries: GetHeight plus NearestInCell at random points of the
//     same terrain (at most 16 triangles a cell), over the whole terrain and
//     over a part of it; time per query pair.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/physics/RTerrain.h"

namespace {

std::string WaveTerrain() { return std::string("host:") + DVK_FIXTURE_DIR + "/terrain/wave.rt"; }

// Baseline: open the file and read all of its bytes into one block.
void BM_TerrainReadBytes(benchmark::State& state) {
  const std::string name = WaveTerrain();
  u64 bytes = 0;
  for (auto _ : state) {
    RFileMEM file;
    if (file.Open(name.c_str(), RFILE_READ) != 0) {
      state.SkipWithError("no terrain fixture (build the fixtures target)");
      return;
    }
    const u32 size = file.Length();
    std::unique_ptr<u8[]> block(new u8[size]);
    benchmark::DoNotOptimize(file.ReadAt(0, block.get(), size));
    benchmark::DoNotOptimize(block.get());
    bytes += size;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TerrainReadBytes)->Unit(benchmark::kMicrosecond);

void BM_TerrainLoad(benchmark::State& state) {
  const std::string name = WaveTerrain();
  ClearLogOutputs();  // the load's time line goes nowhere
  u64 bytes = RFile::GetFileLength(name.c_str());
  u64 total = 0;
  for (auto _ : state) {
    RTerrain terrain;
    if (!terrain.Load(name.c_str(), 10, 20, 30)) {
      state.SkipWithError("no terrain fixture (build the fixtures target)");
      return;
    }
    benchmark::DoNotOptimize(terrain.GetTriangles());
    total += bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_TerrainLoad)->Unit(benchmark::kMicrosecond);

void BM_TerrainHeightAndNearest(benchmark::State& state) {
  RTerrain terrain;
  ClearLogOutputs();
  if (!terrain.Load(WaveTerrain().c_str(), 0, 0, 0)) {
    state.SkipWithError("no terrain fixture (build the fixtures target)");
    return;
  }
  // Points near the surface over a square of the grid from its corner: the
  // whole grid (8192 units, 4.3 MB of triangles: most queries wait for
  // memory), or the part around an actor (1024 units: the cells in cache).
  std::mt19937 random(1234);
  std::uniform_real_distribution<f32> across(0.0f, static_cast<f32>(state.range(0))), up(-200.0f, 600.0f);
  std::vector<RVector> points(4096);
  for (RVector& p : points) p.Set(across(random), up(random), across(random));
  size_t i = 0;
  u64 found = 0;
  for (auto _ : state) {
    const RVector& p = points[i++ & 4095];
    f32 h, d;
    found += terrain.GetHeight(p, &h) != nullptr;
    found += terrain.NearestInCell(p, &d, POLY_FILTER_GROUND) != nullptr;
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(d);
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(2 * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TerrainHeightAndNearest)->Arg(8192)->Arg(1024);

}  // namespace

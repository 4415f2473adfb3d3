// How load times grow with the level: NodePool::Load of levels of 250,
// 1000, 4000 and 16,000 Generic actors (inline templates, placement, a
// coordinate link for every other one, as the runtime benchmark's level),
// and RDb::Load of the same files. items_per_second counts actors and keys:
// a load that grows linearly keeps it flat across the sizes (the largest
// levels leave the caches, which costs a little per item).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/GenericLevel.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/support/DataRootScope.h"
#include "tools/lib/RDbText.h"

namespace {

// One level file of n actors in a temporary data root, "/level".
class GrowthLevel {
 public:
  explicit GrowthLevel(int n) : m_actors(n) {
    char templ[] = "/tmp/growthbench.XXXXXX";
    m_dir = mkdtemp(templ) ? templ : "";
    if (m_dir.empty()) return;
    const std::string src = bench::GenericLevelText(n);
    m_keys = 6 * n + 3 * (n / 2);  // six keys an actor, three more for every other one
    RDbText text;
    std::vector<u8> image;
    if (!text.Parse(src.data(), src.size(), "growth.txt") || !text.Build(image)) return;
    FILE* f = std::fopen((m_dir + "/level.bin").c_str(), "wb");
    if (!f) return;
    m_ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    m_ok = std::fclose(f) == 0 && m_ok;
  }
  ~GrowthLevel() {
    if (m_dir.empty()) return;
    std::remove((m_dir + "/level.bin").c_str());
    rmdir(m_dir.c_str());
  }
  GrowthLevel(const GrowthLevel&) = delete;
  GrowthLevel& operator=(const GrowthLevel&) = delete;

  bool ok() const { return m_ok; }
  int actors() const { return m_actors; }
  int keys() const { return m_keys; }
  // The data root that holds the level.
  const std::string& dir() const { return m_dir; }

 private:
  int m_actors;
  int m_keys = 0;
  std::string m_dir;
  bool m_ok = false;
};

// The levels are made once per size, for both benchmarks.
const GrowthLevel& Level(int n) {
  static std::map<int, std::unique_ptr<GrowthLevel>> levels;
  std::unique_ptr<GrowthLevel>& level = levels[n];
  if (!level) level.reset(new GrowthLevel(n));
  return *level;
}

// The level of the benchmark's size (its argument); null, the benchmark
// skipped, when it cannot be written.
const GrowthLevel* LevelOf(benchmark::State& state) {
  const GrowthLevel& level = Level(static_cast<int>(state.range(0)));
  if (level.ok()) return &level;
  state.SkipWithError("the level cannot be written");
  return nullptr;
}

void BM_GrowthNodePoolLoad(benchmark::State& state) {
  const GrowthLevel* level = LevelOf(state);
  if (!level) return;
  const DataRootScope root(level->dir());
  ClearLogOutputs();
  RDb store;
  if (!store.Load("/level")) {
    state.SkipWithError("the level cannot be read");
    return;
  }
  for (auto _ : state) {
    NodePool pool;
    Process_SetCurPool(&pool);
    pool.Load(store, "level");
    if (pool.GetActorCount() != level->actors()) {
      state.SkipWithError("the level did not load whole");
      break;
    }
    state.PauseTiming();
    pool.Clear();
    Process_SetCurPool(nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * level->actors());
}
BENCHMARK(BM_GrowthNodePoolLoad)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_GrowthRDbLoad(benchmark::State& state) {
  const GrowthLevel* level = LevelOf(state);
  if (!level) return;
  const DataRootScope root(level->dir());
  for (auto _ : state) {
    RDb store;
    if (!store.Load("/level")) {
      state.SkipWithError("the level cannot be read");
      break;
    }
    store.Unload();
  }
  state.SetItemsProcessed(state.iterations() * level->keys());
}
BENCHMARK(BM_GrowthRDbLoad)->Arg(250)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace

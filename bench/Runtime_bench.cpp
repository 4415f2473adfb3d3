// The scene runtime's per-frame and load costs.
//
// 1. NodePool::Update of 4096 active actors (10,000 in the pool), each with a
//    two-state timed behaviour and a parent node, against a plain loop doing
//    the same steps over the same nodes (previous position, timer, jump,
//    world placement); and actors without behaviour against a loop of
//    virtual calls doing the same node work.
// 3. NodePool::Load of a level of 2000 actors (inline templates, placement,
//    a coordinate link for every other one) against RDb::Load of the same
//    file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/GenericLevel.h"
#include "bench/InTurn.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

constexpr int kActive = 4096;
constexpr int kAll = 10000;
constexpr f32 kDt = 1.0f / 64.0f;
constexpr f32 kBlink = 0.25f;

struct Blink : BehaviorData {};
const BehaviorTransition kToOff[] = {{nullptr, kBlink, 1}};
const BehaviorTransition kToOn[] = {{nullptr, kBlink, 0}};
const BehaviorState kBlinkStates[] = {{nullptr, kToOff, 1, "BENCH_ON"}, {nullptr, kToOn, 1, "BENCH_OFF"}};
CBehavior* MakeBlink() { return new CBehavior(kBlinkStates, 2, new Blink); }

// A pool of kAll actors; the first kAll - kActive are parents (inactive),
// each of the kActive others hangs under one of them and is listed.
struct UpdateWorld {
  NodePool pool;
  std::vector<Actor*> active;
  explicit UpdateWorld(bool behaviour) {
    RTimer::frameTime = kDt;
    ClearAiLists();
    RegisterAI(MakeBlink, Hash("BENCH_Blink"), CLASS_GENERIC);
    std::vector<Actor*> parents;
    for (int i = 0; i < kAll - kActive; ++i) {
      Actor* a = pool.CreateDefaultActor(CLASS_GENERIC);
      a->GetTransform().transform.position.Set(static_cast<f32>(i), 0, 0);
      a->GetTransform().UpdateWorld();
      parents.push_back(a);
    }
    for (int i = 0; i < kActive; ++i) {
      Actor* a = pool.CreateDefaultActor(CLASS_GENERIC);
      if (behaviour) a->SetBehavior(Hash("BENCH_Blink"));
      a->GetTransform().transform.position.Set(0, 1, 0);
      a->GetTransform().parent = &parents[static_cast<size_t>(i) % parents.size()]->GetTransform();
      pool.AddActivate(a);
      active.push_back(a);
    }
  }
};

void BM_NodePoolUpdate(benchmark::State& state) {
  UpdateWorld world(true);
  for (auto _ : state) {
    world.pool.Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_NodePoolUpdate);

// The same steps written out over the same nodes.
class PlainLoop {
 public:
  explicit PlainLoop(const UpdateWorld& world) {
    for (Actor* a : world.active) items_.push_back({&a->GetTransform(), {0, 0, 0}, 0.0f, 0});
  }
  void Run() {
    const f32 times[2] = {kBlink, kBlink};
    for (Plain& p : items_) {
      p.prev[0] = p.node->world.t[0];
      p.prev[1] = p.node->world.t[1];
      p.prev[2] = p.node->world.t[2];
      p.timer += RTimer::frameTime;
      if (times[p.current] >= 0.0f && times[p.current] <= p.timer) {
        p.timer = 0.0f;
        p.current ^= 1;
      }
      p.node->flags &= static_cast<u16>(~PIVOT_UPDATED);
      p.node->UpdateWorld();
    }
  }

 private:
  struct Plain {
    RPivot* node;
    f32 prev[3];
    f32 timer;
    u8 current;
  };
  std::vector<Plain> items_;
};

// Over the actors BM_NodePoolUpdate walks, behaviours and all: actors made
// without behaviours lie closer together in memory and would time less.
void BM_PlainLoopUpdate(benchmark::State& state) {
  UpdateWorld world(true);
  PlainLoop loop(world);
  for (auto _ : state) {
    loop.Run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_PlainLoopUpdate);

// The two above in turn, in one loop over the same nodes (the pool's
// actors, whose behaviours the loop does not touch; the list nodes of one
// pool of actors are all there are): "update_per_loop" (the median of the
// iterations' ratios) holds under whatever load the machine carries
// meanwhile, which changes two separate runs differently. The iteration's
// time is the sum of both.
void BM_NodePoolUpdateOverPlainLoop(benchmark::State& state) {
  UpdateWorld world(true);
  PlainLoop loop(world);
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    loop.Run();
    benchmark::ClobberMemory();
    const auto looped = std::chrono::steady_clock::now();
    world.pool.Update();
    benchmark::ClobberMemory();
    const auto updated = std::chrono::steady_clock::now();
    ratios.push_back(std::chrono::duration<double>(updated - looped).count() /
                     std::chrono::duration<double>(looped - start).count());
  }
  state.counters["update_per_loop"] = bench::MedianOf(ratios);
}
BENCHMARK(BM_NodePoolUpdateOverPlainLoop);

void BM_NodePoolUpdateNoBehaviour(benchmark::State& state) {
  UpdateWorld world(false);
  for (auto _ : state) {
    world.pool.Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_NodePoolUpdateNoBehaviour);

// A virtual call per object over an array, doing the node work an actor
// without behaviour does.
struct Updatable {
  virtual ~Updatable() = default;
  virtual void Update() = 0;
};
struct NodeUpdater final : Updatable {
  RPivot* node = nullptr;
  f32 prev[3] = {0, 0, 0};
  void Update() override {
    prev[0] = node->world.t[0];
    prev[1] = node->world.t[1];
    prev[2] = node->world.t[2];
    node->flags &= static_cast<u16>(~PIVOT_UPDATED);
    node->UpdateWorld();
  }
};

void BM_VirtualCallLoop(benchmark::State& state) {
  UpdateWorld world(false);
  std::vector<std::unique_ptr<Updatable>> owned;
  std::vector<Updatable*> items;
  for (Actor* a : world.active) {
    auto u = std::make_unique<NodeUpdater>();
    u->node = &a->GetTransform();
    items.push_back(u.get());
    owned.push_back(std::move(u));
  }
  for (auto _ : state) {
    for (Updatable* u : items) u->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_VirtualCallLoop);

// A level of 2000 Generic actors with inline templates; every other one
// hangs under the one before it.
struct LevelFile {
  std::string dir;
  LevelFile() {
    char templ[] = "/tmp/runtimebench.XXXXXX";
    dir = mkdtemp(templ) ? templ : "/tmp";
    bench::WriteGenericLevel(dir + "/level.bin", 2000, "level.txt");
    RFile::SetRootDir(dir.c_str());
    RFile::InitDirStack();
  }
  ~LevelFile() {
    std::remove((dir + "/level.bin").c_str());
    rmdir(dir.c_str());
  }
};

void BM_NodePoolLoad(benchmark::State& state) {
  LevelFile file;
  RDb store;
  store.Load("/level");
  for (auto _ : state) {
    NodePool pool;
    Process_SetCurPool(&pool);
    pool.Load(store, "level");
    benchmark::DoNotOptimize(pool.GetActorCount());
    state.PauseTiming();
    pool.Clear();
    Process_SetCurPool(nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_NodePoolLoad)->Unit(benchmark::kMicrosecond);

void BM_RDbLoadLevel(benchmark::State& state) {
  LevelFile file;
  for (auto _ : state) {
    RDb store;
    benchmark::DoNotOptimize(store.Load("/level"));
    store.Unload();
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RDbLoadLevel)->Unit(benchmark::kMicrosecond);

// The two loads above in turn, in one loop: the ratio of their times,
// "load_per_read" (the median of the iterations' ratios), holds under
// whatever load the machine carries meanwhile, which changes the two
// separate runs differently. The iteration's time is the sum of both.
void BM_NodePoolLoadOverRDbLoad(benchmark::State& state) {
  LevelFile file;
  RDb store;
  store.Load("/level");
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      RDb read;
      benchmark::DoNotOptimize(read.Load("/level"));
      read.Unload();
    }
    const auto read = std::chrono::steady_clock::now();
    NodePool pool;
    Process_SetCurPool(&pool);
    pool.Load(store, "level");
    benchmark::DoNotOptimize(pool.GetActorCount());
    const auto loaded = std::chrono::steady_clock::now();
    ratios.push_back(std::chrono::duration<double>(loaded - read).count() /
                     std::chrono::duration<double>(read - start).count());
    state.PauseTiming();
    pool.Clear();
    Process_SetCurPool(nullptr);
    state.ResumeTiming();
  }
  state.counters["load_per_read"] = bench::MedianOf(ratios);
}
BENCHMARK(BM_NodePoolLoadOverRDbLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

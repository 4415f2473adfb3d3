// The level process's costs.
//
// 1. The switch frame of Go2Level (the old level's Exit, the switch, the new
//    level's Init through GameInfo::LoadLevel) for a level of 2000 actors,
//    against GameInfo::LoadLevel of the same level into an empty slot: what
//    unloading adds to loading.
// 2. GenericProcess_Update of a level with 4096 active actors, each with a
//    two-state timed behaviour, against NodePool::Update of the same pool
//    alone: what the level process adds to the actors' walk.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/GenericLevel.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

constexpr int kLevelActors = 2000;
constexpr int kActive = 4096;
constexpr f32 kDt = 1.0f / 64.0f;

// A data root with "/levels/Big.bin": kLevelActors Generic actors with
// inline templates, placements and names, every other one hanging under the
// one before it.
class BigLevel {
 public:
  BigLevel() {
    char templ[] = "/tmp/levelprocessbench.XXXXXX";
    dir_ = mkdtemp(templ) ? templ : "/tmp";
    mkdir((dir_ + "/levels").c_str(), 0777);
    bench::WriteGenericLevel(dir_ + "/levels/Big.bin", kLevelActors, "Big.txt");
    RFile::SetRootDir(dir_.c_str());
    RFile::InitDirStack();
  }
  ~BigLevel() {
    std::remove((dir_ + "/levels/Big.bin").c_str());
    rmdir((dir_ + "/levels").c_str());
    rmdir(dir_.c_str());
  }

 private:
  std::string dir_;
};

// Screen 0 started as the host starts it, the real level process.
void StartScreen() {
  SetDualScreen(false);
  Process_SetGenericHooks(nullptr);
  Process_GetSlot(0)->Init(0);
  Process_InitOAM(0);
  Process_InitFader(0);
  Process_SetCurrentScreen(0);
  RTimer::frameTime = kDt;
}

void BM_Go2LevelSwitchFrame(benchmark::State& state) {
  BigLevel level;
  StartScreen();
  GameInfo game;
  Go2Level("Big", 0, 0, 0.0f);  // the first entry switches at once
  ProcessSlot* slot = Process_GetSlot(0);
  for (auto _ : state) {
    state.PauseTiming();
    // The previous change ends (its fade-in), then the next one is asked.
    for (int i = 0; i < 16 && !slot->IsIdle(); ++i) {
      Process_UpdateFaders(kDt);
      slot->Update();
    }
    if (!Go2Level("Big", 0, 0, 0.0f)) state.SkipWithError("request refused");
    // Up to the frame that switches: the fade starts, then ends.
    for (int i = 0; i < 16 && slot->GetChangeState() != PROCESS_FADED_OUT; ++i) {
      Process_UpdateFaders(kDt);
      slot->Update();
    }
    Process_UpdateFaders(kDt);
    if (slot->GetChangeState() != PROCESS_FADED_OUT) state.SkipWithError("no switch frame");
    state.ResumeTiming();
    slot->Update();  // Exit, switch, Init
    benchmark::ClobberMemory();
  }
  if (Process_GetPool(0)->GetActorCount() != kLevelActors) state.SkipWithError("level not loaded");
  game.UnloadLevel();
  state.SetItemsProcessed(state.iterations() * kLevelActors);
}
BENCHMARK(BM_Go2LevelSwitchFrame)->Unit(benchmark::kMillisecond);

void BM_LoadLevelEmptySlot(benchmark::State& state) {
  BigLevel level;
  StartScreen();
  GameInfo game;
  for (auto _ : state) {
    state.PauseTiming();
    game.UnloadLevel();
    state.ResumeTiming();
    game.LoadLevel("Big");
    benchmark::ClobberMemory();
  }
  if (!Process_GetPool(0) || Process_GetPool(0)->GetActorCount() != kLevelActors)
    state.SkipWithError("level not loaded");
  game.UnloadLevel();
  state.SetItemsProcessed(state.iterations() * kLevelActors);
}
BENCHMARK(BM_LoadLevelEmptySlot)->Unit(benchmark::kMillisecond);

struct Blink : BehaviorData {};
const BehaviorTransition kToOff[] = {{nullptr, 0.25f, 1}};
const BehaviorTransition kToOn[] = {{nullptr, 0.25f, 0}};
const BehaviorState kBlinkStates[] = {{nullptr, kToOff, 1, "BENCH_ON"}, {nullptr, kToOn, 1, "BENCH_OFF"}};
CBehavior* MakeBlink() { return new CBehavior(kBlinkStates, 2, new Blink); }

// Screen 0 running a level of kActive listed actors with behaviours, made
// directly in the slot's pool.
struct ActiveLevel {
  std::unique_ptr<GameInfo> game;
  explicit ActiveLevel() {
    StartScreen();
    ClearAiLists();
    RegisterAI(MakeBlink, Hash("BENCH_Blink"), CLASS_GENERIC);
    game.reset(new GameInfo);
    auto* pool = new NodePool;
    Process_SetPool(pool, 0);
    Process_SetLevelData(new LevelData, 0);
    Process_SetCurrentScreen(0);
    for (int i = 0; i < kActive; ++i) {
      Actor* a = pool->CreateDefaultActor(CLASS_GENERIC);
      a->SetBehavior(Hash("BENCH_Blink"));
      a->GetTransform().transform.position.Set(static_cast<f32>(i), 1, 0);
      pool->AddActivate(a);
    }
    MenuProps::Get(0)->Enter();
  }
  ~ActiveLevel() {
    Process_SetCurrentScreen(0);
    game->UnloadLevel();
    game.reset();
    ClearAiLists();
  }
};

void BM_GenericProcessUpdate(benchmark::State& state) {
  ActiveLevel level;
  for (auto _ : state) {
    GenericProcess_Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_GenericProcessUpdate);

void BM_NodePoolUpdateAlone(benchmark::State& state) {
  ActiveLevel level;
  NodePool* pool = Process_GetPool(0);
  for (auto _ : state) {
    pool->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kActive);
}
BENCHMARK(BM_NodePoolUpdateAlone);

}  // namespace

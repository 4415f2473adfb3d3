#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/DebugOverlay.h"
#include "engine/core/RFile.h"
#include "engine/core/RProfiler.h"

// One actor's timing: Start and Stop by class id on a pool's profiler of ten
// counters (the id found by walking the list), as the actor pools do per
// actor and frame.
static void BM_ProfilerStartStopById(benchmark::State& state) {
  RProfiler profiler;
  const char* names[] = {"Ent", "Swc", "Cam", "Gen", "Eff", "Mnu", "Lgt", "Snd", "Lyr", "Spl"};
  for (u32 id = 0; id < 10; ++id) profiler.AddWithId(names[id], id);
  u32 id = 0;
  for (auto _ : state) {
    profiler.Start(id);
    profiler.Stop(id);
    id = id == 9 ? 0 : id + 1;
  }
}
BENCHMARK(BM_ProfilerStartStopById);

// A frame's end of a profiler of ten counters and Total.
static void BM_ProfilerEndFrame(benchmark::State& state) {
  RProfiler profiler;
  for (u32 id = 0; id < 10; ++id) profiler.AddWithId("counter", id);
  for (auto _ : state) {
    profiler.BeginFrame();
    profiler.EndFrame();
  }
}
BENCHMARK(BM_ProfilerEndFrame);

// Queueing one formatted debug line on the overlay (the queue is emptied
// every 4096 lines, as a frame start would).
static void BM_OverlayPrint(benchmark::State& state) {
  RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/root").c_str());
  if (!DebugOverlay::Create(0)) {
    state.SkipWithError("no debug font");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    DebugOverlay::PrintAtPixel(4, 8, "%3.2f%% %s [%3.2f%% -%3.2f%%]", 12.5, "Ent", 3.0, 40.0);
    if (++n == 4096) {
      DebugOverlay::Clear();
      n = 0;
    }
  }
  DebugOverlay::Destroy();
  RFile::SetRootDir("");
}
BENCHMARK(BM_OverlayPrint);

#include <benchmark/benchmark.h>

#include "engine/core/Log.h"

// A filtered-out message must cost next to nothing: it is on every hot path.
static void BM_LogFilteredOut(benchmark::State& state) {
  ClearLogOutputs();
  for (auto _ : state) LogInfo(0x4, "value %d", 42);
}
BENCHMARK(BM_LogFilteredOut);

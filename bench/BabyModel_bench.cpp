// One game day of room frames of the baby model: 86,400 frames of 1/30 s,
// each adding the frame's game seconds to the age (AddTime) and decaying the
// six stats (ApplyDecay). The figure to read is the time per frame; the aim
// is under 100 ns. The baseline does the same arithmetic on plain locals
// (the accumulator, the six periods recomputed, one step each), the least a
// frame can cost.
#include <benchmark/benchmark.h>

#include "game/model/BabyData.h"

namespace {

const f32 kFrame = 1.0f / 30.0f;
const int kFramesPerDay = 86400;

void BM_BabyModelFrames(benchmark::State& state) {
  for (auto _ : state) {
    BabyData baby;
    baby.SetPhase(0);
    for (int f = 0; f < kFramesPerDay; ++f) {
      baby.AddTime(kFrame);
      for (s32 i = 0; i < BabyStats::kCount; ++i) baby.Stats().ApplyDecay(i, kFrame);
    }
    benchmark::DoNotOptimize(baby.GetAge());
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerDay);
}
BENCHMARK(BM_BabyModelFrames)->Unit(benchmark::kMillisecond);

// The same work on locals: an age counter with its fraction and six
// accumulators against the same periods.
void BM_PlainFrames(benchmark::State& state) {
  for (auto _ : state) {
    f32 fraction = 0.0f;
    u32 age = 7808400;
    f32 accum[6] = {0, 0, 0, 0, 0, 0};
    s32 v[6] = {5, 5, 5, 5, 5, 5};
    const f32 base[6] = {4320.0f, 8640.0f, 4800.0f, 8640.0f, 5760.0f, 7200.0f};
    for (int f = 0; f < kFramesPerDay; ++f) {
      fraction += kFrame;
      if (fraction >= 1.0f) {
        fraction -= 1.0f;
        ++age;
      }
      for (int i = 0; i < 6; ++i) {
        const f32 factor = i == 5 ? 0.5f + 0.1f * v[3] : (i == 0 ? 0.2f * v[5] : 1.0f);
        accum[i] += kFrame;
        if (accum[i] > base[i] * factor) {
          accum[i] -= base[i] * factor;
          v[i] = v[i] > 1 ? v[i] - 1 : 1;
        }
      }
    }
    benchmark::DoNotOptimize(age);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerDay);
}
BENCHMARK(BM_PlainFrames)->Unit(benchmark::kMillisecond);

}  // namespace

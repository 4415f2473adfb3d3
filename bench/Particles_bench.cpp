// Particle simulation: 5000 live particles (the whole pool) in one
// continuous system that refills itself, moved, aged, recoloured and resized
// each frame; dead particles retired and replaced. One iteration of the
// second benchmark is a run of 600 frames at 60 frames per second.
#include <benchmark/benchmark.h>

#include "engine/core/RRandom.h"
#include "engine/render/ParticlesSystem.h"

namespace {

constexpr f32 kFrame = 1.0f / 60.0f;

struct Fountain {
  ParticlesSystemData data;
  ParticlesSystem system{&data};
  Fountain() {
    ParticlePoolAcquire();
    GetRandom().Seed(4242);
    CubeEmitter* cube = new CubeEmitter;
    cube->Width = cube->Height = cube->Depth = 50.0f;
    cube->Surface = 0;
    data.emitter = cube;
    data.NumAtom = PARTICLE_POOL_BLOCKS;
    data.Birthrate = 0.0f;  // refill to NumAtom every frame
    data.LifeTime = 1.0f;
    data.LifeTimeVar = 2.0f;
    data.Size = 20.0f;
    data.SizeVar = 10.0f;
    data.EndSize = 80.0f;
    data.GrowFor = 0.2f;
    data.FadeFor = 0.5f;
    data.Speed = 200.0f;
    data.SpeedVar = 50.0f;
    data.YawVar = 6.2831855f;
    data.Pitch = 0.8f;
    data.PitchVar = 0.6f;
    data.Spin = -1.0f;
    data.SpinVar = 2.0f;
    data.Gravity = -300.0f;
    data.colors[0].Set(255, 200, 80, 255);
    data.colors[1].Set(40, 20, 10, 0);
    system.Update(kFrame);
  }
  ~Fountain() {
    system.Clear();
    ParticlePoolRelease();
  }
};

void BM_ParticleFrame5000(benchmark::State& state) {
  Fountain f;
  for (auto _ : state) {
    f.system.Update(kFrame);
    benchmark::DoNotOptimize(f.system.particles.count);
  }
  state.counters["particles"] = f.system.particles.count;
}
BENCHMARK(BM_ParticleFrame5000);

void BM_Particles600Frames(benchmark::State& state) {
  Fountain f;
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i) f.system.Update(kFrame);
    benchmark::DoNotOptimize(f.system.particles.count);
  }
  state.counters["frames"] = benchmark::Counter(600.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Particles600Frames)->Unit(benchmark::kMillisecond);

}  // namespace

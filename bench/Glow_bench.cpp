#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/render/Glow.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"

// The processor blur of a texture at the largest size it takes (256 x 256),
// four box passes, without an upload (no GL texture).
static void BM_ApplyBlur256(benchmark::State& state) {
  RTexture source(256, 256, 32), destination(256, 256, 32);
  u32* pixels = reinterpret_cast<u32*>(source.GetImage()->GetFramePixels(0));
  for (u32 i = 0; i < 256 * 256; ++i) pixels[i] = (i * 2654435761u) | 0xFF000000u;
  const u32 radius = static_cast<u32>(state.range(0));
  for (auto _ : state) {
    bool done = BlueRoses::ApplyBlur(&destination, &source, radius);
    benchmark::DoNotOptimize(done);
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_ApplyBlur256)->Arg(0)->Arg(2)->Arg(8);

// The fog mask's softening of the 256 x 128 off-screen picture.
static void BM_FogMaskFilter(benchmark::State& state) {
  static u32 pixels[256 * 128];
  for (u32 i = 0; i < 256 * 128; ++i) pixels[i] = i * 2654435761u;
  for (auto _ : state) {
    bool done = FogMaskFilter(pixels, 256, 128);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_FogMaskFilter);

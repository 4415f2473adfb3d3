// Draw-list build of a frame: 1000 meshes of 4 primitives each queued through
// the 3D ordering table (4096 packets, 1024 priorities) with their saved
// modelviews; 16 materials, a quarter of them translucent.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "engine/render/OTable.h"
#include "engine/render/Primitive.h"
#include "engine/render/RMaterial.h"

namespace {

constexpr int kMeshes = 1000;
constexpr int kPrimitivesPerMesh = 4;
constexpr int kMaterials = 16;

struct Frame {
  RMaterial materials[kMaterials];
  std::vector<Primitive> primitives;
  std::vector<std::array<f32, 16>> matrices;
  Frame() : primitives(kMeshes * kPrimitivesPerMesh), matrices(kMeshes) {
    for (int i = 0; i < kMaterials; ++i) {
      materials[i].SetDefaults();
      // Materials 3, 7, 11 and 15 get flag 0x10, which is a quarter of them.
      materials[i].flags = (i % 4 == 3) ? 0x10 : 0;
    }
    // A fixed seed for this linear congruential generator gives the same depths and materials on
    // every run.
    u32 seed = 12345;
    for (int m = 0; m < kMeshes; ++m) {
      std::array<f32, 16>& t = matrices[m];
      t = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      seed = seed * 1664525u + 1013904223u;
      // Element 14 gets a depth from -400 down to -200399.
      t[14] = -static_cast<f32>(400 + (seed >> 8) % 200000);
      for (int k = 0; k < kPrimitivesPerMesh; ++k) {
        Primitive& p = primitives[m * kPrimitivesPerMesh + k];
        p.format = 0x10000012;
        p.stride = 16;
        seed = seed * 1664525u + 1013904223u;
        // The upper bits of the seed pick one of the 16 materials.
        p.material = &materials[(seed >> 16) % kMaterials];
        // Within a mesh, primitive k is centred at (k, 0, 10k).
        p.centre[0] = static_cast<f32>(k);
        p.centre[1] = 0.0f;
        p.centre[2] = static_cast<f32>(k * 10);
      }
    }
  }
};

void BM_DrawListBuild1000Meshes(benchmark::State& state) {
  Frame frame;
  OTable table;
  // The 4000 primitives queued each frame fit within the 4096 packets.
  table.Init(4096, 1024);
  for (auto _ : state) {
    // Clearing on each iteration stops packets from building up across iterations.
    table.Clear();
    for (int m = 0; m < kMeshes; ++m)
      for (int k = 0; k < kPrimitivesPerMesh; ++k)
        table.AddPrimitive(&frame.primitives[m * kPrimitivesPerMesh + k], frame.matrices[m].data(), 0);
    benchmark::DoNotOptimize(table.GetPacketCount());
  }
  // This reports the packet count left after the last iteration.
  state.counters["packets"] = table.GetPacketCount();
  state.SetItemsProcessed(state.iterations() * kMeshes);
}
BENCHMARK(BM_DrawListBuild1000Meshes);

}  // namespace

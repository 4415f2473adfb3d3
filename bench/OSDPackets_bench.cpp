// The 2D layer of a busy frame: 500 sprites (a quarter of them rotated)
// added to a sprite table, which puts them in the on-screen ordering table
// (1024 packets, 64 priorities), and the glyph quads of a 64-character text
// line built into a vertex block.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/RMatrix.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OSDPackets.h"
#include "engine/render/RTexture.h"

namespace {

constexpr int kSprites = 500;

void BM_SpriteTable500Sprites(benchmark::State& state) {
  BlueRoses::SetScreenWidth(640);
  BlueRoses::SetScreenHeight(480);
  BlueRoses::GetTableOSD().Init(1024, 64);
  RTexture texture(32, 32, 32);
  std::vector<RMatrix> placements(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    placements[i].Identity();
    if (i % 4 == 3) placements[i].SetRotZ(0.01f * static_cast<f32>(i));
    placements[i].SetTranslation(static_cast<f32>(i % 600 - 300), static_cast<f32>(i % 400 - 200), 0.0f);
  }
  OAM_Class oam;
  for (auto _ : state) {
    BlueRoses::GetTableOSD().Clear();
    oam.Clear();
    for (int i = 0; i < kSprites; ++i)
      benchmark::DoNotOptimize(oam.Add(&texture, &placements[i], 0, static_cast<s16>(i % 36), 1));
  }
  state.counters["packets"] = BlueRoses::GetTableOSD().GetPacketCount();
  BlueRoses::GetTableOSD().Free();
}
BENCHMARK(BM_SpriteTable500Sprites);

void BM_TextVertices64Characters(benchmark::State& state) {
  std::vector<u8> file = {4, 10, FONT_GLYPHS & 0xFF, FONT_GLYPHS >> 8};
  for (u32 i = 0; i < FONT_GLYPHS; ++i) {
    const u8 g[8] = {6, 0, 0, 0, static_cast<u8>(i), 0, 0, 0};
    file.insert(file.end(), g, g + 8);
  }
  FontOAM font;
  font.data = FontData::Parse(file.data(), static_cast<u32>(file.size()), "bench.fnt");
  TextPacket packet = {};
  packet.font = &font;
  packet.text = "The quick brown fox jumps over the lazy dog\tand\nthe 3 small cats.";
  std::vector<OSDVertex> vertices(6 * 64);
  for (auto _ : state) benchmark::DoNotOptimize(BuildTextVertices(&packet, 8, true, vertices.data()));
  state.counters["vertices"] = BuildTextVertices(&packet, 8, true, nullptr);
}
BENCHMARK(BM_TextVertices64Characters);

}  // namespace

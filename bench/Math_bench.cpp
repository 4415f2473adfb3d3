/*
 * Times core math and save-block packing: a matrix product, a quaternion turned into a rotation
 * matrix, a fast against a plain inverse square root over 1024 inputs, and packing then unpacking
 * a 3000-byte bit-field block. Both BitStream benches lay out their streams from the same
 * SaveTable field list. The unpack bench packs once before timing and copies those bytes back in
 * every iteration.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/BitStream.h"
#include "engine/core/FastMath.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RQuat.h"

namespace {
// Rotation from Euler angles plus the translation (t, -t, 2t), so t = 1 gives (1, -1, 2); the two
// operands differ in both parts.
RMatrix MakeMatrix(f32 a, f32 b, f32 c, f32 t) {
  RMatrix m;
  m.SetEuler(RVector{a, b, c});
  m.SetTranslation(t, -t, 2 * t);
  return m;
}

std::vector<f32> InvSqrtInputs() {
  std::vector<f32> v(1024);
  // Inputs run from 0.01 up to 0.01 + 1023 * 0.731, about 747.8, so no input is zero.
  for (size_t i = 0; i < v.size(); ++i) v[i] = 0.01f + (f32)i * 0.731f;
  return v;
}

// A save block of 3000 bytes: 799 groups of four fields (1 + 8 + 5 + 16 bits).
std::vector<BitStreamField> SaveTable() {
  std::vector<BitStreamField> t;
  for (int i = 0; i < 799; ++i) {
    t.push_back({0, 1});
    t.push_back({0, 255});
    t.push_back({-10, 10});
    t.push_back({0, 65535});
  }
  return t;
}
}  // namespace

static void BM_MulMatrix(benchmark::State& state) {
  RMatrix a = MakeMatrix(0.3f, 0.5f, -0.2f, 1.0f), b = MakeMatrix(-1.0f, 0.4f, 0.9f, 2.0f), d;
  for (auto _ : state) {
    MulMatrix(&d, &a, &b);
    benchmark::DoNotOptimize(d);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MulMatrix);

static void BM_QuatToRotmatrix(benchmark::State& state) {
  RQuat q;
  q.SetEuler(RVector{0.3f, 0.5f, -0.2f});
  Rotmatrix m;
  for (auto _ : state) {
    // Hiding q each pass keeps the unchanged conversion from being hoisted out of the loop.
    benchmark::DoNotOptimize(q);
    q.ToRotmatrix(m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_QuatToRotmatrix);

template <f32 (*F)(f32)>
static void BM_InvSqrtOver1024(benchmark::State& state) {
  std::vector<f32> in = InvSqrtInputs();
  std::vector<f32> out(in.size());
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) out[i] = F(in[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Items count single square roots: iterations times 1024.
  state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}

// Baseline for FastInvSqrt: a division by the library square root.
static f32 InvSqrtf(f32 x) { return 1.0f / sqrtf(x); }

BENCHMARK_TEMPLATE(BM_InvSqrtOver1024, FastInvSqrt)->Name("BM_FastInvSqrt");
BENCHMARK_TEMPLATE(BM_InvSqrtOver1024, InvSqrtf)->Name("BM_InvSqrtf");

static void BM_BitStreamPack3000(benchmark::State& state) {
  std::vector<BitStreamField> table = SaveTable();
  BitStream s;
  s.Init(table.data(), (u16)table.size());
  if (s.Size() != 3000) state.SkipWithError("save block is not 3000 bytes");
  for (auto _ : state) {
    // Each field gets a different value, i times 40503, so the packed bits vary from field to
    // field.
    for (u32 i = 0; i < table.size(); ++i) s.Set(i, i * 40503u);
    benchmark::DoNotOptimize(s.WriteChecksum());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)s.Size());
  s.Destroy();
}
BENCHMARK(BM_BitStreamPack3000);

static void BM_BitStreamUnpack3000(benchmark::State& state) {
  std::vector<BitStreamField> table = SaveTable();
  BitStream w;
  w.Init(table.data(), (u16)table.size());
  for (u32 i = 0; i < table.size(); ++i) w.Set(i, i * 40503u);
  // The packed bytes begin at the pointer WriteChecksum returns and span Size() bytes.
  std::vector<u8> block(w.WriteChecksum(), w.WriteChecksum() + w.Size());
  BitStream r;
  r.Init(table.data(), (u16)table.size());
  for (auto _ : state) {
    // Restoring the same packed bytes each pass means every iteration checks and unpacks identical
    // data.
    std::memcpy(r.Data(), block.data(), block.size());
    s32 sum = r.VerifyChecksum() ? 1 : 0;
    for (u32 i = 0; i < table.size(); ++i) sum += r.Get(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
  w.Destroy();
  r.Destroy();
}
BENCHMARK(BM_BitStreamUnpack3000);

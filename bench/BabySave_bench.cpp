// Saving and loading the baby's BABY fields (BabyData and Inventory) against
// the baseline: BitStream::Set of the same 314 values and Get of the same 65
// fields a load reads (the baby and the id that ends the empty inventory) on
// the same field table, with nothing else (no name coding, no checks, no
// copies).
// Aims: save within 1.5x, load within 2x of the baseline.
#include <benchmark/benchmark.h>

#include "engine/core/BitStream.h"
#include "game/model/BabyData.h"
#include "game/model/Inventory.h"
#include "game/model/SaveFields.h"

namespace {

struct Stream {
  BitStream s;
  Stream() { s.Init(BabyFieldTable(), kBabyFieldCount); }
  ~Stream() { s.Destroy(); }
};

// The fields of a baby (named when name is given) with an empty inventory,
// as a save writes them.
void SaveBaby(BitStream& s, const char* name) {
  BabyData baby;
  if (name) baby.SetName(name);
  Inventory inv;
  baby.Save(s);
  inv.Save(s);
}

void BM_BabySave(benchmark::State& state) {
  Stream st;
  BabyData baby;
  baby.SetName("ALBA");
  Inventory inv;
  for (auto _ : state) {
    baby.Save(st.s);
    inv.Save(st.s);
    benchmark::DoNotOptimize(st.s.Data()[10]);
  }
}
BENCHMARK(BM_BabySave);

void BM_BitStreamSetBaseline(benchmark::State& state) {
  Stream st;
  u32 values[kFieldGameState];
  Stream ref;
  SaveBaby(ref.s, "ALBA");
  for (u32 i = 0; i < kFieldGameState; ++i) values[i] = static_cast<u32>(ref.s.Get(i));
  for (auto _ : state) {
    for (u32 i = 0; i < kFieldGameState; ++i) st.s.Set(i, values[i]);
    benchmark::DoNotOptimize(st.s.Data()[10]);
  }
}
BENCHMARK(BM_BitStreamSetBaseline);

void BM_BabyLoad(benchmark::State& state) {
  Stream st;
  SaveBaby(st.s, "ALBA");
  BabyData back;
  Inventory backInv;
  for (auto _ : state) {
    benchmark::DoNotOptimize(back.Load(st.s));
    benchmark::DoNotOptimize(backInv.Load(st.s));
  }
}
BENCHMARK(BM_BabyLoad);

void BM_BitStreamGetBaseline(benchmark::State& state) {
  Stream st;
  SaveBaby(st.s, nullptr);
  for (auto _ : state) {
    // The fields a load of this baby reads: 0-63 and the first inventory
    // id, which ends the (empty) list.
    s32 sum = 0;
    for (u32 i = 0; i <= kFieldInventory; ++i) sum += st.s.Get(i);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BitStreamGetBaseline);

}  // namespace

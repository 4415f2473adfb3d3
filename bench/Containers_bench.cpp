#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/InTurn.h"
#include "engine/core/Hash.h"
#include "engine/core/MemBlockResource.h"
#include "engine/core/RResourceList.h"

namespace {
struct BenchResource : RResource {
  static BenchResource* Load(const Hash&, u16) { return new BenchResource; }
  static BenchResource* Clone(BenchResource*, u16) { return nullptr; }
};

std::vector<std::string> Names(int n) {
  std::vector<std::string> names;
  char text[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "textures/res_%04d.tga", i);
    names.push_back(text);
  }
  return names;
}
}  // namespace

// Lookup by name: the name is hashed once, then the dense array of hashes
// is bisected under the list's lock.
static void BM_ResourceListFindByName(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> names = Names(n);
  RResourceList<BenchResource*> list(1024);
  for (const std::string& name : names) list.Get(Hash(name.c_str()));
  size_t i = 0;
  for (auto _ : state) {
    BenchResource* r = list.Find(names[i].c_str());
    benchmark::DoNotOptimize(r);
    if (++i == names.size()) i = 0;
  }
  for (s32 k = list.Count() - 1; k >= 0; --k) delete list.At(k);
}
BENCHMARK(BM_ResourceListFindByName)->Arg(10)->Arg(100)->Arg(1000);

// The baseline: a hash map keyed on the same 32-bit name hash the list
// keeps, the name hashed the same way at each lookup; what the two differ
// in is only how the hash is found (bisection under a lock against buckets).
static void BM_UnorderedMapFindByName(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> names = Names(n);
  std::unordered_map<u32, BenchResource*> map;
  std::vector<BenchResource> store(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) map[Hash::Compute(names[static_cast<size_t>(k)].c_str())] = &store[static_cast<size_t>(k)];
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(Hash::Compute(names[i].c_str()));
    benchmark::DoNotOptimize(it);
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapFindByName)->Arg(10)->Arg(100)->Arg(1000);

// The two above in turn, in one loop: a round of lookups of every name
// through the list, then the same round through the map, timed apart.
// "list_per_map" (the median of the rounds' ratios) holds under whatever load
// the machine carries meanwhile, which changes two separate runs differently.
static void BM_ResourceListOverMap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> names = Names(n);
  RResourceList<BenchResource*> list(1024);
  for (const std::string& name : names) list.Get(Hash(name.c_str()));
  std::unordered_map<u32, BenchResource*> map;
  for (const std::string& name : names) map[Hash::Compute(name.c_str())] = list.Find(name.c_str());
  // Rounds of at least 256 lookups, so that reading the clock is lost in them.
  const size_t round = names.size() < 256 ? 256 : names.size();
  const double ratio = bench::MedianRatioInTurn(
      state,
      [&] {
        for (size_t k = 0, i = 0; k < round; ++k) {
          BenchResource* r = list.Find(names[i].c_str());
          benchmark::DoNotOptimize(r);
          if (++i == names.size()) i = 0;
        }
        return true;
      },
      [&] {
        for (size_t k = 0, i = 0; k < round; ++k) {
          auto it = map.find(Hash::Compute(names[i].c_str()));
          benchmark::DoNotOptimize(it);
          if (++i == names.size()) i = 0;
        }
        return true;
      });
  state.counters["list_per_map"] = ratio;
  for (s32 k = list.Count() - 1; k >= 0; --k) delete list.At(k);
}
BENCHMARK(BM_ResourceListOverMap)->Arg(10)->Arg(100)->Arg(1000);

// One particle-sized block taken and given back.
static void BM_PoolAllocFree(benchmark::State& state) {
  MemBlockResource pool;
  pool.Create(5000, 96);
  for (auto _ : state) {
    void* p = pool.Alloc();
    benchmark::DoNotOptimize(p);
    pool.Free(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PoolAllocFree);

static void BM_MallocFree(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(96);
    benchmark::DoNotOptimize(p);
    std::free(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MallocFree);

// A burst of 64 blocks taken, then all given back (a frame of particles).
static void BM_PoolBurst64(benchmark::State& state) {
  MemBlockResource pool;
  pool.Create(5000, 96);
  void* blocks[64];
  for (auto _ : state) {
    for (void*& p : blocks) p = pool.Alloc();
    benchmark::DoNotOptimize(blocks);
    for (void* p : blocks) pool.Free(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PoolBurst64);

static void BM_MallocBurst64(benchmark::State& state) {
  void* blocks[64];
  for (auto _ : state) {
    for (void*& p : blocks) p = std::malloc(96);
    benchmark::DoNotOptimize(blocks);
    for (void* p : blocks) std::free(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MallocBurst64);

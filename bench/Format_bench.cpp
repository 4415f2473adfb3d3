#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/Format.h"

// The engine formatter against the C library's snprintf on the same formats
// and arguments. Each case is measured with both; compare the pairs.
namespace {
char g_out[512];

template <class... A>
void RunEngine(benchmark::State& state, const char* format, A... args) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sprintf(g_out, format, args...));
    benchmark::ClobberMemory();
  }
}

template <class... A>
void RunLibc(benchmark::State& state, const char* format, A... args) {
  for (auto _ : state) {
    // Hidden from the compiler, which would otherwise turn a constant format
    // without conversions into a plain copy.
    const char* f = format;
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(std::snprintf(g_out, sizeof g_out, f, args...));
    benchmark::ClobberMemory();
  }
}

template <class... A>
void RunEngineMeasured(benchmark::State& state, const char* format, A... args) {
  // What FastString and RString do: measure, then write.
  for (auto _ : state) {
    benchmark::DoNotOptimize(Snprintf(nullptr, 0, format, args...));
    benchmark::DoNotOptimize(Sprintf(g_out, format, args...));
    benchmark::ClobberMemory();
  }
}
}  // namespace

#define FORMAT_CASE(name, ...)                                                       \
  static void BM_Engine_##name(benchmark::State& s) { RunEngine(s, __VA_ARGS__); }    \
  static void BM_Snprintf_##name(benchmark::State& s) { RunLibc(s, __VA_ARGS__); }    \
  static void BM_EngineMeasured_##name(benchmark::State& s) {                         \
    RunEngineMeasured(s, __VA_ARGS__);                                                \
  }                                                                                   \
  BENCHMARK(BM_Engine_##name);                                                        \
  BENCHMARK(BM_Snprintf_##name);                                                      \
  BENCHMARK(BM_EngineMeasured_##name)

FORMAT_CASE(Integers, "%d %5d %04x %u", -42, 123456, 255u, 4000000000u);
FORMAT_CASE(Texts, "%s/%s.jpg", "/levels_data/Room_Bathroom", "shot_0001");
FORMAT_CASE(Float, "pos %.2f %f", 1.005, -2.5);
FORMAT_CASE(LogLine, "%s: reading %d bytes at %d kb/s", "Game.pak", 1048576, 2048);
FORMAT_CASE(Plain, "DBRecord::Get(), no arguments at all in this text");

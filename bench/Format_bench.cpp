#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/FastString.h"
#include "engine/core/Format.h"
#include "engine/core/RString.h"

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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    benchmark::DoNotOptimize(std::snprintf(g_out, sizeof g_out, f, args...));
#pragma GCC diagnostic pop
    benchmark::ClobberMemory();
  }
}

// The string types' formatting (format once on the stack, then copy) on
// the same formats, against the same snprintf into a buffer.
template <class... A>
void RunFastString(benchmark::State& state, const char* format, A... args) {
  FastString<256> text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.Printf(format, args...));
    benchmark::ClobberMemory();
  }
}

template <class... A>
void RunRString(benchmark::State& state, const char* format, A... args) {
  RString text;
  text.Printf(format, args...);  // the block grows once, before timing
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.Printf(format, args...));
    benchmark::ClobberMemory();
  }
}
}  // namespace

#define FORMAT_CASE(name, ...)                                                       \
  static void BM_Engine_##name(benchmark::State& s) { RunEngine(s, __VA_ARGS__); }    \
  static void BM_Snprintf_##name(benchmark::State& s) { RunLibc(s, __VA_ARGS__); }    \
  static void BM_FastString_##name(benchmark::State& s) { RunFastString(s, __VA_ARGS__); } \
  static void BM_RString_##name(benchmark::State& s) { RunRString(s, __VA_ARGS__); }  \
  BENCHMARK(BM_Engine_##name);                                                        \
  BENCHMARK(BM_Snprintf_##name);                                                      \
  BENCHMARK(BM_FastString_##name);                                                    \
  BENCHMARK(BM_RString_##name)

FORMAT_CASE(Integers, "%d %5d %04x %u", -42, 123456, 255u, 4000000000u);
FORMAT_CASE(Texts, "%s/%s.jpg", "/levels_data/Room_Bathroom", "shot_0001");
FORMAT_CASE(Float, "pos %.2f %f", 1.005, -2.5);
FORMAT_CASE(LogLine, "%s: reading %d bytes at %d kb/s", "Game.pak", 1048576, 2048);
FORMAT_CASE(Plain, "DBRecord::Get(), no arguments at all in this text");

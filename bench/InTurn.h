#pragma once
// Two pieces of work timed in turn, in one loop: the median of the
// iterations' ratios holds under whatever load the machine carries
// meanwhile, which changes two separate runs of the same work differently.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

// The median of the samples (the upper one of an even count; 0 for none).
inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Each iteration times first(), then calls *letGo (when given) outside the
// timing, then times second(); the median of first's time over second's.
// Nothing one side made is alive while the other runs: second() releases
// what it makes itself, and *letGo releases what first() left (a loaded
// level kept until then would make second's allocations fetch fresh pages
// from the system, and the ratio would time those). A piece that returns
// false ends the run with an error naming it.
template <class First, class Second, class LetGo>
double MedianRatioInTurn(benchmark::State& state, First first, Second second, const LetGo* letGo) {
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!first()) {
      state.SkipWithError("the first piece of work failed");
      break;
    }
    benchmark::ClobberMemory();
    const auto firstDone = std::chrono::steady_clock::now();
    if (letGo) {
      state.PauseTiming();
      (*letGo)();
      state.ResumeTiming();
    }
    const auto between = std::chrono::steady_clock::now();
    if (!second()) {
      state.SkipWithError("the second piece of work failed");
      break;
    }
    benchmark::ClobberMemory();
    const auto end = std::chrono::steady_clock::now();
    ratios.push_back(std::chrono::duration<double>(firstDone - start).count() /
                     std::chrono::duration<double>(end - between).count());
  }
  return MedianOf(ratios);
}

template <class First, class Second>
double MedianRatioInTurn(benchmark::State& state, First first, Second second) {
  return MedianRatioInTurn(state, first, second, static_cast<void (*const*)()>(nullptr));
}

}  // namespace bench

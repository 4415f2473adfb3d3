#pragma once
// The median of a bench's samples (the upper one of an even count; 0 for
// none), as the benches that time two pieces of work in turn report their
// per-iteration ratios.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

inline double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace bench

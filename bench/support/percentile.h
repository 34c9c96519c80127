#pragma once
// The q-quantile of timed samples (q in [0, 1]), as the round-trip benchmarks report them: the sample
// at rank q x n of the sorted copy, the last one for q = 1; 0 for no samples.

#include <algorithm>
#include <cstddef>
#include <vector>

inline double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

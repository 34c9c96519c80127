#pragma once
// Timing of the paired runs of a ratio benchmark: one run's wall time and the median of a list.

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_timing {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

template <class F>
double microseconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench_timing

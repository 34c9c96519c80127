// Cost of one classification: a two-leg vertical (matched early in the table), a four-leg double
// diagonal (matched late) and a leg set that matches nothing (the whole table walked).
#include <benchmark/benchmark.h>

#include <vector>

#include "strategy/option_comb_types.h"

namespace {

NormalizedOptionLeg leg(char kind, int direction, double strike, int32_t expiry = 20250507) {
    return {kind, direction, strike, expiry, 1, 10.0, "m2505"};
}

void run(benchmark::State& state, const std::vector<NormalizedOptionLeg>& legs) {
    for (auto _ : state)
        benchmark::DoNotOptimize(classifyOptionLegs(legs.data(), static_cast<int>(legs.size()), false));
}

void BM_ClassifyVertical(benchmark::State& state) { run(state, {leg('C', 1, 3000), leg('C', -1, 3100)}); }
void BM_ClassifyDoubleDiagonal(benchmark::State& state) {
    run(state, {leg('C', -1, 3200), leg('C', 1, 3300, 20250607), leg('P', -1, 2900), leg('P', 1, 2800, 20250607)});
}
void BM_ClassifyNoMatch(benchmark::State& state) {
    run(state, {leg('C', 1, 3000), leg('P', 1, 3100), leg('C', 1, 3200)});
}

BENCHMARK(BM_ClassifyVertical);
BENCHMARK(BM_ClassifyDoubleDiagonal);
BENCHMARK(BM_ClassifyNoMatch);

}  // namespace

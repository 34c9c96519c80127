// The Greek valuation cache before each paint, timed in the same iteration against what it stands for
// ("ratio"): with unchanged inputs it costs about one member-wise comparison (at most 2x); with changed
// inputs for four legs about the kernel's own solves and Greeks in a plain loop (at most 1.2x).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "options/pricing/black_scholes.h"
#include "panes/contracts/multileg/greek_valuation.h"

namespace {

using Clock = std::chrono::steady_clock;
using multileg::LegValuationInput;

// Elapsed seconds from a start point up to now. The clock is read inside the call, so work done
// before the call is counted and the caller's addition to its total is not.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Alternating calls and puts with rising strikes: the option prices come out as 180, 80, 140 and
// 120, the first two legs have direction 1 and the last two -1, and the units run from 1 to 4.
std::vector<LegValuationInput> fourLegs() {
    std::vector<LegValuationInput> legs;
    const double strikes[] = {2900, 3000, 3100, 3200};
    for (int i = 0; i < 4; ++i) {
        LegValuationInput in;
        in.code = "m2705-C-" + std::to_string(static_cast<int>(strikes[i]));
        in.underlyingCode = "m2705";
        in.kind = i % 2 == 0 ? multileg::kLegCall : multileg::kLegPut;
        in.hasContractInfo = true;
        in.multiplier = 10;
        in.strike = strikes[i];
        in.underlyingPrice = 3050;
        in.optionPrice = i % 2 == 0 ? 180 - i * 20 : 60 + i * 20;
        in.timeToExpiry = 0.2;
        in.carryEqualsRate = true;
        in.direction = i < 2 ? 1 : -1;
        in.units = 1 + i;
        legs.push_back(in);
    }
    return legs;
}

// Only NaN differs from itself, so the second half makes two NaN values count as equal. With a
// plain == a NaN field would make identical legs look changed.
bool sameNumber(double a, double b) { return a == b || (a != a && b != b); }

// The comparison a caller would write by hand.
bool sameInputs(const std::vector<LegValuationInput>& a, const std::vector<LegValuationInput>& b) {
    // The sizes must match first, since the loop indexes b with positions of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const LegValuationInput& x = a[i];
        const LegValuationInput& y = b[i];
        // The first difference ends the comparison, so equal lists are its slowest case: every
        // field of all four legs is read.
        if (x.code != y.code || x.underlyingCode != y.underlyingCode || x.kind != y.kind ||
            x.hasContractInfo != y.hasContractInfo || !sameNumber(x.multiplier, y.multiplier) ||
            !sameNumber(x.strike, y.strike) || !sameNumber(x.underlyingPrice, y.underlyingPrice) ||
            !sameNumber(x.optionPrice, y.optionPrice) || !sameNumber(x.timeToExpiry, y.timeToExpiry) ||
            !sameNumber(x.simulatedTimeToExpiry, y.simulatedTimeToExpiry) || x.carryEqualsRate != y.carryEqualsRate ||
            x.direction != y.direction || x.units != y.units || x.simConfigIncrement != y.simConfigIncrement ||
            x.simPositionIncrement != y.simPositionIncrement || !sameNumber(x.netPosition, y.netPosition))
            return false;
    }
    return true;
}

void BM_UnchangedUpdateAgainstComparison(benchmark::State& state) {
    const std::vector<LegValuationInput> legs = fourLegs();
    // A separate copy, so the comparison reads two sets of strings and numbers and not one object
    // against itself.
    const std::vector<LegValuationInput> copy = legs;
    multileg::GreekValuationCache cache;
    // Run once before the loop, so that the first timed update already meets inputs the cache has
    // been given.
    cache.update(legs, false, {});
    double updateSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(cache.update(legs, false, {}));
        updateSeconds += seconds(t0);
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(sameInputs(legs, copy));
        plainSeconds += seconds(t1);
    }
    // The ratio is taken from the summed times. Both sums cover the same iterations, so the count
    // cancels out, whatever number the library picks.
    state.counters["ratio"] = updateSeconds / plainSeconds;
}
BENCHMARK(BM_UnchangedUpdateAgainstComparison);

void BM_ChangedUpdateAgainstKernelLoop(benchmark::State& state) {
    std::vector<LegValuationInput> legs = fourLegs();
    multileg::GreekValuationCache cache;
    double updateSeconds = 0, plainSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // The nudge goes 0.5, 0, 0.5, 0, so the price alternates between 3050.5 and 3050 and
        // differs from the previous iteration's. Without it the update would meet unchanged inputs
        // from the second iteration on.
        const double nudge = (++round % 2) * 0.5;
        for (LegValuationInput& in : legs) in.underlyingPrice = 3050 + nudge;
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(cache.update(legs, false, {}));
        updateSeconds += seconds(t0);
        const Clock::time_point t1 = Clock::now();
        double sum = 0;
        for (const LegValuationInput& in : legs) {
            const int cp = in.kind == multileg::kLegCall ? 1 : -1;
            options::BlackScholesModel model{};
            model.S = in.underlyingPrice;
            model.K = in.strike;
            // With r equal to q the cost of carry is zero, matching carryEqualsRate in the legs.
            model.r = model.q = 0.02;
            model.T = in.timeToExpiry;
            model.sigma = 0.2;
            model.refreshD();
            // The solved volatility replaces the starting 0.2 and is what the price call below
            // receives.
            model.sigma = model.impliedVolatility(cp, in.optionPrice, 1e-6);
            const double price = model.price(cp, model.S, model.K, model.T, model.r, model.sigma);
            const options::BlackScholesModel::Valuation v = model.valueWithGreeks(cp);
            // Each result goes into the sum handed to DoNotOptimize, so the compiler cannot drop
            // part of the work being timed.
            sum += price + v.delta + v.gamma + v.theta + v.vega;
        }
        benchmark::DoNotOptimize(sum);
        plainSeconds += seconds(t1);
    }
    state.counters["ratio"] = updateSeconds / plainSeconds;
}
BENCHMARK(BM_ChangedUpdateAgainstKernelLoop);

}  // namespace

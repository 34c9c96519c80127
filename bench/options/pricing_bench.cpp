// The pricing kernel and the smile fit against the plain valuations they are made of, timed in the
// same iteration so that the ratios hold on a busy machine:
// - 480 implied-volatility solves (12 expiries x 40 strikes of calls and puts) against a plain loop
//   of as many valuations as the solves made ("ratio", to stay at or below 1.1; "ns_per_solve";
//   "allocations" made by the solves, to stay 0);
// - a 40-strike smile fit against a plain loop of the forward-price evaluations of its solves
//   ("ratio", to stay at or below 1.3).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "options/pricing/black_scholes.h"
#include "options/pricing/smile_fit.h"
#include "support/allocation_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Quote {
    int cp;
    double S, K, T, r, q, price;
};

std::vector<Quote> chainQuotes() {
    std::vector<Quote> quotes;
    for (int expiry = 0; expiry < 12; ++expiry) {
        const double T = (expiry + 1) * 21.0 / 252.0;
        for (int i = 0; i < 20; ++i) {
            const double K = 3000 + 50 * i;
            const double m = std::log(K / 3500.0);
            const double vol = 0.2 - 0.1 * m + 0.8 * m * m;
            for (int cp : {1, -1}) {
                options::BlackScholesModel model{};
                model.S = 3500;
                model.K = K;
                model.T = T;
                model.r = 0.02;
                model.q = 0.02;
                model.sigma = vol;
                quotes.push_back({cp, 3500, K, T, 0.02, 0.02, model.price(cp, 3500, K, T, 0.02, vol)});
            }
        }
    }
    return quotes;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_ImpliedVolatilitySolvesAgainstValuations(benchmark::State& state) {
    const std::vector<Quote> quotes = chainQuotes();
    double solveSeconds = 0, plainSeconds = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        int valuations = 0;
        const std::uint64_t before = heapAllocations.load();
        const Clock::time_point t0 = Clock::now();
        for (const Quote& quote : quotes) {
            options::BlackScholesModel m{};
            m.S = quote.S;
            m.K = quote.K;
            m.T = quote.T;
            m.r = quote.r;
            m.q = quote.q;
            benchmark::DoNotOptimize(m.impliedVolatility(quote.cp, quote.price, 1e-6, &valuations));
        }
        solveSeconds += seconds(t0);
        allocations += heapAllocations.load() - before;
        // The same number of valuations, spread over the quotes at a volatility near their own.
        const Clock::time_point t1 = Clock::now();
        int done = 0;
        while (done < valuations) {
            for (const Quote& quote : quotes) {
                if (done++ >= valuations) {
                    break;
                }
                options::BlackScholesModel m{};
                m.S = quote.S;
                m.K = quote.K;
                m.T = quote.T;
                m.r = quote.r;
                m.q = quote.q;
                m.sigma = 0.2 + 1e-3 * (done & 7);
                benchmark::DoNotOptimize(m.price(quote.cp, quote.S, quote.K, quote.T, quote.r, m.sigma));
            }
        }
        plainSeconds += seconds(t1);
    }
    state.counters["ratio"] = solveSeconds / plainSeconds;
    state.counters["ns_per_solve"] = 1e9 * solveSeconds / (static_cast<double>(state.iterations()) * quotes.size());
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ImpliedVolatilitySolvesAgainstValuations)->Unit(benchmark::kMicrosecond);

void BM_SmileFitAgainstForwardPrices(benchmark::State& state) {
    const double F = 3500, T = 0.2, r = 0.02;
    std::vector<options::SmileQuote> rows;
    for (int i = 0; i < 40; ++i) {
        const double K = 3000 + 25 * i;
        const double m = std::log(K / F);
        const double vol = 0.2 - 0.1 * m + 0.8 * m * m;
        rows.push_back({K, options::blackPrice(true, F, K, T, vol, r), options::blackPrice(false, F, K, T, vol, r)});
    }
    // Each solve: the intrinsic check and the bisection's halvings of [1e-9, 10] down to 1e-12.
    int halvings = 0;
    for (double lo = 1e-9, hi = 10; hi - lo >= 1e-12; hi = (hi + lo) / 2) {
        ++halvings;
    }
    const int evaluations = 2 * static_cast<int>(rows.size()) * (halvings + 1);
    double fitSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(options::fitVolatilitySmile(rows, T, r, 0.3, 0.5, 0.05, -1));
        fitSeconds += seconds(t0);
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < evaluations; ++i) {
            const options::SmileQuote& row = rows[i % rows.size()];
            benchmark::DoNotOptimize(options::blackPrice(i & 1, F, row.K, T, 0.1 + 1e-3 * (i & 15), r));
        }
        plainSeconds += seconds(t1);
    }
    state.counters["ratio"] = fitSeconds / plainSeconds;
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_SmileFitAgainstForwardPrices)->Unit(benchmark::kMicrosecond);

}  // namespace

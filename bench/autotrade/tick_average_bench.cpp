// The per-tick auto-trade's tick step (the price, the window, both lines and the crossing test)
// against a plain loop computing the same two lines over the same window, at W = 360 (the defaults
// 30 and 360) and W = 3,000 (100 and 3,000), measured in one run (goal at most 1.2 times, no
// allocation per tick). Each line gives the medians of the paired runs, their ratio, the cost of one
// tick and the allocations per tick of the kind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/tick_kama_ema_auto_trade.h"
#include "shared/records/qk_tick.h"
#include "support/allocation_counter.h"
#include "support/ratio_timing.h"

namespace {

constexpr int kTicks = 4000;
constexpr int kRounds = 9;

std::vector<double> pricePath() {
    std::vector<double> p(kTicks);
    for (int i = 0; i < kTicks; ++i) p[static_cast<std::size_t>(i)] = 3600 + 15 * std::sin(i / 40.0) + (i * 7 % 5);
    return p;
}

// The two lines written out plainly over a window kept in a vector.
struct PlainLines {
    int fast, slow;
    std::size_t window;
    std::vector<double> prices;
    double kama = NAN, ema = NAN, prevKama = NAN, prevEma = NAN;
    long long count = 0;
    int cross = 0;
    PlainLines(int f, int s) : fast(f), slow(s), window(static_cast<std::size_t>(std::max(3 * f, s))) {
        prices.reserve(window + 2);
    }
    void step(double p) {
        if (prices.size() >= window) prices.erase(prices.begin());
        prices.push_back(p);
        const std::size_t n = prices.size();
        const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(slow), n);
        const double a = 2.0 / (slow + 1.0), w = 1.0 - a;
        double sum = 0, weight = 1;
        for (std::size_t k = 0; k < m; ++k) {
            sum += weight * prices[n - 1 - k];
            weight *= w;
        }
        ema = sum / ((1 - weight) / a);
        const std::size_t f = static_cast<std::size_t>(fast), length = std::min(3 * f, n);
        const double* x = prices.data() + (n - length);
        double k = p, v = 0, s = 0;
        for (std::size_t i = 0; i < length; ++i) {
            if (i >= 1) v += std::fabs(x[i] - x[i - 1]);
            if (i > f) v -= std::fabs(x[i - f] - x[i - f - 1]);
            if (i < f) {
                s += x[i];
                k = s / static_cast<double>(i + 1);
                continue;
            }
            const double er = v > 0 ? std::fabs(x[i] - x[i - f]) / v : 0;
            double sc = er * 0.6021505376344085 + 0.06451612903225806;
            sc *= sc;
            k += (x[i] - k) * sc;
        }
        kama = k;
        ++count;
        if (prevKama < prevEma && kama >= ema) cross = 1;
        else if (prevKama > prevEma && kama <= ema) cross = -1;
        prevKama = kama;
        prevEma = ema;
    }
};

void tickStep(benchmark::State& state) {
    const int fast = static_cast<int>(state.range(0)), slow = static_cast<int>(state.range(1));
    const std::vector<double> path = pricePath();
    QKTick tick;
    std::memset(&tick, 0, sizeof tick);
    std::vector<double> kindTimes, plainTimes;
    double allocationsPerTick = 0, checksum = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::unique_ptr<tillerbay::ZRAutoTrade> made(tillerbay::makeAutoTradeKind(36));
            auto* kind = static_cast<tillerbay::ZRAutoTradeImmediateOrder_TickKamaEma*>(made.get());
            kind->fastPeriod = fast;
            kind->slowPeriod = slow;
            kind->onInit(nullptr, nullptr);
            PlainLines plain(fast, slow);
            // The two runs alternate which goes first.
            auto runPlain = [&] {
                plainTimes.push_back(bench_timing::microseconds([&] {
                    for (double p : path) plain.step(p);
                }));
            };
            if (round % 2 == 1) runPlain();
            const std::uint64_t before = heapAllocations.load();
            kindTimes.push_back(bench_timing::microseconds([&] {
                for (double p : path) {
                    tick.lastPrice = p;
                    kind->onTick(tick, 0, 0);
                }
            }));
            allocationsPerTick = static_cast<double>(heapAllocations.load() - before) / kTicks;
            if (round % 2 == 0) runPlain();
            checksum += kind->kama + plain.kama;
            benchmark::DoNotOptimize(checksum);
        }
    }
    const double kindMedian = bench_timing::median(kindTimes), plainMedian = bench_timing::median(plainTimes);
    state.counters["W"] = static_cast<double>(std::max(3 * fast, slow));
    state.counters["kind_us"] = kindMedian;
    state.counters["plain_us"] = plainMedian;
    state.counters["ratio"] = plainMedian > 0 ? kindMedian / plainMedian : 0;
    state.counters["us_per_tick"] = kindMedian / kTicks;
    state.counters["allocs_per_tick"] = allocationsPerTick;
}

BENCHMARK(tickStep)->Args({30, 360})->Args({100, 3000})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

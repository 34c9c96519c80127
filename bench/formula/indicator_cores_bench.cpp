// Indicator cores and the sloped channel study, each against its reference in one run:
// - Cores_StructureRatio/N: the swing-structure core over N bars against one plain pass over the same
//   highs and lows (goal: 20,000 bars within one 16 ms frame and ratio <= 500); 100,000 bars and a
//   worst case of long inclusion runs (every bar inside the one before for 50 bars at a time) are
//   reported beside it;
// - Cores_ClusterBandUpdateRatio: the clustered trailing-band core's full calculation over 5,000 bars
//   against its update of the last bar (goal: ratio >= 500);
// - Cores_StructureForcedFullRatio: a tick's run of a formula over 20,000 bars whose CHANLUN call
//   comes first (the averages after it recompute every bar) against the same formula with the call
//   last (the averages stay incremental); reported, no goal;
// - Cores_ChannelTraceRatio: the channel study's pass over 50,000 bars with tracing off against the
//   same pass with it on (goal: ratio <= 0.1);
// - Cores_ChannelPasses: untraced passes over 50,000 bars after a tick in the last bar (tick_us), after
//   a new bar (new_bar_us) and a study's first pass, which builds every input (fresh_us); reported.
// Read the counters of each. Time it in a Release tree (cmake -DCMAKE_BUILD_TYPE=Release
// -DKESTRUNE_TESTS=OFF, target indicator_cores_bench) pinned to one core; the test tree only keeps
// it compiling.

#include <benchmark/benchmark.h>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "db/zr_formula.h"
#include "formula/formula_trace_switch.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/indicators/cluster_band_core.h"
#include "formula/studies/pattern_channel_core.h"
#include "platform/os/debug_output.h"
#include "support/ratio_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using bench_timing::median;
using bench_timing::microseconds;
using tillerbay::ZROHLCDataSerial;

// Swings of every size; with `nested`, each run of 50 bars lies inside its first bar.
std::unique_ptr<ZROHLCDataSerial> makeBars(int32_t n, bool nested = false) {
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        double c = 3000 + 40 * std::sin(i / 6.5) + 90 * std::sin(i / 71.0) + ((i * 37) % 11);
        double reach = 2 + i % 4;
        if (nested && i % 50 != 0) {
            c = bars->closes[i - 1];
            reach = std::max(0.1, (bars->highs[i - 1] - bars->lows[i - 1]) / 2 - 0.05);
        }
        bars->setBar(i, 1767225600 + 60 * i, c, c + reach, c - reach, c, 100);
    }
    return bars;
}

// One plain pass over the same highs and lows: the floats and their running extremes.
float plainPass(const ZROHLCDataSerial& bars, std::vector<float>& high, std::vector<float>& low) {
    const auto n = static_cast<std::size_t>(bars.count());
    high.resize(n);
    low.resize(n);
    float span = 0;
    for (std::size_t i = 0; i < n; ++i) {
        high[i] = static_cast<float>(bars.highs[i]);
        low[i] = static_cast<float>(bars.lows[i]);
        span = std::max(span, high[i] - low[i]);
    }
    return span;
}

void BM_Cores_StructureRatio(benchmark::State& state) {
    auto bars = makeBars(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
    tillerbay::ChanlunCore core;
    std::vector<float> high, low;
    std::vector<double> study, loop;
    for (auto _ : state) {
        study.push_back(microseconds([&] { core.computeSegments(bars.get()); }));
        loop.push_back(microseconds([&] { benchmark::DoNotOptimize(plainPass(*bars, high, low)); }));
    }
    state.counters["core_us"] = median(study);
    state.counters["pass_us"] = median(loop);
    state.counters["ratio"] = median(study) / median(loop);
    state.counters["level1_zones"] = static_cast<double>(core.pivots[1].size());
}
BENCHMARK(BM_Cores_StructureRatio)->Args({20000, 0})->Args({100000, 0})->Args({20000, 1})->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Cores_ClusterBandUpdateRatio(benchmark::State& state) {
    auto bars = makeBars(5000);
    tillerbay::ClusterAiCore core;
    std::vector<double> full, update;
    for (auto _ : state) {
        full.push_back(microseconds([&] { core.calculate(bars.get()); }));
        update.push_back(microseconds([&] { core.update(bars.get()); }));
    }
    state.counters["full_us"] = median(full);
    state.counters["update_us"] = median(update);
    state.counters["ratio"] = median(full) / median(update);
}
BENCHMARK(BM_Cores_ClusterBandUpdateRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Cores_StructureForcedFullRatio(benchmark::State& state) {
    auto bars = makeBars(20000);
    const auto formulaOf = [&](const char* text) {
        auto f = std::make_unique<ZRFormula>("B", text, "");
        f->setType(1);
        f->bars = bars.get();
        f->run();
        return f;
    };
    auto first = formulaOf("A:CHANLUN(0,2);\nB:MA(C,5);\nD:EMA(C,12);\nE:HHV(H,20);");
    auto last = formulaOf("B:MA(C,5);\nD:EMA(C,12);\nE:HHV(H,20);\nA:CHANLUN(0,2);");
    std::vector<double> forced, kept;
    double& close = bars->closes[bars->count() - 1];
    for (auto _ : state) {
        close += 0.5;  // a tick inside the last bar: the structure itself is not recomputed
        forced.push_back(microseconds([&] { first->run(); }));
        kept.push_back(microseconds([&] { last->run(); }));
    }
    state.counters["forced_us"] = median(forced);
    state.counters["kept_us"] = median(kept);
    state.counters["ratio"] = median(forced) / median(kept);
}
BENCHMARK(BM_Cores_StructureForcedFullRatio)->Iterations(50)->Unit(benchmark::kMillisecond);

// Takes the trace lines and drops them, so the switched-on pass pays for formatting, not a file.
class DroppingSink final : public platform::os::DebugSink {
public:
    void write(std::string_view text) noexcept override { bytes += text.size(); }
    std::size_t bytes = 0;
};

void BM_Cores_ChannelTraceRatio(benchmark::State& state) {
    auto bars = makeBars(50000);
    tillerbay::PatternChannelCore study;
    DroppingSink sink;
    platform::os::DebugSink* previous = platform::os::installDebugSink(&sink);
    std::vector<double> quiet, traced;
    for (auto _ : state) {
        tillerbay::formulaDebugTrace = false;
        quiet.push_back(microseconds([&] { study.calculate(bars.get(), false); }));
        tillerbay::formulaDebugTrace = true;
        traced.push_back(microseconds([&] { study.calculate(bars.get(), false); }));
    }
    tillerbay::formulaDebugTrace = false;
    platform::os::installDebugSink(previous);
    state.counters["quiet_us"] = median(quiet);
    state.counters["traced_us"] = median(traced);
    state.counters["ratio"] = median(quiet) / median(traced);
    state.counters["trace_bytes"] = static_cast<double>(sink.bytes);
}
BENCHMARK(BM_Cores_ChannelTraceRatio)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Cores_ChannelPasses(benchmark::State& state) {
    auto bars = makeBars(50001);
    bars->reserve(50000);
    tillerbay::PatternChannelCore study;
    study.calculate(bars.get(), false);
    std::vector<double> tick, newBar, fresh;
    for (auto _ : state) {
        double& close = bars->closes[bars->count() - 1];
        close += 0.5;
        tick.push_back(microseconds([&] { study.calculate(bars.get(), true); }));
        tillerbay::PatternChannelCore first;
        fresh.push_back(microseconds([&] { first.calculate(bars.get(), false); }));
        bars->reserve(50001);
        newBar.push_back(microseconds([&] { study.calculate(bars.get(), false); }));
        bars->reserve(50000);
        study.calculate(bars.get(), false);
    }
    state.counters["tick_us"] = median(tick);
    state.counters["new_bar_us"] = median(newBar);
    state.counters["fresh_us"] = median(fresh);
}
BENCHMARK(BM_Cores_ChannelPasses)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace


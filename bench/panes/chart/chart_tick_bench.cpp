// The chart pane's ticks against the chart model's own tick ingestion, in the same run: 1,000 ticks
// of rb2410 a millisecond apart on a chart showing 5,000 bars, the UI thread pumping its messages in
// between (the base's 16 ms timer turns the pending repaint into frames). Counters: the frames the
// second of ticks drew (goal: at most 63) and the UI time per tick against the model taking the
// same ticks alone (goal: ratio <= 1.5); the pane's ticks without the frames in between are given too.
//
// Time it in a Release tree (target chart_tick_bench).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "broker/tick_map.h"
#include "chart/model/zr_contract_statistics.h"
#include "chart_bench_host.h"
#include "platform/ui/paint.h"
#include "shared/records/qk_tick.h"

namespace {

namespace pui = platform::ui;
using bench_timing::median;
using bench_timing::microseconds;
using chart_bench::Host;
using panes::chart::CDockingContractChartWnd;

QKTick tickAt(double last, int32_t volume, int64_t second) {
  QKTick t{};
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "rb2410");
  t.lastPrice = last;
  t.bidPrice1 = last - 1;
  t.askPrice1 = last + 1;
  t.volume = volume;
  t.receiveTimeSec = second;
  return t;
}

void BM_ChartTicks_FramesAndRatio(benchmark::State& state) {
  register_contract(frontendTickMaps[0], "rb2410");
  QKTick seed = tickAt(3500, 1000, 1719801000);
  frontendTickMaps[0].publish(seed);  // the chart's contract has a tick
  Host host(5000);
  CDockingContractChartWnd* p = host.chart();
  if (p == nullptr) {
    state.SkipWithError("no chart");
    return;
  }
  chart::model::ZRContractStatistics* model = p->chartModel();
  std::vector<double> frames, ours, unpumped, raw;
  int64_t second = 1719801000;  // 2024-07-01 10:30 China time, in the day session
  int32_t volume = 1000;
  const auto ticksOfASecond = [&] {
    std::vector<QKTick> ticks;
    for (int i = 0; i < 1000; ++i, volume += 2) ticks.push_back(tickAt(3500 + (i / 7) % 9, volume, second + i / 50));
    second += 20;
    return ticks;
  };
  // Each tick reaches the tick map first (untimed), as the proxy's delivery has it.
  const auto feed = [](std::vector<QKTick>& ticks, size_t i, const auto& take) {
    frontendTickMaps[0].publish(ticks[i]);
    return microseconds([&] { take(ticks[i]); });
  };
  for (auto _ : state) {
    std::vector<QKTick> ticks = ticksOfASecond();
    // The frame owed to the ticks fed untimed before (the timer fell due meanwhile) is drawn first, so
    // that it does not count in this second beside the 16 ms timer's own.
    pui::testing::PumpUntil([&] { return !p->dirty(); }, 1000);
    pui::UpdateWindow(p->hwnd());
    const uint64_t before = p->composedFrames();
    double spent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < ticks.size(); ++i) {
      pui::testing::PumpUntil(
          [&] { return std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(static_cast<int64_t>(i)); }, 50);
      spent += feed(ticks, i, [p](const QKTick& t) { p->onTick(t); });
    }
    frames.push_back(static_cast<double>(p->composedFrames() - before));
    ours.push_back(spent);
    ticks = ticksOfASecond();
    double batch = 0;
    for (size_t i = 0; i < ticks.size(); ++i) batch += feed(ticks, i, [p](const QKTick& t) { p->onTick(t); });
    unpumped.push_back(batch);
    ticks = ticksOfASecond();
    double alone = 0;
    for (size_t i = 0; i < ticks.size(); ++i) alone += feed(ticks, i, [model](const QKTick& t) { model->ingestTick(t); });
    raw.push_back(alone);
  }
  const double o = median(ours), r = median(raw);
  state.counters["frames_per_1000_ticks"] = median(frames);
  state.counters["pane_us"] = o;
  state.counters["model_us"] = r;
  state.counters["pane_unpumped_us"] = median(unpumped);  // the same ticks with no frames in between
  state.counters["ratio"] = r > 0 ? o / r : 0;
  state.SetLabel("1,000 ticks in a second on 5,000 bars: frames (goal <= 63); the pane (pumped) vs the model alone (goal <= 1.5)");
}
BENCHMARK(BM_ChartTicks_FramesAndRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

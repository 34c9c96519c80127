// The chart pane under the pointer, each against a baseline measured in the same run.
//
// - MoveRepaints: 1,000 pointer moves over the price plot a millisecond apart: the synchronous
//   repaints they cause (goal: at most 34, one per 30 ms) and the time of a hover-only frame (only the
//   crosshair layer dirty) against a full frame (every layer dirty) of the same chart (goal: ratio
//   <= 0.2).
// - WheelStepRatio: a wheel step over 100,000 one-minute bars (alternately out and in) against the
//   view's rebuild of the same visible window alone (goal: ratio <= 1.2).
//
// The pane lives in an offscreen window and draws from a scratch disk cache. Time it in a Release
// tree (target chart_pointer_bench).

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "chart/model/zr_contract_statistics.h"
#include "chart_bench_host.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"

namespace {

namespace pui = platform::ui;
using bench_timing::median;
using bench_timing::microseconds;
using chart_bench::Host;
using panes::chart::CDockingContractChartWnd;

void BM_ChartPointer_MoveRepaints(benchmark::State& state) {
  Host host(5000);
  CDockingContractChartWnd* p = host.chart();
  if (p == nullptr) {
    state.SkipWithError("no chart");
    return;
  }
  const auto& first = *p->chartView()->plot->subplots.front();
  const int y = static_cast<int>((first.dataRect.top + first.dataRect.bottom) / 2);
  const int left = static_cast<int>(first.dataRect.left) + 10;
  const int span = static_cast<int>(first.dataRect.right - first.dataRect.left) - 20;
  std::vector<double> repaints, hover, full;
  for (auto _ : state) {
    const uint64_t before = p->composedFrames();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
      while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(i)) {
      }
      pui::SendMessage(p->hwnd(), pui::WM_MOUSEMOVE, 0, pui::MAKELPARAM(left + (i * 7) % span, y));
    }
    repaints.push_back(static_cast<double>(p->composedFrames() - before));
    for (int i = 0; i < 20; ++i) {
      full.push_back(Host::frame(p, true));
      hover.push_back(Host::frame(p, false));
    }
  }
  const double h = median(hover), f = median(full);
  state.counters["sync_repaints_per_1000_moves"] = median(repaints);
  state.counters["hover_frame_us"] = h;
  state.counters["full_frame_us"] = f;
  state.counters["ratio"] = f > 0 ? h / f : 0;
  state.SetLabel("1,000 moves in a second: repaints (goal <= 34); a hover-only frame vs a full one (goal <= 0.2)");
}
BENCHMARK(BM_ChartPointer_MoveRepaints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChartPointer_WheelStepRatio(benchmark::State& state) {
  Host host(100000);
  CDockingContractChartWnd* p = host.chart();
  if (p == nullptr) {
    state.SkipWithError("no chart");
    return;
  }
  const auto& first = *p->chartView()->plot->subplots.front();
  pui::POINT at{static_cast<int>((first.dataRect.left + first.dataRect.right) / 2),
                static_cast<int>((first.dataRect.top + first.dataRect.bottom) / 2)};
  pui::ClientToScreen(p->hwnd(), &at);
  chart::model::ZRContractStatistics* model = p->chartModel();
  std::vector<double> wheel, rebuild;
  int step = 0;
  for (auto _ : state) {
    const int delta = (step++ % 2 == 0) ? -120 : 120;  // out, then back in
    wheel.push_back(microseconds([&] {
      pui::SendMessage(p->hwnd(), pui::WM_MOUSEWHEEL, pui::MAKEWPARAM(0, static_cast<uint16_t>(delta)),
                       pui::MAKELPARAM(at.x, at.y));
    }));
    rebuild.push_back(microseconds([&] {
      std::lock_guard lock(model->seriesMutex);
      model->recomputeVisibleRange();
      p->chartView()->applyVisibleWindow();
    }));
  }
  const double w = median(wheel), r = median(rebuild);
  state.counters["wheel_us"] = w;
  state.counters["rebuild_us"] = r;
  state.counters["ratio"] = r > 0 ? w / r : 0;
  state.counters["bars"] = static_cast<double>(model->baseSeries ? model->baseSeries->count() : 0);
  state.SetLabel("a wheel step over 100,000 bars vs the view's rebuild of the same window (goal <= 1.2)");
}
BENCHMARK(BM_ChartPointer_WheelStepRatio)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

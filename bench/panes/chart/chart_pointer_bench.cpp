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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/md_http_client.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "support/ratio_timing.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace pui = platform::ui;
using bench_timing::median;
using bench_timing::microseconds;
using panes::chart::CDockingContractChartWnd;

constexpr int kWidth = 1280, kHeight = 720;

std::unique_ptr<tillerbay::ZROHLCDataSerial> walk(int32_t n) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  double price = 3500;
  uint32_t seed = 2024;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double open = price, close = price + static_cast<double>((seed >> 16) % 13) - 6;
    s->setBar(i, 1600000000 + i * 60, open, std::max(open, close) + 2, std::min(open, close) - 2, close, 100 + i % 900);
    price = close;
  }
  s->updateRange(0, n - 1);
  return s;
}

struct Host {
  explicit Host(int32_t bars) {
    pui::testing::StartOffscreen();
    if (tillerbay::d3dGlobalContext() == nullptr) tillerbay::createD3DGlobalContext();
    root = std::filesystem::temp_directory_path() /
           ("chart_pointer_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    tillerbay::KlineDiskCache::instance().setRoot(root.string());
    const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
    tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walk(bars));
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    ContractTradeInfo* info = table->findOrAcquire("rb2410");
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->kind = tillerbay::kContractFuture;
    std::strcpy(info->contract, "rb2410");
    info->multiplier = 10;
    info->minTick = 1;
    tillerbay::replaceFrontendContractTable(0, table);
    tillerbay::frontendAccountList = std::make_unique<tillerbay::FrontendAccountList>();
    auto account = std::make_unique<CTPAccount>();
    std::strcpy(account->id, "A1");
    std::strcpy(account->user_id, "u1");
    tillerbay::frontendAccountList->push_back(std::move(account));
    static const pui::COLORREF black = 0;
    pui::RegisterClass(pui::WNDCLASS{"ChartBenchHost", 0, nullptr, &black});
    window.create("ChartBenchHost", u"host", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, kWidth, kHeight}, nullptr);
    panes::chart::registerContractChartPaneType();
  }
  ~Host() {
    if (pane != nullptr) pui::DestroyWindow(pane->hwnd());
    window.destroyWindow();
    tillerbay::frontendAccountList.reset();
    tillerbay::resetFrontendContractTables();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The chart of rb2410 drawn once; null when it does not come up.
  CDockingContractChartWnd* chart() {
    pane = dynamic_cast<CDockingContractChartWnd*>(
        ui::docking::createPaneByType(ui::docking::kChartPaneType, u"chart", 5701, window.hwnd()));
    if (pane == nullptr) return nullptr;
    pui::MoveWindow(pane->hwnd(), 0, 0, kWidth, kHeight, false);
    pui::ShowWindow(pane->hwnd(), pui::SW_SHOW);
    tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
    std::strcpy(rb.accountId, "A1");
    std::strcpy(rb.userId, "u1");
    pane->setContract(&rb, 0, -1);
    const bool drawn = pui::testing::PumpUntil(
        [&] { return pane->chartView()->plot != nullptr && pane->composedFrames() > 0; }, 60000);
    return drawn ? pane : nullptr;
  }
  // One frame with the layers marked as asked (all, or only the crosshair's).
  static double frame(CDockingContractChartWnd* p, bool full) {
    return microseconds([&] {
      if (full) p->markAllLayersDirty();
      else p->markLayerDirty(2);
      pui::InvalidateRect(p->hwnd(), nullptr, false);
      pui::UpdateWindow(p->hwnd());
    });
  }

  std::filesystem::path root;
  pui::Window window;
  CDockingContractChartWnd* pane = nullptr;
};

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

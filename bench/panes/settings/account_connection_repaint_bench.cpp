// The account connection pane with 200 accounts while link-state pushes arrive 1,000 times a second (a
// producer thread marks the pane dirty, as the proxy's link-state listener does on the stream thread):
// the pane base's 16 ms refresh timer turns them into at most one repaint per tick, so the goal is at
// most 63 repaints a second. Pushes and repaints are counted in the same run; the page's own drawing
// time against straight drawing is account_connection_pane_bench.cpp's ratio.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "backend/account_commands.h"
#include "panes/settings/accounts/account_connection_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace pui = platform::ui;
using panes::settings::CDockingAccountConnectionWnd;

// The pane that counts the repaints its refresh timer makes.
class CountingPane : public CDockingAccountConnectionWnd {
 public:
  void redraw() override {
    repaints.fetch_add(1, std::memory_order_relaxed);
    CDockingAccountConnectionWnd::redraw();
  }
  static inline std::atomic<int> repaints{0};
};

std::vector<QKAccountConfig> accounts() {
  std::vector<QKAccountConfig> rows(200);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(rows[i].accountId, sizeof rows[i].accountId, "acct%03zu", i);
    std::snprintf(rows[i].accountName, sizeof rows[i].accountName, "账户%03zu", i);
    rows[i].exchangeType = i % 3 == 0 ? 3 : 0;
  }
  return rows;
}

void BM_ConnectionPaneRepaintsUnderLinkStatePushes(benchmark::State& state) {
  pui::testing::StartOffscreen();
  pui::RegisterClass(pui::WNDCLASS{"KsConnectionRepaintBench", 0, nullptr, nullptr});
  pui::Window host;
  host.create("KsConnectionRepaintBench", u"bench", pui::WS_POPUP | pui::WS_VISIBLE, 0, pui::RECT{0, 0, 1000, 720}, nullptr);
  ui::docking::registerPaneType(panes::settings::kAccountConnectionPaneType, [] { return new CountingPane; }, true, false);
  auto* pane = static_cast<CountingPane*>(
      ui::docking::createPaneByType(panes::settings::kAccountConnectionPaneType, u"connections", 1, host.hwnd()));
  if (pane == nullptr) {
    state.SkipWithError("the pane could not be made");
    return;
  }
  pui::MoveWindow(pane->hwnd(), 0, 0, 1000, 720, false);
  pui::ShowWindow(pane->hwnd(), pui::SW_SHOW);
  pane->showAccounts(accounts());
  pui::testing::PumpFor(50);

  double pushRate = 0, repaintRate = 0;
  for (auto _ : state) {
    CountingPane::repaints.store(0);
    std::atomic<bool> run{true};
    std::atomic<int> pushes{0};
    const auto begin = std::chrono::steady_clock::now();
    std::thread producer([&] {
      auto next = begin;
      while (run.load()) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);  // the pushes' own pace, 1,000 a second
        pane->setDirty();
        pushes.fetch_add(1);
      }
    });
    pui::testing::PumpFor(1000);
    run.store(false);
    producer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    pushRate = pushes.load() / seconds;
    repaintRate = CountingPane::repaints.load() / seconds;
  }
  state.counters["pushes_per_s"] = pushRate;
  state.counters["repaints_per_s"] = repaintRate;
  state.SetLabel("200 accounts, link-state pushes at 1,000/s (goal <= 63 repaints/s)");
  pui::DestroyWindow(pane->hwnd());
  pui::testing::PumpFor(20);
}
BENCHMARK(BM_ConnectionPaneRepaintsUnderLinkStatePushes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

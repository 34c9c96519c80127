/*
 * Sets up the shared state a chart pane reads, then brings up one pane and times single frames of
 * it. Constructing Host writes the bars to disk and fills the contract table and account list
 * before any pane exists. A successful chart() means a frame has been composed, and that pane is
 * what frame() expects. The destructor takes the windows down first, then the shared state and the
 * scratch folder.
 */
#pragma once
// The chart benches' pane: rb2410 one-minute bars of a random walk in a scratch disk cache, the
// contract and the account A1 listed, and a chart pane in an offscreen window drawn once.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/md_http_client.h"
#include "chart/engine/render/d3d_global_context.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "support/ratio_timing.h"
#include "ui/docking/pane_type_registry.h"

namespace chart_bench {

namespace pui = platform::ui;
using bench_timing::microseconds;
using panes::chart::CDockingContractChartWnd;

inline constexpr int kWidth = 1280, kHeight = 720;

// The fixed seed makes the walk repeatable, so the same n gives the same bars on each run.
inline std::unique_ptr<tillerbay::ZROHLCDataSerial> walk(int32_t n) {
  auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, n);
  double price = 3500;
  uint32_t seed = 2024;
  for (int32_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 and up of the wrapping 32-bit seed give 0 to 12, so a step is -6 to +6. For i = 0
    // the draw is 10: open 3500, close 3504, high 3506, low 3498.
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
    // Created only when absent and not released in the destructor, so a later Host in the same
    // program reuses it.
    if (tillerbay::d3dGlobalContext() == nullptr) tillerbay::createD3DGlobalContext();
    // The clock count in the name keeps one Host from reading bars another one left behind.
    root = std::filesystem::temp_directory_path() /
           ("chart_pointer_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    tillerbay::KlineDiskCache::instance().setRoot(root.string());
    const KlineContractRef ref{"rb2410", tillerbay::kContractFuture, 0};
    // The period 6 matches the one walk() gives its series.
    tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, 6, *walk(bars));
    auto table = std::make_shared<tillerbay::ContractTable>(16);
    ContractTradeInfo* info = table->findOrAcquire("rb2410");
    // Clears the whole record so that fields not set below are zero; it has to come before the
    // assignments.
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
    // Static because the window class keeps a pointer to it beyond this constructor.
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
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // The chart of rb2410 drawn once; null when it does not come up.
  CDockingContractChartWnd* chart() {
    // Stored in the member before the checks, so a pane that fails to draw in time is still
    // destroyed with the Host.
    pane = dynamic_cast<CDockingContractChartWnd*>(
        ui::docking::createPaneByType(ui::docking::kChartPaneType, u"chart", 5701, window.hwnd()));
    if (pane == nullptr) return nullptr;
    pui::MoveWindow(pane->hwnd(), 0, 0, kWidth, kHeight, false);
    pui::ShowWindow(pane->hwnd(), pui::SW_SHOW);
    tillerbay::ZRContract rb("rb2410", tillerbay::kContractFuture);
    // Account and user ids equal those of the account listed in the constructor.
    std::strcpy(rb.accountId, "A1");
    std::strcpy(rb.userId, "u1");
    pane->setContract(&rb, 0, -1);
    const bool drawn = pui::testing::PumpUntil(
        [&] { return pane->chartView()->plot != nullptr && pane->composedFrames() > 0; }, 60000);
    return drawn ? pane : nullptr;
  }
  // One frame with the layers marked as asked (all, or only the crosshair's), drawn and painted the
  // way a pointer move draws and paints it.
  static double frame(CDockingContractChartWnd* p, bool full) {
    return microseconds([&] {
      if (full) p->markAllLayersDirty();
      else p->markLayerDirty(2);
      p->repaintChangedLayers(true);
    });
  }

  std::filesystem::path root;
  pui::Window window;
  CDockingContractChartWnd* pane = nullptr;
};

}  // namespace chart_bench

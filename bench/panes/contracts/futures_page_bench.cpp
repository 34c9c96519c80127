// A page of the selection pane's futures table of 1,000 rows, half quoted by live ticks and half by
// cached snapshots, painted by the table through the pane's cells, against raw drawing of the same
// page: the background, the header titles and the cells' texts in their colours and alignments,
// prepared beforehand. Timed alternately in one run ("ratio", goal at most 1.3).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "generator_bench_fixture.h"
#include "panes/contracts/contract_select_pane.h"
#include "panes/contracts/snapshot_tick_cache.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"
#include "snapshot_bench_services.h"
#include "support/ratio_timing.h"
#include "ui/docking/pane_type_registry.h"

namespace {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
using panes::contracts::CDockingContractSelectWnd;

constexpr int kRows = 1000, kW = 1400, kH = 800;

std::string codeOf(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "rb%04d", 1000 + i);
  return code;
}

void listFutures() {
  auto table = std::make_shared<tillerbay::ContractTable>(kRows + 16);
  for (int i = 0; i < kRows; ++i) {
    ContractTradeInfo* r = table->acquire(codeOf(i).c_str());
    std::snprintf(r->contract, sizeof r->contract, "%s", codeOf(i).c_str());
    std::snprintf(r->name, sizeof r->name, "%s", codeOf(i).c_str());
    std::snprintf(r->product, sizeof r->product, "rb");
    std::snprintf(r->exchange, sizeof r->exchange, "SHFE");
    std::snprintf(r->exchangeName, sizeof r->exchangeName, "SHFE");
    r->kind = 2;
    r->minTick = 1;
    r->multiplier = 10;
  }
  tillerbay::replaceFrontendContractTable(0, table);
}

struct Cell {
  gfx::RECT box;
  std::string text;
  gfx::COLORREF colour;
  unsigned align;
};

void BM_FuturesPageAgainstRawDrawing_Ratio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  gfx::EnsureGuiInstance();
  chart::engine::initUiScaleAndGdiResources();
  static const bool registered = pui::RegisterClass(pui::WNDCLASS{"KsFuturesPageBench", 0, nullptr, nullptr});
  (void)registered;
  pui::Window host;
  host.create("KsFuturesPageBench", u"", pui::WS_POPUP, 0, pui::RECT{0, 0, kW, kH}, nullptr);
  listFutures();
  generator_bench::Ticks ticks;
  for (int i = 0; i < kRows; i += 2) ticks.set(codeOf(i), 3500 + i);
  tillerbay::installContractClientProxy(&ticks);
  panes::contracts::registerContractSelectPaneType();
  auto* pane = static_cast<CDockingContractSelectWnd*>(
      ui::docking::createPaneByType(panes::contracts::kContractSelectPaneType, u"选择合约", 9001, host.hwnd()));
  if (pane == nullptr) {
    state.SkipWithError("no pane");
    return;
  }
  pui::MoveWindow(pane->hwnd(), 0, 0, kW, kH, false);
  // The other half from snapshots, cached before the timing starts.
  std::atomic<bool> stored{false};
  pane->replaceSnapshotCache(
      std::make_unique<panes::contracts::SnapshotTickCache>(snapshot_bench::answeringAt(3400, stored)));
  std::vector<std::string> snapshotCodes;
  for (int i = 1; i < kRows; i += 2) snapshotCodes.push_back(codeOf(i));
  pane->snapshotCache().request(snapshotCodes, host.hwnd(), nullptr);
  while (!stored) std::this_thread::yield();
  pane->setAccountContext("A1", 0, "SHFE", "SHFE", nullptr, nullptr, true);
  for (std::size_t i = 0; i < pane->visibleTabs().size(); ++i)
    if (pane->visibleTabs()[i] == panes::contracts::kTabFutures) pane->onHeaderButton(static_cast<int>(i));
  ui::controls::CTableScrollView2& table = pane->futuresTable();
  if (table.rowCount != kRows) {
    state.SkipWithError("the futures were not listed");
    return;
  }
  gfx::Image imageA(kW, kH, gfx::PixelFormat::Argb32Premultiplied), imageB(kW, kH, gfx::PixelFormat::Argb32Premultiplied);
  const std::unique_ptr<gfx::DC> a = gfx::DC::ForImage(imageA), b = gfx::DC::ForImage(imageB);
  table.paint(a.get());

  // The page as the table laid it out: its header and visible rows, each cell's text and colour.
  const int rowHeight = table.rowHeight(), top = table.insets.top;
  std::vector<Cell> cells;
  const auto boxOf = [&](const ui::controls::TableColumn& c, int y) {
    return gfx::RECT{static_cast<int>(c.x) - table.hScroll, y, static_cast<int>(c.x + c.layoutWidth) - table.hScroll,
                     y + rowHeight};
  };
  const auto alignOf = [](int32_t align) {
    return (align == 1 ? gfx::DT_LEFT : align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT) | gfx::DT_VCENTER |
           gfx::DT_SINGLELINE | gfx::DT_NOPREFIX;
  };
  for (const ui::controls::TableColumn* c : table.columns)
    cells.push_back({boxOf(*c, top), c->title, 0xDCDCDC, alignOf(c->align)});
  for (int r = 0; r < table.visibleRows && table.firstRow + r < kRows; ++r)
    for (std::size_t k = 0; k < table.columns.size(); ++k) {
      gfx::COLORREF colour = 0xFFFFFF;
      std::string text = pane->futuresCellText(table.firstRow + r + 1, static_cast<int32_t>(k), &colour);
      if (!text.empty())
        cells.push_back({boxOf(*table.columns[k], top + (r + 1) * rowHeight), std::move(text), colour,
                         alignOf(table.columns[k]->align)});
    }
  const auto raw = [&] {
    b->FillRect(gfx::RECT{0, 0, kW, kH}, chart::engine::getCachedSolidBrush(0x000000));
    b->FillRect(gfx::RECT{0, top, kW, top + rowHeight}, chart::engine::getCachedSolidBrush(0x302820));
    const gfx::HGDIOBJ old = b->SelectObject(chart::engine::getUIScaleFontSet()->fonts[chart::engine::Normal]);
    b->SetBkMode(gfx::TRANSPARENT);
    for (const Cell& c : cells) {
      gfx::RECT box = c.box;
      box.left += table.cellPadding;
      box.right -= table.cellPadding;
      b->SetTextColor(c.colour);
      b->DrawTextA(c.text.c_str(), -1, &box, c.align);
    }
    if (old) b->SelectObject(old);
  };
  raw();
  std::vector<double> paneTimes, rawTimes;
  for (auto _ : state) {
    paneTimes.push_back(bench_timing::microseconds([&] { table.paint(a.get()); }));
    rawTimes.push_back(bench_timing::microseconds(raw));
  }
  pui::DestroyWindow(pane->hwnd());
  tillerbay::installContractClientProxy(nullptr);
  tillerbay::resetFrontendContractTables();
  const double p = bench_timing::median(paneTimes), r = bench_timing::median(rawTimes);
  state.counters["pane_us"] = p;
  state.counters["raw_us"] = r;
  state.counters["ratio"] = r > 0 ? p / r : 0;
  state.counters["cells"] = static_cast<double>(cells.size());
  state.SetLabel("a page of 1,000 futures (ticks and snapshots) vs raw drawing (goal <= 1.3)");
}
BENCHMARK(BM_FuturesPageAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

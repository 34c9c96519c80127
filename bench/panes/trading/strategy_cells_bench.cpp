// The strategy list's cells against raw drawing of the same texts, timed in the same iteration
// ("ratio", goal at most 1.3): 1,000 visible cells (100 strategies of the client strategy map, 11
// columns less the commission) read as the pane reads them, each row's values under the map's lock,
// turned into their texts and colours and drawn with the table's font and inset, against the same
// texts and colours drawn straight onto the DC. The p99 of the map-lock holds is reported in
// microseconds ("lock_p99_us").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "core/code_page.h"
#include "panes/trading/common/table_cell_text.h"
#include "panes/trading/strategies/strategy_cells.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/pane_header_bar.h"

namespace {

namespace gfx = platform::gfx;
namespace pt = panes::trading;
using Clock = std::chrono::steady_clock;

// One hundred made-up strategies are put into the client strategy map and also held here by shared
// pointer. The pane side reads each strategy's values, builds its cells and draws them; the raw
// side draws cells built beforehand from the same functions. Both write to their own image with
// the same boxes and alignment, and their medians give the ratio. The benchmark removes its
// strategies from the map when it ends.
constexpr int kRows = 100, kColumns = 10, kCellWidth = 110, kRowHeight = 24;
constexpr int kW = kColumns * kCellWidth, kH = (kRows + 1) * kRowHeight;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Reads the sorted sample 99 percent of the way up: the 6,000 holds of 60 iterations over 100 rows
// give index 5,940. An empty list gives 0.
double percentile99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// Varies what the cells depend on: eight accounts in turn, status 5 on each third strategy and 1
// on the rest, quantities 0 to 6 and alternating directions.
std::vector<std::shared_ptr<FutureStrategy>> cachedStrategies() {
  std::vector<std::shared_ptr<FutureStrategy>> out;
  for (int i = 0; i < kRows; ++i) {
    auto s = std::make_shared<FutureStrategy>();
    s->id = 900000 + i;
    s->sequence = i + 1;
    std::snprintf(s->account_id, sizeof s->account_id, "80%02d", i % 8);
    std::snprintf(s->strategy_name, sizeof s->strategy_name, "%s%d", utf8ToAcp("螺纹套利"), i);
    s->status = 1 + (i % 3 == 0 ? 4 : 0);
    s->accumulate_quantity = i % 7;
    s->direction = i % 2 == 0 ? 1 : -1;
    s->leg_count = 1;
    std::snprintf(s->legs[0].contract, sizeof s->legs[0].contract, "rb2410");
    s->legs[0].mintick = 1;
    // The map is given the strategy before the pointer is moved into the result, since s is empty
    // after the move.
    storeClientStrategy(s->id, s);
    out.push_back(std::move(s));
  }
  return out;
}

gfx::RECT cellAt(int row, int column) {
  return gfx::RECT{column * kCellWidth, row * kRowHeight, (column + 1) * kCellWidth, (row + 1) * kRowHeight};
}

// 1 means left, 0 centred and -1 right, as the raw path's flags spell out. Columns up to the name
// go left, the status is centred and the remaining ones go right.
int32_t alignOf(int column) { return column <= pt::kStratName ? 1 : column == pt::kStratStatus ? 0 : -1; }

void BM_StrategyCellsAgainstRawDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  chart::engine::initUiScaleAndGdiResources();
  const std::vector<std::shared_ptr<FutureStrategy>> strategies = cachedStrategies();
  ui::controls::ZRTableScrollViewWnd table;
  gfx::Image imageA(kW, kH, gfx::PixelFormat::Argb32Premultiplied), imageB(kW, kH, gfx::PixelFormat::Argb32Premultiplied);
  const std::unique_ptr<gfx::DC> a = gfx::DC::ForImage(imageA), b = gfx::DC::ForImage(imageB);
  const std::string name = utf8ToAcpString("主账户");

  // The texts and colours the raw path draws: what the pane shows.
  std::vector<pt::StrategyCell> shown;
  // Filled row by row, ten cells per strategy, so the cell at row r and column c is at r *
  // kColumns + c.
  for (const auto& s : strategies) {
    const pt::StrategyDisplay d = pt::readDisplayValues(*s);
    for (int c = 0; c < kColumns; ++c) shown.push_back(pt::strategyCell(d, c, name));
  }
  std::vector<double> holds;
  const auto paneCells = [&] {
    for (int r = 0; r < kRows; ++r) {
      // The sample spans the whole readDisplayValues call, so it also includes any wait for a lock
      // and the copying of values. Recording it happens inside the timed pass and counts towards
      // the pane's side.
      const Clock::time_point held = Clock::now();
      const pt::StrategyDisplay d = pt::readDisplayValues(*strategies[static_cast<std::size_t>(r)]);
      holds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - held).count());
      for (int c = 0; c < kColumns; ++c) {
        const pt::StrategyCell cell = pt::strategyCell(d, c, name);
        // Rows are shifted down by one here and in the raw path, which is why the images are one
        // row taller than the list.
        pt::drawTableCellText(a.get(), table, cellAt(r + 1, c), alignOf(c), cell.text, cell.colour);
      }
    }
  };
  const auto rawCells = [&] {
    const gfx::HGDIOBJ oldFont = b->SelectObject(ui::docking::uiSlotFont(2));
    b->SetBkMode(gfx::TRANSPARENT);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const pt::StrategyCell& cell = shown[static_cast<std::size_t>(r * kColumns + c)];
        // Blank cells cost the raw side no draw call.
        if (cell.text.empty()) continue;
        b->SetTextColor(cell.colour);
        gfx::RECT box = cellAt(r + 1, c);
        const int32_t align = alignOf(c);
        b->DrawTextA(cell.text.c_str(), -1, &box,
                     (align == 1 ? gfx::DT_LEFT : align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT) | gfx::DT_VCENTER |
                         gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
      }
    b->SelectObject(oldFont);
  };
  paneCells();
  rawCells();
  // The untimed pass recorded 100 holds of its own; dropping them keeps first-use times out of the
  // percentile.
  holds.clear();
  std::vector<double> pane, raw;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    paneCells();
    const Clock::time_point t1 = Clock::now();
    rawCells();
    const Clock::time_point t2 = Clock::now();
    pane.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    raw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double mp = median(pane), mr = median(raw);
  state.counters["pane_ms"] = mp;
  state.counters["raw_ms"] = mr;
  state.counters["ratio"] = mr > 0 ? mp / mr : 0;
  state.counters["lock_p99_us"] = percentile99(holds);
  state.SetLabel("1,000 strategy cells vs the same texts drawn raw");
  // Stored strategies would otherwise stay in the map for whatever runs next in the process.
  // Several strategies share an account, so many of these calls repeat an account already purged.
  for (const auto& s : strategies) purgeClientStrategiesOfAccount(s->account_id);
}
BENCHMARK(BM_StrategyCellsAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

// The auto-trade list with 500 auto-trades, timed alternately in one run against plain baselines:
// - a load's completion handed to the pane (appended, sorted by sequence, the row count handed on)
//   against std::sort of the same records by sequence; goal: a ratio of at most 1.2;
// - the table scrolled through the rows and painted by the pane's cell callbacks against the same
//   cells drawn straight onto the DC with DrawTextA; goal: a ratio of at most 1.5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "panes/settings/autotrade/autotrade_list_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "support/ratio_timing.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/pane_header_bar.h"

namespace {

namespace gfx = platform::gfx;
using panes::settings::AutotradeRow;
using panes::settings::CDockingCTPAutotradeWnd;

constexpr int kW = 620, kH = 720, kRows = 500;

std::vector<AutotradeRow> records() {
  std::vector<AutotradeRow> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    AutotradeRow& r = rows[static_cast<std::size_t>(i)];
    std::memset(&r, 0, sizeof r);
    r.id = 1000 + i;
    // 7919 and 500 share no factor, so every sequence from 0 to 499 occurs exactly once: i = 1, 2,
    // 3 give 419, 338, 257. Without ties there is just one sorted order, and std::sort not being
    // stable makes no difference.
    r.sequence = (i * 7919) % kRows;  // shuffled
    r.type = i % 2 == 0 ? 1 : 37;
    r.periodType = 8;
    std::snprintf(r.contract, sizeof r.contract, "rb%04d", 2400 + i % 12);
    r.isEnabled = i % 3 != 0;
    r.isCanOpen = i % 2;
    r.totalFinalGainLoss = (i % 17) * 12.5 - 80;
  }
  return rows;
}

void BM_AutotradeListCompletionVsStdSort_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  CDockingCTPAutotradeWnd pane;
  const std::vector<AutotradeRow> rows = records();
  std::vector<double> paneTimes, sortTimes;
  for (auto _ : state) {
    // Done before the timed part, so each sample starts from a new load and not from the rows of
    // the previous iteration.
    pane.reload();  // a new load: the rows emptied
    // Copied outside the timing and then moved in, so the pane's time does not include making this
    // copy.
    std::vector<AutotradeRow> answer = rows;
    // Read after reload(), so the rows are handed over under the number of the load just started.
    const uint64_t generation = pane.loadsStarted();
    paneTimes.push_back(bench_timing::microseconds([&] { pane.takeRows(generation, std::move(answer)); }));
    // The sort works in place, so each iteration needs a fresh shuffled copy. Sorting the same
    // vector again would time input that is already in order.
    std::vector<AutotradeRow> plain = rows;
    sortTimes.push_back(bench_timing::microseconds([&] {
      std::sort(plain.begin(), plain.end(), [](const AutotradeRow& a, const AutotradeRow& b) { return a.sequence < b.sequence; });
    }));
    benchmark::DoNotOptimize(plain.data());
  }
  const double p = bench_timing::median(paneTimes), s = bench_timing::median(sortTimes);
  state.counters["pane_us"] = p;
  state.counters["sort_us"] = s;
  state.counters["ratio"] = s > 0 ? p / s : 0;
  state.SetLabel("500 auto-trades: the completion vs std::sort (goal <= 1.2)");
}
BENCHMARK(BM_AutotradeListCompletionVsStdSort_Ratio)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The DC draws into the image. Members are built in the order they are declared and destroyed in
// reverse, so the image has to stay first.
struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

// The visible cells of the table at its scroll position, drawn straight.
void straightPage(gfx::DC& dc, const ui::controls::ZRTableScrollViewWnd& t, const CDockingCTPAutotradeWnd& pane,
                  const std::vector<AutotradeRow>& rows) {
  const int R = t.rowHeight();
  dc.FillRect(gfx::RECT{0, 0, kW, kH}, chart::engine::getCachedSolidBrush(0x000000));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(2));
  // The scroll offset splits into whole rows skipped and a remainder that shifts the page up. With
  // rows of 24 pixels and an offset of 37, the first row drawn is index 1, moved up by 13.
  const int first = t.vScroll / R;
  // One row height at the top is left for the header, so 24-pixel rows give 29 rows on a page of
  // 720. The second condition stops at the end of the list.
  for (int k = 0; (k + 1) * R < kH && first + k < static_cast<int>(rows.size()); ++k) {
    const int top = R + 1 + k * R - t.vScroll % R;
    // The stripe follows the row's index in the list and not its place on the page, so it moves
    // with the row when scrolling.
    if ((first + k) % 2 == 1) dc.FillRect(gfx::RECT{0, top, kW, top + R - 1}, chart::engine::getCachedSolidBrush(0x29201D));
    const AutotradeRow& a = rows[static_cast<std::size_t>(first + k)];
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      // The text comes from the pane's own formatting, so the baseline pays for building the
      // strings as well as for drawing them.
      const std::string text = pane.cellText(a, pane.columnAt(static_cast<int32_t>(c)));
      gfx::RECT r{static_cast<int>(t.columns[c]->x) + 10, top, static_cast<int>(t.columns[c]->x + t.columns[c]->layoutWidth) - 10,
                  top + R};
      // Alignment 1 is left and 0 is centred; any other value is drawn to the right.
      const unsigned align = t.columns[c]->align == 1 ? gfx::DT_LEFT : t.columns[c]->align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT;
      dc.DrawTextA(text.c_str(), -1, &r, align | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
    }
  }
  if (old) dc.SelectObject(old);
}

void BM_AutotradeListScrollVsStraightDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  CDockingCTPAutotradeWnd pane;
  pane.reload();
  pane.takeRows(pane.loadsStarted(), records());
  // Taken back from the pane after it has accepted the load, so the baseline draws the rows in the
  // pane's order and not in the shuffled one.
  const std::vector<AutotradeRow> rows = pane.rows();
  ui::controls::ZRTableScrollViewWnd table;
  table.embedded = true;
  table.rectInHost = gfx::RECT{0, 0, kW, kH};
  // The table keeps a plain pointer to the pane, which is declared earlier and so outlives it.
  table.callback = &pane;
  table.setColumnsWithLayout(ui::controls::ColumnLayoutBinding{"columns-v1", {}, {}},
                             panes::settings::autotradeListColumns(false, nullptr));
  table.setRowCount(kRows);
  // Needs the columns and the row count set first. The baseline reads the resulting column
  // positions and widths too.
  table.recalcLayout();
  Target a, b;
  std::vector<double> paneTimes, straightTimes;
  int step = 0;
  for (auto _ : state) {
    // Moves on by 37 pixels each time, so the pages start at varying offsets within a row. The
    // lower bound of 1 keeps the modulo valid if all rows fit on one page. The offset is set
    // before either timing, so both draw the same rows.
    table.vScroll = (step++ * 37) % std::max(1, kRows * table.rowHeight() - kH);
    paneTimes.push_back(bench_timing::microseconds([&] { table.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH}); }));
    straightTimes.push_back(bench_timing::microseconds([&] { straightPage(*b.dc, table, pane, rows); }));
  }
  const double p = bench_timing::median(paneTimes), s = bench_timing::median(straightTimes);
  state.counters["pane_us"] = p;
  state.counters["straight_us"] = s;
  state.counters["ratio"] = s > 0 ? p / s : 0;
  state.SetLabel("500 auto-trades scrolled: the table vs straight DC drawing (goal <= 1.5)");
}
BENCHMARK(BM_AutotradeListScrollVsStraightDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

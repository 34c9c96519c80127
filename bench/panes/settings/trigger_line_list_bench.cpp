// The trigger-line list with 2,000 lines in the client registry (a third of them final), timed
// alternately in one run against plain baselines:
// - the pane's reload (the registry's live lines copied under its lock, filtered, sorted by account,
//   strategy and id) against a plain copy of the same records, the same filter and the same sort;
//   goal: a ratio of at most 1.5;
// - the table scrolled through the rows and painted by the pane's cell callbacks against the same
//   cells drawn straight onto the DC with DrawTextA; goal: a ratio of at most 1.5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "chart/engine/draw/gdi_object_cache.h"
#include "panes/settings/triggerlines/trigger_line_list_pane.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/gui_instance.h"
#include "platform/gfx/image.h"
#include "support/ratio_timing.h"
#include "transport/proxy/client_trigger_lines.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/pane_header_bar.h"

namespace {

namespace gfx = platform::gfx;
using panes::settings::CDockingTriggerLineListWnd;

constexpr int kW = 760, kH = 720, kLines = 2000;

std::vector<StrategyTriggerLine> lines() {
  std::vector<StrategyTriggerLine> out(kLines);
  for (int i = 0; i < kLines; ++i) {
    StrategyTriggerLine& l = out[static_cast<std::size_t>(i)];
    // 7919 and 2000 share no factor, so the ids are 2,000 different numbers from 500000 to 501999:
    // i = 1 gives 501919 and i = 2 gives 501838.
    l.id = 500000 + (i * 7919) % kLines;  // shuffled
    std::snprintf(l.account_id, sizeof l.account_id, "acct%d", i % 4);
    // Four accounts and 97 strategies make 388 pairs, about five lines for each, so the sort often
    // has to go on to the id.
    l.strategy_id = 1 + (i * 31) % 97;
    std::snprintf(l.contract, sizeof l.contract, "rb%04d", 2400 + i % 12);
    // The statuses for i = 0 to 5 are 1, 6, 0, 1, 0, 6. In all 667 lines get status 1, which the
    // plain filter below drops, and 1,333 get 0 or 6, which it keeps.
    l.status = i % 3 == 0 ? 1 : (i % 2 == 0 ? 0 : 6);
    l.trigged_action = 1 + i % 4;
    l.trigged_position = 1 + i % 9;
    l.y1 = 3400 + i % 250;
    std::snprintf(l.trigged_desc, sizeof l.trigged_desc, "line %d", i);
  }
  return out;
}

// Empties the registry first, so lines from an earlier benchmark cannot mix in. Each line is
// stored as its own shared object, independent of the vector passed in.
void fillRegistry(const std::vector<StrategyTriggerLine>& all) {
  resetClientTriggerLines();
  for (const StrategyTriggerLine& l : all) upsertClientTriggerLine(std::make_shared<StrategyTriggerLine>(l));
}

void BM_TriggerLineReloadVsPlainCopyFilterSort_Ratio(benchmark::State& state) {
  const std::vector<StrategyTriggerLine> all = lines();
  fillRegistry(all);
  CDockingTriggerLineListWnd pane;
  std::vector<double> paneTimes, plainTimes;
  for (auto _ : state) {
    paneTimes.push_back(bench_timing::microseconds([&] { pane.reloadRows(); }));
    plainTimes.push_back(bench_timing::microseconds([&] {
      // The copy is timed on purpose, as the reload copies its lines too. It also has to be fresh
      // each time, since the filter and the sort change it in place.
      std::vector<StrategyTriggerLine> copy = all;
      // remove_if only moves the lines to keep to the front; erase then cuts off the rest, so the
      // sort sees 1,333 lines.
      copy.erase(std::remove_if(copy.begin(), copy.end(),
                                [](const StrategyTriggerLine& l) { return l.status != 0 && l.status != 6; }),
                 copy.end());
      std::sort(copy.begin(), copy.end(), [](const StrategyTriggerLine& a, const StrategyTriggerLine& b) {
        // The account names are compared once and the result is used twice: for whether they
        // differ and for which comes first. Strategy and id decide only between equal accounts,
        // and the unique id leaves no ties.
        const int byAccount = std::strcmp(a.account_id, b.account_id);
        return byAccount != 0 ? byAccount < 0 : std::tie(a.strategy_id, a.id) < std::tie(b.strategy_id, b.id);
      });
      benchmark::DoNotOptimize(copy.data());
    }));
  }
  // The registry outlives this function, so it is emptied again before another benchmark runs.
  resetClientTriggerLines();
  const double p = bench_timing::median(paneTimes), s = bench_timing::median(plainTimes);
  state.counters["pane_us"] = p;
  state.counters["plain_us"] = s;
  state.counters["ratio"] = s > 0 ? p / s : 0;
  state.SetLabel("2,000 lines: the reload vs a plain copy, filter and sort (goal <= 1.5)");
}
BENCHMARK(BM_TriggerLineReloadVsPlainCopyFilterSort_Ratio)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The image comes before the DC that draws into it, so it is built first and destroyed last.
struct Target {
  gfx::Image image{kW, kH, gfx::PixelFormat::Argb32Premultiplied};
  std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
};

// The visible cells of the table at its scroll position, drawn straight.
void straightPage(gfx::DC& dc, const ui::controls::ZRTableScrollViewWnd& t, const CDockingTriggerLineListWnd& pane) {
  const int R = t.rowHeight();
  dc.FillRect(gfx::RECT{0, 0, kW, kH}, chart::engine::getCachedSolidBrush(0x000000));
  dc.SetBkMode(gfx::TRANSPARENT);
  dc.SetTextColor(0xFFFFFF);
  const gfx::HGDIOBJ old = dc.SelectObject(ui::docking::uiSlotFont(2));
  // Whole rows scrolled past; the remainder of the division moves the page up by part of a row
  // further down.
  const int first = t.vScroll / R;
  // Counted from the pane's rows, which can be fewer than the lines generated, so the loop cannot
  // run past the end of the list.
  const int count = static_cast<int>(pane.rows().size());
  for (int k = 0; (k + 1) * R < kH && first + k < count; ++k) {
    const int top = R + 1 + k * R - t.vScroll % R;
    // The parity of the list index picks the stripe, so a row keeps its colour at every scroll
    // position.
    if ((first + k) % 2 == 1) dc.FillRect(gfx::RECT{0, top, kW, top + R - 1}, chart::engine::getCachedSolidBrush(0x29201D));
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      // This call counts rows from 1, so the line at index first + k is asked for as first + k +
      // 1. At scroll 0 the first row drawn is number 1.
      const std::string text = pane.cellText(first + k + 1, static_cast<int32_t>(c));
      gfx::RECT r{static_cast<int>(t.columns[c]->x) + 10, top, static_cast<int>(t.columns[c]->x + t.columns[c]->layoutWidth) - 10,
                  top + R};
      const unsigned align = t.columns[c]->align == 1 ? gfx::DT_LEFT : t.columns[c]->align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT;
      dc.DrawTextA(text.c_str(), -1, &r, align | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_NOPREFIX);
    }
  }
  if (old) dc.SelectObject(old);
}

void BM_TriggerLineListScrollVsStraightDrawing_Ratio(benchmark::State& state) {
  gfx::EnsureGuiInstance();
  fillRegistry(lines());
  CDockingTriggerLineListWnd pane;
  pane.reloadRows();
  // The rows are already in the pane, so the registry can be emptied here; nothing below fills or
  // reloads it.
  resetClientTriggerLines();
  // The count is read after the reload and not taken from kLines, so the table's scroll range
  // matches the rows the pane holds.
  const int rows = static_cast<int>(pane.rows().size());
  ui::controls::ZRTableScrollViewWnd table;
  table.embedded = true;
  table.rectInHost = gfx::RECT{0, 0, kW, kH};
  table.callback = &pane;
  table.setColumnsWithLayout(ui::controls::ColumnLayoutBinding{"columns-v1", {}, {}},
                             panes::settings::triggerLineListColumns(false));
  table.setRowCount(rows);
  table.recalcLayout();
  // Each side has its own image, so neither paints over the other's page.
  Target a, b;
  std::vector<double> paneTimes, straightTimes;
  int step = 0;
  for (auto _ : state) {
    // Steps of 37 pixels give varying part-row offsets, wrapping before the end of the list. Rows
    // of 24 pixels and 1,333 lines would give a range of 31,272. The offset is set outside both
    // timings and is shared by them.
    table.vScroll = (step++ * 37) % std::max(1, rows * table.rowHeight() - kH);
    paneTimes.push_back(bench_timing::microseconds([&] { table.paintGdi(a.dc.get(), gfx::RECT{0, 0, kW, kH}); }));
    straightTimes.push_back(bench_timing::microseconds([&] { straightPage(*b.dc, table, pane); }));
  }
  // The table drops its pointer to the pane before the two go out of scope.
  table.callback = nullptr;
  const double p = bench_timing::median(paneTimes), s = bench_timing::median(straightTimes);
  state.counters["pane_us"] = p;
  state.counters["straight_us"] = s;
  state.counters["ratio"] = s > 0 ? p / s : 0;
  state.SetLabel("2,000 lines scrolled: the table vs straight DC drawing (goal <= 1.5)");
}
BENCHMARK(BM_TriggerLineListScrollVsStraightDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

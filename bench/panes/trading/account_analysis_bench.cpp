// The account analysis pane's figures against plain code doing the same work, timed alternately in
// one run ("ratio"): `computeSummary` over 3,650 daily rows against a plain loop computing the same
// six figures (goal at most 1.2), and the pane's paint of those rows (six cards, the 3,650-point
// curve with its grid and labels, the year calendar) against the render target drawing the same
// lines and texts straight from precomputed points and strings (goal at most 1.3).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "panes/trading/analysis/account_analysis_figures.h"
#include "panes/trading/analysis/account_analysis_summary.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/gui_instance.h"
#include "platform/os/code_page.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/theme_manager.h"

namespace {

namespace gfx = platform::gfx;
namespace pui = platform::ui;
namespace pt = panes::trading;
using Clock = std::chrono::steady_clock;

// Each benchmark builds its rows once, runs both sides once per iteration between shared clock
// reads, and collects one sample per side. The medians of those samples become the counters, so a
// single interrupted iteration hardly moves the ratio. The summary benchmark needs only the rows.
// The paint benchmark also needs a real window and two surfaces on it, one per side, and draws
// each side once untimed before the loop starts.
constexpr int kDays = 3650, kWidth = 1280, kHeight = 720;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
// Takes its vector by value, so the sort leaves the caller's samples in order. With an even count
// it picks the upper of the two middle values: 200 samples give index 100. No samples give 0,
// which the ratio's guard turns into a ratio of 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Ten years of days: a drift with swings, a losing day now and then.
std::vector<pt::QKDailyEquityRow> tenYears() {
  std::vector<pt::QKDailyEquityRow> rows;
  double equity = 1000000;
  for (int i = 0; i < kDays; ++i) {
    // The result swings between about -7,400 and 8,600 around a mean of 600, so the rows hold both
    // gains and losses while equity drifts upwards.
    const double pnl = std::sin(i * 0.37) * 8000 + 600;
    char day[16];
    // Keeping the day within 1 to 28 makes each string a real calendar date in any month. For i =
    // 400 the year is 2016, the month 1 + 35 / 31 = 2 and the day 1 + 400 % 28 = 9, giving
    // 20160209.
    std::snprintf(day, sizeof day, "%04d%02d%02d", 2015 + i / 365, 1 + (i % 365) / 31 % 12, 1 + i % 28);
    rows.push_back(pt::dailyEquityRow(day, equity, equity + pnl, pnl, (equity + pnl) * 0.25));
    // The next row begins at the equity this one ended with, so the rows form one unbroken curve.
    equity += pnl;
  }
  return rows;
}

struct Plain {
  double sum = 0, ret = 0, win = 0, factor = 0, drawdown = 0, usage = 0;
};
// Needs at least one row, because the first row supplies both the starting peak and the base of
// the return. Days of 100, -50 and 0 give a win rate of 1/2, since the flat day is not counted as
// decided, and a factor of 100 / 50 = 2.
Plain plainSummary(const std::vector<pt::QKDailyEquityRow>& rows) {
  Plain p;
  // Starting the peak at the opening equity, not at the first day's close, lets a loss on the
  // first day count as drawdown.
  double won = 0, lost = 0, peak = rows.front().begin_equity;
  int wins = 0, decided = 0;
  for (const auto& r : rows) {
    p.sum += r.day_pnl;
    if (r.day_pnl > 0) won += r.day_pnl, ++wins;
    if (r.day_pnl < 0) lost -= r.day_pnl;
    decided += r.day_pnl != 0;
    // The peak is raised before the drop is measured, so a day that sets a new high contributes a
    // drawdown of 0. The drawdown is an amount of money, not a share of the peak.
    peak = std::max(peak, r.end_equity);
    p.drawdown = std::max(p.drawdown, peak - r.end_equity);
    if (r.end_equity > 0) p.usage = std::max(p.usage, r.margin_used / r.end_equity);
  }
  p.ret = p.sum / rows.front().begin_equity;
  p.win = decided > 0 ? double(wins) / decided : 0;
  p.factor = lost > 0 ? won / lost : 0;
  return p;
}

void BM_AnalysisSummaryAgainstPlainLoop_Ratio(benchmark::State& state) {
  const std::vector<pt::QKDailyEquityRow> rows = tenYears();
  std::vector<double> ours, plain;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    // Twenty calls per sample make the clock reads a small part of the measured time.
    // DoNotOptimize keeps the compiler from dropping results that nothing uses.
    for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(pt::computeSummary(rows));
    const Clock::time_point t1 = Clock::now();
    for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(plainSummary(rows));
    const Clock::time_point t2 = Clock::now();
    ours.push_back(ms(t0, t1));
    plain.push_back(ms(t1, t2));
  }
  const double mo = median(ours), mp = median(plain);
  state.counters["ours_ms"] = mo;
  state.counters["plain_ms"] = mp;
  state.counters["ratio"] = mp > 0 ? mo / mp : 0;
  state.SetLabel("computeSummary x20 over 3,650 rows vs a plain loop");
}
BENCHMARK(BM_AnalysisSummaryAgainstPlainLoop_Ratio)->Unit(benchmark::kMillisecond)->Iterations(200);

// Adds nothing to the base window; it exists to supply the handle both surfaces attach to.
class Host : public pui::Window {};

void BM_AnalysisPaintAgainstRawDrawing_Ratio(benchmark::State& state) {
  pui::testing::StartOffscreen();
  gfx::EnsureGuiInstance();
  chart::engine::initUiScaleAndGdiResources();
  // The class has to be registered under this name before create asks for it below.
  pui::RegisterClass(pui::WNDCLASS{"KsBenchHost", 0, nullptr, nullptr});
  Host host;
  if (!host.create("KsBenchHost", u"bench", pui::WS_POPUP, 0, pui::RECT{0, 0, kWidth, kHeight}, nullptr, 0, nullptr)) {
    state.SkipWithError("no window");
    return;
  }
  // Two surfaces share one window but each keeps its own target, so the brushes and text format
  // fetched from raw are used only with raw's context.
  ui::docking::D2DHwndSurface ours, raw;
  if (!ours.ensureTarget(host.hwnd()) || !raw.ensureTarget(host.hwnd())) {
    state.SkipWithError("no surface");
    return;
  }
  const std::vector<pt::QKDailyEquityRow> rows = tenYears();
  pt::AnalysisViewState view;
  // The rows cover 2015 to 2024, so this year has data for the calendar to draw.
  view.calendarYear = 2020;
  view.calendarMonth = 6;
  view.calendarYearView = true;
  const pui::RECT band{0, 30, kWidth, 100}, chart{10, 108, kWidth - 320, kHeight - 10},
      calendar{kWidth - 310, 108, kWidth - 10, kHeight - 10};
  const int L = 17;
  const float F = 12;
  pt::AnalysisHitRects hits;
  // The summary is computed inside the paint, so its cost counts towards the pane's side, while
  // the raw side starts from finished strings.
  const auto paintOurs = [&] {
    gfx::DeviceContext* ctx = ours.target();
    ctx->BeginDraw();
    pt::AccountAnalysisPainter painter(ours, L, F);
    painter.drawSummaryCards(pt::computeSummary(rows), band);
    painter.drawEquityChart(rows, view, chart, hits);
    painter.drawMonthCalendar(rows, view, calendar, hits);
    ctx->EndDraw();
  };
  // The same lines and texts, laid out beforehand.
  std::vector<gfx::PointF> points;
  // A quarter pixel per day takes x from 76 to 988.25, and y falls back to 600 after every 400
  // points.
  for (int j = 0; j < kDays; ++j)
    points.push_back(gfx::PointF{76.0f + j * 0.25f, 600.0f - static_cast<float>(j % 400)});
  std::vector<std::pair<std::u16string, gfx::RectF>> texts;
  // The 46 boxes are laid out twelve to a row. The last, i = 45, lands in column 9 of row 3: x
  // from 910 to 1010, y from 160 to 180.
  for (int i = 0; i < 12 + 12 + 12 + 10; ++i)
    texts.emplace_back(platform::os::utf8ToUtf16("+123456.78"), gfx::RectF{float(10 + (i % 12) * 100), float(40 + (i / 12) * 40), float(110 + (i % 12) * 100), float(60 + (i / 12) * 40)});
  gfx::TextFormat* format = raw.textFormat(ui::docking::QKThemeManager::instance().current().faceName, F, false, false);
  const auto paintRaw = [&] {
    gfx::DeviceContext* ctx = raw.target();
    ctx->BeginDraw();
    for (int i = 0; i <= 4; ++i) ctx->DrawLine(gfx::PointF{76, 130.0f + i * 100}, gfx::PointF{960, 130.0f + i * 100}, *raw.brush(0x313131));
    gfx::SolidColorBrush& red = *raw.brush(0x3232FF);
    // Starts at 1 because each segment joins a point to the one before it: 3,650 points make 3,649
    // lines.
    for (int j = 1; j < kDays; ++j) ctx->DrawLine(points[static_cast<std::size_t>(j - 1)], points[static_cast<std::size_t>(j)], red, 1.5f);
    for (const auto& [text, box] : texts) {
      format->SetTextAlignment(gfx::TextAlignment::Center);
      ctx->DrawText(text, *format, box, *raw.brush(0xD3D3D3));
    }
    ctx->EndDraw();
  };
  // One untimed paint of each side keeps the cost of first use out of the samples.
  paintOurs();
  paintRaw();
  std::vector<double> o, r;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    paintOurs();
    const Clock::time_point t1 = Clock::now();
    paintRaw();
    const Clock::time_point t2 = Clock::now();
    o.push_back(ms(t0, t1));
    r.push_back(ms(t1, t2));
  }
  const double mo = median(o), mr = median(r);
  state.counters["ours_ms"] = mo;
  state.counters["raw_ms"] = mr;
  state.counters["ratio"] = mr > 0 ? mo / mr : 0;
  state.SetLabel("analysis paint (3,650-point curve, year calendar, cards) vs raw drawing");
  // The targets go while the host window still exists, and after the last use of the format and
  // brushes obtained from raw.
  ours.releaseTarget();
  raw.releaseTarget();
}
BENCHMARK(BM_AnalysisPaintAgainstRawDrawing_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

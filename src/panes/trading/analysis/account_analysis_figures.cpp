/*
 * Turns daily equity rows into the cards, the curve and the calendar, using a painter that keeps
 * only a surface reference, a text height and a font size. Each draw method takes an area in
 * client pixels and draws through text, line, frame and fill, which do nothing without a render
 * target. The chart and month calendar also write the hit rectangles while drawing, so mouse tests
 * are right only after a paint. drawMonthCalendar draws the shared title and buttons and hands
 * over to drawYearCalendar in the year view. Month and year totals both come from monthSums.
 */
#include "panes/trading/analysis/account_analysis_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/china_time.h"
#include "panes/trading/common/pane_metrics.h"
#include "platform/gfx/device_context.h"
#include "platform/os/code_page.h"
#include "ui/docking/d2d_hwnd_surface.h"
#include "ui/docking/theme_manager.h"

namespace panes::trading {

namespace pui = platform::ui;
namespace gfx = platform::gfx;

namespace {

// A COLORREF holds red in its low byte, so 0x3232FF is R 255, G 50, B 50: gains are red and losses
// green, as on Chinese markets.
constexpr pui::COLORREF kRise = 0x3232FF;
constexpr pui::COLORREF kFall = 0x35AC35;
constexpr pui::COLORREF kLabel = 0xD3D3D3;
constexpr pui::COLORREF kMain = 0xFFFFFF;
constexpr pui::COLORREF kLine = 0x313131;
constexpr pui::COLORREF kMid = 0x808080;

int px(int n) { return scaledPx(n); }
// Zero is grey in the calendar cells, which pass zeroMuted, and otherwise counts as a gain.
pui::COLORREF signColour(double v, bool zeroMuted) {
  if (v > 0) return kRise;
  if (v < 0) return kFall;
  return zeroMuted ? kLabel : kRise;
}
// The leading digits of a field of the trading day as a number, -1 when one is not a digit.
int digits(const char* text, int from, int count) {
  // For "20240315", from 4 and count 2 give 3. A terminator is not a digit either, so a short text
  // ends the loop at its end and nothing behind it is read.
  int n = 0;
  for (int i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// The profits of a year's rows by month (index 0 the whole year), with each month's first opening
// equity; one pass over the rows.
struct MonthSum {
  // base is the opening equity of the first row met, so it is the period's opening figure only
  // when the rows come in ascending date order. any tells a period without rows from one whose
  // profits add up to zero.
  double sum = 0, base = 0;
  bool any = false;
};
// Each row counts twice, once for its month and once for the year: +100 and -40 in March and +10
// in April give m[3] = 60, m[4] = 10 and m[0] = 70.
std::array<MonthSum, 13> monthSums(const std::vector<QKDailyEquityRow>& rows, int year) {
  std::array<MonthSum, 13> m{};
  for (const QKDailyEquityRow& r : rows) {
    if (digits(r.trading_day, 0, 4) != year) continue;
    const int mm = digits(r.trading_day, 4, 2);
    // Month 0 would add the row to the year's slot twice, and 13 or more would index past the
    // array.
    if (mm < 1 || mm > 12) continue;
    for (MonthSum* s : {&m[static_cast<std::size_t>(mm)], &m[0]}) {
      if (!s->any) s->base = r.begin_equity;
      s->any = true;
      s->sum += r.day_pnl;
    }
  }
  return m;
}

}  // namespace

int shownChartMode(const std::vector<QKDailyEquityRow>& rows, int chartMode) {
  // A result of 1 promises a row with positive opening equity, which drawEquityChart relies on
  // when it divides by base.
  if (chartMode != 1) return chartMode;
  for (const QKDailyEquityRow& r : rows)
    if (r.begin_equity > 0) return 1;
  return 0;
}

int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Century years are leap years only when divisible by 400: 2000 has 29 days in February, 1900
  // has 28 and 2024 has 29.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

int firstWeekdayOfMonth(int year, int month) {
  ZoneTime t{};
  // Noon lies well inside the day in the given zone. If the time cannot be broken down, the month
  // starts in the Sunday column.
  const std::int64_t noon = makeTimeAtZone(year, month, 1, 12, 0, 0, kChinaZoneOffset);
  return breakDownAtZone(noon, kChinaZoneOffset, &t) ? t.weekday : 0;
}

// Four columns by three rows, so cell 5 (June) is column 1 of row 1. One text height and px(4)
// stay free at the bottom for the year's total. The pane's mouse handling calls this with the same
// arguments as the drawing, so both agree on the cells.
pui::RECT yearCellRect(const pui::RECT& area, int gridTop, int cell, int textHeight) {
  const int t = gridTop + px(4);
  const int w = (area.right - area.left) / 4;
  const int h = (area.bottom - px(4) - t - textHeight) / 3;
  const int left = area.left + w * (cell % 4), top = t + h * (cell / 4);
  return pui::RECT{left, top, left + w, top + h};
}

// The surface is held by reference and must outlive the painter; the pane makes a new painter for
// each paint.
AccountAnalysisPainter::AccountAnalysisPainter(ui::docking::D2DHwndSurface& surface, int textHeight, float fontSize)
    : surface_(surface), L_(textHeight), F_(fontSize) {}

void AccountAnalysisPainter::text(const char* utf8, float x, float y, pui::COLORREF colour, int hAlign) {
  gfx::DeviceContext* ctx = surface_.target();
  gfx::TextFormat* format = surface_.textFormat(ui::docking::QKThemeManager::instance().current().faceName,
                                                std::max(1.0f, std::round(F_)), false, false);
  if (ctx == nullptr || format == nullptr || utf8 == nullptr || *utf8 == '\0') return;
  // The layout box is far wider than the texts drawn here, so they stay on one line, and one of
  // its edges or its middle lies on x. With hAlign -1 and x = 500 the box runs from -3500 to 500
  // and the text ends at 500.
  constexpr float kWide = 4000.0f;
  const float half = static_cast<float>(L_);
  gfx::RectF r{x, y - half, x + kWide, y + half};
  format->SetTextAlignment(gfx::TextAlignment::Leading);
  if (hAlign < 0) {
    r = gfx::RectF{x - kWide, y - half, x, y + half};
    format->SetTextAlignment(gfx::TextAlignment::Trailing);
  } else if (hAlign == 0) {
    r = gfx::RectF{x - kWide / 2, y - half, x + kWide / 2, y + half};
    format->SetTextAlignment(gfx::TextAlignment::Center);
  }
  ctx->DrawText(platform::os::utf8ToUtf16(utf8), *format, r, *surface_.brush(colour));
}

void AccountAnalysisPainter::line(float x0, float y0, float x1, float y1, pui::COLORREF colour, float width) {
  if (gfx::DeviceContext* ctx = surface_.target()) ctx->DrawLine(gfx::PointF{x0, y0}, gfx::PointF{x1, y1}, *surface_.brush(colour), width);
}

// The half-pixel inset puts the one-pixel stroke on pixel centres: a rectangle from 0 to 10 is
// stroked from 0.5 to 9.5 and covers pixels 0 and 9 exactly, without blur.
void AccountAnalysisPainter::frame(const pui::RECT& r, pui::COLORREF colour) {
  if (gfx::DeviceContext* ctx = surface_.target())
    ctx->DrawRectangle(gfx::RectF{r.left + 0.5f, r.top + 0.5f, r.right - 0.5f, r.bottom - 0.5f}, *surface_.brush(colour), 1.0f);
}

void AccountAnalysisPainter::fill(const pui::RECT& r, pui::COLORREF colour) {
  if (gfx::DeviceContext* ctx = surface_.target()) ctx->FillRectangle(ui::docking::rectF(r), *surface_.brush(colour));
}

void AccountAnalysisPainter::drawSummaryCards(const AccountAnalysisSummary& s, const pui::RECT& band) {
  char values[6][64];
  std::snprintf(values[0], 64, "%+.2f", s.intervalProfit);
  std::snprintf(values[1], 64, "%+.2f%%", s.returnRate * 100);
  std::snprintf(values[2], 64, "%.1f%%", s.winRate * 100);
  // Without a loss there is nothing to divide the gains by, so a dash stands in for the ratio.
  if (s.anyLoss) std::snprintf(values[3], 64, "%.2f", s.profitFactor);
  else std::snprintf(values[3], 64, "—");
  std::snprintf(values[4], 64, "%.2f", s.maxDrawdown);
  std::snprintf(values[5], 64, "%.1f%%", s.maxUsage * 100);
  const char* labels[6] = {"区间盈亏", "收益率", "胜率", "盈亏比", "最大回撤", "最大使用率"};
  const pui::COLORREF colours[6] = {s.intervalProfit >= 0 ? kRise : kFall, s.returnRate >= 0 ? kRise : kFall, kMain,
                                    kMain, kMain, kMain};
  // As many cards per row as fit at px(150) each, from one to six. At scale 1 a band 720 wide
  // gives w = 700, so four cards of 175 in the first row and two in the second.
  const int w = band.right - band.left - px(20);
  const int m = w <= 0 ? 1 : std::clamp(w / px(150), 1, 6);
  const int cell = w > 0 ? w / m : 0;
  for (int i = 0; i < 6; ++i) {
    const float x = static_cast<float>(band.left + (i % m) * cell + px(10));
    const float y0 = static_cast<float>(band.top + (i / m) * (px(8) + 2 * L_));
    text(labels[i], x, y0 + L_ / 2 + px(2), kLabel, 1);
    text(values[i], x, y0 + L_ / 2 + px(4) + L_, colours[i], 1);
  }
}

void AccountAnalysisPainter::drawEquityChart(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                                             const pui::RECT& area, AnalysisHitRects& hits) {
  // Too small an area returns before the button rectangle is written; it then keeps the empty one
  // layoutContent set, and no click can hit it.
  if (area.right - area.left < px(80) || area.bottom - area.top < px(60)) return;
  // Resolved once and used for title, button, values and labels alike, so they cannot disagree
  // when the return curve falls back to profit.
  const int mode = shownChartMode(rows, view.chartMode);
  const float left = static_cast<float>(area.left), top = static_cast<float>(area.top);
  line(left, top + 0.5f, static_cast<float>(area.right), top + 0.5f, kLine);
  static const char* const titles[3] = {"收益走势(累计盈亏)", "收益走势(收益率)", "收益走势(权益)"};
  static const char* const buttons[3] = {"[累计盈亏]", "[收益率]", "[权益]"};
  text(titles[mode], left + 6, top + 12, kLabel, 1);
  // Ten font sizes make room for the longest title, ten characters, so the button keeps its place
  // when the mode changes.
  const int x0 = area.left + static_cast<int>(10 * F_) + 6;
  hits.modeButton = pui::RECT{x0, area.top + 3, x0 + 64, area.top + 21};
  if (view.modeHover) fill(hits.modeButton, kMid);
  text(buttons[mode], x0 + 32.0f, top + 12, kLabel, 0);
  const int n = static_cast<int>(rows.size());
  // A curve needs two points, and the day spacing below divides by n - 1.
  if (n < 2) {
    frame(area, kLine);
    return;
  }
  std::vector<double> values(static_cast<std::size_t>(n));
  double mx = 0, mn = 0, running = 0, base = 0;
  // The first positive opening equity in row order is the base for the whole curve; later ones are
  // ignored once base is set.
  for (const QKDailyEquityRow& r : rows)
    if (base <= 0 && r.begin_equity > 0) base = r.begin_equity;
  for (int j = 0; j < n; ++j) {
    const QKDailyEquityRow& r = rows[static_cast<std::size_t>(j)];
    running += r.day_pnl;
    // With a base of 10000, day profits of 300 and 200 give 3 and then 5 percent: the return is
    // the running profit over one fixed base, not compounded.
    values[static_cast<std::size_t>(j)] = mode == 2 ? r.end_equity : mode == 1 ? running / base * 100 : running;
  }
  // Equity lies far from zero, so its axis spans only its own range plus 5 percent each way: 100
  // to 120 becomes 99 to 121. The other two modes start from 0 and so keep zero on the axis.
  if (mode == 2) {
    mx = *std::max_element(values.begin(), values.end());
    mn = *std::min_element(values.begin(), values.end());
    const double pad = (mx - mn) * 0.05;
    mx += pad;
    mn -= pad;
  } else {
    for (double v : values) {
      mx = std::max(mx, v);
      mn = std::min(mn, v);
    }
  }
  // A flat curve gets a range of 1, since k would otherwise divide by zero. With all values at 0
  // the curve runs along the bottom edge.
  if (mx - mn < 0.000001) mx = mn + 1;
  const pui::RECT plot{area.left + px(66), area.top + 26, area.right - 8, area.bottom - px(20)};
  if (plot.right - plot.left < px(20) || plot.bottom - plot.top < px(20)) return;
  frame(plot, kLine);
  const float pl = static_cast<float>(plot.left), pr = static_cast<float>(plot.right);
  const float pb = static_cast<float>(plot.bottom), pt = static_cast<float>(plot.top);
  // k is pixels per unit of value and s pixels per day, with 6 pixels left free on the right. A
  // plot 606 wide with 7 rows gives s = 100, so the last point is 600 from the left edge. Screen y
  // grows downwards, hence the subtraction from pb in point.
  const double k = (pb - pt) / (mx - mn);
  const double s = (pr - pl - 6) / (n - 1);
  auto point = [&](int j) {
    return gfx::PointF{static_cast<float>(pl + j * s), static_cast<float>(pb - (values[static_cast<std::size_t>(j)] - mn) * k)};
  };
  for (int i = 0; i <= 4; ++i) {
    const double g = mn + i * (mx - mn) / 4;
    const float y = static_cast<float>(pb - (g - mn) * k);
    line(pl, y, pr, y, kLine);
    char label[64];
    std::snprintf(label, sizeof label, mode == 1 ? "%+.1f%%" : mode == 2 ? "%.0f" : "%+.0f", g);
    text(label, pl - px(4), y, kLabel, -1);
  }
  // The stronger zero line is drawn only when zero is strictly inside the range; at an edge the
  // outer grid line already marks it.
  if (mn < 0 && mx > 0) {
    const float y = static_cast<float>(pb - (0 - mn) * k);
    line(pl, y, pr, y, kMid);
  }
  const float dateY = pb + 10;
  auto date = [&](int j, float x, int align) {
    const std::string day = tradingDayText(rows[static_cast<std::size_t>(j)]);
    // The text is cut at fixed offsets, so a shorter one is skipped. "20240315" is shown as 03-15.
    if (day.size() < 8) return;
    char label[64];
    std::snprintf(label, sizeof label, "%.2s-%.2s", day.c_str() + 4, day.c_str() + 6);
    text(label, x, dateY, kLabel, align);
  };
  date(0, pl, 1);
  // Dates at about a quarter, half and three quarters of the rows: nine rows give indices 2, 4 and
  // 6. Each is centred under its own point, not under an even division of the plot.
  for (int q = 1; q <= 3; ++q) {
    const int j = (q * (n - 1)) / 4;
    date(j, pl + static_cast<float>(static_cast<int>(j * s)), 0);
  }
  date(n - 1, pr, -1);
  // The whole curve takes the sign of the final running profit; equity is drawn in the rise colour
  // whatever the profit was.
  const pui::COLORREF curve = mode == 2 || running >= 0 ? kRise : kFall;
  if (gfx::DeviceContext* ctx = surface_.target()) {
    gfx::SolidColorBrush& brush = *surface_.brush(curve);
    gfx::PointF prev = point(0);
    for (int j = 1; j < n; ++j) {
      const gfx::PointF p = point(j);
      ctx->DrawLine(prev, p, brush, 1.5f);
      prev = p;
    }
  }
  if (view.hoverX >= plot.left && view.hoverX <= plot.right) {
    // Picks the day nearest the mouse: pl = 50, s = 100 and hoverX = 260 give 2.1 + 0.5, so index
    // 2. The clamp is needed because the free strip on the right would otherwise lead past the
    // last row.
    int j = s > 0 ? static_cast<int>((view.hoverX - pl) / s + 0.5) : 0;
    j = std::clamp(j, 0, n - 1);
    const gfx::PointF p = point(j);
    line(p.x, pb, p.x, pt, kMid);
    line(pr, p.y, pl, p.y, kMid);
    if (gfx::DeviceContext* ctx = surface_.target()) {
      ctx->FillEllipse(gfx::EllipseF{p, 3, 3}, *surface_.brush(kMain));
      ctx->DrawEllipse(gfx::EllipseF{p, 3, 3}, *surface_.brush(kMain), 1.0f);
    }
    const QKDailyEquityRow& r = rows[static_cast<std::size_t>(j)];
    // The added blanks keep offsets 4 and 6 inside the string even when the day text is empty.
    const std::string day = tradingDayText(r) + "        ";
    const double v = values[static_cast<std::size_t>(j)];
    char hover[64];
    if (mode == 2)
      std::snprintf(hover, sizeof hover, "%.4s/%.2s/%.2s   权益 %.2f   当日 %+.2f", day.c_str(), day.c_str() + 4,
                    day.c_str() + 6, v, r.day_pnl);
    else if (mode == 1)
      std::snprintf(hover, sizeof hover, "%.4s/%.2s/%.2s   收益率 %+.2f%%   当日 %+.2f", day.c_str(), day.c_str() + 4,
                    day.c_str() + 6, v, r.day_pnl);
    else
      std::snprintf(hover, sizeof hover, "%.4s/%.2s/%.2s   累计 %+.2f   当日 %+.2f", day.c_str(), day.c_str() + 4,
                    day.c_str() + 6, v, r.day_pnl);
    text(hover, static_cast<float>(area.right - 8), top + 12, kMain, -1);
  }
}

void AccountAnalysisPainter::drawMonthCalendar(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                                               const pui::RECT& area, AnalysisHitRects& hits) {
  // A year below 1 means no month has been chosen yet. Returning here leaves the button rectangles
  // empty, so they take no clicks.
  if (area.right - area.left < px(60) || area.bottom - area.top < px(60) || view.calendarYear < 1) return;
  line(static_cast<float>(area.left), area.top + 0.5f, static_cast<float>(area.right), area.top + 0.5f, kLine);
  const int cx = (area.left + area.right) / 2;
  const int ty = area.top + px(4) + L_ / 2, h = L_ / 2 + px(2);
  const int f4 = static_cast<int>(4 * F_);
  char title[32];
  if (view.calendarYearView) std::snprintf(title, sizeof title, "%d年", view.calendarYear);
  else std::snprintf(title, sizeof title, "%d年%d月", view.calendarYear, view.calendarMonth);
  text(title, static_cast<float>(cx), static_cast<float>(ty), kMain, 0);
  // The arrows sit on both sides of the centred title, which is allowed four font sizes each way.
  // The rectangles are written before the branch to the year view, so the four buttons work in
  // both views.
  hits.calendar[kCalendarPrevious] = pui::RECT{cx - px(26) - f4, ty - h, cx - px(8) - f4, ty + h};
  hits.calendar[kCalendarNext] = pui::RECT{cx + f4 + px(8), ty - h, cx + f4 + px(26), ty + h};
  hits.calendar[kCalendarRate] = pui::RECT{area.right - px(58), ty - h, area.right - px(6), ty + h};
  hits.calendar[kCalendarYearView] = pui::RECT{area.left + px(6), ty - h, area.left + px(48), ty + h};
  const char* captions[4] = {"‹", "›", view.calendarRate ? "[%]" : "[金额]", view.calendarYearView ? "[年]" : "[月]"};
  for (int i = 0; i < 4; ++i) {
    const pui::RECT& r = hits.calendar[i];
    // calendarHover counts the buttons from 1 because 0 means none, while the rectangles count
    // from 0.
    if (view.calendarHover == i + 1) fill(r, kMid);
    text(captions[i], (r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f, i < 2 ? kMain : kLabel, 0);
  }
  // The pane's click and hover code computes this grid top again as area top + text height +
  // px(10). Change all of them together, or the month cells will react beside where they are
  // drawn.
  const int g = area.top + L_ + px(10);
  if (view.calendarYearView) {
    drawYearCalendar(rows, view, area, g);
    return;
  }
  const int c = (area.right - area.left) / 7;
  static const char* const weekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
  for (int i = 0; i < 7; ++i) text(weekdays[i], area.left + i * c + c / 2.0f, g + L_ / 2.0f, kLabel, 0);
  // A week row holds the day number and the figure one text height below it, plus a gap; y1 is the
  // vertical centre of the first row's numbers.
  const int r = px(4) + 2 * L_;
  const int y1 = g + L_ / 2 + L_;
  const int first = firstWeekdayOfMonth(view.calendarYear, view.calendarMonth);
  const int days = daysInMonth(view.calendarYear, view.calendarMonth);
  for (int d = 1; d <= days; ++d) {
    // Cells count from the Sunday of the first week. When the month starts on a Friday, first is
    // 5: day 1 is in column 5 of row 0, and day 3 gives cell 7, column 0 of row 1.
    const int cell = first + d - 1;
    const int y = y1 + (cell / 7) * r;
    // Cells only grow from here on, so the first row that would cross the bottom edge ends the
    // drawing of days.
    if (y + r > area.bottom) break;
    const float x = area.left + (cell % 7) * c + c / 2.0f;
    char number[32];
    std::snprintf(number, sizeof number, "%d", d);
    text(number, x, static_cast<float>(y), kLabel, 0);
    // Year, month and day packed like the stored date: 15 March 2024 gives 20240315, compared as
    // one number.
    const int key = (view.calendarYear * 100 + view.calendarMonth) * 100 + d;
    for (const QKDailyEquityRow& row : rows) {
      if (digits(row.trading_day, 0, 8) != key) continue;
      char figure[32];
      // The rate is the day's profit over that day's own opening equity: 150 on 10000 is +1.50%.
      // Without a positive opening equity the amount is shown even in percent mode.
      if (view.calendarRate && row.begin_equity > 0) std::snprintf(figure, sizeof figure, "%+.2f%%", row.day_pnl / row.begin_equity * 100);
      else std::snprintf(figure, sizeof figure, "%+.0f", row.day_pnl);
      text(figure, x, static_cast<float>(y + L_), signColour(row.day_pnl, true), 0);
      break;
    }
  }
  // The total counts every day of the month, shown or not.
  const MonthSum month = monthSums(rows, view.calendarYear)[static_cast<std::size_t>(std::clamp(view.calendarMonth, 0, 12))];
  char total[64];
  std::snprintf(total, sizeof total, "本月累计  %+.2f", month.sum);
  text(total, static_cast<float>(cx), area.bottom - px(2) - L_ / 2.0f, month.sum >= 0 ? kRise : kFall, 0);
}

void AccountAnalysisPainter::drawYearCalendar(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                                              const pui::RECT& area, int gridTop) {
  const std::array<MonthSum, 13> sums = monthSums(rows, view.calendarYear);
  for (int i = 0; i < 12; ++i) {
    const pui::RECT cell = yearCellRect(area, gridTop, i, L_);
    if (cell.bottom > area.bottom) break;
    // Month cells use hover values 11 to 22, clear of the buttons' 1 to 4; onMouseMove sets the
    // same numbers.
    if (view.calendarHover == 11 + i) fill(pui::RECT{cell.left + px(2), cell.top + px(2), cell.right - px(2), cell.bottom - px(2)}, kMid);
    const float mx = (cell.left + cell.right) / 2.0f;
    char name[32];
    std::snprintf(name, sizeof name, "%d月", i + 1);
    text(name, mx, cell.top + L_ / 2.0f + px(2), kLabel, 0);
    const MonthSum& m = sums[static_cast<std::size_t>(i + 1)];
    const float y = cell.top + L_ + px(4) + L_ / 2.0f;
    // A month without rows gets a dash, so it is not mistaken for one that broke even with +0.
    if (!m.any) {
      text("—", mx, y, kMid, 0);
      continue;
    }
    char figure[32];
    // The month's rate is its summed profit over its first opening equity: 300 on 10000 is +3.00%.
    if (view.calendarRate && m.base > 0) std::snprintf(figure, sizeof figure, "%+.2f%%", m.sum / m.base * 100);
    else std::snprintf(figure, sizeof figure, "%+.0f", m.sum);
    text(figure, mx, y, signColour(m.sum, true), 0);
  }
  // The total counts every month of the year, shown or not.
  const MonthSum& year = sums[0];
  char total[64];
  std::snprintf(total, sizeof total, "本年累计  %+.2f", year.sum);
  text(total, (area.left + area.right) / 2.0f, area.bottom - px(2) - L_ / 2.0f, year.sum >= 0 ? kRise : kFall, 0);
}

}  // namespace panes::trading

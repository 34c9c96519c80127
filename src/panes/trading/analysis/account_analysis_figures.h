#pragma once
// Drawing of the account analysis pane's figures on its Direct2D surface: the six summary cards, the
// profit curve (cumulative profit, cumulative return or equity) and the profit calendar of a month or
// a year. The paint hands in the rows, the pane's chart and calendar state and the areas its layout
// computed; the drawing writes back the rectangles the pane's mouse handling tests. UI thread.

#include <vector>

#include "panes/trading/analysis/account_analysis_summary.h"
#include "platform/ui/types.h"

namespace ui::docking {
class D2DHwndSurface;
}

namespace panes::trading {

struct AnalysisViewState {
  int chartMode = 0;  // 0 cumulative profit, 1 cumulative return, 2 equity
  int calendarYear = 0, calendarMonth = 0;
  bool calendarRate = false, calendarYearView = false;
  int hoverX = -1;        // the mouse over the chart, else -1
  int calendarHover = 0;  // 1 previous, 2 next, 3 amount/percent, 4 month/year, 11 + i month cell i
  bool modeHover = false;
};

enum CalendarButton { kCalendarPrevious = 0, kCalendarNext, kCalendarRate, kCalendarYearView };

struct AnalysisHitRects {
  platform::ui::RECT modeButton{};
  platform::ui::RECT calendar[4]{};
};

// The mode the curve is drawn in: cumulative return without a day of positive opening equity has no
// base, so it is drawn, labels and all, as cumulative profit.
int shownChartMode(const std::vector<QKDailyEquityRow>& rows, int chartMode);
// The weekday (Sunday 0) of a month's first day in China time, and the month's length.
int firstWeekdayOfMonth(int year, int month);
int daysInMonth(int year, int month);
// Month cell i (0..11, January top left) of the year view below the grid top.
platform::ui::RECT yearCellRect(const platform::ui::RECT& area, int gridTop, int cell, int textHeight);

class AccountAnalysisPainter {
 public:
  // `textHeight` is the UI font set's text height, `fontSize` the user's font size at the scale.
  AccountAnalysisPainter(ui::docking::D2DHwndSurface& surface, int textHeight, float fontSize);

  void drawSummaryCards(const AccountAnalysisSummary& summary, const platform::ui::RECT& band);
  void drawEquityChart(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                       const platform::ui::RECT& area, AnalysisHitRects& hits);
  void drawMonthCalendar(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                         const platform::ui::RECT& area, AnalysisHitRects& hits);
  void drawYearCalendar(const std::vector<QKDailyEquityRow>& rows, const AnalysisViewState& view,
                        const platform::ui::RECT& area, int gridTop);
  // A text anchored at (x, y), vertically centred; hAlign -1 right edge, 0 centre, 1 left edge.
  void text(const char* utf8, float x, float y, platform::ui::COLORREF colour, int hAlign);

 private:
  void line(float x0, float y0, float x1, float y1, platform::ui::COLORREF colour, float width = 1.0f);
  void frame(const platform::ui::RECT& r, platform::ui::COLORREF colour);
  void fill(const platform::ui::RECT& r, platform::ui::COLORREF colour);

  ui::docking::D2DHwndSurface& surface_;
  int L_;
  float F_;
};

}  // namespace panes::trading

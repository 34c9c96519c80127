/*
 * Turns a range choice into a start time and trade positions into a bar window, working only from
 * the arguments with no shared state.
 */
#include "panes/settings/reports/performance_report_range.h"

#include <algorithm>

#include "core/china_time.h"

namespace panes::settings {

namespace {

int64_t startOf(int64_t now, int zoneOffset, bool wholeYear) {
  ZoneTime local{};
  // A moment that cannot be broken down gives 0, the same start as All.
  if (!breakDownAtZone(now, zoneOffset, &local)) return 0;
  return makeTimeAtZone(local.year, wholeYear ? 1 : local.month, 1, 0, 0, 0, zoneOffset);
}

}  // namespace

int64_t reportMonthStart(int64_t now, int zoneOffset) { return startOf(now, zoneOffset, false); }
int64_t reportYearStart(int64_t now, int zoneOffset) { return startOf(now, zoneOffset, true); }

int64_t reportRangeStart(ReportRange range, int64_t now, int zoneOffset) {
  switch (range) {
    case ReportRange::Month:
      return reportMonthStart(now, zoneOffset);
    case ReportRange::Year:
      return reportYearStart(now, zoneOffset);
    case ReportRange::All:
      break;
  }
  return 0;
}

BarWindow reportTradeWindow(int32_t firstBar, int32_t lastBar, int32_t barCount, double zoom) {
  if (barCount <= 0) return BarWindow{};
  const int32_t d = lastBar >= 0 ? lastBar : barCount - 1;
  // With 500 bars and neither trade found, d is 499 and c is 379; a last bar of 120 or less starts
  // the window's span at 0.
  const int32_t c = firstBar >= 0 ? firstBar : (d < 121 ? 0 : d - 120);
  return tradeChartWindow(c, d, barCount, zoom);
}

double largestLegTick(const FutureStrategy& strategy) {
  double tick = 0;
  // Clamped so that an out-of-range count cannot index past legs.
  const int legs = std::clamp(strategy.leg_count, 0, static_cast<int>(kStrategyMaxLegs));
  for (int i = 0; i < legs; ++i) tick = std::max(tick, strategy.legs[i].mintick);
  return tick;
}

}  // namespace panes::settings

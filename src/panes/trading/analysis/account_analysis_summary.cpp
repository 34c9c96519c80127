/*
 * Reduces a run of daily equity rows to six figures in one pass, and reads or builds single rows.
 * The rows must come oldest first: the first row supplies the base for the return, and the running
 * peak depends on the order. An empty run gives all zeros.
 */
#include "panes/trading/analysis/account_analysis_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace panes::trading {

AccountAnalysisSummary computeSummary(const std::vector<QKDailyEquityRow>& rows) {
  AccountAnalysisSummary s;
  if (rows.empty()) return s;
  s.rows = static_cast<int>(rows.size());
  double won = 0, lost = 0;
  int wins = 0, decided = 0;
  // Starts from the opening equity so that a first-day loss counts: opening 100, closing 90 gives
  // a drawdown of 10.
  double peak = rows.front().begin_equity;
  for (const QKDailyEquityRow& r : rows) {
    s.intervalProfit += r.day_pnl;
    if (r.day_pnl > 0) {
      won += r.day_pnl;
      ++wins;
    } else if (r.day_pnl < 0) {
      lost -= r.day_pnl;
    }
    if (r.day_pnl != 0) ++decided;
    peak = std::max(peak, r.end_equity);
    s.maxDrawdown = std::max(s.maxDrawdown, peak - r.end_equity);
    // Days without positive closing equity are left out, which also avoids dividing by zero.
    if (r.end_equity > 0) s.maxUsage = std::max(s.maxUsage, r.margin_used / r.end_equity);
  }
  const double base = rows.front().begin_equity;
  s.returnRate = base > 0 ? s.intervalProfit / base : 0;
  s.winRate = decided > 0 ? static_cast<double>(wins) / decided : 0;
  s.anyLoss = lost > 0;
  s.profitFactor = s.anyLoss ? won / lost : 0;
  return s;
}

std::string tradingDayText(const QKDailyEquityRow& row) {
  return std::string(row.trading_day, strnlen(row.trading_day, 8));
}

QKDailyEquityRow dailyEquityRow(const char* day, double begin, double end, double pnl, double margin) {
  QKDailyEquityRow r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.trading_day, sizeof r.trading_day, "%s", day);
  r.begin_equity = begin;
  r.end_equity = end;
  r.day_pnl = pnl;
  r.margin_used = margin;
  return r;
}

}  // namespace panes::trading

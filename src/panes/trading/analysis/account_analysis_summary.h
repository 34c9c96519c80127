#pragma once
// The daily equity rows of one trading account (the rows of 908, one per trading day, oldest first)
// and the six figures the account analysis pane shows of them. Any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace panes::trading {

#pragma pack(push, 1)
struct QKDailyEquityRow {
  char trading_day[9];  // "YYYYMMDD"
  char pad9[7];
  double begin_equity;
  double end_equity;
  double day_pnl;
  double margin_used;
};
#pragma pack(pop)
static_assert(sizeof(QKDailyEquityRow) == 48);

struct AccountAnalysisSummary {
  double intervalProfit = 0;  // the sum of the days' profits
  double returnRate = 0;      // a fraction of the first day's opening equity; 0 without one
  double winRate = 0;         // a fraction of the days that won or lost
  double profitFactor = 0;    // won / lost; 0 when no day lost
  bool anyLoss = false;       // whether the profit factor has a meaning
  double maxDrawdown = 0;     // money, from the running peak of closing equity
  double maxUsage = 0;        // the largest margin / closing equity, a fraction
  int rows = 0;
};

AccountAnalysisSummary computeSummary(const std::vector<QKDailyEquityRow>& rows);

// The row's trading day as text (at most 8 characters).
std::string tradingDayText(const QKDailyEquityRow& row);
// A row from its day and figures (tests, benches and the pane's own copies).
QKDailyEquityRow dailyEquityRow(const char* day, double begin, double end, double pnl, double margin);

}  // namespace panes::trading

#pragma once
// What the closed-strategy panes draw from the back end's records: a strategy's shown time, the
// cumulative profit curve of a list of closed strategies, the bar window of a strategy's trade chart
// and the label of one trade mark. Labels are UTF-8 (drawn with Direct2D). Any thread (pure functions).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/strategy_model/future_strategy.h"

struct RecordRows;

namespace panes::settings {

// One executed batch order of a strategy, read from its 1,288-byte record.
struct StrategyTradeMark {
  int32_t type = 0;
  int32_t direction = 0;  // 1 buy
  std::string offsetFlag;  // "OPEN", "CLOSE", "CLOSE_TODAY" or another text
  int32_t volume = 0;
  double price = 0;
  int64_t createdDate = 0;  // epoch seconds
};
inline constexpr int32_t kStrategyTradeBytes = 1288;
StrategyTradeMark readStrategyTrade(const unsigned char* record);
// Every row of an answer; none when its rows are shorter than a trade record.
std::vector<StrategyTradeMark> readStrategyTrades(const RecordRows& rows);

using StrategyList = std::vector<std::shared_ptr<FutureStrategy>>;

// The close time, or the last update when the strategy has no close time.
int32_t strategyShownTime(const FutureStrategy& strategy);
// The zone the panes cut hours in: UTC for exchange kind 7, else China time.
int zoneOffsetOfExchangeKind(int32_t kind);

struct CurvePoint {
  int32_t time = 0;
  double value = 0;
};
// n + 1 points for n strategies listed newest first: point 0 at the start hour (of `emptyStart` when
// there is no strategy, else of the oldest one's shown time) with value 0, then the running sum of the
// final results from the oldest to the newest at their shown times.
std::vector<CurvePoint> profitCurvePoints(const StrategyList& newestFirst, int64_t emptyStart, int zoneOffset);

struct BarWindow {
  int32_t first = 0, last = -1;
};
// The bars a trade chart shows for trades on bars first .. last of a series of `barCount` bars: the
// span widened to about 80 bars, then a margin of a fifth of it times the zoom on each side, kept
// inside the series.
BarWindow tradeChartWindow(int32_t first, int32_t last, int32_t barCount, double zoom);

// "买入平今 2手@3520": the direction, the offset word, the volume and the price at the tick's format.
std::string tradeMarkLabel(const StrategyTradeMark& trade, double tick);

// A final result as the lists show it ("%.2f") and its colour (COLORREF): red above 0, green below,
// white at 0.
std::string strategyResultText(double result);
uint32_t strategyResultColour(double result);

// The smallest price tick of the strategy's legs (0 when no leg has one).
double smallestLegTick(const FutureStrategy& strategy);

}  // namespace panes::settings

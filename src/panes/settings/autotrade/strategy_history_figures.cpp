/*
 * Derives what the strategy history shows: trades decoded from raw rows, a running profit curve,
 * the bar range of a trade chart, and label texts and colours. The functions keep no state between
 * calls. strategyShownTime supplies the time of every strategy point on the curve, so its fallback
 * also decides where the curve begins.
 */
#include "panes/settings/autotrade/strategy_history_figures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "contract/value_helpers.h"
#include "core/china_time.h"
#include "transport/proxy/chunk_assembly.h"

namespace panes::settings {

namespace {
template <class T>
T at(const unsigned char* record, std::size_t offset) {
  T value{};
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}
}  // namespace

// The furthest read is 8 bytes at 1272, so the record must have at least 1280 bytes; this function
// does not check.
StrategyTradeMark readStrategyTrade(const unsigned char* record) {
  StrategyTradeMark t;
  t.type = at<int32_t>(record, 280);
  t.direction = at<int32_t>(record, 288);
  const char* flag = reinterpret_cast<const char*>(record + 292);
  t.offsetFlag.assign(flag, strnlen(flag, 33));
  t.volume = at<int32_t>(record, 336);
  t.price = at<double>(record, 352);
  t.createdDate = at<int64_t>(record, 1272);
  return t;
}

std::vector<StrategyTradeMark> readStrategyTrades(const RecordRows& rows) {
  std::vector<StrategyTradeMark> trades;
  // Rows too short for a trade give an empty list instead of reads past their end.
  if (rows.rowSize < kStrategyTradeBytes) return trades;
  trades.reserve(rows.count());
  for (std::size_t k = 0; k < rows.count(); ++k) trades.push_back(readStrategyTrade(rows.row(k)));
  return trades;
}

int32_t strategyShownTime(const FutureStrategy& strategy) {
  return strategy.final_close_time != 0 ? strategy.final_close_time : strategy.last_updated_date;
}

int zoneOffsetOfExchangeKind(int32_t kind) { return kind == 7 ? 0 : 28800; }

std::vector<CurvePoint> profitCurvePoints(const StrategyList& newestFirst, int64_t emptyStart, int zoneOffset) {
  std::vector<CurvePoint> points;
  points.reserve(newestFirst.size() + 1);
  // The list's last entry is the oldest, and its time rounded down to the hour places the zero
  // point ahead of or level with the first result.
  const int64_t start = newestFirst.empty() ? emptyStart : strategyShownTime(*newestFirst.back());
  points.push_back(CurvePoint{static_cast<int32_t>(std::max<int64_t>(0, ::floorToHour(start, zoneOffset))), 0});
  double sum = 0;
  // Walked backwards to add up from oldest to newest: results listed as 5, -2, 10 give the sums
  // 10, 8, 13 after the initial 0.
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    sum += (*it)->final_gain_loss;
    points.push_back(CurvePoint{strategyShownTime(**it), sum});
  }
  return points;
}

BarWindow tradeChartWindow(int32_t first, int32_t last, int32_t barCount, double zoom) {
  if (barCount <= 0) return {};
  // Short trades are widened to about 79 bars. Bars 100 to 120 differ by 20, so each side gains
  // (79 - 20) / 2 = 29, giving 71 to 149. The margin is then 15 bars at zoom 1, giving 56 to 164
  // before clamping to the existing bars.
  if (last - first < 79) {
    const int32_t widen = (79 - (last - first)) / 2;
    first -= widen;
    last += widen;
  }
  // A zoom below 1 counts as 1, so it never shrinks the margin.
  const auto margin = static_cast<int32_t>(static_cast<int32_t>((last - first + 1) * 0.2) * std::max(1.0, zoom));
  return BarWindow{std::max(0, first - margin), std::min(last + margin, barCount - 1)};
}

std::string tradeMarkLabel(const StrategyTradeMark& trade, double tick) {
  // An unknown flag adds no word, and any direction other than 1 reads as a sale.
  const char* offset = trade.offsetFlag == "OPEN" ? "开"
                       : trade.offsetFlag == "CLOSE" ? "平"
                       : trade.offsetFlag == "CLOSE_TODAY" ? "平今"
                                                           : "";
  char format[16];
  tillerbay::priceFormatForTick(tick, format);
  char price[64];
  std::snprintf(price, sizeof price, format, trade.price);
  char label[128];
  std::snprintf(label, sizeof label, "%s%s %d手@%s", trade.direction == 1 ? "买入" : "卖出", offset, trade.volume, price);
  return label;
}

std::string strategyResultText(double result) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", result);
  return buffer;
}

// NaN fails both comparisons and gets the same colour as zero.
uint32_t strategyResultColour(double result) { return result > 0 ? 0x3232FF : result < 0 ? 0x35AC35 : 0xFFFFFF; }

double smallestLegTick(const FutureStrategy& strategy) {
  double tick = 0;
  // Bounds the stored leg count by the array size. Ticks of 0 or less are skipped, so 0.02, 0,
  // 0.01 gives 0.01, and 0 is returned when no leg has a usable tick.
  const int legs = std::clamp(strategy.leg_count, 0, static_cast<int>(kStrategyMaxLegs));
  for (int i = 0; i < legs; ++i) {
    const double t = strategy.legs[i].mintick;
    if (t > 0 && (tick == 0 || t < tick)) tick = t;
  }
  return tick;
}

}  // namespace panes::settings

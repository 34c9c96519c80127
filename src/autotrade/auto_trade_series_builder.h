#pragma once
// The bar series an auto-trade evaluates: its contract's cached bars of its period, cut to its data
// range and, for accounts of the paper CTP, cut at the start of the replay so the series does not
// see the future. Runs on the build service's thread.

#include <cstdint>
#include <memory>

#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

// Never null: a contract missing from the cache gives an empty series. Times are epoch seconds,
// 0 = open; exchangeKind is the account's ExchangeType.
std::unique_ptr<AutoTradeBarSeries> buildAutoTradeSeries(const char* code, int period, int exchangeKind,
                                                         std::int32_t beginTime, std::int32_t endTime);
// The same with the replay start (yyyymmdd, hhmmss; 0 and -1 when none) given.
std::unique_ptr<AutoTradeBarSeries> buildAutoTradeSeriesAt(const char* code, int period, int exchangeKind,
                                                           std::int32_t beginTime, std::int32_t endTime,
                                                           int replayYmd, int replayHms, std::int64_t now);
// The first bar time a replay starting at (yyyymmdd, hhmmss China time) must not see; 0 when unset.
std::int64_t replayCutoff(int ymd, int hms) noexcept;
// The contract kind of the cache for an account's exchange kind: 2 futures (0, 1, 2, 4), 1 stock
// options (3), 0 none.
int seriesContractKind(int exchangeKind) noexcept;

}  // namespace tillerbay

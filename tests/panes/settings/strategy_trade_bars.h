#pragma once
// The minute bars and trades of the closed-strategy panes' tests: one-minute bars of a contract
// walking around 3500 from 2024-06-01 09:00 China time, written into the K-line cache the test
// points at, and a trade inside a given bar.

#include <gtest/gtest.h>

#include <algorithm>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "panes/settings/autotrade/strategy_history_figures.h"

namespace strategy_trade_test {

inline constexpr int32_t kFirstMinute = 1717203600;  // 2024-06-01 09:00 China time

inline void writeMinuteBars(const char* code, int n) {
  tillerbay::ZROHLCDataSerial bars(code, 6, n);
  double price = 3500;
  for (int i = 0; i < n; ++i) {
    const double step = ((i * 7) % 11) - 5;
    bars.setBar(i, kFirstMinute + 60 * i, price, std::max(price, price + step) + 2, std::min(price, price + step) - 2,
                price + step, 100 + i);
    price += step;
  }
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(KlineContractRef{code, 2, 1}, 6, bars), 0);
}

inline panes::settings::StrategyTradeMark tradeAt(int bar, int32_t direction, const char* flag, double price) {
  panes::settings::StrategyTradeMark t;
  t.type = 2;
  t.direction = direction;
  t.offsetFlag = flag;
  t.volume = 2;
  t.price = price;
  t.createdDate = kFirstMinute + 60 * bar - 30;  // inside bar `bar`
  return t;
}

}  // namespace strategy_trade_test

#pragma once
// What the auto-trades read of the bar store: the K-line disk cache of a contract and period, new
// empty series, and the best-effort completion of the cache from the data service. The program
// installs the chart engine's implementation at start-up; without one nothing is cached, every
// series is empty and nothing is downloaded.
//
// Called from the build service's thread; implementations lock what they share.

#include <cstdint>
#include <memory>

#include "shared/autotrade_model/auto_trade_bar_series.h"

namespace tillerbay {

class AutoTradeSeriesSource {
public:
    virtual ~AutoTradeSeriesSource() = default;
    // The cached bars of the contract (contract kind 1 stock option, 2 future) and period; null when
    // the cache has none.
    virtual std::unique_ptr<AutoTradeBarSeries> loadCachedSeries(const char* code, int contractKind,
                                                                 int period) = 0;
    // A new series without bars.
    virtual std::unique_ptr<AutoTradeBarSeries> makeEmptySeries(const char* code, int period) = 0;
    // Completes the cache of the contract and period from the data service; may throw.
    virtual void downloadBars(const char* code, int contractKind, int period) = 0;
};

void installAutoTradeSeriesSource(std::shared_ptr<AutoTradeSeriesSource> source);
// The installed source, or null.
std::shared_ptr<AutoTradeSeriesSource> autoTradeSeriesSource();

}  // namespace tillerbay

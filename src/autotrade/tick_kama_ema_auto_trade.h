#pragma once
// ZRAutoTradeImmediateOrder_TickKamaEma (type 36): trades on ticks. Every tick gives one price (the
// last price, else the middle of the best bid and ask) into a window of the latest W prices, W the
// larger of three fast periods and the slow period; after each tick a fast line (an adaptive average
// whose smoothing constant is raised to a power) and a slow line (an exponential average) are
// recomputed over the window. Past the warm-up a fast line crossing up through the slow one closes
// shorts and opens long, crossing down closes longs and opens short. At activation the window is
// filled from the worker's cache of the contract's latest prices. Its settings share
// future_autotrade_kama with the channel kind.
//
// Run-loop thread of the owning worker.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "autotrade/immediate_order_base.h"

namespace tillerbay {

// The two lines over a non-empty window of prices, oldest first, whose newest is the current
// price p; a line whose period is below 2 is NaN. No allocation.
struct TickAverageLines {
    double kama;
    double ema;
};
TickAverageLines computeTickAverageLines(const double* prices, std::size_t count, double p, int fastPeriod,
                                         int slowPeriod, double power);

class ZRAutoTradeImmediateOrder_TickKamaEma : public ZRAutoTradeImmediateOrderBase {
public:
    static constexpr int kDefaultFastPeriod = 30;
    static constexpr int kDefaultSlowPeriod = 360;
    static constexpr int kLargestPeriod = 10000;
    static constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

    ZRAutoTradeImmediateOrder_TickKamaEma() = default;
    ~ZRAutoTradeImmediateOrder_TickKamaEma() override;

    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    void loadParams(ProgramDatabase* database) override;
    void saveParams(const unsigned char* record, std::size_t length) override;
    void deleteParams(ProgramDatabase* database) override;
    void fillKindDetail(ZRAutoTradeData& out) const override;
    void onTick(const QKTick& tick, std::int64_t time, double extra) override;
    void evaluateSignals() override;
    bool isReady() const override;
    void openLong(AutoTradeContext& context, const char* reason, int volume) override;
    void openShort(AutoTradeContext& context, const char* reason, int volume) override;

    // W: the larger of 3 × fastPeriod and slowPeriod.
    std::size_t windowLength() const;

    int32_t fastPeriod = kDefaultFastPeriod;
    int32_t slowPeriod = kDefaultSlowPeriod;
    double power = 2.0;
    std::vector<double> priceHistory;
    int64_t tickCount = 0;
    double kama = kNoValue, ema = kNoValue;
    double prevKama = kNoValue, prevEma = kNoValue;
    double lastPrice = kNoValue;
    int32_t lastTickTime = 0;
    int32_t cross = 0;
    int32_t warmupTicks = kDefaultSlowPeriod + 30;

private:
    void replayCachedPrices();
};

}  // namespace tillerbay

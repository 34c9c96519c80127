#pragma once
// ZRAutoTradeImmediateOrderBase: turns order signals into immediate orders. A signal (buy or sell,
// open or close, lots, reason) waits in the queue; the market-data step takes one at a time, checks
// it against the opening rules, sends it as a batch order of a strategy and follows that batch until
// it ends (all traded by the batch's own traded volume, cancelled, or failed, with every trade its
// orders' final reports count booked): one order in flight per side and purpose. Every open makes a
// new strategy; every close works on a strategy of the auto-trade. The step also takes partial
// profits and closes strategies held too long.
//
// Type 6 is this class, type 2 its market-maker name; neither has signals of its own. Run-loop thread
// of the owning worker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/auto_trade_signal_queue.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/records/qk_tick.h"

struct StrategyBatchOrder;

namespace tillerbay {

// The latest ticks of an auto-trade (capacity 1: the latest).
struct AutoTradeTickList {
    std::vector<QKTick> ticks;
    std::size_t capacity = 1;
    // With a capacity of 1: the hosting's kept tick in place of a copy (null when the last tick was
    // copied).
    const QKTick* kept = nullptr;
    std::size_t size() const { return kept != nullptr ? 1 : ticks.size(); }
};

class ZRAutoTradeImmediateOrderBase : public ZRAutoTrade {
public:
    ZRAutoTradeImmediateOrderBase() = default;
    ZRAutoTradeImmediateOrderBase(const ZRAutoTradeImmediateOrderBase&) = delete;
    ~ZRAutoTradeImmediateOrderBase() override;

    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    void onTick(const QKTick& tick, std::int64_t time, double extra) override;
    int onMarketData(AutoTradeContext& context) override;
    void openLong(AutoTradeContext& context, const char* reason, int volume) override;
    void closeLong(AutoTradeContext& context, const char* reason) override;
    void openShort(AutoTradeContext& context, const char* reason, int volume) override;
    void closeShort(AutoTradeContext& context, const char* reason) override;
    void closeAllAtSessionEnd() override;
    void onOpenTrade(StrategyBatchLegOrder& leg, const QKTradeData& trade) override;
    void onStrategyClosed(FutureStrategy& strategy) override;
    void onTrade(StrategyBatchLegOrder& leg, const QKTradeData& trade) override;
    void onAutoTradeRspOrderAction(std::int64_t strategyId, StrategyBatchLegOrder& leg, const QKOrderData& order,
                                   int errorId, const char* errorText) override;
    void onAutoTradeRspOrderInsert(std::int64_t strategyId, StrategyBatchLegOrder& leg, const QKOrderData& order,
                                   int errorId, const char* errorText) override;

    // Direction 1 long, -1 short.
    void queueOpenSignal(int direction, const char* reason, int volume);
    // Volume 0 closes the whole position.
    void closeStrategy(FutureStrategy& strategy, const char* reason, int volume);
    // The engine's answer (a batch id in decimal, empty or "error:..."), or empty when skipped.
    std::string A_SendImmediateBatchOrder(const char* reason, int direction, int closeFlag, int volume, double price,
                                          AutoTradeSignal& signal, AutoTradeContext& context);
    // The first character of the batch's order status (0 when unknown), its traded volume and its
    // average traded price (its order price while nothing traded).
    char batchOrderStatus(std::int64_t batchId) const;
    int batchOrderTradedVolume(std::int64_t batchId) const;
    double batchOrderAveragePrice(std::int64_t batchId) const;
    // Reads profitStopConfig into the strategy's take-profit table.
    void parsePartialTakeProfit(FutureStrategy& strategy);
    // Whether the open is inside a no-open window before a break or a close.
    bool inCloseForbidWindow(const AutoTradeContext& context) const;
    // True when this object's market-data step has nothing to do at a tick whose latest tick is
    // `kept` (the hosting's copy): that tick is the one its list reads, no signal is current or
    // waiting, no operation is requested or followed and no strategy is indexed (so there is no
    // take-profit or time-out walk). Reads only the fields below (the kept tick is set only while the
    // list is the object's own).
    bool idleAtTick(const QKTick* kept) const noexcept {
        return tickStore.kept == kept && kept != nullptr && currentSignal == nullptr &&
               (openLongRequested | openShortRequested | closeShortRequested | closeLongRequested | longOpenInFlight |
                shortOpenInFlight | closeShortInFlight | closeLongInFlight) == 0 &&
               signalQueue.empty() && strategyIdCount == 0;
    }

    // Null until onInit, then the object's own list below.
    alignas(64) AutoTradeTickList* tickList = nullptr;
    char priceText[32] = {};
    // The tick list itself. Its capacity and kept tick, the current signal, the eight operation
    // flags and the signal ring's positions fill the next cache line, the one a tick at rest reads.
    AutoTradeTickList tickStore;
    std::unique_ptr<AutoTradeSignal> currentSignal;
    int32_t openLongRequested = 0, openShortRequested = 0, closeShortRequested = 0, closeLongRequested = 0;
    int32_t longOpenInFlight = 0, shortOpenInFlight = 0;
    int32_t closeShortInFlight = 0, closeLongInFlight = 0;
    AutoTradeSignalQueue signalQueue;
    int32_t longOpenVolume = 0, shortOpenVolume = 0;
    double longOpenPrice = 0.0, shortOpenPrice = 0.0;
    int32_t closeShortVolume = 0, closeLongVolume = 0;
    double closeShortPrice = 0.0, closeLongPrice = 0.0;
    int64_t longOpenBatchId = 0, closeLongBatchId = 0, shortOpenBatchId = 0, closeShortBatchId = 0;
    int32_t longPosition = 0, shortPosition = 0;
    int32_t maxLongPosition = 0, maxShortPosition = 0;
    // Refused inserts sent again for the current signal.
    int32_t insertResends = 0;
    // A close asked while the strategy's own open was still working: the open's working orders are
    // cancelled and, once the open has ended, the strategy is closed with this reason and volume
    // (whatever of the open traded). Id 0 while none waits.
    int64_t closeAfterOpenStrategyId = 0;
    int32_t closeAfterOpenVolume = 0;
    char closeAfterOpenReason[64] = {};

    // True for the batch of the followed open while a close waits for it to end: a cancelled leg
    // order of it ends there and is not sent again at the best price.
    bool stopsOpenBatch(std::int64_t batchId) const;

protected:
    const QKTick* latestTick() const;
    void log(const char* text);
    // The price with the decimals the contract's tick needs (one buffer, overwritten by each call).
    const char* formatPrice(double price);

private:
    enum class Operation { LongOpen, LongClose, ShortOpen, ShortClose };
    StrategyBatchOrder* findBatch(std::int64_t batchId) const;
    // 0 still working (or ended with trades of it still to be booked), 1 all traded, 2 cancelled or
    // failed.
    int batchOutcome(std::int64_t batchId) const;
    // True while an order of the batch has had its final report and the counter's trades that report
    // counts have not all reached the worker.
    bool tradesToBook(const StrategyBatchOrder& batch) const;
    void endOperation(Operation op);
    void followOperations();
    void takeSignal(AutoTradeContext& context);
    void sendOperations(AutoTradeContext& context);
    void sendOperation(Operation op, const char* reason, int direction, int closeFlag, int volume, double price,
                       AutoTradeContext& context);
    void skipCloseWithoutPosition(Operation op, const char* line);
    // True while the strategy's open is requested or at the counter.
    bool openWorking(const FutureStrategy& strategy) const;
    // Cancels the working orders of the followed open (those the exchange has accepted; the rest at
    // a later step) and, once the open has ended, runs the close that waited for it.
    void cancelWorkingOpen();
    void closeAfterOpenEnded();
    void idleWork(AutoTradeContext& context);
    void takeProfitStep();
    bool inWorkingHours(const AutoTradeContext& context) const;
};

}  // namespace tillerbay

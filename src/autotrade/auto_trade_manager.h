#pragma once
// AutoTradeManager: the auto-trade manager of one account worker. It builds the bar series of the
// worker's auto-trades through the build service and keeps them, merges the ticks of their contracts
// into those series, steps the enabled auto-trades (the close before a session's end, the effective
// time, the market-data step and the readiness they report) and carries out the auto-trade commands
// of the front end: start, stop and archive, the opening switch, the debug flag, delete and the hand
// orders. Status records (event 700) go out whenever a switch changes.
//
// Built by makeAutoTradeManager, which the program installs as the workers' manager factory. Every
// call comes on the worker's run-loop thread (registerAutoTrade also on the login thread during the
// worker's set-up, before its run loop starts).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "autotrade/auto_trade_base.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"

class CTPAccountWorker;

namespace tillerbay {

class ZRAutoTradeImmediateOrderBase;
class ZRAutoTradeRestingOrder_SpreadTier;

class AutoTradeManager : public ZRAutoTradeTools {
public:
    explicit AutoTradeManager(CTPAccountWorker& worker);
    ~AutoTradeManager() override;
    AutoTradeManager(const AutoTradeManager&) = delete;
    AutoTradeManager& operator=(const AutoTradeManager&) = delete;

    void registerAutoTrade(ZRAutoTrade& autoTrade) override;
    void initAutotradeSeries(ZRAutoTrade& autoTrade, std::unique_ptr<AutoTradeBarSeries> series) override;
    void onAutoTradeContractTick(const char* contract, std::int64_t time, const QKTick& tick) override;
    void onAutoTradeTick(ZRAutoTrade& autoTrade, std::int64_t now) override;
    // The contract's tick whole, walking its auto-trades as a compact array: the merge into each
    // series, then each tick-driven auto-trade's step. A kind that does nothing at a tick of the
    // same bar while idle is called only when its state says there is work (a new bar, a signal
    // current or waiting, an operation followed, a strategy indexed, a session-end window, an
    // effective time, a readiness not yet reported, another tick to keep).
    bool onContractTick(const char* contract, std::int64_t time, const QKTick& tick) override;

    int switchAutotradeStatus(const char* contract, const char* userId, const char* accountId, std::int64_t id,
                              int status, std::string& error) override;
    int updateAutotradeSwitch(const char* userId, const char* accountId, std::int64_t id, int allowed,
                              std::string& error) override;
    int updateAutotradeDebug(const char* contract, const char* userId, const char* accountId, std::int64_t id,
                             int debug, std::string& error) override;
    std::string handleAutotradeDelete(const char* contract, const char* userId, const char* accountId,
                                      std::int64_t id) override;
    std::string handleAutotradeOpenPosition(std::int64_t id, int direction, const ContractTradeInfo* info) override;
    std::string handleAutotradeClosePosition(std::int64_t id, int direction, const ContractTradeInfo* info) override;
    std::string applySpreadTierOptions(const unsigned char* record) override;
    std::string clearAutotradeStrategies(const char* contract, const char* userId, const char* accountId,
                                         std::int64_t id) override;
    std::string handleAutotradeUnload(const char* contract, std::int64_t id) override;
    std::string updateDefaultStrategySetting(const char* userId, const char* accountId, std::int64_t id,
                                             const std::string& text) override;
    std::unique_ptr<ZRAutoTrade> createSpreadTierAutoTrade(const SpreadTierSetup& setup) override;
    void saveSpreadAutotrade(ZRAutoTrade& autoTrade) override;

    void onStrategyClosed(ZRAutoTrade& autoTrade, FutureStrategy& strategy, const ContractTradeInfo* info) override;
    std::string onTriggerLineTouched(ZRAutoTrade& autoTrade, FutureStrategy& strategy,
                                     StrategyTriggerLine& line) override;
    void onLegInsertError(ZRAutoTrade& autoTrade, FutureStrategy& strategy, StrategyBatchLegOrder& leg,
                          const QKOrderData& order, int errorId, const char* errorText) override;
    bool onAutotradeOrderReturn(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKOrderData& order) override;
    void onAutotradeSendRetryExhausted(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg) override;
    void onAutotradeBatchFinished(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKTradeData* trade) override;

    // A report of an auto-trade's immediate batch: the line and batch show it (the line's first report
    // marks it triggered), a cancelled leg order is placed again.
    void onAutotradeImmediateOrderReturn(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKOrderData& order);
    // A report of an auto-trade's resting batch: the line shows it and is stored when its status
    // changed; a cancellation cancels the line, ends a batch whose sends are spent and places the leg
    // order again (not for type 5), logged on the auto-trade.
    void onAutotradeBatchOrderReturn(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKOrderData& order);

    // The engine's end of a leg order by a cancellation report: with `resend` and volume left it goes
    // back to New for its re-post (true); otherwise it ends (cancelled, or done after a part fill) and
    // leaves the batch's in-flight set. Nothing for a leg order already final or without a batch.
    bool onLegOrderCancelled(StrategyBatchLegOrder& leg, bool resend);
    // An order report of a spread market maker's leg order, its one path: a cancelled immediate leg
    // order is placed again, a cancelled resting one ends; then the object's batch poll and its detail
    // when changed. True, but false for an order the trader rested from a trigger line on the maker's
    // strategy: the engine follows that one as any resting line's.
    bool onSpreadTierOrderReturn(ZRAutoTradeRestingOrder_SpreadTier& autoTrade, StrategyBatchLegOrder& leg,
                                 const QKOrderData& order);
    // The engine's re-post of the untraded rest of a cancelled leg order at the best price: an
    // immediate one after attempts × 100 ms (given up past 999 attempts, logged on the auto-trade), an
    // auto-trade's resting one at most 200 times, a resting one placed by hand (no auto-trade) never.
    void repostLegOrderRemainder(ZRAutoTrade* autoTrade, StrategyBatchLegOrder& leg);

    // Hands the build of the auto-trade's bar series to the build service and marks it pending; a job
    // the service refuses is logged and clears the mark.
    void scheduleAutotradeSeriesBuild(ZRAutoTrade& autoTrade);
    // Removes and destroys the listed auto-trade of the id and its series.
    void unloadAutotrade(const char* contract, std::int64_t id);
    // The series kept for an auto-trade (null: none).
    AutoTradeBarSeries* seriesOf(std::int64_t id) const;

private:
    // One auto-trade of a contract's list as the tick path walks it.
    struct TickSlot {
        ZRAutoTrade* object = nullptr;
        // The object when its kind does nothing at a tick of the same bar while idle: its own rule
        // acts only on a new bar (or it has none), its tick only keeps the latest and it is always
        // ready. Null for every other kind, which is called at every tick.
        ZRAutoTradeImmediateOrderBase* quietKind = nullptr;
        // The current tick has work for its step.
        bool step = false;
        // Told before the merge from the object's first line: switched off, or found at rest since
        // its kind last changed its per-tick state with nothing in that line asking for the step (a
        // new bar of the merge clears it). Its close before a session's end is still checked when it
        // has one.
        bool settled = false;
        bool closesBeforeSessionEnd = false;
    };
    // The slots of one contract's list, taken again whenever the hosting's lists changed, and room
    // for the series a tick is merged into (one per slot at most) with their auto-trades.
    struct ContractTickSlots {
        std::string contract;
        std::uint64_t generation = 0;
        std::vector<TickSlot> slots;
        std::vector<ZRAutoTrade*> objects;  // the slots' objects, in the same order
        // The last walk of every slot merged a series for each (`series` holds them slot by slot), and
        // each is of a quiet kind.
        bool everySlotMergedAndQuiet = false;
        std::vector<AutoTradeBarSeries*> series;
        std::vector<TickSlot*> seriesSlots;
        std::unique_ptr<bool[]> opened;
    };
    ContractTickSlots* tickSlotsOf(const char* contract);
    // The common tick: the last walk of every slot merged a series for each and each is of a quiet
    // kind, and every slot's auto-trade is switched on, settled at rest by its first line with no
    // close before a session's end to check and merging into that same series, so the merge list of
    // that walk stands (all the slots, in order). The slots are not written: false at the first
    // object that differs (the caller walks every slot then).
    bool settledAsListed(const ContractTickSlots& listed, const QKTick& tick);
    // The tick into the first `count` series of the slots in one call; their auto-trades whose series
    // started a bar are marked and no longer settled. Returns how many of them were settled. After
    // settledAsListed (`asListed`) every slot is first marked settled with no close to check, as a
    // walk of each would have left it, once one series started a bar.
    std::size_t mergeIntoSeries(ContractTickSlots& listed, std::size_t count, const char* contract, std::int64_t time,
                                const QKTick& tick, bool asListed);
    // Whether an auto-trade that closes before each session's end is outside the windows of its
    // contract's closes at this tick (and has no mark of one to reset).
    bool outsideCloseWindows(const ZRAutoTrade& autoTrade, std::int64_t time);
    void closeBeforeSessionEnd(ZRAutoTrade& autoTrade, const ContractTradeInfo& info, int hhmm);
    int startAutotrade(ZRAutoTrade& autoTrade, const char* contract, std::string& error);
    bool hasPendingManualRestingLine(const char* contract);
    // After a stop: says in its log and the operation log which of its strategies' legs still hold
    // lots (nothing when none does).
    void sayWhatStaysOpen(ZRAutoTrade& autoTrade);
    bool hasRunningStrategy(ZRAutoTrade& autoTrade);
    void storeSwitches(const ZRAutoTrade& autoTrade);

    CTPAccountWorker& worker_;
    std::unordered_map<std::int64_t, std::unique_ptr<AutoTradeBarSeries>> series_;
    bool attached_ = false;
    AutoTradeClock clock_;
    std::vector<ContractTickSlots> tickSlots_;
};

// The manager of a new worker.
std::unique_ptr<ZRAutoTradeTools> makeAutoTradeManager(CTPAccountWorker& worker);
// Makes every worker built from now on run this layer's manager.
void installAutoTradeManager();

}  // namespace tillerbay

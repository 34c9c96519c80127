#pragma once
// ZRAutoTradeRestingOrder_SpreadTier (type 37, "价差做市"): makes a market in the spread between two
// contracts of one account, leg A (the auto-trade's own contract) and leg B. Up to 12 price tiers on
// the spread each own one round at a time, a two-leg strategy of the engine opened in batches when
// the spread reaches the tier's price and closed in batches at the tier's take-profit distance.
// Completed batches double the next one; only one batch is in flight for the whole object. A batch
// that leaves one leg exposed, or a message limit reached, switches new openings off.
//
// Settings and statistics are kept in future_autotrade_spread. Run-loop thread of the owning worker.

#include <cstdint>
#include <string>

#include "autotrade/spread_tier_texts.h"
#include "shared/autotrade_model/zr_auto_trade.h"

class FutureStrategyTools;
struct QKTick;
struct StrategyBatchOrder;

namespace tillerbay {

class ZRAutoTradeRestingOrder_SpreadTier : public ZRAutoTrade {
public:
    // One open or close target of a round, worked off in growing batches.
    struct SignalBlock {
        bool active = false;
        std::int32_t target = 0, done = 0, multiplier = 1;
        void reset() { *this = SignalBlock{}; }
    };
    struct TierRun {
        std::int64_t roundId = 0;
        std::int64_t batchId = 0;
        std::int32_t batchSide = 0;  // 0 open, 1 close
        std::int32_t batchVolume = 0;
        std::int32_t batchesSent = 0, batchesAbandoned = 0;
        SignalBlock open, close;
        std::int32_t counters[8] = {};
        double slippageA = 0.0, slippageB = 0.0;
    };

    ZRAutoTradeRestingOrder_SpreadTier();
    ZRAutoTradeRestingOrder_SpreadTier(const ZRAutoTradeRestingOrder_SpreadTier&) = delete;

    void appendLegs(FutureStrategy& strategy) override;
    void onInit(CTPAccountWorker* host, ContractTradeInfo* info) override;
    std::string displayName() const override;
    void loadParams(ProgramDatabase* database) override;
    void saveParams(const unsigned char* record, std::size_t length) override;
    void deleteParams(ProgramDatabase* database) override;
    void addFurtherContracts(std::vector<std::string>& contracts) const override;
    void fillKindDetail(ZRAutoTradeData& out) const override;
    int onMarketData(AutoTradeContext& context) override;
    void onTrade(StrategyBatchLegOrder& leg, const QKTradeData& trade) override;

    // Replaces the object's row of future_autotrade_spread.
    void saveSpreadAutotrade();
    void pollTierBatches();
    // A trigger line of a round asks for an open or close (direction 1 or -1): empty when a batch
    // went, else the refusal.
    std::string onTierTriggerLineSignal(FutureStrategy* strategy, int direction);
    // The spread of the reference round by the legs' price bases; NaN when it cannot be read.
    double currentSpread();
    // True when no new opening may start for a leg near its price limit.
    bool priceLimitGuardTrips();
    // Sends the object's detail record when something shown in it changed.
    void publishDetailWhenDirty();
    // Sends the detail when the open rounds' result moved since the last one: the 盈亏 shown follows
    // them at the market, also while the object is stopped.
    void publishRoundsAtTheMarket();
    void onTickWhileStopped() override { publishRoundsAtTheMarket(); }
    // The result of the rounds still running (realised and at the market, less commission); the
    // detail's 盈亏 is the closed rounds' total plus this.
    double openRoundsResult() const;

    char contractB[33] = {};
    char contractNameB[33] = {};
    std::int64_t sourceStrategyId = 0;
    std::int32_t legPriceModeA = 0, legPriceModeB = 0;
    std::int32_t legNumA = 1, legNumB = 1;
    SpreadTierTable table;
    TierRun runs[kSpreadTierCount];
    SpreadTierStatistics statistics;
    bool statisticsDirty = false;
    std::int64_t lastStatisticsSaveMs = 0;
    bool detailDirty = false;
    double shownRoundsResult = 0;  // the open rounds' result in the last detail sent
    std::int32_t ovTickA = 1, ovTickB = 0;
    std::int32_t cancelWaitTick = 1;
    std::int32_t sendInsertVolume = 1;
    std::int32_t maxInsertVolume = 2;
    std::int32_t updownLimitTick = 3;
    std::int32_t cancelLimitA = 470, cancelLimitB = 470;
    std::int32_t infoLimitA = 3800, infoLimitB = 3800;
    ContractTradeInfo* contractInfoB = nullptr;

private:
    FutureStrategyTools* engine_ = nullptr;  // the worker's engine, taken at each entry
    bool legsReady() const;
    bool readLegTicks(QKTick& a, QKTick& b);
    // The spread and the price-limit guard with the step's ticks of leg A and B (null: read them).
    double spreadOf(const QKTick* a, const QKTick* b);
    bool guardTrips(const QKTick* a, const QKTick* b);
    bool anyBatchInFlight() const;
    FutureStrategy* roundOf(int tier);
    void armRounds(std::int64_t now);
    void rollTradingDay();
    void saveStatisticsWhenDue();
    int batchVolume(const SignalBlock& block) const;
    // The rounded thresholds in leg A ticks.
    double cost() const;
    bool openSignal(int tier, int spreadTicks, int position) const;
    bool closeSignal(int tier, int spreadTicks) const;
    void prepareOpen(int tier, FutureStrategy& round);
    bool sendTierBatch(int tier, int direction, int volume, int side);
    void continueBlock(int tier, SignalBlock& block, int side);
    void stopOpening(const char* line);
    void accountBatch(int tier, const StrategyBatchOrder& batch, int side);
    void checkMessageLimits();
    void log(const char* text);
};

}  // namespace tillerbay

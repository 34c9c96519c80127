#pragma once
// The auto-trade object: the settings and running results of one row of future_autotrade, common to
// every kind (indicator-driven, adaptive-average, smoother, tick-driven, market-making, spread-tier).
// The kinds are subclasses made by type code through createAutoTradeByType; the data-access layer
// fills the base fields of a loaded row, and the asynchronous database writer receives heap copies
// (snapshots) of an object, which it destroys through the virtual destructor.
//
// All operations run on the owning account worker's thread; the objects are not locked.

#include "core/autotrade_rule_set.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FutureStrategy;
class CTPAccountWorker;
class ProgramDatabase;
struct ContractTradeInfo;
struct QKOrderData;
struct QKTick;
struct QKTradeData;
struct StrategyBatchLegOrder;

namespace tillerbay {

class AutoTradeBarSeries;
struct AutoTradeContext;
struct ZRAutoTradeData;

// Most strategies an auto-trade indexes as its own.
inline constexpr int kAutoTradeStrategyIndexSize = 64;

class alignas(64) ZRAutoTrade {
public:
    ZRAutoTrade() = default;
    // A snapshot copy: every field by value, but no rule set, so destroying the snapshot leaves the
    // rule set of the original intact.
    ZRAutoTrade(const ZRAutoTrade& other);
    ZRAutoTrade& operator=(const ZRAutoTrade&) = delete;
    virtual ~ZRAutoTrade();

    // Splits workingHoursConfig at ";" and each piece at "-" into (from, to) HHMM pairs, replacing
    // workingHours. Pieces that do not give two numbers are skipped.
    void parseWorkingHours();
    void buildWorkingRanges() { parseWorkingHours(); }

    // The default rule set, created empty when the object has none.
    AutotradeRuleSet& ensureRuleSet();

    // Applies a 1,560-byte basic options record (the command's payload, zero-filled past what
    // arrived). Period, series dates and tick-list length are kept while a series build is in
    // flight; initial positions of 0 or less and a negative add-to-position volume are refused (the
    // old value stays). Each kept or refused value is traced; the refusals are returned ("; " between
    // them), empty when every value was taken.
    std::string applyBasicOptions(const unsigned char* record);
    // Kind settings: loaded from the kind's table, and applied and stored from a type-specific
    // options record (`length` bytes of text follow offset 1,256). The base kind has none.
    virtual void loadParams(ProgramDatabase* database);
    virtual void saveParams(const unsigned char* record, std::size_t length);
    // Appends the contracts the kind trades beside the one it is listed under (the spread-tier kind
    // its second leg), for the worker's subscriptions. The base kind trades only its own.
    virtual void addFurtherContracts(std::vector<std::string>& contracts) const { (void)contracts; }

    // --- The operations every kind may refine; the base does what is said.
    // Appends the legs of a new strategy of the auto-trade: one leg of the auto-trade's contract
    // (direction 1, ratio 1, the multiplier and tick of contractInfo); the caller gives the legs
    // their ids.
    virtual void appendLegs(FutureStrategy& strategy);
    // Clears the manual-order marks, the new-bar flag and the pending manual strategies, and binds the
    // worker and the (account, contract) trading record.
    virtual void onInit(CTPAccountWorker* host, ContractTradeInfo* info);
    // "contract name-period name-type name".
    virtual std::string displayName() const;
    virtual void deleteParams(ProgramDatabase* database) { (void)database; }
    // Writes the kind's part of the detail record (the base kind has none).
    virtual void fillKindDetail(ZRAutoTradeData& out) const { (void)out; }
    virtual void onTick(const QKTick& tick, std::int64_t time, double extra) { (void)tick; (void)time; (void)extra; }
    virtual int onMarketData(AutoTradeContext& context) { (void)context; return 0; }
    // A tick of the object's contract while it is switched off (what it shows may follow the market).
    virtual void onTickWhileStopped() {}
    virtual void evaluateSignals() {}
    virtual bool isReady() const { return true; }
    virtual void openLong(AutoTradeContext& context, const char* reason, int volume) {
        (void)context; (void)reason; (void)volume;
    }
    virtual void closeLong(AutoTradeContext& context, const char* reason) { (void)context; (void)reason; }
    virtual void openShort(AutoTradeContext& context, const char* reason, int volume) {
        (void)context; (void)reason; (void)volume;
    }
    virtual void closeShort(AutoTradeContext& context, const char* reason) { (void)context; (void)reason; }
    virtual void closeAllAtSessionEnd() {}
    virtual void onOpenTrade(StrategyBatchLegOrder& leg, const QKTradeData& trade) { (void)leg; (void)trade; }
    virtual void onStrategyClosed(FutureStrategy& strategy) { (void)strategy; }
    virtual void onTrade(StrategyBatchLegOrder& leg, const QKTradeData& trade) { (void)leg; (void)trade; }
    virtual void onOrderReturn(StrategyBatchLegOrder& leg, const QKTradeData& trade) { (void)leg; (void)trade; }
    virtual void onAutoTradeRspOrderAction(std::int64_t strategyId, StrategyBatchLegOrder& leg,
                                           const QKOrderData& order, int errorId, const char* errorText) {
        (void)strategyId; (void)leg; (void)order; (void)errorId; (void)errorText;
    }
    virtual void onAutoTradeRspOrderInsert(std::int64_t strategyId, StrategyBatchLegOrder& leg,
                                           const QKOrderData& order, int errorId, const char* errorText) {
        (void)strategyId; (void)leg; (void)order; (void)errorId; (void)errorText;
    }

    // The worker that hosts the object (never copied into a snapshot).
    CTPAccountWorker* worker = nullptr;

    // What the manager's tick path reads of every auto-trade at every tick, together in the
    // object's first cache line (with the virtual table and the worker).
    int32_t isEnabled = 0;
    int32_t processType = 1;
    int32_t effectiveTime = 0;
    int32_t lastReadyState = -1;
    int32_t strategyIdCount = 0;  // used entries of strategyIds
    bool isProcessIntraDayTrade = false;
    bool newBarFlag = false;
    bool closedBeforeSessionEnd = false;
    // Set by a kind whenever it changes the per-tick state its step reads beyond this line (its tick
    // list, current signal, operation flags, signal queue); the manager clears it once it has found
    // that state at rest, so a quiet auto-trade is told at rest from this line alone.
    bool tickStateChanged = true;
    ContractTradeInfo* contractInfo = nullptr;  // the worker's record of the contract; not owned
    AutoTradeBarSeries* barSeries = nullptr;    // the series its manager keeps for it; not owned
    // The hosting's copy of the contract's latest tick while it is handed to `onTick`: it stays until
    // the contract's next tick, so a kind may refer to it rather than copy it. Not owned.
    const QKTick* keptTick = nullptr;

    int64_t id = 0;
    int32_t autotradeType = 0;
    char userId[33] = {};
    char accountId[33] = {};
    char contract[33] = {};
    char contractName[33] = {};  // system code page
    int32_t sequence = 0;
    int32_t periodType = 0;
    bool isDebug = false;
    char autotradeGroup[33] = {};
    int32_t isCanOpen = 0;
    int32_t isArchived = 0;
    int32_t closeForbidAheadMinute = 0;
    std::string workingHoursConfig;  // system code page
    char memo[512] = {};             // system code page
    char defaultStrategySetting[4096] = {};
    std::unique_ptr<AutotradeRuleSet> ruleSet;
    int32_t dataSerialBeginDate = 0;
    int32_t dataSerialEndDate = 0;
    bool seriesBuildPending = false;
    int32_t longInitPosition = 0;
    int32_t shortInitPosition = 0;
    int32_t tickListLength = 1;
    int32_t openOrderAddTick = 0;
    int32_t openOrderTimeOutTick = 0;
    int32_t openOrderBidAskVolumeThreshold = 0;
    int32_t openOrderPriceJumpTickThreshold = 0;
    int32_t closePositionTimeOutSecond = 0;
    int32_t initStopTick = 0;
    int32_t trailStopType = 0;
    int32_t trailStopTick = 0;
    int32_t profitStopTick = 0;
    std::string profitStopConfig;  // system code page
    int32_t isIncreasePosition = 0;
    int32_t increaseVolume = 0;
    int32_t increaseGainLossTick = 0;
    int32_t increaseSilenceSecond = 0;
    char signalAction[32] = {};
    int32_t lastSignalTime = 0;
    int32_t strategyCount = 0;
    double totalFinalGainLoss = 0.0;
    int32_t createdDate = 0;
    int32_t x = 0;
    double y = 0.0;
    std::vector<std::pair<int32_t, int32_t>> workingHours;

    // --- Run-time state (never stored).
    int32_t manualOrdersInFlight = 0;
    FutureStrategy* currentStrategy = nullptr;     // the strategy of the last order sent; not owned
    std::vector<int64_t> pendingManualStrategies;
    uint32_t pendingSlotMask = 0;
    // The strategies the auto-trade created (ids), rebuilt from the worker's table on first use.
    int64_t strategyIds[kAutoTradeStrategyIndexSize] = {};
    bool strategyIndexBuilt = false;
    FutureStrategy* activeStrategies[kAutoTradeStrategyIndexSize] = {};  // scratch of the last collect
};

// Makes the empty object of a kind: 1 indicator, 2 market maker, 4 KAMA, 5 plain, 6 immediate-order
// base, 35 PHISMOOTH, 36 tick KAMA/EMA, 37 spread tier; null for any other code. The caller owns it.
ZRAutoTrade* createAutoTradeByType(int32_t type);

// The auto-trade layer installs the factory of its kinds at start-up. Until then (and after a null
// install) every known code yields a plain base object of that type, which holds the settings of the
// row but never trades. The factory may return null for a code it does not know.
using AutoTradeFactory = std::function<ZRAutoTrade*(int32_t type)>;
void installAutoTradeFactory(AutoTradeFactory factory);

// Whether a type code has a class.
bool isKnownAutoTradeType(int32_t type) noexcept;

}  // namespace tillerbay

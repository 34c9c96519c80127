#pragma once
// ZRAutoTradeTools: the auto-trade manager of one account worker. The worker owns its auto-trade
// objects (by contract) and hosts them; the manager runs their logic: it builds their bar series,
// steps them on ticks, and carries out the auto-trade commands of the front end. The auto-trade
// layer installs the real manager; until then every worker runs the null manager, which builds no
// series, steps nothing and refuses the commands with kAutoTradeManagerMissing.
//
// Refusals of the int operations (0 done, non-zero refused) are left in `error`; the text
// operations return "ok" or the refusal. All calls come on the worker's run-loop thread, except
// registerAutoTrade, which the worker's set-up calls on the login thread before the run loop starts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct ContractTradeInfo;
struct FutureStrategy;
struct QKOrderData;
struct QKTick;
struct QKTradeData;
struct StrategyBatchLegOrder;
struct StrategyTriggerLine;

namespace tillerbay {

class AutoTradeBarSeries;
class ZRAutoTrade;

// Why an auto-trade command could not run: no auto-trade manager is installed in this program.
inline constexpr const char* kAutoTradeManagerMissing = "算法交易模块未装载";

// Byte sizes of the option records of the auto-trade commands.
inline constexpr std::size_t kAutoTradeBasicOptionsBytes = 1560;
inline constexpr std::size_t kAutoTradeBasicOptionsMinBytes = 1499;
inline constexpr std::size_t kAutoTradeKindOptionsBytes = 8136;
inline constexpr std::size_t kAutoTradeKindOptionsMinBytes = 1256;
inline constexpr std::size_t kSpreadTierOptionsBytes = 472;

// What a new spread market maker (kind 37) is made of: the two legs with their price bases (0 close,
// 1 bid, 2 ask) and ratios, and the two-leg combination it quotes. Names are in the system code page.
struct SpreadTierSetup {
    std::int64_t id = 0;
    std::string userId, accountId;
    std::string contractA, nameA, contractB, nameB;
    int basisA = 0, basisB = 0;
    int ratioA = 1, ratioB = 1;
    std::int64_t multilegContractId = 0;
};

class ZRAutoTradeTools {
public:
    virtual ~ZRAutoTradeTools() = default;

    // --- Life and market data.
    // Takes a started auto-trade in and submits the asynchronous build of its bar series.
    virtual void registerAutoTrade(ZRAutoTrade& autoTrade) = 0;
    // A built series (or none when the build failed) for the auto-trade; the manager owns it now.
    virtual void initAutotradeSeries(ZRAutoTrade& autoTrade, std::unique_ptr<AutoTradeBarSeries> series) = 0;
    // Every tick of a contract that has auto-trades (tick time in epoch seconds). The tick is the
    // hosting's copy of the contract's latest tick, kept until the contract's next tick.
    virtual void onAutoTradeContractTick(const char* contract, std::int64_t time, const QKTick& tick) = 0;
    // The step of one enabled auto-trade that runs on ticks.
    virtual void onAutoTradeTick(ZRAutoTrade& autoTrade, std::int64_t now) = 0;
    // The whole tick of a contract: what onAutoTradeContractTick does, then onAutoTradeTick of each
    // enabled auto-trade of the contract that runs on ticks, in list order. False (the default):
    // nothing was done and the caller makes those calls itself.
    virtual bool onContractTick(const char* contract, std::int64_t time, const QKTick& tick) {
        (void)contract; (void)time; (void)tick;
        return false;
    }

    // --- Commands of the front end.
    // Status 0 stop, 1 start, 2 archive.
    virtual int switchAutotradeStatus(const char* contract, const char* userId, const char* accountId,
                                      std::int64_t id, int status, std::string& error) = 0;
    virtual int updateAutotradeSwitch(const char* userId, const char* accountId, std::int64_t id, int allowed,
                                      std::string& error) = 0;
    virtual int updateAutotradeDebug(const char* contract, const char* userId, const char* accountId,
                                     std::int64_t id, int debug, std::string& error) = 0;
    virtual std::string handleAutotradeDelete(const char* contract, const char* userId, const char* accountId,
                                              std::int64_t id) = 0;
    // Direction 1 long, -1 short; nothing is sent without the contract's information.
    virtual std::string handleAutotradeOpenPosition(std::int64_t id, int direction, const ContractTradeInfo* info) = 0;
    virtual std::string handleAutotradeClosePosition(std::int64_t id, int direction,
                                                     const ContractTradeInfo* info) = 0;
    // A 472-byte spread-tier options record of version 1.
    virtual std::string applySpreadTierOptions(const unsigned char* record) = 0;
    // Ends the auto-trade's strategies and resets its switches and result; refused while one of its
    // strategies is active or holds a position.
    virtual std::string clearAutotradeStrategies(const char* contract, const char* userId, const char* accountId,
                                                 std::int64_t id) {
        (void)contract, (void)userId, (void)accountId, (void)id;
        return kAutoTradeManagerMissing;
    }
    // Takes the auto-trade out of the worker (the row stays).
    virtual std::string handleAutotradeUnload(const char* contract, std::int64_t id) {
        (void)contract, (void)id;
        return kAutoTradeManagerMissing;
    }
    // The rule set every new strategy of the auto-trade starts from, as text.
    virtual std::string updateDefaultStrategySetting(const char* userId, const char* accountId, std::int64_t id,
                                                     const std::string& text) {
        (void)userId, (void)accountId, (void)id, (void)text;
        return kAutoTradeManagerMissing;
    }

    // --- Spread market makers.
    // A new spread-tier auto-trade with its constructor's defaults and the set-up's fields; null when
    // it cannot be made. The caller owns it.
    virtual std::unique_ptr<ZRAutoTrade> createSpreadTierAutoTrade(const SpreadTierSetup& setup) = 0;
    // Writes the spread settings and tiers of a spread-tier auto-trade.
    virtual void saveSpreadAutotrade(ZRAutoTrade& autoTrade) = 0;

    // --- What the strategy engine tells the manager about the strategies an auto-trade runs. The
    // defaults do nothing (the null manager keeps them).
    // A trade of one of the strategy's leg orders, booked on the strategy (position and valuation).
    virtual void onStrategyFill(ZRAutoTrade& autoTrade, FutureStrategy& strategy, const QKTradeData& trade) {
        (void)autoTrade; (void)strategy; (void)trade;
    }
    // The strategy closed: its final result is computed and already added to the auto-trade's total.
    virtual void onStrategyClosed(ZRAutoTrade& autoTrade, FutureStrategy& strategy, const ContractTradeInfo* info) {
        (void)autoTrade; (void)strategy; (void)info;
    }
    // A touch-buy or touch-sell line of the strategy was touched: the auto-trade acts on it. The
    // refusal, or empty when taken.
    virtual std::string onTriggerLineTouched(ZRAutoTrade& autoTrade, FutureStrategy& strategy,
                                             StrategyTriggerLine& line) {
        (void)autoTrade; (void)strategy; (void)line;
        return {};
    }
    // The broker refused the insert, or the cancel, of one of the strategy's orders (the engine has
    // already ended a refused leg order).
    virtual void onLegInsertError(ZRAutoTrade& autoTrade, FutureStrategy& strategy, StrategyBatchLegOrder& leg,
                                  const QKOrderData& order, int errorId, const char* errorText) {
        (void)autoTrade; (void)strategy; (void)leg; (void)order; (void)errorId; (void)errorText;
    }
    virtual void onLegCancelError(ZRAutoTrade& autoTrade, FutureStrategy& strategy, StrategyTriggerLine* line,
                                  const QKOrderData& order, int errorId, const char* errorText) {
        (void)autoTrade; (void)strategy; (void)line; (void)order; (void)errorId; (void)errorText;
    }
    // An order report of a leg order of one of the auto-trade's strategies, after the worker booked
    // it: true when the manager took it, false to leave it to the engine's own handling.
    virtual bool onAutotradeOrderReturn(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKOrderData& order) {
        (void)autoTrade; (void)leg; (void)order;
        return false;
    }
    // A leg order of one of the auto-trade's strategies used up its send attempts (the worker has
    // marked it exhausted and takes it out of its queue afterwards).
    virtual void onAutotradeSendRetryExhausted(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg) {
        (void)autoTrade; (void)leg;
    }
    // A leg order of a batch of one of the auto-trade's strategies ended (with its last trade, or
    // none), after the engine booked it on the strategy.
    virtual void onAutotradeBatchFinished(ZRAutoTrade& autoTrade, StrategyBatchLegOrder& leg, const QKTradeData* trade) {
        (void)autoTrade; (void)leg; (void)trade;
    }
};

// The manager of a worker without the auto-trade layer.
class NullAutoTradeTools : public ZRAutoTradeTools {
public:
    void registerAutoTrade(ZRAutoTrade&) override {}
    void initAutotradeSeries(ZRAutoTrade&, std::unique_ptr<AutoTradeBarSeries>) override;
    void onAutoTradeContractTick(const char*, std::int64_t, const QKTick&) override {}
    void onAutoTradeTick(ZRAutoTrade&, std::int64_t) override {}
    int switchAutotradeStatus(const char*, const char*, const char*, std::int64_t, int, std::string& error) override;
    int updateAutotradeSwitch(const char*, const char*, std::int64_t, int, std::string& error) override;
    int updateAutotradeDebug(const char*, const char*, const char*, std::int64_t, int, std::string& error) override;
    std::string handleAutotradeDelete(const char*, const char*, const char*, std::int64_t) override;
    std::string handleAutotradeOpenPosition(std::int64_t, int, const ContractTradeInfo*) override;
    std::string handleAutotradeClosePosition(std::int64_t, int, const ContractTradeInfo*) override;
    std::string applySpreadTierOptions(const unsigned char*) override;
    std::unique_ptr<ZRAutoTrade> createSpreadTierAutoTrade(const SpreadTierSetup&) override;
    void saveSpreadAutotrade(ZRAutoTrade&) override {}
};

}  // namespace tillerbay

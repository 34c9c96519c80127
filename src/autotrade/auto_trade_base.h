#pragma once
// The services every auto-trade kind uses on its worker: the strategy made for one order of the
// auto-trade, the index of the strategies it created, its own log and the context of a step.
// Run-loop thread of the owning worker.

#include <cstdint>

#include "shared/autotrade_model/auto_trade_context.h"

class CTPAccountWorker;
class FutureStrategyTools;
struct ContractTradeInfo;
struct FutureStrategy;
struct StrategyBatchLegOrder;

namespace tillerbay {

class ZRAutoTrade;

// The strategy engine of the auto-trade's worker; null without a worker or engine.
FutureStrategyTools* autoTradeEngine(const ZRAutoTrade& autoTrade);

// The exchange the counter knows a leg order's order by: the contract's own (an auto-trade's legs
// may carry none), else the leg's. The leg order has its leg.
const char* counterExchange(CTPAccountWorker& worker, const StrategyBatchLegOrder& order);

// A new strategy for one order (direction 1 long, -1 short), entered, routed, written and published,
// and indexed as the auto-trade's; null when the auto-trade has no worker or the pool is full.
FutureStrategy* createAutoTradeStrategy(ZRAutoTrade& autoTrade, int direction, int volume, double price,
                                        const char* reason, std::int64_t contextTime, int orderSlot);
// "group-reason-sequence", the display name standing for an empty group.
void nameAutoTradeStrategy(const ZRAutoTrade& autoTrade, FutureStrategy& strategy, const char* reason);

// The index of the strategies the auto-trade created (at most 64). Direction 1 long, -1 short, 0 both.
void buildStrategyIndex(ZRAutoTrade& autoTrade);
void registerStrategy(ZRAutoTrade& autoTrade, std::int64_t strategyId);
// The live strategies (status 0, 1 or 2) of a direction, placed in activeStrategies; entries of
// strategies gone or ended leave the index.
int collectActiveStrategies(ZRAutoTrade& autoTrade, int direction);
int countActiveStrategies(ZRAutoTrade& autoTrade, int direction);

// "time text" in the auto-trade's own log only; nothing when that log is not open.
void writeAutoTradeLog(ZRAutoTrade& autoTrade, const char* text);
// The worker's richer log line (own log, total log, front end).
void autoTradeLog(ZRAutoTrade& autoTrade, const char* text);

// The context at the worker's present time, with the auto-trade's series (may be null).
AutoTradeContext makeAutoTradeContext(CTPAccountWorker& worker, const ZRAutoTrade& autoTrade,
                                      AutoTradeBarSeries* series);
// HHMM of an epoch time on the exchange's clock: UTC+8, UTC for exchange kind 7.
int autoTradeHhmm(std::int64_t epochSeconds, int exchangeType) noexcept;

// The HHMM of the last time asked, so the auto-trades stepped on one tick work it out once.
class AutoTradeClock {
public:
    int hhmm(std::int64_t epochSeconds, int exchangeType) noexcept {
        if (epochSeconds != time_ || exchangeType != kind_) {
            time_ = epochSeconds;
            kind_ = exchangeType;
            hhmm_ = autoTradeHhmm(epochSeconds, exchangeType);
        }
        return hhmm_;
    }

private:
    std::int64_t time_ = 0;
    int kind_ = -1;
    int hhmm_ = 0;
};

// The same at a given time (a tick's) with the contract's trading record already looked up; the
// HHMM from `clock` when one is given.
AutoTradeContext makeAutoTradeContextAt(CTPAccountWorker& worker, const ZRAutoTrade& autoTrade,
                                        AutoTradeBarSeries* series, std::int64_t time, ContractTradeInfo* info,
                                        AutoTradeClock* clock = nullptr);

}  // namespace tillerbay

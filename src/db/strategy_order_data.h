#pragma once
// The order history of strategies: legs (future_strategy_leg), batches (future_strategy_batch_order),
// leg orders (future_strategy_leg_order) and the copies of the broker's orders and trades that belong
// to strategies (future_strategy_ctp_order, future_strategy_ctp_trade).
//
// The batch and leg-order rows carry values of the objects they point to (the strategy, the leg, the
// trigger line). Their row values are taken at once into a *RowValues record, on the thread that owns
// the objects, so that a write can run later on the database writer's thread without reading the
// live objects. Public operations take the data-access lock; *Body forms run under the caller's.

#include "shared/records/qk_trade_records.h"
#include "shared/strategy_model/future_strategy.h"
#include "shared/strategy_model/strategy_batch_order.h"

#include <cstdint>
#include <string>

class ProgramDatabase;
struct StrategyTriggerLine;

// The values of a batch-order row.
struct BatchOrderRowValues {
    int64_t id = 0;
    std::string userId, accountId;
    int64_t strategyId = 0, legId = 0, triggerLineId = 0, autotradeId = 0;
    std::string underlying, underlyingName;  // name in the system code page
    std::string contract, contractName;      // name in the system code page
    bool isRealTrade = false;
    int32_t type = 0, direction = 0, offset = 0;
    int32_t originVolume = 0, tradeVolume = 0;
    double originPrice = 0, tradePrice = 0, amount = 0;
    std::string memo;  // system code page
    int32_t accumulateQuantity = 0;
    double accumulateAmount = 0, accumulateCommission = 0, lastOpenTradePrice = 0;
    std::string orderRef, orderSysId, orderSysId2, orderStatus;
    int32_t errorId = 0;
    std::string errorMsg;
    int32_t createdDate = 0;
};
BatchOrderRowValues makeBatchOrderRowValues(const StrategyBatchOrder& batch);

// The values of a leg-order row.
struct LegOrderRowValues {
    int64_t id = 0;
    std::string userId, accountId;
    int64_t strategyId = 0, legId = 0, batchId = 0, autotradeId = 0, triggerLineId = 0;
    std::string underlying, underlyingName, contract, contractName;  // names in the system code page
    bool isRealTrade = false;
    int32_t type = 0, legStatus = 0, direction = 0, action = 0;
    double price = 0;
    int32_t timeCondition = 0, originVolume = 0, tradeVolume = 0;
    double tradePrice = 0;
    std::string memo;  // system code page
    int32_t accumulateQuantity = 0;
    double accumulateAmount = 0, accumulateCommission = 0, lastOpenTradePrice = 0;
    int32_t retryCount = 0;
    int32_t createdDate = 0;  // 0: stamped with the time of writing
    std::string orderRef, orderSysId;
};
LegOrderRowValues makeLegOrderRowValues(const StrategyBatchLegOrder& legOrder);

// The strategy values an order or trade row carries.
struct StrategyEventContext {
    std::string userId, accountId;
    int64_t strategyId = 0, legId = 0, triggerLineId = 0;
    bool hasTriggerLine = false;
    std::string memo;  // system code page
    int32_t eventTime = 0;
};
StrategyEventContext makeStrategyEventContext(const FutureStrategy* strategy, const FutureStrategyLeg* leg,
                                              const StrategyTriggerLine* triggerLine);

// Raised: rows changed.
int deleteStrategyLeg(ProgramDatabase& pdb, const char* userId, const char* accountId, int64_t legId);
int countStrategyOrders(ProgramDatabase& pdb, const FutureStrategy& strategy);
// Deletes the order history of every strategy of the account: its trades and orders, leg orders and
// batch orders (the strategies, legs and trigger lines stay). Raised: the rows deleted.
int deleteAccountStrategyOrderHistory(ProgramDatabase& pdb, const char* userId, const char* accountId);

// Logged: 0 done, -1 when the statement cannot be prepared or its step fails.
int replaceStrategyLeg(ProgramDatabase& pdb, const FutureStrategyLeg& leg);
int replaceStrategyLegBody(ProgramDatabase& pdb, const FutureStrategyLeg& leg);

// Logged: 1 (rows changed) when done, -1 when the batch is absent, the statement cannot be prepared
// or its step fails.
int insertStrategyBatchOrder(ProgramDatabase& pdb, const StrategyBatchOrder* batch);
int insertStrategyBatchOrderBody(ProgramDatabase& pdb, const BatchOrderRowValues& row);

// Logged: 0 done, -1 when the statement cannot be prepared or its step fails.
int insertStrategyBatchLegOrder(ProgramDatabase& pdb, const StrategyBatchLegOrder& legOrder);
int insertStrategyBatchLegOrderBody(ProgramDatabase& pdb, const LegOrderRowValues& row);

// The offline trade claim's update of a leg-order row: its traded lots, trade price and update
// time. Logged: 0 done, -1 when the statement cannot be prepared or its step fails.
int updateLegOrderClaimResult(ProgramDatabase& pdb, int64_t legOrderId, int32_t tradedLots, double tradePrice,
                              int64_t nowSeconds, const char* accountId = nullptr);

// Bodies of the strategy-order transaction. The CTP order row is keyed by the account, the trading
// day and the order reference together (references repeat every year); the trade row by the
// account, the trading day, the exchange and the trade id, so the two sides of one trade between
// two of the program's accounts are two rows and a trade reported twice is one.
// insertStrategyCtpOrder: -1 after a failed step, else 0; nothing without an order.
// insertTrade: -1 without a trade, when not prepared or after a failed step; 0 done.
int insertStrategyCtpOrder(ProgramDatabase& pdb, const QKOrderData* order, const StrategyEventContext& context);
int insertTrade(ProgramDatabase& pdb, const QKTradeData* trade, const StrategyEventContext& context);

// The row keys.
int64_t strategyOrderRowKey(const char* accountId, const char* tradingDay, const char* orderRef);
int64_t strategyTradeRowKey(const char* accountId, const char* tradingDay, const char* exchangeId,
                            const char* tradeId);

#pragma once
// The order or trade event of a strategy (write request 300): what the worker posts when an order
// report or a trade of a strategy arrives. The request carries a snapshot of every row it writes,
// taken by the builder on the worker's thread.

#include "shared/records/qk_trade_records.h"
#include "db/db_write_record.h"
#include "db/strategy_order_data.h"
#include "core/strategy_trigger_line.h"
#include "shared/strategy_model/future_strategy.h"

#include <memory>

struct DbOrderEventSnapshot {
    std::unique_ptr<FutureStrategy> strategy;  // with its legs; only for a trade event
    StrategyEventContext context;
    bool hasLine = false;
    StrategyTriggerLine line;
    bool hasOrder = false;
    QKOrderData order{};
    bool hasTrade = false;
    QKTradeData trade{};
    bool hasLegOrder = false;
    LegOrderRowValues legOrder;
    bool hasBatch = false;
    BatchOrderRowValues batch;
};

// Builds request 300. Any object may be null; `order` and `trade` are copied when given.
DbWriteRequest makeStrategyOrderEvent(const DbWorkerPools* pools, const FutureStrategy* strategy,
                                      const FutureStrategyLeg* leg, const StrategyTriggerLine* triggerLine,
                                      const StrategyBatchOrder* batchOrder, const StrategyBatchLegOrder* legOrder,
                                      const QKOrderData* order, const QKTradeData* trade);

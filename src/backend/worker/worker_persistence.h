#pragma once
// The worker's persistence requests. Each builds a typed request that carries a copy of the columns
// it writes (the writer's thread never reads a live pool object) and the generation stamps of the
// pooled objects it names, posts it to the back end's database writer and, when the writer does not
// take it, runs the same data-access operation at once on the calling thread, so no change is lost.
// The enqueue operations answer whether the writer took the request; the post operations answer
// nothing. Without a worker (or the named object) nothing happens.
//
// Run-loop thread of the worker.

#include <cstdint>

class CTPAccountWorker;
struct FutureStrategy;
struct FutureStrategyLeg;
struct StrategyTriggerLine;
struct StrategyBatchOrder;
struct StrategyBatchLegOrder;
struct QKOrderData;
struct QKTradeData;

// Types 100 to 114 and 130. A closed (3) or force-closed (4) strategy is noted in the total log
// ("[ST-TERMINAL-DB]"), a strategy outside the pool in the operation log ("[ST-GEN-ZERO]").
bool enqueueStrategyWrite(CTPAccountWorker* worker, const FutureStrategy* strategy, uint16_t type);
// Type 140: one leg of a pooled strategy.
bool enqueueStrategyLegWrite(CTPAccountWorker* worker, const FutureStrategy* owner, const FutureStrategyLeg* leg);
// Types 200 to 204 and 210 to 212.
bool enqueueTriggerLineWrite(CTPAccountWorker* worker, const StrategyTriggerLine* line, uint16_t type);
void postStrategyTriggerLinesDelete(CTPAccountWorker* worker, const char* userId, const char* accountId,
                                    int64_t strategyId);                                          // 213
void postStrategyForceCloseById(CTPAccountWorker* worker, const char* userId, const char* accountId,
                                int64_t strategyId);                                              // 120
void postStrategyTrailStopPrice(CTPAccountWorker* worker, const FutureStrategy* strategy, int32_t trailStopTick,
                                double initStop, double trailStop, double highest, double lowest);  // 106
void postStrategyDelete(CTPAccountWorker* worker, const char* userId, const char* accountId,
                        int64_t strategyId);                                                      // 121
void postStrategyLegDelete(CTPAccountWorker* worker, const FutureStrategyLeg* leg);               // 141
void postMultilegContractClassUpdate(CTPAccountWorker* worker, const FutureStrategy* strategy,
                                     int32_t contractClass);                                      // 110
// Type 300: the report write in one transaction (strategy with its legs when a trade is carried, the
// trigger line, the order and trade rows, the leg-order and batch rows).
void postReportWrite(CTPAccountWorker* worker, const FutureStrategy* strategy, const FutureStrategyLeg* leg,
                     const StrategyTriggerLine* line, const StrategyBatchOrder* batch,
                     const StrategyBatchLegOrder* legOrder, const QKOrderData* order, const QKTradeData* trade);

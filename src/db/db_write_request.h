#pragma once
// Running, posting and building the typed write requests of the account workers (the record itself
// is db/db_write_record.h). Requests run on the engine writer's thread (db/async_db_writer.h), or on
// the poster's own thread when the writer refuses them.

#include "db/db_write_record.h"


#include <cstdint>

class ProgramDatabase;
namespace tillerbay { class ZRAutoTrade; }
struct MarginRateRow;

// Runs one request on the calling thread and frees its payload. A data-access operation that throws
// lets the exception through (the payload is freed all the same). Installed as the ring handler of
// the engine writer and called directly by a poster whose post was refused.
DbWriteOutcome executeDbWriteRequest(DbWriteRequest& request);
// The same on a given database (the process-wide one above).
DbWriteOutcome executeDbWriteRequest(ProgramDatabase& pdb, DbWriteRequest& request);

// Installs executeDbWriteRequest (on the process-wide database) as the ring handler of
// g_async_db_writer, with that database as the one its passes write in transactions of many; the
// back end's start-up calls it once the database is open. Ring posts are
// refused until then. Starts the program database's checkpointer with the writer (stopBackendDbWriter
// stops it). Nothing when there is no engine writer.
void installEngineWriteHandler();

// Posts the request; when the writer refuses it, runs it at once on this thread (counting an
// expired check on the engine writer). Returns true when the writer took it.
bool postOrExecuteDbWrite(DbWriteRequest& request);

// ---- Builders: each fills the codes' fields and takes the snapshot the code needs. ----------------

// Codes 100 to 114 and 130: the strategy (snapshot copy) with its generation.
DbWriteRequest makeStrategyWrite(uint16_t code, const FutureStrategy& strategy, const DbWorkerPools* pools);
// Code 106: trail-stop tick and the four prices.
DbWriteRequest makeStrategyTrailStopPriceWrite(const FutureStrategy& strategy, const DbWorkerPools* pools,
                                               int32_t trailStopTick, double initStopPrice,
                                               double trailStopPrice, double highest, double lowest);
// Code 110: the multi-leg contract class.
DbWriteRequest makeStrategyMultilegClassWrite(const FutureStrategy& strategy, const DbWorkerPools* pools,
                                              int32_t contractClass);
// Codes 120 (idText = strategy id), 121, 122, 141, 213: ids only.
DbWriteRequest makeKeyedWrite(uint16_t code, const char* userId, const char* accountId, int64_t id);
// Code 140: one leg of a pooled strategy (snapshot copy), checked against the strategy's slot.
DbWriteRequest makeLegWrite(const FutureStrategy& owner, const FutureStrategyLeg& leg, const DbWorkerPools* pools);
// Codes 200 to 212: the trigger line (snapshot copy).
DbWriteRequest makeTriggerLineWrite(uint16_t code, const StrategyTriggerLine& line, const DbWorkerPools* pools);
// Codes 610 and 611: a combination record of a pooled strategy (snapshot copy).
DbWriteRequest makeCombWrite(uint16_t code, const FutureStrategy& owner, const StrategyCombRecord& comb,
                             const DbWorkerPools* pools);
// Code 612.
DbWriteRequest makeCombDelete(const char* userId, const char* accountId, const char* strategyId,
                              const char* combId);
// Codes 400, 401 (a snapshot copy of the auto-trade) and 402 (takes ownership of a new object).
DbWriteRequest makeAutoTradeWrite(uint16_t code, const tillerbay::ZRAutoTrade& autoTrade);
DbWriteRequest makeAutoTradeAdd(tillerbay::ZRAutoTrade* newAutoTrade);
// Codes 410 to 415: ids, the integer arguments (intArgs 1 to 3) and code 413's text. A text longer
// than 255 characters gives a request of type 0, which is never posted.
DbWriteRequest makeAutoTradeKeyedWrite(uint16_t code, const char* userId, const char* accountId, int64_t id,
                                       int32_t arg1 = 0, int32_t arg2 = 0, int32_t arg3 = 0,
                                       const char* text = nullptr);
// Code 413 as a poster sends it: a text that does not fit the request is refused as a full ring
// is, and written at once with the whole text. True when the writer took the request.
bool postAutotradeDefaultStrategySetting(const char* userId, const char* accountId, int64_t id, const char* text);
// Code 560: a copy of one contract's margin rates (values only; the writer binds them into its fixed
// statement).
DbWriteRequest makeMarginRateWrite(const MarginRateRow& row);
// Code 620: a snapshot copy of the multi-leg contract.
DbWriteRequest makeMultilegContractWrite(const MultilegContract& contract);
// Code 630: a copy of the combination action.
DbWriteRequest makeCombActionWrite(const QKCombAction& action, const char* userId, const char* accountId,
                                   const char* strategyId);

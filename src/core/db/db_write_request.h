#pragma once
// Typed write requests of the account workers.
//
// A worker never writes the program database on its own thread: each change becomes one
// DbWriteRequest, posted into the engine writer's ring (core/db/async_db_writer.h) and executed there
// by executeDbWriteRequest. The record is fixed-size and copied by value into the ring.
//
// Requests carry copies. The object pointers (strategy, triggerLine, ...) name the live pool objects
// only as identities: the writer uses them, with the generations stamped at posting, to coalesce
// requests for one object and to drop requests whose pool slot was freed or reused since. The values
// written come from the snapshot the poster took on its own thread (the owned `payload`), so the
// writer never reads an object that the worker may be changing. Build requests with the make*
// helpers below, which take the snapshot.
//
// Ownership: the payload belongs to the request. A request accepted by the ring is owned by the
// writer, which frees the payload after running it (or after dropping it as redundant or expired).
// A refused request stays with the poster, which runs it at once (postOrExecuteDbWrite does both).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct FutureStrategy;
struct FutureStrategyLeg;
struct StrategyTriggerLine;
struct StrategyBatchOrder;
struct StrategyBatchLegOrder;
struct StrategyCombRecord;
struct MultilegContract;
struct QKCombAction;
class ProgramDatabase;
namespace tillerbay { class ZRAutoTrade; }

// Request codes.
enum DbWriteCode : uint16_t {
    kDbStrategyStatus = 100,
    kDbStrategyStatusAndCloseTime = 101,
    kDbStrategyStatusDirection = 102,
    kDbStrategyName = 103,
    kDbStrategyActionLink = 104,
    kDbStrategyTrailStopSettings = 105,
    kDbStrategyTrailStopPrice = 106,
    kDbStrategySettingConfig = 107,
    kDbStrategyMultileg = 108,
    kDbStrategyCombInfo = 109,
    kDbStrategyMultilegClass = 110,
    kDbStrategyActualPrice = 111,
    kDbStrategyXY = 112,
    kDbStrategyTradeLock = 113,
    kDbStrategyFollowGroup = 114,
    kDbStrategyForceClose = 120,
    kDbStrategyMarkDeleted = 121,
    kDbStrategyDeleteHistory = 122,
    kDbStrategyInsert = 130,
    kDbStrategyLegReplace = 140,
    kDbStrategyLegDelete = 141,
    kDbTriggerLineUpdate = 200,
    kDbTriggerLineStatus = 201,
    kDbTriggerLinePoints = 202,
    kDbTriggerLineAction = 203,
    kDbTriggerLineTriggeredTime = 204,
    kDbTriggerLineInsert = 210,
    kDbTriggerLineDelete = 211,
    kDbTriggerLineMarkDeleted = 212,
    kDbStrategyTriggerLinesDelete = 213,
    kDbStrategyOrderEvent = 300,
    kDbAutoTradeResult = 400,
    kDbAutoTradeSettings = 401,
    kDbAutoTradeAdd = 402,
    kDbAutoTradeStatus = 410,
    kDbAutoTradeSetStatus = 411,
    kDbAutoTradeDebugFlag = 412,
    kDbAutoTradeDefaultSetting = 413,
    kDbAutoTradeDeleteWithStrategies = 414,
    kDbAutoTradeDeleteRow = 415,
    kDbDeferredStatement = 550,
    kDbStrategyCombInsert = 610,
    kDbStrategyCombUpdate = 611,
    kDbStrategyCombDelete = 612,
    kDbMultilegContractStore = 620,
    kDbCombActionSave = 630,
};

// What a worker exposes of its object pools so that the writer can tell whether a slot still holds
// the object a request was posted for. The worker owns the arrays; the writer only reads the free
// flags and generations (atomically, without a lock).
struct DbPoolView {
    const void* slots = nullptr;  // start of the slot array
    std::size_t slotSize = 0;     // bytes per slot
    int32_t slotCount = 0;
    const std::atomic<uint8_t>* freeFlags = nullptr;   // 1 while a slot is free
    const std::atomic<int32_t>* generations = nullptr;

    // Index of the slot `object` lies in, or -1 when it lies outside the array.
    int32_t slotOf(const void* object) const noexcept;
};

struct DbWorkerPools {
    DbPoolView strategies;    // FutureStrategy slots
    DbPoolView triggerLines;  // StrategyTriggerLine slots
    DbPoolView batchOrders;   // StrategyBatchOrder slots
    DbPoolView legOrders;     // StrategyBatchLegOrder slots
};

// The generation a poster stamps for `object`: -1 when its slot is marked free, the slot's generation
// when it lies in the pool, 0 when it is not a pool object (0 tells the writer not to check).
int32_t stampGeneration(const DbWorkerPools* pools, const DbPoolView DbWorkerPools::*pool,
                        const void* object) noexcept;

using DbPayloadDeleter = void (*)(void*);

struct DbWriteRequest {
    uint16_t type = 0;
    const FutureStrategy* strategy = nullptr;
    const StrategyTriggerLine* triggerLine = nullptr;
    const StrategyBatchOrder* batchOrder = nullptr;
    const StrategyBatchLegOrder* batchLegOrder = nullptr;
    const FutureStrategyLeg* leg = nullptr;
    const StrategyCombRecord* comb = nullptr;
    int32_t strategyGeneration = 0;
    int32_t triggerLineGeneration = 0;
    int32_t batchOrderGeneration = 0;
    int32_t batchLegOrderGeneration = 0;
    void* payload = nullptr;  // owned; freed with payloadDeleter
    DbPayloadDeleter payloadDeleter = nullptr;
    const DbWorkerPools* worker = nullptr;  // the posting worker's pools
    char userId[33] = {};
    char accountId[33] = {};
    int64_t id = 0;
    char idText[33] = {};
    int32_t intArg = 0;
    double doubleArgs[4] = {};
    int32_t intArgs[4] = {};
    char text[256] = {};
    bool hasOrder = false;
    bool hasTrade = false;

    // Frees the payload (when any) and clears it.
    void releasePayload() noexcept;
};
static_assert(std::is_trivially_copyable_v<DbWriteRequest>);

// The deferred statement of code 550: one fixed SQL text with "?" parameters and its values in order.
// Values never enter the SQL text.
struct DbBoundValue {
    enum class Kind : uint8_t { Null, Int64, Real, Text };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;  // UTF-8

    static DbBoundValue null() { return {}; }
    static DbBoundValue of(int64_t v) { DbBoundValue b; b.kind = Kind::Int64; b.integer = v; return b; }
    static DbBoundValue of(double v) { DbBoundValue b; b.kind = Kind::Real; b.real = v; return b; }
    static DbBoundValue of(std::string v) { DbBoundValue b; b.kind = Kind::Text; b.text = std::move(v); return b; }
};

struct DbDeferredStatement {
    std::string sql;
    std::vector<DbBoundValue> values;
};

// Outcome of one executed request, for the writer's counters.
enum class DbWriteOutcome { Done, Expired, Ignored };

// Runs one request on the calling thread and frees its payload. A data-access operation that throws
// lets the exception through (the payload is freed all the same). Installed as the ring handler of
// the engine writer and called directly by a poster whose post was refused.
DbWriteOutcome executeDbWriteRequest(DbWriteRequest& request);
// The same on a given database (the process-wide one above).
DbWriteOutcome executeDbWriteRequest(ProgramDatabase& pdb, DbWriteRequest& request);

// Installs executeDbWriteRequest (on the process-wide database) as the ring handler of
// g_async_db_writer; the back end's start-up calls it once the database is open. Ring posts are
// refused until then. Nothing when there is no engine writer.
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
// Code 550 (takes ownership of the statement).
DbWriteRequest makeDeferredStatementWrite(DbDeferredStatement* statement);
// Code 620: a snapshot copy of the multi-leg contract.
DbWriteRequest makeMultilegContractWrite(const MultilegContract& contract);
// Code 630: a copy of the combination action.
DbWriteRequest makeCombActionWrite(const QKCombAction& action, const char* userId, const char* accountId,
                                   const char* strategyId);

#pragma once
// The typed write request of the account workers: the fixed-size record, its codes and the pool
// views that date it. Running, posting and building requests is db/db_write_request.h.
//
// A worker never writes the program database on its own thread: each change becomes one
// DbWriteRequest, posted into the engine writer's ring (db/async_db_writer.h) and executed there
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
    kDbMarginRateSave = 560,
    kDbStrategyCombInsert = 610,
    kDbStrategyCombUpdate = 611,
    kDbStrategyCombDelete = 612,
    kDbMultilegContractStore = 620,
    kDbCombActionSave = 630,
};

// True for the codes whose request is one UPDATE of one row and nothing after it that can fail (the
// strategies' status snapshots). SQLite undoes a failed statement on its own, so inside the engine
// writer's transaction such a request needs no savepoint of its own to leave nothing behind.
inline bool isSingleStatementWrite(uint16_t code) noexcept {
    return code == kDbStrategyStatus || code == kDbStrategyStatusAndCloseTime || code == kDbStrategyStatusDirection;
}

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
    // Where the writer reports the request's fate once it is final (may be null): committed only
    // after the transaction that wrote it has committed (a request made redundant by a later one
    // takes that one's fate).
    std::atomic<uint8_t>* ack = nullptr;

    // Frees the payload (when any) and clears it.
    void releasePayload() noexcept;
};
static_assert(std::is_trivially_copyable_v<DbWriteRequest>);

// The fates an acknowledgement reports.
enum DbWriteAck : uint8_t {
    kDbAckPending = 0,
    kDbAckCommitted = 1,   // written, and its transaction committed
    kDbAckFailed = 2,      // its row (or its transaction) failed and was rolled back; reported
    kDbAckNotWritten = 3,  // nothing to write: expired, ignored or without a handler
};

// Outcome of one executed request, for the writer's counters.
enum class DbWriteOutcome { Done, Expired, Ignored };

/*
 * Turns a change made by a worker into a self-contained request and, later, into database writes.
 * The make* builders run on the poster's thread, where they copy the values and stamp the pool
 * generations. postOrExecuteDbWrite then offers the request to the writer's ring and runs it on
 * the spot when it is refused. Either way executeDbWriteRequest picks the handler by code, drops
 * requests whose pooled object is gone, and writes from the snapshot, not from the live object.
 * Running a request also frees its payload, so each one is run once.
 */
#include "db/db_write_request.h"
#include "db/rate_and_maker_data.h"

#include "db/account_group_data.h"
#include "db/async_db_writer.h"
#include "db/autotrade_data.h"
#include "db/data_access_util.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "shared/records/qk_trade_records.h"
#include "db/stock_option_comb_data.h"
#include "db/strategy_data.h"
#include "db/strategy_order_data.h"
#include "db/strategy_order_event.h"
#include "db/trigger_line_data.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The status codes write three fields of the row: their snapshot is those fields, not the strategy.
bool isStatusCode(uint16_t code) noexcept {
    // Builder and executor both ask this function, so they agree on which requests travel without
    // a payload. A code added here also needs its own branch in executeStrategyCode, where the
    // last else takes whatever is not one of the first two.
    return code == kDbStrategyStatus || code == kDbStrategyStatusAndCloseTime || code == kDbStrategyStatusDirection;
}

// The payload is stored as void*, so the instance of this template is what remembers the type to
// delete. A plain function pointer also keeps the record trivially copyable, which the ring needs.
template <class T>
void deleteAs(void* p) {
    delete static_cast<T*>(p);
}

// Takes ownership of an object made with new. A payload already in the request would not be freed,
// so attach once per request.
template <class T>
void attach(DbWriteRequest& r, T* object) {
    r.payload = object;
    r.payloadDeleter = &deleteAs<T>;
}

// The cast is unchecked: T must be the type the builder attached for that request code. Gives null
// when the request has no payload.
template <class T>
T* payloadAs(const DbWriteRequest& r) {
    return static_cast<T*>(r.payload);
}

// Frees the request's payload on every way out of the executor.
struct PayloadGuard {
    // A reference, so the caller's own record has its payload pointer cleared too.
    DbWriteRequest& request;
    ~PayloadGuard() { request.releasePayload(); }
};

enum class Check { Pass, Expired };

// The check of a pooled object named by pointer. A null worker, or a generation of -1, expires it;
// generation 0 passes unchecked; otherwise the object's slot must hold that generation.
Check checkPooled(const DbWorkerPools* worker, const DbPoolView DbWorkerPools::*pool, const void* object,
                  int32_t generation) {
    if (worker == nullptr || generation == -1) return Check::Expired;
    if (generation == 0) return Check::Pass;
    const DbPoolView& view = worker->*pool;
    const int32_t slot = view.slotOf(object);
    if (slot < 0 || view.generations == nullptr) return Check::Expired;
    // Stamped with 7 and the slot now at 8: the slot has moved on and the request expires. The
    // free flag is not looked at here, so a freed slot whose generation is unchanged still passes.
    return view.generations[slot].load(std::memory_order_acquire) == generation ? Check::Pass : Check::Expired;
}

// A leg or combination record inside a pooled strategy: its slot must also not be marked free.
Check checkContained(const DbWorkerPools* worker, const void* object, int32_t generation) {
    if (worker == nullptr || generation == -1) return Check::Expired;
    if (generation == 0) return Check::Pass;
    const DbPoolView& view = worker->strategies;
    // The leg or combination lies within the strategy's slot, so its own address leads to the
    // owner's slot and generation.
    const int32_t slot = view.slotOf(object);
    if (slot < 0 || view.generations == nullptr) return Check::Expired;
    if (view.freeFlags != nullptr && view.freeFlags[slot].load(std::memory_order_acquire) != 0) return Check::Expired;
    return view.generations[slot].load(std::memory_order_acquire) == generation ? Check::Pass : Check::Expired;
}

// The order-event check: null pointers pass; a non-null one must pass its own check.
Check checkOptional(const DbWorkerPools* worker, const DbPoolView DbWorkerPools::*pool, const void* object,
                    int32_t generation) {
    // A null pointer means the event does not concern that kind of object, which is no reason to
    // drop the rest.
    if (object == nullptr) return Check::Pass;
    if (generation == -1) return Check::Expired;
    if (generation == 0) return Check::Pass;
    return checkPooled(worker, pool, object, generation);
}


// Expects the data-access lock to be held by the caller. The parts run in a fixed order, and each
// one is skipped when the snapshot does not carry it.
void runOrderEventBodies(ProgramDatabase& pdb, const DbWriteRequest& r, const DbOrderEventSnapshot& e) {
    if (r.hasTrade && e.strategy) {
        updateStrategyActualPriceBody(pdb, *e.strategy);
        // Keeps a leg_count beyond the array from reading past its end; a zero or negative count
        // writes no legs.
        const int legs = std::min(e.strategy->leg_count, kStrategyMaxLegs);
        for (int i = 0; i < legs; ++i) replaceStrategyLegBody(pdb, e.strategy->legs[i]);
    }
    if (e.hasLine) updateTriggerLineBody(pdb, e.line);
    // The request's flag and the snapshot's flag must both be set; makeStrategyOrderEvent derives
    // them from the same pointer.
    if (r.hasOrder && e.hasOrder) insertStrategyCtpOrder(pdb, &e.order, e.context);
    if (r.hasTrade && e.hasTrade) insertTrade(pdb, &e.trade, e.context);
    if (e.hasLegOrder) insertStrategyBatchLegOrderBody(pdb, e.legOrder);
    if (e.hasBatch) insertStrategyBatchOrderBody(pdb, e.batch);
}

void runOrderEvent(ProgramDatabase& pdb, const DbWriteRequest& r, const DbOrderEventSnapshot& e) {
    // Held from BEGIN to COMMIT, so no other holder of this lock can slip its writes into the
    // event's transaction on the shared connection.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // Inside the engine writer's pass the pass's transaction, with this request's savepoint, is the
    // event's: a failure rolls back the savepoint.
    if (pdb.dataAccessLock.heldByCurrentPass()) {
        runOrderEventBodies(pdb, r, e);
        return;
    }
    try {
        // When this fails the writes still run, only without a transaction of their own to group
        // them.
        pdb.db.execDML("BEGIN TRANSACTION;");
    } catch (const CppSQLite3Exception&) {
        // each write below reports its own failure
    }
    try {
        runOrderEventBodies(pdb, r, e);
    } catch (...) {
        // The bodies report their own failures; anything that still escapes must not leave the
        // connection inside an open transaction.
        try { pdb.db.execDML("ROLLBACK;"); } catch (const CppSQLite3Exception&) {}
        // Rethrown after the rollback, so the caller still learns that the event failed.
        throw;
    }
    try {
        // Reached whenever nothing was thrown. A write that only reported its failure does not
        // stop the commit, so the event's other rows are kept.
        pdb.db.execDML("COMMIT;");
    } catch (const CppSQLite3Exception&) {
        // the bodies logged their own failures; a failed commit leaves nothing open
        try { pdb.db.execDML("ROLLBACK;"); } catch (const CppSQLite3Exception&) {}
    }
}

}  // namespace

namespace {

DbWriteOutcome executeStrategyCode(ProgramDatabase& pdb, DbWriteRequest& r) {
    // The pointer serves only as an identity for the pool check; the values written below come
    // from the request or its payload.
    if (r.strategy == nullptr) return DbWriteOutcome::Ignored;
    if (checkPooled(r.worker, &DbWorkerPools::strategies, r.strategy, r.strategyGeneration) == Check::Expired) {
        return DbWriteOutcome::Expired;
    }
    // The form makeStrategyWrite builds for status codes: the fields lie in the request itself,
    // with intArgs holding status, direction and final close time in that order.
    if (isStatusCode(r.type) && r.payload == nullptr) {
        StrategyStatusFields f;
        // Copies as many bytes as the destination holds, so that array must not be larger than the
        // request's 33-byte one. The same goes for the account.
        std::memcpy(f.user_id, r.userId, sizeof f.user_id);
        std::memcpy(f.account_id, r.accountId, sizeof f.account_id);
        f.id = r.id;
        f.status = r.intArgs[0];
        f.direction = r.intArgs[1];
        f.final_close_time = r.intArgs[2];
        if (r.type == kDbStrategyStatus) updateStrategyStatus(pdb, f);
        else if (r.type == kDbStrategyStatusAndCloseTime) setStrategyStatusAndCloseTime(pdb, f);
        else updateStrategyStatusDirection(pdb, f);
        return DbWriteOutcome::Done;
    }
    // Status codes get this far only with a strategy attached as payload, and the first three
    // cases below serve them.
    const FutureStrategy* s = payloadAs<FutureStrategy>(r);
    if (s == nullptr) return DbWriteOutcome::Ignored;
    switch (r.type) {
    case kDbStrategyStatus: updateStrategyStatus(pdb, *s); break;
    case kDbStrategyStatusAndCloseTime: setStrategyStatusAndCloseTime(pdb, *s); break;
    case kDbStrategyStatusDirection: updateStrategyStatusDirection(pdb, *s); break;
    case kDbStrategyName: updateStrategyName(pdb, *s); break;
    case kDbStrategyActionLink: updateStrategyActionLink(pdb, *s); break;
    case kDbStrategyTrailStopSettings: updateStrategyTrailStopSettings(pdb, *s); break;
    case kDbStrategyTrailStopPrice:
        // The new stop values come from the request's arguments, in the order
        // makeStrategyTrailStopPriceWrite stored them, and not from the snapshot.
        updateStrategyTrailStopPrice(pdb, *s, r.intArg, r.doubleArgs[0], r.doubleArgs[1], r.doubleArgs[2],
                                     r.doubleArgs[3]);
        break;
    case kDbStrategySettingConfig: updateStrategySettingConfig(pdb, *s, s->setting_config); break;
    case kDbStrategyMultileg: updateStrategyMultileg(pdb, *s); break;
    case kDbStrategyCombInfo: updateStrategyCombInfo(pdb, *s); break;
    case kDbStrategyMultilegClass: updateStrategyMultilegClass(pdb, *s, r.intArgs[0]); break;
    case kDbStrategyActualPrice: {
        // The functions ending in Body are run with the lock already held, so it is taken here;
        // the other cases call their functions without it.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        updateStrategyActualPriceBody(pdb, *s);
        break;
    }
    case kDbStrategyXY: updateStrategyXY(pdb, *s, s->x, s->y); break;
    case kDbStrategyTradeLock: updateStrategyTradeLock(pdb, *s); break;
    case kDbStrategyFollowGroup: updateStrategyFollowGroup(pdb, s->id, s->follow_group_id, s->account_id); break;
    case kDbStrategyInsert: insertStrategy(pdb, *s); break;
    // The dispatcher sends 100 to 114 and 130, which are all handled above. A code added there but
    // not here ends up ignored.
    default: return DbWriteOutcome::Ignored;
    }
    return DbWriteOutcome::Done;
}

DbWriteOutcome executeTriggerLineCode(ProgramDatabase& pdb, DbWriteRequest& r) {
    if (r.triggerLine == nullptr) return DbWriteOutcome::Ignored;
    // Tells apart a line that is gone (Expired) from a request that names none or has no snapshot
    // (Ignored); postOrExecuteDbWrite counts only the former.
    if (checkPooled(r.worker, &DbWorkerPools::triggerLines, r.triggerLine, r.triggerLineGeneration) ==
        Check::Expired) {
        return DbWriteOutcome::Expired;
    }
    // From here on the live line is not touched; the copy taken at posting supplies both the keys
    // and the new values.
    const StrategyTriggerLine* l = payloadAs<StrategyTriggerLine>(r);
    if (l == nullptr) return DbWriteOutcome::Ignored;
    switch (r.type) {
    case kDbTriggerLineUpdate: {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        updateTriggerLineBody(pdb, *l);
        break;
    }
    case kDbTriggerLineStatus: updateTriggerLineStatus(pdb, *l); break;
    // The points are passed from the snapshot, so they are those the line had when the request was
    // built.
    case kDbTriggerLinePoints: updateTriggerLinePoints(pdb, *l, l->x1, l->y1, l->x2, l->y2); break;
    case kDbTriggerLineAction: updateTriggerLineAction(pdb, *l); break;
    case kDbTriggerLineTriggeredTime: updateTriggerLineTrigeredTime(pdb, *l); break;
    case kDbTriggerLineInsert: insertTriggerLine(pdb, *l); break;
    case kDbTriggerLineDelete: deleteTriggerLine(pdb, *l); break;
    case kDbTriggerLineMarkDeleted: markTriggerLineDeleted(pdb, *l); break;
    default: return DbWriteOutcome::Ignored;
    }
    return DbWriteOutcome::Done;
}

}  // namespace

DbWriteOutcome executeDbWriteRequest(ProgramDatabase& pdb, DbWriteRequest& r) {
    // Set up before the switch so that expired and ignored requests free their payload as well.
    PayloadGuard guard{r};
    switch (r.type) {
    // These numbers must follow DbWriteCode: a strategy code missing from the list falls to the
    // default and is ignored.
    case 100: case 101: case 102: case 103: case 104: case 105: case 106: case 107: case 108: case 109:
    case 110: case 111: case 112: case 113: case 114: case 130:
        return executeStrategyCode(pdb, r);
    // Requests like this one name their row by keys alone. No pooled object is involved, so there
    // is no generation check and they cannot expire.
    case kDbStrategyForceClose: forceCloseStrategyById(pdb, r.userId, r.accountId, r.idText); break;
    case kDbStrategyMarkDeleted: markStrategyDeleted(pdb, r.userId, r.accountId, r.id); break;
    case kDbStrategyDeleteHistory: deleteStrategyHistory(pdb, r.userId, r.accountId, r.id); break;
    case kDbStrategyLegReplace: {
        if (r.leg == nullptr) return DbWriteOutcome::Ignored;
        // The leg has no generation of its own; the stamp is that of the strategy that contains
        // it.
        if (checkContained(r.worker, r.leg, r.strategyGeneration) == Check::Expired) return DbWriteOutcome::Expired;
        const FutureStrategyLeg* leg = payloadAs<FutureStrategyLeg>(r);
        if (leg == nullptr) return DbWriteOutcome::Ignored;
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        replaceStrategyLegBody(pdb, *leg);
        break;
    }
    case kDbStrategyLegDelete: deleteStrategyLeg(pdb, r.userId, r.accountId, r.id); break;
    case 200: case 201: case 202: case 203: case 204: case 210: case 211: case 212:
        return executeTriggerLineCode(pdb, r);
    case kDbStrategyTriggerLinesDelete: deleteStrategyTriggerLines(pdb, r.userId, r.accountId, r.id); break;
    case kDbStrategyOrderEvent: {
        // Without pools none of the objects could be checked, so the whole event is passed over.
        if (r.worker == nullptr) return DbWriteOutcome::Ignored;
        // One object that fails its check drops the entire event, so it is never written in part
        // for that reason. The leg is checked against the strategy's generation; when no strategy
        // was given that is 0 and the leg passes.
        if (checkOptional(r.worker, &DbWorkerPools::strategies, r.strategy, r.strategyGeneration) == Check::Expired ||
            (r.leg != nullptr && checkContained(r.worker, r.leg, r.strategyGeneration) == Check::Expired) ||
            checkOptional(r.worker, &DbWorkerPools::triggerLines, r.triggerLine, r.triggerLineGeneration) ==
                Check::Expired ||
            checkOptional(r.worker, &DbWorkerPools::batchOrders, r.batchOrder, r.batchOrderGeneration) ==
                Check::Expired ||
            checkOptional(r.worker, &DbWorkerPools::legOrders, r.batchLegOrder, r.batchLegOrderGeneration) ==
                Check::Expired) {
            return DbWriteOutcome::Expired;
        }
        const DbOrderEventSnapshot* e = payloadAs<DbOrderEventSnapshot>(r);
        if (e == nullptr) return DbWriteOutcome::Ignored;
        runOrderEvent(pdb, r, *e);
        break;
    }
    // DbWorkerPools has no pool for auto trades, so these requests are never checked for expiry
    // and depend on the payload alone.
    case kDbAutoTradeResult: {
        const auto* a = payloadAs<tillerbay::ZRAutoTrade>(r);
        if (a == nullptr) return DbWriteOutcome::Ignored;
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        updateAutoTradeResultBody(pdb, *a);
        break;
    }
    case kDbAutoTradeSettings: {
        const auto* a = payloadAs<tillerbay::ZRAutoTrade>(r);
        if (a == nullptr) return DbWriteOutcome::Ignored;
        updateAutotradeSettings(pdb, *a);
        break;
    }
    case kDbAutoTradeAdd: {
        auto* a = payloadAs<tillerbay::ZRAutoTrade>(r);
        if (a == nullptr) return DbWriteOutcome::Ignored;
        addAutotrade(pdb, *a);
        break;
    }
    case kDbAutoTradeStatus:
        // Arguments start at intArgs[1], as makeAutoTradeKeyedWrite fills them; index 0 is not
        // used by these codes.
        updateAutotradeStatus(pdb, r.userId, r.accountId, r.id, r.intArgs[1], r.intArgs[2], r.intArgs[3]);
        break;
    case kDbAutoTradeSetStatus: setAutotradeStatus(pdb, r.userId, r.accountId, r.id, r.intArgs[1]); break;
    case kDbAutoTradeDebugFlag: updateAutotradeDebugFlag(pdb, r.userId, r.accountId, r.id, r.intArgs[1]); break;
    case kDbAutoTradeDefaultSetting:
        updateAutotradeDefaultStrategySetting(pdb, r.userId, r.accountId, r.id, r.text);
        break;
    case kDbAutoTradeDeleteWithStrategies: deleteAutotradeWithStrategies(pdb, r.userId, r.accountId, r.id); break;
    case kDbAutoTradeDeleteRow: deleteAutotradeRow(pdb, r.userId, r.accountId, r.id); break;
    case kDbMarginRateSave: {
        const auto* row = payloadAs<MarginRateRow>(r);
        if (row == nullptr) return DbWriteOutcome::Ignored;
        writeMarginRate(pdb, *row);
        break;
    }
    case kDbStrategyCombInsert:
    // Insert and update need the same checks and the same snapshot, and differ only in the final
    // call.
    case kDbStrategyCombUpdate: {
        if (r.comb == nullptr) return DbWriteOutcome::Ignored;
        if (checkContained(r.worker, r.comb, r.strategyGeneration) == Check::Expired) return DbWriteOutcome::Expired;
        const auto* comb = payloadAs<StrategyCombRecord>(r);
        if (comb == nullptr) return DbWriteOutcome::Ignored;
        if (r.type == kDbStrategyCombInsert) insertStrategyComb(pdb, *comb); else updateStrategyComb(pdb, *comb);
        break;
    }
    // Here idText carries the strategy's id and text the combination's, as makeCombDelete sets
    // them.
    case kDbStrategyCombDelete: deleteStrategyComb(pdb, r.userId, r.accountId, r.idText, r.text); break;
    case kDbMultilegContractStore: {
        const auto* c = payloadAs<MultilegContract>(r);
        if (c == nullptr) return DbWriteOutcome::Ignored;
        storeMultilegContract(pdb, *c);
        break;
    }
    case kDbCombActionSave:
        saveCombAction(pdb, payloadAs<QKCombAction>(r), r.userId, r.accountId, r.idText);
        break;
    default:
        // Also the end of a request whose type is 0, the mark of one that could not be built.
        return DbWriteOutcome::Ignored;
    }
    return DbWriteOutcome::Done;
}

DbWriteOutcome executeDbWriteRequest(DbWriteRequest& request) {
    return executeDbWriteRequest(programDatabase(), request);
}

void installEngineWriteHandler() {
    // Does nothing when no writer exists; the checkpointer is then not started here either.
    if (AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire)) {
        writer->setRingDatabase(&programDatabase());
        // The name is overloaded, so the cast picks the form that takes only the request and finds
        // the database itself.
        writer->setRingHandler(static_cast<DbWriteOutcome (*)(DbWriteRequest&)>(&executeDbWriteRequest));
        programDatabase().checkpointer.start(programDatabase().db.handle(), programDatabase().dataAccessLock);
    }
}

// Returns true when the request was queued and false when it was dealt with here, whether written,
// expired or ignored. After either result the caller must not use or free the payload.
bool postOrExecuteDbWrite(DbWriteRequest& request) {
    if (request.type != 0 && postAsyncDBItem(request)) {
        return true;  // the writer owns the payload now
    }
    // A refused request runs on the calling thread and goes through the same expiry checks as in
    // the writer.
    if (executeDbWriteRequest(request) == DbWriteOutcome::Expired) {
        if (AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire)) {
            // Run here, the request bypasses the writer, so its expiry is added to the writer's
            // counter by hand. Relaxed order is enough for a mere count.
            writer->gen_expired.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return false;
}

// ---- builders -----------------------------------------------------------------------------------

namespace {

DbWriteRequest withStrategy(uint16_t code, const FutureStrategy& s, const DbWorkerPools* pools) {
    DbWriteRequest r;
    r.type = code;
    r.strategy = &s;
    r.worker = pools;
    // -1 if the slot is already free, so the request will expire. With null pools the stamp is 0,
    // but checkPooled still expires the request because it names no worker.
    r.strategyGeneration = stampGeneration(pools, &DbWorkerPools::strategies, &s);
    dbutil::copyText(r.userId, s.user_id);
    dbutil::copyText(r.accountId, s.account_id);
    r.id = s.id;
    return r;
}

}  // namespace

DbWriteRequest makeStrategyWrite(uint16_t code, const FutureStrategy& strategy, const DbWorkerPools* pools) {
    DbWriteRequest r = withStrategy(code, strategy, pools);
    // Three integers fit in the record, which spares these requests the allocation and copy of a
    // whole strategy.
    if (isStatusCode(code)) {
        r.intArgs[0] = strategy.status;
        r.intArgs[1] = strategy.direction;
        r.intArgs[2] = strategy.final_close_time;
        return r;
    }
    // Copied on the calling thread, so later changes to the live strategy do not alter what gets
    // written.
    attach(r, new FutureStrategy(strategy));
    return r;
}

DbWriteRequest makeStrategyTrailStopPriceWrite(const FutureStrategy& strategy, const DbWorkerPools* pools,
                                               int32_t trailStopTick, double initStopPrice,
                                               double trailStopPrice, double highest, double lowest) {
    // Not a status code, so a strategy snapshot is attached as well; the executor ignores the
    // request without it.
    DbWriteRequest r = makeStrategyWrite(kDbStrategyTrailStopPrice, strategy, pools);
    r.intArg = trailStopTick;
    r.doubleArgs[0] = initStopPrice;
    r.doubleArgs[1] = trailStopPrice;
    r.doubleArgs[2] = highest;
    r.doubleArgs[3] = lowest;
    return r;
}

DbWriteRequest makeStrategyMultilegClassWrite(const FutureStrategy& strategy, const DbWorkerPools* pools,
                                              int32_t contractClass) {
    DbWriteRequest r = makeStrategyWrite(kDbStrategyMultilegClass, strategy, pools);
    // Read back from the same index when the request is run; the snapshot's own value is not used
    // for it.
    r.intArgs[0] = contractClass;
    return r;
}

// For codes that name a row by its keys. No worker is set, so a code that checks a pooled object
// would not get through the executor with such a request.
DbWriteRequest makeKeyedWrite(uint16_t code, const char* userId, const char* accountId, int64_t id) {
    DbWriteRequest r;
    r.type = code;
    dbutil::copyText(r.userId, userId);
    dbutil::copyText(r.accountId, accountId);
    r.id = id;
    // The id is kept in both forms, 42 and "42", because the force close reads the text while the
    // deletes read the number.
    dbutil::copyText(r.idText, std::to_string(id).c_str());
    return r;
}

DbWriteRequest makeLegWrite(const FutureStrategy& owner, const FutureStrategyLeg& leg, const DbWorkerPools* pools) {
    DbWriteRequest r;
    r.type = kDbStrategyLegReplace;
    r.leg = &leg;
    r.worker = pools;
    // Stamped from the owner, since checkContained looks up the strategy slot the leg lies in. The
    // leg must therefore be the one inside the owner, not a copy elsewhere.
    r.strategyGeneration = stampGeneration(pools, &DbWorkerPools::strategies, &owner);
    r.id = leg.id;
    attach(r, new FutureStrategyLeg(leg));
    return r;
}

DbWriteRequest makeTriggerLineWrite(uint16_t code, const StrategyTriggerLine& line, const DbWorkerPools* pools) {
    DbWriteRequest r;
    r.type = code;
    r.triggerLine = &line;
    r.worker = pools;
    // The line must be the pooled object itself: a local copy lies outside the pool, gets 0 and is
    // never checked for reuse.
    r.triggerLineGeneration = stampGeneration(pools, &DbWorkerPools::triggerLines, &line);
    dbutil::copyText(r.userId, line.user_id);
    dbutil::copyText(r.accountId, line.account_id);
    r.id = line.id;
    attach(r, new StrategyTriggerLine(line));
    return r;
}

DbWriteRequest makeCombWrite(uint16_t code, const FutureStrategy& owner, const StrategyCombRecord& comb,
                             const DbWorkerPools* pools) {
    DbWriteRequest r;
    r.type = code;
    r.comb = &comb;
    r.worker = pools;
    // As with legs, the owner's generation dates the record, so it expires together with the
    // strategy.
    r.strategyGeneration = stampGeneration(pools, &DbWorkerPools::strategies, &owner);
    attach(r, new StrategyCombRecord(comb));
    return r;
}

// Needs neither payload nor pools, so the delete still runs after the strategy's slot has been
// reused.
DbWriteRequest makeCombDelete(const char* userId, const char* accountId, const char* strategyId,
                              const char* combId) {
    DbWriteRequest r;
    r.type = kDbStrategyCombDelete;
    dbutil::copyText(r.userId, userId);
    dbutil::copyText(r.accountId, accountId);
    dbutil::copyText(r.idText, strategyId);
    dbutil::copyText(r.text, combId);
    return r;
}

// Copies the auto trade, so the caller keeps its own object; makeAutoTradeAdd takes the object
// over instead.
DbWriteRequest makeAutoTradeWrite(uint16_t code, const tillerbay::ZRAutoTrade& autoTrade) {
    DbWriteRequest r;
    r.type = code;
    dbutil::copyText(r.userId, autoTrade.userId);
    dbutil::copyText(r.accountId, autoTrade.accountId);
    r.id = autoTrade.id;
    attach(r, new tillerbay::ZRAutoTrade(autoTrade));
    return r;
}

// Takes ownership of an object made with new: running the request deletes it, so the caller must
// not keep using the pointer. Null gives a request without payload, which the executor ignores.
DbWriteRequest makeAutoTradeAdd(tillerbay::ZRAutoTrade* newAutoTrade) {
    DbWriteRequest r;
    r.type = kDbAutoTradeAdd;
    if (newAutoTrade != nullptr) {
        dbutil::copyText(r.userId, newAutoTrade->userId);
        dbutil::copyText(r.accountId, newAutoTrade->accountId);
        r.id = newAutoTrade->id;
        attach(r, newAutoTrade);
    }
    return r;
}

DbWriteRequest makeAutoTradeKeyedWrite(uint16_t code, const char* userId, const char* accountId, int64_t id,
                                       int32_t arg1, int32_t arg2, int32_t arg3, const char* text) {
    DbWriteRequest r = makeKeyedWrite(code, userId, accountId, id);
    r.intArgs[1] = arg1;
    r.intArgs[2] = arg2;
    r.intArgs[3] = arg3;
    if (text != nullptr) {
        // The array holds 255 bytes and the terminator, so a text of 256 is refused whole and not
        // stored cut short.
        if (std::strlen(text) > sizeof r.text - 1) {
            r.type = 0;  // does not fit: refused at posting
        } else {
            dbutil::copyText(r.text, text);
        }
    }
    return r;
}

bool postAutotradeDefaultStrategySetting(const char* userId, const char* accountId, int64_t id, const char* text) {
    DbWriteRequest r = makeAutoTradeKeyedWrite(kDbAutoTradeDefaultSetting, userId, accountId, id, 0, 0, 0, text);
    // A text too long for the record, say 300 bytes, has type 0 and skips the ring. The direct
    // write below then uses the caller's full text, not the record's.
    if (r.type != 0 && postAsyncDBItem(r)) return true;
    // Runs on the calling thread. The refused request has no payload, so there is nothing to free.
    updateAutotradeDefaultStrategySetting(programDatabase(), userId, accountId, id, text);
    return false;
}

DbWriteRequest makeMarginRateWrite(const MarginRateRow& row) {
    DbWriteRequest r;
    r.type = kDbMarginRateSave;
    // The row is the whole request: the executor needs no keys beside it.
    attach(r, new MarginRateRow(row));
    return r;
}

DbWriteRequest makeMultilegContractWrite(const MultilegContract& contract) {
    DbWriteRequest r;
    r.type = kDbMultilegContractStore;
    // The executor writes from the copied contract and does not read this id.
    r.id = contract.id;
    attach(r, new MultilegContract(contract));
    return r;
}

DbWriteRequest makeCombActionWrite(const QKCombAction& action, const char* userId, const char* accountId,
                                   const char* strategyId) {
    DbWriteRequest r;
    r.type = kDbCombActionSave;
    dbutil::copyText(r.userId, userId);
    dbutil::copyText(r.accountId, accountId);
    // The user, account and strategy id travel beside the copied action, because the save takes
    // them as separate arguments.
    dbutil::copyText(r.idText, strategyId);
    attach(r, new QKCombAction(action));
    return r;
}

// Gathers what one order or trade event changes into a single request, so its rows are written
// together. Each pointer may be null, and the matching part of the event is then left out.
DbWriteRequest makeStrategyOrderEvent(const DbWorkerPools* pools, const FutureStrategy* strategy,
                                      const FutureStrategyLeg* leg, const StrategyTriggerLine* triggerLine,
                                      const StrategyBatchOrder* batchOrder, const StrategyBatchLegOrder* legOrder,
                                      const QKOrderData* order, const QKTradeData* trade) {
    DbWriteRequest r;
    r.type = kDbStrategyOrderEvent;
    r.worker = pools;
    r.strategy = strategy;
    r.leg = leg;
    r.triggerLine = triggerLine;
    r.batchOrder = batchOrder;
    r.batchLegOrder = legOrder;
    // 0 for an absent object; the executor sees the null pointer first and lets it pass.
    r.strategyGeneration = strategy ? stampGeneration(pools, &DbWorkerPools::strategies, strategy) : 0;
    r.triggerLineGeneration = triggerLine ? stampGeneration(pools, &DbWorkerPools::triggerLines, triggerLine) : 0;
    r.batchOrderGeneration = batchOrder ? stampGeneration(pools, &DbWorkerPools::batchOrders, batchOrder) : 0;
    r.batchLegOrderGeneration = legOrder ? stampGeneration(pools, &DbWorkerPools::legOrders, legOrder) : 0;
    r.hasOrder = order != nullptr;
    r.hasTrade = trade != nullptr;
    auto* e = new DbOrderEventSnapshot();
    // Worked out now, while the objects still have the state the event belongs to.
    e->context = makeStrategyEventContext(strategy, leg, triggerLine);
    // Only a trade rewrites the strategy's price and legs, so an order without a trade skips this
    // large copy.
    if (trade != nullptr && strategy != nullptr) e->strategy = std::make_unique<FutureStrategy>(*strategy);
    if (triggerLine != nullptr) {
        e->hasLine = true;
        e->line = *triggerLine;
    }
    if (order != nullptr) {
        e->hasOrder = true;
        e->order = *order;
    }
    if (trade != nullptr) {
        e->hasTrade = true;
        e->trade = *trade;
    }
    if (legOrder != nullptr) {
        e->hasLegOrder = true;
        // Only the values for the row are kept, taken at posting like the other parts; the same
        // holds for the batch order below.
        e->legOrder = makeLegOrderRowValues(*legOrder);
    }
    if (batchOrder != nullptr) {
        e->hasBatch = true;
        e->batch = makeBatchOrderRowValues(*batchOrder);
    }
    attach(r, e);
    return r;
}

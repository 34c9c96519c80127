// The engine object, the lifecycle of strategies and trigger lines in the worker's pools, the tick
// and periodic entries, market-data subscriptions and leg expiry. Run-loop thread of the worker.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/commission_refresh_thread.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/live_strategy_revisions.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_persistence.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_md_api.h"
#include "broker/tick_map.h"
#include "core/backend_total_log.h"
#include "core/strategy_trigger_line.h"
#include "db/strategy_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "strategy/engine_working.h"
#include "strategy/future_strategy_tools.h"

namespace {

int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

#pragma pack(push, 1)
// Sent as raw bytes, so the packed layout is fixed: three 8-byte numbers (24), the texts and pad
// (33 + 32 + 3) put `status` at offset 92, and 8 + 220 more bytes make 320. A field added here has
// to be taken out of `reserved`.
struct TriggerLineRemoved {
  int64_t id;
  int64_t strategyId;
  int64_t timeMs;
  char accountId[33];
  char contract[32];
  unsigned char pad[3];
  int32_t status;
  int32_t removed;
  unsigned char reserved[220];
};
#pragma pack(pop)
static_assert(sizeof(TriggerLineRemoved) == 320);

// Copies at most size - 1 bytes and always terminates: with size 4, "abcdef" becomes "abc". A null
// input gives an empty text. The size must be at least 1, and bytes after the terminator are left
// as they were.
void copyText(char* out, std::size_t size, const char* in) {
  std::size_t n = 0;
  if (in != nullptr)
    while (n + 1 < size && in[n] != '\0') ++n;
  if (n > 0) std::memcpy(out, in, n);
  out[n] = '\0';
}

}  // namespace

// A negative duration still counts as a run, but with 0 ns, so the unsigned total can't jump. A
// run is slow from 10,000 ns (10 microseconds) on.
void EngineStageTimer::add(int64_t ns) noexcept {
  if (ns < 0) ns = 0;
  ++count;
  totalNs += static_cast<uint64_t>(ns);
  if (static_cast<uint64_t>(ns) > maxNs) maxNs = static_cast<uint64_t>(ns);  // only the worker writes it
  if (ns >= 10'000) ++slowRuns;
}

FutureStrategyTools::FutureStrategyTools(CTPAccountWorker& worker) : worker_(worker), routes_(worker) {}

int64_t FutureStrategyTools::now() const { return worker_.nowWallSeconds(); }

void FutureStrategyTools::setLastError(const std::string& text) { worker_.setLastErrorText(text); }
const std::string& FutureStrategyTools::lastError() const { return worker_.lastErrorText(); }

FutureStrategy* FutureStrategyTools::findStrategy(int64_t id) { return worker_.strategyPool().find(id); }
StrategyTriggerLine* FutureStrategyTools::findTriggerLine(int64_t id) { return worker_.triggerLinePool().find(id); }

// Takes a slot for the id and, if there is none, has the worker recycle slots and tries once more.
// A second failure is reported as a full pool and returns null, so callers have to check the
// result. The pool owns the record.
FutureStrategy* FutureStrategyTools::newStrategy(int64_t id) {
  auto& pool = worker_.strategyPool();
  FutureStrategy* slot = pool.acquire(id);
  if (slot == nullptr) {
    worker_.recyclePoolSlots(now(), true);
    slot = pool.acquire(id);
  }
  if (slot == nullptr) {
    char text[256];
    std::snprintf(text, sizeof text, "当前 %zu 条已达上限 %zu, 新策略无法建立。请关闭不再使用的策略。", pool.liveCount(),
                  static_cast<std::size_t>(pool.capacity()));
    worker_.reportCapacityFull(kCapacityStrategies, text);
    return nullptr;
  }
  *slot = FutureStrategy{};
  // The reset above cleared the id, and pool lookups in this code compare records by it.
  slot->id = id;
  return slot;
}

// Same two attempts as newStrategy, on the trigger line pool.
StrategyTriggerLine* FutureStrategyTools::newTriggerLine(int64_t id) {
  auto& pool = worker_.triggerLinePool();
  StrategyTriggerLine* slot = pool.acquire(id);
  if (slot == nullptr) {
    worker_.recyclePoolSlots(now(), true);
    slot = pool.acquire(id);
  }
  if (slot == nullptr) {
    char text[256];
    std::snprintf(text, sizeof text, "当前 %zu 条已达上限 %zu, 新触发线无法建立。请关闭不再使用的触发线。", pool.liveCount(),
                  static_cast<std::size_t>(pool.capacity()));
    worker_.reportCapacityFull(kCapacityTriggerLines, text);
    return nullptr;
  }
  *slot = StrategyTriggerLine{};
  slot->id = id;
  // NaN stands for "no price seen yet": every ordered comparison with it is false, whereas 0 would
  // pass for a real price.
  slot->lastSeenPrice = std::nan("");
  return slot;
}

// Moves a heap strategy into the pool and redirects the caller's pointer to the slot. The heap
// record is freed in either case, so with a full pool the caller's pointer becomes null and the
// strategy is gone from memory. Old copies of the pointer must not be used after the call.
void FutureStrategyTools::adoptStrategyIntoPool(FutureStrategy*& strategy) {
  if (strategy == nullptr) return;
  // Already pooled: deleting it as a heap record below would be wrong.
  if (worker_.strategyPool().slotOf(strategy) >= 0) return;
  FutureStrategy* heap = strategy;
  FutureStrategy* slot = newStrategy(heap->id);
  if (slot != nullptr) {
    // The byte copy brings along the heap record's contract pointer, which is therefore cleared;
    // attachStoredMultilegContract supplies the slot's own once the slot is in place.
    std::memcpy(static_cast<void*>(slot), heap, sizeof(FutureStrategy));
    slot->id = heap->id;
    slot->multilegContract = nullptr;
  }
  delete heap;
  strategy = slot;
  if (slot == nullptr) return;
  continueStrategyRevision(worker_, *slot);
  attachStoredMultilegContract(*slot);
}

// Reads the strategy row first and then its legs, counting the legs anew from 0, so the count
// follows the leg rows; rows beyond kStrategyMaxLegs are skipped. The result is a heap record the
// caller owns, not yet pooled or routed. Null without a database or without the row.
FutureStrategy* FutureStrategyTools::loadStrategyFromDb(const char* userId, const char* accountId, int64_t strategyId) {
  ProgramDatabase* db = worker_.database();
  if (db == nullptr) return nullptr;
  std::unique_ptr<FutureStrategy> s = loadStrategy(*db, userId, accountId, strategyId);
  if (!s) return nullptr;
  s->leg_count = 0;
  for (auto& leg : loadStrategyLegs(*db, userId, accountId, strategyId)) {
    if (!leg || s->leg_count >= kStrategyMaxLegs) continue;
    s->legs[s->leg_count++] = *leg;
  }
  return s.release();
}

// Announces the removal, queues the database delete if asked, detaches the strategy from the
// routes and only then gives up the slot. All steps before pool.forget read the record, so it has
// to stay last among them. An unknown id also returns 0, so the result doesn't tell whether
// anything was removed.
int FutureStrategyTools::removeStrategy(int64_t strategyId, bool deleteFromDb) {
  auto& pool = worker_.strategyPool();
  FutureStrategy* s = pool.find(strategyId);
  if (s == nullptr) return 0;
  StrategySummary removed;
  fillStrategySummary(removed, s);
  removed.msStamp = wallMs();
  removed.reserved[0] = 1;
  pushWorkerEvent(worker_, 4, 401, &removed, sizeof removed, false);
  if (deleteFromDb) {
    DbWriteRequest r;
    r.type = kDbStrategyDeleteHistory;
    copyText(r.userId, sizeof r.userId, s->user_id);
    copyText(r.accountId, sizeof r.accountId, s->account_id);
    r.id = s->id;
    r.worker = worker_.dbPools();
    worker_.persist(std::move(r));
  }
  routes_.unrouteStrategy(*s);
  forgetHousekeepingWarning(*s);
  stampStrategyRemoval(*s, static_cast<int32_t>(now()));
  pool.forget(strategyId);
  // Kept when the row stays in the database, because adopting the strategy again continues its
  // revision.
  if (deleteFromDb) forgetStrategyRevision(worker_, strategyId);
  return 0;
}

// Removes the automatic trade's strategies from memory only; no database delete is queued.
int FutureStrategyTools::removeStrategiesOfAutoTrade(int64_t autotradeId) {
  auto& pool = worker_.strategyPool();
  std::vector<int64_t> ids;
  pool.forEachLive([&](FutureStrategy& s) {
    // Skips a record that its own id doesn't resolve to. One call handles at most 1024 strategies;
    // further matches stay in the pool, still routed.
    if (pool.find(s.id) != &s || s.autotrade_id != autotradeId || ids.size() >= 1024) return;
    StrategySummary removed;
    fillStrategySummary(removed, &s);
    removed.msStamp = wallMs();
    removed.reserved[0] = 1;
    pushWorkerEvent(worker_, 4, 401, &removed, sizeof removed, false);
    routes_.unrouteStrategy(s);
    forgetHousekeepingWarning(s);
    stampStrategyRemoval(s, static_cast<int32_t>(now()));
    ids.push_back(s.id);
  });
  // Slots are given up after the walk, so the pool doesn't change while forEachLive goes through
  // it.
  for (int64_t id : ids) pool.forget(id);
  return 0;
}

// The record is zeroed first, so the pad and reserved bytes go out as 0 instead of stack contents.
void FutureStrategyTools::pushTriggerLineRemoved(const StrategyTriggerLine& line) {
  TriggerLineRemoved r;
  std::memset(&r, 0, sizeof r);
  r.id = line.id;
  r.strategyId = line.strategy_id;
  r.timeMs = wallMs();
  copyText(r.accountId, sizeof r.accountId, line.account_id);
  copyText(r.contract, sizeof r.contract, line.contract);
  r.status = line.status;
  r.removed = 1;
  pushWorkerEvent(worker_, 4, 501, &r, sizeof r, false);
}

// Only the kind "error" logs at level 3; any other kind, null included, logs at level 1. Without a
// strategy just the log line is sent.
void FutureStrategyTools::emitStrategyNotice(const FutureStrategy* strategy, const char* kind, const char* text) {
  if (strategy != nullptr) emitStrategySnapshot(worker_, *strategy, worker_.liteStrategyUpdates());
  const bool error = kind != nullptr && std::strcmp(kind, "error") == 0;
  emitLogLine(worker_, error ? 3 : 1, 0, 0, text ? text : "");
}

// Ignores a record outside the pool. The expiry check runs first so that routing sees the current
// blocked legs; the explicit routing is still needed, since the check routes only when the blocked
// legs changed.
void FutureStrategyTools::registerStrategy(FutureStrategy& strategy) {
  auto& pool = worker_.strategyPool();
  if (pool.slotOf(&strategy) < 0) return;
  checkStrategyLegExpiry(strategy, now(), false, false);
  routes_.routeStrategy(strategy);
}

// --- Ticks and the periodic pass.

void FutureStrategyTools::dispatchTickToStrategies(const QKTick& tick, int32_t tickSlot) {
  // A tick whose contract has no route ends here, before any strategy work.
  const uint16_t route = routes_.routeOfTickSlot(tickSlot);
  if (route == MarketDataRoutes::kNoRoute) return;
  routes_.refreshRouteReady(route, true);
  // A tick without a receive time is stamped with the worker's clock.
  const int64_t t = tick.receiveTimeSec > 0 ? tick.receiveTimeSec : now();
  // Trigger lines are scanned before the strategies step, both limited to the bits of this tick's
  // route.
  scanTriggerLines(t, routes_.triggerBits(route));
  runMarketDataStep(t, routes_.strategyBits(route));
}

// Does the work that can't wait for a tick. Scan and step get null instead of a route's bits, so
// they aren't narrowed to one contract.
void FutureStrategyTools::periodicPass(int64_t nowSeconds) {
  const uint8_t kind = worker_.exchangeType();
  // An exchange type outside the table counts as "link not down"; the range test also guards the
  // array index.
  routes_.checkMarketDataReady(kind < kMdExchangeKinds && mdLinkDown[kind].load(std::memory_order_acquire) != 0);
  chargeFeesAwaitingRates();
  scanTriggerLines(nowSeconds, nullptr);
  runMarketDataStep(nowSeconds, nullptr);
  // With the 10 ms interval: routes rebuilt about every 2.5 s, leg expiry checked about every minute.
  if (++routeRebuildCalls_ >= 250) {
    routeRebuildCalls_ = 0;
    routes_.rebuildRoutes();
  }
  if (++expiryCalls_ >= 6000) {
    expiryCalls_ = 0;
    checkAllStrategyLegExpiry(nowSeconds, false);
  }
}

// Hands the request to the dispatcher of the worker's exchange type instead of subscribing here.
// An empty code or a type without a dispatcher is ignored silently.
void FutureStrategyTools::subscribeContract(const char* code, bool subscribe) {
  const uint8_t kind = worker_.exchangeType();
  if (code == nullptr || *code == '\0' || kind >= kMdDispatcherCount) return;
  MdDispatcher& d = mdDispatcher(kind);
  postMdControlCommand(d, subscribe ? MdControlCommand::subscribe(code, &worker_)
                                    : MdControlCommand::unsubscribe(code, &worker_));
  // Woken after the post, so the command is already there when the dispatcher looks.
  d.wake();
}

// Subscribes the strategy's underlying, every leg that isn't blocked, and a leg's own underlying
// where the contract table names a different one.
void FutureStrategyTools::subscribeStrategyMarketData(const FutureStrategy& s) {
  const uint8_t kind = worker_.exchangeType();
  const bool futuresKind = worker_.account() == nullptr || kind == 0 || kind == 1 || kind == 2 || kind == 4;
  if (futuresKind && s.underlying[0]) subscribeContract(s.underlying, true);
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    // Only the first four legs have a bit: blockedLegs 2 (binary 10) skips leg 1, while legs from
    // index 4 on are never skipped.
    if (i < 4 && (s.blockedLegs >> i) & 1) continue;
    const char* code = s.legs[i].contract;
    if (!code[0]) continue;
    subscribeContract(code, true);
    // The account's rates of a leg are learnt before the strategy trades it (a shadow strategy on a
    // follower account that never opened the contract's chart included).
    if (CommissionRefreshThread* rates = worker_.commissionThread()) rates->requestOnce(code);
    if (const ContractTradeInfo* info = worker_.contractInfo(code))
      if (info->underlying[0] && std::strcmp(info->underlying, code) != 0) subscribeContract(info->underlying, true);
  }
}

// Recomputes which of the first four legs are blocked and acts only on a difference from the
// stored mask, so repeated calls don't log or unsubscribe again. Returns true only if the mask
// changed. Strategies with status 3 or 4, without legs or without an account are left alone.
bool FutureStrategyTools::checkStrategyLegExpiry(FutureStrategy& s, int64_t nowSeconds, bool startup, bool broadcast) {
  if (s.leg_count <= 0 || s.status == 3 || s.status == 4) return false;
  if (worker_.account() == nullptr) return false;
  int32_t mask = 0;
  const int legs = s.leg_count < 4 ? s.leg_count : 4;
  for (int i = 0; i < legs; ++i) {
    const char* code = s.legs[i].contract;
    if (!code[0]) continue;
    const ContractTradeInfo* info = worker_.contractInfo(code);
    // A leg stays usable for a full day after its expiry stamp: with expireDate 1,700,000,000 it
    // is blocked from 1,700,086,400 on. A contract missing from the table is blocked too, while an
    // expiry of 0 never blocks.
    if (info == nullptr || (info->expireDate > 0 && nowSeconds >= static_cast<int64_t>(info->expireDate) + 86400))
      mask |= 1 << i;
  }
  const int32_t old = s.blockedLegs;
  if (mask == old) return false;
  s.blockedLegs = mask;
  // With old 0001 and mask 0010, `stopped` is 0010 (leg 1 newly blocked) and `back` is 0001 (leg 0
  // usable again).
  const int32_t stopped = mask & ~old;
  const int32_t back = old & ~mask;
  if (stopped != 0) {
    // Called once for the strategy, not per leg, so every leg's message below repeats the same
    // count.
    const int closed = closeTriggerLinesOfStrategy(s, nowSeconds);
    for (int i = 0; i < legs; ++i) {
      if (!((stopped >> i) & 1)) continue;
      subscribeContract(s.legs[i].contract, false);
      const ContractTradeInfo* info = worker_.contractInfo(s.legs[i].contract);
      char text[512];
      std::snprintf(text, sizeof text, "[LEG-EXPIRED] 策略[%d](id=%lld) 腿%d %s 过期(%s%ld) 停止订阅与行情处理, 关闭触发线 %d 条%s",
                    s.sequence, static_cast<long long>(s.id), i, s.legs[i].contract,
                    info ? "到期日已过 expireDate=" : "不在合约表 ", info ? static_cast<long>(info->expireDate) : 0L, closed,
                    startup ? " (启动检查)" : "");
      writeBackendTotalLog(worker_.account()->id, s.id, s.legs[i].id, s.autotrade_id, total_log_level::Warning, text);
    }
  }
  // The new mask is already stored, so this subscribes the returned legs and still skips the
  // blocked ones.
  if (back != 0) subscribeStrategyMarketData(s);
  routes_.routeStrategy(s);
  if (broadcast) emitStrategyFull(worker_, s);
  return true;
}

// Collects the strategies first and checks them after the walk, since a check routes, closes lines
// and sends events. At start-up nothing is broadcast.
void FutureStrategyTools::checkAllStrategyLegExpiry(int64_t nowSeconds, bool startup) {
  auto& pool = worker_.strategyPool();
  std::vector<FutureStrategy*> all;
  pool.forEachLive([&](FutureStrategy& s) {
    if (pool.find(s.id) == &s) all.push_back(&s);
  });
  for (FutureStrategy* s : all) {
    checkStrategyLegExpiry(*s, nowSeconds, startup, !startup);
    // Needed besides the check: a strategy whose mask was already set reports no change, yet may
    // still have open lines.
    if (s->blockedLegs != 0) closeTriggerLinesOfStrategy(*s, nowSeconds);
  }
  closeExpiredOrphanTriggerLines(nowSeconds);
}

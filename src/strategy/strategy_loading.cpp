// Strategies and trigger lines from the program database into the worker's pools: the set-up's bulk
// loads (login thread, before the run loop), the completion of every loaded strategy (its first four
// legs, multipliers and ticks from the contract table where the stored ones are not positive, the
// multi-leg flag from its leg count, its multi-leg contract, combination type and automatic names),
// and the adoption of a strategy that a single load read while the worker runs (run loop).
// What does not fit into a pool stays in the database only and is reported.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print_utf8.h"
#include "db/cached_statement.h"
#include "db/cppsqlite3.h"
#include <sqlite3.h>
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "db/stock_option_comb_data.h"
#include "db/strategy_data.h"
#include "db/trigger_line_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"
#include "strategy/strategy_engine.h"
#include "strategy/strategy_from_position.h"

namespace {

// Leaves out statuses 3 and 4, the two that checkStrategyLegExpiry also skips. The order matters
// when the pool is too small: strategies read first get the slots.
constexpr const char* kLiveStrategiesSql =
    "SELECT * FROM future_strategy WHERE status IN (0, 1, 2, 5, 6, 7, 8, 9, 10) AND is_deleted = 0 "
    "AND account_id = ? ORDER BY underlying";

void logMissingContract(CTPAccountWorker& w, const FutureStrategy& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "策略[%d] 违反不变量\"有策略必有多腿合约\": 组合记录缺失(multileg_contract_id=%lld, 按统一模型策略id=%lld "
                "也未找到) —— 存量数据或建策略链缺陷, 缺省命名/加减腿不可用",
                s.sequence, static_cast<long long>(s.multileg_contract_id), static_cast<long long>(s.id));
  w.writeOperationLog(&s, nullptr, 3, text);
}

}  // namespace

// Works in dependent steps: legs are read first, since the multiplier repair and the multi-leg
// flag rely on them, then the contract is attached, and names come last because they are derived
// from it. Without a database the legs already in the record are kept and no contract is loaded.
void FutureStrategyTools::normalizeLoadedStrategy(FutureStrategy& s) {
  CTPAccountWorker& w = worker_;
  ProgramDatabase* db = w.database();
  if (db != nullptr) {
    s.leg_count = 0;
    for (auto& leg : loadStrategyLegs(*db, s.user_id, s.account_id, s.id)) {
      if (!leg || s.leg_count >= kStrategyMaxLegs) continue;
      s.legs[s.leg_count++] = *leg;
    }
  }
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) {
    FutureStrategyLeg& leg = s.legs[i];
    if (leg.contract[0] == '\0' || (leg.multiplier > 0 && leg.mintick > 0)) continue;
    const ContractTradeInfo* info = w.contractInfo(leg.contract);
    if (info == nullptr) continue;
    // Written as !(x > 0) so that NaN counts as missing along with 0 and negatives. A stored
    // multiplier of 0 with 10 in the contract table becomes 10; a positive stored value is never
    // overwritten.
    if (!(leg.multiplier > 0) && info->multiplier > 0) leg.multiplier = info->multiplier;
    if (!(leg.mintick > 0) && info->minTick > 0) leg.mintick = info->minTick;
  }
  const int multi = s.leg_count > 1 ? 1 : 0;
  // Both sides are reduced to 0 or 1, so any nonzero flag on a strategy with two or more legs
  // counts as correct and causes no write.
  if ((s.is_multi_leg != 0 ? 1 : 0) != multi) {
    TracePrintUtf8("[LOAD-NORM] 策略[%d] isMultiLeg %d -> %d (legCount=%d)\n", s.sequence, s.is_multi_leg, multi,
                   s.leg_count);
    s.is_multi_leg = multi;
    // The strategy is not pooled yet: written at once on this thread.
    if (db != nullptr) {
      // A failed write is logged and the load goes on with the corrected flag in memory.
      try {
        updateStrategyMultileg(*db, s);
      } catch (const CppSQLite3Exception& e) {
        writeBackendTotalLog(w.account() ? w.account()->id : "-", s.id, 0, 0, total_log_level::Error, e.errorMessage());
      }
    }
  }
  if (s.multilegContract == nullptr && db != nullptr) {
    // A strategy without a contract id is looked up under its own id; for strategy 57 with id 0
    // that is contract 57. The id is stored in the record only if a contract was found.
    const int64_t contractId = s.multileg_contract_id != 0 ? s.multileg_contract_id : s.id;
    MultilegContract* loaded = loadMultilegContract(*db, s.user_id, s.account_id, contractId).release();
    if (loaded != nullptr) {
      if (s.multileg_contract_id == 0) s.multileg_contract_id = contractId;
      // Takes over the heap contract, so the pointer is stored in the strategy only after this
      // call.
      acquireMultilegContract(loaded, contractId, "策略");
      s.multilegContract = loaded;
    }
  }
  classifyStrategyCombination(s);
  if (MultilegContract* c = s.multilegContract) {
    const std::string automatic = autoNameOfCombination(*c);
    if (!automatic.empty()) {
      copyGbkText(c->name, sizeof c->name, automatic);
      // The contract always takes the automatic name, but strategies of type 1 and those following
      // a source strategy keep their own.
      if (s.strategy_type != 1 && s.follow_source_strategy_id == 0)
        copyGbkText(s.strategy_name, sizeof s.strategy_name, automatic);
    }
  } else {
    logMissingContract(w, s);
  }
}

// Reads the account's live strategies, drops duplicate ids, completes each record and then copies
// them into pool slots. Returns how many were pooled, 0 without a database or account. The heap
// records are released when the function ends.
int FutureStrategyTools::loadStrategiesAtLogin() {
  CTPAccountWorker& w = worker_;
  ProgramDatabase* db = w.database();
  const CTPAccount* account = w.account();
  if (db == nullptr || account == nullptr) return 0;
  std::vector<std::unique_ptr<FutureStrategy>> loaded;
  {
    // Held only while the rows are read; the completion below makes its own database calls after
    // the lock is released.
    std::lock_guard<DataAccessLock> lock(db->dataAccessLock);
    CachedStatement st(*db, kLiveStrategiesSql);
    if (st) {
      st.bind(1, account->id);
      while (st.step() == SQLITE_ROW)
        if (std::unique_ptr<FutureStrategy> s = readStrategyRow(st.get())) loaded.push_back(std::move(s));
    }
  }
  // One record per id (the first read wins).
  std::vector<int64_t> ids;
  for (auto& s : loaded) {
    if (std::find(ids.begin(), ids.end(), s->id) != ids.end()) {
      // A duplicate is emptied instead of erased, which is why each later loop tests for null.
      s.reset();
      continue;
    }
    ids.push_back(s->id);
  }
  for (auto& s : loaded)
    if (s) normalizeLoadedStrategy(*s);
  // Has to follow the completion, because is_multi_leg may have been corrected there.
  if (w.exchangeType() == 3) {
    for (auto& s : loaded)
      if (s && s->is_multi_leg != 0)
        loadStrategyCombs(*db, s->user_id, s->account_id, std::to_string(s->id).c_str(), *s);
  }
  auto& pool = w.strategyPool();
  int taken = 0, dropped = 0;
  for (auto& s : loaded) {
    if (!s) continue;
    // An id already in the pool keeps its record; the new one counts as dropped, just like one
    // that finds no free slot. No recycling is tried here.
    FutureStrategy* slot = pool.find(s->id) == nullptr ? pool.acquire(s->id) : nullptr;
    if (slot == nullptr) {
      ++dropped;
      continue;
    }
    // Pointers are copied along with the bytes, so the slot refers to the contract attached during
    // completion.
    std::memcpy(static_cast<void*>(slot), s.get(), sizeof(FutureStrategy));
    slot->id = s->id;
    ++taken;
    // Only reported: the flag stays set in the record.
    if (slot->ruleSet.isB2) {
      char text[192];
      std::snprintf(text, sizeof text, "策略[%d] \"极值百分比拉回\"已退役(20260815裁决), 该配置忽略", slot->sequence);
      w.writeOperationLog(slot, nullptr, 2, text);
    }
  }
  if (dropped > 0) {
    char text[256];
    std::snprintf(text, sizeof text, "[策略池] 登录装载溢出: 已装 %d 条, **丢弃 %d 条**(池容量 %d) —— 该账户策略数超池容量",
                  taken, dropped, static_cast<int>(CTPAccountWorker::kStrategyPoolCapacity));
    w.writeOperationLog(nullptr, nullptr, 3, text);
    if (AsyncLogFile* log = w.accountLog(); log != nullptr && log->isOpen()) {
      // The account log's line gets its own time stamp and is converted from UTF-8 to the system's
      // ANSI code page.
      const std::string line = std::string(nowBeijingText()) + " " + text;
      log->appendLine(utf8ToAcp(line.c_str()));
    }
  }
  return taken;
}

// Copies the account's active trigger lines into the pool and moves each line's multi-leg contract
// along. The loaded lines are only a source: they are released at the end, whether they were
// pooled or not.
int FutureStrategyTools::loadTriggerLinesAtLogin() {
  CTPAccountWorker& w = worker_;
  ProgramDatabase* db = w.database();
  const CTPAccount* account = w.account();
  if (db == nullptr || account == nullptr) return 0;
  TriggerLineMap map;
  loadActiveTriggerLines(*db, account->user_id, account->id, map);
  std::vector<StrategyTriggerLine*> lines;
  map.forEach([&](const char*, StrategyTriggerLine* line) { lines.push_back(line); });
  // Ids come from one sequence: id order is creation order.
  std::sort(lines.begin(), lines.end(), [](const StrategyTriggerLine* a, const StrategyTriggerLine* b) { return a->id < b->id; });
  auto& pool = w.triggerLinePool();
  int taken = 0, dropped = 0;
  // Because of the sort, the oldest lines get the slots and an overflow drops the newest.
  for (StrategyTriggerLine* line : lines) {
    StrategyTriggerLine* slot = pool.find(line->id) == nullptr ? pool.acquire(line->id) : nullptr;
    if (slot == nullptr) {
      ++dropped;
      continue;
    }
    std::memcpy(static_cast<void*>(slot), line, sizeof(StrategyTriggerLine));
    slot->id = line->id;
    // Ownership leaves the source line here. Its pointer is cleared so that the clean-up loop
    // below can't delete a contract the pooled line uses.
    MultilegContract* contract = line->multilegContract;
    line->multilegContract = nullptr;  // taken over (pooled or freed) here
    acquireMultilegContract(contract, line->multileg_contract_id, "触发线");
    slot->multilegContract = contract;
    ++taken;
  }
  char text[512];
  if (dropped > 0) {
    std::snprintf(text, sizeof text, "[触发线池] 登录装载溢出: 已装 %d 条, **丢弃 %d 条**(池容量 %d)", taken, dropped,
                  static_cast<int>(CTPAccountWorker::kTriggerLinePoolCapacity));
    w.writeOperationLog(nullptr, nullptr, 3, text);
  }
  const std::string counts = countTriggerLinesByStatus(*db, account->user_id, account->id);
  // Routine: the diagnostic log's (an overflow is said above, in the operation log).
  TracePrintUtf8("[TL-LOAD] %s trigger lines loaded=%d dropped=%d | db_all_by_status: %s\n", account->id, taken, dropped,
                 counts.c_str());
  // Only dropped lines still hold a contract at this point; for the others the delete gets null
  // and does nothing. It has to run before the map is cleared, as the pointers in `lines` came
  // from it.
  for (StrategyTriggerLine* line : lines) {
    delete line->multilegContract;
    line->multilegContract = nullptr;
  }
  map.clear();
  return taken;
}

// Takes ownership of both arguments on every path, so the caller must not use or free them
// afterwards. The contract is pooled first, then the strategy, and only a strategy that got its
// slot is routed, subscribed and announced.
void FutureStrategyTools::adoptLoadedStrategy(FutureStrategy* strategy, MultilegContract* contract) {
  CTPAccountWorker& w = worker_;
  if (strategy == nullptr) {
    delete contract;
    return;
  }
  // Saved because adoption sets the pointer to null when the pool is full, and the failure message
  // still needs the id.
  const int64_t id = strategy->id;
  if (contract != nullptr) {
    // A brought contract is pooled under the strategy's own id when the record names none.
    if (strategy->multileg_contract_id == 0) strategy->multileg_contract_id = id;
    acquireMultilegContract(contract, strategy->multileg_contract_id, "策略");
  }
  if (contract == nullptr) logMissingContract(w, *strategy);
  {
    // Until the strategy has its slot nothing the recycling looks at refers to the pooled contract.
    const CTPAccountWorker::RecycleSpare spare(w, contract);
    adoptStrategyIntoPool(strategy);
  }
  char text[160];
  if (strategy == nullptr) {
    std::snprintf(text, sizeof text, "策略[%lld] 装载失败(策略池已满), 本轮不会运行", static_cast<long long>(id));
    w.writeOperationLog(nullptr, nullptr, 3, text);
    return;
  }
  // Adoption already attached the contract: the one brought (now in the pool) or one built from the legs.
  if (strategy->multilegContract == nullptr) strategy->multilegContract = contract;
  if (checkStrategyLegExpiry(*strategy, now(), false, false)) emitStrategyFull(w, *strategy);
  // The expiry check routes only on a change, so an unchanged strategy gets its routes here.
  // Subscribing comes after the check so that blocked legs are left out.
  routes_.routeStrategy(*strategy);
  subscribeStrategyMarketData(*strategy);
  emitStrategyFull(w, *strategy);
  std::snprintf(text, sizeof text, "策略[%lld] 已装载进内存并开始运行(%d 腿)", static_cast<long long>(id),
                strategy->leg_count);
  w.writeOperationLog(strategy, nullptr, 1, text);
}

void StrategyEngineHooks::loadAtLogin(CTPAccountWorker&) {
  tools().loadStrategiesAtLogin();
  tools().loadTriggerLinesAtLogin();
}

// The expiry check sets the blocked legs before the routes are rebuilt from the pool. Returns the
// number of routes.
int StrategyEngineHooks::routeAtLogin(CTPAccountWorker&, int64_t nowSeconds) {
  tools().checkAllStrategyLegExpiry(nowSeconds, true);
  tools().routes().rebuildRoutes();
  return static_cast<int>(tools().routes().routeCount());
}

// Creates the strategy with publishing on, so it is subscribed and shown at once. False means no
// account, or that creation was refused, with the reason in the engine's last error.
bool StrategyEngineHooks::importPositionStrategy(CTPAccountWorker& worker, const ContractTradeInfo& info, int direction,
                                                 int lots, double price) {
  const CTPAccount* a = worker.account();
  if (a == nullptr) return false;
  return createStrategyFromPosition(tools(), a->user_id, a->id, &info, direction, lots, price, true) != nullptr;
}

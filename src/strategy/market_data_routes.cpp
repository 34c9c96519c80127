/*
 * Turns contract codes into small route numbers and keeps, for each route, the strategies and
 * trigger lines its ticks concern and whether its prices can be used. Registration goes from a
 * pool slot through routeContract to a bit in the route's sets; a tick goes from its tick-map slot
 * to the route and reads those bits. The tables are allocated once by the constructor and the
 * route count only grows, so a route number stays valid. Readiness is worked out from the tick
 * map, except that a front outage seals the routes until a new tick arrives.
 */
#include "strategy/market_data_routes.h"

#include <cstdio>
#include <cstring>

#include "backend/worker/ctp_account_worker.h"
#include "broker/tick_map.h"
#include "core/async_log_file.h"
#include "core/backend_total_log.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick_book.h"

// In both sets element 0 is the summary: its bit w is set exactly while element 1 + w is non-zero.
// setBit and clearBit keep this rule, and forEachRoutedBit depends on it to skip empty words.
struct MarketDataRoutes::Route {
  int32_t tickSlot;
  TickMapEntry* entry;
  uint64_t strategies[1 + kStrategyWords];
  uint64_t lines[1 + kTriggerWords];
  std::atomic<uint8_t> readyFlag;
  uint8_t sealedFlag;
};

namespace {

constexpr int kLegCache = 5;

// NaN fails both comparisons, and infinity and DBL_MAX (about 1.8e308) fail the upper bound, so
// none of them counts as a price.
bool usablePrice(double p) { return p > 0 && p < 1e308; }

const char* accountIdOf(const CTPAccountWorker& w) { return w.account() ? w.account()->id : "-"; }

}  // namespace

MarketDataRoutes::MarketDataRoutes(CTPAccountWorker& worker)
    : worker_(worker),
      routes_(new Route[kMaxRoutes]()),
      bySlot_(new uint16_t[kTickMapSlots]),
      legRoutes_(new uint16_t[kStrategySlots * 4]),
      infos_(new ContractTradeInfo*[kStrategySlots * kLegCache]()) {
  // These two arrays are allocated without initialisation, and 0 would be a valid route, so each
  // element has to be set to kNoRoute.
  for (std::size_t i = 0; i < kTickMapSlots; ++i) bySlot_[i] = kNoRoute;
  for (std::size_t i = 0; i < kStrategySlots * 4; ++i) legRoutes_[i] = kNoRoute;
  for (uint32_t i = 0; i < kMaxRoutes; ++i) routes_[i].tickSlot = -1;
}

// Defined here because destroying the Route array needs the complete type, which the header only
// declares.
MarketDataRoutes::~MarketDataRoutes() = default;

// Bit 130 lies in word 2 at position 2, so words[3] and the summary both gain the value 4. A
// negative bit turns into a huge unsigned number and is refused by the word test.
void MarketDataRoutes::setBit(uint64_t* words, uint32_t wordCount, int32_t bit) {
  const uint32_t w = static_cast<uint32_t>(bit) / 64;
  if (w >= wordCount) return;
  words[1 + w] |= 1ull << (static_cast<uint32_t>(bit) % 64);
  words[0] |= 1ull << w;
}

void MarketDataRoutes::clearBit(uint64_t* words, uint32_t wordCount, int32_t bit) {
  const uint32_t w = static_cast<uint32_t>(bit) / 64;
  if (w >= wordCount) return;
  words[1 + w] &= ~(1ull << (static_cast<uint32_t>(bit) % 64));
  // The summary bit goes only with the word's last bit; dropped earlier, it would hide the other
  // slots of that word from the scan.
  if (words[1 + w] == 0) words[0] &= ~(1ull << w);
}

// Looks up or registers the code in the tick map, then maps the tick slot to a route. A contract
// that already has a route is answered before the capacity test, so a full table refuses new
// contracts only.
uint16_t MarketDataRoutes::routeContract(const char* code) {
  TickMap* map = worker_.tickMap();
  if (code == nullptr || *code == '\0' || map == nullptr || worker_.exchangeType() >= 8) return kNoRoute;
  if (map->find(code) == nullptr && register_contract(*map, code) == nullptr) {
    TracePrintUtf8("[MDROUTE] [!!] register_contract 失败(tick 缓存表满): %s\n", code);
    return kNoRoute;
  }
  const int slot = map->indexOf(code);
  if (slot < 0 || static_cast<std::size_t>(slot) >= kTickMapSlots) return kNoRoute;
  if (bySlot_[slot] != kNoRoute) return bySlot_[slot];
  if (count_ < kMaxRoutes) {
    const uint16_t route = static_cast<uint16_t>(count_++);
    bySlot_[slot] = route;
    Route& r = routes_[route];
    std::memset(r.strategies, 0, sizeof r.strategies);
    std::memset(r.lines, 0, sizeof r.lines);
    r.tickSlot = slot;
    r.entry = map->find(code);
    // Judges the prices already in the tick map, so a contract with a stored tick need not wait
    // for the next one. The count has to be raised before this, because refreshRouteReady refuses
    // routes at or beyond it.
    refreshRouteReady(route, false);
    return route;
  }
  TracePrintUtf8("[MDROUTE] [!!] routed_idx 表满(K=%d), 合约 %s 无法路由\n", static_cast<int>(kMaxRoutes), code);
  char text[512];
  std::snprintf(text, sizeof text,
                "已使用 %d 个合约(上限 %d), 合约 %s 无法加入行情路由; 该合约上的策略与触发线不再按 tick 即时评估(仍有周期兜底)。"
                "请关闭不再使用的策略与触发线。",
                static_cast<int>(kMaxRoutes), static_cast<int>(kMaxRoutes), code);
  worker_.reportCapacityFull(kCapacityContracts, text);
  return kNoRoute;
}

// Returns false when the route has no tick slot to read, and true with hasData false when the slot
// holds no readable tick. In both cases the prices and valid stay untouched, so callers must
// initialise them and test hasData.
bool MarketDataRoutes::readRoute(uint32_t route, double& bid, double& ask, double& last, bool& valid,
                                 bool& hasData) const {
  const Route& r = routes_[route];
  hasData = false;
  TickMap* map = worker_.tickMap();
  if (r.tickSlot < 0 || r.entry == nullptr || map == nullptr) return false;
  QKTick tick;
  if (!map->readByIndex(r.tickSlot, tick)) return true;
  hasData = true;
  bid = bookBidOf(tick);  // a side left empty by a book locked at its limit reads as that limit
  ask = bookAskOf(tick);
  last = tick.lastPrice;
  valid = r.entry->pricesValid.load(std::memory_order_acquire) != 0;
  return true;
}

uint32_t MarketDataRoutes::refreshRouteReady(uint32_t route, bool tickArrived) {
  if (route >= count_ || route >= kMaxRoutes) return kMaxRoutes;
  Route& r = routes_[route];
  // While sealed, the tick map may still hold prices from before the outage; without this test a
  // periodic check would declare them ready.
  if (r.sealedFlag != 0) {
    if (!tickArrived) {
      r.readyFlag.store(0, std::memory_order_release);
      return kMaxRoutes;
    }
    // The tick lifts the seal even when its prices prove unusable; later checks then judge the
    // route by the tick map again.
    r.sealedFlag = 0;
  }
  double bid = 0, ask = 0, last = 0;
  bool valid = false, hasData = false;
  // readRoute has to stand first: the tests after it use the values it fills in.
  bool ok = readRoute(route, bid, ask, last, valid, hasData) && hasData && usablePrice(bid) && usablePrice(ask) &&
            usablePrice(last) && valid;
  r.readyFlag.store(ok ? 1 : 0, std::memory_order_release);
  return ok ? 1 : 0;
}

void MarketDataRoutes::checkMarketDataReady(bool frontDown) {
  if (frontDown) {
    // The early return leaves lastReady_ alone, so the first check after the outage compares with
    // the count from before it: 10 ready then and 4 now is reported as 6 fewer.
    for (uint32_t i = 0; i < count_; ++i) {
      routes_[i].readyFlag.store(0, std::memory_order_release);
      routes_[i].sealedFlag = 1;
    }
    return;
  }
  // Compares with 1 because a sealed route answers kMaxRoutes, which is not zero either.
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i)
    if (refreshRouteReady(i, false) == 1) ++n;
  const uint32_t total = count_;
  char text[768];
  // A rise is reported only once it is complete: with 5 routes, going from 3 to 4 logs nothing and
  // going from 4 to 5 logs the line. A fall is reported each time.
  if (n > lastReady_ && n == total) {
    std::snprintf(text, sizeof text, "[MD-READY] 就绪合约 %d/%u 已齐", static_cast<int>(n), total);
    writeBackendTotalLog(accountIdOf(worker_), 0, 0, 0, total_log_level::Info, text);
  } else if (n < lastReady_) {
    char example[256] = "";
    // Only the first route that is not ready is described, as an example for the warning.
    for (uint32_t i = 0; i < count_; ++i) {
      Route& r = routes_[i];
      if (r.readyFlag.load(std::memory_order_acquire) != 0) continue;
      char name[40];
      if (r.entry != nullptr) {
        std::snprintf(name, sizeof name, "%s", r.entry->code);
      } else {
        std::snprintf(name, sizeof name, "routed_idx#%u", i);
      }
      double bid = 0, ask = 0, last = 0;
      bool valid = false, hasData = false;
      // Tested before the prices are read, since a sealed route may still have a readable old tick
      // that would give a misleading reason.
      if (r.sealedFlag != 0) {
        std::snprintf(example, sizeof example, " | 例:%s=断线封印待新tick", name);
      } else if (r.tickSlot < 0) {
        std::snprintf(example, sizeof example, " | 例:%s=tick槽未映射(register缺)", name);
      } else if (readRoute(i, bid, ask, last, valid, hasData) && hasData) {
        std::snprintf(example, sizeof example, " | 例:%s bid=%g ask=%g last=%g prev_valid=%d(0或inf=该价不可用)", name, bid,
                      ask, last, valid ? 1 : 0);
      } else {
        std::snprintf(example, sizeof example, " | 例:%s=缓存查不到(首笔未到)", name);
      }
      break;
    }
    std::snprintf(text, sizeof text,
                  "[MD-READY] 就绪合约 %d/%u (较上次少 %d 个) —— 这些合约行情中断或重连后首笔未到, 其上的策略在恢复前不评估、不发新单%s",
                  static_cast<int>(n), total, static_cast<int>(lastReady_ - n), example);
    if (AsyncLogFile* log = worker_.accountLog()) {
      char line[1024];
      std::snprintf(line, sizeof line, "%s\t%s\t账户[%s] %s", nowBeijingText(), "警告", accountIdOf(worker_), text);
      log->appendLine(utf8ToAcp(line));
    }
    writeBackendTotalLog(accountIdOf(worker_), 0, 0, 0, total_log_level::Warning, text);
  }
  lastReady_ = n;
}

// Clears the slot's bit in all routes and not just those of the current legs, so it also works
// after the strategy's contract codes have changed. The slot's cached contract information goes
// too.
void MarketDataRoutes::unrouteStrategy(FutureStrategy& strategy) {
  const int32_t slot = worker_.strategyPool().slotOf(&strategy);
  if (slot < 0 || static_cast<uint32_t>(slot) >= kStrategySlots) return;
  for (uint32_t i = 0; i < count_; ++i) clearBit(routes_[i].strategies, kStrategyWords, slot);
  for (int k = 0; k < kLegCache; ++k) infos_[slot * kLegCache + k] = nullptr;
}

void MarketDataRoutes::routeStrategy(FutureStrategy& strategy) {
  const int32_t slot = worker_.strategyPool().slotOf(&strategy);
  if (slot < 0 || static_cast<uint32_t>(slot) >= kStrategySlots) return;
  // unrouteStrategy does not touch the leg routes, so they are reset here.
  for (int k = 0; k < 4; ++k) legRoutes_[slot * 4 + k] = kNoRoute;
  unrouteStrategy(strategy);
  // Stands after the clearing, so a strategy in one of these states ends up in no set. Calling
  // routeStrategy again after a change is therefore enough to move it or take it out.
  if (strategy.status == 3 || strategy.status == 4 || strategy.blockedLegs != 0) return;
  const uint16_t main = routeContract(strategy.underlying);
  if (main != kNoRoute) setBit(routes_[main].strategies, kStrategyWords, slot);
  const int legs = strategy.leg_count < 4 ? strategy.leg_count : 4;
  for (int i = 0; i < legs; ++i) {
    const uint16_t r = routeContract(strategy.legs[i].contract);
    // A leg without a route keeps kNoRoute while the remaining legs are still registered.
    if (r == kNoRoute) continue;
    setBit(routes_[r].strategies, kStrategyWords, slot);
    legRoutes_[slot * 4 + i] = r;
  }
}

void MarketDataRoutes::unrouteTriggerLine(StrategyTriggerLine& line) {
  const int32_t slot = worker_.triggerLinePool().slotOf(&line);
  if (slot < 0 || static_cast<uint32_t>(slot) >= kTriggerSlots) return;
  for (uint32_t i = 0; i < count_; ++i) clearBit(routes_[i].lines, kTriggerWords, slot);
}

void MarketDataRoutes::routeTriggerLine(StrategyTriggerLine& line) {
  const int32_t slot = worker_.triggerLinePool().slotOf(&line);
  if (slot < 0 || static_cast<uint32_t>(slot) >= kTriggerSlots) return;
  unrouteTriggerLine(line);
  // The line has already been taken out of the sets, so one whose status is neither 0 nor 6 stays
  // out.
  if (line.status != 0 && line.status != 6) return;
  const uint16_t r = routeContract(line.contract);
  if (r != kNoRoute) setBit(routes_[r].lines, kTriggerWords, slot);
}

// Empties the sets only; route numbers, tick slots, ready flags and seals survive.
void MarketDataRoutes::rebuildRoutes() {
  for (uint32_t i = 0; i < count_; ++i) {
    std::memset(routes_[i].strategies, 0, sizeof routes_[i].strategies);
    std::memset(routes_[i].lines, 0, sizeof routes_[i].lines);
  }
  auto& strategies = worker_.strategyPool();
  strategies.forEachLive([&](FutureStrategy& s) {
    // Registers only the object the pool finds under that id, so a live slot its id does not lead
    // to is left out.
    if (strategies.find(s.id) == &s) routeStrategy(s);
  });
  auto& lines = worker_.triggerLinePool();
  lines.forEachLive([&](StrategyTriggerLine& l) {
    if (lines.find(l.id) == &l) routeTriggerLine(l);
  });
}

ContractTradeInfo* MarketDataRoutes::getLegContractInfo(const FutureStrategy* strategy, int leg, const char* accountId,
                                                        const char* code) {
  (void)accountId;  // the worker's table is its account's
  if (code == nullptr || *code == '\0') return nullptr;
  const int32_t slot = strategy ? worker_.strategyPool().slotOf(strategy) : -1;
  if (slot < 0 || static_cast<uint32_t>(slot) >= kStrategySlots || leg < 0 || leg >= kLegCache)
    return worker_.contractInfo(code);
  ContractTradeInfo*& cached = infos_[slot * kLegCache + leg];
  // The code is compared because a leg may have changed its contract since the entry was stored. A
  // null result is no hit, so the next call looks it up again. Slot 3, leg 2 uses element 17.
  if (cached != nullptr && std::strcmp(cached->contract, code) == 0) return cached;
  cached = worker_.contractInfo(code);
  return cached;
}

uint16_t MarketDataRoutes::routeOfTickSlot(int32_t tickSlot) const noexcept {
  if (tickSlot < 0 || static_cast<std::size_t>(tickSlot) >= kTickMapSlots) return kNoRoute;
  return bySlot_[tickSlot];
}

bool MarketDataRoutes::ready(uint32_t route) const noexcept {
  // The acquire load pairs with the release stores of the flag.
  return route < count_ && routes_[route].readyFlag.load(std::memory_order_acquire) != 0;
}

bool MarketDataRoutes::sealed(uint32_t route) const noexcept { return route < count_ && routes_[route].sealedFlag != 0; }

uint16_t MarketDataRoutes::legRoute(int32_t strategySlot, int leg) const noexcept {
  if (strategySlot < 0 || static_cast<uint32_t>(strategySlot) >= kStrategySlots || leg < 0 || leg >= 4) return kNoRoute;
  return legRoutes_[strategySlot * 4 + leg];
}

// Gives null for a route not yet assigned; forEachRoutedBit reads its bitmap without a null test,
// so callers must check. The pointer shows later changes of the set.
const uint64_t* MarketDataRoutes::strategyBits(uint32_t route) const noexcept {
  return route < count_ ? routes_[route].strategies : nullptr;
}

const uint64_t* MarketDataRoutes::triggerBits(uint32_t route) const noexcept {
  return route < count_ ? routes_[route].lines : nullptr;
}

bool MarketDataRoutes::strategyRouted(uint32_t route, int32_t slot) const noexcept {
  if (route >= count_ || slot < 0 || static_cast<uint32_t>(slot) >= kStrategySlots) return false;
  // Reads the word directly, past the summary: slot 130 is bit 2 of element 3.
  return (routes_[route].strategies[1 + slot / 64] >> (slot % 64)) & 1u;
}

bool MarketDataRoutes::triggerLineRouted(uint32_t route, int32_t slot) const noexcept {
  if (route >= count_ || slot < 0 || static_cast<uint32_t>(slot) >= kTriggerSlots) return false;
  return (routes_[route].lines[1 + slot / 64] >> (slot % 64)) & 1u;
}

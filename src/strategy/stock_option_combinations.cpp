// Stock-option combinations: the pairing table, the eligibility test, the declaration of one pair
// after another, splits, the exchange's answers on the strategy's rows and the contracts' combined
// lots, and the time-out of an unanswered request. Run-loop thread of the worker.

#include "strategy/stock_option_combinations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/account_ledger.h"
#include "backend/worker/worker_persistence.h"
#include "broker/tick_map.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "db/db_write_request.h"
#include "db/id_manager.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/exchange_type.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/gbk_text.h"

namespace {

constexpr int64_t kTaskTimeoutMs = 10000;
// Strikes are floating-point numbers; two that differ by no more than this count as the same
// strike.
constexpr double kStrikeTolerance = 1e-9;
// From this many combination rows on, a strategy is tidied up: all is split and then combined
// again.
constexpr int kHousekeepingRows = 24;
// The tidy-up starts only with a fifth more funds than estimated: a need of 10000 asks for 12000
// available.
constexpr double kHousekeepingFundsMargin = 1.2;

// One combination type with what it asks of its two legs. A side of 1 is long and -1 short. Which
// leg is A matters beyond the match, because the instrument is sent as "A&B" and read back in that
// order.
struct CombType {
  const char* name;
  char kindA;
  int sideA;
  char kindB;
  int sideB;
  int strikeRule;  // -1 A lower than B, 1 A higher, 0 equal
};
// The order of the entries is a priority: the planner uses up each type before it tries the next,
// so a short call goes into a spread before it can go into a KS or KKS pair. Reordering the table
// changes which combinations are declared.
constexpr CombType kTypes[] = {
    {"CNSJC", 'C', 1, 'C', -1, -1}, {"PXSJC", 'P', 1, 'P', -1, 1}, {"CXSJC", 'C', -1, 'C', 1, -1},
    {"PNSJC", 'P', -1, 'P', 1, 1},  {"KS", 'C', -1, 'P', -1, 0},   {"KKS", 'C', -1, 'P', -1, 1},
};

bool strikeFits(int rule, double a, double b) {
  if (rule < 0) return a < b - kStrikeTolerance;
  if (rule > 0) return a > b + kStrikeTolerance;
  return std::fabs(a - b) <= kStrikeTolerance;
}

// Null gives empty text. The cast to unsigned char is needed because toupper is undefined for
// negative values, which bytes of non-ASCII text can have.
std::string upper(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Anything that is neither call nor put becomes 'F', which no entry of the type table matches.
char kindOf(const ContractTradeInfo& info) { return info.callOrPut == 1 ? 'C' : info.callOrPut == -1 ? 'P' : 'F'; }

// The leg's direction is relative to the strategy's: a sold leg (-1) of a strategy held in reverse
// (-1) is really long, as -1 times -1 is 1.
int sideOf(const FutureStrategy& s, const FutureStrategyLeg& leg) { return leg.direction * s.direction == 1 ? 1 : -1; }

// The legs as the pairing sees them; false unless 2 to 4 legs all known with a num of at least 1.
bool describeLegs(FutureStrategyTools& tools, const FutureStrategy& s, CombLegDescriptor* out) {
  // Callers pass arrays of four, so this bound also keeps the loop inside them.
  if (s.leg_count < 2 || s.leg_count > 4) return false;
  for (int i = 0; i < s.leg_count; ++i) {
    const ContractTradeInfo* info = tools.worker().contractInfo(s.legs[i].contract);
    if (info == nullptr || s.legs[i].num < 1) return false;
    out[i] = {kindOf(*info), sideOf(s, s.legs[i]), info->strike, info->expireDate, s.legs[i].num, false};
  }
  return true;
}

// Fills the gap with the last row, so the order of rows is not kept and references to the removed
// or last row no longer show the same data. Loops that remove rows therefore run from the end: the
// row moved in has already been looked at. The index must be that of a live row.
void removeRow(FutureStrategy& s, int index) {
  const int last = s.combCount - 1;
  if (index != last) s.combs[index] = s.combs[last];
  s.combs[last] = StrategyCombRecord{};
  s.combCount = last;
}

void log(CTPAccountWorker& w, const FutureStrategy& s, int level, const char* text) { w.writeOperationLog(&s, nullptr, level, text); }

// Sends one combination request with the strategy as the owner of its reference; a refusal of the
// adapter is left in lastErrorText and the operation log ("<what> rt=%d"), a send stamps the task.
bool sendCombRequest(FutureStrategyTools& tools, FutureStrategy& s, QKCombActionInput& request, const char* what) {
  const int rt = tools.worker().sendCombActionInsert(&s, request);
  if (rt != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "策略[%d] %s rt=%d", s.sequence, what, rt);
    tools.setLastError(text);
    log(tools.worker(), s, 3, text);
    return false;
  }
  // Starts the clock for checkCombActionTimeout. A refused request leaves the old stamp, and the
  // caller ends the task.
  s.combTaskSendTimeMs = tools.worker().steadyNowMs();
  return true;
}

}  // namespace

// Lots to declare for the given number of strategy lots: 5 strategy lots with pairs of 1 and 2
// lots make 15. The clamp keeps a bad count from reading past the pairs.
int32_t combinationPlanLots(const CombPlan& plan, int32_t units) noexcept {
  int32_t lots = 0;
  for (int i = 0; i < std::clamp(plan.count, 0, kCombMaxPairs); ++i) lots += plan.pairs[i].lots;
  return units * lots;
}

// 0 declares a bought combination and 1 a sold one. applyCombActionResult relies on the same
// meaning when it picks the long and short sides to bind.
int combinationDeclareDirection(const char* type) {
  return std::strcmp(type, "CNSJC") == 0 || std::strcmp(type, "PXSJC") == 0 ? 0 : 1;
}

// The four two-strike spreads, as opposed to KS and KKS. Spreads must keep a longer distance from
// expiry.
bool spreadCombinationType(const char* type) {
  for (const char* t : {"CNSJC", "CXSJC", "PNSJC", "PXSJC"})
    if (std::strcmp(type, t) == 0) return true;
  return false;
}

// The combined lots sit in the contract's reserved bytes, the long count at offset 0 and the short
// count at 4. They are copied with memcpy since those bytes need not be aligned for an int.
// setCombinedLots has to use the same layout.
int32_t combinedLots(const ContractTradeInfo& info, bool longSide) noexcept {
  int32_t v;
  std::memcpy(&v, info.reserved760 + (longSide ? 0 : 4), 4);
  return v;
}

// Negative counts are stored as 0, so splitting more than was recorded cannot leave a negative
// number.
void setCombinedLots(ContractTradeInfo& info, bool longSide, int32_t lots) noexcept {
  const int32_t v = std::max(lots, 0);
  std::memcpy(info.reserved760 + (longSide ? 0 : 4), &v, 4);
}

// Open lots not yet bound in a combination. With 3 earlier and 2 of today's lots and 4 combined, 1
// is left; if the combined count exceeds the open lots the answer is 0.
int32_t uncombinedLots(const ContractTradeInfo& info, bool longSide) noexcept {
  const int32_t open = longSide ? info.ydLongLots + info.tdLongLots : info.ydShortLots + info.tdShortLots;
  return std::max(open - combinedLots(info, longSide), 0);
}

// Pairs the legs greedily: type by type in table order, within a type the closest strikes first.
// It depends on nothing but its arguments, and declareNextCombination needs that: it plans afresh
// for each request and counts on getting the same pairs in the same order.
void planStockOptionCombinations(const CombLegDescriptor* legs, int count, CombPlan& plan) {
  plan.count = 0;
  const int n = std::clamp(count, 0, 8);
  int order[8];
  for (int i = 0; i < n; ++i) order[i] = i;
  // The compare looks at contents only, never at the position, so the same legs in another order
  // lead to the same combinations.
  auto less = [&](int x, int y) {
    const CombLegDescriptor &a = legs[x], &b = legs[y];
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.expiry != b.expiry) return a.expiry < b.expiry;
    if (a.strike != b.strike) return a.strike < b.strike;
    if (a.side != b.side) return a.side < b.side;
    if (a.lots != b.lots) return a.lots < b.lots;
    return a.excluded < b.excluded;
  };
  for (int i = 1; i < n; ++i)  // stable insertion sort
    for (int j = i; j > 0 && less(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
  int available[8] = {};
  for (int i = 0; i < n; ++i) {
    const CombLegDescriptor& l = legs[i];
    // A leg that is excluded, has no lots or is no option starts at 0 and is thereby left out of
    // every search below.
    available[i] = l.lots >= 1 && !l.excluded && (l.kind == 'C' || l.kind == 'P') ? l.lots : 0;
  }
  for (const CombType& t : kTypes) {
    while (plan.count < kCombMaxPairs) {
      int bestA = -1, bestB = -1;
      double bestDiff = 0;
      for (int x = 0; x < n; ++x) {
        const int a = order[x];
        if (available[a] < 1 || legs[a].kind != t.kindA || legs[a].side != t.sideA) continue;
        for (int y = 0; y < n; ++y) {
          const int b = order[y];
          if (b == a || available[b] < 1 || legs[b].kind != t.kindB || legs[b].side != t.sideB) continue;
          if (legs[a].expiry != legs[b].expiry || !strikeFits(t.strikeRule, legs[a].strike, legs[b].strike)) continue;
          const double diff = std::fabs(legs[a].strike - legs[b].strike);
          // A later pair must be closer by more than the tolerance to win, so ties go to the pair
          // that comes first in the sorted order.
          if (bestA < 0 || diff < bestDiff - kStrikeTolerance) {
            bestA = a;
            bestB = b;
            bestDiff = diff;
          }
        }
      }
      if (bestA < 0) break;
      // Legs with 3 and 2 lots make a pair of 2 and leave 1 lot for another partner. Each pair
      // uses up at least one leg, so the search comes to an end.
      const int lots = std::min(available[bestA], available[bestB]);
      available[bestA] -= lots;
      available[bestB] -= lots;
      plan.pairs[plan.count++] = {t.name, bestA, bestB, lots};
    }
  }
}

// Derives a row's legs and type from its instrument text. What cannot be told stays at -1 or
// empty, and later code relies on those marks: a split takes rows without legs last, and the funds
// estimate gives up on a row without a type.
void fillCombRowTypeAndLegs(FutureStrategyTools& tools, const FutureStrategy& s, StrategyCombRecord& row) {
  row.leg_seq_a = row.leg_seq_b = -1;
  row.comb_strategy_type[0] = '\0';
  const std::string instrument = row.comb_instrument_id;
  const std::size_t amp = instrument.find('&');
  // Exactly one '&' is accepted; none or a second one leaves the row unresolved.
  if (amp == std::string::npos || instrument.find('&', amp + 1) != std::string::npos) return;
  const std::string first = instrument.substr(0, amp), second = instrument.substr(amp + 1);
  int a = -1, b = -1;
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i) {
    if (a < 0 && first == s.legs[i].contract) a = i;
    if (b < 0 && second == s.legs[i].contract) b = i;
  }
  if (a < 0 || b < 0) return;
  // The leg sequences are kept even if no type is found below, so a split for one leg can still
  // find the row.
  row.leg_seq_a = s.legs[a].sequence;
  row.leg_seq_b = s.legs[b].sequence;
  CombLegDescriptor d[4];
  // The order of the tests matters: describeLegs fails for more than four legs, so a and b are
  // inside the array when the expiries are read.
  if (!describeLegs(tools, s, d) || d[a].expiry != d[b].expiry) return;
  for (const CombType& t : kTypes)
    if (d[a].kind == t.kindA && d[a].side == t.sideA && d[b].kind == t.kindB && d[b].side == t.sideB &&
        strikeFits(t.strikeRule, d[a].strike, d[b].strike)) {
      copyGbkText(row.comb_strategy_type, sizeof row.comb_strategy_type, t.name);
      return;
    }
}

// ---- Engine members --------------------------------------------------------------------------------

void FutureStrategyTools::resetCombinationTask(FutureStrategy& s) {
  // Kind 0 means no task (1 combines, -1 splits), a send time of 0 means nothing is awaited, and a
  // filter of -1 means any leg. A close waiting for the split is not touched here; it has to be
  // dropped or continued separately.
  s.combTaskKind = 0;
  s.combTaskTarget = 0;
  s.combTaskDone = 0;
  s.combTaskSendTimeMs = 0;
  s.combLegFilter = -1;
  s.combTaskStrategyLots = 0;
}

// Tests whether the strategy may combine now and then starts it. A negative code names the failed
// test. 0 means only that the tests passed: the start may still refuse, and its reason is then the
// last error. Codes -1 to -4 are ordinary states that runCombinationTasks does not log.
int FutureStrategyTools::tryDeclareCombination(FutureStrategy& s) {
  char text[256];
  auto refuse = [&](int code, const std::string& why) {
    setLastError(why);
    return code;
  };
  if (s.is_multi_leg == 0) return refuse(-1, "单腿策略不执行组合");
  if (s.status != 1) return refuse(-2, "非活动策略不执行组合");
  if (s.multileg_contract_class < 0) return refuse(-3, "没有策略类型不执行组合");
  // Nothing is left to combine. A strategy with no position and no combined lots also ends here,
  // as 0 is not below 0.
  if (s.comb_volume >= std::abs(s.accumulate_quantity)) return refuse(-4, "组合数量和策略数量一致,不执行组合");
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i)
    if (worker_.contractInfo(s.legs[i].contract) == nullptr) return refuse(-20, "没有合约信息");
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs); ++i)
    if (const FrozenBucket* b = worker_.orderSlots().peekFrozenBucket(s.legs[i].contract))
      if (b->tL + b->tS + b->yL + b->yS > 0) return refuse(-5, "存在活动订单不执行组合");
  if (worker_.strategyHasBatchInFlight(&s)) return refuse(-6, "存在在途订单不执行组合");
  if (s.accumulate_quantity == 0) return refuse(-7, "accumulateQuantity为0不执行组合");
  const int cls = s.multileg_contract_class;
  if (s.direction == -1 && (cls == 2 || cls == 8 || cls == 9 || cls == 38))
    return refuse(-8, "跨式双卖的,且dir=-1,不执行组合");
  const int32_t expiry = earliestLegExpiry(s);
  // Less than a day to the earliest expiry refuses. An expiry of 0 gives a large negative
  // difference and refuses as well; the subtraction is done in 64 bits.
  if (static_cast<int64_t>(expiry) - now() < 86400) {
    std::snprintf(text, sizeof text, "临近到期日%s，不执行组合", formatDateTime(expiry));
    return refuse(-9, text);
  }
  if (s.combTaskKind == -1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合拆分进行中(%d/%d手), 不执行组合", s.sequence, s.combTaskDone, s.combTaskTarget);
    return refuse(-10, text);
  }
  if (s.combTaskKind == 1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合任务进行中(%d/%d手), 不重复发起", s.sequence, s.combTaskDone, s.combTaskTarget);
    return refuse(-11, text);
  }
  int available = 9999999;
  for (int i = 0; i < s.leg_count; ++i) {
    const ContractTradeInfo* info = worker_.contractInfo(s.legs[i].contract);
    // The leg with the fewest unbound lots sets the limit, and a contract without data counts as
    // 0.
    available = std::min(available, info ? uncombinedLots(*info, sideOf(s, s.legs[i]) == 1) : 0);
  }
  // Also no more than the strategy has left. Legs with 6 and 4 free lots, 5 strategy lots and 2
  // combined give 3.
  available = std::min(available, std::abs(s.accumulate_quantity) - s.comb_volume);
  std::snprintf(text, sizeof text, "策略[%d] 发起组合%d手,可用%d手", s.sequence, s.comb_volume, available);
  log(worker_, s, 1, text);
  // Considered: a start that refuses leaves its reason (and only then) as the last error.
  setLastError("");
  startStockOptionCombination(s, available);
  return 0;
}

// Sets up a combining task and sends its first request; the rest follow from onCombActionProgress
// as answers arrive. Returns 1 when a request is out or a combining task was already running, 0
// when there is nothing to send, and a negative code on refusal.
int FutureStrategyTools::startStockOptionCombination(FutureStrategy& s, int wanted) {
  char text[256];
  if (s.combTaskKind == -1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合拆分进行中, 不执行组合", s.sequence);
    setLastError(text);
    return -10;
  }
  if (s.combTaskKind == 1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合任务进行中(%d/%d手)", s.sequence, s.combTaskDone, s.combTaskTarget);
    setLastError(text);
    return 1;
  }
  CombLegDescriptor legs[4];
  if (!describeLegs(*this, s, legs)) return -2;
  CombPlan plan;
  planStockOptionCombinations(legs, s.leg_count, plan);
  if (plan.count == 0) return -2;
  bool spread = false;
  for (int i = 0; i < plan.count; ++i) spread = spread || spreadCombinationType(plan.pairs[i].type);
  // One spread in the plan is enough to ask for four days (345600 seconds) to expiry for the whole
  // task. A plan of only KS or KKS pairs has just the one-day rule of tryDeclareCombination.
  if (spread && static_cast<int64_t>(earliestLegExpiry(s)) - now() < 345600) {
    std::snprintf(text, sizeof text, "策略[%d] 价差组合临近到期阈值, 不执行组合", s.sequence);
    setLastError(text);
    return -13;
  }
  const ContractTradeInfo* first = worker_.contractInfo(s.legs[0].contract);
  if (first == nullptr) return -21;
  // Here the first leg's ratio counts too: 7 unbound lots with a num of 2 allow 3 strategy lots,
  // whatever larger number was wanted.
  const int lots = std::min(wanted, uncombinedLots(*first, sideOf(s, s.legs[0]) == 1) / s.legs[0].num);
  if (lots < 1) return 0;
  // Room for one row per planned pair is asked for up front, so that the task does not run out of
  // rows halfway.
  if (s.combCount + plan.count > kStrategyMaxCombs) {
    std::snprintf(text, sizeof text, "策略[%d] 组合记录已满(%d/%d), 暂停新组合", s.sequence, s.combCount, kStrategyMaxCombs);
    setLastError(text);
    log(worker_, s, 2, text);
    return -12;
  }
  // The task fields have to be set before declareNextCombination, which refuses without kind 1 and
  // finds its pair from the lots and progress stored here. If nothing goes out they are reset.
  s.combTaskKind = 1;
  s.combTaskStrategyLots = lots;
  s.combTaskTarget = combinationPlanLots(plan, lots);
  s.combTaskDone = 0;
  s.combTaskSendTimeMs = 0;
  s.combLegFilter = -1;
  std::snprintf(text, sizeof text, "策略[%d] 发起组合 %d手×%d对(共%d手)", s.sequence, lots, plan.count, s.combTaskTarget);
  log(worker_, s, 1, text);
  const int sent = declareNextCombination(s);
  if (sent <= 0) resetCombinationTask(s);
  return sent < 0 ? -1 : sent;
}

// Sends the request for the first pair not yet fully answered. Returns 1 when sent, 0 when all
// pairs are covered and -1 on failure. It does not change the task, so the caller has to end it on
// 0 or -1.
int FutureStrategyTools::declareNextCombination(FutureStrategy& s) {
  if (s.combTaskKind != 1) return 0;
  char text[320];
  CombLegDescriptor legs[4];
  if (!describeLegs(*this, s, legs)) {
    std::snprintf(text, sizeof text, "策略[%d] 组合申报失败: 腿信息不全", s.sequence);
    setLastError(text);
    return -1;
  }
  CombPlan plan;
  planStockOptionCombinations(legs, s.leg_count, plan);
  const int strategyLots = s.combTaskStrategyLots;
  if (strategyLots <= 0) return 0;
  // The lots done are used up pair by pair. With two pairs of 5 lots each, 3 done means 2 more of
  // the first pair, and 5 done means the second pair with all its 5.
  int covered = s.combTaskDone, next = -1, remaining = 0;
  for (int j = 0; j < plan.count; ++j) {
    const int need = strategyLots * plan.pairs[j].lots;
    if (need > covered) {
      next = j;
      remaining = need - covered;
      break;
    }
    covered = std::max(covered - need, 0);
  }
  if (next < 0) return 0;
  const ContractTradeInfo* underlying = worker_.contractInfo(s.underlying);
  if (underlying == nullptr) {
    std::snprintf(text, sizeof text, "策略[%d] 组合申报失败: 取不到标的合约信息", s.sequence);
    setLastError(text);
    return -1;
  }
  const CombPair& pair = plan.pairs[next];
  QKCombActionInput request{};
  // Leg A has to stand before '&': the answer's first leg is booked as the long one of a bought
  // spread.
  std::snprintf(request.instrument, sizeof request.instrument, "%s&%s", s.legs[pair.a].contract, s.legs[pair.b].contract);
  copyGbkText(request.exchange, sizeof request.exchange, upper(underlying->exchange));
  // 0 asks to combine and 1 to split; applyCombActionResult tells the two apart by this field.
  request.combDirection = 0;
  request.direction = combinationDeclareDirection(pair.type);
  request.volume = remaining;
  if (!sendCombRequest(*this, s, request, "组合申报失败")) return -1;
  std::snprintf(text, sizeof text, "策略[%d] 组合申报已发出 %s %s %d手 (第%d/%d对, %d/%d)", s.sequence, pair.type,
                request.instrument, remaining, next + 1, plan.count, s.combTaskDone, s.combTaskTarget);
  log(worker_, s, 1, text);
  return 1;
}

// Frees combined lots so that they can be closed. A result of 1 means a split is under way and the
// close has to wait, 0 that nothing needs splitting, and a negative value that the request failed.
// The filter is a leg's sequence, or -1 for any leg.
int FutureStrategyTools::splitCombinationBeforeClose(FutureStrategy& s, int lots, int legFilter) {
  char text[256];
  if (s.is_multi_leg == 0) return 0;
  if (s.combTaskKind == -1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合拆分进行中(%d/%d手)", s.sequence, s.combTaskDone, s.combTaskTarget);
    setLastError(text);
    return 1;
  }
  // Closing goes before combining, so a running combine task is given up. An answer to its last
  // request is still booked in the rows, but onCombActionProgress does not count it toward the
  // split.
  if (s.combTaskKind == 1) {
    std::snprintf(text, sizeof text, "策略[%d] 组合任务被拆分抢占(已组%d/%d手, 平仓优先)", s.sequence, s.combTaskDone,
                  s.combTaskTarget);
    log(worker_, s, 2, text);
    resetCombinationTask(s);
  }
  if (lots <= 0 || s.combCount <= 0) return 0;
  s.combTaskKind = -1;
  s.combTaskTarget = lots;
  s.combTaskDone = 0;
  s.combTaskSendTimeMs = 0;
  s.combLegFilter = legFilter;
  std::snprintf(text, sizeof text, "策略[%d] 发起组合拆分 目标%d手 当前%d对", s.sequence, lots, s.combCount);
  log(worker_, s, 1, text);
  const int sent = splitNextCombination(s);
  if (sent <= 0) resetCombinationTask(s);
  return sent;
}

// Sends the split of one row and returns 1 when sent, 0 when the target is met or no row fits, and
// -1 on failure. Only one request is out at a time; the next call comes with its answer.
int FutureStrategyTools::splitNextCombination(FutureStrategy& s) {
  if (s.combTaskKind != -1) return 0;
  // Used-up rows are cleared first, so that the search below does not pick one and ask for 0 lots.
  for (int i = s.combCount - 1; i >= 0; --i)
    if (s.combs[i].comb_volume < 1) removeRow(s, i);
  if (s.combTaskDone >= s.combTaskTarget) return 0;
  int row = -1;
  for (int i = 0; i < s.combCount && row < 0; ++i)
    if (s.combLegFilter < 0 || s.combs[i].leg_seq_a == s.combLegFilter || s.combs[i].leg_seq_b == s.combLegFilter) row = i;
  // Second choice: rows whose legs could not be told, since they may hold the wanted leg.
  for (int i = 0; i < s.combCount && row < 0; ++i)
    if (s.combs[i].leg_seq_a < 0 && s.combs[i].leg_seq_b < 0) row = i;
  if (row < 0) return 0;
  char text[320];
  const ContractTradeInfo* underlying = worker_.contractInfo(s.underlying);
  if (underlying == nullptr) {
    std::snprintf(text, sizeof text, "策略[%d] 拆分失败: 取不到标的合约信息", s.sequence);
    setLastError(text);
    return -1;
  }
  const StrategyCombRecord& r = s.combs[row];
  QKCombActionInput request{};
  copyGbkText(request.instrument, sizeof request.instrument, r.comb_instrument_id);
  copyGbkText(request.combTradeId, sizeof request.combTradeId, r.comb_trade_id);
  copyGbkText(request.exchange, sizeof request.exchange, upper(underlying->exchange));
  request.combDirection = 1;
  // Turns the row's stored 1 or -1 back into the request's 0 or 1, the reverse of what
  // applyCombActionResult stores.
  request.direction = r.comb_direction == 1 ? 0 : 1;
  // Never more than the row holds. With a target of 5, 2 done and a row of 2, this asks for 2 and
  // the last lot comes from another row.
  request.volume = std::min(s.combTaskTarget - s.combTaskDone, r.comb_volume);
  if (!sendCombRequest(*this, s, request, "组合拆分申报失败")) return -1;
  std::snprintf(text, sizeof text, "策略[%d] 拆分申报已发出 %s %d手 (%d/%d)", s.sequence, request.instrument, request.volume,
                s.combTaskDone, s.combTaskTarget);
  log(worker_, s, 1, text);
  return 1;
}

// Counts an answer toward the running task and sends the next request, or ends the task. Answers
// without a task, or of the other kind, are ignored; they can still arrive after a time-out or a
// pre-empted task.
void FutureStrategyTools::onCombActionProgress(FutureStrategy& s, bool combine, int lots) {
  if (s.combTaskKind == 0 || (combine != (s.combTaskKind == 1))) return;
  const char* name = combine ? "组合" : "组合拆分";
  char text[256];
  // An answer without lots would bring no progress and the same request would go out again, so the
  // task and any waiting close are given up.
  if (lots <= 0) {
    std::snprintf(text, sizeof text, "策略[%d] %s回报手数为0, 任务作废(已完成%d/%d手)", s.sequence, name, s.combTaskDone,
                  s.combTaskTarget);
    log(worker_, s, 3, text);
    dropCloseContinuation(s, "回报手数为0");
    resetCombinationTask(s);
    return;
  }
  s.combTaskDone += lots;
  if (s.combTaskDone < s.combTaskTarget) {
    const int next = combine ? declareNextCombination(s) : splitNextCombination(s);
    // Another request is out, so the task stays open until its answer comes.
    if (next > 0) return;
    if (next < 0) {
      dropCloseContinuation(s, "下一对申报发送失败");
      resetCombinationTask(s);
      return;
    }
    {
      // Short of the target but with nothing left to send. This counts as an end and not as a
      // failure, so a close waiting for the split still goes ahead.
      std::snprintf(text, sizeof text, "策略[%d] %s结束(无可发, 已完成%d/%d手)", s.sequence, name, s.combTaskDone,
                    s.combTaskTarget);
      log(worker_, s, 1, text);
    }
  } else {
    std::snprintf(text, sizeof text, "策略[%d] %s完成 %d手", s.sequence, name, s.combTaskDone);
    log(worker_, s, 1, text);
  }
  // The reset has to come before the continuation: with the split task still set,
  // tryDeclareCombination would refuse with -10 and a new split would be reported as already
  // running.
  resetCombinationTask(s);
  if (!combine) continueAfterSplit(s);
}

// Gives up a task whose last request has had no answer for ten seconds. The clock restarts with
// each request, so a long task with steady answers does not time out. A close waiting for the
// split is dropped, not sent.
void FutureStrategyTools::checkCombActionTimeout(FutureStrategy& s) {
  if (s.combTaskKind == 0 || s.combTaskSendTimeMs == 0 || worker_.steadyNowMs() - s.combTaskSendTimeMs < kTaskTimeoutMs)
    return;
  char text[320];
  std::snprintf(text, sizeof text, "策略[%d] %s超时(%dms 未收到回报), 已完成%d/%d手; 本次任务作废, 下次请求会重新发起",
                s.sequence, s.combTaskKind == 1 ? "组合" : "组合拆分", static_cast<int>(kTaskTimeoutMs), s.combTaskDone,
                s.combTaskTarget);
  log(worker_, s, 3, text);
  dropCloseContinuation(s, "拆分任务超时");
  resetCombinationTask(s);
}

namespace {

// The arguments of a close that waits for a split, kept as raw bytes in the strategy. It must stay
// a plain structure that memcpy can copy. The line is held by id, because it may be gone by the
// time the split is finished.
struct CloseArguments {
  int64_t lineId, legId;
  int32_t direction, lots, priceMode;
  double price;
};
// Stops the build if a new field makes the structure larger than the strategy's buffer;
// registerCloseContinuation would otherwise write past its end.
static_assert(sizeof(CloseArguments) <= sizeof(FutureStrategy::closeArguments));

const char* closeKindName(int kind) { return kind == 1 ? "整策略" : "单腿"; }

}  // namespace

// Stores a close to be sent once the running split is complete. There is one place per strategy,
// so a newer request replaces an older one, and only a change of kind is logged.
void FutureStrategyTools::registerCloseContinuation(FutureStrategy& s, int kind, StrategyTriggerLine* line,
                                                    int64_t legId, int direction, int lots, double price,
                                                    int priceMode) {
  char text[256];
  if (s.closeIntent != 0 && s.closeIntent != kind) {
    std::snprintf(text, sizeof text, "策略[%d] 续接平仓意图类型变更(%d→%d), 以最新为准", s.sequence, s.closeIntent, kind);
    log(worker_, s, 2, text);
  }
  const CloseArguments a{line != nullptr ? line->id : 0, legId, direction, lots, priceMode, price};
  // The whole buffer is cleared, so no bytes of an earlier request remain behind the structure.
  std::memset(s.closeArguments, 0, sizeof s.closeArguments);
  std::memcpy(s.closeArguments, &a, sizeof a);
  s.closeIntent = kind;
  std::snprintf(text, sizeof text, "策略[%d] 组合拆分中, 已登记平仓续接(%s %d手), 拆分完成后自动执行", s.sequence,
                closeKindName(kind), lots);
  log(worker_, s, 1, text);
}

// Does nothing without a waiting intent, so failure paths can call it for combine tasks as well.
void FutureStrategyTools::dropCloseContinuation(FutureStrategy& s, const char* reason) {
  if (s.closeIntent == 0) return;
  char text[256];
  std::snprintf(text, sizeof text,
                s.closeIntent == 3 ? "策略[%d] 整理重组意图丢弃(%s)" : "策略[%d] 续接平仓意图丢弃(%s), 需重新发起平仓",
                s.sequence, reason);
  log(worker_, s, 3, text);
  s.closeIntent = 0;
  std::memset(s.closeArguments, 0, sizeof s.closeArguments);
}

// Carries out what was waiting for the split: 1 closes the strategy, 2 closes one leg and 3
// combines again after a tidy-up.
void FutureStrategyTools::continueAfterSplit(FutureStrategy& s) {
  const int intent = s.closeIntent;
  if (intent == 0) return;
  CloseArguments a;
  std::memcpy(&a, s.closeArguments, sizeof a);
  // The intent is cleared before it is acted on. If the close needs another split it registers
  // itself anew, and clearing afterwards would wipe that out.
  s.closeIntent = 0;
  std::memset(s.closeArguments, 0, sizeof s.closeArguments);
  char text[320];
  if (intent == 3) {
    std::snprintf(text, sizeof text, "策略[%d] 整理拆分完成, 续接合并重组", s.sequence);
    log(worker_, s, 1, text);
    // Only a negative answer is logged here; an answer of 0 can still hide a refused start, whose
    // reason is then the last error.
    if (tryDeclareCombination(s) < 0) {
      std::snprintf(text, sizeof text, "策略[%d] 合并重组未成: %.200s", s.sequence, lastError().c_str());
      log(worker_, s, 2, text);
    }
    return;
  }
  if (intent != 1 && intent != 2) return;
  // If the line has gone in the meantime, the close is still sent, just without a line.
  StrategyTriggerLine* line = a.lineId != 0 ? findTriggerLine(a.lineId) : nullptr;
  if (a.lineId != 0 && line == nullptr) {
    std::snprintf(text, sizeof text, "策略[%d] 续接平仓: 触发线[%lld]已回收, 以无触发线身份下单", s.sequence,
                  static_cast<long long>(a.lineId));
    log(worker_, s, 2, text);
  }
  std::snprintf(text, sizeof text, "策略[%d] 组合拆分完成, 续接平仓(%s %d手)", s.sequence, closeKindName(intent), a.lots);
  log(worker_, s, 1, text);
  // Emptied so that a text found after the call belongs to this close. An empty answer with a text
  // set is logged as a failure; an empty answer without one is not.
  setLastError("");
  const std::string sent = intent == 1 ? closeStrategyPosition(s, line, a.lots, a.price, a.priceMode)
                                       : closeLegPosition(s, line, a.legId, a.direction, a.lots, a.price, a.priceMode);
  if (sent.empty() && !lastError().empty()) {
    std::snprintf(text, sizeof text, "策略[%d] 续接平仓未成: %.150s", s.sequence, lastError().c_str());
    log(worker_, s, 2, text);
  }
}

// Books one answer of the exchange: it saves the action, updates the contracts' combined lots,
// changes the strategy's rows and then moves the task on. With a null strategy the action is saved
// under id 0 and only the contracts change.
void FutureStrategyTools::applyCombActionResult(FutureStrategy* s, const QKCombAction& action) {
  const CTPAccount* account = worker_.account();
  if (account == nullptr) return;
  const std::string strategyId = std::to_string(s != nullptr ? s->id : 0);
  worker_.persist(makeCombActionWrite(action, account->user_id, account->id, strategyId.c_str()));
  const bool split = action.combDirection != 0, sell = action.direction != 0;
  const int volume = action.volume;
  // The contracts' combined lots first (a split frees them, a declaration binds them), so that a close
  // that waited for this split sees them.
  const std::string instrument = action.instrument;
  const std::size_t amp = instrument.find('&');
  ContractTradeInfo* a = amp == std::string::npos ? nullptr : worker_.contractInfo(instrument.substr(0, amp).c_str());
  ContractTradeInfo* b = amp == std::string::npos ? nullptr : worker_.contractInfo(instrument.substr(amp + 1).c_str());
  if (a != nullptr && b != nullptr) {
    // The same code adds for a declaration and takes away for a split.
    const int delta = split ? -volume : volume;
    auto bind = [&](ContractTradeInfo& c, bool longSide) { setCombinedLots(c, longSide, combinedLots(c, longSide) + delta); };
    if (kindOf(*a) == kindOf(*b)) {
      // For 2 lots of a bought "A&B" spread, A's long count and B's short count each rise by 2; a
      // split lowers the same two counts by 2.
      bind(*a, !sell);  // the first leg is the long one of a bought spread, the short one of a sold spread
      bind(*b, sell);
    } else if (sell) {
      // A call with a put, sold, is short on both legs, so both short counts change.
      bind(*a, false);
      bind(*b, false);
    }
  }
  if (s != nullptr) {
    if (split) {
      s->comb_volume -= volume;
      for (int i = 0; i < s->combCount; ++i) {
        StrategyCombRecord& r = s->combs[i];
        if (std::strncmp(r.comb_trade_id, action.combTradeId, sizeof r.comb_trade_id) != 0) continue;
        r.comb_volume -= volume;
        if (r.comb_volume == 0) {
          r.status = 1;
          worker_.persist(makeCombDelete(s->user_id, s->account_id, strategyId.c_str(), r.id));
          // Copied because r refers into the array that removeRow rearranges; the text it is
          // compared with would change during the loop. The database delete above needs r.id for
          // the same reason before the row goes.
          const std::string tradeId = r.comb_trade_id;
          for (int k = s->combCount - 1; k >= 0; --k)
            if (tradeId == s->combs[k].comb_trade_id) removeRow(*s, k);
        } else {
          worker_.persist(makeCombWrite(kDbStrategyCombUpdate, *s, r, worker_.dbPools()));
        }
        break;
      }
    } else if (s->combCount < kStrategyMaxCombs) {
      StrategyCombRecord& r = s->combs[s->combCount++];
      r = StrategyCombRecord{};
      std::snprintf(r.id, sizeof r.id, "%lld", static_cast<long long>(IDManager::instance().nextMultilegCombId()));
      copyGbkText(r.user_id, sizeof r.user_id, s->user_id);
      copyGbkText(r.account_id, sizeof r.account_id, s->account_id);
      copyGbkText(r.strategy_id, sizeof r.strategy_id, strategyId);
      r.status = 0;
      copyGbkText(r.comb_trade_id, sizeof r.comb_trade_id, action.combTradeId);
      copyGbkText(r.comb_instrument_id, sizeof r.comb_instrument_id, action.instrument);
      copyGbkText(r.comb_action_ref, sizeof r.comb_action_ref, action.actionRef);
      r.comb_volume = volume;
      // The row keeps 1 for bought and -1 for sold, unlike the request's 0 and 1;
      // splitNextCombination turns it back.
      r.comb_direction = sell ? -1 : 1;
      // Has to follow the copy of the instrument text, from which the legs and type are read.
      fillCombRowTypeAndLegs(*this, *s, r);
      s->comb_volume += volume;
      worker_.persist(makeCombWrite(kDbStrategyCombInsert, *s, r, worker_.dbPools()));
    } else {
      char text[160];
      std::snprintf(text, sizeof text, "策略[%d] combList 已满 (max=%d)，无法添加新组合", s->sequence, kStrategyMaxCombs);
      log(worker_, *s, 3, text);
    }
    // Comes after the rows and lots are updated, because it may at once send the next request or
    // the waiting close, and both read them.
    onCombActionProgress(*s, !split, volume);
    enqueueStrategyWrite(&worker_, s, kDbStrategyCombInfo);
  }
}

namespace {

struct UnbindLeg {
  double value, strike, multiplier, p2;
};

// A leg of a combination row as the funds estimate needs it; false when a figure is missing.
bool unbindLeg(FutureStrategyTools& tools, const FutureStrategy& s, int sequence, UnbindLeg& out) {
  // Rows name their legs by sequence, not by place in the array, so the leg is searched for; -1
  // from an unresolved row normally finds none.
  const FutureStrategyLeg* leg = nullptr;
  for (int i = 0; i < std::clamp(s.leg_count, 0, kStrategyMaxLegs) && leg == nullptr; ++i)
    if (s.legs[i].sequence == sequence) leg = &s.legs[i];
  if (leg == nullptr) return false;
  const ContractTradeInfo* info = tools.worker().contractInfo(leg->contract);
  if (info == nullptr || !(info->multiplier > 0) || !(info->optionMarginPerLot > 0) ||
      !std::isfinite(info->optionMarginPerLot))
    return false;
  const TickMap& map = backendTickMaps[tools.worker().exchangeType() & 7];
  QKTick tick;
  if (!map.read(leg->contract, tick) || !(tick.lastPrice > 0) || !std::isfinite(tick.lastPrice)) return false;
  // The tick record carries no second price: the underlying's last price stands in for it.
  QKTick underlying;
  if (info->underlying[0] == '\0' || !map.read(info->underlying, underlying) || !(underlying.lastPrice > 0) ||
      !std::isfinite(underlying.lastPrice))
    return false;
  // The first figure is the option's value plus its margin for one lot: a price of 0.05 with a
  // multiplier of 10000 and a margin of 3000 gives 3500.
  out = {tick.lastPrice * info->multiplier + info->optionMarginPerLot, info->strike, info->multiplier,
         underlying.lastPrice};
  return true;
}

}  // namespace

// Estimates the funds needed if all combinations were split. It returns false as soon as one live
// row lacks its type or a price, and the amount is then only a partial sum that must not be used.
bool FutureStrategyTools::estimateUnbindFunds(FutureStrategy& s, double& amount) {
  amount = 0;
  for (int i = 0; i < std::clamp(s.combCount, 0, kStrategyMaxCombs); ++i) {
    const StrategyCombRecord& r = s.combs[i];
    if (r.comb_volume < 1) continue;
    UnbindLeg a, b;
    if (r.comb_strategy_type[0] == '\0' || !unbindLeg(*this, s, r.leg_seq_a, a) || !unbindLeg(*this, s, r.leg_seq_b, b))
      return false;
    const std::string type = r.comb_strategy_type;
    double need;
    if (type == "CNSJC" || type == "PXSJC") {
      // Leg b is the short one in both types; once the pair is split it has to be covered in full.
      need = b.value;
    } else if (type == "CXSJC") {
      // The short leg needs its full figure less the strike distance. With 3500, strikes of 3.0
      // and 3.1 and a multiplier of 10000 that is 3500 - 1000 = 2500.
      need = a.value - (b.strike - a.strike) * a.multiplier;
    } else if (type == "PNSJC") {
      need = a.value - (a.strike - b.strike) * a.multiplier;
    } else if (type == "KS" || type == "KKS") {
      const UnbindLeg& low = a.value < b.value ? a : b;
      need = low.value - low.p2 * a.multiplier;
    } else {
      return false;
    }
    // A negative need counts as 0, so one pair cannot lower what the others require.
    amount += r.comb_volume * std::max(need, 0.0);
  }
  return true;
}

// Starts a tidy-up of a strategy with many combination rows: split everything, then combine again
// into fewer rows. It only starts the split; the combining follows from continueAfterSplit.
void FutureStrategyTools::housekeepCombinations(FutureStrategy& s) {
  if (s.status != 1) return;
  if (s.combCount < kHousekeepingRows) {
    // Falling below the threshold forgets the warning, so the next time it is reached can be
    // logged again.
    housekeepingWarned_.erase(&s);
    return;
  }
  // A running task or a waiting close goes first; the tidy-up gets another chance on a later run.
  if (s.combTaskKind != 0 || s.closeIntent != 0) return;
  double need = 0, available = 0;
  const bool estimated = estimateUnbindFunds(s, need);
  if (const CTPAccount* account = worker_.account())
    if (AccountLedger* ledger = account->ledger()) {
      // The ledger's lock is held only for this one read and released before anything is logged or
      // sent.
      std::lock_guard<std::recursive_mutex> lock(ledger->mutex());
      available = ledger->m_available;
    }
  char text[320];
  // A failed estimate stops the tidy-up just as missing funds do, since a split frees margin
  // obligations that could not be met.
  if (!estimated || available < need * kHousekeepingFundsMargin) {
    // The insert succeeds only the first time, so a lasting shortage is logged once and not on
    // each run.
    if (housekeepingWarned_.insert(&s).second) {
      if (estimated)
        std::snprintf(text, sizeof text,
                      "策略[%d] 组合记录%d条达整理阈值, 但可用资金%.0f不足以支撑全部解绑(需%.0f×%.1f), 暂不整理", s.sequence,
                      s.combCount, available, need, kHousekeepingFundsMargin);
      else
        std::snprintf(text, sizeof text, "策略[%d] 组合记录%d条达整理阈值, 但保证金数据不全无法评估解绑资金, 暂不整理",
                      s.sequence, s.combCount);
      log(worker_, s, 2, text);
    }
    return;
  }
  std::snprintf(text, sizeof text, "策略[%d] 组合记录%d条达整理阈值, 资金充足(可用%.0f/需%.0f), 发起整理: 全量拆分后合并重组",
                s.sequence, s.combCount, available, need);
  log(worker_, s, 1, text);
  housekeepingWarned_.erase(&s);
  if (splitCombinationBeforeClose(s, s.comb_volume, -1) == 1 && s.closeIntent == 0) {
    // Registered only after the split is really out. Without this mark the strategy would stay
    // split when the task ends.
    s.closeIntent = 3;
    std::snprintf(text, sizeof text, "策略[%d] 整理拆分完成后将自动合并重组", s.sequence);
    log(worker_, s, 1, text);
  }
}

void FutureStrategyTools::runCombinationHousekeeping() {
  if (!stockOptionAccount()) return;
  auto& pool = worker_.strategyPool();
  // The strategies are collected first and handled afterwards, so the pool is not being walked
  // while requests are sent. Only objects that the pool also finds under their own id are taken.
  std::vector<FutureStrategy*> running;
  pool.forEachLive([&](FutureStrategy& s) {
    if (pool.find(s.id) == &s && s.status == 1) running.push_back(&s);
  });
  for (FutureStrategy* s : running) housekeepCombinations(*s);
}

// Kind 1 asks to combine and any other kind to split. Repeated checks may ask for the same split
// again and again, so a second one is not queued while the first waits; combine requests are not
// filtered.
void FutureStrategyTools::queueCombinationTask(int64_t strategyId, int kind, int lots) {
  if (kind != 1)
    for (const CombinationTask& t : combinationTasks_)
      if (t.strategyId == strategyId && t.kind != 1) return;  // one split per strategy waits at a time
  combinationTasks_.push_back({strategyId, kind, lots});
}

void FutureStrategyTools::runCombinationTasks() {
  if (combinationTasks_.empty()) return;
  // At most 100 tasks a call, so a long queue cannot hold up the run loop; the rest wait for the
  // next call.
  const std::size_t n = std::min<std::size_t>(combinationTasks_.size(), 100);
  const std::vector<CombinationTask> batch(combinationTasks_.begin(), combinationTasks_.begin() + static_cast<long>(n));
  // The batch is copied and taken off the queue before it runs, so tasks queued meanwhile are kept
  // for a later call and do not disturb the loop.
  combinationTasks_.erase(combinationTasks_.begin(), combinationTasks_.begin() + static_cast<long>(n));
  for (const CombinationTask& t : batch) {
    // Tasks hold an id, not a pointer: a strategy that has disappeared since it was queued is
    // passed over.
    FutureStrategy* s = t.strategyId != 0 ? findStrategy(t.strategyId) : nullptr;
    if (s == nullptr) continue;
    if (t.kind == 1) {
      const int answer = tryDeclareCombination(*s);
      // Codes -1 to -4 (single leg, not active, no class, nothing left) are expected and stay out
      // of the log.
      if (answer < -4) {
        char text[512];
        std::snprintf(text, sizeof text, "策略[%d] 发起组合失败 %d %s combVolume[%d]", s->sequence, answer,
                      lastError().c_str(), s->comb_volume);
        log(worker_, *s, 3, text);
      }
    } else {
      splitCombinationBeforeClose(*s, t.lots, -1);
    }
  }
}

// Compares the strategies' rows with the broker's combined positions and queues splits for those
// close to expiry. The list has to be complete: a combination that is not in it is taken as gone,
// so an empty list removes every row of the account's strategies.
void FutureStrategyTools::checkCombinationPositions(const std::vector<QKCombPosition>& positions) {
  const CTPAccount* account = worker_.account();
  if (account == nullptr || account->exchange_type != static_cast<int>(ExchangeType::SOPT)) return;
  std::unordered_set<std::string> reported;
  // The trade id field may be filled to its end without a terminator, so its length is limited to
  // the field's size; the rows below are read the same way.
  for (const QKCombPosition& p : positions) reported.insert(std::string(p.comTradeId, strnlen(p.comTradeId, sizeof p.comTradeId)));
  const int64_t nowSeconds = now();
  auto& pool = worker_.strategyPool();
  pool.forEachLive([&](FutureStrategy& s) {
    if (pool.find(s.id) != &s || std::strcmp(s.account_id, account->id) != 0) return;
    // Rows whose combination the broker no longer holds.
    bool removed = false;
    const std::string strategyId = std::to_string(s.id);
    // Runs from the end because removeRow puts the last row into the gap. The delete is queued and
    // the lots subtracted while r still holds the old row.
    for (int i = std::min(s.combCount, kStrategyMaxCombs) - 1; i >= 0; --i) {
      StrategyCombRecord& r = s.combs[i];
      if (reported.count(std::string(r.comb_trade_id, strnlen(r.comb_trade_id, sizeof r.comb_trade_id))) != 0) continue;
      worker_.persist(makeCombDelete(s.user_id, s.account_id, strategyId.c_str(), r.id));
      s.comb_volume -= r.comb_volume;
      removeRow(s, i);
      removed = true;
    }
    if (removed) {
      if (s.comb_volume < 1) s.comb_volume = 0;
      enqueueStrategyWrite(&worker_, &s, kDbStrategyCombInfo);
    }
    // Combined lots near expiry are split first; an unknown expiry asks for nothing.
    if (s.status != 1 || s.comb_volume <= 0) return;
    const int32_t expiry = earliestLegExpiry(s);
    if (expiry <= 0) return;  // no leg known, or a contract without its expiry date
    // One day ahead for KS and KKS pairs, four days as soon as one live row is a spread or its
    // type is unknown. These are the same distances that keep new combinations from being started.
    int64_t threshold = 86400;
    for (int i = 0; i < std::min(s.combCount, kStrategyMaxCombs); ++i)
      if (s.combs[i].comb_volume > 0 && (s.combs[i].comb_strategy_type[0] == '\0' || spreadCombinationType(s.combs[i].comb_strategy_type)))
        threshold = 345600;
    // Only queued here, because the pool is still being walked; runCombinationTasks sends the
    // split later.
    if (expiry - nowSeconds < threshold) queueCombinationTask(s.id, -1, s.comb_volume);
  });
}

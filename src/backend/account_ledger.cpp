/*
 * Keeps the books of one account from its own trades: closes are matched first in, first out
 * against stored lots, and profit, fees, option premium, margin and available funds follow from
 * that. A trade enters at bookTrade, which runs matchTrade, feeOf and refreshContractMargin in
 * that order and ends in recomputeEquity; price moves enter at refreshMarks. Contracts are found
 * only after bindAccount, and after lots are loaded with addLot, rebuildMargin recounts the margin
 * from them. Lots, totals and margin groups share one recursive mutex, because the methods call
 * one another while holding it.
 */
#include "backend/account_ledger.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "shared/runtime/backend_flags.h"
#include "shared/records/wire_records.h"
#include "shared/runtime/worker_trace.h"
#include "backend/node_option_state.h"
#include "broker/account_contract_tables.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/commission_ratios.h"
#include "shared/records/exchange_type.h"
#include "broker/instrument_tables.h"
#include "shared/records/qk_tick.h"
#include "shared/records/qk_trade_records.h"
#include "broker/tick_map.h"
#include "core/async_log_file.h"
#include "core/china_time.h"
#include "core/code_page.h"
#include "core/trace_print_utf8.h"
#include "paperctp/paper_process_state.h"
#include "shared/records/qk_tick_book.h"

namespace {

// Create and destroy are handed over as a pair through installAccountLedger, so that a ledger
// allocated here with new is also deleted here.
AccountLedger* createLedger(CTPAccount& owner) { return new AccountLedger(&owner); }
void destroyLedger(AccountLedger* ledger) { delete ledger; }

// Installed before main when this library is linked, so every account record built afterwards owns a
// ledger.
const bool g_ledgerHooksInstalled = [] {
  installAccountLedger();
  return true;
}();

int64_t wallSeconds() { return nowSeconds(); }

const char* fifoDirectionText(int direction) {
  return direction == 0 ? "BUY" : direction == 1 ? "SELL" : "UNKNOWN";
}

const char* buySellText(int direction) { return direction == 0 ? "买" : "卖"; }

bool isShfeOrIne(const ContractTradeInfo& c) {
  return std::strcmp(c.exchange, "SHFE") == 0 || std::strcmp(c.exchange, "INE") == 0;
}

// The contract code of a lot key: the text before its first '_'; empty for keys without one or
// starting with it.
std::string collectKeyContract(const std::string& key) {
  // "rb2510_-1" gives "rb2510". The cut is at the first underscore, so the contract code itself
  // must not hold one.
  const std::size_t p = key.find('_');
  if (p == std::string::npos || p == 0) return std::string();
  return key.substr(0, p);
}

}  // namespace

// The two per-lot margin fields of the contract record serve the ledger as open volume times
// multiplier: 3 lots at multiplier 10 are stored as 30. Multiplying by a price and a rate then
// gives the margin of the whole side.
double& ledgerLongQtyMult(ContractTradeInfo& c) noexcept { return c.longMarginPerLot; }
double& ledgerShortQtyMult(ContractTradeInfo& c) noexcept { return c.shortMarginPerLot; }
// The margin of each side as last added to the account's totals. updateContractMargin subtracts it
// before adding a new amount, so it may be reset only together with those totals, as rebuildMargin
// does.
double& ledgerChargedLong(ContractTradeInfo& c) noexcept { return c.runningMargin1; }
double& ledgerChargedShort(ContractTradeInfo& c) noexcept { return c.runningMargin2; }
// 0 means not grouped yet, a positive number is an index into m_groups, and -1 marks a contract
// that is charged on its own because the table was full.
int32_t& ledgerGroupIndex(ContractTradeInfo& c) noexcept { return c.marginBookIndex; }

// Side is +1 for long and -1 for short, which gives "rb2510_1" and "rb2510_-1". The yesterday
// segments and the lot queues use the same key, so one key reaches both.
std::string ledgerLotKey(const char* contract, int side) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s_%d", contract ? contract : "", side);
  return buf;
}

void installAccountLedger() {
  AccountLedgerHooks h;
  h.create = &createLedger;
  h.destroy = &destroyLedger;
  installAccountLedgerHooks(h);
}

AccountLedger::AccountLedger(CTPAccount* owner) : m_account(owner) {
  std::memset(m_accountId, 0, sizeof m_accountId);
  std::memset(m_groups, 0, sizeof m_groups);
  // recomputeGroupMargin counts the days to expiry with this clock, and falls back to wallSeconds
  // when the pointer is null.
  m_clock = &wallSeconds;
}

AccountLedger::~AccountLedger() { clearLots(); }

void AccountLedger::bindAccount(const char* accountId) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  std::memset(m_accountId, 0, sizeof m_accountId);
  copyFixedText(m_accountId, 33, accountId);
  m_contractsBound = true;
}

// The account id and the lots stay. findContract returns null from here on, so marking skips the
// lots and margin refreshes leave the margin as it stands, until bindAccount is called again.
void AccountLedger::unbindContracts() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_contractsBound = false;
}

// Starts the books from the broker's figures. The broker's margin is not taken over: m_margin
// comes from the lots alone. The available amount is likewise replaced at once by recomputeEquity,
// which derives it from the parts.
void AccountLedger::seedFunds(const QKBalanceUpdate& b) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_preBalance = b.preBalance;
  m_available = b.available;
  m_frozenMargin = b.frozenMargin;
  m_withdraw = b.withdraw;
  m_deposit = b.deposit;
  m_positionProfit = b.positionProfit;
  m_closeProfit = b.closeProfit;
  m_commission = b.commission;
  m_preCredit = b.preCredit;
  m_credit = b.credit;
  m_preMortgage = b.preMortgage;
  m_mortgage = b.mortgage;
  m_frozenCommission = b.frozenCommission;
  m_frozenCash = b.frozenCash;
  m_cashIn = 0;
  recomputeEquity();
}

bool AccountLedger::takeBrokerFrozen(double frozenMargin, double frozenCash, double frozenCommission) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  // Compared before the fields are overwritten. The new amounts are stored even when the answer is
  // false: a change of 0.004 in one of them still enters the available funds but is not reported
  // as a move.
  const bool moved = std::fabs(m_frozenMargin - frozenMargin) >= 0.01 || std::fabs(m_frozenCash - frozenCash) >= 0.01 ||
                     std::fabs(m_frozenCommission - frozenCommission) >= 0.01;
  m_frozenMargin = frozenMargin;
  m_frozenCash = frozenCash;
  m_frozenCommission = frozenCommission;
  recomputeEquity();
  return moved;
}

ContractTradeInfo* AccountLedger::findContract(const char* accountId, const char* code) const {
  if (!m_contractsBound || accountId == nullptr || code == nullptr || *code == '\0') return nullptr;
  FIX_STRING_OBJECT_POOL_MAP* table = findAccountContractTable(accountId);
  return table ? table->find(code) : nullptr;
}

// Without an owner the kind is 0, which feeOf treats like kinds 1, 2 and 4.
int AccountLedger::accountKind() const noexcept { return m_account ? m_account->exchange_type : 0; }

// Derives the equity figures from the running totals, in this order because each line uses the one
// before. It must run after a change to any total, m_margin included. Option results reach the
// equity only through premium: buying one option at 50 and selling it at 60 with multiplier 10
// books 500 out and 600 in, so the dynamic equity rises by 100. Adding m_optionCloseProfit here
// would count that 100 twice.
void AccountLedger::recomputeEquity() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_staticEquity = m_preBalance + m_deposit - m_withdraw;
  m_balance = m_staticEquity + m_closeProfit + m_positionProfit - m_commission + m_cashIn;
  m_dynamicEquity = m_balance + m_premiumIn - m_premiumOut;
  m_available = m_dynamicEquity - m_margin - m_frozenMargin - m_frozenCommission - m_frozenCash;
}

// ---- FIFO matching ---------------------------------------------------------------------------

double AccountLedger::matchQueue(std::deque<LedgerLot>& queue, const QKTradeData& trade, double m, int* today,
                                 int* yesterday, const char* offText) {
  // Takes the lots from the front, oldest first, until the trade's volume is covered or the queue
  // is empty. The counts are added to *today and *yesterday, not set, so a caller can first enter
  // what it took from elsewhere.
  const double p = trade.Price;
  int r = trade.Volume;
  double profit = 0;
  while (!queue.empty() && r > 0) {
    LedgerLot& lot = queue.front();
    const int held = std::abs(lot.quantity);
    const int t = std::min(held, r);
    // The side turns the sign for short lots: closing 2 short lots opened at 3500 at a price of
    // 3480 with multiplier 10 gives (3480 - 3500) * -1 * 2 * 10 = 400.
    const double lotProfit = (p - lot.averageCost) * lot.side * t * m;
    profit += lotProfit;
    diag("[FIFO] 平仓撮合段: %s 吃%s段(qty=%d) 取%d手 段成本%.4f @%.4f 段盈亏=%.2f", trade.InstrumentID,
        lot.today ? "今" : "昨", lot.quantity, t, lot.averageCost, p, lotProfit);
    // Must be decided before the quantity is reduced. Amount is a signed cash flow: 2 long lots at
    // 3500 with multiplier 10 start at -70000, and closing one at 3600 leaves -34000. An emptied
    // lot is set to exactly 0, while averageCost keeps the open price for the lots that remain.
    const bool usedUp = t * lot.side == lot.quantity;
    lot.quantity -= t * lot.side;
    lot.amount = usedUp ? 0.0 : lot.amount + t * p * lot.side * m;
    if (lot.today)
      *today += t;
    else
      *yesterday += t;
    r -= t;
    workerTrace("%s %s %s平 %d手 成本 %f 价格 %f 利润 %f\n", trade.OrderSysID, trade.InstrumentID,
                buySellText(trade.direction), t, lot.averageCost, p, profit);
    if (lot.quantity == 0) queue.pop_front();
  }
  if (r > 0)
    fault("[FIFO][异常] 平仓量未撮合完: %s %s 剩余%d手队列无持仓段可配, 该部分盈亏按0计(无持仓仍平仓?)", trade.InstrumentID,
        offText, r);
  return profit;
}

// Applies one trade to the lots and returns the profit it realised; an open returns 0. The two
// counters may be null and are cleared first, so a missing contract record leaves them at 0 with
// no lot touched.
double AccountLedger::matchTrade(const QKTradeData& trade, ContractTradeInfo* info, int* closedToday,
                                 int* closedYesterday) {
  int localT = 0, localY = 0;
  int* t = closedToday ? closedToday : &localT;
  int* y = closedYesterday ? closedYesterday : &localY;
  *t = 0;
  *y = 0;
  if (info == nullptr) return 0.0;
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const double m = info->multiplier;
  const double p = trade.Price;
  const int v = trade.Volume;
  const bool open = trade.offsetFlag == 0;
  // The side is that of the position, not of the order: a buy that opens and a sell that closes
  // both concern long lots (+1), a sell that opens and a buy that closes concern short lots (-1).
  const int side = open ? (trade.direction == 0 ? +1 : -1) : (trade.direction == 1 ? +1 : -1);
  const std::string key = ledgerLotKey(trade.InstrumentID, side);
  // Looking up with [] creates an empty queue for a new key. Having a queue therefore does not
  // mean having a position.
  std::deque<LedgerLot>& queue = m_lotQueues[key];
  diag("[FIFO] 撮合入口: trade_id=%s sysid=%s %s %s %s %d手@%.4f key=%s 队列段数=%d %s", trade.TradeID, trade.OrderSysID,
      trade.InstrumentID, fifoDirectionText(trade.direction), orderOffsetText(trade.offsetFlag), v, p, key.c_str(),
      static_cast<int>(queue.size()), info->isOption ? "期权" : "期货");

  if (open) {
    LedgerLot lot{};
    copyFixedText(lot.contract, sizeof lot.contract, trade.InstrumentID);
    lot.side = side;
    // Quantity carries the sign of the side and amount the opposite one. Selling 2 lots at 3500
    // with multiplier 10 gives quantity -2 and amount +70000; the average cost is then -70000 / -2
    // / 10 = 3500, positive for both sides. A zero volume or multiplier would divide by zero, so
    // the cost is 0 then.
    lot.quantity = side * v;
    lot.amount = lot.quantity == 0 ? 0.0 : -side * v * p * m;
    lot.averageCost = (lot.quantity == 0 || m == 0) ? 0.0 : lot.amount * -1 / lot.quantity / m;
    lot.today = true;
    queue.push_back(lot);
    diag("[FIFO] 开仓入队: %s dir=%d %d手 成本%.4f (今段) 入队后段数=%d", trade.InstrumentID, side, v, lot.averageCost,
        static_cast<int>(queue.size()));
    workerTrace("%s %s %s开 %d手 成本 %f\n", trade.OrderSysID, trade.InstrumentID, buySellText(trade.direction), v,
                lot.averageCost);
    return 0.0;
  }

  const char* offText = orderOffsetText(trade.offsetFlag);
  if (isShfeOrIne(*info)) {
    // A plain close (平) of these exchanges closes yesterday's position, as the counter books it: the
    // segment first, like a close-yesterday; with no segment it takes today's lots.
    const bool plainClose = trade.offsetFlag == 1;
    if (trade.offsetFlag == 3 || plainClose) {
      const auto it = m_yesterdaySegments.find(key);
      // A used-up segment stays in the map with quantity 0, so finding the key is not enough;
      // quantity times side tells whether lots are left.
      const bool segmentHolds = it != m_yesterdaySegments.end() && it->second.quantity * it->second.side > 0;
      if (plainClose && !segmentHolds) return matchQueue(queue, trade, m, t, y, offText);
      // Only a close-yesterday gets here without a segment, as a plain close has already gone to
      // the queue above.
      if (it == m_yesterdaySegments.end()) {
        fault("[FIFO][异常] 平昨无昨仓聚合段: key=%s 本笔%d手盈亏按0计(无持仓仍平昨?)", key.c_str(), v);
        return 0.0;
      }
      LedgerLot& seg = it->second;
      // The segment never goes below zero: what it cannot cover is taken from today's lots and the
      // mismatch with the broker's books is reported.
      const int held = std::max(0, seg.quantity * seg.side);
      // With 3 lots in the segment and a close of 5, 3 come from the segment at its average cost
      // and 2 are matched below against the queue. *y is 3 at that point, and matchQueue adds its
      // own counts to it.
      const int fromSegment = std::min(held, v);
      const double profit = (p - seg.averageCost) * seg.side * fromSegment * m;
      diag("[FIFO] 平昨撮合(昨仓聚合段): %s %d手 段成本%.4f @%.4f 段盈亏=%.2f", trade.InstrumentID, fromSegment,
          seg.averageCost, p, profit);
      workerTrace("%s %s %s平 %d手 成本 %f\n", trade.InstrumentID, trade.OrderSysID, buySellText(trade.direction),
                  fromSegment, seg.averageCost);
      const bool usedUp = fromSegment == held;
      seg.quantity -= seg.side * fromSegment;
      seg.amount = usedUp ? 0.0 : seg.amount + fromSegment * p * seg.side * m;
      *y += fromSegment;
      if (fromSegment == v) return profit;
      fault("[FIFO][异常] 平昨量超过昨仓聚合段: key=%s 本笔%d手 昨段仅%d手, 其余%d手从今仓段撮合(与柜台持仓不一致?)",
          key.c_str(), v, fromSegment, v - fromSegment);
      // The copy carries only the uncovered volume, so that matchQueue does not match the lots of
      // the segment a second time. Price, direction and ids stay those of the trade.
      QKTradeData rest = trade;
      rest.Volume = v - fromSegment;
      return profit + matchQueue(queue, rest, m, t, y, offText);
    }
    // A close-today works on the queue alone and leaves the yesterday segment as it is.
    if (trade.offsetFlag == 2) return matchQueue(queue, trade, m, t, y, offText);
    return 0.0;
  }
  // On the other exchanges close and close-today use the same queue, so the age of the lots at its
  // front, not the flag, decides how many count as today's.
  if (trade.offsetFlag == 1 || trade.offsetFlag == 2) return matchQueue(queue, trade, m, t, y, offText);
  return 0.0;
}

// ---- booking ---------------------------------------------------------------------------------

double AccountLedger::feeOf(const FeeBasis& b, const ContractTradeInfo& info) const {
  const double v = b.volume, turnover = b.turnover;
  const int t = b.closedToday, y = b.closedYesterday;
  const bool open = b.offsetFlag == 0;
  const int kind = accountKind();
  if (kind == 0 || kind == 1 || kind == 2 || kind == 4) {
    if (open) return turnover * info.openRatioByMoney + v * info.openRatioByVolume;
    // With a matched split each part is charged at its own rate. For 3 lots with a turnover of
    // 105000, 2 of yesterday and 1 of today, one lot is 35000; at money ratios of 0.0001 and
    // 0.0003 the fee is 7 + 10.5 = 17.5, before the per-lot parts. When no lot was matched, the
    // offset flag chooses the rate instead.
    if (t != 0 || y != 0) {
      const double unit = v > 0 ? turnover / v : 0.0;
      return y * unit * info.closeRatioByMoney + y * info.closeRatioByVolume + t * unit * info.closeTodayRatioByMoney +
             t * info.closeTodayRatioByVolume;
    }
    if (b.offsetFlag == 2) return v * info.closeTodayRatioByVolume + turnover * info.closeTodayRatioByMoney;
    return v * info.closeRatioByVolume + turnover * info.closeRatioByMoney;
  }
  // This kind is charged by the offset flag alone; the split into today's and yesterday's lots
  // plays no part.
  if (kind == 3) {
    if (open && b.direction == 1) return 0;  // a sell to open of a stock option costs nothing
    if (open) return v * info.openRatioByVolume + turnover * info.openRatioByMoney;
    if (b.offsetFlag == 2) return v * info.closeTodayRatioByVolume + turnover * info.closeTodayRatioByMoney;
    return v * info.closeRatioByVolume + turnover * info.closeRatioByMoney;
  }
  return 0;
}

// Charges the trades that bookTrade set aside, once the rates of their contract are known, and
// forgets them so that a second call adds nothing. The list is keyed by the trade's InstrumentID,
// so info.contract must be the same text.
void AccountLedger::chargeFeesAwaitingRates(const ContractTradeInfo& info) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  auto it = m_feesAwaitingRates.find(info.contract);
  if (it == m_feesAwaitingRates.end() || !commissionRatiosKnown(commissionRatiosOf(info))) return;
  double fees = 0;
  for (const FeeBasis& b : it->second) fees += feeOf(b, info);
  // Read before the erase, which invalidates the iterator.
  const int trades = static_cast<int>(it->second.size());
  m_feesAwaitingRates.erase(it);
  m_commission += fees;
  recomputeEquity();
  log("[资金] %s 手续费率已查到, 补记此前 %d 笔成交的手续费 %.2f | 累计手续费=%.2f 可用=%.2f", info.contract, trades, fees, m_commission,
      m_available);
}

int AccountLedger::feesAwaitingRates(const char* contract) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  auto it = m_feesAwaitingRates.find(contract);
  return it == m_feesAwaitingRates.end() ? 0 : static_cast<int>(it->second.size());
}

// Books one trade in full; without a contract record nothing is booked and both counters are 0.
// The caller gets the split into today's and yesterday's lots through the two pointers, either of
// which may be null.
void AccountLedger::bookTrade(const QKTradeData& trade, ContractTradeInfo* info, int* closedToday,
                              int* closedYesterday) {
  int localT = 0, localY = 0;
  int* tp = closedToday ? closedToday : &localT;
  int* yp = closedYesterday ? closedYesterday : &localY;
  *tp = 0;
  *yp = 0;
  if (info == nullptr) return;
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const double v = trade.Volume;
  const double p = trade.Price;
  const double m = info->multiplier;
  const double turnover = std::fabs(v * p * m);
  // Must come before the fee, which depends on the split that matching finds, and before the
  // margin, which is computed from the lots left afterwards.
  const double profit = matchTrade(trade, info, tp, yp);
  const int t = *tp, y = *yp;

  FeeBasis basis;
  basis.volume = v;
  basis.turnover = turnover;
  basis.direction = trade.direction;
  basis.offsetFlag = trade.offsetFlag;
  basis.closedToday = t;
  basis.closedYesterday = y;
  const double fee = feeOf(basis, *info);
  if (!commissionRatiosKnown(commissionRatiosOf(*info))) {
    // Not booked at 0 in silence: the fee is charged once the contract's rates come in.
    m_feesAwaitingRates[trade.InstrumentID].push_back(basis);
    log("[资金][告警] %s 手续费率尚未查到, 本笔手续费暂记0, 查到费率后补记", trade.InstrumentID);
  }

  // Premium follows the direction for opens and closes alike: a buy pays it and a sell receives
  // it.
  if (info->isOption) {
    if (trade.direction == 0)
      m_premiumOut += v * p * m;
    else
      m_premiumIn += v * p * m;
  }
  m_commission += fee;
  // Option profit has its own total because recomputeEquity adds m_closeProfit to the balance,
  // while the result of an option is already in its premiums.
  if (info->isOption)
    m_optionCloseProfit += profit;
  else
    m_closeProfit += profit;
  // Charged at the held lots' own open prices (not all at this trade's), as the broker does.
  refreshContractMargin(trade.InstrumentID, 0);
  // Has to follow the margin refresh, which changes m_margin but not the available funds.
  recomputeEquity();
  log("[资金] 成交结算: %s 本笔pnl=%.2f 本笔手续费=%.4f 平今%d手/平昨%d手 | 累计: 期权平仓盈亏=%.2f 期货平仓盈亏=%.2f 手续费=%.2f 权利金收=%.2f/支=%.2f 持仓盈亏=%.2f 保证金=%.2f 可用=%.2f 动态权益(含期权)=%.2f",
      trade.InstrumentID, profit, fee, t, y, m_optionCloseProfit, m_closeProfit, m_commission, m_premiumIn, m_premiumOut,
      m_positionProfit, m_margin, m_available, m_dynamicEquity);
  logFifoSnapshot(trade.InstrumentID);
}

// ---- marking ---------------------------------------------------------------------------------

void AccountLedger::markLot(const LedgerLot& lot, double* futuresFloat, double* optionFloat, double* longValue,
                            double* shortValue) {
  if (lot.contract[0] == '\0') return;
  // A lot that cannot be valued adds nothing to the sums: its contract is not found, it has no
  // quantity or there is no usable price.
  ContractTradeInfo* info = findContract(m_accountId, lot.contract);
  if (info == nullptr) return;
  int kind = -1;
  // The kind is an index into backendTickMaps, so it must lie between 0 and 7.
  if (!lookupAccountExchangeType(m_accountId, &kind) || kind < 0 || kind > 7) return;
  if (lot.quantity == 0) return;
  const bool paper = kind == static_cast<int>(ExchangeType::PaperCTP);
  QKTick tick{};
  double mark = 0;
  if (backendTickMaps[kind].read(lot.contract, tick)) {
    mark = tick.lastPrice;
    // The simulated counter marks its positions at the last price, whatever the node option: the books
    // of a simulated account mark as it does, so that their equity is the counter's at every moment.
    const bool atLast = paper || g_profit_use_last_price.load(std::memory_order_relaxed);
    // A long lot is valued at the bid and a short one at the ask, the prices at which they could
    // be closed now.
    if (!atLast) mark = lot.side == 1 ? bookBidOf(tick) : bookAskOf(tick);
  } else if (!paper || !info->isOption || !paperCTP::findLastMark(lot.contract, mark)) {
    // An option of the simulated counter whose ticks passed before the back end took the contract (a
    // paused replay) is valued at the counter's own mark, as the counter values it from its first lot.
    return;
  }
  // A price of 0 or the largest double means that no price is known. Taking it as a mark would
  // show a huge false profit or loss.
  if (mark == 0.0 || mark == std::numeric_limits<double>::max()) return;
  const double m = info->multiplier;
  // The absolute quantity is needed because side already carries the sign; with the signed
  // quantity, short lots would have it applied twice.
  const double pnl = (mark - lot.averageCost) * lot.side * std::abs(lot.quantity) * m;
  if (info->isOption) {
    *optionFloat += pnl;
    const double value = std::abs(lot.quantity) * mark * m;
    if (lot.side == 1 && longValue) *longValue += value;
    if (lot.side == -1 && shortValue) *shortValue += value;
  } else {
    *futuresFloat += pnl;
  }
}

// Sums over all lots from zero, so the result does not depend on earlier calls. The two float
// pointers are required, the two option value pointers may be null.
void AccountLedger::markToMarket(double* futuresFloat, double* optionFloat, double* longValue, double* shortValue) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  *futuresFloat = 0;
  *optionFloat = 0;
  if (longValue) *longValue = 0;
  if (shortValue) *shortValue = 0;
  for (const auto& [key, seg] : m_yesterdaySegments) markLot(seg, futuresFloat, optionFloat, longValue, shortValue);
  for (const auto& [key, queue] : m_lotQueues)
    for (const LedgerLot& lot : queue) markLot(lot, futuresFloat, optionFloat, longValue, shortValue);
}

// Replaces the position profit, including the figure seeded from the broker, by the float of the
// futures lots. The option float and option values are kept for display only and do not enter
// recomputeEquity.
void AccountLedger::refreshMarks() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  double f = 0, o = 0, lv = 0, sv = 0;
  markToMarket(&f, &o, &lv, &sv);
  m_positionProfit = f;
  m_futuresFloatProfit = f;
  m_optionFloatProfit = o;
  m_optionLongValue = lv;
  m_optionShortValue = sv;
  recomputeEquity();
}

// Copies the stored figures without computing anew, so the marks are those of the last
// refreshMarks.
void AccountLedger::exportSnapshot(QKBalanceUpdate& r) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  // A ledger read before its set-up bound it still names its account: funds records without an id
  // reach no account's cache on the front end.
  const char* id = m_accountId[0] != '\0' || m_account == nullptr ? m_accountId : m_account->id;
  copyFixedText(r.accountId, sizeof r.accountId, id);
  // Clears the gap between the fields, so that no leftover bytes go out with the record.
  std::memset(r.pad33, 0, sizeof r.pad33);
  r.preBalance = m_preBalance;
  r.balance = m_balance;
  r.available = m_available;
  r.frozenMargin = m_frozenMargin;
  r.currMargin = m_margin;
  r.withdraw = m_withdraw;
  r.deposit = m_deposit;
  r.positionProfit = m_positionProfit;
  r.closeProfit = m_closeProfit;
  r.commission = m_commission;
  r.preCredit = m_preCredit;
  r.credit = m_credit;
  r.preMortgage = m_preMortgage;
  r.mortgage = m_mortgage;
  r.frozenCommission = m_frozenCommission;
  r.frozenCash = m_frozenCash;
  r.staticEquity = m_staticEquity;
  r.dynamicEquity = m_dynamicEquity;
  r.premiumIn = m_premiumIn;
  r.premiumOut = m_premiumOut;
  r.cashIn = m_cashIn;
  r.optionLongValue = m_optionLongValue;
  r.optionShortValue = m_optionShortValue;
  r.futuresFloatProfit = m_futuresFloatProfit;
  r.optionFloatProfit = m_optionFloatProfit;
  r.optionCloseProfit = m_optionCloseProfit;
}

// Shared end of log, fault and diag: the first writes to the account log, the last to the
// diagnostic trace, and fault to both. Text beyond 1023 bytes is cut off.
void AccountLedger::writeLine(bool toTrader, bool toDiagnostics, const char* format, va_list ap) {
  char text[1024];
  if (std::vsnprintf(text, sizeof text, format, ap) < 0) return;
  if (toDiagnostics) TracePrintUtf8("%s", text);
  AsyncLogFile* f = m_log;
  if (!toTrader || f == nullptr || !f->isOpen()) return;
  // Some formats end in a line break and others do not; it is stripped here because the log takes
  // whole lines.
  std::size_t len = std::strlen(text);
  while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) text[--len] = '\0';
  // The ledger's lines are written in UTF-8; the account log takes them in the system code page.
  const std::string line = std::string(nowBeijingText()) + "\t" + text;
  f->appendLine(utf8ToAcp(line.c_str()));
}

void AccountLedger::log(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  writeLine(true, false, format, ap);
  va_end(ap);
}

void AccountLedger::fault(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  writeLine(true, true, format, ap);
  va_end(ap);
}

void AccountLedger::diag(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  writeLine(false, true, format, ap);
  va_end(ap);
}

// ---- volumes and margin ----------------------------------------------------------------------

double AccountLedger::openVolume(const char* contract, int side) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const std::string key = ledgerLotKey(contract, side);
  double sum = 0;
  auto s = m_yesterdaySegments.find(key);
  if (s != m_yesterdaySegments.end()) sum += std::abs(s->second.quantity);
  auto q = m_lotQueues.find(key);
  if (q != m_lotQueues.end())
    for (const LedgerLot& lot : q->second) sum += std::abs(lot.quantity);
  return sum;
}

double AccountLedger::averageOpenPrice(const char* contract, int side) const { return averagePrice(contract, side, false); }

double AccountLedger::averageMarginPrice(const char* contract, int side) const { return averagePrice(contract, side, true); }

// Average weighted by volume: 2 lots at 100 and 1 at 130 give 110, and no lots give 0. With
// atMarginPrice a lot's margin price is used where it is above 0, otherwise its open cost.
double AccountLedger::averagePrice(const char* contract, int side, bool atMarginPrice) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const std::string key = ledgerLotKey(contract, side);
  double qty = 0, cost = 0;
  auto add = [&](const LedgerLot& l) {
    qty += std::abs(l.quantity);
    cost += std::abs(l.quantity) * (atMarginPrice && l.marginPrice > 0 ? l.marginPrice : l.averageCost);
  };
  auto s = m_yesterdaySegments.find(key);
  if (s != m_yesterdaySegments.end()) add(s->second);
  auto q = m_lotQueues.find(key);
  if (q != m_lotQueues.end())
    for (const LedgerLot& lot : q->second) add(lot);
  return qty == 0 ? 0.0 : cost / qty;
}

// Recomputes what a contract is charged and passes only the difference on to its group or to
// m_margin. The volume fields must be current, which refreshContractMargin sees to. A price x
// above 0 applies to both sides; otherwise each side uses its average open price.
void AccountLedger::updateContractMargin(ContractTradeInfo& c, double x) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const double longPrice = x > 0 ? x : averageOpenPrice(c.contract, +1);
  const double shortPrice = x > 0 ? x : averageOpenPrice(c.contract, -1);
  const double m = c.multiplier;
  double longMargin = 0, shortMargin = 0;
  if (c.isOption && accountKind() == static_cast<int>(ExchangeType::PaperCTP)) {
    // The simulated counter charges a sold option as a future, at its short rate on the open price
    // (yesterday's lots on the settlement price they were carried over at).
    const double basis = x > 0 ? x : averageMarginPrice(c.contract, -1);
    if (c.shortMarginRatio > 0 && c.shortMarginRatio <= 1) shortMargin = basis * ledgerShortQtyMult(c) * c.shortMarginRatio;
  } else if (c.isOption) {
    // Only the sold side of an option is charged. For 2 lots with multiplier 10, price 50 and 3000
    // per lot this is (20 / 10) * (10 * 50 + 3000) = 7000.
    if (c.optionMarginPerLot > 0 && m > 0)
      shortMargin = (ledgerShortQtyMult(c) / m) * (m * shortPrice + c.optionMarginPerLot);
  } else {
    // 3 long lots at 3500 with multiplier 10 and a ratio of 0.1 are charged 3500 * 30 * 0.1 =
    // 10500. A ratio outside 0 to 1 counts as not known and charges nothing.
    if (c.longMarginRatio > 0 && c.longMarginRatio <= 1) longMargin = longPrice * ledgerLongQtyMult(c) * c.longMarginRatio;
    if (c.shortMarginRatio > 0 && c.shortMarginRatio <= 1)
      shortMargin = shortPrice * ledgerShortQtyMult(c) * c.shortMarginRatio;
  }
  if (!std::isfinite(longMargin)) longMargin = 0;
  if (!std::isfinite(shortMargin)) shortMargin = 0;
  double& chargedLong = ledgerChargedLong(c);
  double& chargedShort = ledgerChargedShort(c);
  // Leaving here also means that a contract with no margin yet takes up no entry in the group
  // table.
  if (longMargin == chargedLong && shortMargin == chargedShort) return;

  int32_t& group = ledgerGroupIndex(c);
  // The group is looked up once, by exchange and product, and then remembered in the contract
  // record. Index 0 of the table stays unused, since 0 stands for not grouped. An existing group
  // takes over the contract's expiry date if it is the earlier one.
  if (group == 0) {
    const uint8_t code = exchangeIdToCode(c.exchange);
    for (int h = 1; h <= m_groupCount; ++h) {
      MarginGroup& g = m_groups[h];
      if (g.inUse && g.exchangeCode == code && std::strcmp(g.product, c.product) == 0) {
        group = h;
        if (c.expireDate > 0 && (g.earliestExpiry == 0 || g.earliestExpiry > c.expireDate)) g.earliestExpiry = c.expireDate;
        break;
      }
    }
    if (group == 0) {
      const int next = m_groupCount + 1;
      if (next >= kGroupEntries) {
        diag("[MARGIN] 分组表满(%d), 合约 %s 独立计(双边全额)\n", kGroupEntries, c.contract);
        group = -1;
      } else {
        MarginGroup& g = m_groups[next];
        std::memset(&g, 0, sizeof g);
        copyFixedText(g.product, sizeof g.product, c.product);
        g.exchangeCode = code;
        g.earliestExpiry = c.expireDate;
        g.inUse = true;
        g.optionGroup = c.isOption;
        m_groupCount = next;
        group = next;
      }
    }
  }
  // Without a group there is no offset between the sides: both are added to m_margin in full.
  if (group < 0) {
    m_margin += (longMargin + shortMargin) - (chargedLong + chargedShort);
    if (m_margin < 0) m_margin = 0;
    chargedLong = longMargin;
    chargedShort = shortMargin;
    return;
  }
  if (group > m_groupCount) return;  // stale index into a cleared table; the rebuild re-groups it
  MarginGroup& g = m_groups[group];
  // The contract's old share is exchanged for the new one: if the group holds 18500 and the
  // contract goes from 10500 to 7000, the group holds 15000. The floor of 0 keeps rounding
  // leftovers from turning a sum negative.
  g.longSum = std::max(0.0, g.longSum + longMargin - chargedLong);
  g.shortSum = std::max(0.0, g.shortSum + shortMargin - chargedShort);
  chargedLong = longMargin;
  chargedShort = shortMargin;
  recomputeGroupMargin(group);
}

// Brings the volume fields in line with the lots and then the margin. It does not touch the
// available funds, so the caller runs recomputeEquity afterwards, as bookTrade does.
void AccountLedger::refreshContractMargin(const char* code, double price) {
  if (code == nullptr || *code == '\0') return;
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  ContractTradeInfo* c = findContract(m_accountId, code);
  if (c == nullptr) return;
  ledgerLongQtyMult(*c) = openVolume(code, +1) * c->multiplier;
  ledgerShortQtyMult(*c) = openVolume(code, -1) * c->multiplier;
  updateContractMargin(*c, price);
}

void AccountLedger::recomputeGroupMargin(int h) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  if (h <= 0 || h > m_groupCount || !m_groups[h].inUse) return;
  MarginGroup& g = m_groups[h];
  int64_t days = std::numeric_limits<int64_t>::max();
  if (g.earliestExpiry > 0) {
    const int64_t now = m_clock ? m_clock() : wallSeconds();
    // Whole days, rounded down: 5 days and 20 hours count as 5, and a date in the past as 0.
    // Without an expiry date the largest value stays, so the group never counts as near expiry.
    days = std::max<int64_t>(0, (static_cast<int64_t>(g.earliestExpiry) - now) / 86400);
  }
  double result;
  // A paper account (kind 4) is charged as its counter charges it: the paper CTP sums every position
  // record's own margin, both sides of a product in full whatever the exchange, so the funds pane and
  // the counter tell one margin.
  if (g.optionGroup || accountKind() == 4) {
    result = g.longSum + g.shortSum;
  } else {
    // With 10500 long and 8000 short, the larger side alone charges 10500 and both sides together
    // 18500. Codes 1 and 2 change from the first to the second when 5 days or fewer remain; codes
    // 3 and 6 stay with the larger side.
    switch (g.exchangeCode) {
      case 1:
      case 2:
        result = days <= 5 ? g.longSum + g.shortSum : std::max(g.longSum, g.shortSum);
        break;
      case 3:
      case 6:
        result = std::max(g.longSum, g.shortSum);
        break;
      default:
        result = g.longSum + g.shortSum;
        break;
    }
  }
  if (result == g.charged) return;
  const double previous = g.charged;
  // m_margin is kept by differences, so g.charged must always be the amount this group has in it.
  m_margin += result - previous;
  g.charged = result;
  // Once the total is not finite, adding differences cannot bring it back, so it is summed again
  // from the groups whose charge is finite.
  if (!std::isfinite(m_margin)) {
    double sum = 0;
    for (int i = 1; i <= m_groupCount; ++i)
      if (m_groups[i].inUse && std::isfinite(m_groups[i].charged)) sum += m_groups[i].charged;
    m_margin = sum;
    diag("[MARGIN] 非有限自愈: m_margin→Σ组=%.2f (触发组=%s)\n", m_margin, g.product);
  } else if (m_margin < 0) {
    diag("[MARGIN] 漂移: m_margin=%.2f<0 (组=%s %.2f→%.2f), 已夹 0\n", m_margin, g.product, previous, result);
    m_margin = 0;
  }
}

// Recounts the whole margin from the lots. Totals, groups and the contracts' charges are cleared
// together first: an old charge equal to the new one would make updateContractMargin return early
// and leave the contract out of the new total.
void AccountLedger::rebuildMargin() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_margin = 0;
  std::memset(m_groups, 0, sizeof m_groups);
  m_groupCount = 0;
  // Every contract of the account forgets its group and charges, so that none keeps an index into the
  // cleared table.
  if (m_contractsBound) {
    if (FIX_STRING_OBJECT_POOL_MAP* table = findAccountContractTable(m_accountId)) {
      ContractTradeInfo* recs = table->records();
      // Only records that hold something are written: the pages of the others stay shared with the
      // other accounts of the kind.
      for (int i = 0; i < table->used(); ++i) {
        if (ledgerGroupIndex(recs[i]) != 0) ledgerGroupIndex(recs[i]) = 0;
        if (ledgerChargedLong(recs[i]) != 0) ledgerChargedLong(recs[i]) = 0;
        if (ledgerChargedShort(recs[i]) != 0) ledgerChargedShort(recs[i]) = 0;
      }
    }
  }
  std::vector<std::string> contracts;
  std::set<std::string> seen;
  auto collect = [&](const std::string& key) {
    const std::string c = collectKeyContract(key);
    // The long and short keys of a contract give the same code, and the set keeps it from being
    // charged twice.
    if (!c.empty() && seen.insert(c).second) contracts.push_back(c);
  };
  for (const auto& [key, seg] : m_yesterdaySegments) collect(key);
  for (const auto& [key, q] : m_lotQueues) collect(key);
  for (const std::string& code : contracts) {
    ContractTradeInfo* c = findContract(m_accountId, code.c_str());
    if (c == nullptr) continue;
    ledgerGroupIndex(*c) = 0;
    ledgerChargedLong(*c) = 0;
    ledgerChargedShort(*c) = 0;
    ledgerLongQtyMult(*c) = openVolume(code.c_str(), +1) * c->multiplier;
    ledgerShortQtyMult(*c) = openVolume(code.c_str(), -1) * c->multiplier;
    // Price 0 makes it use the average open prices of the lots.
    updateContractMargin(*c, 0);
  }
  recomputeEquity();
  diag("[MARGIN] 全量重建: %zu 个合约, %d 个品种组, m_margin=%.2f, 可用=%.2f\n", contracts.size(), m_groupCount, m_margin,
      m_available);
}

// Removes the lots only. Margin, groups and funds keep their amounts until rebuildMargin runs.
void AccountLedger::clearLots() {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  m_yesterdaySegments.clear();
  m_lotQueues.clear();
}

void AccountLedger::logFifoSnapshot(const char* code) {
  if (code == nullptr) return;
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  for (int side : {+1, -1}) {
    const std::string key = ledgerLotKey(code, side);
    auto s = m_yesterdaySegments.find(key);
    if (s != m_yesterdaySegments.end())
      diag("[FIFO快照] %s 昨仓聚合段(SHFE/INE): qty=%d avgCost=%.4f amount=%.2f", key.c_str(), s->second.quantity,
          s->second.averageCost, s->second.amount);
    auto q = m_lotQueues.find(key);
    if (q == m_lotQueues.end() || q->second.empty()) {
      diag("[FIFO快照] %s 队列空", key.c_str());
      continue;
    }
    int i = 0;
    for (const LedgerLot& lot : q->second)
      diag("[FIFO快照] %s 段%d(%s): qty=%d avgCost=%.4f amount=%.2f", key.c_str(), i++, lot.today ? "今" : "昨",
          lot.quantity, lot.averageCost, lot.amount);
  }
}

// There is one segment per contract and side, so a second one replaces the first and the caller
// must pass yesterday's lots already summed up. Queue lots are appended, so they must be added
// oldest first for the matching order to hold.
void AccountLedger::addLot(const LedgerLot& lot, bool asYesterdaySegment) {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  const std::string key = ledgerLotKey(lot.contract, lot.side);
  if (asYesterdaySegment)
    m_yesterdaySegments[key] = lot;
  else
    m_lotQueues[key].push_back(lot);
}

// The pointer leads into the live queue and the lock ends with the call, so use it only while no
// lots are removed. Null means that the key was never used; a queue without lots is returned as an
// empty one.
const std::deque<LedgerLot>* AccountLedger::lotQueue(const char* contract, int side) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  auto q = m_lotQueues.find(ledgerLotKey(contract, side));
  return q == m_lotQueues.end() ? nullptr : &q->second;
}

// A segment that was closed completely is still returned, with quantity 0.
const LedgerLot* AccountLedger::yesterdaySegment(const char* contract, int side) const {
  std::lock_guard<std::recursive_mutex> lk(m_mutex);
  auto s = m_yesterdaySegments.find(ledgerLotKey(contract, side));
  return s == m_yesterdaySegments.end() ? nullptr : &s->second;
}

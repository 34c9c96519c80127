// Position and funds bookkeeping: release of what a cancelled order froze, the booking of every
// trade into the position, its lots, the close details and the funds, and the account roll-up.
#include <algorithm>
#include <cmath>

#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {


void writeRow(const ReplaceStatement& s) { writeRowTo(paperStore(), s); }

// The lot's own trading day is compared, not that of the closing trade. openBooking copies one
// date into both fields, so a lot it has just booked counts as today's.
bool isTodayDetail(const CThostFtdcInvestorPositionDetailField& d) { return textOf(d.OpenDate) == textOf(d.TradingDay); }

// A futures position after a trade, marked at the instrument's price now (the mark of its last
// tick) as that tick marked the lots before it: the next tick at the same price marks nothing, so a
// profit left at the trade's price, or without the lots just opened, would stay until the price
// moves. Without a mark it is priced at `fallback` (at none: left as it stands).
void markAfterTrade(CThostFtdcInvestorPositionField& p, double rvm, const CThostFtdcDepthMarketDataField& tick,
                    double fallback) {
  const double mark = markPriceOf(tick);
  const double at = mark != 0 ? mark : fallback;
  if (at == 0) return;
  if (mark != 0) p.SettlementPrice = mark;
  // PosiDirection '2' is long. With rvm 10, 2 lots, a PositionCost of 2000 and a price of 105, a
  // long shows 10 * 105 * 2 - 2000 = 100 and a short -100. Position and PositionCost must
  // therefore already include the trade.
  p.PositionProfit = (rvm * at * p.Position - p.PositionCost) * (p.PosiDirection == '2' ? 1.0 : -1.0);
}

}  // namespace

// Tells whether a live opening order other than `except` may still have something frozen on this
// instrument and side. releaseOpenFreeze clears what is left over on the side only when the answer
// is no. The scan also drops finished orders from liveOrders_, so it changes the list and its
// order.
bool CPaperTraderApi::hasOtherLiveOpenOrder(const std::string& id, char side, const CThostFtdcOrderField& except) {
  for (std::size_t i = 0; i < liveOrders_.size();) {
    const OrderRecord* r = liveOrders_[i];
    if (r->isFinished()) {
      // The last entry takes the place of the finished one and i stays put, so the moved entry is
      // examined next.
      liveOrders_[i] = liveOrders_.back();
      liveOrders_.pop_back();
      continue;
    }
    ++i;
    const CThostFtdcOrderField& o = r->order;
    // A conditional order that has not been triggered ('b') does not count. The address recognises
    // the order itself, and the system id with the exchange recognises another copy of it.
    if (&o == &except || o.OrderStatus == 'b') continue;
    if (textOf(o.OrderSysID) == textOf(except.OrderSysID) && textOf(o.ExchangeID) == textOf(except.ExchangeID))
      continue;
    if (textOf(o.InstrumentID) == id) {
      if (o.CombOffsetFlag[0] == '0' && o.Direction == side) return true;
      continue;
    }
    // A live combination order with this leg may freeze it: counted, to be safe.
    std::vector<std::string> legs;
    splitCombinationLegs(textOf(o.InstrumentID), legs);
    // The leg's side is not checked. A needless yes only leaves a remainder frozen, while a wrong
    // no would release what another order still needs.
    if (legs.size() > 1 && std::find(legs.begin(), legs.end(), id) != legs.end()) return true;
  }
  return false;
}

// The pointer leads into the map itself and is null for an unknown key. The release and booking
// methods take positionsMutex_ before the lookup and hold it for as long as they use the record.
PositionRecord* CPaperTraderApi::findPosition(const std::string& key) {
  auto it = positions_.find(key);
  return it == positions_.end() ? nullptr : &it->second;
}

// Available is derived from Balance, so Balance comes first. With a PreBalance of 500000, a
// position profit of 100, a commission of 12, a margin of 3000 and the rest zero, Balance is
// 500088 and Available 497088.
void CPaperTraderApi::recomputeBalance() {
  auto& a = tradingAccount_;
  a.Balance = a.PreBalance + a.Deposit - a.Withdraw + a.PositionProfit + a.CloseProfit + a.CashIn - a.Commission;
  a.Available = a.Balance - a.CurrMargin - a.FrozenMargin - a.FrozenCash;
}

// With `resum` the totals are built again from the positions; without it only Balance and
// Available follow from the totals as they stand. It takes no lock itself: the bookings call it
// with positionsMutex_ held, and locking that mutex again would block. PreBalance, Deposit and
// Withdraw belong to the account alone and are left untouched.
void CPaperTraderApi::updateTradingAccount(bool resum, bool write) {
  auto& a = tradingAccount_;
  if (resum) {
    // Without this reset each booking would add all positions on top of the previous totals.
    a.PositionProfit = a.CloseProfit = a.Commission = a.CurrMargin = a.FrozenMargin = a.FrozenCash = a.CashIn = 0;
    for (const auto& [key, rec] : positions_) {
      const auto& p = rec.position;
      a.PositionProfit += p.PositionProfit;
      a.CloseProfit += p.CloseProfit;
      a.Commission += p.Commission;
      a.CurrMargin += p.UseMargin;
      a.FrozenMargin += p.FrozenMargin;
      a.FrozenCash += p.FrozenCash;
      a.CashIn += p.CashIn;
    }
  }
  recomputeBalance();
  if (write) writeTradingAccount();
}

void CPaperTraderApi::writeTradingAccount() { writeRow(makeTradingAccountReplace(tradingAccount_)); }

// Splits a cancelled order into its legs and sends each to the release that fits its offset.
// frozenPerLot is indexed like the legs, with entry 0 serving a plain order.
void CPaperTraderApi::releaseFrozen(const CThostFtdcOrderField& order, const std::vector<LegFreeze>& frozenPerLot) {
  if (order.OrderStatus != '5') return;
  CThostFtdcInstrumentField inst{};
  if (!findInstrument(textOf(order.InstrumentID), inst)) return;
  const bool open = order.CombOffsetFlag[0] == '0';
  // A leg without a recorded freeze gets null, which makes the release price it again.
  auto legFreeze = [&](std::size_t i) { return i < frozenPerLot.size() ? &frozenPerLot[i] : nullptr; };
  if (inst.ProductClass != '3') {
    // A closing order froze the position it was to reduce, which lies on the opposite side: a sell
    // that closes belongs to the long position.
    if (open) releaseOpenFreeze(std::string(textOf(order.InstrumentID)), order.Direction, inst, order, legFreeze(0));
    else
      releaseCloseFreeze(std::string(textOf(order.InstrumentID)), oppositeDirection(order.Direction), inst, order,
                         legFreeze(0));
    return;
  }
  std::vector<std::string> legs;
  splitCombinationLegs(textOf(order.InstrumentID), legs);
  const bool swap = order.IsSwapOrder != 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const bool odd = i % 2 == 1;
    // Legs alternate in side, starting from the order's direction. A buy that opens A and B
    // concerns long A and short B; a buy that closes them concerns short A and long B.
    const char side = open ? (odd ? oppositeDirection(order.Direction) : order.Direction)
                           : (odd ? order.Direction : oppositeDirection(order.Direction));
    // In a swap order the odd legs carry the reverse offset: when leg 0 opens, leg 1 closes.
    const bool useOpen = (swap && odd) ? !open : open;
    if (useOpen) releaseOpenFreeze(legs[i], side, inst, order, legFreeze(i));
    else releaseCloseFreeze(legs[i], side, inst, order, legFreeze(i));
  }
}

// Returns the margin and cash held for the lots that did not trade, taking the amounts off the
// position and the account alike. The account is adjusted directly here instead of being summed
// again from all positions.
void CPaperTraderApi::releaseOpenFreeze(const std::string& id, char side, const CThostFtdcInstrumentField& inst,
                                        const CThostFtdcOrderField& order, const LegFreeze* frozenPerLot) {
  // An order restored after a restart may be cancelled before its instrument's first tick: its
  // release is then priced from the order itself.
  CThostFtdcDepthMarketDataField tick{};
  const bool hasTick = findLastTick(id, tick);
  // The limit price of a combination applies to the combination as a whole, so it says nothing
  // about a single leg and 0 is passed instead.
  const double legPrice = inst.ProductClass == '3' ? 0.0 : order.LimitPrice;
  const bool othersFreeze = hasOtherLiveOpenOrder(id, side, order);
  std::lock_guard<std::mutex> g(positionsMutex_);
  PositionRecord* rec = findPosition(makePositionKey(id, side, '1'));
  if (!rec) return;
  // VolumeTotal is the untraded remainder. Of an order for 5 lots with 2 traded, 3 are released
  // here, since the booking of the trades returned the share of the other 2.
  const double vt = order.VolumeTotal, vm = inst.VolumeMultiple;
  auto& p = rec->position;
  double margin, cash;
  if (frozenPerLot) {
    margin = frozenPerLot->margin * vt;
    cash = frozenPerLot->cash * vt;
  } else {
    // Priced as the freeze was: the day's pre-settlement price (of the tick, else of the position,
    // which took it from the day's first tick), else the best price known.
    double price = freezePriceOf(hasTick ? &tick : nullptr, legPrice);
    if (!(hasTick && isValidPrice(tick.PreSettlementPrice)) && isValidPrice(p.PreSettlementPrice))
      price = p.PreSettlementPrice;
    // Buying an option freezes its premium in place of margin. At multiplier 100, price 50 and 3
    // lots that is 15000 of cash and no margin.
    cash = isOptionClass(inst.ProductClass) && side == '0' ? vm * price * vt : 0.0;
    // The margin has a share by value and a share by lot. Multiplier 10, price 4000, 3 lots, a
    // money rate of 0.1 and a volume rate of 0 give 12000.
    margin = cash > 0 ? 0.0 : vm * price * vt * p.MarginRateByMoney + vt * p.MarginRateByVolume;
  }
  // Nothing stays frozen on a position side once no live order freezes it any more.
  if (!othersFreeze) {
    // If 12000 is computed but 12050 is still frozen, the whole 12050 goes, so no remainder keeps
    // reducing the available funds.
    margin = std::max(margin, p.FrozenMargin);
    cash = std::max(cash, p.FrozenCash);
  }
  p.FrozenMargin = std::max(0.0, p.FrozenMargin - margin);
  p.FrozenCash = std::max(0.0, p.FrozenCash - cash);
  tradingAccount_.FrozenMargin = std::max(0.0, tradingAccount_.FrozenMargin - margin);
  tradingAccount_.FrozenCash = std::max(0.0, tradingAccount_.FrozenCash - cash);
  // Amounts too small to matter cause no database write. Otherwise the position and account rows
  // are written while one transaction object is alive.
  if (std::fabs(margin) >= 1e-8 || std::fabs(cash) >= 1e-8) {
    auto tx = paperStore().BeginTransaction();
    writeRow(makeInvestorPositionReplace(p));
    recomputeBalance();
    writeTradingAccount();
  }
}

// A closing order holds volume of the position, and cash when it buys back a short option, but no
// margin. This returns both for the untraded lots.
void CPaperTraderApi::releaseCloseFreeze(const std::string& id, char side, const CThostFtdcInstrumentField& inst,
                                         const CThostFtdcOrderField& order, const LegFreeze* frozenPerLot) {
  CThostFtdcDepthMarketDataField tick{};
  const bool hasTick = findLastTick(id, tick);
  const char offset = order.CombOffsetFlag[0];
  const std::string_view exchange = textOf(inst.ExchangeID);
  char date = '1';
  // SHFE and INE keep today's and older positions in separate records: offset '3' (close today)
  // leads to date '1', other closing offsets to '2'. Elsewhere one record under '1' holds both. An
  // order flagged '0' can arrive here through a swap leg and stays with '1'.
  if (offset != '0' && (exchange == "SHFE" || exchange == "INE")) date = offset == '3' ? '1' : '2';
  std::lock_guard<std::mutex> g(positionsMutex_);
  PositionRecord* rec = findPosition(makePositionKey(id, side, date));
  if (!rec) return;
  auto& p = rec->position;
  // A long position is closed by selling, so its held volume is counted in ShortFrozen, and that
  // of a short position in LongFrozen.
  int& frozen = p.PosiDirection == '2' ? p.ShortFrozen : p.LongFrozen;
  frozen = std::max(0, frozen - order.VolumeTotal);
  double cash;
  if (frozenPerLot) {
    cash = frozenPerLot->cash * order.VolumeTotal;
  } else {
    const double price = freezePriceOf(hasTick ? &tick : nullptr, inst.ProductClass == '3' ? 0.0 : order.LimitPrice);
    // Only buying back a short option needs cash up front; selling a long one brings money in.
    cash = isOptionClass(inst.ProductClass) && side != '0' ? inst.VolumeMultiple * price * order.VolumeTotal : 0.0;
  }
  p.FrozenCash = std::max(0.0, p.FrozenCash - cash);
  auto tx = paperStore().BeginTransaction();
  // Written even when no cash is released, because the frozen volume may have changed. The account
  // row depends on the cash alone.
  writeRow(makeInvestorPositionReplace(p));
  tradingAccount_.FrozenCash = std::max(0.0, tradingAccount_.FrozenCash - cash);
  if (std::fabs(cash) >= 1e-8) {
    recomputeBalance();
    writeTradingAccount();
  }
}

// Gathers what a booking needs and works out the option cash before choosing the opening or
// closing path. Without the instrument, its commission rate or a last tick nothing is booked and
// the trade record stays as it came.
void CPaperTraderApi::applyTrade(LocalTradeRecord& trade, const LegFreeze* frozenPerLot) {
  CThostFtdcInstrumentField inst{};
  if (!findInstrument(textOf(trade.InstrumentID), inst)) return;
  CThostFtdcInstrumentCommissionRateField rate{};
  {
    // The lock covers only the copying of the rate. It has to be free again before openBooking or
    // closeBooking, which lock the same mutex.
    std::lock_guard<std::mutex> g(positionsMutex_);
    auto it = commissionRates_.find(std::string(textOf(trade.InstrumentID)));
    if (it == commissionRates_.end()) return;
    rate = it->second;
  }
  CThostFtdcDepthMarketDataField tick{};
  if (!findLastTick(textOf(trade.InstrumentID), tick)) return;
  const double vm = inst.VolumeMultiple, pr = trade.Price, v = trade.Volume;
  // What the order froze for these lots goes back: its own per-lot freeze when known, else priced
  // again as the freeze prices.
  const double freezePrice = freezePriceOf(&tick, pr);
  double cash = 0, premium = 0;
  if (isOptionClass(inst.ProductClass)) {
    if (trade.Direction == '0') {
      // Cash is signed from the account's view: buying 2 lots at 50 with multiplier 100 gives
      // -10000, selling them +10000. The premium is what had been frozen for these lots and can
      // differ from the cash, as the freeze price need not be the trade price.
      cash = -pr * v * vm;
      premium = frozenPerLot ? frozenPerLot->cash * v : vm * freezePrice * v;
    } else {
      cash = pr * v * vm;
    }
  }
  if (trade.OffsetFlag == '0') {
    double frozenMargin = -1;  // negative: priced from the position's rates
    if (frozenPerLot) frozenMargin = frozenPerLot->margin * v;
    openBooking(trade, inst, rate, tick, cash, premium, frozenMargin);
  } else {
    closeBooking(trade, inst, rate, tick, cash, premium);
  }
}

// Adds the traded lots as one detail, then raises the position's sums, marks it and rolls up the
// account. Commission and cash are put into `trade` before the position lookup, so the caller has
// them even when no position record exists.
void CPaperTraderApi::openBooking(LocalTradeRecord& trade, const CThostFtdcInstrumentField& inst,
                                  const CThostFtdcInstrumentCommissionRateField& rate,
                                  const CThostFtdcDepthMarketDataField& tick, double cash, double premium,
                                  double frozenMargin) {
  const double vm = inst.VolumeMultiple, pr = trade.Price, v = trade.Volume, ps = tick.PreSettlementPrice;
  std::lock_guard<std::mutex> g(positionsMutex_);
  const double commission = vm * pr * v * rate.OpenRatioByMoney + v * rate.OpenRatioByVolume;
  trade.Commission = commission;
  trade.CashIn = cash;
  PositionRecord* rec = findPosition(makePositionKey(textOf(trade.InstrumentID), trade.Direction, '1'));
  if (!rec) return;
  auto& p = rec->position;
  const double rvm = rec->VolumeMultiple;
  // Margin in use is priced at the trade, the frozen margin at the freeze price. With multiplier
  // 10, a rate of 0.1, a trade at 4010 and a freeze at 4000, one lot takes 4010 into use and
  // releases 4000.
  const double used = vm * pr * v * p.MarginRateByMoney + v * p.MarginRateByVolume;
  const double frozen = frozenMargin >= 0 ? frozenMargin
                                          : vm * freezePriceOf(&tick, pr) * v * p.MarginRateByMoney + v * p.MarginRateByVolume;
  CThostFtdcInvestorPositionDetailField d{};
  copyText(d.BrokerID, textOf(trade.BrokerID));
  copyText(d.InvestorID, textOf(trade.InvestorID));
  copyText(d.ExchangeID, textOf(trade.ExchangeID));
  copyText(d.InstrumentID, textOf(trade.InstrumentID));
  d.HedgeFlag = trade.HedgeFlag;
  d.Direction = trade.Direction;
  d.TradeType = trade.TradeType;
  copyText(d.TradeID, textOf(trade.TradeID));
  d.Volume = trade.Volume;
  d.OpenPrice = pr;
  copyText(d.OpenDate, textOf(trade.TradingDay));
  copyText(d.TradingDay, textOf(trade.TradingDay));
  d.MarginRateByMoney = p.MarginRateByMoney;
  d.MarginRateByVolume = p.MarginRateByVolume;
  d.LastSettlementPrice = ps;
  d.SettlementPrice = isOptionClass(inst.ProductClass) ? markPriceOf(tick) : tick.SettlementPrice;
  d.Margin = used;
  // The details stay in open order; a lot of the same exchange, open date and trade id is replaced.
  auto at = std::lower_bound(rec->details.begin(), rec->details.end(), d, positionDetailBefore);
  auto same = at;
  while (same != rec->details.end() && !positionDetailBefore(d, *same) &&
         textOf(same->ExchangeID) != textOf(d.ExchangeID))
    ++same;
  if (same != rec->details.end() && !positionDetailBefore(d, *same)) *same = d;
  else rec->details.insert(at, d);
  // Opened before the first write, so the detail, position and account rows share one transaction.
  auto tx = paperStore().BeginTransaction();
  writeRow(makePositionDetailReplace(d));
  p.Position += trade.Volume;
  p.Commission += commission;
  p.UseMargin += used;
  p.FrozenMargin = std::max(0.0, p.FrozenMargin - frozen);
  p.FrozenCash = std::max(0.0, p.FrozenCash - premium);
  p.CashIn += cash;
  p.PositionCost += v * pr * rvm;
  p.OpenVolume += trade.Volume;
  p.OpenAmount += v * pr * rvm;
  p.OpenCost += v * pr * rvm;
  p.TodayPosition += trade.Volume;
  // Runs after Position and PositionCost have grown, since the profit is computed from both.
  if (!isOptionClass(inst.ProductClass)) markAfterTrade(p, rvm, tick, 0);
  writeRow(makeInvestorPositionReplace(p));
  updateTradingAccount(true, true);
}

// Takes the traded volume out of the stored lots one by one, then derives the position from the
// lots that remain and rolls up the account. Commission, close profit and cash are returned in
// `trade`.
void CPaperTraderApi::closeBooking(LocalTradeRecord& trade, const CThostFtdcInstrumentField& inst,
                                   const CThostFtdcInstrumentCommissionRateField& rate,
                                   const CThostFtdcDepthMarketDataField& tick, double cash, double premium) {
  const std::string_view exchange = textOf(inst.ExchangeID);
  char date = '1';
  // The record is chosen as in releaseCloseFreeze, so the held volume comes off the position whose
  // lots are closed.
  if (exchange == "SHFE" || exchange == "INE") date = trade.OffsetFlag == '3' ? '1' : '2';
  std::lock_guard<std::mutex> g(positionsMutex_);
  PositionRecord* rec = findPosition(makePositionKey(textOf(trade.InstrumentID), oppositeDirection(trade.Direction), date));
  if (!rec) return;
  auto& p = rec->position;
  const bool option = isOptionClass(inst.ProductClass);
  const double vm = inst.VolumeMultiple, pr = trade.Price, rvm = rec->VolumeMultiple, ps = tick.PreSettlementPrice;
  const double sign = p.PosiDirection == '2' ? 1.0 : -1.0;
  int remaining = trade.Volume, today = 0, history = 0;
  double byDate = 0, byTrade = 0;
  auto tx = paperStore().BeginTransaction();
  // The details are in open order, so the oldest lots go first: closing 4 against lots of 3 and 5
  // leaves 0 and 4. An emptied lot stays in the list with its close figures and is skipped from
  // then on.
  for (auto& d : rec->details) {
    if (remaining == 0) break;
    if (d.Volume <= 0) continue;
    const int c = std::min(d.Volume, remaining);
    d.Volume -= c;
    remaining -= c;
    d.CloseVolume += c;
    d.CloseAmount += c * pr * rvm;
    const bool isToday = isTodayDetail(d);
    // From here w is the volume left in the lot after this close, so profit and margin below cover
    // only the remaining part.
    const double w = d.Volume;
    const double base = isToday ? d.OpenPrice : d.LastSettlementPrice;
    const double value = w * base * vm;
    if (!option) {
      const double ds = d.Direction == '0' ? 1.0 : -1.0;
      d.PositionProfitByTrade = (vm * pr * w - w * d.OpenPrice * vm) * ds;
      d.PositionProfitByDate = (vm * pr * w - value) * ds;
    }
    d.Margin = value * p.MarginRateByMoney + w * p.MarginRateByVolume;
    double profit;
    char flag;
    if (isToday) {
      today += c;
      profit = sign * (pr - d.OpenPrice) * c * rvm;
      flag = '3';
    } else {
      history += c;
      // An older lot earns by date only from the previous settlement price, while the by-trade
      // figure below counts from its open price. For a long opened at 100, with a pre-settlement
      // price of 110, closed at 115 with 2 lots and multiplier 10, that is 100 by date and 300 by
      // trade.
      profit = sign * (pr - p.PreSettlementPrice) * c * rvm;
      flag = '1';
    }
    // The result of an option shows up in CashIn, so a close profit as well would count it twice
    // in the balance.
    if (option) profit = 0;
    if (!option) {
      d.CloseProfitByDate += profit;
      const double tp = sign * (pr - d.OpenPrice) * c * rvm;
      d.CloseProfitByTrade += tp;
      byDate += profit;
      byTrade += tp;
    }
    writeRow(makePositionDetailReplace(d));
    if (c >= 1) {
      CloseDetail cd{};
      copyText(cd.BrokerID, textOf(trade.BrokerID));
      copyText(cd.InvestorID, textOf(trade.InvestorID));
      copyText(cd.ExchangeID, textOf(trade.ExchangeID));
      copyText(cd.InstrumentID, textOf(trade.InstrumentID));
      copyText(cd.OpenDate, textOf(d.OpenDate));
      cd.OpenPrice = d.OpenPrice;
      copyText(cd.OpenTradeID, textOf(d.TradeID));
      copyText(cd.CloseDate, textOf(trade.TradingDay));
      copyText(cd.CloseTime, textOf(trade.TradeTime));
      cd.ClosePrice = pr;
      copyText(cd.CloseTradeID, textOf(trade.TradeID));
      cd.CloseVolume = c;
      cd.Direction = trade.Direction;
      cd.PreSettlementPrice = ps;
      cd.CloseProfit = profit;
      cd.CloseFlag = flag;
      cd.CashIn = option ? (trade.Direction == '0' ? -pr * vm * c : pr * vm * c) : 0.0;
      writeRow(makeCloseDetailReplace(cd));
    }
  }
  // Each group of lots pays its own rate. Closing 3 lots of which 1 is today's charges one at the
  // close-today rates and two at the ordinary close rates.
  const double commission = today * (vm * pr * rate.CloseTodayRatioByMoney + rate.CloseTodayRatioByVolume) +
                            history * (vm * pr * rate.CloseRatioByMoney + rate.CloseRatioByVolume);
  trade.Commission = commission;
  trade.CloseProfit = byDate;
  trade.CashIn = cash;
  int position = 0;
  double cost = 0, openCost = 0;
  // Volume and cost are summed again from the lots, with today's at their open price and older
  // ones at the pre-settlement price.
  for (const auto& d : rec->details) {
    position += d.Volume;
    cost += d.Volume * (isTodayDetail(d) ? d.OpenPrice : p.PreSettlementPrice) * rvm;
    openCost += d.Volume * d.OpenPrice * rvm;
  }
  p.Position = position;
  p.PositionCost = cost;
  p.OpenCost = openCost;
  // Needs the new Position and PositionCost set just above. The trade price stands in when the
  // tick gives no mark.
  if (!option) markAfterTrade(p, rvm, tick, pr);
  p.CloseProfit += byDate;
  p.CloseProfitByDate += byDate;
  p.CloseProfitByTrade += byTrade;
  p.Commission += commission;
  // Uses the rebuilt cost, so margin on older lots follows the pre-settlement price and not their
  // open price.
  p.UseMargin = position * p.MarginRateByVolume + cost * p.MarginRateByMoney;
  int& frozen = p.PosiDirection == '2' ? p.ShortFrozen : p.LongFrozen;
  frozen = std::max(0, frozen - trade.Volume);
  p.FrozenCash = std::max(0.0, p.FrozenCash - premium);
  p.CashIn += cash;
  p.CloseVolume += trade.Volume;
  p.CloseAmount += trade.Volume * pr * rvm;
  // A history record counts no today volume, so closing yesterday's lots never drives it below zero.
  p.TodayPosition = std::max(0, p.TodayPosition - today);
  writeRow(makeInvestorPositionReplace(p));
  updateTradingAccount(true, true);
}

}  // namespace paperCTP

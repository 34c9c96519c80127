// Order entry: the checks of a new order in their fixed order, the check-and-freeze of funds or
// closable volume (leg by leg for a combination), the OrderRef rule, conditional orders, and the
// matching at entry. Also the order action (cancel).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {


std::string closeShortText(bool closeToday, int closable, std::string_view id) {
  return gbkText(closeToday ? "CTP:平今时持仓不足,当前可平数量是:" : "CTP:平仓时持仓不足,当前可平数量是:") +
         std::to_string(closable) + " on " + std::string(id);
}

}  // namespace

int CPaperTraderApi::ReqOrderInsert(CThostFtdcInputOrderField* input, int requestId) {
  return insertOrder(input, requestId, std::string());
}

// An errorId of 0 keeps the ErrorID already in errorRspInfo_. insertOrder releases ordersMutex_
// before it calls this.
void CPaperTraderApi::replyInsertError(const CThostFtdcInputOrderField* input, int requestId, const std::string& text,
                                       int errorId) {
  CThostFtdcRspInfoField info = errorRspInfo_;
  if (errorId != 0) info.ErrorID = errorId;
  copyErrorText(info, text);
  push(CallbackMessage::response(CallbackKind::OnRspOrderInsert, input, info, requestId, true));
}

// Enters the order in the book of each leg, so that it can be found from any of them. The flag
// tells the two cases apart: a plain id is its own leg and gives true, while "SP a&b" is entered
// under a and under b with false.
void CPaperTraderApi::addResting(OrderRecord* record) {
  std::vector<std::string> legs;
  const std::string_view id = textOf(record->order.InstrumentID);
  splitCombinationLegs(id, legs);
  for (const auto& leg : legs) {
    auto it = restingByInstrument_.find(leg);
    if (it == restingByInstrument_.end()) it = restingByInstrument_.emplace(leg, RestingBook<OrderRecord>{}).first;
    it->second.add(record, leg == id);
  }
}

// The record must already carry its ExchangeID and OrderSysID, since they form the key. Entries
// sharing a key are kept sorted by session key, compared as text, and then by reference, so the
// one findBySysId returns does not depend on the order of arrival.
void CPaperTraderApi::indexOrder(const std::string& sessionKey, int ref, OrderRecord* record) {
  auto& entries = ordersBySysId_[{std::string(textOf(record->order.ExchangeID)),
                                  std::string(textOf(record->order.OrderSysID))}];
  const auto before = [](const SysIdEntry& a, const std::string& key, int r) {
    return a.sessionKey != key ? a.sessionKey < key : a.ref < r;
  };
  auto at = entries.begin();
  while (at != entries.end() && before(*at, sessionKey, ref)) ++at;
  entries.insert(at, SysIdEntry{sessionKey, ref, record});
  if (!record->isFinished()) liveOrders_.push_back(record);
}

// The pointer is borrowed: orders_ owns the record. ReqOrderAction calls this with ordersMutex_
// held and keeps it while using the result.
OrderRecord* CPaperTraderApi::findBySysId(std::string_view exchangeId, std::string_view orderSysId) const {
  const auto it = ordersBySysId_.find(std::pair<std::string, std::string>(exchangeId, orderSysId));
  return it == ordersBySysId_.end() || it->second.empty() ? nullptr : it->second.front().record;
}

// Filed under the order's whole instrument id; unlike in addResting, a combination is not split
// into legs.
void CPaperTraderApi::addWaitingStop(OrderRecord* record) {
  conditionalByInstrument_[std::string(textOf(record->order.InstrumentID))].push_back(record);
}

// Returns -1 when the request is not taken at all, and then no callback follows. After that point
// the result is 0, and a refusal arrives as OnRspOrderInsert. The checks up to the lock change
// neither funds nor positions, so they can simply return.
int CPaperTraderApi::insertOrder(const CThostFtdcInputOrderField* input, int requestId,
                                 const std::string& relativeOrderSysId) {
  if (!input || !loggedIn_.load() || linkDown_.load() || textOf(input->InvestorID) != userId_ ||
      textOf(input->BrokerID) != brokerId_)
    return -1;
  if (input->VolumeTotalOriginal < 1) {
    replyInsertError(input, requestId, gbkText("CTP:不合法的报单数量(需为正数)"));
    return 0;
  }
  if (textOf(input->ExchangeID).empty()) {
    replyInsertError(input, requestId, gbkText("CTP:交易所代码错误"));
    return 0;
  }
  if (input->CombHedgeFlag[0] != '1') {
    replyInsertError(input, requestId, gbkText("CTP:报单字段有误(本系统只支持投机类型)(CombHedgeFlag)"));
    return 0;
  }
  const char cc = input->ContingentCondition;
  if (cc != '1' && !isConditionalOrder(cc)) {
    replyInsertError(input, requestId, gbkText("CTP:不支持特殊的条件单哦(ContingentCondition)"));
    return 0;
  }
  // '3' is good for the day and '1' immediate or cancel. OrderPriceType '2', required below, is a
  // limit price.
  if (input->TimeCondition != '3' && input->TimeCondition != '1') {
    replyInsertError(input, requestId, gbkText("CTP:不支持的有效期类型哦(TimeCondition)"));
    return 0;
  }
  if (input->OrderPriceType != '2') {
    replyInsertError(input, requestId, gbkText("CTP:交易所不支持的价格类型(OrderPriceType)"));
    return 0;
  }
  FreezeContext ctx;
  ctx.input = *input;
  if (!findInstrument(textOf(input->InstrumentID), ctx.instrument)) {
    replyInsertError(input, requestId, utf8ToGbkOrSame("CTP:找不到合约(" + whyNoContract(textOf(input->InstrumentID)) + ")"));
    return 0;
  }
  if (textOf(ctx.instrument.ExchangeID) != textOf(input->ExchangeID)) {
    replyInsertError(input, requestId,
                     utf8ToGbkOrSame("CTP:找不到合约(合约表中 " + std::string(textOf(input->InstrumentID)) + " 属 " +
                             std::string(textOf(ctx.instrument.ExchangeID)) + ")"));
    return 0;
  }
  const double r = input->LimitPrice / ctx.instrument.PriceTick;
  const double n = std::round(r);
  // The price must lie on the tick grid: 10.3 with a tick of 0.2 gives 51.5, half a tick off, and
  // is refused. The tolerance absorbs rounding in the division, and the negated test also refuses
  // NaN. The second condition bounds the number of ticks to the range of an int, which stops huge
  // prices that would pass as whole multiples.
  if (!(std::fabs(r - n) < 1e-8) || std::fabs(n) > 2147483647.0) {
    char tick[64];
    std::snprintf(tick, sizeof tick, "%f", ctx.instrument.PriceTick);
    replyInsertError(input, requestId, gbkText("CTP:不支持的价格(需要是PriceTick的整数倍):") + tick);
    return 0;
  }
  // A contract past its last trading day no longer trades, as a front answers.
  const std::string_view expire = textOf(ctx.instrument.ExpireDate);
  // Both are yyyymmdd texts, so comparing them as text orders them as dates. The test is strict:
  // the expiry day itself still trades. An empty ExpireDate is not checked.
  if (!expire.empty() && std::string_view(ensureTradingDay()) > expire) {
    replyInsertError(input, requestId, gbkText("CTP:合约不能交易"), kCtpInstrumentNotTrading);
    return 0;
  }
  // A combination has no tick looked up here; freezeOpen and freezeClose fetch one for each leg,
  // and the limit price test does not apply to its spread.
  if (ctx.instrument.ProductClass != '3') {
    if (!findLastTick(textOf(input->InstrumentID), ctx.tick)) {
      replyInsertError(input, requestId,
                       gbkText("CTP:该合约没有行情数据:") + std::string(textOf(input->InstrumentID)));
      return 0;
    }
    ctx.hasTick = true;
    // Outside the day's limit prices of the last tick (when it carries them) the order is refused.
    const double upper = ctx.tick.UpperLimitPrice, lower = ctx.tick.LowerLimitPrice;
    // A limit of 0 or DBL_MAX counts as not given. The 1e-8 margin lets an order priced exactly at
    // the limit through.
    if ((isValidPrice(upper) && upper > 0 && input->LimitPrice > upper + 1e-8) ||
        (isValidPrice(lower) && lower > 0 && input->LimitPrice < lower - 1e-8)) {
      replyInsertError(input, requestId, gbkText("CTP:报单字段有误(价格超出涨跌停板)"), kCtpBadField);
      return 0;
    }
  }
  ctx.instrumentId = std::string(textOf(input->InstrumentID));
  ctx.volume = input->VolumeTotalOriginal;

  // Held until the order has been matched, with positionsMutex_ taken inside it. Because step is
  // declared after the lock, it ends before the lock is released on a normal return. The error
  // paths unlock before they reply.
  std::unique_lock<std::mutex> lock(ordersMutex_);
  // The freeze, the order's reports and what it trades at entry are one step of the books: stored
  // together before any of it is told.
  const auto step = paperStore().beginStep();
  // First of two passes. This one only tests and adds up what the legs need, so a combination
  // whose second leg fails has frozen nothing for its first. It also collects the leg ticks used
  // for matching.
  const CheckResult check = checkAndFreeze(ctx, false);
  if (!check.ok) {
    lock.unlock();
    replyInsertError(input, requestId, check.text);
    return 0;
  }
  const std::string sessionKey = makeSessionKey(frontId_, sessionId_);
  auto& session = orders_[sessionKey];
  const bool hasOrders = !session.empty();
  // The session's orders are sorted by reference, so the last key is the largest.
  const int maxRef = hasOrders ? session.rbegin()->first : 0;
  CThostFtdcInputOrderField accepted = *input;
  int ref;
  if (!textOf(input->OrderRef).empty()) {
    ref = static_cast<int>(std::atol(input->OrderRef));
    // With 7 as the largest reference, "7" is refused, "9" is accepted and an empty one becomes 8.
    // Nothing has been frozen yet, so refusing here needs no undoing.
    if (hasOrders && ref <= maxRef) {
      lock.unlock();
      replyInsertError(input, requestId, gbkText("CTP:重复的报单(OrderRef需比此前的最大值要大哦)"));
      return 0;
    }
  } else {
    ref = hasOrders ? maxRef + 1 : 1;
    // The assigned reference goes into the copy from which the record is built; the caller's
    // request is left unchanged.
    copyText(accepted.OrderRef, std::to_string(ref));
  }
  auto owned = std::make_unique<OrderRecord>(accepted, this, relativeOrderSysId);
  // Taken before the move. orders_ owns the record from the next line on, and the other tables
  // hold bare pointers to it.
  OrderRecord* record = owned.get();
  session.emplace(ref, std::move(owned));
  indexOrder(sessionKey, ref, record);
  // checkAndFreeze passes a conditional order without testing it, so nothing is frozen for it here
  // and it is not matched at entry.
  if (isConditionalOrder(cc)) {
    addWaitingStop(record);
    return 0;
  }
  // Second pass: freezes each leg and fills legFreezes. The amounts per lot have to be in the
  // record before matchAtEntry, which may fill or cancel it at once.
  checkAndFreeze(ctx, true);
  record->frozenPerLot = ctx.legFreezes;
  matchAtEntry(*record, ctx.bookTicks, ctx.instrument.ProductClass);
  return 0;
}

// ctx.direction is the side of the position touched, not of the order. Opening uses the order's
// own side; closing uses the other one, so a sell ('1') that closes works on the long position
// '0'. For a combination the sides alternate from leg to leg, and the needs of the legs add up in
// ctx.
CheckResult CPaperTraderApi::checkAndFreeze(FreezeContext& ctx, bool freeze) {
  if (isConditionalOrder(ctx.input.ContingentCondition)) return {};
  const bool open = ctx.input.CombOffsetFlag[0] == '0';
  const char direction = ctx.input.Direction;
  if (ctx.instrument.ProductClass != '3') {
    ctx.direction = open ? direction : oppositeDirection(direction);
    return open ? freezeOpen(ctx, freeze) : freezeClose(ctx, freeze);
  }
  std::vector<std::string> legs;
  splitCombinationLegs(textOf(ctx.input.InstrumentID), legs);
  const bool swap = ctx.input.IsSwapOrder != 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const bool odd = i % 2 == 1;
    ctx.instrumentId = legs[i];
    ctx.direction = open ? (odd ? oppositeDirection(direction) : direction) : (odd ? direction : oppositeDirection(direction));
    // In a swap order the odd legs take the other offset, so an opening order closes on its second
    // leg.
    const bool useOpen = (swap && odd) ? !open : open;
    const CheckResult r = useOpen ? freezeOpen(ctx, freeze) : freezeClose(ctx, freeze);
    if (!r.ok) return r;
  }
  return {};
}

CheckResult CPaperTraderApi::freezeOpen(FreezeContext& ctx, bool freeze) {
  // New lots go to the today record ('1') on every exchange.
  const std::string key = makePositionKey(ctx.instrumentId, ctx.direction, '1');
  CThostFtdcInstrumentMarginRateField rate{};
  {
    // A short scope of its own: the mutex is free again while the tick and the trading day are
    // fetched, and is taken anew for the position.
    std::lock_guard<std::mutex> g(positionsMutex_);
    auto it = marginRates_.find(ctx.instrumentId);
    if (it == marginRates_.end()) return CheckResult::fail(gbkText("CTP:该合约没有保证金率数据") + ctx.instrumentId);
    rate = it->second;
  }
  CThostFtdcDepthMarketDataField tick{};
  if (ctx.instrument.ProductClass == '3') {
    if (!findLastTick(ctx.instrumentId, tick)) return CheckResult::fail(gbkText("CTP:该合约没有行情数据:") + ctx.instrumentId);
  } else {
    tick = ctx.tick;
  }
  // Collected in the checking pass only, so that matching gets exactly one tick per leg, in leg
  // order; adding them in both passes would double the list.
  if (!freeze) ctx.bookTicks.push_back(tick);
  double byMoney = ctx.direction == '0' ? rate.LongMarginRatioByMoney : rate.ShortMarginRatioByMoney;
  double byVolume = ctx.direction == '0' ? rate.LongMarginRatioByVolume : rate.ShortMarginRatioByVolume;
  const double vm = ctx.instrument.VolumeMultiple, v = ctx.volume;
  // A leg is priced from its own last price, because the LimitPrice of a combination is the spread
  // between legs.
  const double ps = freezePriceOf(&tick, ctx.instrument.ProductClass == '3' ? tick.LastPrice : ctx.input.LimitPrice);
  double cash = 0;
  // The buyer of an option pays the full premium and no margin: multiplier 10, price 50 and 3 lots
  // need cash 1500. For a future, multiplier 10, price 4000, 2 lots and a rate of 0.1 by money
  // need margin 8000, which is 4000 per lot in legFreezes.
  if (isOptionClass(ctx.instrument.ProductClass) && ctx.direction == '0') {
    cash = vm * ps * v;
    byMoney = byVolume = 0;
  }
  const double margin = vm * ps * v * byMoney + v * byVolume;
  ctx.marginSum += margin;
  ctx.cashSum += cash;
  if (freeze && v > 0) ctx.legFreezes.push_back(LegFreeze{margin / v, cash / v});
  const std::string day = ensureTradingDay();
  std::lock_guard<std::mutex> g(positionsMutex_);
  auto it = positions_.find(key);
  // The record is created in the checking pass already, with nothing frozen, and is not written to
  // the store there. The freezing pass then normally finds it and adds to it in the branch below.
  if (it == positions_.end()) {
    PositionRecord rec;
    rec.VolumeMultiple = ctx.instrument.VolumeMultiple;
    auto& p = rec.position;
    copyText(p.BrokerID, brokerId_);
    copyText(p.InvestorID, userId_);
    p.HedgeFlag = ctx.input.CombHedgeFlag[0];
    copyText(p.ExchangeID, textOf(ctx.input.ExchangeID));
    copyText(p.InstrumentID, ctx.instrumentId);
    p.PreSettlementPrice = tick.PreSettlementPrice;
    // An option is valued at its mark from its first lot on (a future's profit is marked by the ticks).
    p.SettlementPrice = isOptionClass(ctx.instrument.ProductClass) ? markPriceOf(tick) : tick.SettlementPrice;
    copyText(p.TradingDay, day);
    p.PosiDirection = ctx.direction == '0' ? '2' : '3';
    p.PositionDate = '1';
    p.MarginRateByMoney = byMoney;
    p.MarginRateByVolume = byVolume;
    if (freeze) {
      p.FrozenMargin = margin;
      p.FrozenCash = cash;
    }
    it = positions_.emplace(key, std::move(rec)).first;
  } else if (freeze) {
    it->second.position.FrozenMargin += margin;
    it->second.position.FrozenCash += cash;
  }
  if (!freeze) {
    const auto& a = tradingAccount_;
    // The sums cover the legs seen so far, so legs affordable singly but not together are refused:
    // with 100 available and 60 needed for each, the first leaves 40 and the second -20. The small
    // negative bound forgives rounding.
    if (a.Balance - a.CurrMargin - a.FrozenMargin - a.FrozenCash - ctx.marginSum - ctx.cashSum >= -1e-8) return {};
    return CheckResult::fail(gbkText("CTP:可用资金不足"));
  }
  // The position row and the account row are written within one transaction, since both carry the
  // same frozen amounts.
  auto tx = paperStore().BeginTransaction();
  writeRowTo(paperStore(), makeInvestorPositionReplace(it->second.position));
  tradingAccount_.FrozenMargin += margin;
  tradingAccount_.FrozenCash += cash;
  if (std::fabs(margin) >= 1e-8 || std::fabs(cash) >= 1e-8) {
    // The balance is recomputed before the account row is written, so the row shows the state
    // after the freeze.
    recomputeBalance();
    writeTradingAccount();
  }
  return {};
}

CheckResult CPaperTraderApi::freezeClose(FreezeContext& ctx, bool freeze) {
  const char offset = ctx.input.CombOffsetFlag[0];
  const std::string_view exchange = textOf(ctx.instrument.ExchangeID);
  const bool splitsDates = exchange == "SHFE" || exchange == "INE";
  char date = '1';
  // SHFE and INE keep today's and older lots in separate records: close today ('3') uses '1', any
  // other closing offset '2'. Elsewhere all lots are under '1'. A sell closing rb2410 on SHFE with
  // offset '1' looks up "rb2410_0_2".
  if (offset != '0' && splitsDates) date = offset == '3' ? '1' : '2';
  const std::string key = makePositionKey(ctx.instrumentId, ctx.direction, date);
  CThostFtdcDepthMarketDataField tick{};
  if (ctx.instrument.ProductClass == '3') {
    if (!findLastTick(ctx.instrumentId, tick)) return CheckResult::fail(gbkText("CTP:该合约没有行情数据:") + ctx.instrumentId);
  } else {
    tick = ctx.tick;
  }
  if (!freeze) ctx.bookTicks.push_back(tick);
  const double v = ctx.volume;
  // Closing a short option means buying it back, so the premium has to be set aside. Other closes
  // need no cash, and none of them needs margin.
  const double cash = isOptionClass(ctx.instrument.ProductClass) && ctx.direction != '0'
                          ? ctx.instrument.VolumeMultiple * freezePriceOf(&tick, ctx.input.LimitPrice) * v
                          : 0.0;
  ctx.cashSum += cash;
  if (freeze && v > 0) ctx.legFreezes.push_back(LegFreeze{0, cash / v});
  std::lock_guard<std::mutex> g(positionsMutex_);
  auto it = positions_.find(key);
  if (it == positions_.end()) return CheckResult::fail(closeShortText(false, 0, ctx.instrumentId));
  auto& p = it->second.position;
  // Closing a long position is a sell, so its lots are held in ShortFrozen, and those of a short
  // position in LongFrozen. This is a reference: the addition further down changes the record
  // itself.
  int& frozen = p.PosiDirection == '2' ? p.ShortFrozen : p.LongFrozen;
  // Lots already promised to other closing orders are not available: with 5 held and 2 frozen, an
  // order for 4 is refused and the text names 3.
  const int closable = p.Position - frozen;
  if (closable < ctx.volume) return CheckResult::fail(closeShortText(splitsDates && offset == '3', closable, ctx.instrumentId));
  if (!freeze) return {};
  frozen += ctx.volume;
  p.FrozenCash += cash;
  auto tx = paperStore().BeginTransaction();
  writeRowTo(paperStore(), makeInvestorPositionReplace(p));
  tradingAccount_.FrozenCash += cash;
  if (std::fabs(cash) >= 1e-8) {
    recomputeBalance();
    writeTradingAccount();
  }
  return {};
}

// Ends in one of three ways: filled, cancelled or resting. An order whose price crosses the book
// is filled at once for its full original volume, whatever volume the levels show.
void CPaperTraderApi::matchAtEntry(OrderRecord& record, const std::vector<CThostFtdcDepthMarketDataField>& bookTicks,
                                   char productClass) {
  std::vector<double> prices;
  if (crossesBook(record.order, bookTicks, prices)) {
    record.fill(prices, record.order.VolumeTotalOriginal);
    return;
  }
  // An immediate-or-cancel order that does not trade at entry is cancelled, whatever its volume
  // condition: it never rests.
  if (record.order.TimeCondition == '1') {
    record.cancel(false);
    return;
  }
  // Estimates the volume queued before this order at its price. With 3 lots of other resting
  // orders and 20 shown in the book it is 23; a price that is not shown gives -1, which counts as
  // 0, leaving 3. A combination gets no estimate, since its spread is not a level of any single
  // book.
  if (!bookTicks.empty() && productClass != '3') {
    int others = 0;
    auto it = restingByInstrument_.find(textOf(record.order.InstrumentID));
    if (it != restingByInstrument_.end())
      others = it->second.queuedVolumeAt(record.order.Direction, record.order.LimitPrice, &record);
    bool better = false;
    const int book = bookVolumeAtPrice(bookTicks.front(), record.order.Direction, record.order.LimitPrice, better);
    record.queueAhead = std::max(others, 0) + std::max(book, 0);
  }
  // Comes after the queue has been measured, so the order is not yet in the book it was measured
  // against.
  addResting(&record);
}

// Looks the order up by session and OrderRef first, then by exchange and OrderSysID. As with
// insertion, -1 means no callback follows, and refusals are answered through OnRspOrderAction.
int CPaperTraderApi::ReqOrderAction(CThostFtdcInputOrderActionField* req, int requestId) {
  if (!req || !loggedIn_.load() || linkDown_.load() || !idsMatch(req->BrokerID, req->InvestorID)) return -1;
  if (req->ActionFlag != '0') {
    answerError(CallbackKind::OnRspOrderAction, req, gbkText("CTP:订单只能撤单无法改单哦"), requestId);
    return 0;
  }
  const std::string key = makeSessionKey(req->FrontID, req->SessionID);
  const int ref = static_cast<int>(std::atol(req->OrderRef));
  std::unique_lock<std::mutex> lock(ordersMutex_);
  const auto step = paperStore().beginStep();
  auto session = orders_.find(key);
  if (session != orders_.end()) {
    auto found = session->second.find(ref);
    if (found != session->second.end()) {
      OrderRecord& r = *found->second;
      // A reference that is found decides the outcome: if the instrument does not match, the
      // answer is that the order does not exist, and the OrderSysID is not tried.
      if (!r.isFinished() && r.order.FrontID == req->FrontID && r.order.SessionID == req->SessionID &&
          textOf(r.order.InstrumentID) == textOf(req->InstrumentID)) {
        r.cancel(true);
        return 0;
      }
      // Read before unlocking, because another thread may change the record once the lock is gone.
      const bool finished = r.isFinished();
      lock.unlock();
      answerError(CallbackKind::OnRspOrderAction, req,
                  gbkText(finished ? "CTP:订单已结束无法再撤哦" : "CTP:订单不存在哦"), requestId);
      return 0;
    }
  }
  // Reached when the session or the reference is unknown, as for a request that identifies the
  // order by its exchange number.
  if (OrderRecord* r = findBySysId(textOf(req->ExchangeID), textOf(req->OrderSysID))) {
    if (!r->isFinished()) {
      r->cancel(true);
      return 0;
    }
    lock.unlock();
    answerError(CallbackKind::OnRspOrderAction, req, gbkText("CTP:订单已结束无法再撤哦"), requestId);
    return 0;
  }
  lock.unlock();
  answerError(CallbackKind::OnRspOrderAction, req, gbkText("CTP:订单不存在哦"), requestId);
  return 0;
}

void CPaperTraderApi::endTradingDayOrders() {
  {
    std::lock_guard<std::mutex> lock(ordersMutex_);
    const auto step = paperStore().beginStep();
    for (auto& [sessionKey, list] : orders_)
      for (auto& [orderRef, r] : list) r->cancel(false);
    // Both tables hold bare pointers, so clearing them destroys no order; the records stay in
    // orders_. It is done under the same lock as the cancelling, so no other holder of the lock
    // finds an order of the ended day still waiting.
    restingByInstrument_.clear();
    conditionalByInstrument_.clear();
  }
  // Placed after the block so that the step has ended and ordersMutex_ is free before the marks
  // are written.
  writeUnwrittenMarks();
}

}  // namespace paperCTP

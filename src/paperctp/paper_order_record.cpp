// Order records: creation with their exchange number and first reports, the store-and-report rule,
// the queue position of a resting order, fills with their trades, and the cancel.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "paperctp/paper_dates.h"
#include "paperctp/paper_keys.h"
#include "paperctp/paper_matching.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_row_converters.h"
#include "paperctp/paper_texts.h"
#include "paperctp/paper_trader_api.h"

namespace paperCTP {

namespace {


// Starts from an all-zero record, so whatever is not copied here (the traded volume, the front and
// session, the exchange number) stays zero or empty until accept or fill sets it. The local order
// number is taken from OrderRef and the exchange's instrument name from InstrumentID.
CThostFtdcOrderField buildOrderField(const CThostFtdcInputOrderField& in) {
  CThostFtdcOrderField o{};
  copyText(o.BrokerID, textOf(in.BrokerID));
  copyText(o.InvestorID, textOf(in.InvestorID));
  copyText(o.OrderRef, textOf(in.OrderRef));
  copyText(o.UserID, textOf(in.UserID));
  o.OrderPriceType = in.OrderPriceType;
  o.Direction = in.Direction;
  copyText(o.CombOffsetFlag, textOf(in.CombOffsetFlag));
  copyText(o.CombHedgeFlag, textOf(in.CombHedgeFlag));
  o.LimitPrice = in.LimitPrice;
  o.VolumeTotalOriginal = in.VolumeTotalOriginal;
  o.TimeCondition = in.TimeCondition;
  o.VolumeCondition = in.VolumeCondition;
  o.MinVolume = in.MinVolume;
  o.ContingentCondition = in.ContingentCondition;
  o.StopPrice = in.StopPrice;
  o.ForceCloseReason = in.ForceCloseReason;
  o.IsAutoSuspend = in.IsAutoSuspend;
  o.RequestID = in.RequestID;
  o.UserForceClose = in.UserForceClose;
  o.IsSwapOrder = in.IsSwapOrder;
  copyText(o.ExchangeID, textOf(in.ExchangeID));
  copyText(o.InvestUnitID, textOf(in.InvestUnitID));
  copyText(o.AccountID, textOf(in.AccountID));
  copyText(o.InstrumentID, textOf(in.InstrumentID));
  copyText(o.ExchangeInstID, textOf(in.InstrumentID));
  copyText(o.OrderLocalID, textOf(in.OrderRef));
  o.OrderSubmitStatus = '0';
  o.OrderSource = '0';
  o.OrderStatus = 'a';
  o.OrderType = '0';
  // Volume still open. fill moves lots from here to VolumeTraded, so the two always add up to
  // VolumeTotalOriginal.
  o.VolumeTotal = in.VolumeTotalOriginal;
  const double now = localNow();
  copyText(o.InsertDate, formatOleDate(now, "%Y%m%d"));
  copyText(o.InsertTime, formatOleDate(now, "%H:%M:%S"));
  copyText(o.StatusMsg, orderStatusText(o.OrderStatus));
  copyText(o.CurrencyID, "CNY");
  return o;
}

// Rebuilds the request from a stored order, for the constructor that restores a record. A field
// added to buildOrderField needs its counterpart here, or a restored record's input lacks it.
CThostFtdcInputOrderField inputOrderFromOrder(const CThostFtdcOrderField& o) {
  CThostFtdcInputOrderField in{};
  copyText(in.BrokerID, textOf(o.BrokerID));
  copyText(in.InvestorID, textOf(o.InvestorID));
  copyText(in.OrderRef, textOf(o.OrderRef));
  copyText(in.UserID, textOf(o.UserID));
  in.OrderPriceType = o.OrderPriceType;
  in.Direction = o.Direction;
  copyText(in.CombOffsetFlag, textOf(o.CombOffsetFlag));
  copyText(in.CombHedgeFlag, textOf(o.CombHedgeFlag));
  in.LimitPrice = o.LimitPrice;
  in.VolumeTotalOriginal = o.VolumeTotalOriginal;
  in.TimeCondition = o.TimeCondition;
  copyText(in.GTDDate, textOf(o.GTDDate));
  in.VolumeCondition = o.VolumeCondition;
  in.MinVolume = o.MinVolume;
  in.ContingentCondition = o.ContingentCondition;
  in.StopPrice = o.StopPrice;
  in.ForceCloseReason = o.ForceCloseReason;
  in.IsAutoSuspend = o.IsAutoSuspend;
  copyText(in.BusinessUnit, textOf(o.BusinessUnit));
  in.RequestID = o.RequestID;
  in.UserForceClose = o.UserForceClose;
  in.IsSwapOrder = o.IsSwapOrder;
  copyText(in.ExchangeID, textOf(o.ExchangeID));
  copyText(in.InvestUnitID, textOf(o.InvestUnitID));
  copyText(in.AccountID, textOf(o.AccountID));
  copyText(in.CurrencyID, textOf(o.CurrencyID));
  copyText(in.ClientID, textOf(o.ClientID));
  copyText(in.MacAddress, textOf(o.MacAddress));
  copyText(in.InstrumentID, textOf(o.InstrumentID));
  copyText(in.IPAddress, textOf(o.IPAddress));
  return in;
}

}  // namespace

// The tick's limits count only as a pair: one missing side or a lower limit above the upper gives
// a default LimitPrices, which callers recognise through known().
LimitPrices ownLimitPrices(const CThostFtdcDepthMarketDataField& t) {
  const double lower = t.LowerLimitPrice, upper = t.UpperLimitPrice;
  if (isTradablePrice(lower) && isTradablePrice(upper) && lower <= upper) return LimitPrices{lower, upper};
  return LimitPrices{};
}

// Sources in falling order of trust: the tick's own limits, limits known earlier, and last a band
// of kNoLimitBand either side of the pre-settlement price. An unbanded contract skips that last
// step and gets no bounds unless real limits are known.
LimitPrices dayBoundsOf(const CThostFtdcDepthMarketDataField& t, const LimitPrices& knownLimits,
                        double knownPreSettlement, bool unbanded) {
  if (const LimitPrices own = ownLimitPrices(t); own.known()) return own;
  if (knownLimits.known()) return knownLimits;
  if (unbanded) return LimitPrices{};
  // The earlier pre-settlement price goes before the tick's own, so a tick with a wrong one does
  // not move the band it is measured against.
  const double pre = isTradablePrice(knownPreSettlement) ? knownPreSettlement : t.PreSettlementPrice;
  if (!isTradablePrice(pre)) return LimitPrices{};
  return LimitPrices{pre * (1 - kNoLimitBand), pre * (1 + kNoLimitBand)};
}

// Without known bounds a price only has to pass isTradablePrice. One bad price among the thirteen
// refuses the whole tick.
bool tickPricesSound(const CThostFtdcDepthMarketDataField& t, const LimitPrices& bounds) {
  const double prices[13] = {t.LastPrice, t.SettlementPrice, t.PreSettlementPrice, t.BidPrice1, t.BidPrice2,
                             t.BidPrice3, t.BidPrice4,       t.BidPrice5,          t.AskPrice1, t.AskPrice2,
                             t.AskPrice3, t.AskPrice4,       t.AskPrice5};
  const bool bounded = bounds.known();
  for (const double p : prices) {
    if (p == 0 || p == DBL_MAX) continue;  // nothing shown
    if (!isTradablePrice(p)) return false;
    // Every price shown lies within the day's bounds: a book level beyond them would fill a resting
    // order, or one placed at the market, at a price the day cannot have.
    if (bounded && (p < bounds.lower - 1e-8 || p > bounds.upper + 1e-8)) return false;
  }
  return true;
}

// Picks the price to freeze by: pre-settlement, then last, then the order's own price. The result
// is 0 when none of them is valid, and tick may be null.
double freezePriceOf(const CThostFtdcDepthMarketDataField* tick, double orderPrice) {
  if (tick && isValidPrice(tick->PreSettlementPrice)) return tick->PreSettlementPrice;
  if (tick && isValidPrice(tick->LastPrice)) return tick->LastPrice;
  return isValidPrice(orderPrice) ? orderPrice : 0.0;
}

// Reads the order's own side of the book: bids for direction '0', asks for anything else. It
// returns the volume shown at the price, or -1 if no level has it.
int bookVolumeAtPrice(const CThostFtdcDepthMarketDataField& t, char direction, double price, bool& better) {
  better = false;
  const bool bid = direction == '0';
  const double prices[5] = {bid ? t.BidPrice1 : t.AskPrice1, bid ? t.BidPrice2 : t.AskPrice2,
                            bid ? t.BidPrice3 : t.AskPrice3, bid ? t.BidPrice4 : t.AskPrice4,
                            bid ? t.BidPrice5 : t.AskPrice5};
  const int volumes[5] = {bid ? t.BidVolume1 : t.AskVolume1, bid ? t.BidVolume2 : t.AskVolume2,
                          bid ? t.BidVolume3 : t.AskVolume3, bid ? t.BidVolume4 : t.AskVolume4,
                          bid ? t.BidVolume5 : t.AskVolume5};
  for (int i = 0; i < 5; ++i) {
    if (!isValidPrice(prices[i])) continue;
    if (std::fabs(prices[i] - price) < 1e-8) return volumes[i];
    // Tells the two meanings of -1 apart. A buy at 100 with bids 101 and 99 sets better: the book
    // reaches past 100 and shows nothing there, so that level is empty. With five bids from 105
    // down to 101 it stays false: 100 lies deeper than the book shows, and its volume is unknown.
    if (bid ? price > prices[i] + 1e-8 : price < prices[i] - 1e-8) better = true;
  }
  return -1;
}

// Tests whether the order could trade at once, with one tick per leg in leg order. On a true
// result prices holds one price per leg, as fill needs them; on false it may hold some or all of
// the legs and must not be used.
bool crossesBook(const CThostFtdcOrderField& order, const std::vector<CThostFtdcDepthMarketDataField>& ticks,
                 std::vector<double>& prices) {
  prices.clear();
  if (ticks.empty() || (order.Direction != '0' && order.Direction != '1')) return false;
  double spread = 0;
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const char legDirection = k % 2 == 0 ? order.Direction : oppositeDirection(order.Direction);
    const double p = legDirection == '0' ? ticks[k].AskPrice1 : ticks[k].BidPrice1;
    // An empty opposite level is no price to trade at.
    if (!isValidPrice(p)) return false;
    prices.push_back(p);
    // Legs alternate in sign. Buying a spread with the first leg's ask at 3500 and the second
    // leg's bid at 3400 costs 100, so a limit of 100 or more crosses.
    spread += k % 2 == 0 ? p : -p;
  }
  // The tolerance keeps rounding in the leg sum from turning an exact match into a miss.
  return order.Direction == '0' ? order.LimitPrice >= spread - 1e-8 : order.LimitPrice <= spread + 1e-8;
}

// A new order is numbered, stored and reported before the constructor returns, so api must already
// be able to take reports.
OrderRecord::OrderRecord(const CThostFtdcInputOrderField& in, CPaperTraderApi* api, const std::string& relativeOrderSysId)
    : input(in), order(buildOrderField(in)), owner(api), conditional(isConditionalOrder(in.ContingentCondition)) {
  accept(relativeOrderSysId);
}

// A restored order keeps its number and status: accept is not run, so nothing is written or
// reported.
OrderRecord::OrderRecord(const CThostFtdcOrderField& stored, CPaperTraderApi* api)
    : input(inputOrderFromOrder(stored)), order(stored), owner(api),
      conditional(isConditionalOrder(stored.ContingentCondition)) {}

// Takes the order from status 'a' to 'b' (a conditional order waiting for its trigger) or '3'
// (resting), with one report for each of the two steps.
void OrderRecord::accept(const std::string& relativeOrderSysId) {
  copyText(order.TradingDay, CPaperTraderApi::ensureTradingDay());
  order.FrontID = owner->frontId_;
  order.SessionID = owner->sessionId_;
  copyText(order.RelativeOrderSysID, relativeOrderSysId);
  // Both reports in one transaction of the store (taken after the trading day, as its lock comes
  // first). The first report's row has the second's key and is replaced by it before the
  // transaction ends, so nobody could read it: only the second is written.
  auto tx = paperStore().BeginTransaction();
  owner->push(CallbackMessage::notice(CallbackKind::OnRtnOrder, order));
  const int64_t n = nextOrderSysId(textOf(input.ExchangeID));
  if (conditional) {
    // highestStoredNumber strips this very prefix to find the last number used. With another
    // prefix the SQL cast would read 0, and stop orders would drop out of the maximum.
    copyText(order.OrderSysID, "TJBD_" + std::to_string(n));
    order.OrderStatus = 'b';
  } else {
    copyText(order.OrderSysID, std::to_string(n));
    order.OrderStatus = '3';
  }
  // Keeps only the low 32 bits: 4294967301 becomes 5. Numbers start at a millisecond clock value
  // or higher, so they don't fit, and the result can be negative.
  order.BrokerOrderSeq = static_cast<int>(static_cast<uint32_t>(n));
  order.OrderSubmitStatus = '3';
  copyText(order.StatusMsg, orderStatusText(order.OrderStatus));
  storeAndReport();
}

// The row is written before the report is queued. Callers must have finished changing the order,
// as both take its present state.
void OrderRecord::storeAndReport() {
  writeRowTo(paperStore(), makeOrderReplace(order));
  owner->push(CallbackMessage::notice(CallbackKind::OnRtnOrder, order));
}

// Lists the live states, so an unknown status counts as finished and can be neither filled nor
// cancelled.
bool OrderRecord::isFinished() const {
  const char s = order.OrderStatus;
  return !(s == '1' || s == '3' || s == 'a' || s == 'b');
}

// Moves a resting order forward by one tick and returns the lots it may now trade; the caller does
// the fill. A negative queueAhead means that no queue position is kept, and the result is 0.
int OrderRecord::queueStep(const CThostFtdcDepthMarketDataField& tick, int tradedVolume) {
  if (queueAhead < 0 || isFinished()) return 0;
  const double last = tick.LastPrice;
  if (!isValidPrice(last)) return 0;
  const double limit = order.LimitPrice;
  const bool through = order.Direction == '0' ? last < limit - 1e-8 : last > limit + 1e-8;
  if (through || std::fabs(last - limit) < 1e-8) {
    int v = std::max(tradedVolume, 0);
    // Volume traded at the limit serves the queue first. With 10 lots ahead, 15 traded and 3 open,
    // the queue takes 10, 5 remain and the result is 3.
    const int eaten = std::min(queueAhead, v);
    queueAhead -= eaten;
    v -= eaten;
    // A trade beyond the limit means that the whole level was used up, so nobody is ahead any
    // more, even if this tick's volume was smaller than the queue.
    if (through) queueAhead = 0;
    return std::min(order.VolumeTotal, v);
  }
  bool better = false;
  const int shown = bookVolumeAtPrice(tick, order.Direction, limit, better);
  // No trade reached the limit, so only the book can shorten the queue. It never lengthens it:
  // lots that joined later stand behind this order. A price deeper than the shown levels leaves
  // the queue as it was.
  if (shown == -1) {
    if (better) queueAhead = 0;
  } else if (shown < queueAhead) {
    queueAhead = shown;
  }
  return 0;
}

// Makes one trade per leg from the order's present fields, each with its own trade number. Unless
// there is exactly one price per leg the result is empty.
std::vector<LocalTradeRecord> OrderRecord::makeTrades(const std::vector<double>& prices, int volume) {
  std::vector<std::string> legs;
  splitCombinationLegs(textOf(order.InstrumentID), legs);
  std::vector<LocalTradeRecord> trades;
  if (prices.size() != legs.size()) return trades;
  const double now = localNow();
  const std::string date = formatOleDate(now, "%Y%m%d"), time = formatOleDate(now, "%H:%M:%S");
  for (std::size_t i = 0; i < legs.size(); ++i) {
    LocalTradeRecord t{};
    copyText(t.BrokerID, textOf(order.BrokerID));
    copyText(t.InvestorID, textOf(order.InvestorID));
    copyText(t.OrderRef, textOf(order.OrderRef));
    copyText(t.UserID, textOf(order.UserID));
    copyText(t.ExchangeID, textOf(order.ExchangeID));
    copyText(t.OrderSysID, textOf(order.OrderSysID));
    copyText(t.ParticipantID, textOf(order.ParticipantID));
    copyText(t.ClientID, textOf(order.ClientID));
    copyText(t.TraderID, textOf(order.TraderID));
    copyText(t.OrderLocalID, textOf(order.OrderLocalID));
    copyText(t.BusinessUnit, textOf(order.BusinessUnit));
    t.SequenceNo = order.SequenceNo;
    copyText(t.TradingDay, textOf(order.TradingDay));
    t.SettlementID = order.SettlementID;
    t.BrokerOrderSeq = order.BrokerOrderSeq;
    copyText(t.InvestUnitID, textOf(order.InvestUnitID));
    copyText(t.InstrumentID, legs[i]);
    copyText(t.ExchangeInstID, legs[i]);
    copyText(t.TradeID, std::to_string(nextTradeId(textOf(order.ExchangeID))));
    // Every second leg trades the other way, the same alternation crossesBook uses to choose its
    // prices; the two must stay in step.
    t.Direction = i % 2 == 0 ? order.Direction : oppositeDirection(order.Direction);
    char offset = order.CombOffsetFlag[0];
    // In a swap order the second leg's offset is turned round: an order that opens ('0') closes
    // ('1') there, and any other offset opens.
    if (i % 2 == 1 && order.IsSwapOrder != 0) offset = offset == '0' ? '1' : '0';
    t.OffsetFlag = offset;
    t.HedgeFlag = order.CombHedgeFlag[0];
    t.Price = prices[i];
    t.Volume = volume;
    copyText(t.TradeDate, date);
    copyText(t.TradeTime, time);
    t.TradeType = legs.size() == 1 ? '0' : '4';
    t.TradingRole = '1';
    t.PriceSource = '0';
    t.TradeSource = '0';
    trades.push_back(t);
  }
  return trades;
}

// All checks come before the first change, so a refused fill leaves the order untouched. The
// volume is not capped here: the caller must pass no more than VolumeTotal, as queueStep does with
// its result.
void OrderRecord::fill(const std::vector<double>& prices, int volume) {
  if (volume < 1 || isFinished()) return;
  // Whatever let such a price through, nothing trades at it.
  for (const double p : prices)
    if (!isTradablePrice(p)) return;
  order.VolumeTraded += volume;
  order.VolumeTotal -= volume;
  order.ZCETotalTradedVolume = textOf(order.ExchangeID) == "CZCE" ? order.VolumeTraded : 0;
  order.OrderSubmitStatus = '3';
  order.OrderStatus = order.VolumeTraded < order.VolumeTotalOriginal ? '1' : '0';
  copyText(order.StatusMsg, orderStatusText(order.OrderStatus));
  // The trades are built first but reported after the order, so a client sees the new order status
  // before the trades that caused it.
  std::vector<LocalTradeRecord> made = makeTrades(prices, volume);
  storeAndReport();
  for (std::size_t i = 0; i < made.size(); ++i) {
    LocalTradeRecord& t = made[i];
    // applyTrade gets the trade by mutable reference and runs before the row is built, so the row
    // and the report carry whatever it sets. A leg without an entry in frozenPerLot is passed as
    // null.
    owner->applyTrade(t, i < frozenPerLot.size() ? &frozenPerLot[i] : nullptr);
    const ReplaceStatement s = makeTradeReplace(t);
    paperStore().Insert(s.sql, s.values);
    // The cast cuts the local record down to its CTP part, which is all the report carries.
    owner->push(CallbackMessage::notice(CallbackKind::OnRtnTrade, static_cast<const CThostFtdcTradeField&>(t)));
  }
  trades.insert(trades.end(), made.begin(), made.end());
}

// Cancels what is still open. Lots already traded stay in VolumeTraded, and a finished order is
// left alone, so a second cancel releases nothing twice.
void OrderRecord::cancel(bool byUser) {
  if (isFinished()) return;
  // A stop order that never triggered froze nothing, so its cancel gives nothing back.
  const bool froze = !(conditional && order.OrderStatus == 'b');
  // The test for frozen funds above has to come before the status changes, as it depends on the
  // old one.
  order.OrderSubmitStatus = '3';
  order.OrderStatus = '5';
  copyText(order.StatusMsg, orderStatusText('5'));
  copyText(order.CancelTime, formatOleDate(localNow(), "%H:%M:%S"));
  if (byUser) copyText(order.ActiveUserID, textOf(order.UserID));
  if (froze) owner->releaseFrozen(order, frozenPerLot);
  storeAndReport();
}

}  // namespace paperCTP

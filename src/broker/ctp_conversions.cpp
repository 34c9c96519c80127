/*
 * Translates CTP callback records field by field into the program's own records, keeping no state
 * between calls. Nearly all converters clear the output first, copy text through copyField, which
 * bounds and terminates it, and pass numbers and raw code characters on as received. Direction,
 * offset and order status codes go through the small mapping functions at the top, which the
 * order, trade and insert-error converters share. CtpBuild selects the field set and, for insert
 * errors and instruments, how a code is read, so it must name the build that delivered the record.
 */
#include "broker/ctp_conversions.h"

#include <cstring>

#include "broker/field_copy.h"
#include "broker/instrument_record_fields.h"
#include "broker/instrument_tables.h"
#include "core/china_time.h"

// An unset or unknown character also gives 1, so the result alone does not prove that the record
// said sell.
int32_t ctpDirection(char direction) noexcept { return direction == '0' ? 0 : 1; }

// Ordinary and forced closes share 1, while close-today and close-yesterday keep values of their
// own. An unset byte falls into the default and counts as a close.
int32_t ctpOffsetFlag(char offsetFlag) noexcept {
  switch (offsetFlag) {
    case '0': return 0;
    case '3': return 2;
    case '4': return 3;
    default: return 1;
  }
}

// Differs from ctpOffsetFlag only for codes outside '0' to '6': an unset byte gives 0 here and 1
// there.
int32_t ctpInsertErrorOffsetFlag(char offsetFlag) noexcept {
  switch (offsetFlag) {
    case '0': return 0;
    case '3': return 2;
    case '4': return 3;
    case '1': case '2': case '5': case '6': return 1;
    default: return 0;
  }
}

// The filled lots matter for '5' alone: a cancel after 3 of 10 lots gives PartCancelled, after
// none Cancelled. The pairs '1' and '2', '3' and '4' differ in whether the order still queues at
// the exchange, which the result no longer tells.
int32_t ctpOrderStatus(char orderStatus, int32_t volumeTraded) noexcept {
  switch (orderStatus) {
    case '0': return order_status::AllTraded;
    case '1': case '2': return order_status::PartTraded;
    case '3': case '4': return order_status::Accepted;
    case '5': return volumeTraded > 0 ? order_status::PartCancelled : order_status::Cancelled;
    default: return order_status::Unknown;
  }
}

void convertCtpOrder(const CThostFtdcOrderField& in, QKOrderData& o, CtpBuild build) noexcept {
  // Needed above all for openctp, whose early return below would otherwise leave old bytes of a
  // reused record in the fields it skips.
  std::memset(&o, 0, sizeof o);
  copyField(o.OrderRef, in.OrderRef);
  copyField(o.OrderSysID, in.OrderSysID);
  copyField(o.InstrumentID, in.InstrumentID);
  copyField(o.ExchangeID, in.ExchangeID);
  o.direction = ctpDirection(in.Direction);
  // CombOffsetFlag holds one character per leg and only the first is interpreted; the array itself
  // is copied further down for readers that need the raw codes.
  o.offsetFlag = ctpOffsetFlag(in.CombOffsetFlag[0]);
  // The traded volume goes along because a cancelled order's status depends on it.
  o.status = ctpOrderStatus(in.OrderStatus, in.VolumeTraded);
  o.LimitPrice = in.LimitPrice;
  o.VolumeTotalOriginal = in.VolumeTotalOriginal;
  o.VolumeTraded = in.VolumeTraded;
  o.VolumeTotal = in.VolumeTotal;
  copyField(o.InsertDate, in.InsertDate);
  copyField(o.InsertTime, in.InsertTime);
  copyField(o.CancelTime, in.CancelTime);
  copyField(o.StatusMsg, in.StatusMsg);
  o.FrontID = in.FrontID;
  o.SessionID = in.SessionID;
  copyField(o.BrokerID, in.BrokerID);
  copyField(o.InvestorID, in.InvestorID);
  copyField(o.UserID, in.UserID);
  copyField(o.ClientID, in.ClientID);
  copyField(o.TraderID, in.TraderID);
  copyField(o.ParticipantID, in.ParticipantID);
  copyField(o.ActiveTraderID, in.ActiveTraderID);
  copyField(o.ActiveUserID, in.ActiveUserID);
  copyField(o.UserProductInfo, in.UserProductInfo);
  o.OrderPriceType = in.OrderPriceType;
  // Both flag arrays are copied as raw bytes by the destination's size, so the sources must be at
  // least that long; unlike copyField, this adds no terminator.
  std::memcpy(o.CombOffsetFlag, in.CombOffsetFlag, sizeof o.CombOffsetFlag);
  std::memcpy(o.CombHedgeFlag, in.CombHedgeFlag, sizeof o.CombHedgeFlag);
  o.TimeCondition = in.TimeCondition;
  o.VolumeCondition = in.VolumeCondition;
  o.MinVolume = in.MinVolume;
  copyField(o.BusinessUnit, in.BusinessUnit);
  copyField(o.OrderLocalID, in.OrderLocalID);
  o.OrderSubmitStatus = in.OrderSubmitStatus;
  o.NotifySequence = in.NotifySequence;
  copyField(o.TradingDay, in.TradingDay);
  o.SettlementID = in.SettlementID;
  o.OrderSource = in.OrderSource;
  o.OrderType = in.OrderType;
  if (build == CtpBuild::Openctp) return;  // the openctp build reports the fields above only
  o.InstallID = in.InstallID;
  copyField(o.ActiveTime, in.ActiveTime);
  copyField(o.SuspendTime, in.SuspendTime);
  copyField(o.UpdateTime, in.UpdateTime);
  copyField(o.ClearingPartID, in.ClearingPartID);
  o.SequenceNo = in.SequenceNo;
  o.UserForceClose = in.UserForceClose;
  o.BrokerOrderSeq = in.BrokerOrderSeq;
  copyField(o.RelativeOrderSysID, in.RelativeOrderSysID);
  o.ZCETotalTradedVolume = in.ZCETotalTradedVolume;
  copyField(o.BranchID, in.BranchID);
  copyField(o.InvestUnitID, in.InvestUnitID);
  copyField(o.AccountID, in.AccountID);
  copyField(o.CurrencyID, in.CurrencyID);
  copyField(o.IPAddress, in.IPAddress);
  copyField(o.MacAddress, in.MacAddress);
}

void convertCtpTrade(const CThostFtdcTradeField& in, QKTradeData& t, CtpBuild build) noexcept {
  std::memset(&t, 0, sizeof t);
  copyField(t.TradeID, in.TradeID);
  copyField(t.OrderRef, in.OrderRef);
  copyField(t.OrderSysID, in.OrderSysID);
  copyField(t.InstrumentID, in.InstrumentID);
  copyField(t.ExchangeID, in.ExchangeID);
  t.direction = ctpDirection(in.Direction);
  t.offsetFlag = ctpOffsetFlag(in.OffsetFlag);
  t.Price = in.Price;
  t.Volume = in.Volume;
  copyField(t.TradeDate, in.TradeDate);
  copyField(t.TradeTime, in.TradeTime);
  // For openctp everything below stays zero, so an empty InvestorID or a zero HedgeFlag there
  // means not reported, not a value the broker sent.
  if (build == CtpBuild::Openctp) return;
  copyField(t.BrokerID, in.BrokerID);
  copyField(t.InvestorID, in.InvestorID);
  copyField(t.UserID, in.UserID);
  copyField(t.ClientID, in.ClientID);
  copyField(t.TraderID, in.TraderID);
  copyField(t.ParticipantID, in.ParticipantID);
  t.TradingRole = in.TradingRole;
  t.HedgeFlag = in.HedgeFlag;
  t.TradeType = in.TradeType;
  t.PriceSource = in.PriceSource;
  t.TradeSource = in.TradeSource;
  copyField(t.OrderLocalID, in.OrderLocalID);
  copyField(t.ClearingPartID, in.ClearingPartID);
  copyField(t.BusinessUnit, in.BusinessUnit);
  t.SequenceNo = in.SequenceNo;
  copyField(t.TradingDay, in.TradingDay);
  t.SettlementID = in.SettlementID;
  t.BrokerOrderSeq = in.BrokerOrderSeq;
  copyField(t.InvestUnitID, in.InvestUnitID);
}

// Builds an order record from the refused request itself. That request never became an order at
// the exchange, so OrderSysID, the traded volume and the insert times stay empty or zero.
void convertCtpInsertError(const CThostFtdcInputOrderField& in, QKOrderData& o, CtpBuild build) noexcept {
  std::memset(&o, 0, sizeof o);
  copyField(o.OrderRef, in.OrderRef);
  copyField(o.InstrumentID, in.InstrumentID);
  copyField(o.ExchangeID, in.ExchangeID);
  o.direction = ctpDirection(in.Direction);
  // The builds part only on codes outside '0' to '6': an unset flag becomes 1 for openctp and 0
  // for futures.
  o.offsetFlag = build == CtpBuild::Openctp ? ctpOffsetFlag(in.CombOffsetFlag[0])
                                            : ctpInsertErrorOffsetFlag(in.CombOffsetFlag[0]);
  std::memcpy(o.CombOffsetFlag, in.CombOffsetFlag, sizeof o.CombOffsetFlag);
  o.LimitPrice = in.LimitPrice;
  o.VolumeTotalOriginal = in.VolumeTotalOriginal;
  o.status = order_status::Rejected;
}

// Rejected describes the refused action here, not the order it was aimed at, which may still be
// working. Direction and offsetFlag are filler zeros, although 0 is also the mapped value of '0',
// so readers should take only the identifiers, the price and the status from this record.
void convertCtpActionError(const CThostFtdcInputOrderActionField& in, QKOrderData& o) noexcept {
  std::memset(&o, 0, sizeof o);
  copyField(o.OrderRef, in.OrderRef);
  copyField(o.OrderSysID, in.OrderSysID);
  copyField(o.InstrumentID, in.InstrumentID);
  copyField(o.ExchangeID, in.ExchangeID);
  o.LimitPrice = in.LimitPrice;
  o.status = order_status::Rejected;
}

// Counterpart for the other action record type; here LimitPrice stays 0 as well, so the price must
// not be read from the result.
void convertCtpActionError(const CThostFtdcOrderActionField& in, QKOrderData& o) noexcept {
  std::memset(&o, 0, sizeof o);
  copyField(o.OrderRef, in.OrderRef);
  copyField(o.OrderSysID, in.OrderSysID);
  copyField(o.InstrumentID, in.InstrumentID);
  copyField(o.ExchangeID, in.ExchangeID);
  o.status = order_status::Rejected;
}

// No clearing here: just the id and the message are written, and copyField pads the message, so no
// tail of a longer earlier text survives.
void convertCtpRspInfo(const CThostFtdcRspInfoField& in, QKRspInfo& out) noexcept {
  out.errorId = in.ErrorID;
  copyField(out.errorMsg, in.ErrorMsg);
}

// Amounts are taken over as they come, with no rounding, range check or recalculation; Balance and
// Available are the broker's figures.
void convertCtpAccount(const CThostFtdcTradingAccountField& in, QKAccountData& a) noexcept {
  std::memset(&a, 0, sizeof a);
  copyField(a.AccountID, in.AccountID);
  a.PreBalance = in.PreBalance;
  a.Balance = in.Balance;
  a.Available = in.Available;
  a.FrozenMargin = in.FrozenMargin;
  a.CurrMargin = in.CurrMargin;
  a.Withdraw = in.Withdraw;
  a.Deposit = in.Deposit;
  a.PositionProfit = in.PositionProfit;
  a.CloseProfit = in.CloseProfit;
  a.Commission = in.Commission;
  a.PreCredit = in.PreCredit;
  a.Credit = in.Credit;
  a.PreMortgage = in.PreMortgage;
  a.Mortgage = in.Mortgage;
  a.FrozenCommission = in.FrozenCommission;
  a.FrozenCash = in.FrozenCash;
}

void convertCtpPosition(const CThostFtdcInvestorPositionField& in, QKPositionData& p) noexcept {
  std::memset(&p, 0, sizeof p);
  copyField(p.InstrumentID, in.InstrumentID);
  copyField(p.ExchangeID, in.ExchangeID);
  // '2' is CTP's long side; every other code, net positions included, gives 1.
  p.direction = in.PosiDirection == '2' ? 0 : 1;
  // Computed from the day's movements: 5 lots from yesterday, 3 opened and 2 closed give 5 + 3 - 2
  // = 6.
  p.position = in.YdPosition + in.OpenVolume - in.CloseVolume;
  // What is left of yesterday's lots now: with position 6 and TodayPosition 4 this is 2, while
  // YdPosition below keeps the opening figure of 5. It relies on position being set just above.
  p.yesterdayPosition = p.position - in.TodayPosition;
  p.YdPosition = in.YdPosition;
  p.TodayPosition = in.TodayPosition;
  p.OpenCost = in.OpenCost;
  p.PositionCost = in.PositionCost;
  p.PositionProfit = in.PositionProfit;
  p.CloseProfit = in.CloseProfit;
  // Both sides are added into one figure, so 2 long and 1 short frozen give 3; the separate values
  // are kept below.
  p.frozen = in.LongFrozen + in.ShortFrozen;
  copyField(p.InvestorID, in.InvestorID);
  p.HedgeFlag = in.HedgeFlag;
  p.LongFrozen = in.LongFrozen;
  p.ShortFrozen = in.ShortFrozen;
  p.SettlementPrice = in.SettlementPrice;
  p.StrikeFrozenAmount = in.StrikeFrozenAmount;
  p.UseMargin = in.UseMargin;
}

namespace {

// The six open, close and close-today ratios shared by the futures and option commission records.
template <class In, class Out>
void copyCommissionRatios(const In& in, Out& c) noexcept {
  // In and Out need no common type, just these member names; a record type lacking one fails to
  // compile.
  c.OpenRatioByMoney = in.OpenRatioByMoney;
  c.OpenRatioByVolume = in.OpenRatioByVolume;
  c.CloseRatioByMoney = in.CloseRatioByMoney;
  c.CloseRatioByVolume = in.CloseRatioByVolume;
  c.CloseTodayRatioByMoney = in.CloseTodayRatioByMoney;
  c.CloseTodayRatioByVolume = in.CloseTodayRatioByVolume;
}

}  // namespace

void convertCtpCommission(const CThostFtdcInstrumentCommissionRateField& in, QKCommissionData& c) noexcept {
  std::memset(&c, 0, sizeof c);
  copyField(c.InstrumentID, in.InstrumentID);
  copyCommissionRatios(in, c);
}

// Same ratios as for futures plus the two strike ratios, which apply when an option is exercised.
void convertCtpOptionCommission(const CThostFtdcOptionInstrCommRateField& in, QKOptionCommissionData& c) noexcept {
  std::memset(&c, 0, sizeof c);
  copyField(c.InstrumentID, in.InstrumentID);
  copyCommissionRatios(in, c);
  c.StrikeRatioByMoney = in.StrikeRatioByMoney;
  c.StrikeRatioByVolume = in.StrikeRatioByVolume;
}

// The ratios are not resolved here: IsRelative travels with them, and a reader must consult it
// before using them as absolute rates.
void convertCtpMarginRate(const CThostFtdcInstrumentMarginRateField& in, QKMarginRateData& m) noexcept {
  std::memset(&m, 0, sizeof m);
  copyField(m.InstrumentID, in.InstrumentID);
  m.LongMarginRatioByMoney = in.LongMarginRatioByMoney;
  m.LongMarginRatioByVolume = in.LongMarginRatioByVolume;
  m.ShortMarginRatioByMoney = in.ShortMarginRatioByMoney;
  m.ShortMarginRatioByVolume = in.ShortMarginRatioByVolume;
  m.IsRelative = in.IsRelative;
}

void convertCtpOptionCost(const CThostFtdcOptionInstrTradeCostField& in, QKOptionCostData& c) noexcept {
  std::memset(&c, 0, sizeof c);
  copyField(c.InstrumentID, in.InstrumentID);
  c.FixedMargin = in.FixedMargin;
  c.MiniMargin = in.MiniMargin;
  c.Royalty = in.Royalty;
  c.ExchFixedMargin = in.ExchFixedMargin;
  c.ExchMiniMargin = in.ExchMiniMargin;
}

void convertCtpProduct(const CThostFtdcProductField& in, QKProductData& p) noexcept {
  std::memset(&p, 0, sizeof p);
  copyField(p.ProductID, in.ProductID);
  copyField(p.ProductName, in.ProductName);
  copyField(p.ExchangeID, in.ExchangeID);
  p.ProductClass = in.ProductClass;
  p.VolumeMultiple = in.VolumeMultiple;
  p.PriceTick = in.PriceTick;
}

// CTP delivers a long statement in several records. Each call converts one piece, and joining the
// pieces in order is left to the caller.
void convertCtpSettlement(const CThostFtdcSettlementInfoField& in, QKSettlementData& s) noexcept {
  std::memset(&s, 0, sizeof s);
  copyField(s.TradingDay, in.TradingDay);
  s.SettlementID = in.SettlementID;
  copyField(s.Content, in.Content);
}

// Fills the text alone; SendTime and SequenceNo stay zero, unlike in a trading notice.
void convertCtpNotice(const CThostFtdcNoticeField& in, QKNoticeData& n) noexcept {
  std::memset(&n, 0, sizeof n);
  copyField(n.Content, in.Content);
}

void convertCtpTradingNotice(const CThostFtdcTradingNoticeField& in, QKNoticeData& n) noexcept {
  std::memset(&n, 0, sizeof n);
  copyField(n.SendTime, in.SendTime);
  n.SequenceNo = in.SequenceNo;
  copyField(n.Content, in.FieldContent);
}

void convertCtpInstrument(const CThostFtdcInstrumentField& in, ContractTradeInfo& c, CtpBuild build) noexcept {
  // Clears padding bytes too, which helps the contract table, since it compares whole records with
  // memcmp to decide whether an image can be reused.
  std::memset(&c, 0, sizeof c);
  copyField(c.contract, in.InstrumentID);
  copyField(c.name, in.InstrumentName);
  copyInstrumentTradeFields(in, c);
  // Class '6', CTP's spot option, counts only in the futures build; from openctp the same
  // character leaves the record at kind 2.
  const bool option = in.ProductClass == '2' || (build == CtpBuild::Futures && in.ProductClass == '6');
  if (option) {
    c.kind = 3;
    c.isOption = true;
    copyInstrumentOptionFields(in, c);
    c.deliveryMonth = in.DeliveryMonth;
    // Reads c.contract, so the code must have been copied into the record before this call.
    extractOptionSeries(c.contract, c.optionSeries);
  } else {
    c.kind = 2;
    c.isOption = false;
  }
}

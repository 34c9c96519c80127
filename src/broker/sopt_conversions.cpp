#include "broker/sopt_conversions.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "broker/ctp_conversions.h"
#include "broker/field_copy.h"
#include "broker/instrument_record_fields.h"

namespace {

// One same-named field: texts cut to the destination, numbers and codes copied.
template <class D, class S>
inline void put(D& d, const S& s) noexcept {
  if constexpr (std::is_array_v<D>) {
    copyField(d, s);
  } else {
    d = s;
  }
}

template <class T>
inline void zero(T& record) noexcept {
  std::memset(&record, 0, sizeof record);
}

}  // namespace

#define KS_PUT(field) put(out.field, in.field);
#define KS_BRIDGE(Record, FIELDS)                                                  \
  void bridgeRecord(const ctp_sopt::Record& in, ::Record& out) noexcept {          \
    zero(out);                                                                     \
    FIELDS(KS_PUT)                                                                 \
  }                                                                                \
  void bridgeRecord(const ::Record& in, ctp_sopt::Record& out) noexcept {          \
    zero(out);                                                                     \
    FIELDS(KS_PUT)                                                                 \
  }

// The fields both builds carry, per record.
#define KS_INPUT_ORDER(X)                                                                                 \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(OrderRef) X(UserID) X(OrderPriceType) X(Direction)          \
  X(CombOffsetFlag) X(CombHedgeFlag) X(LimitPrice) X(VolumeTotalOriginal) X(TimeCondition) X(GTDDate)     \
  X(VolumeCondition) X(MinVolume) X(ContingentCondition) X(StopPrice) X(ForceCloseReason) X(IsAutoSuspend) \
  X(BusinessUnit) X(RequestID) X(UserForceClose) X(IsSwapOrder) X(ExchangeID) X(InvestUnitID) X(AccountID) \
  X(CurrencyID) X(ClientID) X(IPAddress) X(MacAddress)
#define KS_INPUT_ORDER_ACTION(X)                                                                             \
  X(BrokerID) X(InvestorID) X(OrderActionRef) X(OrderRef) X(RequestID) X(FrontID) X(SessionID) X(ExchangeID) \
  X(OrderSysID) X(ActionFlag) X(LimitPrice) X(VolumeChange) X(UserID) X(InstrumentID) X(InvestUnitID)        \
  X(IPAddress) X(MacAddress)
#define KS_ORDER_ACTION(X)                                                                                   \
  X(BrokerID) X(InvestorID) X(OrderActionRef) X(OrderRef) X(RequestID) X(FrontID) X(SessionID) X(ExchangeID) \
  X(OrderSysID) X(ActionFlag) X(LimitPrice) X(VolumeChange) X(ActionDate) X(ActionTime) X(TraderID)          \
  X(InstallID) X(OrderLocalID) X(ActionLocalID) X(ParticipantID) X(ClientID) X(BusinessUnit)                 \
  X(OrderActionStatus) X(UserID) X(StatusMsg) X(InstrumentID) X(BranchID) X(InvestUnitID) X(IPAddress)       \
  X(MacAddress)
#define KS_ORDER(X)                                                                                            \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(OrderRef) X(UserID) X(OrderPriceType) X(Direction)               \
  X(CombOffsetFlag) X(CombHedgeFlag) X(LimitPrice) X(VolumeTotalOriginal) X(TimeCondition) X(GTDDate)          \
  X(VolumeCondition) X(MinVolume) X(ContingentCondition) X(StopPrice) X(ForceCloseReason) X(IsAutoSuspend)     \
  X(BusinessUnit) X(RequestID) X(OrderLocalID) X(ExchangeID) X(ParticipantID) X(ClientID) X(ExchangeInstID)    \
  X(TraderID) X(InstallID) X(OrderSubmitStatus) X(NotifySequence) X(TradingDay) X(SettlementID) X(OrderSysID)  \
  X(OrderSource) X(OrderStatus) X(OrderType) X(VolumeTraded) X(VolumeTotal) X(InsertDate) X(InsertTime)        \
  X(ActiveTime) X(SuspendTime) X(UpdateTime) X(CancelTime) X(ActiveTraderID) X(ClearingPartID) X(SequenceNo)   \
  X(FrontID) X(SessionID) X(UserProductInfo) X(StatusMsg) X(UserForceClose) X(ActiveUserID) X(BrokerOrderSeq)  \
  X(RelativeOrderSysID) X(ZCETotalTradedVolume) X(IsSwapOrder) X(BranchID) X(InvestUnitID) X(AccountID)        \
  X(CurrencyID) X(IPAddress) X(MacAddress)
#define KS_TRADE(X)                                                                                          \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(OrderRef) X(UserID) X(ExchangeID) X(TradeID) X(Direction)      \
  X(OrderSysID) X(ParticipantID) X(ClientID) X(TradingRole) X(ExchangeInstID) X(OffsetFlag) X(HedgeFlag)     \
  X(Price) X(Volume) X(TradeDate) X(TradeTime) X(TradeType) X(PriceSource) X(TraderID) X(OrderLocalID)       \
  X(ClearingPartID) X(BusinessUnit) X(SequenceNo) X(TradingDay) X(SettlementID) X(BrokerOrderSeq)            \
  X(TradeSource) X(InvestUnitID)
#define KS_POSITION(X)                                                                                           \
  X(InstrumentID) X(BrokerID) X(InvestorID) X(PosiDirection) X(HedgeFlag) X(PositionDate) X(YdPosition)          \
  X(Position) X(LongFrozen) X(ShortFrozen) X(LongFrozenAmount) X(ShortFrozenAmount) X(OpenVolume) X(CloseVolume) \
  X(OpenAmount) X(CloseAmount) X(PositionCost) X(PreMargin) X(UseMargin) X(FrozenMargin) X(FrozenCash)           \
  X(FrozenCommission) X(CashIn) X(Commission) X(CloseProfit) X(PositionProfit) X(PreSettlementPrice)             \
  X(SettlementPrice) X(TradingDay) X(SettlementID) X(OpenCost) X(ExchangeMargin) X(CombPosition)                 \
  X(CombLongFrozen) X(CombShortFrozen) X(CloseProfitByDate) X(CloseProfitByTrade) X(TodayPosition)               \
  X(MarginRateByMoney) X(MarginRateByVolume) X(StrikeFrozen) X(StrikeFrozenAmount) X(AbandonFrozen)              \
  X(ExchangeID) X(YdStrikeFrozen) X(InvestUnitID)
#define KS_MARGIN_RATE(X)                                                                                  \
  X(InstrumentID) X(InvestorRange) X(BrokerID) X(InvestorID) X(HedgeFlag) X(LongMarginRatioByMoney)        \
  X(LongMarginRatioByVolume) X(ShortMarginRatioByMoney) X(ShortMarginRatioByVolume) X(IsRelative)
#define KS_COMMISSION_RATE(X)                                                                               \
  X(InstrumentID) X(InvestorRange) X(BrokerID) X(InvestorID) X(OpenRatioByMoney) X(OpenRatioByVolume)       \
  X(CloseRatioByMoney) X(CloseRatioByVolume) X(CloseTodayRatioByMoney) X(CloseTodayRatioByVolume)
#define KS_PRODUCT(X)                                                                                        \
  X(ProductID) X(ProductName) X(ExchangeID) X(ProductClass) X(VolumeMultiple) X(PriceTick)                   \
  X(MaxMarketOrderVolume) X(MinMarketOrderVolume) X(MaxLimitOrderVolume) X(MinLimitOrderVolume)              \
  X(PositionType) X(PositionDateType) X(CloseDealType) X(TradeCurrencyID) X(MortgageFundUseRange)            \
  X(ExchangeProductID) X(UnderlyingMultiple)
#define KS_OPTION_COST(X)                                                                                  \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(HedgeFlag) X(FixedMargin) X(MiniMargin) X(Royalty)           \
  X(ExchFixedMargin) X(ExchMiniMargin)
#define KS_OPTION_COMMISSION(X) KS_COMMISSION_RATE(X) X(StrikeRatioByMoney) X(StrikeRatioByVolume)
#define KS_DEPTH(X)                                                                                            \
  X(TradingDay) X(InstrumentID) X(ExchangeID) X(ExchangeInstID) X(LastPrice) X(PreSettlementPrice)             \
  X(PreClosePrice) X(PreOpenInterest) X(OpenPrice) X(HighestPrice) X(LowestPrice) X(Volume) X(Turnover)        \
  X(OpenInterest) X(ClosePrice) X(SettlementPrice) X(UpperLimitPrice) X(LowerLimitPrice) X(PreDelta)           \
  X(CurrDelta) X(UpdateTime) X(UpdateMillisec) X(BidPrice1) X(BidVolume1) X(AskPrice1) X(AskVolume1)           \
  X(BidPrice2) X(BidVolume2) X(AskPrice2) X(AskVolume2) X(BidPrice3) X(BidVolume3) X(AskPrice3) X(AskVolume3)  \
  X(BidPrice4) X(BidVolume4) X(AskPrice4) X(AskVolume4) X(BidPrice5) X(BidVolume5) X(AskPrice5) X(AskVolume5)  \
  X(AveragePrice) X(ActionDay)
#define KS_SPECIFIC_INSTRUMENT(X) X(InstrumentID)
#define KS_QRY_ORDER(X) \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(ExchangeID) X(OrderSysID) X(InsertTimeStart) X(InsertTimeEnd) X(InvestUnitID)
#define KS_QRY_TRADE(X) \
  X(BrokerID) X(InvestorID) X(InstrumentID) X(ExchangeID) X(TradeID) X(TradeTimeStart) X(TradeTimeEnd) X(InvestUnitID)
#define KS_QRY_BY_INSTRUMENT(X) X(BrokerID) X(InvestorID) X(InstrumentID) X(ExchangeID) X(InvestUnitID)
#define KS_QRY_MARGIN_RATE(X) KS_QRY_BY_INSTRUMENT(X) X(HedgeFlag)
#define KS_QRY_PRODUCT(X) X(ProductID) X(ProductClass) X(ExchangeID)
#define KS_QRY_INSTRUMENT(X) X(InstrumentID) X(ExchangeID) X(ExchangeInstID) X(ProductID)
#define KS_QRY_OPTION_COST(X) KS_QRY_MARGIN_RATE(X) X(InputPrice) X(UnderlyingPrice)

KS_BRIDGE(CThostFtdcInputOrderField, KS_INPUT_ORDER)
KS_BRIDGE(CThostFtdcInputOrderActionField, KS_INPUT_ORDER_ACTION)
KS_BRIDGE(CThostFtdcOrderActionField, KS_ORDER_ACTION)
KS_BRIDGE(CThostFtdcOrderField, KS_ORDER)
KS_BRIDGE(CThostFtdcTradeField, KS_TRADE)
KS_BRIDGE(CThostFtdcInvestorPositionField, KS_POSITION)
KS_BRIDGE(CThostFtdcInstrumentMarginRateField, KS_MARGIN_RATE)
KS_BRIDGE(CThostFtdcInstrumentCommissionRateField, KS_COMMISSION_RATE)
KS_BRIDGE(CThostFtdcProductField, KS_PRODUCT)
KS_BRIDGE(CThostFtdcOptionInstrTradeCostField, KS_OPTION_COST)
KS_BRIDGE(CThostFtdcOptionInstrCommRateField, KS_OPTION_COMMISSION)
KS_BRIDGE(CThostFtdcDepthMarketDataField, KS_DEPTH)
KS_BRIDGE(CThostFtdcSpecificInstrumentField, KS_SPECIFIC_INSTRUMENT)
KS_BRIDGE(CThostFtdcQryOrderField, KS_QRY_ORDER)
KS_BRIDGE(CThostFtdcQryTradeField, KS_QRY_TRADE)
KS_BRIDGE(CThostFtdcQryInvestorPositionField, KS_QRY_BY_INSTRUMENT)
KS_BRIDGE(CThostFtdcQryInstrumentMarginRateField, KS_QRY_MARGIN_RATE)
KS_BRIDGE(CThostFtdcQryInstrumentCommissionRateField, KS_QRY_BY_INSTRUMENT)
KS_BRIDGE(CThostFtdcQryProductField, KS_QRY_PRODUCT)
KS_BRIDGE(CThostFtdcQryInstrumentField, KS_QRY_INSTRUMENT)
KS_BRIDGE(CThostFtdcQryOptionInstrTradeCostField, KS_QRY_OPTION_COST)
KS_BRIDGE(CThostFtdcQryOptionInstrCommRateField, KS_QRY_BY_INSTRUMENT)

void bridgeRecord(const ctp_sopt::CThostFtdcETFOptionInstrCommRateField& in,
                  ::CThostFtdcOptionInstrCommRateField& out) noexcept {
  zero(out);
  KS_OPTION_COMMISSION(KS_PUT)
  put(out.ExchangeID, in.ExchangeID);
}

void bridgeRecord(const ::CThostFtdcQryOptionInstrCommRateField& in,
                  ctp_sopt::CThostFtdcQryETFOptionInstrCommRateField& out) noexcept {
  zero(out);
  KS_QRY_BY_INSTRUMENT(KS_PUT)
}

void convertSoptInstrument(const ctp_sopt::CThostFtdcInstrumentField& in, ContractTradeInfo& c) noexcept {
  zero(c);
  copyField(c.contract, in.InstrumentID);
  copyField(c.name, in.InstrumentFullName);
  copyInstrumentTradeFields(in, c);
  switch (in.ProductClass) {
    case '2': c.kind = 3; c.isOption = true; break;
    case '6': case '7': c.kind = 1; c.isOption = true; break;
    case '8': c.kind = 0; c.isOption = false; break;
    default: c.kind = 2; c.isOption = false; break;
  }
  if (c.isOption) {
    copyInstrumentOptionFields(in, c);
    c.deliveryMonth = in.DeliveryYear > 0 ? in.DeliveryYear * 100 + in.DeliveryMonth : in.DeliveryMonth;
  }
}

void convertSoptCombPosition(const ctp_sopt::CThostFtdcInvestorPositionCombineDetailField& in,
                             QKCombPosition& p) noexcept {
  zero(p);
  copyField(p.comTradeId, in.ComTradeID);
  copyField(p.combInstrumentId, in.CombInstrumentID);
  copyField(p.instrumentId, in.InstrumentID);
  copyField(p.tradingDay, in.TradingDay);
  copyField(p.openDate, in.OpenDate);
  copyField(p.exchangeId, in.ExchangeID);
  copyField(p.brokerId, in.BrokerID);
  copyField(p.investorId, in.InvestorID);
  p.settlementId = in.SettlementID;
  p.direction = ctpDirection(in.Direction);
  p.totalAmount = in.TotalAmt;
  p.legId = in.LegID;
  p.legMultiple = in.LegMultiple;
  p.trailingValue = in.TrailingValue;
  p.margin = in.Margin;
}

void convertSoptCombAction(const ctp_sopt::CThostFtdcCombActionField& in, QKCombAction& a) noexcept {
  zero(a);
  copyField(a.combTradeId, in.ComTradeID);
  copyField(a.instrument, in.InstrumentID);
  copyField(a.actionRef, in.CombActionRef);
  copyField(a.actionLocalId, in.ActionLocalID);
  copyField(a.exchangeId, in.ExchangeID);
  a.direction = ctpDirection(in.Direction);
  a.combDirection = in.CombDirection == '0' ? 0 : 1;
  a.volume = in.Volume;
  copyField(a.statusMsg, in.StatusMsg);
  copyField(a.investorId, in.InvestorID);
  copyField(a.tradingDay, in.TradingDay);
  copyField(a.extraText, in.ActionDate);
  a.actionStatus = in.ActionStatus;
  a.terminator = '\0';
}

void fillSoptCombActionRequest(const QKCombActionInput& input, const char* brokerId, const char* userId,
                               int requestId, ctp_sopt::CThostFtdcInputCombActionField& r) noexcept {
  zero(r);
  copyText(r.BrokerID, brokerId, 10);
  copyText(r.InvestorID, userId, 12);
  copyText(r.UserID, userId, 15);
  copyField(r.InstrumentID, input.instrument);
  copyField(r.ExchangeID, input.exchange);
  if (input.actionRef[0] != '\0') {
    copyField(r.CombActionRef, input.actionRef);
  } else {
    std::snprintf(r.CombActionRef, sizeof r.CombActionRef, "%d", requestId);
  }
  if (input.combTradeId[0] != '\0') copyField(r.ComTradeID, input.combTradeId);
  r.Direction = input.direction == 0 ? THOST_FTDC_D_Buy : THOST_FTDC_D_Sell;
  r.CombDirection = input.combDirection == 0 ? '0' : '1';
  r.HedgeFlag = THOST_FTDC_HF_Speculation;
  r.Volume = input.volume;
}

/*
 * Defines the memory layout shared with the stock-option library, which reads and writes these
 * records as raw structs. Short identifier types come first and hide the global ones inside the
 * namespace; next, using-declarations bring in the futures records whose layout is the same, and
 * the remaining records are declared anew with the short types. Member order, size and alignment
 * are therefore all part of the contract, and compile-time checks at the end hold a few offsets in
 * place. Input records travel to the front, plain records come back as reports or query answers,
 * and Qry records carry query filters.
 */
#pragma once
// Records of the stock-option build of the CTP interface (namespace ctp_sopt). This build keeps the
// older record layout: a short InstrumentID (30 characters) near the start of each record instead of
// the long one at the end. Records without an instrument field have the futures layout and are the
// futures records. The offsets that the adapters read directly (a record's byte offset rather than
// a member) are asserted at the end of this header.

#include <cstddef>

#include "platform/ctp/ThostFtdcUserApiStruct.h"

namespace ctp_sopt {

// Must stay ahead of the structs below. An unqualified name in this namespace finds this typedef
// before the global one of the same name; a struct placed above it would silently take the longer
// futures type and shift the members behind it. The 31 bytes hold 30 characters and the
// terminating zero.
typedef char TThostFtdcInstrumentIDType[31];
// Kept as a type of its own although its size equals that of the instrument type, because it names
// the exchange's code for the contract.
typedef char TThostFtdcExchangeInstIDType[31];
// Leaves 20 bytes of text. Chinese characters in the GBK encoding used by CTP take two bytes, so
// that is ten of them at most.
typedef char TThostFtdcInstrumentNameType[21];
// Used for the numbers of combination trades, both in position details and in combination requests
// and reports.
typedef char TThostFtdcComTradeIDType[21];
// Holds 80 bytes of text plus the terminator, and serves InstrumentFullName alone.
typedef char TThostFtdcFullNameType[81];

using ::CThostFtdcExchangeField;
using ::CThostFtdcNoticeField;
using ::CThostFtdcQryExchangeField;
using ::CThostFtdcQryNoticeField;
using ::CThostFtdcQrySettlementInfoField;
using ::CThostFtdcQryTradingAccountField;
using ::CThostFtdcQryTradingNoticeField;
using ::CThostFtdcReqAuthenticateField;
using ::CThostFtdcReqUserLoginField;
using ::CThostFtdcRspAuthenticateField;
using ::CThostFtdcRspInfoField;
using ::CThostFtdcRspUserLoginField;
using ::CThostFtdcSettlementInfoConfirmField;
using ::CThostFtdcSettlementInfoField;
using ::CThostFtdcTradingAccountField;
using ::CThostFtdcTradingAccountPasswordUpdateField;
using ::CThostFtdcTradingNoticeField;
using ::CThostFtdcUserLogoutField;
using ::CThostFtdcUserPasswordUpdateField;

// Order entry record. InstrumentID starts at byte 24, after 11 bytes of broker and 13 of investor,
// and OrderRef follows at 55. The futures record of the same name is a different type with other
// offsets, so convert member by member and don't cast. Zero the record before filling it, because
// unset members are sent along as well.
struct CThostFtdcInputOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  // Chosen by the client and meant to grow within a session. Together with front and session
  // number it identifies the order before the exchange has given it a number.
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcOrderPriceTypeType OrderPriceType;
  TThostFtdcDirectionType Direction;
  // A short string with one flag character per leg, so a single-leg order uses only the first
  // position. The same goes for CombHedgeFlag.
  TThostFtdcCombOffsetFlagType CombOffsetFlag;
  TThostFtdcCombHedgeFlagType CombHedgeFlag;
  TThostFtdcPriceType LimitPrice;
  TThostFtdcVolumeType VolumeTotalOriginal;
  TThostFtdcTimeConditionType TimeCondition;
  TThostFtdcDateType GTDDate;
  TThostFtdcVolumeConditionType VolumeCondition;
  TThostFtdcVolumeType MinVolume;
  TThostFtdcContingentConditionType ContingentCondition;
  // Matters only when ContingentCondition names a trigger; an immediate order leaves it unused.
  TThostFtdcPriceType StopPrice;
  TThostFtdcForceCloseReasonType ForceCloseReason;
  TThostFtdcBoolType IsAutoSuspend;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcBoolType UserForceClose;
  TThostFtdcBoolType IsSwapOrder;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcMacAddressType MacAddress;
};

// Order report, sent again whenever the order changes, so a newer report replaces the earlier
// state instead of adding to it. The members up to RequestID match the input record in type and
// order; after that the two differ.
struct CThostFtdcOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcOrderPriceTypeType OrderPriceType;
  TThostFtdcDirectionType Direction;
  TThostFtdcCombOffsetFlagType CombOffsetFlag;
  TThostFtdcCombHedgeFlagType CombHedgeFlag;
  TThostFtdcPriceType LimitPrice;
  TThostFtdcVolumeType VolumeTotalOriginal;
  TThostFtdcTimeConditionType TimeCondition;
  TThostFtdcDateType GTDDate;
  TThostFtdcVolumeConditionType VolumeCondition;
  TThostFtdcVolumeType MinVolume;
  TThostFtdcContingentConditionType ContingentCondition;
  TThostFtdcPriceType StopPrice;
  TThostFtdcForceCloseReasonType ForceCloseReason;
  TThostFtdcBoolType IsAutoSuspend;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcRequestIDType RequestID;
  // Local number used between the CTP system and the exchange; it is neither the client's OrderRef
  // nor the exchange's OrderSysID.
  TThostFtdcOrderLocalIDType OrderLocalID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcTraderIDType TraderID;
  TThostFtdcInstallIDType InstallID;
  TThostFtdcOrderSubmitStatusType OrderSubmitStatus;
  TThostFtdcSequenceNoType NotifySequence;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  // Given by the exchange, so it is blank in reports sent before the exchange has accepted the
  // order. It is unique only together with ExchangeID. Copy the text with its padding, since a
  // cancel has to send back the same characters.
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcOrderSourceType OrderSource;
  TThostFtdcOrderStatusType OrderStatus;
  TThostFtdcOrderTypeType OrderType;
  // Running total for the order, not the size of the latest fill. An order for 10 lots with 4
  // filled shows VolumeTotalOriginal 10, VolumeTraded 4 and VolumeTotal 6.
  TThostFtdcVolumeType VolumeTraded;
  TThostFtdcVolumeType VolumeTotal;
  TThostFtdcDateType InsertDate;
  TThostFtdcTimeType InsertTime;
  TThostFtdcTimeType ActiveTime;
  TThostFtdcTimeType SuspendTime;
  TThostFtdcTimeType UpdateTime;
  TThostFtdcTimeType CancelTime;
  TThostFtdcTraderIDType ActiveTraderID;
  TThostFtdcParticipantIDType ClearingPartID;
  TThostFtdcSequenceNoType SequenceNo;
  // FrontID, SessionID and OrderRef together form the client-side key of an order. OrderRef alone
  // can repeat in another session.
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcProductInfoType UserProductInfo;
  // Text for people, in GBK; convert it before showing it as UTF-8, and take decisions from
  // OrderStatus and OrderSubmitStatus instead.
  TThostFtdcErrorMsgType StatusMsg;
  TThostFtdcBoolType UserForceClose;
  TThostFtdcUserIDType ActiveUserID;
  TThostFtdcSequenceNoType BrokerOrderSeq;
  TThostFtdcOrderSysIDType RelativeOrderSysID;
  TThostFtdcVolumeType ZCETotalTradedVolume;
  TThostFtdcBoolType IsSwapOrder;
  TThostFtdcBranchIDType BranchID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcMacAddressType MacAddress;
};

// One fill. It carries no front or session number, so a fill is matched to its order through
// ExchangeID and OrderSysID, not through the client-side key.
struct CThostFtdcTradeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcExchangeIDType ExchangeID;
  // Number of the fill at the exchange. After a replay of the private flow the same fill can
  // arrive again, and this number, with exchange and direction, tells a repeat from a new one.
  TThostFtdcTradeIDType TradeID;
  TThostFtdcDirectionType Direction;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcTradingRoleType TradingRole;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  // A single character, unlike the per-leg string CombOffsetFlag of the order, because a fill
  // concerns one leg.
  TThostFtdcOffsetFlagType OffsetFlag;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPriceType Price;
  // Size of this fill alone; the order's VolumeTraded is the sum over its fills.
  TThostFtdcVolumeType Volume;
  TThostFtdcDateType TradeDate;
  TThostFtdcTimeType TradeTime;
  TThostFtdcTradeTypeType TradeType;
  TThostFtdcPriceSourceType PriceSource;
  TThostFtdcTraderIDType TraderID;
  TThostFtdcOrderLocalIDType OrderLocalID;
  TThostFtdcParticipantIDType ClearingPartID;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcSequenceNoType SequenceNo;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcSequenceNoType BrokerOrderSeq;
  TThostFtdcTradeSourceType TradeSource;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// Request to cancel an order. The order is named either by FrontID, SessionID and OrderRef, or by
// ExchangeID and OrderSysID; the first way also works before the exchange number is known.
struct CThostFtdcInputOrderActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOrderActionRefType OrderActionRef;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcActionFlagType ActionFlag;
  TThostFtdcPriceType LimitPrice;
  TThostFtdcVolumeType VolumeChange;
  TThostFtdcUserIDType UserID;
  // Comes after UserID here, not behind the investor as in the order records, so code that assumes
  // one common offset for the instrument would read the wrong bytes.
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcMacAddressType MacAddress;
};

// Starts with the same twelve members as the input record, up to VolumeChange, then adds the date,
// time, local numbers and status of the cancel attempt. UserID and InstrumentID therefore sit
// further back than in the input record.
struct CThostFtdcOrderActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOrderActionRefType OrderActionRef;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcActionFlagType ActionFlag;
  TThostFtdcPriceType LimitPrice;
  TThostFtdcVolumeType VolumeChange;
  TThostFtdcDateType ActionDate;
  TThostFtdcTimeType ActionTime;
  TThostFtdcTraderIDType TraderID;
  TThostFtdcInstallIDType InstallID;
  TThostFtdcOrderLocalIDType OrderLocalID;
  // Number of the cancel itself, while OrderLocalID just above is the number of the order it aims
  // at.
  TThostFtdcOrderLocalIDType ActionLocalID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcOrderActionStatusType OrderActionStatus;
  TThostFtdcUserIDType UserID;
  TThostFtdcErrorMsgType StatusMsg;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcBranchIDType BranchID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcMacAddressType MacAddress;
};

// One position line. The instrument comes first here, ahead of broker and investor. Lines are
// separated by direction, hedge flag and position date, so one instrument can arrive in several
// records and a total has to be summed over them.
struct CThostFtdcInvestorPositionField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcPosiDirectionType PosiDirection;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPositionDateType PositionDate;
  // Yesterday's holding as it stood at the start of the day; it doesn't shrink as lots are closed.
  // For what is left of it take Position minus TodayPosition: with 10 and 3 that gives 7.
  TThostFtdcVolumeType YdPosition;
  TThostFtdcVolumeType Position;
  // Lots tied up by open orders. Subtract the frozen amount that applies before offering lots for
  // closing, or the front will refuse the order.
  TThostFtdcVolumeType LongFrozen;
  TThostFtdcVolumeType ShortFrozen;
  TThostFtdcMoneyType LongFrozenAmount;
  TThostFtdcMoneyType ShortFrozenAmount;
  TThostFtdcVolumeType OpenVolume;
  TThostFtdcVolumeType CloseVolume;
  TThostFtdcMoneyType OpenAmount;
  TThostFtdcMoneyType CloseAmount;
  // Based on the settlement price for lots carried over, whereas OpenCost further down keeps the
  // original opening price.
  TThostFtdcMoneyType PositionCost;
  TThostFtdcMoneyType PreMargin;
  TThostFtdcMoneyType UseMargin;
  TThostFtdcMoneyType FrozenMargin;
  TThostFtdcMoneyType FrozenCash;
  TThostFtdcMoneyType FrozenCommission;
  TThostFtdcMoneyType CashIn;
  TThostFtdcMoneyType Commission;
  TThostFtdcMoneyType CloseProfit;
  TThostFtdcMoneyType PositionProfit;
  TThostFtdcPriceType PreSettlementPrice;
  TThostFtdcPriceType SettlementPrice;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcMoneyType OpenCost;
  TThostFtdcMoneyType ExchangeMargin;
  // Lots bound in combinations. They are contained in Position, so adding the two would count them
  // twice.
  TThostFtdcVolumeType CombPosition;
  TThostFtdcVolumeType CombLongFrozen;
  TThostFtdcVolumeType CombShortFrozen;
  TThostFtdcMoneyType CloseProfitByDate;
  TThostFtdcMoneyType CloseProfitByTrade;
  TThostFtdcVolumeType TodayPosition;
  TThostFtdcRatioType MarginRateByMoney;
  TThostFtdcRatioType MarginRateByVolume;
  TThostFtdcVolumeType StrikeFrozen;
  TThostFtdcMoneyType StrikeFrozenAmount;
  TThostFtdcVolumeType AbandonFrozen;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcVolumeType YdStrikeFrozen;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// Static data of a contract. Character arrays, four-byte integers and eight-byte doubles
// alternate, so padding appears between them, and moving even a one-character member can shift
// what follows.
struct CThostFtdcInstrumentField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInstrumentNameType InstrumentName;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  // Uses the instrument type, so a product code has the same 31 bytes as an instrument code.
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcProductClassType ProductClass;
  TThostFtdcYearType DeliveryYear;
  TThostFtdcMonthType DeliveryMonth;
  TThostFtdcVolumeType MaxMarketOrderVolume;
  TThostFtdcVolumeType MinMarketOrderVolume;
  TThostFtdcVolumeType MaxLimitOrderVolume;
  TThostFtdcVolumeType MinLimitOrderVolume;
  // Units per contract. It turns a quoted price into money: a premium of 0.05 with a multiple of
  // 10000 costs 500 for one lot.
  TThostFtdcVolumeMultipleType VolumeMultiple;
  TThostFtdcPriceType PriceTick;
  TThostFtdcDateType CreateDate;
  TThostFtdcDateType OpenDate;
  TThostFtdcDateType ExpireDate;
  TThostFtdcDateType StartDelivDate;
  TThostFtdcDateType EndDelivDate;
  TThostFtdcInstLifePhaseType InstLifePhase;
  TThostFtdcBoolType IsTrading;
  TThostFtdcPositionTypeType PositionType;
  TThostFtdcPositionDateTypeType PositionDateType;
  TThostFtdcRatioType LongMarginRatio;
  TThostFtdcRatioType ShortMarginRatio;
  TThostFtdcMaxMarginSideAlgorithmType MaxMarginSideAlgorithm;
  // Also shortened to 31 bytes by the namespace's typedef, which matters for the offset of
  // StrikePrice right after it.
  TThostFtdcInstrumentIDType UnderlyingInstrID;
  TThostFtdcPriceType StrikePrice;
  TThostFtdcOptionsTypeType OptionsType;
  TThostFtdcUnderlyingMultipleType UnderlyingMultiple;
  TThostFtdcCombinationTypeType CombinationType;
  TThostFtdcVolumeType MinBuyVolume;
  TThostFtdcVolumeType MinSellVolume;
  // Begins at byte 300 and fills 31 bytes, so the full name starts at 331. A character array needs
  // no alignment, hence no gap between the two.
  TThostFtdcInstrumentIDType InstrumentCode;
  // The instrument's full display name (the short InstrumentName holds 20 characters only).
  TThostFtdcFullNameType InstrumentFullName;
};

// Margin has two parts that add up: the money ratio times contract value, and a fixed amount per
// lot. This is why the ByVolume members have the money type and the ByMoney members the ratio
// type.
struct CThostFtdcInstrumentMarginRateField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcRatioType LongMarginRatioByMoney;
  TThostFtdcMoneyType LongMarginRatioByVolume;
  TThostFtdcRatioType ShortMarginRatioByMoney;
  TThostFtdcMoneyType ShortMarginRatioByVolume;
  TThostFtdcBoolType IsRelative;
};

// Fees follow the same two-part rule. With OpenRatioByMoney 0.0001, OpenRatioByVolume 2, and 3
// lots at 0.05 with multiple 10000, turnover is 1500 and the fee is 0.15 plus 6, which makes 6.15.
struct CThostFtdcInstrumentCommissionRateField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcRatioType OpenRatioByMoney;
  TThostFtdcRatioType OpenRatioByVolume;
  TThostFtdcRatioType CloseRatioByMoney;
  TThostFtdcRatioType CloseRatioByVolume;
  // Closing lots opened the same day has its own pair of rates; using the plain close rates for
  // them would give a wrong fee.
  TThostFtdcRatioType CloseTodayRatioByMoney;
  TThostFtdcRatioType CloseTodayRatioByVolume;
};

// Begins exactly like the plain commission record and adds the pair of exercise rates at the end.
struct CThostFtdcOptionInstrCommRateField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcRatioType OpenRatioByMoney;
  TThostFtdcRatioType OpenRatioByVolume;
  TThostFtdcRatioType CloseRatioByMoney;
  TThostFtdcRatioType CloseRatioByVolume;
  TThostFtdcRatioType CloseTodayRatioByMoney;
  TThostFtdcRatioType CloseTodayRatioByVolume;
  TThostFtdcRatioType StrikeRatioByMoney;
  TThostFtdcRatioType StrikeRatioByVolume;
};

// ETF options answer their commission rates in the same shape.
struct CThostFtdcETFOptionInstrCommRateField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcRatioType OpenRatioByMoney;
  TThostFtdcRatioType OpenRatioByVolume;
  TThostFtdcRatioType CloseRatioByMoney;
  TThostFtdcRatioType CloseRatioByVolume;
  TThostFtdcRatioType CloseTodayRatioByMoney;
  TThostFtdcRatioType CloseTodayRatioByVolume;
  TThostFtdcRatioType StrikeRatioByMoney;
  TThostFtdcRatioType StrikeRatioByVolume;
  // The members above match the option commission record one for one. These last three narrow the
  // rate to exchange, hedge flag and position side, so a cache keyed by instrument alone could
  // overwrite one side's rate with the other's.
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPosiDirectionType PosiDirection;
};

// Margin and premium amounts for one lot of an option. The Exch members give the exchange's own
// figures beside those the broker applies.
struct CThostFtdcOptionInstrTradeCostField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcMoneyType FixedMargin;
  TThostFtdcMoneyType MiniMargin;
  TThostFtdcMoneyType Royalty;
  TThostFtdcMoneyType ExchFixedMargin;
  TThostFtdcMoneyType ExchMiniMargin;
};

// Data shared by the contracts of a product. ProductID takes the place of an instrument code at
// the start and has the same 31-byte size.
struct CThostFtdcProductField {
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcProductNameType ProductName;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcProductClassType ProductClass;
  TThostFtdcVolumeMultipleType VolumeMultiple;
  TThostFtdcPriceType PriceTick;
  TThostFtdcVolumeType MaxMarketOrderVolume;
  TThostFtdcVolumeType MinMarketOrderVolume;
  TThostFtdcVolumeType MaxLimitOrderVolume;
  TThostFtdcVolumeType MinLimitOrderVolume;
  TThostFtdcPositionTypeType PositionType;
  TThostFtdcPositionDateTypeType PositionDateType;
  TThostFtdcCloseDealTypeType CloseDealType;
  TThostFtdcCurrencyIDType TradeCurrencyID;
  TThostFtdcMortgageFundUseRangeType MortgageFundUseRange;
  TThostFtdcInstrumentIDType ExchangeProductID;
  TThostFtdcUnderlyingMultipleType UnderlyingMultiple;
};

// One leg of a combined position. Legs of the same combination share ComTradeID, so rebuilding a
// combination means grouping records by it, not by TradeID.
struct CThostFtdcInvestorPositionCombineDetailField {
  TThostFtdcDateType TradingDay;
  TThostFtdcDateType OpenDate;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcComTradeIDType ComTradeID;
  TThostFtdcTradeIDType TradeID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcDirectionType Direction;
  TThostFtdcVolumeType TotalAmt;
  TThostFtdcMoneyType Margin;
  TThostFtdcMoneyType ExchMargin;
  TThostFtdcRatioType MarginRateByMoney;
  TThostFtdcRatioType MarginRateByVolume;
  TThostFtdcVolumeType LegID;
  TThostFtdcVolumeType LegMultiple;
  // Code of the combination as a whole, while InstrumentID above names the contract of this leg.
  TThostFtdcInstrumentIDType CombInstrumentID;
  TThostFtdcVolumeType TradeGroupID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  // A value the front carries after the investment unit; passed through unchanged.
  TThostFtdcVolumeType TrailingValue;
};

// Request to build or split a combination. CombDirection says which of the two is wanted, and
// Direction is a separate member of the same character type, so swapping them would compile
// without complaint.
struct CThostFtdcInputCombActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcOrderRefType CombActionRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcDirectionType Direction;
  TThostFtdcVolumeType Volume;
  TThostFtdcDirectionType CombDirection;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInvestUnitIDType InvestUnitID;
  // Names an existing combination, which a split needs in order to say which one to dissolve.
  TThostFtdcComTradeIDType ComTradeID;
};

// Report on a combination request. It repeats the request's first nine members, up to HedgeFlag,
// then puts ActionLocalID ahead of ExchangeID, so the layouts differ from there on.
struct CThostFtdcCombActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  // Echoes the client's reference; with FrontID and SessionID it links the report to the request
  // that caused it.
  TThostFtdcOrderRefType CombActionRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcDirectionType Direction;
  TThostFtdcVolumeType Volume;
  TThostFtdcDirectionType CombDirection;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcOrderLocalIDType ActionLocalID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcTraderIDType TraderID;
  TThostFtdcInstallIDType InstallID;
  TThostFtdcOrderStatusType ActionStatus;
  TThostFtdcSequenceNoType NotifySequence;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcSequenceNoType SequenceNo;
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcProductInfoType UserProductInfo;
  TThostFtdcErrorMsgType StatusMsg;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcComTradeIDType ComTradeID;
  TThostFtdcBranchIDType BranchID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType IPAddress;
  TThostFtdcSequenceNoType ActionSequence;
  // An 8-character text the front carries with the report; passed through unchanged.
  TThostFtdcDateType ActionDate;
};

// Snapshot of the market, not a change against the previous one, so a newer record replaces the
// older as a whole. Prices that don't exist, such as an empty book level, arrive as the largest
// double and must be filtered out before any arithmetic.
struct CThostFtdcDepthMarketDataField {
  TThostFtdcDateType TradingDay;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcPriceType LastPrice;
  TThostFtdcPriceType PreSettlementPrice;
  TThostFtdcPriceType PreClosePrice;
  TThostFtdcLargeVolumeType PreOpenInterest;
  TThostFtdcPriceType OpenPrice;
  TThostFtdcPriceType HighestPrice;
  TThostFtdcPriceType LowestPrice;
  // Total since the start of the trading day, as is Turnover. The volume between two snapshots is
  // their difference: 1500 after 1460 means 40 lots.
  TThostFtdcVolumeType Volume;
  TThostFtdcMoneyType Turnover;
  TThostFtdcLargeVolumeType OpenInterest;
  TThostFtdcPriceType ClosePrice;
  TThostFtdcPriceType SettlementPrice;
  TThostFtdcPriceType UpperLimitPrice;
  TThostFtdcPriceType LowerLimitPrice;
  TThostFtdcRatioType PreDelta;
  TThostFtdcRatioType CurrDelta;
  TThostFtdcTimeType UpdateTime;
  // Completes UpdateTime, which has whole seconds only; two snapshots of the same second are told
  // apart by it.
  TThostFtdcMillisecType UpdateMillisec;
  // Five book levels follow, level 1 being the best. Price and volume of both sides alternate, so
  // the levels are no array and can't be walked with an index.
  TThostFtdcPriceType BidPrice1;
  TThostFtdcVolumeType BidVolume1;
  TThostFtdcPriceType AskPrice1;
  TThostFtdcVolumeType AskVolume1;
  TThostFtdcPriceType BidPrice2;
  TThostFtdcVolumeType BidVolume2;
  TThostFtdcPriceType AskPrice2;
  TThostFtdcVolumeType AskVolume2;
  TThostFtdcPriceType BidPrice3;
  TThostFtdcVolumeType BidVolume3;
  TThostFtdcPriceType AskPrice3;
  TThostFtdcVolumeType AskVolume3;
  TThostFtdcPriceType BidPrice4;
  TThostFtdcVolumeType BidVolume4;
  TThostFtdcPriceType AskPrice4;
  TThostFtdcVolumeType AskVolume4;
  TThostFtdcPriceType BidPrice5;
  TThostFtdcVolumeType BidVolume5;
  TThostFtdcPriceType AskPrice5;
  TThostFtdcVolumeType AskVolume5;
  TThostFtdcPriceType AveragePrice;
  TThostFtdcDateType ActionDay;
};

// Answer to a subscription or its cancellation. It names just the instrument, so success or
// failure has to be read from the accompanying CThostFtdcRspInfoField.
struct CThostFtdcSpecificInstrumentField {
  TThostFtdcInstrumentIDType InstrumentID;
};

// Query records.
struct CThostFtdcQryInstrumentField {
  // Members left blank don't restrict the query, so a zeroed record asks for the whole instrument
  // list.
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcInstrumentIDType ProductID;
};

// Broker and investor say whose data is wanted; the remaining members narrow the result.
struct CThostFtdcQryInvestorPositionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// Has the same five members in the same order as the position query, yet remains a type of its
// own, so the compiler catches a record passed to the wrong request.
struct CThostFtdcQryInstrumentCommissionRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

struct CThostFtdcQryETFOptionInstrCommRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

struct CThostFtdcQryOptionInstrCommRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// The two times bound the insert time of the orders returned, and OrderSysID picks out a single
// order.
struct CThostFtdcQryOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcTimeType InsertTimeStart;
  TThostFtdcTimeType InsertTimeEnd;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// Same pattern as the order query, but TradeID takes the place of OrderSysID and the window
// applies to the trade time.
struct CThostFtdcQryTradeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcTradeIDType TradeID;
  TThostFtdcTimeType TradeTimeStart;
  TThostFtdcTimeType TradeTimeEnd;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

struct CThostFtdcQryProductField {
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcProductClassType ProductClass;
  TThostFtdcExchangeIDType ExchangeID;
};

// HedgeFlag stands between instrument and exchange, so this record isn't interchangeable with the
// commission queries.
struct CThostFtdcQryInstrumentMarginRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// InputPrice and UnderlyingPrice are inputs to the calculation, not filters: the cost returned
// depends on the prices given here.
struct CThostFtdcQryOptionInstrTradeCostField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPriceType InputPrice;
  TThostFtdcPriceType UnderlyingPrice;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

struct CThostFtdcQryInvestorPositionCombineDetailField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcComTradeIDType CombInstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// The byte offsets that the stock-option adapters read directly.
static_assert(offsetof(CThostFtdcInstrumentField, InstrumentFullName) == 331);
// InvestUnitID ends at byte 229. A four-byte integer has to start at a multiple of four, so three
// padding bytes follow and the value lands on 232.
static_assert(offsetof(CThostFtdcInvestorPositionCombineDetailField, TrailingValue) == 232);
// The 17 bytes of InvestUnitID run from 140 to 157, and the character array follows without a gap.
// A longer InstrumentID further up would break this check at compile time.
static_assert(offsetof(CThostFtdcInputCombActionField, ComTradeID) == 157);
// ActionSequence takes bytes 408 to 411, which puts the text at 412. The check sees only the
// offset: two members of equal size swapped ahead of it would still pass.
static_assert(offsetof(CThostFtdcCombActionField, ActionDate) == 412);
// TradingDay fills the first 9 bytes, eight digits and the terminator. Placing the instrument
// first, as in the position record, would fail here.
static_assert(offsetof(CThostFtdcDepthMarketDataField, InstrumentID) == 9);

}  // namespace ctp_sopt

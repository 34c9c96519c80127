/*
 * Lays out the plain records that requests, answers and returns pass by pointer between a client
 * and an interface library. Both sides read the same bytes, so member order, member types and
 * default packing must agree; inserting or reordering a member shifts whatever follows it. Three
 * families recur: input and action records sent by the client, state records sent back, and Qry
 * records that carry the filters of a query. They have no constructors and do no checking, so the
 * sender must zero a record, fill it and keep its text terminated. Order references, system ids
 * and account ids are the keys that link one record to another.
 */
#pragma once
// Records of the CTP trader and market-data interface (futures build, 6.x layout: the long
// InstrumentID fields sit at the end of each record, the old short ones remain as reserved fields).
// Declared as far as the adapters, the paper CTP and the scripted test front use them, under the
// vendor's record and member names. Every record is trivially copyable and is zero-filled before use.

#include "platform/ctp/ThostFtdcUserApiDataType.h"

// Accompanies most answers. A null pointer or an ErrorID of 0 means success, so test both before
// using ErrorMsg.
struct CThostFtdcRspInfoField {
  TThostFtdcErrorIDType ErrorID;
  // GBK text that has to be converted before it is shown or logged as UTF-8.
  TThostFtdcErrorMsgType ErrorMsg;
};

// AppID and AuthCode are issued as a pair for one client program, and both must match what the
// broker has on file.
struct CThostFtdcReqAuthenticateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  TThostFtdcProductInfoType UserProductInfo;
  TThostFtdcAuthCodeType AuthCode;
  TThostFtdcAppIDType AppID;
};

struct CThostFtdcRspAuthenticateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  TThostFtdcProductInfoType UserProductInfo;
  TThostFtdcAppIDType AppID;
  TThostFtdcAppTypeType AppType;
};

// The first answer to this record supplies the session's FrontID and SessionID. Password is plain
// text in memory, so keep the record short-lived and out of logs.
struct CThostFtdcReqUserLoginField {
  TThostFtdcDateType TradingDay;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  TThostFtdcPasswordType Password;
  TThostFtdcProductInfoType UserProductInfo;
  TThostFtdcProductInfoType InterfaceProductInfo;
  TThostFtdcProductInfoType ProtocolInfo;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcPasswordType OneTimePassword;
  TThostFtdcOldIPAddressType reserve1;
  TThostFtdcLoginRemarkType LoginRemark;
  TThostFtdcIPPortType ClientIPPort;
  TThostFtdcIPAddressType ClientIPAddress;
};

// FrontID, SessionID and MaxOrderRef should be stored at login: the first two mark which orders
// belong to this session, and new order references must lie above the third.
struct CThostFtdcRspUserLoginField {
  TThostFtdcDateType TradingDay;
  TThostFtdcTimeType LoginTime;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  TThostFtdcSystemNameType SystemName;
  // The five text members before this take 9+9+11+16+41 = 86 bytes, so two bytes of padding put
  // this int at offset 88. Padding like this is why a record must not be read as the plain sum of
  // its members.
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  // Text holding a number: convert it, add one, and write it back for the next order. For "41" the
  // next reference is "42".
  TThostFtdcOrderRefType MaxOrderRef;
  TThostFtdcTimeType SHFETime;
  TThostFtdcTimeType DCETime;
  TThostFtdcTimeType CZCETime;
  TThostFtdcTimeType FFEXTime;
  TThostFtdcTimeType INETime;
  TThostFtdcSysVersionType SysVersion;
  TThostFtdcTimeType GFEXTime;
};

struct CThostFtdcUserLogoutField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
};

// Changes the login password, while the trading account record below changes the funds password.
// That one is keyed by AccountID and CurrencyID instead of UserID.
struct CThostFtdcUserPasswordUpdateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  TThostFtdcPasswordType OldPassword;
  TThostFtdcPasswordType NewPassword;
};

struct CThostFtdcTradingAccountPasswordUpdateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcPasswordType OldPassword;
  TThostFtdcPasswordType NewPassword;
  TThostFtdcCurrencyIDType CurrencyID;
};

// Serves as the request, the answer and the result of the confirmation query. An empty ConfirmDate
// means no confirmation is recorded.
struct CThostFtdcSettlementInfoConfirmField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcDateType ConfirmDate;
  TThostFtdcTimeType ConfirmTime;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
};

// The order as the client states it. CThostFtdcOrderField and CThostFtdcParkedOrderField begin
// with the same members as far as RequestID, but the layouts part after that, so convert by member
// name and not with memcpy of the whole record.
struct CThostFtdcInputOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  // Identifies the order within its session and should rise from order to order; together with
  // FrontID and SessionID it is unique.
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcOrderPriceTypeType OrderPriceType;
  TThostFtdcDirectionType Direction;
  TThostFtdcCombOffsetFlagType CombOffsetFlag;
  TThostFtdcCombHedgeFlagType CombHedgeFlag;
  // The members before this add up to 11+13+31+13+16+1+1+5+5 = 96 bytes, so the double falls on
  // its 8-byte boundary without padding. Changing the length of any text member above would break
  // this.
  TThostFtdcPriceType LimitPrice;
  TThostFtdcVolumeType VolumeTotalOriginal;
  TThostFtdcTimeConditionType TimeCondition;
  // Read only for a good-till-date order; the other time conditions leave it empty.
  TThostFtdcDateType GTDDate;
  TThostFtdcVolumeConditionType VolumeCondition;
  TThostFtdcVolumeType MinVolume;
  TThostFtdcContingentConditionType ContingentCondition;
  // The trigger price of a conditional order, separate from LimitPrice, which applies after the
  // trigger.
  TThostFtdcPriceType StopPrice;
  TThostFtdcForceCloseReasonType ForceCloseReason;
  TThostFtdcBoolType IsAutoSuspend;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcBoolType UserForceClose;
  TThostFtdcBoolType IsSwapOrder;
  // Exchange ids are case-sensitive text such as SHFE or CZCE. Instrument ids follow each
  // exchange's own case, so do not normalise either.
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcClientIDType ClientID;
  // An old 16-byte address field here, while in CThostFtdcOrderField the member of the same name
  // is an old instrument field. The reserved names carry no common meaning across records.
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

// A full snapshot of one order, not a change to it: the latest one replaces what was known. Before
// the exchange accepts the order its OrderSysID is empty, so find it by FrontID, SessionID and
// OrderRef first and add the system id later.
struct CThostFtdcOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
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
  TThostFtdcOrderLocalIDType OrderLocalID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcOldExchangeInstIDType reserve2;
  TThostFtdcTraderIDType TraderID;
  TThostFtdcInstallIDType InstallID;
  TThostFtdcOrderSubmitStatusType OrderSubmitStatus;
  TThostFtdcSequenceNoType NotifySequence;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  // Given by the exchange and unique only together with ExchangeID. It may carry leading blanks,
  // so compare it untrimmed on both sides or trimmed on both sides.
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcOrderSourceType OrderSource;
  TThostFtdcOrderStatusType OrderStatus;
  TThostFtdcOrderTypeType OrderType;
  TThostFtdcVolumeType VolumeTraded;
  // The lots not yet traded, despite the name. An order for 10 lots with 4 traded has
  // VolumeTotalOriginal 10, VolumeTraded 4 and VolumeTotal 6.
  TThostFtdcVolumeType VolumeTotal;
  // A calendar date, which can differ from TradingDay for orders placed in a night session.
  TThostFtdcDateType InsertDate;
  TThostFtdcTimeType InsertTime;
  TThostFtdcTimeType ActiveTime;
  TThostFtdcTimeType SuspendTime;
  TThostFtdcTimeType UpdateTime;
  TThostFtdcTimeType CancelTime;
  TThostFtdcTraderIDType ActiveTraderID;
  TThostFtdcParticipantIDType ClearingPartID;
  TThostFtdcSequenceNoType SequenceNo;
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcProductInfoType UserProductInfo;
  // GBK text from the front or the exchange, often the only place where the reason for a refusal
  // is spelled out.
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
  TThostFtdcOldIPAddressType reserve3;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcIPAddressType IPAddress;
};

// One fill, of which an order can have several. There is no FrontID or SessionID, so a trade is
// joined to its order through ExchangeID and OrderSysID. It carries no commission or turnover
// either; these have to be worked out from price, volume, multiplier and rates.
struct CThostFtdcTradeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcExchangeIDType ExchangeID;
  // When an account trades with itself, both sides bear the same TradeID. A key for stored trades
  // therefore needs Direction as well as ExchangeID and TradeID, or one side is lost as a
  // duplicate.
  TThostFtdcTradeIDType TradeID;
  TThostFtdcDirectionType Direction;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcTradingRoleType TradingRole;
  TThostFtdcOldExchangeInstIDType reserve2;
  // A single character here, while orders hold one flag per leg in CombOffsetFlag.
  TThostFtdcOffsetFlagType OffsetFlag;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPriceType Price;
  TThostFtdcVolumeType Volume;
  // Can differ from TradingDay, since a night session counts toward the next trading day. Group by
  // TradingDay for settlement.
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
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
};

// Names the order to cancel in one of two ways: FrontID, SessionID and OrderRef, or ExchangeID and
// OrderSysID. The first also works before the exchange has given a system id.
struct CThostFtdcInputOrderActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  // The client's own number for this action, separate from the OrderRef of the order it targets.
  TThostFtdcOrderActionRefType OrderActionRef;
  TThostFtdcOrderRefType OrderRef;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcFrontIDType FrontID;
  TThostFtdcSessionIDType SessionID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcActionFlagType ActionFlag;
  TThostFtdcPriceType LimitPrice;
  // Has a meaning only for a modification; a delete leaves it and LimitPrice at 0.
  TThostFtdcVolumeType VolumeChange;
  TThostFtdcUserIDType UserID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

// The exchange-side view of an action, delivered by OnErrRtnOrderAction. It adds the local ids,
// action status and message to what the input record holds.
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
  // The action's own local id, while OrderLocalID above belongs to the order being acted on.
  TThostFtdcOrderLocalIDType ActionLocalID;
  TThostFtdcParticipantIDType ParticipantID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcOrderActionStatusType OrderActionStatus;
  TThostFtdcUserIDType UserID;
  TThostFtdcErrorMsgType StatusMsg;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcBranchIDType BranchID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

// An order kept on the server to be sent later. Its answer returns the ParkedOrderID that a later
// removal must quote, and Status, ErrorID and ErrorMsg tell what became of it.
struct CThostFtdcParkedOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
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
  TThostFtdcBoolType UserForceClose;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcParkedOrderIDType ParkedOrderID;
  TThostFtdcUserTypeType UserType;
  TThostFtdcParkedOrderStatusType Status;
  TThostFtdcErrorIDType ErrorID;
  TThostFtdcErrorMsgType ErrorMsg;
  TThostFtdcBoolType IsSwapOrder;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

// A cancel kept on the server. It is removed through ParkedOrderActionID, a different number from
// the ParkedOrderID of a parked order.
struct CThostFtdcParkedOrderActionField {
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
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcParkedOrderIDType ParkedOrderActionID;
  TThostFtdcUserTypeType UserType;
  TThostFtdcParkedOrderStatusType Status;
  TThostFtdcErrorIDType ErrorID;
  TThostFtdcErrorMsgType ErrorMsg;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

struct CThostFtdcRemoveParkedOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcParkedOrderIDType ParkedOrderID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

struct CThostFtdcRemoveParkedOrderActionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcParkedOrderIDType ParkedOrderActionID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// The quote insert record; the paper CTP reads it as a tick entry.
struct CThostFtdcInputQuoteField {
  // Both sides of the quote stand in one record, each with its own price, volume, offset and hedge
  // flag, so a reader must not mix Ask with Bid members. As with orders, the short instrument
  // field comes early and the long one near the end.
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcOrderRefType QuoteRef;
  TThostFtdcUserIDType UserID;
  TThostFtdcPriceType AskPrice;
  TThostFtdcPriceType BidPrice;
  TThostFtdcVolumeType AskVolume;
  TThostFtdcVolumeType BidVolume;
  TThostFtdcRequestIDType RequestID;
  TThostFtdcBusinessUnitType BusinessUnit;
  TThostFtdcOffsetFlagType AskOffsetFlag;
  TThostFtdcOffsetFlagType BidOffsetFlag;
  TThostFtdcHedgeFlagType AskHedgeFlag;
  TThostFtdcHedgeFlagType BidHedgeFlag;
  // The two sides of a quote become separate orders, so each side has a reference of its own
  // besides QuoteRef.
  TThostFtdcOrderRefType AskOrderRef;
  TThostFtdcOrderRefType BidOrderRef;
  TThostFtdcOrderSysIDType ForQuoteSysID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcClientIDType ClientID;
  TThostFtdcOldIPAddressType reserve2;
  TThostFtdcMacAddressType MacAddress;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcIPAddressType IPAddress;
};

// A summed position for one instrument, side and hedge flag, and with separate rows by
// PositionDate where the exchange tells today's lots from carried ones. Key on all of these, since
// instrument and side alone can overwrite one row with the other.
struct CThostFtdcInvestorPositionField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  // Uses the position codes, long '2' and short '3', not the Buy and Sell codes found in
  // CThostFtdcInvestorPositionDetailField.
  TThostFtdcPosiDirectionType PosiDirection;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPositionDateType PositionDate;
  // Carried lots as of the start of the day; in CTP this does not fall when they are closed. With
  // 5 carried, 2 opened today and 3 carried lots closed, Position is 4, TodayPosition is 2 and
  // YdPosition is still 5. The carried lots left are Position less TodayPosition, here 2.
  TThostFtdcVolumeType YdPosition;
  TThostFtdcVolumeType Position;
  TThostFtdcVolumeType LongFrozen;
  TThostFtdcVolumeType ShortFrozen;
  TThostFtdcMoneyType LongFrozenAmount;
  TThostFtdcMoneyType ShortFrozenAmount;
  TThostFtdcVolumeType OpenVolume;
  TThostFtdcVolumeType CloseVolume;
  TThostFtdcMoneyType OpenAmount;
  TThostFtdcMoneyType CloseAmount;
  // Values carried lots at the previous settlement price, while OpenCost values them at their
  // opening price. Use OpenCost for an average entry price: 70,000 over 2 lots with multiplier 10
  // gives 3,500.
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
  TThostFtdcVolumeType CombPosition;
  TThostFtdcVolumeType CombLongFrozen;
  TThostFtdcVolumeType CombShortFrozen;
  // By date measures from the previous settlement for carried lots, by trade from the opening
  // price. One carried lot opened at 3,500, settled at 3,520 and closed at 3,530 with multiplier
  // 10 gives 100 by date and 300 by trade.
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
  TThostFtdcMoneyType PositionCostOffset;
  TThostFtdcVolumeType TasPosition;
  TThostFtdcMoneyType TasPositionCost;
  TThostFtdcInstrumentIDType InstrumentID;
};

// One opening trade and what is left of it, so a single position can consist of many of these.
// ExchangeID, TradeID, OpenDate and Direction together lead back to the opening trade.
struct CThostFtdcInvestorPositionDetailField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcHedgeFlagType HedgeFlag;
  // The side of the opening trade: Buy '0' means a long lot. Map it before comparing with
  // PosiDirection.
  TThostFtdcDirectionType Direction;
  TThostFtdcDateType OpenDate;
  TThostFtdcTradeIDType TradeID;
  // Lots still open, with the closed ones counted in CloseVolume. A lot closed in full can still
  // be reported with 0 here, so skip zero rows when counting open positions.
  TThostFtdcVolumeType Volume;
  TThostFtdcPriceType OpenPrice;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcTradeTypeType TradeType;
  TThostFtdcOldInstrumentIDType reserve2;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcMoneyType CloseProfitByDate;
  TThostFtdcMoneyType CloseProfitByTrade;
  TThostFtdcMoneyType PositionProfitByDate;
  TThostFtdcMoneyType PositionProfitByTrade;
  TThostFtdcMoneyType Margin;
  TThostFtdcMoneyType ExchMargin;
  TThostFtdcRatioType MarginRateByMoney;
  TThostFtdcRatioType MarginRateByVolume;
  // The previous day's settlement price, called PreSettlementPrice in the position and market-data
  // records.
  TThostFtdcPriceType LastSettlementPrice;
  TThostFtdcPriceType SettlementPrice;
  TThostFtdcVolumeType CloseVolume;
  TThostFtdcMoneyType CloseAmount;
  TThostFtdcVolumeType TimeFirstVolume;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcSpecPosiTypeType SpecPosiType;
  TThostFtdcInstrumentIDType InstrumentID;
  // Names the combination a leg belongs to and is empty for an ordinary lot; InstrumentID is still
  // the leg's own contract.
  TThostFtdcInstrumentIDType CombInstrumentID;
};

// Funds of one account in one currency. Members beginning with Pre refer to the previous day,
// those with Frozen to working orders. The amounts depend on each other, so after changing one,
// recompute Balance and Available rather than adjusting a single field.
struct CThostFtdcTradingAccountField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcMoneyType PreMortgage;
  TThostFtdcMoneyType PreCredit;
  TThostFtdcMoneyType PreDeposit;
  // The equity carried over from the previous settlement, from which the day's Balance is built.
  TThostFtdcMoneyType PreBalance;
  TThostFtdcMoneyType PreMargin;
  TThostFtdcMoneyType InterestBase;
  TThostFtdcMoneyType Interest;
  TThostFtdcMoneyType Deposit;
  TThostFtdcMoneyType Withdraw;
  TThostFtdcMoneyType FrozenMargin;
  TThostFtdcMoneyType FrozenCash;
  TThostFtdcMoneyType FrozenCommission;
  TThostFtdcMoneyType CurrMargin;
  // Net option premium: positive when received and negative when paid. It moves cash at once,
  // unlike PositionProfit, which is only a valuation.
  TThostFtdcMoneyType CashIn;
  TThostFtdcMoneyType Commission;
  TThostFtdcMoneyType CloseProfit;
  TThostFtdcMoneyType PositionProfit;
  // By the CTP convention, the carried balance plus deposits, less withdrawals, plus close profit,
  // position profit and premium, less commission. With 100,000 + 5,000 - 2,000 + 1,000 - 500 + 0 -
  // 50 this comes to 103,450. Mortgage and credit amounts enter as well where they are used.
  TThostFtdcMoneyType Balance;
  // What is left for new orders after margin and frozen amounts, so it falls when an order is
  // placed and not only when it trades.
  TThostFtdcMoneyType Available;
  TThostFtdcMoneyType WithdrawQuota;
  TThostFtdcMoneyType Reserve;
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcMoneyType Credit;
  TThostFtdcMoneyType Mortgage;
  TThostFtdcMoneyType ExchangeMargin;
  TThostFtdcMoneyType DeliveryMargin;
  TThostFtdcMoneyType ExchangeDeliveryMargin;
  TThostFtdcMoneyType ReserveBalance;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcMoneyType PreFundMortgageIn;
  TThostFtdcMoneyType PreFundMortgageOut;
  TThostFtdcMoneyType FundMortgageIn;
  TThostFtdcMoneyType FundMortgageOut;
  TThostFtdcMoneyType FundMortgageAvailable;
  TThostFtdcMoneyType MortgageableFund;
  TThostFtdcMoneyType SpecProductMargin;
  TThostFtdcMoneyType SpecProductFrozenMargin;
  TThostFtdcMoneyType SpecProductCommission;
  TThostFtdcMoneyType SpecProductFrozenCommission;
  TThostFtdcMoneyType SpecProductPositionProfit;
  TThostFtdcMoneyType SpecProductCloseProfit;
  TThostFtdcMoneyType SpecProductPositionProfitByAlg;
  TThostFtdcMoneyType SpecProductExchangeMargin;
  TThostFtdcBizTypeType BizType;
  TThostFtdcMoneyType FrozenSwap;
  TThostFtdcMoneyType RemainSwap;
};

// Personal data such as name, identity number, phone and address, so keep this record out of logs.
// InvestorID precedes BrokerID here, the reverse of most records, which matters for positional
// initialisation.
struct CThostFtdcInvestorField {
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorGroupIDType InvestorGroupID;
  TThostFtdcPartyNameType InvestorName;
  TThostFtdcIdCardTypeType IdentifiedCardType;
  TThostFtdcIdentifiedCardNoType IdentifiedCardNo;
  TThostFtdcBoolType IsActive;
  TThostFtdcTelephoneType Telephone;
  TThostFtdcAddressType Address;
  TThostFtdcDateType OpenDate;
  TThostFtdcMobileType Mobile;
  TThostFtdcInvestorIDType CommModelID;
  TThostFtdcInvestorIDType MarginModelID;
  TThostFtdcBoolType IsOrderFreq;
  TThostFtdcBoolType IsOpenVolLimit;
};

struct CThostFtdcExchangeField {
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcExchangeNameType ExchangeName;
  TThostFtdcExchangePropertyType ExchangeProperty;
};

// Trading rules shared by the contracts of one product. Contracts carry their own multiplier and
// tick as well, and the contract's values are the ones to use for a contract.
struct CThostFtdcProductField {
  TThostFtdcOldInstrumentIDType reserve1;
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
  // Decides whether today's and carried lots are kept apart for this product, and so whether
  // closing has to tell them apart.
  TThostFtdcPositionDateTypeType PositionDateType;
  TThostFtdcCloseDealTypeType CloseDealType;
  TThostFtdcCurrencyIDType TradeCurrencyID;
  TThostFtdcMortgageFundUseRangeType MortgageFundUseRange;
  TThostFtdcOldInstrumentIDType reserve2;
  TThostFtdcUnderlyingMultipleType UnderlyingMultiple;
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcInstrumentIDType ExchangeProductID;
  TThostFtdcOpenLimitControlLevelType OpenLimitControlLevel;
  TThostFtdcOrderFreqControlLevelType OrderFreqControlLevel;
};

// The contract data that orders and valuations rest on. The four reserved members match, in order
// and kind, the long InstrumentID, ExchangeInstID, ProductID and UnderlyingInstrID at the end;
// read the long ones.
struct CThostFtdcInstrumentField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInstrumentNameType InstrumentName;
  TThostFtdcOldExchangeInstIDType reserve2;
  TThostFtdcOldInstrumentIDType reserve3;
  TThostFtdcProductClassType ProductClass;
  TThostFtdcYearType DeliveryYear;
  TThostFtdcMonthType DeliveryMonth;
  TThostFtdcVolumeType MaxMarketOrderVolume;
  TThostFtdcVolumeType MinMarketOrderVolume;
  // A larger order has to be split: with a limit of 500, an order for 1,200 lots goes out as 500,
  // 500 and 200. Market orders have a separate limit.
  TThostFtdcVolumeType MaxLimitOrderVolume;
  TThostFtdcVolumeType MinLimitOrderVolume;
  // Units per lot, the factor between price and money: 2 lots at 3,500 with multiplier 10 are
  // worth 70,000. A value of 0 would turn every amount into zero and any division by it into an
  // error.
  TThostFtdcVolumeMultipleType VolumeMultiple;
  // Order prices must be whole multiples of this. Because it is a double, round price/tick to the
  // nearest integer and multiply back instead of testing with a floating-point remainder.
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
  // Tells whether margin is charged on the larger side only when long and short are held together,
  // instead of on both.
  TThostFtdcMaxMarginSideAlgorithmType MaxMarginSideAlgorithm;
  TThostFtdcOldInstrumentIDType reserve4;
  // Strike, option type and underlying describe options only; check ProductClass before using
  // them.
  TThostFtdcPriceType StrikePrice;
  TThostFtdcOptionsTypeType OptionsType;
  TThostFtdcUnderlyingMultipleType UnderlyingMultiple;
  TThostFtdcCombinationTypeType CombinationType;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcInstrumentIDType UnderlyingInstrID;
};

// Margin is the sum of two parts: price x multiplier x lots x the rate by money, plus lots x the
// amount by volume. Two lots at 3,500 with multiplier 10, a rate of 0.1 and nothing by volume need
// 7,000. Long and short have separate rates, and HedgeFlag selects the row.
struct CThostFtdcInstrumentMarginRateField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcRatioType LongMarginRatioByMoney;
  // An amount of money per lot, not a ratio, as its type shows.
  TThostFtdcMoneyType LongMarginRatioByVolume;
  TThostFtdcRatioType ShortMarginRatioByMoney;
  TThostFtdcMoneyType ShortMarginRatioByVolume;
  TThostFtdcBoolType IsRelative;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// The fee adds both parts: opening 2 lots worth 70,000 at 0.0001 by money and 1.5 by volume costs
// 7 + 3 = 10. Closing today's lots has its own pair of rates, which may be higher, lower or zero.
struct CThostFtdcInstrumentCommissionRateField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcRatioType OpenRatioByMoney;
  TThostFtdcRatioType OpenRatioByVolume;
  TThostFtdcRatioType CloseRatioByMoney;
  TThostFtdcRatioType CloseRatioByVolume;
  TThostFtdcRatioType CloseTodayRatioByMoney;
  TThostFtdcRatioType CloseTodayRatioByVolume;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcBizTypeType BizType;
  TThostFtdcInvestUnitIDType InvestUnitID;
  // The answer may name the product instead of the contract that was asked for, so a lookup by
  // contract needs a fallback to the product id.
  TThostFtdcInstrumentIDType InstrumentID;
};

// Resembles the futures commission record but adds two strike rates and has no BizType, so the
// members from there on lie at different offsets.
struct CThostFtdcOptionInstrCommRateField {
  TThostFtdcOldInstrumentIDType reserve1;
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
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// Amounts for one lot of an option. FixedMargin is the part of the seller's margin that does not
// depend on the premium, MiniMargin is the lower bound, and Royalty is the premium. The Exch
// members are the exchange's own figures beside the broker's.
struct CThostFtdcOptionInstrTradeCostField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcMoneyType FixedMargin;
  TThostFtdcMoneyType MiniMargin;
  TThostFtdcMoneyType Royalty;
  TThostFtdcMoneyType ExchFixedMargin;
  TThostFtdcMoneyType ExchMiniMargin;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// One piece of the settlement text. A statement of 1,200 bytes arrives as 500, 500 and 200; append
// the pieces in SequenceNo order until the last flag is set, and only then convert the GBK text.
struct CThostFtdcSettlementInfoField {
  TThostFtdcDateType TradingDay;
  TThostFtdcSettlementIDType SettlementID;
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcSequenceNoType SequenceNo;
  TThostFtdcContentType Content;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
};

// A broker-wide message with no investor field, while CThostFtdcTradingNoticeField below can
// address a group or a single investor.
struct CThostFtdcNoticeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcContentType Content;
  TThostFtdcSequenceLabelType SequenceLabel;
};

struct CThostFtdcTradingNoticeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorRangeType InvestorRange;
  TThostFtdcInvestorIDType InvestorID;
  // A two-byte integer, so the following text member starts right behind it without padding.
  TThostFtdcSequenceSeriesType SequenceSeries;
  TThostFtdcUserIDType UserID;
  TThostFtdcTimeType SendTime;
  TThostFtdcSequenceNoType SequenceNo;
  TThostFtdcFieldContentType FieldContent;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// A full snapshot of one instrument. In CTP a price without a value is DBL_MAX rather than 0, for
// example the ask side when the market is locked at its upper limit, or the settlement price
// before it is known. Filter such values before calculating, storing or displaying them.
struct CThostFtdcDepthMarketDataField {
  TThostFtdcDateType TradingDay;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOldExchangeInstIDType reserve2;
  // The four text members before this take 9+31+9+31 = 80 bytes, so the first price is aligned
  // without padding.
  TThostFtdcPriceType LastPrice;
  TThostFtdcPriceType PreSettlementPrice;
  TThostFtdcPriceType PreClosePrice;
  TThostFtdcLargeVolumeType PreOpenInterest;
  TThostFtdcPriceType OpenPrice;
  TThostFtdcPriceType HighestPrice;
  TThostFtdcPriceType LowestPrice;
  // Cumulative for the trading day, as is Turnover. The volume between two snapshots is their
  // difference, for example 12,340 - 12,300 = 40, and a new trading day starts the count again.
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
  // Add this to UpdateTime, which has whole seconds only, to order two snapshots within the same
  // second.
  TThostFtdcMillisecType UpdateMillisec;
  TThostFtdcPriceType BidPrice1;
  // Each level pairs an 8-byte price with a 4-byte volume, and four bytes of padding follow before
  // the next price, so the levels cannot be read as an array of doubles.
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
  // Can be turnover per lot, with the multiplier still included. In that case 35,000 with
  // multiplier 10 means a price of 3,500.
  TThostFtdcPriceType AveragePrice;
  // The calendar day of the snapshot. In a night session it differs from TradingDay, so combine
  // UpdateTime with this one to get a real timestamp.
  TThostFtdcDateType ActionDay;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcPriceType BandingUpperPrice;
  TThostFtdcPriceType BandingLowerPrice;
};

// Echoes the instrument of a subscribe or unsubscribe request, so each instrument's success or
// failure can be told apart.
struct CThostFtdcSpecificInstrumentField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcMulticastInstrumentField {
  TThostFtdcInstallIDType TopicID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcInstallIDType InstrumentNo;
  TThostFtdcPriceType CodePrice;
  TThostFtdcVolumeMultipleType VolumeMultiple;
  TThostFtdcPriceType PriceTick;
  TThostFtdcInstrumentIDType InstrumentID;
};

// Announces that someone asked for a quote on this instrument; ForQuoteSysID is the number an
// answering quote refers to in its own ForQuoteSysID.
struct CThostFtdcForQuoteRspField {
  TThostFtdcDateType TradingDay;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcOrderSysIDType ForQuoteSysID;
  TThostFtdcTimeType ForQuoteTime;
  TThostFtdcDateType ActionDay;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// The front-end user record; the paper CTP reads the argument of RegisterFensUserInfo as a tick.
struct CThostFtdcFensUserInfoField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcUserIDType UserID;
  // The record consists of characters only, 11+16+1 = 28 bytes, so it contains no padding.
  char LoginMode;
};

// Query records.
struct CThostFtdcQryInstrumentField {
  // In Qry records an empty filter does not restrict the result, so a zero-filled record asks for
  // everything. Put the contract in InstrumentID; the short reserved field is not its replacement.
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOldExchangeInstIDType reserve2;
  TThostFtdcOldInstrumentIDType reserve3;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcInstrumentIDType ProductID;
};

// Carries both InvestorID and AccountID; the currency and business type narrow the answer to one
// account where several exist.
struct CThostFtdcQryTradingAccountField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcCurrencyIDType CurrencyID;
  TThostFtdcBizTypeType BizType;
  TThostFtdcAccountIDType AccountID;
};

// Has the same members in the same order as the position detail, commission and option commission
// queries below. They remain separate types so that the compiler can tell the requests apart.
struct CThostFtdcQryInvestorPositionField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryInvestorPositionDetailField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryInstrumentCommissionRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryOptionInstrCommRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// The time range filters by insert time as hh:mm:ss text, and OrderSysID needs ExchangeID beside
// it because system ids are unique only within an exchange.
struct CThostFtdcQryOrderField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcOrderSysIDType OrderSysID;
  TThostFtdcTimeType InsertTimeStart;
  TThostFtdcTimeType InsertTimeEnd;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryTradeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcTradeIDType TradeID;
  TThostFtdcTimeType TradeTimeStart;
  TThostFtdcTimeType TradeTimeEnd;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryProductField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcProductClassType ProductClass;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInstrumentIDType ProductID;
};

// An empty TradingDay asks for the latest available statement; a day is given as yyyymmdd.
struct CThostFtdcQrySettlementInfoField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcDateType TradingDay;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
};

struct CThostFtdcQrySettlementInfoConfirmField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcAccountIDType AccountID;
  TThostFtdcCurrencyIDType CurrencyID;
};

// Set HedgeFlag as well as the instrument, since margin rates are kept per hedge flag.
struct CThostFtdcQryInstrumentMarginRateField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

// The cost of an option depends on prices, so this query takes the option's price and the
// underlying's price as inputs, which the other rate queries do not have.
struct CThostFtdcQryOptionInstrTradeCostField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcHedgeFlagType HedgeFlag;
  TThostFtdcPriceType InputPrice;
  TThostFtdcPriceType UnderlyingPrice;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInvestUnitIDType InvestUnitID;
  TThostFtdcInstrumentIDType InstrumentID;
};

struct CThostFtdcQryNoticeField {
  TThostFtdcBrokerIDType BrokerID;
};

struct CThostFtdcQryTradingNoticeField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
  TThostFtdcInvestUnitIDType InvestUnitID;
};

// ExchangeID is the only filter; leaving it empty lists the exchanges.
struct CThostFtdcQryExchangeField {
  TThostFtdcExchangeIDType ExchangeID;
};

struct CThostFtdcQryInvestorField {
  TThostFtdcBrokerIDType BrokerID;
  TThostFtdcInvestorIDType InvestorID;
};

struct CThostFtdcQryDepthMarketDataField {
  TThostFtdcOldInstrumentIDType reserve1;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcProductClassType ProductClass;
};

// Has no reserved short fields, so InstrumentID stands first, unlike in
// CThostFtdcQryInstrumentField. TradingType and ClassType select by kind, and the answer comes as
// ordinary instrument records.
struct CThostFtdcQryClassifiedInstrumentField {
  TThostFtdcInstrumentIDType InstrumentID;
  TThostFtdcExchangeIDType ExchangeID;
  TThostFtdcExchangeInstIDType ExchangeInstID;
  TThostFtdcInstrumentIDType ProductID;
  TThostFtdcTradingTypeType TradingType;
  TThostFtdcClassTypeType ClassType;
};

#pragma once
// The program's trade records that the trader adapters produce from broker answers, and the two
// request records the adapters read. QKOrderData and QKTradeData are fixed binary layouts: they are
// copied raw into the order and trade pools, into database write requests and (trades) onto the
// event stream, so their offsets are asserted below. Texts are NUL-terminated and zero-padded; Chinese
// texts are GBK as the broker sends them.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Order status values of QKOrderData::status.
namespace order_status {
inline constexpr int32_t Unknown = 0;          // "未知"
inline constexpr int32_t Submitted = 1;        // "已报" (never produced by the CTP conversion)
inline constexpr int32_t Accepted = 2;         // "已接受"
inline constexpr int32_t PartTraded = 3;       // "部分成交"
inline constexpr int32_t AllTraded = 4;        // "全部成交"
inline constexpr int32_t Cancelled = 5;        // "已撤销"
inline constexpr int32_t PartCancelled = 6;    // "部分成交后撤销"
inline constexpr int32_t Rejected = 7;         // "拒单"
}  // namespace order_status

// Display text of an order status (GBK-free UTF-8 literals for logs); "未知" outside 0..7.
const char* orderStatusText(int32_t status) noexcept;
// "BUY"/"SELL" and "OPEN"/"CLOSE"/"CLOSE_TODAY"/"CLOSE_YESTERDAY" as the worker logs them.
const char* directionText(int32_t direction) noexcept;
const char* offsetFlagText(int32_t offsetFlag) noexcept;
// The offset of an order or trade as the Chinese logs name it: "开", "平", "平今", "平昨", else "未知".
const char* orderOffsetText(int offset) noexcept;

struct QKOrderData {
  char reserved0[33];  // never written by the adapters
  char OrderRef[13];
  char OrderSysID[21];
  char InstrumentID[32];
  char ExchangeID[16];
  char pad115[1];
  int32_t direction;   // 0 buy, 1 sell
  int32_t offsetFlag;  // 0 open, 1 close, 2 close today, 3 close yesterday
  int32_t status;      // order_status
  double LimitPrice;
  int32_t VolumeTotalOriginal;
  int32_t VolumeTraded;
  int32_t VolumeTotal;
  char InsertDate[9];
  char InsertTime[9];
  char CancelTime[9];
  char StatusMsg[81];
  int32_t FrontID;
  int32_t SessionID;
  char BrokerID[11];
  char InvestorID[13];
  char UserID[16];
  char ClientID[11];
  char TraderID[21];
  int32_t InstallID;
  char ParticipantID[11];
  char ActiveTraderID[21];
  char ActiveUserID[16];
  char UserProductInfo[11];
  char OrderPriceType;
  char CombOffsetFlag[5];
  char CombHedgeFlag[5];
  char TimeCondition;
  char VolumeCondition;
  int32_t MinVolume;
  char BusinessUnit[21];
  char OrderLocalID[13];
  char OrderSubmitStatus;
  char pad451[1];
  int32_t NotifySequence;
  char TradingDay[9];
  char pad465[3];
  int32_t SettlementID;
  char OrderSource;
  char OrderType;
  char ActiveTime[9];
  char SuspendTime[9];
  char UpdateTime[9];
  char ClearingPartID[11];
  int32_t SequenceNo;
  int32_t UserForceClose;
  int32_t BrokerOrderSeq;
  char RelativeOrderSysID[21];
  char pad545[3];
  int32_t ZCETotalTradedVolume;
  char BranchID[9];
  char InvestUnitID[17];
  char AccountID[13];
  char CurrencyID[4];
  char IPAddress[33];
  char MacAddress[21];
  char reserved649[7];
};
static_assert(sizeof(QKOrderData) == 656);
static_assert(std::is_trivially_copyable_v<QKOrderData>);
static_assert(offsetof(QKOrderData, OrderRef) == 33 && offsetof(QKOrderData, InstrumentID) == 67);
static_assert(offsetof(QKOrderData, direction) == 116 && offsetof(QKOrderData, LimitPrice) == 128);
static_assert(offsetof(QKOrderData, StatusMsg) == 175 && offsetof(QKOrderData, FrontID) == 256);
static_assert(offsetof(QKOrderData, InstallID) == 336 && offsetof(QKOrderData, OrderPriceType) == 399);
static_assert(offsetof(QKOrderData, MinVolume) == 412 && offsetof(QKOrderData, OrderSubmitStatus) == 450);
static_assert(offsetof(QKOrderData, NotifySequence) == 452 && offsetof(QKOrderData, SettlementID) == 468);
static_assert(offsetof(QKOrderData, ClearingPartID) == 501 && offsetof(QKOrderData, SequenceNo) == 512);
static_assert(offsetof(QKOrderData, ZCETotalTradedVolume) == 548 && offsetof(QKOrderData, MacAddress) == 628);

struct QKTradeData {
  char reserved0[33];  // never written by the adapters
  char TradeID[21];
  char OrderRef[13];
  char OrderSysID[21];
  char InstrumentID[32];
  char ExchangeID[16];
  int32_t direction;   // 0 buy, 1 sell
  int32_t offsetFlag;  // 0 open, 1 close, 2 close today, 3 close yesterday
  double Price;
  int32_t Volume;
  char TradeDate[12];
  char TradeTime[9];
  char BrokerID[11];
  char InvestorID[13];
  char UserID[16];
  char ClientID[11];
  char TraderID[21];
  char ParticipantID[11];
  char TradingRole;
  char HedgeFlag;
  char TradeType;
  char PriceSource;
  char TradeSource;
  char OrderLocalID[13];
  char ClearingPartID[11];
  char BusinessUnit[21];
  char pad310[2];
  int32_t SequenceNo;
  char TradingDay[9];
  char pad325[3];
  int32_t SettlementID;
  int32_t BrokerOrderSeq;
  char InvestUnitID[17];
  char reserved353[31];
};
static_assert(sizeof(QKTradeData) == 384);
static_assert(std::is_trivially_copyable_v<QKTradeData>);
static_assert(offsetof(QKTradeData, TradeID) == 33 && offsetof(QKTradeData, InstrumentID) == 88);
static_assert(offsetof(QKTradeData, direction) == 136 && offsetof(QKTradeData, Price) == 144);
static_assert(offsetof(QKTradeData, TradeDate) == 156 && offsetof(QKTradeData, TradingRole) == 260);
static_assert(offsetof(QKTradeData, SequenceNo) == 312 && offsetof(QKTradeData, InvestUnitID) == 336);

// Error record given with insert and action errors.
struct QKRspInfo {
  int32_t errorId;
  char errorMsg[81];  // at most 80 characters, GBK
};

// Login outcome handed to onLogin. A failed login carries only success 0 and the message.
struct QKLoginResult {
  uint8_t success;
  char message[128];
  char tradingDay[9];
  int32_t frontId;
  int32_t sessionId;
  int32_t maxOrderRef;
};

// The argument of InsertOrder, built by the account worker. The adapter reads only these fields; the
// worker's own fields follow them.
struct QKOrderRequest {
  char instrumentId[32];
  char exchangeId[16];  // at most 8 characters used
  int32_t direction;    // 0 buy, 1 sell
  int32_t offsetFlag;   // 0 open, 1 close, 2 close today, 3 close yesterday
  int32_t orderKind;    // 0 limit good for the day, 1 market, 2 FAK, 3 FOK
  double price;         // ignored for market orders
  int32_t volume;
  char orderRef[13];  // decimal text; empty lets the adapter choose
};

// Funds (from CThostFtdcTradingAccountField).
struct QKAccountData {
  char AccountID[33];
  double PreBalance, Balance, Available, FrozenMargin, CurrMargin, Withdraw, Deposit, PositionProfit, CloseProfit,
      Commission, PreCredit, Credit, PreMortgage, Mortgage, FrozenCommission, FrozenCash;
  double reserved[10];  // left zero by the CTP conversion
};

// One position (from CThostFtdcInvestorPositionField).
struct QKPositionData {
  char reserved0[33];
  char InstrumentID[32];
  char ExchangeID[16];
  int32_t direction;          // 0 long, 1 otherwise
  int32_t position;           // YdPosition + OpenVolume - CloseVolume
  int32_t yesterdayPosition;  // position - TodayPosition
  int32_t YdPosition;
  int32_t TodayPosition;
  double OpenCost, PositionCost, PositionProfit, CloseProfit;
  int32_t frozen;  // LongFrozen + ShortFrozen
  char InvestorID[13];
  char HedgeFlag;
  int32_t LongFrozen, ShortFrozen;
  double SettlementPrice, StrikeFrozenAmount, UseMargin;
};

struct QKCommissionData {
  char InstrumentID[32];
  double OpenRatioByMoney, OpenRatioByVolume, CloseRatioByMoney, CloseRatioByVolume, CloseTodayRatioByMoney,
      CloseTodayRatioByVolume;
};

struct QKOptionCommissionData {
  char InstrumentID[32];
  double OpenRatioByMoney, OpenRatioByVolume, CloseRatioByMoney, CloseRatioByVolume, CloseTodayRatioByMoney,
      CloseTodayRatioByVolume, StrikeRatioByMoney, StrikeRatioByVolume;
};

struct QKMarginRateData {
  char InstrumentID[32];
  double LongMarginRatioByMoney, LongMarginRatioByVolume, ShortMarginRatioByMoney, ShortMarginRatioByVolume;
  int32_t IsRelative;
};

struct QKOptionCostData {
  char InstrumentID[32];
  double FixedMargin, MiniMargin, Royalty, ExchFixedMargin, ExchMiniMargin;
};

struct QKProductData {
  char ProductID[32];
  char ProductName[21];
  char ExchangeID[9];
  char ProductClass;
  int32_t VolumeMultiple;
  double PriceTick;
};

// One piece of a settlement statement.
struct QKSettlementData {
  char TradingDay[9];
  int32_t SettlementID;
  char Content[501];
};

// A broker notice (Content only) or a trading notice (all three).
struct QKNoticeData {
  char SendTime[9];
  int32_t SequenceNo;
  char Content[501];
};

// One stock-option combination position detail.
struct QKCombPosition {
  char comTradeId[33];
  char combInstrumentId[81];
  char instrumentId[31];
  char tradingDay[9];
  char openDate[9];
  char exchangeId[9];
  char brokerId[11];
  char investorId[13];
  int32_t settlementId;
  int32_t direction;  // 0 buy, 1 sell
  int32_t totalAmount;
  int32_t legId;
  int32_t legMultiple;
  int32_t trailingValue;
  double margin;
};

// The argument of InsertCombAction (stock options): declare (combDirection 0) or split a combination.
struct QKCombActionInput {
  char instrument[81];   // for a declaration the two leg codes as "%s&%s"
  char actionRef[13];    // written by the worker before the call
  char combTradeId[33];  // the combination to split; empty for a declaration
  char exchange[9];
  int32_t direction;
  int32_t combDirection;  // 0 declares, non-zero splits
  int32_t volume;
};

// A combination-action report (the account worker's record, kept in the combination-action pool
// of 300-byte slots). The rest of the record stays zero.
struct QKCombAction {
  char combTradeId[33];
  char instrument[81];
  char actionRef[13];
  char actionLocalId[13];
  char exchangeId[9];
  char pad149[3];
  int32_t direction;      // 0 buy, 1 otherwise
  int32_t combDirection;  // 0 combine, 1 split
  int32_t volume;
  char statusMsg[81];  // GBK
  char investorId[13];
  char tradingDay[9];
  char extraText[9];
  char actionStatus;  // a CTP order-status character
  char terminator;    // always zero
  char reserved[22];
};
static_assert(sizeof(QKCombAction) == 300);
static_assert(std::is_trivially_copyable_v<QKCombAction>);

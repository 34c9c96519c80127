#pragma once
// ContractTradeInfo: one contract of a contract table, a fixed binary layout of 832 bytes. Records
// are copied whole between tables and into the contract-list events, and a table is a flat array,
// so the offsets are asserted. Texts are NUL-terminated; names are GBK as the broker sends them.
//
// Who fills what: the instrument conversion (broker/instrument_conversion.h) writes the broker's
// fields; the strategy engine adds names and trading hours after loading; the account worker, the
// ledger and the commission refresher keep their fields in the account's own copy of the table.

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct ContractTradeInfo {
  int32_t kind;          // 0 stock or fund, 1 stock option, 2 futures (and non-options), 3 futures option
  uint8_t exchangeCode;  // exchangeIdToCode(exchange)
  char contract[31];     // instrument code, at most 30 characters
  char name[64];
  char product[64];
  char productName[64];
  char exchange[9];
  char exchangeName[64];
  char pad301[3];
  double multiplier;
  double minTick;
  int32_t maxLimitOrderVolume;
  char pad324[4];
  double longMarginRatio;
  double shortMarginRatio;
  int32_t dayOpen;     // HHMM
  int32_t dayClose;    // HHMM; 0 or less reads as 1500
  int32_t nightOpen;   // HHMM, -1 without a night session
  int32_t nightClose;  // HHMM, -1 without a night session
  bool isOption;
  char underlying[64];
  char underlyingName[128];
  char pad553[3];
  int32_t deliveryMonth;
  int32_t callOrPut;  // 1 call, -1 put, 0 neither
  char pad564[4];
  double strike;
  double underlyingMultiple;
  int32_t openDate;    // seconds since 1970 of that day's 00:00 China time, 0 when empty
  int32_t expireDate;  // same encoding
  char optionSeries[8];
  bool isPlaceholder;  // registered for a code that no instrument answer has filled
  char pad601[7];
  double openRatioByMoney;
  double openRatioByVolume;
  double closeRatioByMoney;
  double closeRatioByVolume;
  double closeTodayRatioByMoney;
  double closeTodayRatioByVolume;
  char frontendText[64];  // carried with the record to the front end; not filled by the broker layer
  int32_t frontendValue;  // likewise
  char reserved724[20];
  int32_t ydLongLots;  // the account's open lots per bucket, kept from trades by the worker
  int32_t ydShortLots;
  int32_t tdLongLots;
  int32_t tdShortLots;
  char reserved760[12];
  int32_t sendQueueSlot;        // the worker's per-contract send-queue slot (0 until assigned)
  double longMarginPerLot;      // the ledger's margin figures
  double shortMarginPerLot;
  double runningMargin1;
  double runningMargin2;
  double optionMarginPerLot;    // the larger value of the option margin query
  int32_t marginBookIndex;      // the ledger's bookkeeping index
  char pad820[4];
  int32_t routedTickCount;      // ticks the account's worker has routed for the contract
  char pad828[4];
};
static_assert(sizeof(ContractTradeInfo) == 832);
static_assert(std::is_trivially_copyable_v<ContractTradeInfo>);
static_assert(offsetof(ContractTradeInfo, contract) == 5 && offsetof(ContractTradeInfo, exchange) == 228);
static_assert(offsetof(ContractTradeInfo, multiplier) == 304 && offsetof(ContractTradeInfo, longMarginRatio) == 328);
static_assert(offsetof(ContractTradeInfo, isOption) == 360 && offsetof(ContractTradeInfo, underlyingName) == 425);
static_assert(offsetof(ContractTradeInfo, deliveryMonth) == 556 && offsetof(ContractTradeInfo, strike) == 568);
static_assert(offsetof(ContractTradeInfo, openDate) == 584 && offsetof(ContractTradeInfo, optionSeries) == 592);
static_assert(offsetof(ContractTradeInfo, isPlaceholder) == 600 && offsetof(ContractTradeInfo, openRatioByMoney) == 608);
static_assert(offsetof(ContractTradeInfo, frontendText) == 656 && offsetof(ContractTradeInfo, frontendValue) == 720);
static_assert(offsetof(ContractTradeInfo, ydLongLots) == 744 && offsetof(ContractTradeInfo, sendQueueSlot) == 772);
static_assert(offsetof(ContractTradeInfo, longMarginPerLot) == 776 && offsetof(ContractTradeInfo, optionMarginPerLot) == 808);
static_assert(offsetof(ContractTradeInfo, marginBookIndex) == 816 && offsetof(ContractTradeInfo, routedTickCount) == 824);

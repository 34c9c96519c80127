#pragma once
// The fields that every CTP build's instrument record (futures, openctp, stock options) gives a
// contract alike, for the instrument conversions of each build. Rec is the build's
// CThostFtdcInstrumentField; the contract record is expected zero-filled.

#include <cstdint>

#include "shared/records/contract_trade_info.h"
#include "broker/field_copy.h"
#include "broker/instrument_tables.h"
#include "core/china_time.h"

// Product, exchange, volume multiple, price tick, maximum limit-order volume, margin ratios, and the
// open and expiry dates as seconds of 00:00 China time.
template <class Rec>
void copyInstrumentTradeFields(const Rec& in, ContractTradeInfo& c) noexcept {
  copyField(c.product, in.ProductID);
  copyField(c.exchange, in.ExchangeID);
  c.exchangeCode = exchangeIdToCode(c.exchange);
  c.multiplier = static_cast<double>(in.VolumeMultiple);
  c.minTick = in.PriceTick;
  c.maxLimitOrderVolume = in.MaxLimitOrderVolume;
  c.longMarginRatio = in.LongMarginRatio;
  c.shortMarginRatio = in.ShortMarginRatio;
  char date[9];
  copyField(date, in.OpenDate);
  c.openDate = static_cast<int32_t>(parseCompactDate(date));
  copyField(date, in.ExpireDate);
  c.expireDate = static_cast<int32_t>(parseCompactDate(date));
}

// Strike, underlying multiple and code, and the call/put sign ('1' call 1, '2' put -1, else 0).
template <class Rec>
void copyInstrumentOptionFields(const Rec& in, ContractTradeInfo& c) noexcept {
  c.strike = in.StrikePrice;
  c.underlyingMultiple = in.UnderlyingMultiple;
  copyField(c.underlying, in.UnderlyingInstrID);
  c.callOrPut = in.OptionsType == '1' ? 1 : in.OptionsType == '2' ? -1 : 0;
}

#pragma once
// Conversions of the stock-option build's records (namespace ctp_sopt, short InstrumentID near the
// start of each record) into the program's records, and the record bridges between that build and
// the futures build: the stock-option adapters run the futures adapters' requests and callbacks, and
// these bridges carry every same-named field across (texts cut to the destination field, so an
// instrument code crossing into the stock-option build keeps at most 30 characters). Each writes a
// zero-filled record; none allocates.

#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_trade_records.h"
#include "platform/ctp/ThostFtdcMdApi.h"
#include "platform/ctp/ThostFtdcTraderApi.h"
#include "platform/ctp/sopt/ThostFtdcUserApiStruct.h"

// Record bridges, one pair per record that the two builds lay out differently.
#define KS_SOPT_BRIDGED_RECORD(Record)                                          \
  void bridgeRecord(const ctp_sopt::Record& in, ::Record& out) noexcept;        \
  void bridgeRecord(const ::Record& in, ctp_sopt::Record& out) noexcept;
KS_SOPT_BRIDGED_RECORD(CThostFtdcInputOrderField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcInputOrderActionField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcOrderActionField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcOrderField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcTradeField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcInvestorPositionField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcInstrumentMarginRateField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcInstrumentCommissionRateField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcProductField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcOptionInstrTradeCostField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcOptionInstrCommRateField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcDepthMarketDataField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcSpecificInstrumentField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryOrderField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryTradeField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryInvestorPositionField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryInstrumentMarginRateField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryInstrumentCommissionRateField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryProductField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryInstrumentField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryOptionInstrTradeCostField)
KS_SOPT_BRIDGED_RECORD(CThostFtdcQryOptionInstrCommRateField)
#undef KS_SOPT_BRIDGED_RECORD

// ETF options: their commission rates arrive in the option-rate shape, and the option-rate query of
// the program is sent as the ETF-option query.
void bridgeRecord(const ctp_sopt::CThostFtdcETFOptionInstrCommRateField& in,
                  ::CThostFtdcOptionInstrCommRateField& out) noexcept;
void bridgeRecord(const ::CThostFtdcQryOptionInstrCommRateField& in,
                  ctp_sopt::CThostFtdcQryETFOptionInstrCommRateField& out) noexcept;

// The record in the futures layout (written into scratch), or null when none came.
template <class Futures, class Sopt>
Futures* bridged(const Sopt* in, Futures& scratch) noexcept {
  if (in == nullptr) return nullptr;
  bridgeRecord(*in, scratch);
  return &scratch;
}

// Instruments: ProductClass '2' futures option (kind 3), '6' and '7' stock option (kind 1), '8' stock
// or fund (kind 0), anything else kind 2; the display name is the full name of the record.
void convertSoptInstrument(const ctp_sopt::CThostFtdcInstrumentField& in, ContractTradeInfo& out) noexcept;
void convertSoptCombPosition(const ctp_sopt::CThostFtdcInvestorPositionCombineDetailField& in,
                             QKCombPosition& out) noexcept;
void convertSoptCombAction(const ctp_sopt::CThostFtdcCombActionField& in, QKCombAction& out) noexcept;

// The combination action request of an input: broker id (10), investor id and user id (12 and 15 of
// userId), instrument (30), exchange (8), the reference (actionRef cut to 12, or the decimal
// requestId when it is empty), the combination to split (20), directions '0'/'1', hedge '1', volume.
void fillSoptCombActionRequest(const QKCombActionInput& input, const char* brokerId, const char* userId,
                               int requestId, ctp_sopt::CThostFtdcInputCombActionField& out) noexcept;

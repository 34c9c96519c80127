#pragma once
// Conversions of CTP trader records (futures and openctp builds) into the program's records. Each
// writes a zero-filled record; none allocates. The openctp variants copy the narrower field sets of
// the openctp build.

#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_trade_records.h"
#include "platform/ctp/ThostFtdcUserApiStruct.h"

enum class CtpBuild { Futures, Openctp };

// Direction '0' → 0, else 1.
int32_t ctpDirection(char direction) noexcept;
// Offset of order reports and trades: '0' → 0, '3' → 2, '4' → 3, else 1.
int32_t ctpOffsetFlag(char offsetFlag) noexcept;
// Offset of futures insert errors: '0' → 0, '3' → 2, '4' → 3, '1' '2' '5' '6' → 1, else 0.
int32_t ctpInsertErrorOffsetFlag(char offsetFlag) noexcept;
// Order status: '0' → 4; '1', '2' → 3; '3', '4' → 2; '5' → 6 with lots filled, else 5; else 0.
int32_t ctpOrderStatus(char orderStatus, int32_t volumeTraded) noexcept;

void convertCtpOrder(const CThostFtdcOrderField& in, QKOrderData& out, CtpBuild build) noexcept;
void convertCtpTrade(const CThostFtdcTradeField& in, QKTradeData& out, CtpBuild build) noexcept;
void convertCtpInsertError(const CThostFtdcInputOrderField& in, QKOrderData& out, CtpBuild build) noexcept;
void convertCtpActionError(const CThostFtdcInputOrderActionField& in, QKOrderData& out) noexcept;
void convertCtpActionError(const CThostFtdcOrderActionField& in, QKOrderData& out) noexcept;
void convertCtpRspInfo(const CThostFtdcRspInfoField& in, QKRspInfo& out) noexcept;
void convertCtpAccount(const CThostFtdcTradingAccountField& in, QKAccountData& out) noexcept;
void convertCtpPosition(const CThostFtdcInvestorPositionField& in, QKPositionData& out) noexcept;
void convertCtpCommission(const CThostFtdcInstrumentCommissionRateField& in, QKCommissionData& out) noexcept;
void convertCtpOptionCommission(const CThostFtdcOptionInstrCommRateField& in, QKOptionCommissionData& out) noexcept;
void convertCtpMarginRate(const CThostFtdcInstrumentMarginRateField& in, QKMarginRateData& out) noexcept;
void convertCtpOptionCost(const CThostFtdcOptionInstrTradeCostField& in, QKOptionCostData& out) noexcept;
void convertCtpProduct(const CThostFtdcProductField& in, QKProductData& out) noexcept;
void convertCtpSettlement(const CThostFtdcSettlementInfoField& in, QKSettlementData& out) noexcept;
void convertCtpNotice(const CThostFtdcNoticeField& in, QKNoticeData& out) noexcept;
void convertCtpTradingNotice(const CThostFtdcTradingNoticeField& in, QKNoticeData& out) noexcept;
// Instruments: product class '2' and (futures build only) '6' are options.
void convertCtpInstrument(const CThostFtdcInstrumentField& in, ContractTradeInfo& out, CtpBuild build) noexcept;

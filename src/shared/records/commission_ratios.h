#pragma once
// The commission ratios of a contract in an account's contract table, exchanged between the
// commission refresher, which writes a contract's fresh rates while the account trades, and the
// worker, which reads them on its tick and fill paths without a lock. A reader gets the six figures
// of one write, never a mix of two; it never waits for the writer, it reads again when a write
// overlapped its read.
//
// Threading: any number of readers; writers of one record are serialised here. Plain reads of the
// fields stay right only under a lock that every writer of the record holds too (the ledger's).

#include "shared/records/contract_trade_info.h"

struct CommissionRatios {
  double openByMoney = 0;
  double openByVolume = 0;
  double closeByMoney = 0;
  double closeByVolume = 0;
  double closeTodayByMoney = 0;
  double closeTodayByVolume = 0;
};

CommissionRatios commissionRatiosOf(const ContractTradeInfo& info) noexcept;
void setCommissionRatios(ContractTradeInfo& info, const CommissionRatios& ratios) noexcept;
// False while the account has not learnt the contract's rates: every ratio is still 0.
bool commissionRatiosKnown(const CommissionRatios& ratios) noexcept;

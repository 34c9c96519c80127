#include "panes/trading/risklimits/risk_limit_rows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/worker/message_volume.h"

namespace panes::trading {

ContractLimitSetting builtInDefaultLimits() {
  ContractLimitSetting row{};
  std::snprintf(row.contract, sizeof row.contract, "%s", kDefaultLimitContract);
  // The worker's own values while no default row is stored; a stored FAK-cancel limit of 0 would
  // lift that limit for every contract.
  row.info_limit = kDefaultInfoLimit;
  row.cancel_fak_limit = kDefaultFakCancelLimit;
  return row;
}

std::string limitContract(const ContractLimitSetting& row) {
  return std::string(row.contract, strnlen(row.contract, sizeof row.contract));
}

RiskLimitRows arrangeLimitRows(const std::vector<ContractLimitSetting>& received) {
  RiskLimitRows out;
  const ContractLimitSetting* stored = nullptr;
  for (const ContractLimitSetting& r : received)
    if (limitContract(r) == kDefaultLimitContract) {
      stored = &r;
      break;
    }
  out.rows.push_back(stored != nullptr ? *stored : builtInDefaultLimits());
  out.stored.push_back(stored != nullptr);
  for (const ContractLimitSetting& r : received) {
    if (&r == stored) continue;
    out.rows.push_back(r);
    out.stored.push_back(true);
  }
  return out;
}

int32_t parseLimitText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const long v = std::strtol(text, nullptr, 10);
  if (v < 0) return 0;
  return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

bool mayAddLimitContract(const std::string& code, const RiskLimitRows& rows) {
  if (code.empty() || code == kDefaultLimitContract) return false;
  for (const ContractLimitSetting& r : rows.rows)
    if (limitContract(r) == code) return false;
  return true;
}

ContractLimitSetting limitRowFor(const std::string& code, const RiskLimitRows& rows) {
  ContractLimitSetting row = rows.rows.empty() ? builtInDefaultLimits() : rows.rows.front();
  std::memset(row.contract, 0, sizeof row.contract);
  std::snprintf(row.contract, sizeof row.contract, "%s", code.substr(0, sizeof row.contract - 1).c_str());
  return row;
}

int32_t& limitAt(ContractLimitSetting& row, int column) {
  switch (column) {
    case 1: return row.order_limit;
    case 2: return row.cancel_limit;
    case 3: return row.filled_limit;
    case 4: return row.cancel_fak_limit;
    default: return row.info_limit;
  }
}

}  // namespace panes::trading

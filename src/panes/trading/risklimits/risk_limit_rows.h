#pragma once
// The rows of the risk limit pane: the account's default row first (the worker's built-in values,
// unstored, when the back end holds none), then the contracts' rows in the order received, each with
// whether the back end holds it; and how typed limits and added contracts are judged.

#include <cstdint>
#include <string>
#include <vector>

#include "db/message_volume_data.h"

namespace panes::trading {

inline constexpr const char* kDefaultLimitContract = "default";

struct RiskLimitRows {
  std::vector<ContractLimitSetting> rows;
  std::vector<bool> stored;
};

// {"default", 0, 0, 0, 380, 3800}: what the worker applies while no default row is stored.
ContractLimitSetting builtInDefaultLimits();
RiskLimitRows arrangeLimitRows(const std::vector<ContractLimitSetting>& received);
std::string limitContract(const ContractLimitSetting& row);
// A typed limit: a decimal integer, 0 for no text or no number, never below 0.
int32_t parseLimitText(const char* text);
// Whether a picked code may become a new row: not empty, not "default", not listed yet.
bool mayAddLimitContract(const std::string& code, const RiskLimitRows& rows);
// A copy of the default row (the first) under the contract code, cut to 31 characters.
ContractLimitSetting limitRowFor(const std::string& code, const RiskLimitRows& rows);
// The value of limit column 1..5 (orders, cancels, trades, FAK cancels, message volume).
int32_t& limitAt(ContractLimitSetting& row, int column);

}  // namespace panes::trading

#pragma once
// The total of several accounts' funds: every amount summed, then the static equity, balance, dynamic
// equity and available funds worked out again from the summed parts.

#include <map>
#include <string>

#include "backend/account_ledger.h"

namespace panes::trading {

QKBalanceUpdate totalFunds(const std::map<std::string, QKBalanceUpdate>& funds);

}  // namespace panes::trading

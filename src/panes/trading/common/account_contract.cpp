/*
 * Answers questions about an account or a contract by searching the front end's lists on each
 * call. A lookup by account first turns the account into an exchange kind, which picks the
 * contract table, and a miss gives a fallback value instead of an error.
 */
#include "panes/trading/common/account_contract.h"

#include <memory>
#include <mutex>

#include "contract/frontend_account_list.h"
#include "contract/frontend_contract_tables.h"
#include "core/byte_fields.h"

namespace panes::trading {

std::string accountCellText(const std::string& accountId) {
  if (accountId.empty()) return {};
  if (const CTPAccount* account = tillerbay::findAccountById(accountId.c_str()))
    if (account->account_name[0] != '\0') return fieldText(account->account_name, sizeof account->account_name);
  return accountId;
}

int32_t accountExchangeKind(const std::string& accountId) {
  if (accountId.empty()) return 0;
  const CTPAccount* account = tillerbay::findAccountById(accountId.c_str());
  return account != nullptr ? account->exchange_type : 0;
}

// An account that isn't listed has kind 0, so its code is searched for in table 0 and may still be
// found there.
AccountContract lookUpAccountContract(const std::string& accountId, const std::string& code) {
  return lookUpKindContract(accountExchangeKind(accountId), code);
}

AccountContract lookUpKindContract(int32_t kind, const std::string& code) {
  AccountContract out;
  if (kind < 0 || kind > 7 || code.empty()) return out;
  const std::shared_ptr<tillerbay::ContractTable> table = tillerbay::frontendContractTable(kind);
  if (table == nullptr) return out;
  // info points into the table, so its fields are copied to out before the guard releases the
  // lock.
  const std::lock_guard<std::mutex> guard(tillerbay::frontendContractTablesMutex());
  if (const ContractTradeInfo* info = table->find(code.c_str())) {
    out.found = true;
    out.name = fieldText(info->name, sizeof info->name);
    out.tick = info->minTick;
    out.multiple = info->multiplier;
    out.isOption = info->isOption;
  }
  return out;
}

}  // namespace panes::trading

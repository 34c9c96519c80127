/*
 * Moves an account's risk options between the back end's key and text rows and the program's
 * integers. Loading makes one query, picks the known keys out of the answer and converts their
 * texts; saving sends one request per option through a shared helper. Both directions use the same
 * key constants, so a key changed for one side changes for the other.
 */
#include "app/account_risk_options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "backend/account_commands.h"
#include "db/option_data.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

namespace {

// The row starts zeroed, and snprintf cuts a text too long for its field while still terminating
// it.
int32_t storeAccountOption(QKClientProxy& proxy, const CTPAccount& account, const char* key, int32_t value) {
  QKAccountOption option{};
  std::snprintf(option.userId, sizeof option.userId, "%s", account.user_id);
  std::snprintf(option.accountId, sizeof option.accountId, "%s", account.id);
  std::snprintf(option.optionKey, sizeof option.optionKey, "%s", key);
  std::snprintf(option.optionValue, sizeof option.optionValue, "%d", value);
  return proxy.saveAccountOptions(option);
}

}  // namespace

int32_t fetchAccountRiskOptions(QKClientProxy& proxy, CTPAccount& account, bool* takeOverExternalOrders) {
  std::vector<QKAccountOption> rows;
  const int32_t code = proxy.queryAccountOptions(account.id, rows);
  if (code != 0) return code;
  // Reset only after a successful query, so a failed one leaves the caller's flag as it was.
  if (takeOverExternalOrders != nullptr) *takeOverExternalOrders = false;
  // Unknown keys are skipped; if a key occurs twice, the later row wins.
  for (const QKAccountOption& row : rows) {
    // The length is bounded by the field size because a full field may carry no terminator.
    const std::string key(row.optionKey, strnlen(row.optionKey, sizeof row.optionKey));
    const std::string value(row.optionValue, strnlen(row.optionValue, sizeof row.optionValue));
    if (key == kOptionSingleStrategyHoldPositionUpperLimit)
      account.m_single_strategy_hold_position_upper_limit = optionValueToInt(parseOptionValue(value.c_str()));
    else if (key == kOptionMaxLossPerDayToOpenPosition)
      account.m_n_max_loss_per_day_to_open_position = optionValueToInt(parseOptionValue(value.c_str()));
    else if (key == kOptionTakeOverExternalOrders && takeOverExternalOrders != nullptr)
      *takeOverExternalOrders = optionValueToInt(parseOptionValue(value.c_str())) != 0;
  }
  return code;
}

void saveAccountRiskOptions(QKClientProxy& proxy, const CTPAccount& account, int32_t positionCap, int32_t dailyLossLimit) {
  const std::pair<const char*, int32_t> options[] = {{kOptionSingleStrategyHoldPositionUpperLimit, positionCap},
                                                      {kOptionMaxLossPerDayToOpenPosition, dailyLossLimit}};
  // A failure on the first option does not keep the second from being sent.
  for (const auto& [key, value] : options) (void)storeAccountOption(proxy, account, key, value);
}

int32_t saveAccountTakeOverExternalOrders(QKClientProxy& proxy, const CTPAccount& account, bool on) {
  return storeAccountOption(proxy, account, kOptionTakeOverExternalOrders, on ? 1 : 0);
}

#include "app/account_risk_options.h"

#include <cstring>
#include <string>
#include <vector>

#include "backend/account_commands.h"
#include "db/option_data.h"
#include "shared/records/ctp_account.h"
#include "transport/proxy/client_proxy.h"

int32_t fetchAccountRiskOptions(QKClientProxy& proxy, CTPAccount& account) {
  std::vector<QKAccountOption> rows;
  const int32_t code = proxy.queryAccountOptions(account.id, rows);
  if (code != 0) return code;
  for (const QKAccountOption& row : rows) {
    const std::string key(row.optionKey, strnlen(row.optionKey, sizeof row.optionKey));
    const std::string value(row.optionValue, strnlen(row.optionValue, sizeof row.optionValue));
    if (key == kOptionSingleStrategyHoldPositionUpperLimit)
      account.m_single_strategy_hold_position_upper_limit = optionValueToInt(parseOptionValue(value.c_str()));
    else if (key == kOptionMaxLossPerDayToOpenPosition)
      account.m_n_max_loss_per_day_to_open_position = optionValueToInt(parseOptionValue(value.c_str()));
  }
  return code;
}

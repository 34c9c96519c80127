#include "panes/settings/accounts/account_connection_rows.h"

#include <algorithm>
#include <cstring>

#include "backend/account_commands.h"
#include "contract/frontend_account_list.h"
#include "core/code_page.h"
#include "core/text_util.h"
#include "shared/records/display_names.h"

namespace panes::settings {

bool compareAccountRows(const QKAccountConfig& a, const QKAccountConfig& b) {
  const int rankA = tillerbay::exchangeRank(a.exchangeType);
  const int rankB = tillerbay::exchangeRank(b.exchangeType);
  if (rankA != rankB) return rankA < rankB;
  const std::string nameA = utf8ToAcpString(std::string(a.accountName, strnlen(a.accountName, sizeof a.accountName)));
  const std::string nameB = utf8ToAcpString(std::string(b.accountName, strnlen(b.accountName, sizeof b.accountName)));
  return lessGbkNoCase(nameA.c_str(), nameB.c_str());
}

void sortAccountRows(std::vector<QKAccountConfig>& rows) { std::stable_sort(rows.begin(), rows.end(), compareAccountRows); }

bool isMarketDataSource(const QKAccountConfig& row, const MarketDataSourceInfo& kind) {
  if (!kind.liveUser.empty()) return std::strncmp(row.investorId, kind.liveUser.c_str(), sizeof row.investorId) == 0;
  if (!kind.accountId.empty()) return std::strncmp(row.accountId, kind.accountId.c_str(), sizeof row.accountId) == 0;
  return false;
}

std::string connectionKindName(int32_t exchangeType) {
  return utf8ToAcpString(exchangeType == 4 ? "模拟回测" : exchangeTypeName(exchangeType));
}

}  // namespace panes::settings

#pragma once
// The follow deviation table's rows: each account's copy-trading pairs as its worker reports them
// (904), kept sorted by account id and then master strategy id, and what each cell shows (GBK text
// and colour): a side's deviation is its target less the shadow's position on that side. A reply replaces its account's rows; a logged-out account's rows go at the next poll.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/worker/copy_deviation_row.h"
#include "platform/ui/types.h"

namespace panes::trading {

// The reply record of 904 (232 bytes).
using QKFollowDeviationRow = CopyDeviationRow;

enum FollowDeviationColumn : int32_t {
  kDevAccount = 0,
  kDevMaster,
  kDevShadow,
  kDevContract,
  kDevRatio,
  kDevTargetBuy,
  kDevTargetSell,
  kDevFilledBuy,
  kDevFilledSell,
  kDevPendingBuy,
  kDevPendingSell,
  kDevBuyDeviation,
  kDevSellDeviation,
  kDevColumnCount
};

inline constexpr platform::ui::COLORREF kDeviationOpen = 0x3232FF;  // (255, 50, 50)
inline constexpr platform::ui::COLORREF kDeviationZero = 0x969696;  // (150, 150, 150)
inline constexpr platform::ui::COLORREF kDeviationText = 0xFFFFFF;

struct FollowDeviationEntry {
  std::string accountId;
  QKFollowDeviationRow row;
};

// The account's rows replaced by `rows`, then all sorted.
void replaceDeviationRows(std::vector<FollowDeviationEntry>& entries, const std::string& accountId,
                          const std::vector<QKFollowDeviationRow>& rows);
// Only the rows of the given accounts are kept, in their order.
void keepDeviationAccounts(std::vector<FollowDeviationEntry>& entries, const std::vector<std::string>& accounts);

struct DeviationCell {
  std::string text;
  platform::ui::COLORREF colour = kDeviationText;
};
// `accountName` is the account's display name, or empty to show its id.
DeviationCell deviationCell(const FollowDeviationEntry& e, int32_t column, const std::string& accountName);

}  // namespace panes::trading

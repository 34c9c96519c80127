#pragma once
// The labelled figures of the account balance pane: which cells an account of an exchange kind shows,
// their value texts ("%.2f", "-" without a funds record) and colours. Labels in GBK.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/types.h"

struct QKBalanceUpdate;

namespace panes::trading {

inline constexpr platform::ui::COLORREF kBalanceNeutral = 0xFFFFFF;   // (255, 255, 255)
inline constexpr platform::ui::COLORREF kBalancePositive = 0x3232FF;  // (255, 50, 50)
inline constexpr platform::ui::COLORREF kBalanceNegative = 0x35AC35;  // (53, 172, 53)

struct BalanceItem {
  std::string label;
  std::string value;
  platform::ui::COLORREF colour = kBalanceNeutral;
};

// The account the cells describe: no account shown when `shown` is false.
struct BalanceSubject {
  bool shown = false;
  std::string investorId;
  int32_t exchangeKind = 0;  // 0 CTP, 1 OpenCTP, 2 SimNow, 3 stock options, 4 paper, 5..7 others
};

// The dynamic equity with option market values: deposit + previous balance - withdrawal + close
// profit + position profit - commission + cash in + net premium + long option value - short option
// value, summed left to right.
double equityWithOptions(const QKBalanceUpdate& r) noexcept;

// The cells in display order; `funds` null when the shown account has no record.
std::vector<BalanceItem> buildBalanceItems(const BalanceSubject& subject, const QKBalanceUpdate* funds);

// With several accounts logged in and none chosen: the single cell (the account, "未选择") and the
// line that says which account to choose and how (GBK).
std::vector<BalanceItem> balanceChoiceItems();
std::string balanceChoiceHint(std::size_t loggedInAccounts);

}  // namespace panes::trading

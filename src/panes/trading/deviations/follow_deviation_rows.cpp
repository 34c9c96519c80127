/*
 * Merges one account's answer into a flat list of entries and turns a single entry into the text
 * and colour of a table cell. The two list functions edit the caller's vector in place and leave a
 * sorted list sorted. The cell function keeps no state: it picks a field by column and formats it
 * on each call.
 */
#include "panes/trading/deviations/follow_deviation_rows.h"

#include <algorithm>
#include <cstdio>

#include "core/byte_fields.h"
#include "core/code_page.h"

namespace panes::trading {

void replaceDeviationRows(std::vector<FollowDeviationEntry>& entries, const std::string& accountId,
                          const std::vector<QKFollowDeviationRow>& rows) {
  // The old rows go before the new ones come, so an empty answer clears the account. `accountId`
  // must not refer to a string inside `entries`, whose elements move while it is compared.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const FollowDeviationEntry& e) { return e.accountId == accountId; }),
                entries.end());
  for (const QKFollowDeviationRow& r : rows) entries.push_back(FollowDeviationEntry{accountId, r});
  // Account ids compare as text, so "10" sorts before "9"; master ids compare as numbers.
  std::sort(entries.begin(), entries.end(), [](const FollowDeviationEntry& a, const FollowDeviationEntry& b) {
    if (a.accountId != b.accountId) return a.accountId < b.accountId;
    return a.row.masterStrategyId < b.row.masterStrategyId;
  });
}

void keepDeviationAccounts(std::vector<FollowDeviationEntry>& entries, const std::vector<std::string>& accounts) {
  // The survivors keep their relative order, so no new sort is needed. An empty account list
  // removes all rows.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const FollowDeviationEntry& e) {
                                 return std::find(accounts.begin(), accounts.end(), e.accountId) == accounts.end();
                               }),
                entries.end());
}

DeviationCell deviationCell(const FollowDeviationEntry& e, int32_t column, const std::string& accountName) {
  const QKFollowDeviationRow& r = e.row;
  const auto number = [](int64_t v) {
    DeviationCell c{std::to_string(v), kDeviationText};
    if (c.text == "0") c.colour = kDeviationZero;
    return c;
  };
  // What the shadow still lacks: its target less the lots it holds (the row's position counts), in
  // 32 bits as the worker counts, wrapping rather than overflowing.
  const auto deviation = [](int32_t target, int32_t held) {
    // Target 5 with 3 held gives 2 and target 3 with 5 held gives -2, both red; only an exact 0 is
    // grey.
    const auto open = static_cast<int32_t>(static_cast<uint32_t>(target) - static_cast<uint32_t>(held));
    return DeviationCell{std::to_string(open), open != 0 ? kDeviationOpen : kDeviationZero};
  };
  switch (column) {
    case kDevAccount: return DeviationCell{accountName.empty() ? e.accountId : accountName, kDeviationText};
    case kDevMaster: return number(r.masterStrategyId);
    case kDevShadow:
      // Status -1 replaces the shadow's name with the deleted mark, whatever name the row still
      // carries.
      return DeviationCell{r.followerStatus == -1 ? utf8ToAcpString("(已删除)")
                                                  : fieldText(r.followerName, sizeof r.followerName),
                           kDeviationText};
    case kDevContract: return DeviationCell{fieldText(r.followerContract, sizeof r.followerContract), kDeviationText};
    case kDevRatio: {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", r.ratio);
      return DeviationCell{text, kDeviationText};
    }
    case kDevTargetBuy: return number(r.expectedLongLots);
    case kDevTargetSell: return number(r.expectedShortLots);
    // Filled lots are for display only and do not enter the deviation: target 5, filled 5 and
    // position 3 still show a deviation of 2.
    case kDevFilledBuy: return number(r.filledLongLots);
    case kDevFilledSell: return number(r.filledShortLots);
    // The worker's row carries no lots in flight: those cells stay empty.
    case kDevPendingBuy:
    case kDevPendingSell: return DeviationCell{std::string(), kDeviationText};
    case kDevBuyDeviation: return deviation(r.expectedLongLots, r.longPosition);
    case kDevSellDeviation: return deviation(r.expectedShortLots, r.shortPosition);
    default: return {};
  }
}

}  // namespace panes::trading

/*
 * Holds a master list of rows and a filtered copy of it for drawing. Pushes, removals and sorts
 * change the master only, so a rebuild has to follow before the copy shows them. A tick changes
 * values but not order, so it can write to both lists in one walk while they still line up;
 * displayInStep_ records whether they do.
 */
#include "panes/trading/positions/position_rows.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cfloat>
#include <cmath>

#include "core/byte_fields.h"
#include "shared/records/qk_tick.h"

namespace panes::trading {

double positionAveragePrice(const PositionRow& row, double multiple) {
  // The negated test also turns away a NaN multiple. A cost of 70000 for 2 lots with multiple 10
  // gives 3500.
  if (row.totalPosition == 0 || !(multiple > 0)) return 0;
  return row.positionCost / row.totalPosition / multiple;
}

bool usableBookPrice(double price) { return price != 0 && price != DBL_MAX; }

bool PositionRowStore::merge(const QKPositionSnapshotRecord& push) {
  displayInStep_ = false;
  const std::string account = fieldText(push.accountId, sizeof push.accountId);
  // A first push without a contract or volume still clears the account and leaves its count at 0,
  // so an account with no positions stays in accountCount().
  if (push.firstOfBatch != 0) {
    batches_[account] = 0;
    std::erase_if(rows_, [&](const PositionRow& r) { return r.accountId == account; });
  }
  const std::string contract = fieldText(push.contract, sizeof push.contract);
  if (!contract.empty() && push.totalPosition != 0) {
    PositionRow row;
    row.accountId = account;
    row.contract = contract;
    row.direction = push.direction != 0 ? 1 : 0;
    row.totalPosition = push.totalPosition;
    row.yesterdayPosition = push.yesterdayPosition;
    row.todayPosition = push.todayPosition;
    row.positionCost = push.openCost;
    row.markProfit = push.positionProfit;
    row.closeProfit = push.closeProfit;
    row.margin = push.margin;
    row.closable = push.closable;
    rows_.push_back(std::move(row));
    ++batches_[account];
  }
  return push.lastOfBatch != 0;
}

void PositionRowStore::removeAccount(const std::string& accountId) {
  displayInStep_ = false;
  batches_.erase(accountId);
  std::erase_if(rows_, [&](const PositionRow& r) { return r.accountId == accountId; });
}

void PositionRowStore::rebuild(const std::string& accountFilter, const AccountKindLookup& kindOf) {
  filter_ = accountFilter;
  display_.clear();
  for (PositionRow& r : rows_) {
    r.kind = kindOf(r.accountId);
    if (accountFilter.empty() || r.accountId == accountFilter) display_.push_back(r);
  }
  displayInStep_ = true;
}

bool PositionRowStore::applyTick(const QKTick& tick, const KindContractLookup& lookup) {
  const std::string code = fieldText(tick.instrumentId, sizeof tick.instrumentId);
  // One lookup per exchange kind the tick's rows belong to, not one per row.
  std::array<std::optional<AccountContract>, 8> contracts;
  const bool all = filter_.empty();
  std::size_t shown = 0;  // the next shown copy while the walk passes the filter's rows
  bool changed = false;
  for (PositionRow& r : rows_) {
    PositionRow* copy = nullptr;
    // The index must advance before the tests below can skip a row, or later copies would pair
    // with the wrong rows. With accounts A, B, A and filter A, the third row meets display_[1].
    if (displayInStep_ && (all || r.accountId == filter_)) copy = shown < display_.size() ? &display_[shown++] : nullptr;
    if (r.contract != code || r.kind < 0 || r.kind > 7) continue;
    const double side = r.direction == 0 ? tick.bidPrice1 : tick.askPrice1;
    if (!usableBookPrice(side)) continue;
    std::optional<AccountContract>& contract = contracts[static_cast<std::size_t>(r.kind)];
    // A failed lookup is kept too, so it is not repeated for the next row of that kind.
    if (!contract) contract = lookup(r.kind, code);
    if (!contract->found || !(contract->multiple > 0)) continue;
    const double average = positionAveragePrice(r, contract->multiple);
    const double volume = static_cast<double>(r.totalPosition) * contract->multiple;
    // Long 2 lots at average 3500 with multiple 10 and a bid of 3510: 10 * 20 = 200.
    r.markProfit = r.direction == 0 ? (side - average) * volume : (average - side) * volume;
    if (copy != nullptr) copy->markProfit = r.markProfit;
    changed = true;
  }
  return changed;
}

void PositionRowStore::sort(int32_t state, const std::function<double(const PositionRow&)>& key) {
  if (state == 0) return;
  displayInStep_ = false;
  std::vector<std::pair<double, PositionRow>> keyed;
  keyed.reserve(rows_.size());
  for (PositionRow& r : rows_) {
    const double k = key(r);
    // NaN would break the ordering that stable_sort relies on; as -DBL_MAX such rows come last in
    // state 1 and first in state -1.
    keyed.emplace_back(std::isnan(k) ? -DBL_MAX : k, std::move(r));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [state](const auto& a, const auto& b) { return state > 0 ? a.first > b.first : a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = std::move(keyed[i].second);
}

bool PositionRowStore::displayRow(std::size_t index, PositionRow& out) const {
  if (index >= display_.size()) return false;
  out = display_[index];
  return true;
}

}  // namespace panes::trading

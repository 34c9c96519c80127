#include "panes/trading/positions/position_rows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/byte_fields.h"
#include "shared/records/qk_tick.h"

namespace panes::trading {

double positionAveragePrice(const PositionRow& row, double multiple) {
  if (row.totalPosition == 0 || !(multiple > 0)) return 0;
  return row.positionCost / row.totalPosition / multiple;
}

bool usableBookPrice(double price) { return price != 0 && price != DBL_MAX; }

bool PositionRowStore::merge(const QKPositionSnapshotRecord& push) {
  const std::string account = fieldText(push.accountId, sizeof push.accountId);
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
    rows_.push_back(std::move(row));
    ++batches_[account];
  }
  return push.lastOfBatch != 0;
}

void PositionRowStore::removeAccount(const std::string& accountId) {
  batches_.erase(accountId);
  std::erase_if(rows_, [&](const PositionRow& r) { return r.accountId == accountId; });
}

void PositionRowStore::rebuild(const std::string& accountFilter) {
  filter_ = accountFilter;
  display_.clear();
  for (const PositionRow& r : rows_)
    if (accountFilter.empty() || r.accountId == accountFilter) display_.push_back(r);
}

bool PositionRowStore::applyTick(const QKTick& tick, const PositionContractLookup& lookup) {
  const std::string code = fieldText(tick.instrumentId, sizeof tick.instrumentId);
  // One lookup per account the tick's rows belong to, not one per row; an account's rows stand
  // together (a batch appends them), so the last one found is nearly always the one asked for.
  std::vector<std::pair<const std::string*, AccountContract>> contracts;
  std::size_t last = 0;
  const auto contractOf = [&](const std::string& account) -> const AccountContract& {
    if (last < contracts.size() && *contracts[last].first == account) return contracts[last].second;
    for (last = 0; last < contracts.size(); ++last)
      if (*contracts[last].first == account) return contracts[last].second;
    contracts.emplace_back(&account, lookup(account, code));
    return contracts.back().second;
  };
  // Without a filter the shown copies stand row for row beside the rows and change in the same walk.
  const bool mirrored = filter_.empty() && display_.size() == rows_.size();
  bool changed = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    PositionRow& r = rows_[i];
    if (r.contract != code) continue;
    const double side = r.direction == 0 ? tick.bidPrice1 : tick.askPrice1;
    if (!usableBookPrice(side)) continue;
    const AccountContract& contract = contractOf(r.accountId);
    if (!contract.found || !(contract.multiple > 0)) continue;
    const double average = positionAveragePrice(r, contract.multiple);
    const double volume = static_cast<double>(r.totalPosition) * contract.multiple;
    r.markProfit = r.direction == 0 ? (side - average) * volume : (average - side) * volume;
    if (mirrored) display_[i].markProfit = r.markProfit;
    changed = true;
  }
  if (changed && !mirrored) rebuild(filter_);
  return changed;
}

void PositionRowStore::sort(int32_t state, const std::function<double(const PositionRow&)>& key) {
  if (state == 0) return;
  std::vector<std::pair<double, PositionRow>> keyed;
  keyed.reserve(rows_.size());
  for (PositionRow& r : rows_) {
    const double k = key(r);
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

/*
 * Folds pushed combination positions and actions into the pane's lists and works out which
 * strategy owns each row. Owners sit in two maps, one keyed by trade id and one by action
 * reference, which takeOwners fills from the index that combOwnersOf builds. Rows and owners
 * arrive separately, so a row can be listed before its owner is known, and ownerMissing reports
 * that state.
 */
#include "panes/trading/combinations/comb_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/byte_fields.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::trading {

bool CombLists::mergePosition(const QKCombPositionUpdate& push) {
  const std::string account = fieldText(push.accountId, sizeof push.accountId);
  // The erase comes before the trade id test, so a first push with an empty trade id leaves the
  // account with no rows.
  if (push.firstOfBatch != 0)
    positions_.erase(std::remove_if(positions_.begin(), positions_.end(),
                                    [&](const CombPositionRow& r) { return r.accountId == account; }),
                     positions_.end());
  if (push.comTradeId[0] != '\0') {
    CombPositionRow row;
    row.accountId = account;
    row.exchangeId = fieldText(push.exchangeId, sizeof push.exchangeId);
    row.combTradeId = fieldText(push.comTradeId, sizeof push.comTradeId);
    row.combCode = fieldText(push.combInstrumentId, sizeof push.combInstrumentId);
    row.direction = push.direction == 0 ? '0' : '1';
    row.quantity = push.totalAmount;
    positions_.push_back(std::move(row));
  }
  return push.lastOfBatch != 0;
}

void CombLists::mergeAction(const QKCombAction& action) {
  // An action without a local id can't be matched to a listed row, so it is appended each time one
  // arrives.
  if (action.actionLocalId[0] != '\0') {
    for (QKCombAction& kept : actions_)
      if (std::strncmp(kept.actionLocalId, action.actionLocalId, sizeof kept.actionLocalId) == 0) {
        kept = action;
        return;
      }
  }
  actions_.push_back(action);
}

void CombLists::clear() {
  positions_.clear();
  actions_.clear();
  strategies_.clear();
  actionOwners_.clear();
}

CombOwners combOwnersOf(const std::vector<std::shared_ptr<const FutureStrategy>>& strategies) {
  CombOwners owners;
  for (const std::shared_ptr<const FutureStrategy>& s : strategies) {
    if (!s) continue;
    // The clamp bounds the loop: a count of -1 visits no record, and one above kStrategyMaxCombs
    // visits just that many.
    const int count = std::clamp(s->combCount, 0, kStrategyMaxCombs);
    for (int i = 0; i < count; ++i) {
      const StrategyCombRecord& r = s->combs[i];
      const std::string tradeId = fieldText(r.comb_trade_id, sizeof r.comb_trade_id);
      const std::string ref = fieldText(r.comb_action_ref, sizeof r.comb_action_ref);
      // When two strategies name the same id, the later one in the input wins; the same goes for
      // references.
      if (!tradeId.empty()) owners.byTradeId[tradeId] = s;
      if (!ref.empty()) owners.byActionRef[ref] = s;
    }
  }
  return owners;
}

namespace {

std::string actionTradeId(const QKCombAction& a) { return fieldText(a.combTradeId, sizeof a.combTradeId); }
std::string actionRef(const QKCombAction& a) { return fieldText(a.actionRef, sizeof a.actionRef); }

}  // namespace

const FutureStrategy* CombLists::strategyOf(const QKCombAction& action) const {
  const std::string tradeId = actionTradeId(action);
  if (const FutureStrategy* s = tradeId.empty() ? nullptr : strategyOf(tradeId)) return s;
  const auto it = actionOwners_.find(actionRef(action));
  // An empty reference never yields an owner, so actions without one don't end up sharing a
  // strategy.
  return it != actionOwners_.end() && !it->first.empty() ? it->second.get() : nullptr;
}

bool CombLists::takeOwners(const CombOwners& owners) {
  auto take = [](const auto& from, const std::string& key, auto& into) {
    if (key.empty()) return;
    const auto it = from.find(key);
    if (it != from.end()) into[key] = it->second;
  };
  for (const CombPositionRow& r : positions_) take(owners.byTradeId, r.combTradeId, strategies_);
  for (const QKCombAction& a : actions_) {
    take(owners.byTradeId, actionTradeId(a), strategies_);
    take(owners.byActionRef, actionRef(a), actionOwners_);
  }
  return ownerMissing();
}

bool CombLists::ownerMissing() const {
  for (const CombPositionRow& r : positions_)
    if (strategyOf(r.combTradeId) == nullptr) return true;
  for (const QKCombAction& a : actions_)
    if (strategyOf(a) == nullptr) return true;
  return false;
}

// The raw pointer stays valid through the shared_ptr in the map, so don't keep it across clear()
// or a replaced entry.
const FutureStrategy* CombLists::strategyOf(const std::string& combTradeId) const {
  const auto it = strategies_.find(combTradeId);
  return it != strategies_.end() ? it->second.get() : nullptr;
}

// A null strategy is stored too; the lookup then returns null, and a listed position of that
// combination still counts as missing its owner.
void CombLists::setStrategy(const std::string& combTradeId, std::shared_ptr<const FutureStrategy> strategy) {
  strategies_[combTradeId] = std::move(strategy);
}

}  // namespace panes::trading

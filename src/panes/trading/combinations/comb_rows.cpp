#include "panes/trading/combinations/comb_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/byte_fields.h"

namespace panes::trading {

bool CombLists::mergePosition(const QKCombPositionUpdate& push) {
  const std::string account = fieldText(push.accountId, sizeof push.accountId);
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
}

const FutureStrategy* CombLists::strategyOf(const std::string& combTradeId) const {
  const auto it = strategies_.find(combTradeId);
  return it != strategies_.end() ? it->second.get() : nullptr;
}

void CombLists::setStrategy(const std::string& combTradeId, std::shared_ptr<const FutureStrategy> strategy) {
  strategies_[combTradeId] = std::move(strategy);
}

}  // namespace panes::trading

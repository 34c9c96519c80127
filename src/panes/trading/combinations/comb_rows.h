#pragma once
// What the stock-option combination pane lists: one row per combination position as the accounts'
// workers push them (311) and one per combination action (312). A snapshot's first push replaces the
// rows of its own account only, so the combinations of every logged-in account stay listed; an
// action with a local action id already listed replaces that row in place. Not locked: the pane
// guards it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "shared/records/qk_trade_records.h"

struct FutureStrategy;

namespace panes::trading {

struct CombPositionRow {
  std::string accountId;
  std::string exchangeId;
  std::string combTradeId;
  std::string combCode;  // the two leg codes, leg A and leg B, joined by "&"
  char direction = '0';  // '0' when leg A is the bought leg, '1' when leg B is
  int32_t quantity = 0;
};

class CombLists {
 public:
  // True when the push ends a snapshot (the table should show it now).
  bool mergePosition(const QKCombPositionUpdate& push);
  void mergeAction(const QKCombAction& action);
  void clear();

  const std::vector<CombPositionRow>& positions() const { return positions_; }
  const std::vector<QKCombAction>& actions() const { return actions_; }
  // The strategy that owns a combination, or null.
  const FutureStrategy* strategyOf(const std::string& combTradeId) const;
  void setStrategy(const std::string& combTradeId, std::shared_ptr<const FutureStrategy> strategy);

 private:
  std::vector<CombPositionRow> positions_;
  std::vector<QKCombAction> actions_;
  std::map<std::string, std::shared_ptr<const FutureStrategy>> strategies_;
};

}  // namespace panes::trading

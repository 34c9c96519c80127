#pragma once
// What the stock-option combination pane lists: one row per combination position as the accounts'
// workers push them (311) and one per combination action (312). A snapshot's first push replaces the
// rows of its own account only, so the combinations of every logged-in account stay listed; an
// action with a local action id already listed replaces that row in place. Each row's owning
// strategy is kept beside the lists. Not locked: the pane guards it.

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

// Which strategy owns each combination, from the strategies the front end mirrors: a strategy's
// combination records name the trade id the exchange gave the combination and the reference of the
// action that declared it (an action's row may come before its trade id is known).
struct CombOwners {
  std::map<std::string, std::shared_ptr<const FutureStrategy>> byTradeId;
  std::map<std::string, std::shared_ptr<const FutureStrategy>> byActionRef;
};
CombOwners combOwnersOf(const std::vector<std::shared_ptr<const FutureStrategy>>& strategies);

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
  // The owner of an action's combination: by its trade id, else by its action reference.
  const FutureStrategy* strategyOf(const QKCombAction& action) const;
  void setStrategy(const std::string& combTradeId, std::shared_ptr<const FutureStrategy> strategy);
  // Takes the owners of the listed combinations and actions; an owner learnt earlier stays when the
  // strategy no longer names the combination (a split removes its record). True when a row without
  // an owner remains.
  bool takeOwners(const CombOwners& owners);
  bool ownerMissing() const;

 private:
  std::vector<CombPositionRow> positions_;
  std::vector<QKCombAction> actions_;
  std::map<std::string, std::shared_ptr<const FutureStrategy>> strategies_;  // by trade id
  std::map<std::string, std::shared_ptr<const FutureStrategy>> actionOwners_;  // by action reference
};

}  // namespace panes::trading

#pragma once
// The strategy list's rows: the loaded strategies of the class shown in their order, the visible rows
// that pass the keyword filter, the user's manual order (kept as the saved JSON array), the sort of a
// header click and the move of a dragged row. While the loaded strategies belong to more than one
// account the visible rows are grouped by account, in the order each account first appears, each
// group under a header row; a folded account shows its header alone. Not locked here: the pane guards
// it with its mutex.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

struct FutureStrategy;

namespace panes::trading {

using StrategyRef = std::shared_ptr<FutureStrategy>;

struct StrategyVisibleRow {
  bool groupHeader = false;
  std::string accountId;
  StrategyRef strategy;
};

// The filter text split at white space, each word in the active code page with its ASCII letters
// lower-cased.
std::vector<std::string> filterTokens(const std::u16string& text);
// True when every token occurs in the strategy's search text (names, account, underlying, id,
// sequence and leg contracts); no tokens pass everything.
bool strategyMatchesFilter(const FutureStrategy& strategy, const std::vector<std::string>& tokens);
// "策略列表", or it followed by " - " and the first 10 characters of the trimmed filter, with "…" when
// the trimmed filter is longer (UTF-8).
std::string strategyListTitle(const std::u16string& filter);

class StrategyRowList {
 public:
  using DisplayNames = std::map<std::string, std::string>;  // account id → alias, when it has one

  // Takes a new filter text and rebuilds the visible rows.
  void setFilterText(std::u16string text);
  const std::u16string& filterText() const { return filterText_; }
  const std::vector<std::string>& tokens() const { return tokens_; }

  // The rows: empty references are never kept.
  void clear() { rows_.clear(); }
  void append(StrategyRef strategy);
  // Removes the rows of an account (true when one went).
  bool removeAccount(const std::string& accountId);
  // Removes the first row with the id (true when one went).
  bool removeStrategy(int64_t strategyId);
  bool contains(int64_t strategyId) const;
  const std::vector<StrategyRef>& rows() const { return rows_; }

  void rebuildVisibleRows();
  const std::vector<StrategyVisibleRow>& visibleRows() const { return visible_; }
  // The strategy of table row n (from 1); empty for a group header or a row out of range.
  StrategyRef visibleRowStrategy(int32_t row) const;
  // The entry of table row n (from 1); null out of range.
  const StrategyVisibleRow* visibleRow(int32_t row) const;

  // The folded accounts (active code page); folding or unfolding one rebuilds the visible rows.
  void setCollapsedAccounts(std::set<std::string> accounts);
  const std::set<std::string>& collapsedAccounts() const { return collapsed_; }
  void toggleAccount(const std::string& accountId);
  // The strategies of an account that passed the filter at the last rebuild, in row order.
  const std::vector<StrategyRef>& accountGroup(const std::string& accountId) const;

  // The saved manual order and its application: listed strategies first by their first place in the
  // array, the rest by sequence number.
  void setManualOrder(Json::Value order);
  const Json::Value& manualOrder() const { return manualOrder_; }
  void applyManualOrder();
  // Rebuilds the manual order from the whole row list in its order.
  void saveManualOrder();

  // Sorts the rows by a column (0 to 6) in state 1 or -1; state 0 applies the manual order. Visible
  // rows are rebuilt.
  void sortRows(int32_t column, int32_t state, const DisplayNames& names);
  // Moves visible row `from` in front of visible row `to` (both from 1); when `to` is one past the end
  // or a group header it goes behind the nearest strategy above `to` (at the front when there is
  // none). True when the manual order was rewritten.
  bool moveRow(int32_t from, int32_t to);

 private:
  std::u16string filterText_;
  std::vector<std::string> tokens_;
  std::vector<StrategyRef> rows_;
  std::vector<StrategyVisibleRow> visible_;
  std::map<std::string, std::vector<StrategyRef>> groups_;
  std::set<std::string> collapsed_;
  Json::Value manualOrder_{Json::arrayValue};
};

}  // namespace panes::trading

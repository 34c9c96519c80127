#pragma once
// The position pane's rows: what the back end pushes per account in batches (a batch's first push
// drops the account's rows, pushes with a contract and a volume add one each, at the end of the list),
// the display copies that pass the account filter, the mark profit recomputed from ticks and the sort
// of a header click. Not locked here: the pane guards the store with its rows lock.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/worker/account_query_records.h"
#include "panes/trading/common/account_contract.h"

struct QKTick;

namespace panes::trading {

struct PositionRow {
  std::string accountId;
  std::string contract;
  int32_t direction = 0;  // 0 long, 1 short
  int32_t totalPosition = 0;
  int32_t yesterdayPosition = 0;
  int32_t todayPosition = 0;
  double positionCost = 0;
  double markProfit = 0;
  double closeProfit = 0;  // carried, not shown
  double margin = 0;
  char hedgeFlag = '1';
};

// The contract of a row (its account's kind's table); the pane passes lookUpAccountContract.
using PositionContractLookup = std::function<AccountContract(const std::string& accountId, const std::string& code)>;

// The average price: cost / total / multiple; 0 without a total or a multiple.
double positionAveragePrice(const PositionRow& row, double multiple);
// A book side a mark can be taken from: a price that is neither 0 nor the largest double.
bool usableBookPrice(double price);

class PositionRowStore {
 public:
  // True when the push ends its account's batch.
  bool merge(const QKPositionSnapshotRecord& push);
  void removeAccount(const std::string& accountId);
  void rebuild(const std::string& accountFilter);
  // Recomputes the mark profit of every row of the tick's contract (long from the bid, short from
  // the ask) and of its display copy; true when a row changed.
  bool applyTick(const QKTick& tick, const PositionContractLookup& lookup);
  // State 1 largest first, -1 smallest first, 0 as it is; by the key a row gives.
  void sort(int32_t state, const std::function<double(const PositionRow&)>& key);

  std::size_t size() const { return rows_.size(); }
  std::size_t accountCount() const { return batches_.size(); }
  const std::vector<PositionRow>& rows() const { return rows_; }
  const std::vector<PositionRow>& display() const { return display_; }
  bool displayRow(std::size_t index, PositionRow& out) const;

 private:
  std::vector<PositionRow> rows_;
  std::map<std::string, std::size_t> batches_;  // account → rows pushed in its current batch
  std::vector<PositionRow> display_;
  std::string filter_;
};

}  // namespace panes::trading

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
  int32_t closable = 0;  // the lots working close orders do not hold (可用)
  char hedgeFlag = '1';
  int32_t kind = -1;  // the exchange kind of its account, set by each rebuild (-1 before the first)
};

// The exchange kind of an account (the pane passes accountExchangeKind) and the contract of a code in
// the table of a kind (lookUpKindContract).
using AccountKindLookup = std::function<int32_t(const std::string& accountId)>;
using KindContractLookup = std::function<AccountContract(int32_t kind, const std::string& code)>;

// The average price: cost / total / multiple; 0 without a total or a multiple.
double positionAveragePrice(const PositionRow& row, double multiple);
// A book side a mark can be taken from: a price that is neither 0 nor the largest double.
bool usableBookPrice(double price);

class PositionRowStore {
 public:
  // True when the push ends its account's batch.
  bool merge(const QKPositionSnapshotRecord& push);
  void removeAccount(const std::string& accountId);
  // The shown copies of the rows of the filter's account (empty: every account), each row's kind
  // taken afresh.
  void rebuild(const std::string& accountFilter, const AccountKindLookup& kindOf);
  // Recomputes the mark profit of every row of the tick's contract (long from the bid, short from
  // the ask) and, while the shown copies stand as the last rebuild made them, of its copy in the same
  // walk (else the rebuild that follows the change shows it); true when a row changed.
  bool applyTick(const QKTick& tick, const KindContractLookup& lookup);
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
  bool displayInStep_ = false;  // display_ is the filtered rows_ of the last rebuild
};

}  // namespace panes::trading

#pragma once
// The order pane's rows: one full copy of the last order record per order (keyed by broker,
// investor, front, session and order reference), kept in the order of first arrival; the rows the
// current tab lets through, newest first; and the display copies that pass the account filter, which
// the table draws from. Not locked here: the pane guards the store with its own mutex.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/worker/worker_events.h"
#include "shared/records/qk_trade_records.h"

namespace panes::trading {

enum OrderTab : int { kOrderTabAll = 0, kOrderTabFilled = 1, kOrderTabUnfilled = 2 };

struct OrderDisplayRow {
  std::string accountId;
  QKOrderData order;
};

// The account id the back end writes into the record's first field.
std::string orderAccountId(const QKOrderData& order);
// "BrokerID_InvestorID_FrontID_SessionID_OrderRef", at most 127 characters.
std::string orderRowKey(const QKOrderData& order);
// InsertDate * 1,000,000 + HHMMSS of InsertTime (the time only when it has eight characters; a
// non-digit counts as 0; a date not starting with a digit is 0).
int64_t orderTimeKey(const QKOrderData& order);
bool orderPassesTab(int tab, int32_t status);
// Only working orders (not yet triggered, queued, partly traded and queued) can be cancelled.
bool orderCancellable(int32_t status);

class OrderRowStore {
 public:
  // Merges one push: the reset flag first drops the account's rows; a record without order ref and
  // system id adds nothing. True when the push ends a batch.
  bool merge(const QKOrderUpdate& update);
  void removeAccount(const std::string& accountId);
  // Rebuilds the shown rows for the tab and the display rows for the filter (empty: every account).
  void rebuild(int tab, const std::string& accountFilter);

  std::size_t size() const { return all_.size(); }
  const std::vector<OrderDisplayRow>& display() const { return display_; }
  // Display row `index` (from 0) copied out, false when there is none.
  bool displayRow(std::size_t index, OrderDisplayRow& out) const;

 private:
  struct Row {
    std::string accountId;
    QKOrderData order;
  };

  // The rows live in the map's nodes (which never move); the list keeps their first-arrival order.
  std::unordered_map<std::string, Row> byKey_;
  std::vector<Row*> all_;
  std::vector<const Row*> shown_;
  std::vector<std::pair<int64_t, const Row*>> keyed_;  // reused by every rebuild
  std::vector<OrderDisplayRow> display_;
};

}  // namespace panes::trading

/*
 * Merges order pushes into one record per order and turns them into the sorted, filtered copies a
 * table draws. merge() changes the stored rows, and rebuild() must run afterwards before those
 * changes show in display() and displayRow(). The map owns the records while the two lists point
 * into it, so a removal has to keep all three in step. Times and statuses are reduced to plain
 * numbers first, which lets sorting and tab filtering work without parsing text again.
 */
#include "panes/trading/orders/order_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/byte_fields.h"

namespace panes::trading {

namespace {

constexpr uint16_t kResetFlag = 0x0001;     // byte 656: the first record of a republished book
constexpr uint16_t kBatchEndFlag = 0x0100;  // byte 657: the last one, or a single change

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string orderAccountId(const QKOrderData& order) { return fieldText(order.reserved0, sizeof order.reserved0); }

std::string orderRowKey(const QKOrderData& o) {
  char key[128];
  std::snprintf(key, sizeof key, "%s_%s_%d_%d_%s", fieldText(o.BrokerID, sizeof o.BrokerID).c_str(),
                fieldText(o.InvestorID, sizeof o.InvestorID).c_str(), o.FrontID, o.SessionID,
                fieldText(o.OrderRef, sizeof o.OrderRef).c_str());
  return key;
}

// Date and time fold into one number that sorts chronologically: "20240315" with "09:30:05" gives
// 20240315093005.
int64_t orderTimeKey(const QKOrderData& o) {
  int64_t date = 0;
  if (isDigit(o.InsertDate[0]))
    for (std::size_t i = 0; i < sizeof o.InsertDate && isDigit(o.InsertDate[i]); ++i) date = date * 10 + (o.InsertDate[i] - '0');
  int64_t time = 0;
  if (strnlen(o.InsertTime, sizeof o.InsertTime) >= 8)
    for (const int i : {0, 1, 3, 4, 6, 7}) time = time * 10 + (isDigit(o.InsertTime[i]) ? o.InsertTime[i] - '0' : 0);
  return date * 1000000 + time;
}

bool orderPassesTab(int tab, int32_t status) {
  switch (tab) {
    // Status 3 belongs to this tab although orderCancellable() still accepts it, so a row listed
    // here may be a working order.
    case kOrderTabFilled: return status == 3 || status == 4 || status == 6;
    case kOrderTabUnfilled: return status == 0 || status == 1 || status == 2 || status == 5 || status == 7;
    default: return true;
  }
}

bool orderCancellable(int32_t status) { return status == 1 || status == 2 || status == 3; }

bool OrderRowStore::merge(const QKOrderUpdate& update) {
  const QKOrderData& o = update.order;
  std::string account = orderAccountId(o);
  // This runs before the empty-record test below, so a reset record without an order still clears
  // the account's old rows.
  if ((update.marker & kResetFlag) != 0 && !account.empty()) removeAccount(account);
  const bool batchEnd = (update.marker & kBatchEndFlag) != 0;
  if (o.OrderRef[0] == '\0' && o.OrderSysID[0] == '\0') return batchEnd;
  auto [it, added] = byKey_.try_emplace(orderRowKey(o), std::move(account), o);
  if (added) {
    all_.push_back(&it->second);
  } else {
    it->second.order = o;
    it->second.accountId = orderAccountId(o);
  }
  return batchEnd;
}

void OrderRowStore::removeAccount(const std::string& accountId) {
  // The pointer list goes first, because its test reads the rows the next line destroys. The
  // copies in display_ stay valid until the next rebuild().
  std::erase_if(all_, [&](const Row* row) { return row->accountId == accountId; });
  std::erase_if(byKey_, [&](const auto& entry) { return entry.second.accountId == accountId; });
  shown_.clear();
}

void OrderRowStore::rebuild(int tab, const std::string& accountFilter) {
  keyed_.clear();
  keyed_.reserve(all_.size());
  for (const Row* row : all_)
    if (orderPassesTab(tab, row->order.status)) keyed_.emplace_back(orderTimeKey(row->order), row);
  // A stable sort keeps orders with the same second in their order of first arrival.
  std::stable_sort(keyed_.begin(), keyed_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  shown_.clear();
  shown_.reserve(keyed_.size());
  display_.clear();
  display_.reserve(keyed_.size());
  for (const auto& [time, row] : keyed_) {
    shown_.push_back(row);
    if (accountFilter.empty() || accountFilter == row->accountId) display_.push_back(OrderDisplayRow{row->accountId, row->order});
  }
}

bool OrderRowStore::displayRow(std::size_t index, OrderDisplayRow& out) const {
  if (index >= display_.size()) return false;
  out = display_[index];
  return true;
}

}  // namespace panes::trading

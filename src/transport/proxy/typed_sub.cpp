/*
 * Routes stream records to listener callbacks and keeps the transport's subscriptions in step with
 * the filled slots. Filling a slot counts its type in perListener_ and totals_; the transport is
 * called when a listener raises a total from zero and when a removal brings it back. fanOut copies
 * the matching callbacks under mutex_, counts them in inFlight_ and runs them unlocked.
 * unsubscribeAll marks the record dead and waits for that count to disappear, unless the
 * thread-local flag shows that it was called from a callback.
 */
#include "transport/proxy/typed_sub.h"

#include <cstdio>

#include "core/code_page.h"
#include "core/trace_print.h"
#include "transport/event_catalogue.h"
#include "transport/stream_transport.h"

namespace {

thread_local bool t_dispatching = false;

struct DispatchScope {
  // Read before the constructor body sets the flag, so a fan-out nested in a callback restores
  // true on leaving, and the outer fan-out still counts as dispatching.
  bool saved = TypedSub::dispatchFlag();
  DispatchScope() { TypedSub::setDispatchFlag(true); }
  ~DispatchScope() { TypedSub::setDispatchFlag(saved); }
};

}  // namespace

// Several slots may share a type: 14, 20, 21 and 30 all count kSubPositions, so a listener filling
// those four holds that type four times.
int32_t slotSubscriptionType(int slot) noexcept {
  switch (slot) {
    case kSlotTrades: return kSubTrades;
    case kSlotAutotradeStatus: return kSubStrategies;
    case kSlotPositions: return kSubPositions;
    case kSlotFunds: return kSubFunds;
    case kSlotMessageVolume: return kSubMessageVolumes;
    case kSlotReconcileSummary: return kSubPositions;
    case kSlotSettlementDownload: return kSubPositions;
    case kSlotAccountConnecting:
    case kSlotAccountConnected:
    case kSlotAccountDisconnected: return kSubAccounts;
    case kSlotAccountList: return kSubAccounts;
    case kSlotPaneAccountAdded: return kSubAccounts;
    case kSlotCombActions: return kSubCombinations;
    case kSlotCombPositions: return kSubPositions;
    case kSlotOrders: return kSubOrders;
    case kSlotAutotradeRecords: return kSubStrategies;
    case kSlotLegOrderHistory: return kSubLegHistory;
    default: return 0;
  }
}

bool TypedSub::dispatchFlag() noexcept { return t_dispatching; }
void TypedSub::setDispatchFlag(bool value) noexcept { t_dispatching = value; }

void TypedSub::setSlot(Key key, int slot, Callback callback) {
  if (slot < 0 || slot >= kListenerSlotCount) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto& record = listeners_[key];
  if (!record) record = std::make_shared<Record>();
  // Only a change from empty counts; replacing a callback leaves the totals alone. Emptying a slot
  // releases nothing, and refilling it counts again, which stays balanced because dropListener
  // subtracts the listener's whole count.
  const bool wasEmpty = !record->slots[slot];
  record->slots[slot] = std::move(callback);
  const int32_t type = slotSubscriptionType(slot);
  // Slots 23 and 24 are left out because the connection callback fills them together with 25, and
  // the three share the one count taken for 25.
  if (wasEmpty && type != 0 && slot != kSlotAccountConnecting && slot != kSlotAccountConnected)
    subscribe(key, type);
}

void TypedSub::setAccountConnection(Key key, Callback callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& record = listeners_[key];
  if (!record) record = std::make_shared<Record>();
  const bool wasEmpty = !record->slots[kSlotAccountDisconnected];
  record->slots[kSlotAccountConnecting] = callback;
  record->slots[kSlotAccountConnected] = callback;
  record->slots[kSlotAccountDisconnected] = std::move(callback);
  if (wasEmpty) subscribe(key, kSubAccounts);
}

// Raises the total without calling the transport. Removals subtract just what listeners counted,
// so a held type never falls to zero, and later listeners do not subscribe it again.
void TypedSub::holdType(int32_t type) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++totals_[type];
}

void TypedSub::subscribe(Key key, int32_t type) {
  ++perListener_[key][type];
  if (totals_[type]++ == 0 && stream_) stream_->subscribe(type, "");
}

void TypedSub::dropListener(Key key) {
  auto it = perListener_.find(key);
  if (it == perListener_.end()) return;
  for (const auto& [type, n] : it->second) {
    auto total = totals_.find(type);
    if (total == totals_.end()) continue;
    // With a total of 5, of which this listener holds 4, the total drops to 1 and the type stays
    // subscribed; were all 5 its own, the entry would go and the transport would be told.
    total->second -= n;
    if (total->second <= 0) {
      totals_.erase(total);
      if (stream_) stream_->unsubscribe(type, "");
    }
  }
  perListener_.erase(it);
}

void TypedSub::unsubscribeAll(Key key) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = listeners_.find(key);
  if (it != listeners_.end()) {
    // Copies made by a running fan-out share this record, so they still see the cleared flag after
    // the map entry is erased.
    it->second->alive.store(false, std::memory_order_release);
    listeners_.erase(it);
  }
  dropListener(key);
  // The current thread's own callback is still counted in inFlight_, so waiting here would block
  // on itself for ever.
  if (dispatchFlag()) return;
  // The caller destroys the listener next: returning while one of its callbacks runs would let that
  // callback run on a destroyed object, so the wait has no end other than the callbacks'.
  if (inFlightDone_.wait_for(lock, waitBound_, [&] { return inFlight_.count(key) == 0; })) return;
  overdueWaits_.fetch_add(1);
  char line[160];
  std::snprintf(line, sizeof line, "[TypedSub] unsubscribeAll(%p) 等在途回调已超过 %lldms, 继续等待\n",
                reinterpret_cast<void*>(key), static_cast<long long>(waitBound_.count()));
  TracePrint("%s", utf8ToAcp(line));
  inFlightDone_.wait(lock, [&] { return inFlight_.count(key) == 0; });
}

// Takes mutex_ itself, so call it unlocked. The entry is erased at zero because the waiters test
// for its absence, not for a zero count.
void TypedSub::callbackDone(Key key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = inFlight_.find(key);
    if (it != inFlight_.end() && --it->second <= 0) inFlight_.erase(it);
  }
  inFlightDone_.notify_all();
}

void TypedSub::fanOut(int slot, const void* record) {
  if (slot < 0 || slot >= kListenerSlotCount) return;
  struct Copy {
    Key key;
    std::shared_ptr<Record> owner;
    Callback callback;
  };
  std::vector<Copy> copies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copies.reserve(listeners_.size());
    for (const auto& [key, rec] : listeners_) {
      if (!rec->slots[slot]) continue;
      copies.push_back({key, rec, rec->slots[slot]});
      // Counted under the same lock as the copy, so a removal either finds the callback in flight
      // or erases the listener before it can be copied.
      ++inFlight_[key];
    }
  }
  DispatchScope scope;
  std::size_t next = 0;
  try {
    for (; next < copies.size(); ++next) {
      Copy& c = copies[next];
      if (c.owner->alive.load(std::memory_order_acquire)) c.callback(record);
      callbackDone(c.key);
    }
  } catch (...) {
    // The throwing copy and every copy not reached are no longer in flight.
    for (; next < copies.size(); ++next) callbackDone(copies[next].key);
    throw;
  }
}

int32_t TypedSub::totalCount(int32_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = totals_.find(type);
  return it == totals_.end() ? 0 : it->second;
}

bool TypedSub::hasListener(Key key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listeners_.count(key) != 0;
}

std::size_t TypedSub::inFlight(Key key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = inFlight_.find(key);
  return it == inFlight_.end() ? 0 : static_cast<std::size_t>(it->second);
}

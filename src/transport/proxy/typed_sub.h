#pragma once
// The listener registry of the client proxy: per listener key a record of 34 callback slots, the
// typed-subscription counts that keep the stream transport subscribed to exactly the subscription
// types some listener needs, and the callbacks in flight per listener.
//
// A listener is removed with unsubscribeAll (a pane's first step when it is destroyed): its record is
// marked dead and erased, its counted types released, and the call waits until the callbacks already
// copied for it have returned (not at all from inside a callback, where none of its own can run): the
// listener may be destroyed right after. A wait longer than 2 s is logged once and goes on. Every fan-out is counted, trades
// included, and a copied callback whose listener was removed meanwhile is skipped, so no callback
// starts on a listener after its unsubscribeAll has returned.
//
// Setters and unsubscribeAll run on the UI thread, fan-outs on the stream thread; callbacks run with
// no registry lock held and may register or remove listeners.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class IStreamTransport;

// Callback slots and the events they serve.
enum ListenerSlot : int {
  kSlotTrades = 5,
  kSlotSignal300 = 6,
  kSlotStrategyUpdate = 7,
  kSlotStrategyRemoved = 8,
  kSlotEvent420 = 9,
  kSlotTriggerLineSnapshot = 10,
  kSlotTriggerLineRemoved = 11,
  kSlotAutotradeStatus = 12,
  kSlotMultilegContract = 13,
  kSlotPositions = 14,
  kSlotFunds = 15,
  kSlotSettlementChunk = 16,
  kSlotNoticeChunk = 17,
  kSlotAccountGroupChange = 18,
  kSlotMessageVolume = 19,
  kSlotReconcileSummary = 20,
  kSlotSettlementDownload = 21,
  kSlotLinkState = 22,
  kSlotAccountConnecting = 23,
  kSlotAccountConnected = 24,
  kSlotAccountDisconnected = 25,
  kSlotEvent200 = 26,
  kSlotAccountList = 27,
  kSlotPaneAccountAdded = 28,
  kSlotCombActions = 29,
  kSlotCombPositions = 30,
  kSlotOrders = 31,
  kSlotAutotradeRecords = 32,
  kSlotLegOrderHistory = 33,
};
inline constexpr int kListenerSlotCount = 34;

// The subscription type a filled slot counts, or 0 for slots that count none.
int32_t slotSubscriptionType(int slot) noexcept;

class TypedSub {
 public:
  using Key = uintptr_t;
  // Receives the slot's record (null for slot 6).
  using Callback = std::function<void(const void* record)>;

  explicit TypedSub(IStreamTransport* stream) noexcept : stream_(stream) {}
  TypedSub(const TypedSub&) = delete;
  TypedSub& operator=(const TypedSub&) = delete;

  // Stores the callback in the listener's slot (an empty one empties it) and, when the slot was
  // empty, counts the slot's subscription type for the listener.
  void setSlot(Key key, int slot, Callback callback);
  // The account connection callback goes into slots 23, 24 and 25; type 7 is counted when 25 was empty.
  void setAccountConnection(Key key, Callback callback);

  // Removes the listener and waits for its callbacks in flight (see above).
  void unsubscribeAll(Key key);
  // Removals whose wait passed the bound (and went on waiting).
  uint64_t overdueWaits() const noexcept { return overdueWaits_.load(); }

  // Calls every listener's slot callback with the record, in listener-map order.
  void fanOut(int slot, const void* record);

  // Counts a type the proxy keeps subscribed for its whole life (no listener owns it).
  void holdType(int32_t type);

  int32_t totalCount(int32_t type) const;
  bool hasListener(Key key) const;
  std::size_t inFlight(Key key) const;

  // The calling thread's dispatch flag: true while it runs the callbacks of a fan-out.
  static bool dispatchFlag() noexcept;
  static void setDispatchFlag(bool value) noexcept;

  // The wait after which unsubscribeAll logs that it is still waiting (2 s; tests shorten it).
  void setWaitBoundForTest(std::chrono::milliseconds bound) noexcept { waitBound_ = bound; }

 private:
  struct Record {
    std::array<Callback, kListenerSlotCount> slots;
    std::atomic<bool> alive{true};
  };

  // With mutex_ held.
  void subscribe(Key key, int32_t type);
  void dropListener(Key key);
  void callbackDone(Key key);

  IStreamTransport* stream_;
  mutable std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<Record>> listeners_;
  std::unordered_map<Key, std::map<int32_t, int32_t>> perListener_;
  std::map<int32_t, int32_t> totals_;
  std::unordered_map<Key, int32_t> inFlight_;
  std::condition_variable inFlightDone_;
  std::chrono::milliseconds waitBound_{2000};
  std::atomic<uint64_t> overdueWaits_{0};
};

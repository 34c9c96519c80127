#pragma once
// Live ticks for the front end's windows. A window subscribes a contract (and the legs of a
// combination) with an ITickMarketDataHandler; one local subscriber is kept per (handler, window,
// mode) and tick key ("<exchange kind>|<code>"), and the back end (command 200/201) and the stream
// channel (type 1 with the key) are subscribed once per key however many subscribers it has.
//
// Ticks arrive on the stream thread: written into the proxy's own tick maps and the process's
// front-end maps (what a contract's quote reads), queued (mode 0, a
// ring of 1024 per subscriber) or marked (mode 1, latest only) for every subscriber of the key, and one
// coalesced wake-up (0x700, wParam 0) goes to the UI thread, whose handler calls deliverToAll; a
// subscriber served alone (initial delivery, snapshots) gets 0x700 with its id. The proxy's window is
// the UI poster's target window.
//
// Subscribe, unsubscribe and delivery run on the UI thread; the tick push on the stream thread. The
// tick mutex is never held while a handler runs, a command is sent or a message is posted.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/records/qk_tick.h"

class TickMap;
class IStreamTransport;
namespace tillerbay {
class ZRContract;
}

class ITickMarketDataHandler {
 public:
  virtual void onTick(const QKTick& tick) = 0;
  virtual ~ITickMarketDataHandler() = default;
  // A handler that is a window gives its handle and class name; any other is delivered to on behalf
  // of the proxy's window.
  virtual uintptr_t tickWindowHandle() const { return 0; }
  virtual const char* tickWindowClass() const { return "non-CWnd"; }
};

inline constexpr int kTickRingSlots = 1024;
inline constexpr int kTickModeQueued = 0;
inline constexpr int kTickModeLatest = 1;

// "<kind>|<code>".
std::string makeTickKey(int32_t kind, const char* code);
// False for an empty key, one without "|", or one whose text before the bar starts with no decimal
// integer (leading blanks and a sign allowed); the kind is -1 and the code empty first.
bool parseTickKey(const std::string& key, int32_t& kind, std::string& code);

class TickSubscriptions {
 public:
  struct LocalSubscriber;
  // Sends one market-data command (200 subscribe, 201 unsubscribe) without waiting.
  using MdCommandSender = std::function<void(uint16_t code, int32_t kind, const char* contract)>;
  // Asks the snapshot fallback for a key that has no tick yet.
  using SnapshotRequester = std::function<void(int32_t kind, const char* code)>;
  // The snapshot cache's tick of a key, for getLatestTick.
  using SnapshotReader = std::function<bool(int32_t kind, const char* code, QKTick& out)>;

  TickSubscriptions(IStreamTransport* stream, MdCommandSender sender);
  ~TickSubscriptions();
  TickSubscriptions(const TickSubscriptions&) = delete;
  TickSubscriptions& operator=(const TickSubscriptions&) = delete;

  void setSnapshotHooks(SnapshotRequester request, SnapshotReader read);
  // True when a kind's initial delivery is skipped (the local replay of kind 4 not running).
  void setReplayInactiveCheck(std::function<bool(int32_t kind)> check) { replayInactive_ = std::move(check); }
  // UI thread: runs before each delivery to all subscribers, so that what it derives from the latest
  // ticks stands at the ticks the subscribers are given in the same delivery.
  void setBeforeDelivery(std::function<void()> before) { beforeDelivery_ = std::move(before); }
  // Schedules the synthetic-forward job of a contract whose own code a window subscribed.
  void setForwardScheduler(std::function<void(const char* code, int32_t kind)> schedule) {
    scheduleForward_ = std::move(schedule);
  }

  // 0, or -1 for a null contract or handler, or when neither the handler's window nor the proxy's
  // exists. Subscribes the contract's own code (when includeSelf) and every leg's.
  int32_t subscribeTickForWindow(tillerbay::ZRContract* contract, ITickMarketDataHandler* handler, int32_t mode,
                                 bool includeSelf);
  // One code of one kind (the step both subscribe operations share); false when nothing was subscribed.
  bool subscribeContractCode(int32_t kind, const char* code, ITickMarketDataHandler* handler, uintptr_t window,
                             int32_t mode);
  int32_t unsubscribeTicksForHandler(ITickMarketDataHandler* handler);
  void clearAllTickSubscriptions();
  // Re-sends the subscription of every key with subscribers; returns how many.
  std::size_t replayTickSubscriptions();

  bool getLatestTick(int32_t kind, const char* code, QKTick& out);
  void onTickPush(QKTick& tick);
  void deliverTickToKey(int32_t kind, const char* code, const QKTick& tick);
  // UI thread: message 0x700 with wParam id (not 0) or 0.
  void deliverToSubscriber(int64_t id);
  void deliverToAllSubscribers();

  // True while ticks pushed since the last delivery to all subscribers wait for the next one.
  bool deliveryPending() const noexcept { return wake_.load() != 0; }
  std::size_t keyCount() const;
  std::size_t subscriberCount() const;
  // The dropped counter of a handler's subscriber of a key (-1 when there is none).
  int64_t droppedFor(ITickMarketDataHandler* handler, int32_t kind, const char* code) const;
  TickMap& tickMap(int32_t kind) noexcept;

 private:
  std::shared_ptr<LocalSubscriber> createLocalSubscriber(int32_t kind, const char* code,
                                                         ITickMarketDataHandler* handler, uintptr_t window,
                                                         int32_t mode, bool& first);
  void sendMdSubscription(int32_t kind, const std::string& code, bool subscribe);
  void deliverTicks(LocalSubscriber& s);
  bool postWake(uintptr_t wParam);

  IStreamTransport* stream_;
  MdCommandSender sender_;
  SnapshotRequester requestSnapshot_;
  SnapshotReader readSnapshot_;
  std::function<bool(int32_t)> replayInactive_;
  std::function<void(const char*, int32_t)> scheduleForward_;
  std::function<void()> beforeDelivery_;
  std::unique_ptr<TickMap[]> maps_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<LocalSubscriber>>> byKey_;
  std::vector<std::string> keyOrder_;  // keys in first-subscription order, for the replay
  std::unordered_map<int64_t, std::shared_ptr<LocalSubscriber>> byId_;
  std::atomic<int64_t> nextId_{1};
  std::atomic<uint8_t> wake_{0};
  std::vector<std::shared_ptr<LocalSubscriber>> uiWalk_;  // UI thread only, reused
};

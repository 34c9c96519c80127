/*
 * Fans incoming ticks out from the stream thread to window handlers on the UI thread. A
 * subscription registers the code in the tick maps, adds a local subscriber under its key and, for
 * the first one on that key, opens the back-end and stream subscriptions. A pushed tick is stored
 * in the maps, then queued or marked per subscriber, and a posted wake-up leads the UI thread to
 * deliverTicks. The key lists, id index and key order change together under one mutex, and the
 * methods copy what they need from them before sending, posting or calling handlers.
 */
#include "transport/proxy/tick_subscriptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "broker/tick_map.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "core/trace_print.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/ui_thread_poster.h"
#include "transport/stream_transport.h"

namespace {

constexpr int32_t kKinds = 8;

// Read and write are running counters that are never wrapped; the slot is the counter modulo the
// ring size. Padding puts each counter on its own 64-byte line, so producer and consumer do not
// slow each other by writing to a shared one.
struct alignas(64) TickRing {
  std::atomic<uint64_t> write{0};
  char pad0[56];
  std::atomic<uint64_t> read{0};
  char pad1[56];
  QKTick slots[kTickRingSlots];
};
// 8 bytes of counter and 56 of padding make 64, twice, so the slots start at offset 128.
static_assert(sizeof(TickRing) == 128 + kTickRingSlots * sizeof(QKTick));

void copyText(char* field, std::size_t n, const char* text) {
  // strncpy adds no terminator when the text fills the space, hence the explicit one in the last
  // byte.
  std::strncpy(field, text ? text : "", n - 1);
  field[n - 1] = '\0';
}

}  // namespace

// Held by shared_ptr from the key list, the id index and any delivery in progress, so
// unsubscribing during a walk does not free it under the walker.
struct TickSubscriptions::LocalSubscriber {
  int64_t id = 0;
  ITickMarketDataHandler* handler = nullptr;
  uintptr_t window = 0;
  char windowClass[64] = {};
  char key[64] = {};
  std::unique_ptr<TickRing> ring;
  std::atomic<int64_t> dropped{0};
  int32_t mode = kTickModeQueued;
  // Used in latest mode only: it says that something new exists, while the tick itself is read
  // from the map at delivery.
  std::atomic<uint8_t> pending{0};
  int32_t kind = -1;
  char code[36] = {};
  std::mutex pushMutex;                 // one producer at a time into the ring
  std::atomic<bool> removed{false};     // set when unsubscribed; delivery checks it

  // Returns false without storing when the ring is full or the subscriber has none. Producers can
  // be the stream thread and the UI thread's initial delivery, hence the mutex; the consumer takes
  // no lock.
  bool push(const QKTick& tick) {
    if (!ring) return false;
    std::lock_guard<std::mutex> lock(pushMutex);
    const uint64_t w = ring->write.load(std::memory_order_relaxed);
    // With write at 1024 and read at 0 the difference 1024 exceeds 1023, so the ring is full. The
    // acquire pairs with the consumer's release of read, so a slot is reused only after its tick
    // was copied out.
    if (w - ring->read.load(std::memory_order_acquire) > kTickRingSlots - 1) return false;
    ring->slots[w % kTickRingSlots] = tick;
    // Release order publishes the slot's contents before the new counter becomes visible to the
    // consumer.
    ring->write.store(w + 1, std::memory_order_release);
    return true;
  }
};

std::string makeTickKey(int32_t kind, const char* code) { return std::to_string(kind) + "|" + (code ? code : ""); }

// Splits at the first bar, so "4|AB" gives kind 4 and code "AB", and a later bar would stay in the
// code.
bool parseTickKey(const std::string& key, int32_t& kind, std::string& code) {
  kind = -1;
  code.clear();
  const auto bar = key.find('|');
  if (key.empty() || bar == std::string::npos) return false;
  const std::string head = key.substr(0, bar);
  // strtol reports overflow through errno but does not reset it on success, so an old value must
  // be cleared first. The INT32 comparison covers platforms where long is wider than 32 bits.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(head.c_str(), &end, 10);
  if (end == head.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  kind = static_cast<int32_t>(v);
  code = key.substr(bar + 1);
  return true;
}

TickSubscriptions::TickSubscriptions(IStreamTransport* stream, MdCommandSender sender)
    : stream_(stream), sender_(std::move(sender)), maps_(new TickMap[kKinds]) {
  uiWalk_.reserve(32);
}

TickSubscriptions::~TickSubscriptions() = default;

void TickSubscriptions::setSnapshotHooks(SnapshotRequester request, SnapshotReader read) {
  requestSnapshot_ = std::move(request);
  readSnapshot_ = std::move(read);
}

// A kind outside 0 to 7 falls back to map 0, so the index is always valid.
TickMap& TickSubscriptions::tickMap(int32_t kind) noexcept { return maps_[kind >= 0 && kind < kKinds ? kind : 0]; }

bool TickSubscriptions::postWake(uintptr_t wParam) { return postUiMessage(kTickWakeMessage, wParam); }

int32_t TickSubscriptions::subscribeTickForWindow(tillerbay::ZRContract* contract, ITickMarketDataHandler* handler,
                                                  int32_t mode, bool includeSelf) {
  if (!contract || !handler) return -1;
  const uintptr_t window = handler->tickWindowHandle();
  UiThreadPoster* poster = uiThreadPoster();
  // A handler without a window of its own relies on the poster's window to receive the wake-ups,
  // so one of the two must exist.
  if (!window && !(poster && poster->windowExists())) return -1;
  int32_t kind = static_cast<int32_t>(contract->exchange_type);
  if (kind < 0 || kind >= kKinds) kind = 0;
  if (includeSelf && contract->contract[0]) {
    subscribeContractCode(kind, contract->contract, handler, window, mode);
    if (scheduleForward_) scheduleForward_(contract->contract, kind);
  }
  for (const auto& leg : contract->legList)
    if (leg && leg->contract[0]) subscribeContractCode(kind, leg->contract, handler, window, mode);
  return 0;
}

// Returns the existing subscriber when handler, window and mode all match, so repeating a
// subscription adds no second delivery. The out flag first is true only when this call created the
// key, which tells the caller to subscribe upstream.
std::shared_ptr<TickSubscriptions::LocalSubscriber> TickSubscriptions::createLocalSubscriber(
    int32_t kind, const char* code, ITickMarketDataHandler* handler, uintptr_t window, int32_t mode, bool& first) {
  first = false;
  if (!code || !*code || !handler) return nullptr;
  auto s = std::make_shared<LocalSubscriber>();
  s->id = nextId_.fetch_add(1);
  s->handler = handler;
  s->window = window;
  s->mode = mode == kTickModeLatest ? kTickModeLatest : kTickModeQueued;
  // Latest mode needs no queue, so only queued subscribers pay for the 1024 slots.
  if (s->mode == kTickModeQueued) s->ring.reset(new TickRing);
  copyText(s->windowClass, sizeof s->windowClass, window ? handler->tickWindowClass() : "non-CWnd");
  const std::string key = makeTickKey(kind, code);
  copyText(s->key, sizeof s->key, key.c_str());
  s->kind = kind;
  copyText(s->code, sizeof s->code, code);

  std::lock_guard<std::mutex> lock(mutex_);
  auto& list = byKey_[key];
  for (const auto& existing : list)
    if (existing->handler == handler && existing->window == window && existing->mode == s->mode) return existing;
  // Unsubscribing erases a key together with its last subscriber, so an empty list here means the
  // key is new and must enter keyOrder_ exactly once.
  first = list.empty();
  if (first) keyOrder_.push_back(key);
  list.push_back(s);
  byId_[s->id] = s;
  return s;
}

bool TickSubscriptions::subscribeContractCode(int32_t kind, const char* code, ITickMarketDataHandler* handler,
                                              uintptr_t window, int32_t mode) {
  if (!code || !*code || kind < 0 || kind >= kKinds) return false;
  // The process's front-end map is what a contract's own quote reads (`ZRContract::hasTick`,
  // `currentQuote`): every subscribed code is kept there too.
  register_contract(frontendTickMaps[kind], code);
  // A failed registration is only logged; the subscription itself still goes ahead.
  if (!register_contract(maps_[kind], code))
    TracePrint("%s", utf8ToAcp(("[TICKMAP] [!!] 前端 register_contract 失败(表满 65536): " + std::string(code) +
                                " —— 该合约界面将不刷新\n").c_str()));
  bool first = false;
  auto s = createLocalSubscriber(kind, code, handler, window, mode, first);
  if (!s) return false;
  if (first) sendMdSubscription(kind, code, true);
  if (replayInactive_ && replayInactive_(kind)) return true;  // no initial delivery, no snapshot request
  QKTick tick;
  // The subscriber is already listed when the map is read, and onTickPush writes the map before it
  // looks up the list. A tick landing in between is therefore seen by at least one side, though a
  // queued subscriber may get it twice.
  if (maps_[kind].read(code, tick)) {
    if (s->mode == kTickModeLatest) {
      s->pending.store(1);
      postWake(static_cast<uintptr_t>(s->id));
    } else if (s->push(tick)) {
      postWake(static_cast<uintptr_t>(s->id));
    }
  } else if (requestSnapshot_) {
    requestSnapshot_(kind, code);
  }
  return true;
}

// Tells both the command sender and the stream; either may be absent. Callers invoke it after
// releasing the mutex.
void TickSubscriptions::sendMdSubscription(int32_t kind, const std::string& code, bool subscribe) {
  if (code.empty() || kind < 0 || kind >= kKinds) return;
  if (sender_) sender_(subscribe ? 200 : 201, kind, code.c_str());
  if (!stream_) return;
  const std::string key = makeTickKey(kind, code.c_str());
  if (subscribe) stream_->subscribe(kSubTicks, key.c_str());
  else stream_->unsubscribe(kSubTicks, key.c_str());
}

// Removes the handler from every key, whatever the window or mode, and returns 0 even if it had no
// subscription. Only keys left without subscribers are unsubscribed upstream.
int32_t TickSubscriptions::unsubscribeTicksForHandler(ITickMarketDataHandler* handler) {
  if (!handler) return -1;
  std::vector<std::pair<int32_t, std::string>> last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = byKey_.begin(); it != byKey_.end();) {
      auto& list = it->second;
      for (auto s = list.begin(); s != list.end();) {
        if ((*s)->handler == handler) {
          (*s)->removed.store(true);
          byId_.erase((*s)->id);
          s = list.erase(s);
        } else {
          ++s;
        }
      }
      if (list.empty()) {
        int32_t kind;
        std::string code;
        if (parseTickKey(it->first, kind, code)) last.emplace_back(kind, code);
        std::erase(keyOrder_, it->first);
        it = byKey_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& [kind, code] : last) sendMdSubscription(kind, code, false);
  return 0;
}

void TickSubscriptions::clearAllTickSubscriptions() {
  std::vector<std::pair<int32_t, std::string>> keys;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The keys are collected before the containers are cleared, because the unsubscribe commands
    // go out after the lock is released.
    for (const auto& key : keyOrder_) {
      int32_t kind;
      std::string code;
      if (parseTickKey(key, kind, code) && kind >= 0 && kind < kKinds) keys.emplace_back(kind, code);
    }
    for (auto& [id, s] : byId_) s->removed.store(true);
    byKey_.clear();
    byId_.clear();
    keyOrder_.clear();
  }
  for (const auto& [kind, code] : keys) sendMdSubscription(kind, code, false);
}

// Leaves the local subscribers, rings and marks untouched; only the upstream subscriptions are
// sent again, in first-subscription order.
std::size_t TickSubscriptions::replayTickSubscriptions() {
  std::vector<std::pair<int32_t, std::string>> keys;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& key : keyOrder_) {
      int32_t kind;
      std::string code;
      if (parseTickKey(key, kind, code) && kind >= 0 && kind < kKinds && !code.empty()) keys.emplace_back(kind, code);
    }
  }
  for (const auto& [kind, code] : keys) sendMdSubscription(kind, code, true);
  TracePrint("%s", utf8ToAcp(("[MD-REPLAY] 重连后重放订阅集: " + std::to_string(keys.size()) + " 个合约\n").c_str()));
  return keys.size();
}

// The live map comes first and the snapshot cache is the fallback, asked only for a non-empty
// code. An exception from either counts as having no tick.
bool TickSubscriptions::getLatestTick(int32_t kind, const char* code, QKTick& out) {
  if (kind < 0 || kind >= kKinds || !code) return false;
  try {
    if (maps_[kind].read(code, out)) return true;
    return *code && readSnapshot_ && readSnapshot_(kind, code, out);
  } catch (...) {
    return false;
  }
}

void TickSubscriptions::onTickPush(QKTick& tick) {
  if (tick.instrumentId[0] == '\0') return;
  // instrumentId may fill its whole field without a terminator, so the copy has one byte more to
  // hold it.
  char code[sizeof tick.instrumentId + 1];
  std::memcpy(code, tick.instrumentId, sizeof tick.instrumentId);
  code[sizeof tick.instrumentId] = '\0';
  const int32_t kind = tick.exchangeType;
  // The maps are written before subscribers are marked, because a latest-mode subscriber is later
  // served from the map, not from this tick.
  if (kind < kKinds) {
    QKTick shared = tick;  // the process map keeps its own deltas
    frontendTickMaps[kind].publish(shared);
    maps_[kind].publish(tick);
  }
  // Reusing one vector per thread avoids an allocation on each tick; clearing it after the loop
  // drops the references but keeps the capacity.
  thread_local std::vector<std::shared_ptr<LocalSubscriber>> copies = [] {
    std::vector<std::shared_ptr<LocalSubscriber>> v;
    v.reserve(32);
    return v;
  }();
  copies.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(makeTickKey(kind, code));
    if (it == byKey_.end()) return;
    copies.assign(it->second.begin(), it->second.end());
  }
  for (const auto& s : copies) {
    // The mark absorbs bursts: five ticks before a delivery lead to one onTick with the newest.
    // Queued mode keeps each tick, and a full ring loses the new one and counts it.
    if (s->mode == kTickModeLatest) s->pending.store(1);
    else if (!s->push(tick)) s->dropped.fetch_add(1);
  }
  copies.clear();
  uint8_t expected = 0;
  // Only the change from 0 to 1 posts, so ticks arriving before the UI thread reacts share one
  // message. If posting fails the flag goes back to 0, so that a later tick tries again.
  if (wake_.compare_exchange_strong(expected, 1) && !postWake(0)) wake_.store(0);
}

// Writes no map, so the given tick reaches queued subscribers only; a latest-mode one is marked
// and rereads the stored tick. Each is woken by its own id, and a full ring gets no wake-up.
void TickSubscriptions::deliverTickToKey(int32_t kind, const char* code, const QKTick& tick) {
  std::vector<std::shared_ptr<LocalSubscriber>> copies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(makeTickKey(kind, code));
    if (it == byKey_.end()) return;
    copies = it->second;
  }
  for (const auto& s : copies) {
    if (s->mode == kTickModeLatest) s->pending.store(1);
    else if (!s->push(tick)) continue;
    postWake(static_cast<uintptr_t>(s->id));
  }
}

void TickSubscriptions::deliverToSubscriber(int64_t id) {
  std::shared_ptr<LocalSubscriber> s;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byId_.find(id);
    // The message may arrive after an unsubscribe; looking the id up instead of carrying a pointer
    // makes such a late wake-up do nothing.
    if (it == byId_.end()) return;
    s = it->second;
  }
  deliverTicks(*s);
}

void TickSubscriptions::deliverToAllSubscribers() {
  // Cleared before the walk, so a tick pushed while handlers run posts a new wake-up. Clearing it
  // afterwards could leave that tick waiting for another one.
  wake_.store(0);
  if (beforeDelivery_) beforeDelivery_();
  uiWalk_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The walk uses a copy because a handler may subscribe or unsubscribe, which takes this mutex
    // and changes the lists.
    for (const auto& [key, list] : byKey_) uiWalk_.insert(uiWalk_.end(), list.begin(), list.end());
  }
  for (const auto& s : uiWalk_) deliverTicks(*s);
  uiWalk_.clear();
}

void TickSubscriptions::deliverTicks(LocalSubscriber& s) {
  if (!s.handler || s.removed.load()) return;
  UiThreadPoster* poster = uiThreadPoster();
  if (s.window && !(poster && poster->isLiveWindow(s.window))) return;
  if (s.mode == kTickModeLatest) {
    // The visibility check precedes the exchange, so a hidden window keeps its mark and gets the
    // newest tick in a delivery after it is shown.
    if (s.window && !poster->isVisibleWindow(s.window)) return;
    if (!s.pending.exchange(0)) return;
    QKTick tick;
    if (getLatestTick(s.kind, s.code, tick)) s.handler->onTick(tick);
    return;
  }
  while (s.ring->read.load(std::memory_order_relaxed) != s.ring->write.load(std::memory_order_acquire)) {
    // A handler that unsubscribed itself or this subscriber's handler stops the walk.
    if (s.removed.load()) return;
    const uint64_t r = s.ring->read.load(std::memory_order_relaxed);
    const QKTick tick = s.ring->slots[r % kTickRingSlots];
    // The tick is copied before read advances, since the producer may then overwrite the slot.
    // Advancing before onTick means a nested delivery from inside the handler continues with the
    // next tick instead of repeating this one.
    s.ring->read.store(r + 1, std::memory_order_release);
    s.handler->onTick(tick);
  }
}

std::size_t TickSubscriptions::keyCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return byKey_.size();
}

std::size_t TickSubscriptions::subscriberCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return byId_.size();
}

// Reports the first subscriber of the key with this handler, not a sum over its windows and modes.
// Only onTickPush raises the counter.
int64_t TickSubscriptions::droppedFor(ITickMarketDataHandler* handler, int32_t kind, const char* code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byKey_.find(makeTickKey(kind, code));
  if (it == byKey_.end()) return -1;
  for (const auto& s : it->second)
    if (s->handler == handler) return s->dropped.load();
  return -1;
}

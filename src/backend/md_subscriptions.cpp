/*
 * Remembers which contracts each market-data session has subscribed to, forwards changes to the
 * dispatcher of the exchange kind, and turns ticks into stream events. The session table is
 * guarded by one mutex, which is released before anything is posted to a dispatcher. A tick is
 * first offered to the hand-off, if one is running, and is otherwise published on the calling
 * thread.
 */
#include "backend/md_subscriptions.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "shared/runtime/worker_trace.h"
#include "backend/tick_stream_hand_off.h"
#include "backend/transport_hooks.h"
#include "broker/md_dispatcher.h"
#include "shared/records/qk_tick.h"

namespace {

// FNV-1a over the 8 bytes of a session id.
struct SessionHash {
  // Bytes are taken by shifting, lowest first, so the result does not depend on the machine's byte
  // order.
  std::size_t operator()(uint64_t id) const noexcept {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 8; ++i) {
      h ^= (id >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
  }
};

// A session is listed only while it holds at least one contract; removing the last one removes its
// entry.
struct SessionTable {
  std::mutex mutex;
  std::unordered_map<uint64_t, MdSubscriptionSet, SessionHash> map;  // guarded by mutex
};

SessionTable& mdSessionSubscriptions() {
  static SessionTable t;
  return t;
}

// Wakes the dispatcher after posting, so that the command is already there when it looks. Callers
// check that kind is 0 to 7.
void postToHub(int kind, bool subscribe, const std::string& code) {
  MdDispatcher& hub = mdDispatcher(kind);
  postMdControlCommand(hub, subscribe ? MdControlCommand::subscribe(code.c_str()) : MdControlCommand::unsubscribe(code.c_str()));
  hub.wake();
}

// The wire field may lack a terminator, so at most 31 bytes are copied and closed with a NUL.
std::string contractOf(const QKCommand& c) {
  char code[32];
  std::memcpy(code, c.contract, 31);
  code[31] = '\0';
  return std::string(code, strnlen(code, 31));
}

}  // namespace

QKResponse mdSubscribeCommand(const QKCommand& command) {
  QKResponse r;
  std::memset(&r, 0, sizeof r);
  r.requestId = command.requestId;
  // These commands carry the exchange kind in the volume field.
  const int32_t kind = command.volume;
  if (kind < 0 || kind > 7) {
    setResponse(r, command.requestId, kResultInvalidArgument, "exchange_type out of range");
    return r;
  }
  // Commands without a session id share the set of session 1.
  const uint64_t session = command.sessionId != 0 ? command.sessionId : 1;
  const std::string code = contractOf(command);
  if (command.code == 200) {
    if (code.empty()) return r;
    bool inserted;
    {
      std::lock_guard<std::mutex> lk(mdSessionSubscriptions().mutex);
      inserted = mdSessionSubscriptions().map[session].insert({kind, code}).second;
    }
    // Repeating a subscription succeeds but posts nothing. Two sessions wanting the same contract
    // post two subscribes, and each later posts its own unsubscribe.
    if (inserted) postToHub(kind, true, code);
    return r;
  }
  // Any code other than 200 is handled as an unsubscribe; one for a contract the session does not
  // hold still gets a success reply.
  if (!removeSessionMdSubscription(session, kind, code) || code.empty()) return r;
  postToHub(kind, false, code);
  return r;
}

bool removeSessionMdSubscription(uint64_t sessionId, int32_t exchangeType, const std::string& contract) {
  std::lock_guard<std::mutex> lk(mdSessionSubscriptions().mutex);
  auto& map = mdSessionSubscriptions().map;
  auto it = map.find(sessionId);
  if (it == map.end()) return false;
  const bool erased = it->second.erase({exchangeType, contract}) != 0;
  if (it->second.empty()) map.erase(it);
  return erased;
}

std::size_t releaseSessionMdSubscriptions(uint64_t sessionId) {
  MdSubscriptionSet taken;
  {
    std::lock_guard<std::mutex> lk(mdSessionSubscriptions().mutex);
    auto& map = mdSessionSubscriptions().map;
    auto it = map.find(sessionId);
    if (it == map.end()) return 0;
    // Moving the set out under the lock lets the unsubscribes be posted without it, and a second
    // release of the same session finds nothing and returns 0.
    taken = std::move(it->second);
    map.erase(it);
  }
  for (const auto& [kind, code] : taken)
    if (kind >= 0 && kind <= 7 && !code.empty()) postToHub(kind, false, code.substr(0, 31));
  return taken.size();
}

void onMdSessionClosed(uint64_t sessionId) {
  const std::size_t n = releaseSessionMdSubscriptions(sessionId);
  if (n != 0)
    workerTrace("[MD-SESSION] 会话 %llu 断开, 交还 %zu 个合约订阅", static_cast<unsigned long long>(sessionId), n);
}

// Returns a copy, so the caller can walk it without the lock.
MdSubscriptionSet sessionMdSubscriptions(uint64_t sessionId) {
  std::lock_guard<std::mutex> lk(mdSessionSubscriptions().mutex);
  auto it = mdSessionSubscriptions().map.find(sessionId);
  return it == mdSessionSubscriptions().map.end() ? MdSubscriptionSet{} : it->second;
}

// Only empties the table; no unsubscribe reaches the dispatchers.
void clearMdSessionSubscriptions() {
  std::lock_guard<std::mutex> lk(mdSessionSubscriptions().mutex);
  mdSessionSubscriptions().map.clear();
}

// Clears only the event header, so payload bytes beyond payloadLength keep their earlier content.
// Kind 2 with instrument rb2505 gives the key "2|rb2505".
void buildTickEvent(int exchangeType, const QKTick& tick, StreamEvent& out) noexcept {
  std::memset(&out, 0, kStreamEventHeaderSize);
  out.header = 24;
  out.type = 1;
  out.code = 0;
  char id[33];
  std::memcpy(id, tick.instrumentId, 32);
  id[32] = '\0';
  std::snprintf(out.key, sizeof out.key, "%d|%s", exchangeType, id);
  out.recordCount = 1;
  out.payloadLength = static_cast<int32_t>(sizeof(QKTick));
  std::memcpy(out.payload, &tick, sizeof(QKTick));
}

namespace {
void sendTickEvent(int exchangeType, const QKTick& tick) {
  if (!hasStreamPublisher()) return;
  thread_local std::unique_ptr<StreamEvent> event(new StreamEvent);  // one per sending thread
  buildTickEvent(exchangeType, tick, *event);
  publishEvent(*event);
}

std::mutex handOffMutex;                           // start and stop only
std::unique_ptr<TickStreamHandOff> handOffOwner;   // guarded by handOffMutex
std::atomic<TickStreamHandOff*> handOff{nullptr};  // read on every tick
}  // namespace

void publishTickToStream(int exchangeType, const QKTick& tick) {
  if (!hasStreamPublisher()) return;
  TickStreamHandOff* h = handOff.load(std::memory_order_acquire);
  // When the hand-off does not accept the tick, it is sent from this thread instead.
  if (h && h->offer(exchangeType, tick)) return;
  sendTickEvent(exchangeType, tick);
}

void startTickStreamHandOff() {
  std::lock_guard<std::mutex> lk(handOffMutex);
  if (handOffOwner) return;
  auto h = std::make_unique<TickStreamHandOff>(&sendTickEvent);
  h->start();
  handOffOwner = std::move(h);
  // Stored only after start() has returned; the release pairs with the acquire in
  // publishTickToStream, so a thread that sees the pointer sees a started object.
  handOff.store(handOffOwner.get(), std::memory_order_release);
}

void stopTickStreamHandOff() {
  std::lock_guard<std::mutex> lk(handOffMutex);
  if (!handOffOwner) return;
  handOff.store(nullptr, std::memory_order_release);
  handOffOwner->stop();
  handOffOwner.reset();
}

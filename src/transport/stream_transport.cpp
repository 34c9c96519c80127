#include "transport/stream_transport.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/trace_print_utf8.h"
#include "transport/stream_decoder.h"
#include "transport/stream_subscriptions_applied.h"
#include "transport/wire_frames.h"
#include "transport/ws_client_channel.h"

namespace {
constexpr const char* kLogName = "WebSocketStreamTransport";
// The stream transports alive, for the waits of afterStreamSubscriptionsApplied.
std::mutex g_liveMutex;
std::map<const IStreamTransport*, WebSocketStreamTransport::Impl*> g_live;  // guarded by g_liveMutex
// The payload of a ping that asks when the subscriptions sent before it are applied: the prefix and
// the number of the last function waiting on it.
constexpr std::string_view kAppliedPingPrefix = "subscriptions-applied ";
}

struct WebSocketStreamTransport::Impl {
  // Held while the set changes and its op frame is queued, and during a resend, so that op frames
  // leave in the order the set changed.
  mutable std::mutex subMutex;
  std::map<int32_t, std::set<std::string>> subscriptions;  // guarded by subMutex
  std::mutex handlerMutex;
  Handler handler;                         // guarded by handlerMutex
  std::function<void()> reconnectHandler;  // guarded by handlerMutex
  std::atomic<bool> openedBefore{false};
  uint64_t lastWaiting = 0;                            // guarded by subMutex
  // The opening (by the channel's count) whose resend of the set has gone out; until the open
  // handler's resend, ops and pings wait for it, so an op is never sent twice and a ping never
  // overtakes the resent set.
  uint64_t resentOpen = 0;  // guarded by subMutex
  std::map<uint64_t, std::function<void()>> waiting;  // guarded by subMutex, by number
  std::unique_ptr<WsClientChannel> channel;  // last member

  // Caller holds subMutex.
  bool setSentLocked() const {
    return channel->isConnected() && channel->isOpen() && resentOpen == channel->openCount();
  }

  // Caller holds subMutex.
  void sendOpLocked(int32_t op, int32_t subType, const std::string& key) {
    if (!setSentLocked()) return;  // the set goes out with the open's resend
    const StreamOpFrame frame = makeOpFrame(op, subType, key.c_str());
    const auto failed = [op, subType, key](const std::string& error) {
      TracePrintUtf8("[WebSocketStreamTransport::sendOp] send failed op=%d sub=%d key=%s msg=%s\n", op, subType,
                     key.c_str(), error.c_str());
    };
    std::string error;
    if (!channel->send(&frame, sizeof frame, &error, failed)) failed(error);
  }

  // Caller holds subMutex. A ping that cannot go out leaves the functions to the next open's ping.
  void pingForWaitingLocked() {
    if (waiting.empty() || !setSentLocked()) return;
    std::string error;
    const std::string payload = std::string(kAppliedPingPrefix) + std::to_string(waiting.rbegin()->first);
    if (!channel->ping(payload, &error))
      TracePrintUtf8("[WebSocketStreamTransport] subscriptions-applied ping failed: %s\n", error.c_str());
  }

  void onPong(const std::string& payload) {
    if (payload.compare(0, kAppliedPingPrefix.size(), kAppliedPingPrefix) != 0) return;
    const uint64_t upTo = std::strtoull(payload.c_str() + kAppliedPingPrefix.size(), nullptr, 10);
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard<std::mutex> lock(subMutex);
      const auto end = waiting.upper_bound(upTo);
      for (auto it = waiting.begin(); it != end; ++it) ready.push_back(std::move(it->second));
      waiting.erase(waiting.begin(), end);
    }
    for (std::function<void()>& then : ready) then();
  }

  void resendAll() {
    std::lock_guard<std::mutex> lock(subMutex);
    resentOpen = channel->openCount();
    std::size_t pairs = 0;
    for (const auto& [type, keys] : subscriptions)
      for (const std::string& key : keys) {
        sendOpLocked(kStreamOpSubscribe, type, key);
        ++pairs;
      }
    TracePrintUtf8("[WebSocketStreamTransport] resendAllSubscriptions: %zu (sub_type,key) pairs\n", pairs);
    pingForWaitingLocked();
  }

  void onOpen() {
    TracePrintUtf8("[WebSocketStreamTransport] open: handshake OK, resending subscriptions\n");
    resendAll();
    if (openedBefore.exchange(true)) {
      TracePrintUtf8("[WebSocketStreamTransport] open: 这是**重连**, 触发上层全量对账\n");
      std::function<void()> h;
      {
        std::lock_guard<std::mutex> lock(handlerMutex);
        h = reconnectHandler;
      }
      if (h) h();
    }
  }

  void onMessage(const std::string& bytes) {
    try {
      if (startsWithBulkMagic(bytes.data(), bytes.size())) {
        if (BulkFrameEntry bulk = bulkFrameEntry()) bulk(bytes.data(), bytes.size());
        return;
      }
      auto event = std::make_unique<StreamEvent>();
      if (!rebuildEvent(bytes.data(), bytes.size(), *event)) {
        TracePrintUtf8("[WebSocketStreamTransport] on_message decode failed (len=%zu)\n", bytes.size());
        return;
      }
      if (StreamEventEntry entry = streamEventEntry())
        if (entry(*event)) return;
      Handler h;
      {
        std::lock_guard<std::mutex> lock(handlerMutex);
        h = handler;
      }
      if (h) h(event->type, event->key, event->payload);
    } catch (const std::exception& e) {
      TracePrintUtf8("[WebSocketStreamTransport] on_message exception (frame dropped): %s\n", e.what());
    } catch (...) {
      TracePrintUtf8("[WebSocketStreamTransport] on_message unknown exception (frame dropped)\n");
    }
  }
};

WebSocketStreamTransport::WebSocketStreamTransport() : WebSocketStreamTransport(static_cast<const TlsClientSettings*>(nullptr)) {}

WebSocketStreamTransport::WebSocketStreamTransport(const TlsClientSettings& tls) : WebSocketStreamTransport(&tls) {}

WebSocketStreamTransport::WebSocketStreamTransport(const TlsClientSettings* tls) : impl_(std::make_unique<Impl>()) {
  Impl* s = impl_.get();
  WsClientChannel::Hooks hooks;
  hooks.onOpen = [s] { s->onOpen(); };
  hooks.onMessage = [s](const std::string& bytes) { s->onMessage(bytes); };
  hooks.onPong = [s](const std::string& payload) { s->onPong(payload); };
  s->channel = tls ? std::make_unique<WsClientChannel>(kLogName, "/stream", std::move(hooks), *tls)
                   : std::make_unique<WsClientChannel>(kLogName, "/stream", std::move(hooks));
  {
    const std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live[this] = s;
  }
  TracePrintUtf8("[WebSocketStreamTransport] ctor: io_context + run_loop + sweep threads spawned\n");
}

WebSocketStreamTransport::~WebSocketStreamTransport() {
  {
    const std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(this);
  }
  disconnect();
  impl_->channel->shutdown();  // the hooks use the channel until its threads are gone
  impl_->channel.reset();
}

void WebSocketStreamTransport::subscribe(int32_t subType, const char* key) {
  const std::string k = key ? key : "";
  std::lock_guard<std::mutex> lock(impl_->subMutex);
  impl_->subscriptions[subType].insert(k);
  impl_->sendOpLocked(kStreamOpSubscribe, subType, k);
}

void WebSocketStreamTransport::unsubscribe(int32_t subType, const char* key) {
  const std::string k = key ? key : "";
  std::lock_guard<std::mutex> lock(impl_->subMutex);
  auto it = impl_->subscriptions.find(subType);
  if (it != impl_->subscriptions.end()) it->second.erase(k);
  impl_->sendOpLocked(kStreamOpUnsubscribe, subType, k);
}

void WebSocketStreamTransport::unsubscribeAll(int32_t subType) {
  std::lock_guard<std::mutex> lock(impl_->subMutex);
  impl_->subscriptions.erase(subType);
  impl_->sendOpLocked(kStreamOpUnsubscribeAll, subType, std::string());
}

void WebSocketStreamTransport::setHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->handler = std::move(handler);
}

void WebSocketStreamTransport::setReconnectHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->reconnectHandler = std::move(handler);
}

bool WebSocketStreamTransport::connect(const char* host, int32_t port) {
  impl_->channel->connect(host ? host : "", port);
  return false;
}

void WebSocketStreamTransport::disconnect() { impl_->channel->disconnect(); }
bool WebSocketStreamTransport::isConnected() const { return impl_->channel->isConnected(); }

bool WebSocketStreamTransport::authenticate(const char* token) {
  const std::string t = token ? token : "";
  impl_->channel->setToken(t);
  TracePrintUtf8("[WebSocketStreamTransport] authenticate: token of %zu characters stored\n", t.size());
  return false;
}

std::size_t WebSocketStreamTransport::subscriptionCount() const {
  std::lock_guard<std::mutex> lock(impl_->subMutex);
  std::size_t n = 0;
  for (const auto& [type, keys] : impl_->subscriptions) n += keys.size();
  return n;
}

void afterStreamSubscriptionsApplied(IStreamTransport* stream, std::function<void()> then) {
  if (!then) return;
  {
    const std::lock_guard<std::mutex> live(g_liveMutex);
    const auto it = g_live.find(stream);
    if (it != g_live.end()) {
      WebSocketStreamTransport::Impl& s = *it->second;
      const std::lock_guard<std::mutex> lock(s.subMutex);
      s.waiting.emplace(++s.lastWaiting, std::move(then));
      s.pingForWaitingLocked();
      return;
    }
  }
  then();
}

std::string WebSocketStreamTransport::refusal() const { return impl_->channel->refusal(); }

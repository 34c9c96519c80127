#include "transport/stream_transport.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/trace_print_utf8.h"
#include "transport/stream_decoder.h"
#include "transport/wire_frames.h"
#include "transport/ws_client_channel.h"

namespace {
constexpr const char* kLogName = "WebSocketStreamTransport";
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
  std::unique_ptr<WsClientChannel> channel;  // last member

  // Caller holds subMutex.
  void sendOpLocked(int32_t op, int32_t subType, const std::string& key) {
    if (!channel->isConnected() || !channel->isOpen()) return;  // the set goes out on the next open
    const StreamOpFrame frame = makeOpFrame(op, subType, key.c_str());
    std::string error;
    if (!channel->send(&frame, sizeof frame, &error))
      TracePrintUtf8("[WebSocketStreamTransport::sendOp] send failed op=%d sub=%d key=%s msg=%s\n", op, subType,
                     key.c_str(), error.c_str());
  }

  void resendAll() {
    std::lock_guard<std::mutex> lock(subMutex);
    std::size_t pairs = 0;
    for (const auto& [type, keys] : subscriptions)
      for (const std::string& key : keys) {
        sendOpLocked(kStreamOpSubscribe, type, key);
        ++pairs;
      }
    TracePrintUtf8("[WebSocketStreamTransport] resendAllSubscriptions: %zu (sub_type,key) pairs\n", pairs);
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

WebSocketStreamTransport::WebSocketStreamTransport() : impl_(std::make_unique<Impl>()) {
  Impl* s = impl_.get();
  WsClientChannel::Hooks hooks;
  hooks.onOpen = [s] { s->onOpen(); };
  hooks.onMessage = [s](const std::string& bytes) { s->onMessage(bytes); };
  s->channel = std::make_unique<WsClientChannel>(kLogName, "/stream", std::move(hooks));
  TracePrintUtf8("[WebSocketStreamTransport] ctor: io_context + run_loop + sweep threads spawned\n");
}

WebSocketStreamTransport::~WebSocketStreamTransport() {
  disconnect();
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

/*
 * Sends commands over a WebSocket client channel and matches the responses to them by request id.
 * Each command sent gets an entry in the pending map with its completion and deadline; a response,
 * the sweeper, a send failure or a disconnect removes the entry and completes it. Removal happens
 * under pendingMutex and the completion runs after it is released, so one command is completed
 * once and its callback may send again. The channel's threads drive the open, message and tick
 * hooks.
 */
#include "transport/command_transport.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/trace_print_utf8.h"
#include "transport/command_timeouts.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport/ws_client_channel.h"

namespace {
constexpr const char* kLogName = "WebSocketCommandTransport";

// Builds an answer on the client side for commands that got none from the server; the record is
// zeroed first, so fields not set here read as 0.
std::unique_ptr<QKResponse> localAnswer(int32_t requestId, int32_t result, const char* message) {
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  setResponse(*r, requestId, result, message);
  return r;
}
}  // namespace

struct WebSocketCommandTransport::Impl {
  // Whoever takes the entry out of the map under the lock owns the completion and must call it.
  struct Pending {
    Completion completion;
    std::chrono::steady_clock::time_point deadline;
  };

  std::atomic<int32_t> nextRequestId{1};
  // Read once at construction; a value above 0 replaces the deadline of every code.
  const int64_t deadlineOverrideMs = transportTimings().transportDeadlineOverrideMs;
  mutable std::mutex pendingMutex;
  std::unordered_map<int32_t, Pending> pending;  // guarded by pendingMutex
  std::mutex handlerMutex;
  std::function<void()> openHandler;  // guarded by handlerMutex
  mutable std::mutex tokenMutex;
  std::string tokenText;  // guarded by tokenMutex; token() hands out its text
  std::unique_ptr<WsClientChannel> channel;  // last member: its threads stop before the others go

  // Hands out the current id and stores its successor. After INT_MAX comes 1, which avoids signed
  // overflow and keeps 0 free as the mark of a missing id. A failed exchange reloads id, so two
  // threads cannot take the same one.
  int32_t takeRequestId() {
    int32_t id = nextRequestId.load();
    for (;;) {
      const int32_t next = id == INT_MAX ? 1 : id + 1;
      if (nextRequestId.compare_exchange_weak(id, next)) return id;
    }
  }

  void onMessage(const std::string& bytes) {
    auto r = std::make_unique<QKResponse>();
    switch (rebuildResponse(bytes.data(), bytes.size(), *r)) {
      case ResponseRebuild::TooShort:
        TracePrintUtf8("[WebSocketCommandTransport] on_message decode failed (len=%zu)\n", bytes.size());
        return;
      // Without an id no entry can be matched; the command concerned stays pending until its
      // deadline.
      case ResponseRebuild::NoRequestId:
        TracePrintUtf8("[WebSocketCommandTransport] on_message no request_id (len=%zu)\n", bytes.size());
        return;
      case ResponseRebuild::Ok: break;
    }
    Completion done;
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      auto it = pending.find(r->requestId);
      // Also the fate of a response that arrives after the sweep: its completion has already had
      // the timeout answer, so it is dropped.
      if (it == pending.end()) {
        TracePrintUtf8("[WebSocketCommandTransport] on_message unknown rid=%d (already drained or timed out?)\n",
                       r->requestId);
        return;
      }
      done = std::move(it->second.completion);
      pending.erase(it);
    }
    done(*r);
  }

  // Runs on the channel's tick, so a command expires at the first tick at or after its deadline,
  // not exactly on it.
  void sweep() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<int32_t, Completion>> expired;
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      for (auto it = pending.begin(); it != pending.end();) {
        if (it->second.deadline <= now) {
          expired.emplace_back(it->first, std::move(it->second.completion));
          // erase() returns the next entry, so the iterator advances only in the other branch.
          it = pending.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& [id, done] : expired) {
      done(*localAnswer(id, kResultTimedOut, "command timed out (no response from server)"));
      TracePrintUtf8("[WebSocketCommandTransport] timeout sweeper: rid=%d settled with Timeout\n", id);
    }
  }

  void onOpen() {
    TracePrintUtf8("[WebSocketCommandTransport] open: handshake OK (heartbeat armed)\n");
    std::function<void()> handler;
    {
      std::lock_guard<std::mutex> lock(handlerMutex);
      handler = openHandler;
    }
    if (handler) handler();
  }

  void send(const QKCommand& command, Completion completion) {
    auto copy = std::make_unique<QKCommand>(command);
    // A password change leaves no copy of its payload behind once it has been sent.
    struct WipeSecret {
      QKCommand* c;
      // Runs on every way out of send(), and before copy is freed, since wipeSecret is declared
      // after it.
      ~WipeSecret() {
        if (c->code != 122 && c->code != 123) return;
        // Volatile, so the compiler may not drop these writes to memory that is about to be freed.
        volatile unsigned char* p = c->payload;
        for (std::size_t i = 0; i < sizeof c->payload; ++i) p[i] = 0;
      }
    } wipeSecret{copy.get()};
    copy->requestId = takeRequestId();
    copy->header = kRecordHeaderWord;
    const int32_t id = copy->requestId;
    // Answers at once on the calling thread and registers nothing; commands are not queued for a
    // later connection.
    if (!channel->isConnected() || !channel->isOpen()) {
      completion(*localAnswer(id, kResultNotConnected, "WebSocket not connected"));
      return;
    }
    // For example, code 320 waits 10000 ms, code 120 waits 115000 ms and an ordinary code 6000 ms,
    // unless the override is set.
    const int64_t waitMs = deadlineOverrideMs > 0 ? deadlineOverrideMs : CommandTimeouts::forCode(copy->code).transportDeadlineMs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      // Registered before sending, because the response can arrive on a channel thread before
      // channel->send() has returned.
      pending[id] = Pending{std::move(completion), deadline};
    }
    std::string error;
    // Failure can show in two ways, as a false return here or later through the callback; both end
    // in sendFailed().
    if (channel->send(copy.get(), commandWireLength(*copy), &error, [this, id](const std::string& e) { sendFailed(id, e); }))
      return;
    sendFailed(id, error);
  }

  // The command did not go out: its completion, if still waiting, gets 1010 with the error's text.
  void sendFailed(int32_t id, const std::string& error) {
    Completion done;
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      auto it = pending.find(id);
      // The entry may already be gone through a timeout or a disconnect; done then stays empty and
      // the failure is only traced.
      if (it != pending.end()) {
        done = std::move(it->second.completion);
        pending.erase(it);
      }
    }
    if (done) done(*localAnswer(id, kResultSendFailed, error.c_str()));
    TracePrintUtf8("[WebSocketCommandTransport::sendCommand] send failed rid=%d msg=%s\n", id, error.c_str());
  }

  void failAllPending(const char* message) {
    std::unordered_map<int32_t, Pending> drained;
    {
      std::lock_guard<std::mutex> lock(pendingMutex);
      // The swap empties the map in one step; a command sent from one of the completions below
      // goes into the fresh map and is not failed with the old ones.
      drained.swap(pending);
    }
    for (auto& [id, p] : drained) p.completion(*localAnswer(id, kResultNotConnected, message));
  }
};

WebSocketCommandTransport::WebSocketCommandTransport() : WebSocketCommandTransport(static_cast<const TlsClientSettings*>(nullptr)) {}

WebSocketCommandTransport::WebSocketCommandTransport(const TlsClientSettings& tls) : WebSocketCommandTransport(&tls) {}

WebSocketCommandTransport::WebSocketCommandTransport(const TlsClientSettings* tls) : impl_(std::make_unique<Impl>()) {
  // The hooks keep a plain pointer to Impl, which holds because the destructor ends the channel's
  // threads before Impl goes.
  Impl* s = impl_.get();
  WsClientChannel::Hooks hooks;
  hooks.onOpen = [s] { s->onOpen(); };
  hooks.onMessage = [s](const std::string& bytes) { s->onMessage(bytes); };
  hooks.onTick = [s] { s->sweep(); };
  s->channel = tls ? std::make_unique<WsClientChannel>(kLogName, "/cmd", std::move(hooks), *tls)
                   : std::make_unique<WsClientChannel>(kLogName, "/cmd", std::move(hooks));
  TracePrintUtf8("[WebSocketCommandTransport] ctor: io_context + run_loop + timeout_sweep threads spawned\n");
}

WebSocketCommandTransport::~WebSocketCommandTransport() {
  // Completes waiting commands first, so no future is left without a value, then ends the threads
  // that could still call the hooks.
  disconnect();
  impl_->channel->shutdown();  // the hooks use the channel until its threads are gone
  impl_->channel.reset();
}

std::future<QKResponse> WebSocketCommandTransport::sendCommand(const QKCommand& command) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  // set_value would throw on a second call, so this relies on the single completion.
  auto promise = std::make_shared<std::promise<QKResponse>>();
  std::future<QKResponse> future = promise->get_future();
  impl_->send(command, [promise](const QKResponse& r) { promise->set_value(r); });
  return future;
}

void WebSocketCommandTransport::sendCommand(const QKCommand& command, Completion completion) {
  // An empty completion means the command is not sent at all.
  if (!completion) return;
  impl_->send(command, std::move(completion));
}

bool WebSocketCommandTransport::connect(const char* host, int32_t port) {
  impl_->channel->connect(host ? host : "", port);
  // The return value says nothing about success; isConnected() and the open handler show whether
  // the connection came up.
  return false;
}

void WebSocketCommandTransport::disconnect() {
  impl_->channel->disconnect();
  // Waiting commands are completed now as not connected and do not sit out their deadlines.
  impl_->failAllPending("transport disconnected");
}

bool WebSocketCommandTransport::isConnected() const { return impl_->channel->isConnected(); }

bool WebSocketCommandTransport::authenticate(const char* token) {
  // Null is taken as an empty token.
  const std::string t = token ? token : "";
  {
    std::lock_guard<std::mutex> lock(impl_->tokenMutex);
    impl_->tokenText = t;
  }
  impl_->channel->setToken(t);
  TracePrintUtf8("[WebSocketCommandTransport] authenticate: token of %zu characters stored\n", t.size());
  return false;
}

const char* WebSocketCommandTransport::token() const {
  std::lock_guard<std::mutex> lock(impl_->tokenMutex);
  // The pointer leads into tokenText, so it must not be used after a later authenticate() or the
  // end of this object.
  return impl_->tokenText.c_str();
}

// Takes effect from the next open; a connection that is already up does not trigger it.
void WebSocketCommandTransport::setOpenHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(impl_->handlerMutex);
  impl_->openHandler = std::move(handler);
}

std::size_t WebSocketCommandTransport::pendingCount() const {
  std::lock_guard<std::mutex> lock(impl_->pendingMutex);
  return impl_->pending.size();
}

// Lets a test start near INT_MAX to reach the wrap to 1.
void WebSocketCommandTransport::setNextRequestIdForTest(int32_t id) { impl_->nextRequestId.store(id); }

std::string WebSocketCommandTransport::refusal() const { return impl_->channel->refusal(); }

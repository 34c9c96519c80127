/*
 * Publishes binary events and bulk frames to WebSocket clients according to their subscriptions.
 * Client ops change the connection table under the mutex, and the table is then copied into an
 * immutable route list. A publisher packs the bytes and the current list into a frame and posts
 * it; the I/O thread matches and sends it, dropping frames or closing clients whose queues grow
 * too long. Funds events are also retained by key and replayed to new subscribers. Publishing does
 * nothing before a successful start or after stop.
 */
#include "transport/stream_server.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/trace_print_utf8.h"
#include "platform/os/clock.h"
#include "transport/event_catalogue.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport/ws_server_support.h"

namespace {
constexpr const char* kLogName = "WebSocketStreamServer";

// A client takes a type either whole (allKeys) or by single keys (byKey), and a match in either is
// enough. The transparent std::less<> lets matches search with a string_view without building a
// string.
struct StreamSubscriptions {
  std::set<int32_t> allKeys;
  std::map<int32_t, std::set<std::string, std::less<>>> byKey;
  bool matches(int32_t subType, std::string_view key) const {
    if (allKeys.count(subType)) return true;
    auto it = byKey.find(subType);
    return it != byKey.end() && it->second.find(key) != it->second.end();
  }
};

// What the senders change of a connection without the table's lock.
struct SendState {
  std::atomic<int64_t> overCapSinceMs{0};  // steady clock when the queue first went over the cap; 0 = under it
  std::atomic<bool> closing{false};        // closed for stalling; sends nothing more
};

using Hdl = WsHdl;

struct Connection {
  StreamSubscriptions subs;
  // Held by pointer so that the table and all route copies share one state: closing set through an
  // old copy is seen through newer ones too.
  std::shared_ptr<SendState> state = std::make_shared<SendState>();
};

// An immutable copy of the connection table that publishers read without a lock: rebuilt under the
// table's lock whenever a connection opens, closes or changes its subscriptions.
struct Route {
  Hdl hdl;
  StreamSubscriptions subs;
  std::shared_ptr<SendState> state;
};
using Routes = std::vector<Route>;

// Every republished copy of every server gets its own number, so a publisher's cached copy is never
// taken for another's.
std::atomic<uint64_t> g_routeGenerations{0};
}  // namespace

struct WebSocketStreamServer::Impl {
  Impl(ExpectedToken t, const TlsServerSettings* settings) : expected(std::move(t)), tls(settings != nullptr) {
    if (settings)
      endpoint = makeTlsServerEndpoint(*settings, &endpointError);
    else
      endpoint = makePlainServerEndpoint();
    // Read once here; the server keeps these limits for its whole life.
    const TransportTimings timings = transportTimings();
    capBytes = timings.streamQueueCapBytes;
    overCapCloseMs = timings.streamOverCapCloseMs;
  }

  std::unique_ptr<ServerEndpoint> endpoint;  // null when the TLS files did not load
  std::string endpointError;
  const ExpectedToken expected;
  const bool tls;
  std::size_t capBytes;
  int64_t overCapCloseMs;
  std::atomic<bool> started{false};
  std::atomic<int> port{-1};
  std::atomic<uint64_t> refused{0}, dropped{0}, stalled{0};
  std::atomic<std::size_t> postedFrames{0};  // frames posted to the I/O thread and not yet sent
  std::thread ioThread;

  mutable std::mutex mutex;
  std::map<Hdl, Connection, std::owner_less<Hdl>> connections;  // guarded by mutex
  std::shared_ptr<const Routes> routes = std::make_shared<const Routes>();  // guarded by mutex
  std::atomic<uint64_t> routesGeneration{g_routeGenerations.fetch_add(1) + 1};  // written under mutex
  std::map<int32_t, std::map<std::string, std::string>> retainedFrames;  // guarded by mutex
  std::size_t opsApplied = 0;                                            // guarded by mutex

  // Called with mutex held after any change of the connection table.
  void republishRoutes() {
    // Builds a new list instead of editing the old one, because publishers and posted frames may
    // still be reading that one unlocked.
    auto next = std::make_shared<Routes>();
    next->reserve(connections.size());
    for (const auto& [hdl, c] : connections) next->push_back(Route{hdl, c.subs, c.state});
    routes = std::move(next);
    routesGeneration.store(g_routeGenerations.fetch_add(1) + 1, std::memory_order_release);
  }

  // The publishing thread's copy of the routes: taken under the lock only when it was republished
  // since this thread last looked.
  std::shared_ptr<const Routes> currentRoutes() {
    struct Cache {
      // Published generations start at 1, so a thread's first look always misses the cache and
      // fetches the routes.
      uint64_t generation = 0;
      std::shared_ptr<const Routes> routes;
    };
    thread_local Cache cache;
    if (cache.generation != routesGeneration.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(mutex);
      // Routes and generation are read under the same lock that writes them, so the cached pair
      // belongs together. A thread publishing to two servers in turn refetches at each switch,
      // since their numbers differ.
      cache.routes = routes;
      cache.generation = routesGeneration.load(std::memory_order_relaxed);
    }
    return cache.routes;
  }

  void installHandlers() {
    ServerEndpoint::Handlers h;
    h.onOpen = [this](Hdl hdl) {
      std::size_t total;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // A new connection has no subscriptions and so receives no published frames until its
        // first subscribe op.
        connections.emplace(hdl, Connection{});
        republishRoutes();
        total = connections.size();
      }
      TracePrintUtf8("[WebSocketStreamServer] open: client connected (total=%zu)\n", total);
    };
    h.onClose = [this](Hdl hdl) {
      std::size_t total;
      {
        std::lock_guard<std::mutex> lock(mutex);
        connections.erase(hdl);
        republishRoutes();
        total = connections.size();
      }
      TracePrintUtf8("[WebSocketStreamServer] close: client disconnected (total=%zu)\n", total);
    };
    h.onMessage = [this](Hdl hdl, const std::string& bytes) { onOp(hdl, bytes); };
    endpoint->install(expected, kLogName, refused, std::move(h));
  }

  void onOp(Hdl hdl, const std::string& bytes) {
    StreamOpFrame op;
    if (!rebuildOpFrame(bytes.data(), bytes.size(), op)) {
      TracePrintUtf8("[WebSocketStreamServer] on_message subop decode failed (len=%zu)\n", bytes.size());
      return;
    }
    const std::string key = op.key;
    // Filled under the lock and sent after it is released, so a replay does not hold up publishers
    // or other users of the table.
    std::vector<std::string> replay;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = connections.find(hdl);
      if (it == connections.end()) {
        TracePrintUtf8("[WebSocketStreamServer] on_message unknown conn — dropped (op=%d sub=%d)\n", op.op, op.subType);
        return;
      }
      StreamSubscriptions& subs = it->second.subs;
      switch (op.op) {
        case kStreamOpSubscribe:
          if (key.empty())
            subs.allKeys.insert(op.subType);
          else
            subs.byKey[op.subType].insert(key);
          // Sends the latest frame of each matching key at once instead of leaving the client to
          // wait for the next change. With frames kept for keys "A" and "B", an empty key replays
          // both and "A" replays one. Repeating the subscribe replays them again.
          if (op.subType == kSubFunds) {
            auto retained = retainedFrames.find(kSubFunds);
            if (retained != retainedFrames.end()) {
              if (key.empty()) {
                for (const auto& [k, frame] : retained->second) replay.push_back(frame);
              } else if (auto f = retained->second.find(key); f != retained->second.end()) {
                replay.push_back(f->second);
              }
            }
          }
          break;
        case kStreamOpUnsubscribe:
          // An empty key removes just the whole-type entry, and single keys stay subscribed.
          // Likewise, removing one key has no visible effect while the whole type is still taken.
          // Unsubscribe-all clears both.
          if (key.empty()) {
            subs.allKeys.erase(op.subType);
          } else if (auto set = subs.byKey.find(op.subType); set != subs.byKey.end()) {
            set->second.erase(key);
          }
          break;
        case kStreamOpUnsubscribeAll:
          subs.allKeys.erase(op.subType);
          subs.byKey.erase(op.subType);
          break;
        default:
          TracePrintUtf8("[WebSocketStreamServer] unknown op=%d — ignored\n", op.op);
          break;
      }
      republishRoutes();
      ++opsApplied;
    }
    for (const std::string& frame : replay) {
      const websocketpp::lib::error_code ec = endpoint->send(hdl, frame.data(), frame.size());
      if (ec)
        TracePrintUtf8("[WebSocketStreamServer] retain-replay send failed sub=%d msg=%s\n", op.subType,
                       ec.message().c_str());
    }
  }

  void closeStalled(Hdl hdl, std::size_t queued) {
    stalled.fetch_add(1);
    TracePrintUtf8("[WebSocketStreamServer] stalled client closed (queued=%zu bytes)\n", queued);
    endpoint->terminate(hdl);
  }

  // Sends one frame to one connection, honouring its queue cap. On the I/O thread only: the socket
  // library counts a connection's queued bytes without a lock of its own, so its count is read, and
  // its queue grown, only where its own handlers run.
  void sendTo(const Route& route, const void* data, std::size_t length, bool droppable, int64_t now, const char* what,
              int32_t a, int32_t b, const char* key) {
    SendState& state = *route.state;
    if (state.closing.load(std::memory_order_relaxed)) return;
    std::size_t queued = 0;
    if (!endpoint->bufferedAmount(route.hdl, &queued)) return;
    // With a cap of 1,000 bytes, a queue of 1,500 loses droppable frames but still takes the
    // others, while one above 4,000 closes the client at once. A queue of exactly 1,000 is still
    // under the cap.
    if (queued > capBytes) {
      bool close = queued > 4 * capBytes;
      int64_t since = 0;
      // The exchange succeeds just for the first frame over the cap and stores its time; later
      // frames fail it and get the stored time in since. With a limit of 5,000 ms and a first time
      // of 10,000, a frame stamped 15,000 closes the client and one stamped 14,999 does not. The
      // stamp is the publishing time, and the test runs only when a frame is due for this client.
      if (state.overCapSinceMs.compare_exchange_strong(since, now)) since = now;
      if (now - since >= overCapCloseMs) close = true;
      if (close) {
        // The exchange lets one caller through, so a client is counted and terminated once; frames
        // that follow stop at the closing test above.
        if (!state.closing.exchange(true)) closeStalled(route.hdl, queued);
        return;
      }
      if (droppable) {
        dropped.fetch_add(1);
        return;
      }
    } else if (state.overCapSinceMs.load(std::memory_order_relaxed) != 0) {
      state.overCapSinceMs.store(0, std::memory_order_relaxed);
    }
    const websocketpp::lib::error_code ec = endpoint->send(route.hdl, data, length);
    if (ec)
      TracePrintUtf8("[WebSocketStreamServer::%s] send failed type_id=%d cmd=%d key=%s msg=%s\n", what, a, b, key,
                     ec.message().c_str());
  }

  // A frame published on any thread is handed to the I/O thread in one posted call for all its
  // connections. While the I/O thread is that far behind, a droppable event is dropped at once
  // instead of queued.
  static constexpr std::size_t kMaxPostedFrames = 4096;

  struct PostedFrame {
    std::shared_ptr<const Routes> routes;
    std::string bytes;
    int32_t subType = 0;
    bool bulk = false;  // a bulk frame goes to the connections that take every key of its type
    bool droppable = false;
    int64_t now = 0;
    int32_t type = 0, code = 0;
    char key[64] = {};
  };

  void post(std::unique_ptr<PostedFrame> frame) {
    // Frames that must arrive are posted however long the backlog is; the limit holds back
    // droppable ones alone.
    if (frame->droppable && postedFrames.load(std::memory_order_relaxed) >= kMaxPostedFrames) {
      dropped.fetch_add(1);
      return;
    }
    postedFrames.fetch_add(1, std::memory_order_relaxed);
    // A shared pointer keeps the lambda copyable, and it keeps the bytes and the route list alive
    // until the I/O thread has run it.
    std::shared_ptr<PostedFrame> shared(std::move(frame));
    endpoint->post([this, shared] {
      postedFrames.fetch_sub(1, std::memory_order_relaxed);
      const PostedFrame& f = *shared;
      for (const Route& route : *f.routes) {
        if (f.bulk) {
          if (route.subs.allKeys.count(f.subType))
            sendTo(route, f.bytes.data(), f.bytes.size(), false, f.now, "publishBulkFrame", f.subType, 210, "");
        } else if (route.subs.matches(f.subType, std::string_view(f.key))) {
          sendTo(route, f.bytes.data(), f.bytes.size(), f.droppable, f.now, "publishEvent", f.type, f.code, f.key);
        }
      }
    });
  }

  // The routes are read from the published copy; only a funds event takes the table's lock, to keep
  // it for later subscribers.
  void publishEvent(const StreamEvent& event) {
    if (!started.load()) return;
    const std::size_t length = eventWireLength(event);
    auto frame = std::make_unique<PostedFrame>();
    frame->subType = subscriptionTypeOf(event.type, event.code);
    std::memcpy(frame->key, event.key, sizeof frame->key);
    frame->key[63] = '\0';
    frame->bytes.assign(reinterpret_cast<const char*>(&event), length);
    // Kept before the routes are read, and even with no client connected. A client subscribing in
    // between finds the frame in the replay or is already in the routes, perhaps both; in the
    // opposite order it could miss the frame altogether.
    if (frame->subType == kSubFunds) {
      std::lock_guard<std::mutex> lock(mutex);
      retainedFrames[kSubFunds][std::string(frame->key)] = frame->bytes;
    }
    frame->routes = currentRoutes();
    if (frame->routes->empty()) return;
    frame->droppable = isDroppableEvent(event.type, event.code);
    frame->now = platform::os::steadyMs();
    frame->type = event.type;
    frame->code = event.code;
    post(std::move(frame));
  }

  void publishBulkFrame(int32_t subType, const void* bytes, std::size_t length) {
    if (!started.load() || !bytes || length == 0) return;
    auto frame = std::make_unique<PostedFrame>();
    frame->routes = currentRoutes();
    if (frame->routes->empty()) return;
    frame->bytes.assign(static_cast<const char*>(bytes), length);
    frame->subType = subType;
    frame->bulk = true;
    frame->now = platform::os::steadyMs();
    post(std::move(frame));
  }

  void stop() {
    // The exchange lets one caller do the work and stops new publishing first. A repeated call, or
    // one before start, returns at once.
    if (!started.exchange(false)) return;
    endpoint->stopListening(ioThread, kLogName);
    endpoint->stop();
    // A thread cannot join itself, so a stop made on the I/O thread skips the join.
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id()) ioThread.join();
    {
      std::lock_guard<std::mutex> lock(mutex);
      connections.clear();
      republishRoutes();
    }
    TracePrintUtf8("[WebSocketStreamServer::stop] stopped (was on port %d)\n", port.load());
  }
};

WebSocketStreamServer::WebSocketStreamServer(std::string token)
    : impl_(std::make_shared<Impl>(ExpectedToken{std::move(token), {}}, nullptr)) {}

WebSocketStreamServer::WebSocketStreamServer(const TlsServerSettings& tls)
    : impl_(std::make_shared<Impl>(ExpectedToken{{}, tls.tokenSha256}, &tls)) {}
WebSocketStreamServer::~WebSocketStreamServer() { impl_->stop(); }

int WebSocketStreamServer::start(int basePort) { return listenOn(kLoopbackAddress, basePort, 11); }

int WebSocketStreamServer::startOn(const std::string& address, int port) { return listenOn(address, port, 1); }

int WebSocketStreamServer::listenOn(const std::string& address, int basePort, int tries) {
  Impl& s = *impl_;
  // A second start changes nothing and returns the port already in use, whatever address or port
  // it asks for.
  if (s.started.load()) return s.port.load();
  if (!s.endpoint) {
    TracePrintUtf8("[WebSocketStreamServer::start] TLS refused: %s\n", s.endpointError.c_str());
    return -1;
  }
  // The handlers must be in place before the loop runs, or the first client could connect without
  // being entered in the table.
  s.installHandlers();
  const int bound = s.endpoint->listen(address, basePort, tries, kLogName);
  if (bound < 0) return -1;
  s.ioThread = std::thread([&s] { s.endpoint->runLoop(kLogName); });
  // The port is stored before started, so a thread that sees started as true also reads the bound
  // port.
  s.port.store(bound);
  s.started.store(true);
  TracePrintUtf8("[WebSocketStreamServer::start] listening on %s:%d%s\n", address.c_str(), bound,
                 s.tls ? " (TLS)" : "");
  return bound;
}

void WebSocketStreamServer::stop() { impl_->stop(); }
int WebSocketStreamServer::port() const noexcept { return impl_->port.load(); }
bool WebSocketStreamServer::started() const noexcept { return impl_->started.load(); }
void WebSocketStreamServer::publishEvent(const StreamEvent& event) { impl_->publishEvent(event); }

void WebSocketStreamServer::publishBulkFrame(int32_t subscriptionType, const void* bytes, std::size_t length) {
  impl_->publishBulkFrame(subscriptionType, bytes, length);
}

void WebSocketStreamServer::publishContractTable(int32_t exchangeKind, const char* sourceKey, const void* records,
                                                 int count) {
  std::string frame;
  // An empty table is still sent, as one frame without records that is both first and last chunk,
  // so that clients can tell it from a table that never came.
  if (count <= 0 || !records) {
    appendBulkFrame(frame, exchangeKind, sourceKey, nullptr, 0, true, true);
    publishBulkFrame(kSubContracts, frame.data(), frame.size());
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(records);
  // With a limit of 500 records per frame, 1,200 records go out as 500, 500 and 200; the first
  // frame carries the first flag and the third the last flag. Clients that subscribed to single
  // keys get none of them, because bulk frames go to whole-type subscribers.
  for (int offset = 0; offset < count; offset += kBulkFrameMaxRecords) {
    const int n = std::min(kBulkFrameMaxRecords, count - offset);
    frame.clear();
    appendBulkFrame(frame, exchangeKind, sourceKey, bytes + static_cast<std::size_t>(offset) * kBulkContractRecordSize,
                    n, offset == 0, offset + n >= count);
    publishBulkFrame(kSubContracts, frame.data(), frame.size());
  }
}

std::size_t WebSocketStreamServer::connectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->connections.size();
}

// Counts the ops handled for known connections, repeats and unsubscribes included, so it only
// grows and is not the number of live subscriptions.
std::size_t WebSocketStreamServer::subscriptionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->opsApplied;
}

// Mixes two units: a frame dropped before posting counts once, however many clients it was meant
// for, while a frame dropped at a full queue counts once for each such client.
uint64_t WebSocketStreamServer::droppedEvents() const noexcept { return impl_->dropped.load(); }
uint64_t WebSocketStreamServer::stalledClosed() const noexcept { return impl_->stalled.load(); }
uint64_t WebSocketStreamServer::refusedHandshakes() const noexcept { return impl_->refused.load(); }

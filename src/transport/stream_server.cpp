#include "transport/stream_server.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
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

struct StreamSubscriptions {
  std::set<int32_t> allKeys;
  std::map<int32_t, std::set<std::string>> byKey;
  int64_t overCapSinceMs = 0;  // steady clock when the queue first went over the cap; 0 = under it
  bool closing = false;        // closed for stalling; sends nothing more
  bool matches(int32_t subType, const std::string& key) const {
    if (allKeys.count(subType)) return true;
    auto it = byKey.find(subType);
    return it != byKey.end() && it->second.count(key) != 0;
  }
};

using Hdl = websocketpp::connection_hdl;
}  // namespace

struct WebSocketStreamServer::Impl {
  explicit Impl(std::string t) : token(std::move(t)) {
    configureWsServer(server);
    const TransportTimings timings = transportTimings();
    capBytes = timings.streamQueueCapBytes;
    overCapCloseMs = timings.streamOverCapCloseMs;
  }

  WsServer server;
  const std::string token;
  std::size_t capBytes;
  int64_t overCapCloseMs;
  std::atomic<bool> started{false};
  std::atomic<int> port{-1};
  std::atomic<uint64_t> refused{0}, dropped{0}, stalled{0};
  std::thread ioThread;

  mutable std::mutex mutex;
  std::map<Hdl, StreamSubscriptions, std::owner_less<Hdl>> connections;  // guarded by mutex
  std::map<int32_t, std::map<std::string, std::string>> retainedFrames;  // guarded by mutex
  std::size_t opsApplied = 0;                                            // guarded by mutex

  void installHandlers() {
    installHandshakeCheck(server, token, kLogName, refused);
    server.set_open_handler([this](Hdl hdl) {
      std::size_t total;
      {
        std::lock_guard<std::mutex> lock(mutex);
        connections.emplace(hdl, StreamSubscriptions{});
        total = connections.size();
      }
      TracePrintUtf8("[WebSocketStreamServer] open: client connected (total=%zu)\n", total);
    });
    server.set_close_handler([this](Hdl hdl) {
      std::size_t total;
      {
        std::lock_guard<std::mutex> lock(mutex);
        connections.erase(hdl);
        total = connections.size();
      }
      TracePrintUtf8("[WebSocketStreamServer] close: client disconnected (total=%zu)\n", total);
    });
    server.set_message_handler([this](Hdl hdl, WsServer::message_ptr msg) { onOp(hdl, msg->get_payload()); });
  }

  void onOp(Hdl hdl, const std::string& bytes) {
    StreamOpFrame op;
    if (!rebuildOpFrame(bytes.data(), bytes.size(), op)) {
      TracePrintUtf8("[WebSocketStreamServer] on_message subop decode failed (len=%zu)\n", bytes.size());
      return;
    }
    const std::string key = op.key;
    std::vector<std::string> replay;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = connections.find(hdl);
      if (it == connections.end()) {
        TracePrintUtf8("[WebSocketStreamServer] on_message unknown conn — dropped (op=%d sub=%d)\n", op.op, op.subType);
        return;
      }
      StreamSubscriptions& subs = it->second;
      switch (op.op) {
        case kStreamOpSubscribe:
          if (key.empty())
            subs.allKeys.insert(op.subType);
          else
            subs.byKey[op.subType].insert(key);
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
      ++opsApplied;
    }
    for (const std::string& frame : replay) {
      websocketpp::lib::error_code ec;
      server.send(hdl, frame.data(), frame.size(), websocketpp::frame::opcode::binary, ec);
      if (ec)
        TracePrintUtf8("[WebSocketStreamServer] retain-replay send failed sub=%d msg=%s\n", op.subType,
                       ec.message().c_str());
    }
  }

  void closeStalled(const WsServer::connection_ptr& con) {
    stalled.fetch_add(1);
    TracePrintUtf8("[WebSocketStreamServer] stalled client closed (queued=%zu bytes)\n", con->get_buffered_amount());
    websocketpp::lib::asio::post(server.get_io_service(), [con] {
      websocketpp::lib::error_code ec;
      con->terminate(ec);
    });
  }

  // Sends one frame to the listed connections, honouring each connection's queue cap.
  void sendToAll(const std::vector<Hdl>& targets, const void* data, std::size_t length, bool droppable,
                 const char* what, int32_t a, int32_t b, const char* key) {
    const int64_t now = platform::os::steadyMs();
    for (const Hdl& hdl : targets) {
      websocketpp::lib::error_code ec;
      WsServer::connection_ptr con = server.get_con_from_hdl(hdl, ec);
      if (ec || !con) continue;
      const std::size_t queued = con->get_buffered_amount();
      if (queued > capBytes) {
        bool close = queued > 4 * capBytes;
        {
          std::lock_guard<std::mutex> lock(mutex);
          auto it = connections.find(hdl);
          if (it == connections.end() || it->second.closing) continue;
          if (it->second.overCapSinceMs == 0) it->second.overCapSinceMs = now;
          if (now - it->second.overCapSinceMs >= overCapCloseMs) close = true;
          if (close) it->second.closing = true;
        }
        if (close) {
          closeStalled(con);
          continue;
        }
        if (droppable) {
          dropped.fetch_add(1);
          continue;
        }
      } else {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = connections.find(hdl);
        if (it != connections.end()) it->second.overCapSinceMs = 0;
      }
      ec = con->send(data, length, websocketpp::frame::opcode::binary);
      if (ec)
        TracePrintUtf8("[WebSocketStreamServer::%s] send failed type_id=%d cmd=%d key=%s msg=%s\n", what, a, b, key,
                       ec.message().c_str());
    }
  }

  void publishEvent(const StreamEvent& event) {
    if (!started.load()) return;
    const std::size_t length = eventWireLength(event);
    const int32_t subType = subscriptionTypeOf(event.type, event.code);
    char keyText[64];
    std::memcpy(keyText, event.key, sizeof keyText);
    keyText[63] = '\0';
    const std::string key = keyText;
    std::vector<Hdl> targets;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (subType == kSubFunds)
        retainedFrames[kSubFunds][key].assign(reinterpret_cast<const char*>(&event), length);
      for (const auto& [hdl, subs] : connections)
        if (subs.matches(subType, key)) targets.push_back(hdl);
    }
    if (targets.empty()) return;
    sendToAll(targets, &event, length, isDroppableEvent(event.type, event.code), "publishEvent", event.type,
              event.code, keyText);
  }

  void publishBulkFrame(int32_t subType, const void* bytes, std::size_t length) {
    if (!started.load() || !bytes || length == 0) return;
    std::vector<Hdl> targets;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (const auto& [hdl, subs] : connections)
        if (subs.allKeys.count(subType)) targets.push_back(hdl);
    }
    sendToAll(targets, bytes, length, false, "publishBulkFrame", subType, 210, "");
  }

  void stop() {
    if (!started.exchange(false)) return;
    websocketpp::lib::error_code ec;
    server.stop_listening(ec);
    if (ec) TracePrintUtf8("[WebSocketStreamServer::stop] stop_listening: %s\n", ec.message().c_str());
    server.stop();
    if (ioThread.joinable() && ioThread.get_id() != std::this_thread::get_id()) ioThread.join();
    {
      std::lock_guard<std::mutex> lock(mutex);
      connections.clear();
    }
    TracePrintUtf8("[WebSocketStreamServer::stop] stopped (was on port %d)\n", port.load());
  }
};

WebSocketStreamServer::WebSocketStreamServer(std::string token) : impl_(std::make_shared<Impl>(std::move(token))) {}
WebSocketStreamServer::~WebSocketStreamServer() { impl_->stop(); }

int WebSocketStreamServer::start(int basePort) {
  Impl& s = *impl_;
  if (s.started.load()) return s.port.load();
  s.installHandlers();
  const int bound = listenOnLoopback(s.server, basePort, kLogName);
  if (bound < 0) return -1;
  s.ioThread = std::thread([&s] { runWsServerLoop(s.server, kLogName); });
  s.port.store(bound);
  s.started.store(true);
  TracePrintUtf8("[WebSocketStreamServer::start] listening on %s:%d\n", "127.0.0.1", bound);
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
  if (count <= 0 || !records) {
    appendBulkFrame(frame, exchangeKind, sourceKey, nullptr, 0, true, true);
    publishBulkFrame(kSubContracts, frame.data(), frame.size());
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(records);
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

std::size_t WebSocketStreamServer::subscriptionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->opsApplied;
}

uint64_t WebSocketStreamServer::droppedEvents() const noexcept { return impl_->dropped.load(); }
uint64_t WebSocketStreamServer::stalledClosed() const noexcept { return impl_->stalled.load(); }
uint64_t WebSocketStreamServer::refusedHandshakes() const noexcept { return impl_->refused.load(); }

#pragma once
// Aids of the proxy tests: transports that record what the proxy asks of them, and a UI poster whose
// message queue the test drains as the UI thread would.

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "transport/command_transport.h"
#include "transport/stream_transport.h"
#include "contract/frontend_services.h"
#include "transport/proxy/proxy_messages.h"
#include "transport/proxy/ui_thread_poster.h"

namespace proxy_test {

class FakeCommandTransport : public ICommandTransport {
 public:
  std::future<QKResponse> sendCommand(const QKCommand& command) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back(command);
    promises.emplace_back();
    return promises.back().get_future();
  }
  void sendCommand(const QKCommand& command, Completion completion) override {
    std::lock_guard<std::mutex> lock(mutex);
    sent.push_back(command);
    completions.push_back(std::move(completion));
  }
  bool connect(const char*, int32_t) override { return false; }
  void disconnect() override {}
  bool isConnected() const override { return true; }
  bool authenticate(const char*) override { return false; }
  const char* token() const override { return ""; }

  std::vector<uint16_t> codes() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint16_t> out;
    for (const auto& c : sent) out.push_back(c.code);
    return out;
  }

  std::mutex mutex;
  std::vector<QKCommand> sent;
  std::deque<std::promise<QKResponse>> promises;
  std::vector<Completion> completions;
};

// Answers every command at once through the responder (an empty responder answers 0 with no body).
class AnsweringCommandTransport : public ICommandTransport {
 public:
  using Responder = std::function<QKResponse(const QKCommand&)>;
  std::future<QKResponse> sendCommand(const QKCommand& command) override {
    std::promise<QKResponse> p;
    p.set_value(answer(command));
    return p.get_future();
  }
  void sendCommand(const QKCommand& command, Completion completion) override { completion(answer(command)); }
  bool connect(const char*, int32_t) override { return false; }
  void disconnect() override {}
  bool isConnected() const override { return true; }
  bool authenticate(const char*) override { return false; }
  const char* token() const override { return ""; }

  QKResponse answer(const QKCommand& command) {
    Responder r;
    {
      std::lock_guard<std::mutex> lock(mutex);
      sent.push_back(command);
      r = responder;
    }
    if (r) return r(command);
    return response(0);
  }
  std::vector<uint16_t> codes() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint16_t> out;
    for (const auto& c : sent) out.push_back(c.code);
    return out;
  }
  QKCommand last() {
    std::lock_guard<std::mutex> lock(mutex);
    return sent.back();
  }
  static QKResponse response(int32_t result, const char* message = "", const void* body = nullptr, int32_t length = 0) {
    QKResponse r;
    std::memset(&r, 0, sizeof r);
    setResponse(r, 0, result, message);
    if (body && length > 0) std::memcpy(r.body, body, static_cast<std::size_t>(length));
    r.bodyLength = length;
    return r;
  }
  static QKResponse textResponse(int32_t result, const char* message, const std::string& body) {
    return response(result, message, body.data(), static_cast<int32_t>(body.size()));
  }
  // A row table: page header and `count` rows of `recordSize` bytes (row i filled with byte i + 1).
  static QKResponse rowsResponse(int32_t recordSize, int32_t count, int32_t total, int32_t offset = 0) {
    std::vector<unsigned char> body(24 + static_cast<std::size_t>(recordSize) * static_cast<std::size_t>(count));
    const int32_t header[6] = {24, recordSize, count, total, offset, 0};
    std::memcpy(body.data(), header, sizeof header);
    for (int32_t i = 0; i < count; ++i)
      std::memset(body.data() + 24 + static_cast<std::size_t>(i) * recordSize, i + 1 + offset, recordSize);
    return response(0, "", body.data(), static_cast<int32_t>(body.size()));
  }

  std::mutex mutex;
  std::vector<QKCommand> sent;
  Responder responder;
};

class FakeStreamTransport : public IStreamTransport {
 public:
  void subscribe(int32_t subType, const char* key) override { record("+", subType, key); }
  void unsubscribe(int32_t subType, const char* key) override { record("-", subType, key); }
  void unsubscribeAll(int32_t subType) override { record("-*", subType, ""); }
  void setHandler(Handler) override {}
  void setReconnectHandler(std::function<void()> handler) override { reconnect = std::move(handler); }
  bool connect(const char*, int32_t) override { return false; }
  void disconnect() override {}
  bool isConnected() const override { return true; }
  bool authenticate(const char*) override { return false; }

  void record(const char* op, int32_t type, const char* key) {
    std::lock_guard<std::mutex> lock(mutex);
    ops.push_back(std::string(op) + std::to_string(type) + (key && *key ? std::string(":") + key : ""));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(ops, {});
  }

  std::mutex mutex;
  std::vector<std::string> ops;
  std::function<void()> reconnect;
};

// The UI thread's message queue; installed while it lives.
class QueuePoster : public UiThreadPoster {
 public:
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    void* lParam;
  };
  QueuePoster() { installUiThreadPoster(this); }
  ~QueuePoster() override {
    installUiThreadPoster(nullptr);
    for (auto& m : queue)
      if (m.message == kPostedFunctionMessage) delete static_cast<std::function<void()>*>(m.lParam);
    discard({queue.begin(), queue.end()});
  }
  bool windowExists() const override { return window; }
  bool isLiveWindow(uintptr_t w) const override { return w != 0 && !dead.count(w); }
  bool isVisibleWindow(uintptr_t w) const override { return w != 0 && !hidden.count(w); }
  bool post(uint32_t message, uintptr_t wParam, void* lParam) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (failPosts) return false;
    queue.push_back({message, wParam, lParam});
    return true;
  }
  // Frees what the messages a test does not look at own, as their receiver would.
  static void discard(const std::vector<Message>& messages) {
    for (const Message& m : messages) {
      if (m.message == kUiNoticeMessageCode) delete static_cast<tillerbay::UiNotice*>(m.lParam);
      else if (m.message == kMsgAutotradeLog) delete static_cast<ProxyLogMessage*>(m.lParam);
      else if (m.message == kMsgNoOpenWindow) delete static_cast<std::array<unsigned char, 64>*>(m.lParam);
      else if (m.message == kMsgTriggerLineTriggered) delete static_cast<TriggeredNote*>(m.lParam);
      else if (m.message == kMsgStrategyNotice) std::free(m.lParam);
    }
  }
  // Runs the posted functions in order; returns the other messages.
  std::vector<Message> drain() {
    std::vector<Message> rest;
    for (;;) {
      Message m;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return rest;
        m = queue.front();
        queue.pop_front();
      }
      if (m.message == kPostedFunctionMessage) runPostedUiFunction(m.lParam);
      else rest.push_back(m);
    }
  }
  std::atomic<bool> window{true};
  std::set<uintptr_t> hidden, dead;  // set by the test's own thread only
  bool failPosts = false;
  std::mutex mutex;
  std::deque<Message> queue;
};

template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline QKCommand blankCommand(uint16_t code) {
  QKCommand c;
  std::memset(&c, 0, sizeof c);
  c.header = 24;
  c.code = code;
  return c;
}

}  // namespace proxy_test

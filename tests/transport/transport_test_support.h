#pragma once
// Aids of the transport tests: zero-filled records, a worker that answers commands on its run loop
// (or never, or late), the command pool the router needs, a base port per test process and a bounded
// wait on a condition.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/os/process.h"
#include "shared/runtime/account_worker.h"
#include "shared/runtime/fixed_object_pool.h"
#include "shared/records/wire_records.h"

namespace transport_test {

inline std::unique_ptr<QKCommand> command(uint16_t code, int32_t requestId, const char* account = "",
                                          const char* key = "") {
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->header = 24;
  c->code = code;
  c->requestId = requestId;
  std::snprintf(c->accountId, sizeof c->accountId, "%s", account);
  std::snprintf(c->idempotencyKey, sizeof c->idempotencyKey, "%s", key);
  return c;
}

inline std::unique_ptr<QKResponse> response(int32_t requestId, int32_t result, const char* message = "") {
  auto r = std::make_unique<QKResponse>();
  std::memset(r.get(), 0, sizeof(QKResponse));
  setResponse(*r, requestId, result, message);
  return r;
}

// Answers each command with result 0 and the message "done <code>"; code 999 is never answered;
// code 998 is answered only after lateMs (past the router's deadline in the tests); code 997 is
// carried out and its answer given up on (as when the response ring stays full).
class AnsweringWorker : public AccountWorker {
 public:
  explicit AnsweringWorker(uint8_t exchangeKind = 4) : AccountWorker(exchangeKind) {}
  ~AnsweringWorker() override { stopRunLoop(); }
  void onCommand(QKCommand& c, FixedObjectPool&) override {
    seen.fetch_add(1);
    if (c.code == 999) return;
    if (c.code == 997) {
      markAnswerLost(c.requestId);
      return;
    }
    if (c.code == 998) std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
    char msg[32];
    std::snprintf(msg, sizeof msg, "done %u", static_cast<unsigned>(c.code));
    pushResponse(*response(c.requestId, 0, msg));
    answered.fetch_add(1);
  }
  void go() {
    setAcceptingCommands(true);
    startRunLoop();
  }
  std::atomic<int> seen{0};
  std::atomic<int> answered{0};
  int lateMs = 1500;
};

// Creates the command pool for the test when none exists and frees it afterwards.
struct CommandPoolScope {
  CommandPoolScope() {
    if (!g_command_pool) {
      g_command_pool = new FixedObjectPool(kCommandPoolCapacity, kCommandRecordSize);
      owned = true;
    }
  }
  ~CommandPoolScope() {
    if (owned) {
      delete g_command_pool;
      g_command_pool = nullptr;
    }
  }
  bool owned = false;
};

// The first port the servers of this test process probe from. Test processes that run at once, this
// suite's and those of other runs on the machine, each get their own, so one never takes a port
// another gave up a moment ago (a restarted server wants its old port back). From 20000 to 26999:
// below the ports other transport tests fix (27000 and up) and the ephemeral range, where no
// outgoing connection takes a port.
inline int testBasePort() { return 20000 + static_cast<int>(platform::os::currentProcessId() % 580) * 12; }

// The bound is far beyond what any wait here takes on a loaded machine: only a fault reaches it.
template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace transport_test

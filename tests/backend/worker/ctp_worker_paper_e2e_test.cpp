// The account worker on the simulated CTP, end to end: the back end boots in a private root with the
// worker factory installed, the PAPERCTP account logs in through the lifecycle command and gets a
// CTPAccountWorker; order commands go router, worker, send gate, paper CTP, and the reports come back
// as broker callbacks through the global pools and the inbound ring to its run loop, which books them
// and sends order and trade events (the self-trade guard and a cancel by reference included); a stop runs clearAll to the end with every pool
// slot back and no thread left behind, and a back-end shut-down clears a second login the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_test_dirs.h"
#include "shared/records/ctp_account.h"
#include "backend/transport_hooks.h"
#include "backend/worker_command_route.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "broker/qk_trader_api.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/qk_paper_md_api.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using namespace std::chrono_literals;

template <class Pred>
bool pollFor(Pred pred, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Stands in for the event bridge: drains the worker's event ring and keeps what it saw.
class EventDrain {
 public:
  explicit EventDrain(AccountWorker* worker) : worker_(worker) {
    worker_->setEventSinkAttached(true);
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        if (const StreamEvent* ev = worker_->peekOutboundEvent()) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(summarise(*ev));
          }
          worker_->popOutboundEvent();
        } else {
          std::this_thread::sleep_for(200us);
        }
      }
    });
  }
  ~EventDrain() { detach(); }
  void detach() {
    if (!thread_.joinable()) return;
    worker_->setEventSinkAttached(false);
    stop_.store(true);
    thread_.join();
  }

  struct Seen {
    int type, code, recordCount, payloadLength;
    bool emptyKey;
    QKOrderUpdate order;
    QKTradeData trade;
  };
  template <class Pred>
  bool any(Pred pred) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(events_.begin(), events_.end(), pred);
  }
  std::vector<Seen> copy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  static Seen summarise(const StreamEvent& ev) {
    Seen s{};
    s.type = ev.type;
    s.code = ev.code;
    s.recordCount = ev.recordCount;
    s.payloadLength = ev.payloadLength;
    s.emptyKey = ev.key[0] == '\0';
    if (ev.type == 2) std::memcpy(&s.order, ev.payload, sizeof s.order);
    if (ev.type == 3) std::memcpy(&s.trade, ev.payload, sizeof s.trade);
    return s;
  }

  AccountWorker* worker_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> events_;
};

QKResponse lifecycle(uint16_t code) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = code;
  cmd->requestId = 11;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  return commandHandler(TransportSlot::AccountLifecycle)(*cmd);
}

QKResponse orderCommand(CTPAccountWorker& worker, uint16_t code, int direction, double price,
                        const char* orderRef = "") {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = static_cast<int32_t>(code) * 10 + direction;
  std::snprintf(cmd->accountId, sizeof cmd->accountId, "%s", kPaperAccountId);
  std::snprintf(cmd->contract, sizeof cmd->contract, "rb2410");
  std::snprintf(cmd->exchange, sizeof cmd->exchange, "SHFE");
  std::snprintf(cmd->orderRef, sizeof cmd->orderRef, "%s", orderRef);
  cmd->direction = direction;
  cmd->price = price;
  cmd->volume = 1;
  return routeCommandToWorker(worker, *cmd, 10);
}

// The order reference of an insert answer ("ReqOrderInsert rt=0 ref=<ref>").
std::string referenceOf(const QKResponse& r) {
  const char* p = std::strstr(r.message, "ref=");
  return p ? std::string(p + 4) : std::string();
}

CTPAccountWorker* runningWorker() {
  const int slot = accountSlotTable().findAccountSlot(kPaperAccountId);
  return slot < 0 ? nullptr : dynamic_cast<CTPAccountWorker*>(accountSlotTable().worker(slot));
}

bool poolsAllFree() {
  return g_order_pool->freeCount() == g_order_pool->capacity() &&
         g_trade_pool->freeCount() == g_trade_pool->capacity() &&
         g_command_pool->freeCount() == g_command_pool->capacity();
}

TEST(CtpWorkerPaperEndToEnd, LoggedInAccountGetsAWorkerThatRunsBrokerCallbacksAndClearsCleanly) {
  TestDir root;
  const std::filesystem::path source = KS_SOURCE_DIR;
  std::filesystem::create_directories(root.path() / "data" / "paperctp");
  std::filesystem::create_directories(root.path() / "db");
  std::filesystem::copy_file(source / "data" / "paperctp" / "ticks_20240610.csv",
                             root.path() / "data" / "paperctp" / "ticks_20240610.csv");
  std::filesystem::copy_file(source / "data" / "instrument_list_0.csv", root.path() / "data" / "instrument_list_0.csv");
  const std::string tickCsv = (root.path() / "data" / "paperctp" / "ticks_20240610.csv").string();
  root.write("conf/backend.json", R"({"node_id": "worker-e2e", "paperctp": {"enable": true, "tick_csv": ")" + tickCsv +
                                      R"(", "speed_x100": 0, "reset_on_login": true, "initial_balance": 1000000}})");
  WorkingDirectory cwd(root.path());
  resetBackendConfigForTest();
  resetMdPolicyForTest();
  setenv("KESTRUNE_DB_PASSPHRASE", "worker-e2e-passphrase", 1);
  traceFileEnabled = false;
  TraderSessionTimings fast;
  fast.pauseMs = 0;
  setTraderSessionTimings(fast);
  paperCTP::setInjectionTimings({0, 0, 1});
  paperCTP::resetPaperProcessState();
  ASSERT_TRUE(createFixedObjectPools());
  const int threadsBefore = processThreadCount();

  bootstrap((root.path() / "db" / "tamsilk.db").string());
  ASSERT_TRUE(backendBooted());

  // The program's start-up: the replay start after a kind-4 login, then the worker factory.
  AccountWorkerServices services;
  services.startPaperReplay = [](QKMdApi& link) {
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(&link);
    if (!replay) return false;
    replay->startReplay();
    return true;
  };
  installAccountWorkerServices(services);
  installCtpAccountWorkerFactory();
  ASSERT_TRUE(accountWorkerServices().startPaperReplay) << "installing the factory keeps the other services";

  EXPECT_EQ(lifecycle(120).result, 0);
  ASSERT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; })) << "the paper account came up";
  joinFinishedLoginThreadsForTest();
  CTPAccountWorker* worker = runningWorker();
  ASSERT_NE(worker, nullptr) << "the logged-in account runs a CTPAccountWorker";
  ASSERT_NE(worker->trader(), nullptr) << "the worker owns the paper trader adapter";
  EXPECT_TRUE(worker->running());
  EXPECT_TRUE(worker->acceptingCommands());
  EXPECT_NE(worker->queryThread(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(root.path() / "logs" / "account_PAPERCTP.log"))
      << "the account log is named from the account id";

  EventDrain drain(worker);
  const auto link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));

  // Through the command road (router, worker, send gate, paper CTP): a buy that crosses the last book
  // fills; one far below it rests; a sell while that buy is in flight is refused by the self-trade
  // guard; the resting buy is cancelled by its reference.
  const QKResponse filledAnswer = orderCommand(*worker, 302, 0, 3480);
  ASSERT_EQ(filledAnswer.result, 0) << filledAnswer.message;
  ASSERT_TRUE(pollFor([&] { return drain.any([](const EventDrain::Seen& s) { return s.type == 3; }); }))
      << "the trade reached the run loop and left as a trade event";
  EXPECT_TRUE(pollFor([&] { return drain.any([](const EventDrain::Seen& s) { return s.type == 4 && s.code == 320; }); }))
      << "funds events leave through the event ring";
  const QKResponse restingAnswer = orderCommand(*worker, 302, 0, 3400);
  ASSERT_EQ(restingAnswer.result, 0) << restingAnswer.message;
  const std::string restingRef = referenceOf(restingAnswer);
  ASSERT_FALSE(restingRef.empty()) << restingAnswer.message;
  char restingSysId[21] = {};
  ASSERT_TRUE(pollFor([&] {
    for (const auto& s : drain.copy())
      if (s.type == 2 && restingRef == s.order.order.OrderRef && s.order.order.OrderSysID[0] &&
          s.order.order.status == order_status::Accepted) {
        std::memcpy(restingSysId, s.order.order.OrderSysID, sizeof restingSysId);
        return true;
      }
    return false;
  }));
  const QKResponse selfTrade = orderCommand(*worker, 302, 1, 3390);
  EXPECT_EQ(selfTrade.result, kResultStrategyBusy) << "no sell while our buy is working";
  EXPECT_STREQ(selfTrade.message, "reverse inflight");
  const QKResponse cancelAnswer = orderCommand(*worker, 301, 0, 0, restingRef.c_str());
  ASSERT_EQ(cancelAnswer.result, 0) << cancelAnswer.message;
  ASSERT_TRUE(pollFor([&] {
    return drain.any([&](const EventDrain::Seen& s) {
      return s.type == 2 && std::strcmp(s.order.order.OrderSysID, restingSysId) == 0 &&
             s.order.order.status == order_status::Cancelled;
    });
  })) << "the cancel came back as an order event";
  ASSERT_TRUE(pollFor(poolsAllFree)) << "the run loop gave every pool slot back";

  for (const auto& s : drain.copy()) {
    EXPECT_TRUE(s.emptyKey);
    EXPECT_EQ(s.recordCount, 1);
    if (s.type == 2) {
      EXPECT_EQ(s.payloadLength, 704);
      EXPECT_EQ(static_cast<int>(s.order.marker), 256);  // a packed field: read by value, not bound
      EXPECT_STREQ(s.order.order.reserved0, kPaperAccountId) << "the worker stamps its account on the order";
    }
    if (s.type == 3) {
      EXPECT_EQ(s.payloadLength, 384);
      EXPECT_STREQ(s.trade.InstrumentID, "rb2410");
      EXPECT_DOUBLE_EQ(s.trade.Price, 3474);
    }
  }
  EXPECT_EQ(worker->inboundDropped(), 0u);
  EXPECT_GE(worker->gate().ordersSent, 2u);
  EXPECT_EQ(worker->droppedReports(), 0u);

  // Stop: clearAll runs to the end, the worker goes, every slot is back.
  drain.detach();
  EXPECT_EQ(lifecycle(121).result, 0);
  EXPECT_EQ(getAccountRunState(kPaperAccountId), 0);
  EXPECT_EQ(runningWorker(), nullptr);
  EXPECT_TRUE(poolsAllFree());

  // A second login is cleared by the back end's shut-down.
  EXPECT_EQ(lifecycle(120).result, 0);
  ASSERT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; }));
  joinFinishedLoginThreadsForTest();
  ASSERT_NE(runningWorker(), nullptr);
  backendShutdown();
  EXPECT_FALSE(backendBooted());
  EXPECT_EQ(runningWorker(), nullptr);
  EXPECT_TRUE(poolsAllFree());
  const int threadsAfter = processThreadCount();
  if (threadsBefore > 0) {
    EXPECT_LE(threadsAfter, threadsBefore) << "a thread outlived the shut-down";
  }

  installAccountWorkerServices({});
  resetAccountLifecycleForTest();
  resetMdPolicyForTest();
  resetBackendConfigForTest();
}

}  // namespace

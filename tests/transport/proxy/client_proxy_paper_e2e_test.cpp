// The client proxy in front of the real back end on the simulated CTP, in one process: the transport
// factory's two client transports go into a QKClientProxy; its typed listeners receive the account's
// connection events, orders, trades and funds; commands are awaited on a worker thread and called back
// on the UI thread; with the back end gone a callback command completes with an error.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_boot_support.h"
#include "backend/backend_config.h"
#include "backend/backend_test_dirs.h"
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
#include "loopback_proxy.h"
#include "proxy_test_support.h"
#include "transport/paper_loopback_boot.h"
#include "shared/records/qk_trade_records.h"
#include "transport/event_catalogue.h"
#include "transport/proxy/client_proxy.h"
#include "transport/stream_decoder.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"
#include "transport/transport_timings.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using namespace std::chrono_literals;
using proxy_test::waitUntil;

QKCommand accountCommand(uint16_t code) {
  QKCommand c = proxy_test::blankCommand(code);
  std::snprintf(c.accountId, sizeof c.accountId, "%s", kPaperAccountId);
  return c;
}

// What the pane-like listener saw, on the stream thread.
struct Seen {
  std::mutex mutex;
  std::vector<int32_t> connection;
  std::vector<std::string> orders;
  std::vector<double> tradePrices;
  int funds = 0;
  template <class F>
  auto read(F f) {
    std::lock_guard<std::mutex> lock(mutex);
    return f();
  }
};

TEST(ClientProxyPaperEndToEnd, TypedListenersReceiveThePaperAccountsPushesAndCommandsComplete) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());

  proxy_test::QueuePoster ui;
  auto proxy = proxy_test::installLoopbackProxy(29443, 29444);
  ASSERT_TRUE(proxy) << "the loopback clients connected";

  Seen seen;
  int pane = 0;
  const auto key = reinterpret_cast<TypedSub::Key>(&pane);
  proxy->setAccountConnectionListener(key, [&](int32_t code, const unsigned char*) {
    seen.read([&] { seen.connection.push_back(code); return 0; });
  });
  proxy->setOrderListener(key, [&](const QKOrderUpdate& o) {
    seen.read([&] { seen.orders.emplace_back(o.order.reserved0); return 0; });
  });
  proxy->setTradeListener(key, [&](const QKTradeData& t) {
    seen.read([&] { seen.tradePrices.push_back(t.Price); return 0; });
  });
  proxy->setBalanceListener(key, [&](const QKBalanceUpdate&) { seen.read([&] { return ++seen.funds; }); });
  // Operations applied: types 7, 8, 4, 9 of the proxy and 2, 3, 6 of the listener.
  ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 7; }));

  // The blocking wait is for threads other than the UI thread.
  QKResponse started;
  std::thread sender([&] {
    QKCommand start = accountCommand(120);
    auto future = proxy->submit(start);
    started = QKClientProxy::await_response_for_code(future, 120);
  });
  sender.join();
  EXPECT_EQ(started.result, 0) << started.message;
  ASSERT_TRUE(waitUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 20s));
  joinFinishedLoginThreadsForTest();
  ASSERT_TRUE(waitUntil([&] {
    return seen.read([&] { return std::count(seen.connection.begin(), seen.connection.end(), 101) > 0; });
  })) << "the connected event reached the listener";
  CTPAccountWorker* worker = transport_test::runningPaperWorker();
  ASSERT_NE(worker, nullptr);

  // A callback command from the UI thread: completes on the UI thread with the worker's answer.
  QKCommand pools = accountCommand(901);
  std::string answer;
  auto progress = proxy->sendWithCallback(pools, [&](const QKResponse& r) { answer = r.message; });
  ASSERT_TRUE(waitUntil([&] { return progress->state.load() != CommandProgress::kSending; }));
  EXPECT_EQ(progress->state.load(), CommandProgress::kAnswered);
  // The answer is marked before its callback is posted: the UI queue is run until the callback came.
  EXPECT_TRUE(waitUntil([&] {
    proxy_test::QueuePoster::discard(ui.drain());
    return !answer.empty();
  }));
  EXPECT_EQ(answer, "ok");

  const auto link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  ASSERT_NE(replay, nullptr);
  ASSERT_TRUE(waitUntil([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }, 20s));
  ASSERT_EQ(worker->trader()->InsertOrder(transport_test::limitBuy(3480)), 0);
  ASSERT_TRUE(waitUntil([&] { return seen.read([&] { return !seen.tradePrices.empty(); }); }, 10s))
      << "the fill reached the trade listener";
  seen.read([&] {
    EXPECT_FALSE(seen.orders.empty());
    EXPECT_EQ(seen.orders.back(), kPaperAccountId);
    EXPECT_DOUBLE_EQ(seen.tradePrices.front(), 3474);
    return 0;
  });

  // The pane goes: its types are released on the stream channel.
  proxy->listeners().unsubscribeAll(key);
  ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 10; }))
      << "three unsubscriptions applied";

  QKCommand stop = accountCommand(121);
  auto stopping = proxy->submit(stop);
  std::thread stopper([&] { EXPECT_EQ(QKClientProxy::await_response_for_code(stopping, 121).result, 0); });
  stopper.join();

  // With the back end gone, a callback command completes with an error instead of hanging.
  backendShutdown();
  TransportFactory::shutdownLoopback();
  QKCommand late = accountCommand(901);
  int32_t lateResult = 0;
  auto lateProgress = proxy->sendWithCallback(late, [&](const QKResponse& r) { lateResult = r.result; });
  ASSERT_TRUE(waitUntil([&] { return lateProgress->state.load() != CommandProgress::kSending; }, 15s));
  EXPECT_EQ(lateProgress->state.load(), CommandProgress::kFailed);
  proxy_test::QueuePoster::discard(ui.drain());
  EXPECT_NE(lateResult, 0);

  proxy_test::uninstallLoopbackProxy();
  proxy.reset();
}

}  // namespace

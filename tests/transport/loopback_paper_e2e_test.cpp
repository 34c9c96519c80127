// The loopback channels in front of the real back end on the simulated CTP, in one process: the
// transport factory brings up both servers and writes the endpoint file; a separate local client finds
// the ports and the token there, subscribes, starts the PAPERCTP account through the command channel,
// sends it commands (answered by its CTPAccountWorker through the router and the worker's rings) and
// receives the account, order and trade events the worker and the back end publish; clients
// without the token, with a wrong one or with an Origin header are refused; then the account stops,
// the back end shuts down and the loopback goes with its endpoint file.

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
#include "backend/backend_boot_support.h"
#include "backend/backend_config.h"
#include "backend/backend_test_dirs.h"
#include "backend/transport_hooks.h"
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
#include "paper_client_view.h"
#include "paper_loopback_boot.h"
#include "raw_ws_peer.h"
#include "transport/endpoint_file.h"
#include "transport/event_catalogue.h"
#include "transport/stream_decoder.h"
#include "transport/stream_server.h"
#include "transport/command_server.h"
#include "transport/transport_factory.h"
#include "transport/transport_timings.h"
#include "transport_test_support.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using namespace std::chrono_literals;
using transport_test::waitUntil;

std::unique_ptr<QKCommand> accountCommand(uint16_t code, const char* key = "") {
  return transport_test::command(code, 0, kPaperAccountId, key);
}

TEST(LoopbackPaperEndToEnd, ALocalClientDrivesThePaperAccountThroughTheEndpointFile) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());

  // The program's own front end would use these; the test is another local client.
  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = 28443;
  options.streamPort = 28444;
  TransportClients own = TransportFactory::create(options);
  ASSERT_TRUE(own);

  EndpointInfo endpoint;
  std::string error;
  ASSERT_TRUE(EndpointDiscovery::read(endpoint, "", &error)) << error;
  EXPECT_EQ(endpoint.commandPort, TransportFactory::commandServer()->port());

  // Refused: no token, a wrong one, a browser page; on both channels.
  for (int port : {endpoint.commandPort, endpoint.streamPort}) {
    const std::string path = port == endpoint.commandPort ? "/cmd" : "/stream";
    transport_test::RawWsPeer none, wrong, browser;
    EXPECT_FALSE(none.open(port, path, {}));
    EXPECT_FALSE(wrong.open(port, path, {{"Authorization", "Bearer " + endpoint.token + "x"}}));
    EXPECT_FALSE(browser.open(port, path,
                              {{"Authorization", "Bearer " + endpoint.token}, {"Origin", "http://localhost:8080"}}));
  }

  transport_test::PaperClientView view;
  installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
  installStreamDecodeTarget(&view);
  {
    WebSocketCommandTransport commands;
    WebSocketStreamTransport stream;
    commands.authenticate(endpoint.token.c_str());
    stream.authenticate(endpoint.token.c_str());
    for (int sub : {kSubOrders, kSubTrades, kSubFunds, kSubAccounts}) stream.subscribe(sub, "");
    commands.connect("127.0.0.1", endpoint.commandPort);
    stream.connect("127.0.0.1", endpoint.streamPort);
    ASSERT_TRUE(waitUntil([&] { return commands.isConnected() && stream.isConnected(); }));
    ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 4; }));

    // Start the account through the channel; its connection events come back on the stream.
    const QKResponse started = commands.sendCommand(*accountCommand(120)).get();
    EXPECT_EQ(started.result, 0) << started.message;
    ASSERT_TRUE(waitUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 20s));
    joinFinishedLoginThreadsForTest();
    ASSERT_TRUE(waitUntil([&] {
      return view.read([&] {
        return std::count(view.accountCodes.begin(), view.accountCodes.end(), 101) > 0;
      });
    })) << "the connected event reached the client";
    CTPAccountWorker* worker = transport_test::runningPaperWorker();
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->eventSinkAttached()) << "the worker's ring is drained by the bridge";

    // Commands routed to the worker: its own answers come back through its response ring.
    const QKResponse pools = commands.sendCommand(*accountCommand(901)).get();
    EXPECT_EQ(pools.result, 0);
    EXPECT_STREQ(pools.message, "ok");
    // A limit buy that crosses the replayed day's last book goes router → worker → send gate → paper
    // CTP; its fill comes back on the stream as order, trade and funds events. A repeat with its key is
    // answered from the idempotency table without reaching the worker again.
    const auto link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }, 20s));
    std::unique_ptr<QKCommand> buy = accountCommand(302, "E2E-KEY-1");
    std::snprintf(buy->contract, sizeof buy->contract, "rb2410");
    std::snprintf(buy->exchange, sizeof buy->exchange, "SHFE");
    buy->direction = 0;
    buy->price = 3480;
    buy->volume = 1;
    const QKResponse insert = commands.sendCommand(*buy).get();
    ASSERT_EQ(insert.result, 0) << insert.message;
    const QKResponse replayed = commands.sendCommand(*buy).get();
    EXPECT_EQ(replayed.result, insert.result);
    EXPECT_STREQ(replayed.message, insert.message);
    EXPECT_NE(replayed.requestId, insert.requestId);

    ASSERT_TRUE(waitUntil([&] { return view.read([&] { return !view.trades.empty(); }); }, 10s))
        << "the fill reached the client as a trade event";
    EXPECT_TRUE(waitUntil([&] { return view.read([&] { return view.funds > 0; }); }, 10s))
        << "the funds after the fill reached the client";
    view.read([&] {
      EXPECT_EQ(view.trades.size(), 1u) << "the keyed repeat placed no second order";
      EXPECT_FALSE(view.orders.empty());
      EXPECT_STREQ(view.trades.front().InstrumentID, "rb2410");
      EXPECT_DOUBLE_EQ(view.trades.front().Price, 3474);
      EXPECT_STREQ(view.orders.back().order.reserved0, kPaperAccountId);
      return 0;
    });

    const QKResponse stopped = commands.sendCommand(*accountCommand(121)).get();
    EXPECT_EQ(stopped.result, 0) << stopped.message;
    EXPECT_EQ(transport_test::runningPaperWorker(), nullptr);
  }
  installStreamDecodeTarget(nullptr);
  installStreamDecoders(nullptr, nullptr);

  own = TransportClients{};
  backendShutdown();
  TransportFactory::shutdownLoopback();
  EXPECT_FALSE(std::filesystem::exists(endpointFilePath()));
}

}  // namespace

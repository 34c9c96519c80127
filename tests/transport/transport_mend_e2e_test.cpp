// Two local clients at once against one real back end on the simulated CTP: both command channels
// drive the PAPERCTP account with request ids of their own numbering (which coincide), a keyed order
// resent by the second client after the first one has gone is answered from the idempotency table
// and placed once, and the account's stop by one client reaches both stream clients as the account's
// removal (event 110 of kind 2).

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "broker/md_links.h"
#include "paperctp/qk_paper_md_api.h"
#include "paper_loopback_boot.h"
#include "raw_ws_peer.h"
#include "transport/command_transport.h"
#include "transport/endpoint_file.h"
#include "transport/event_catalogue.h"
#include "transport/stream_server.h"
#include "transport/transport_factory.h"
#include "transport/wire_frames.h"
#include "transport_test_support.h"

namespace {

using namespace std::chrono_literals;
using transport_test::waitUntil;

// A stream client subscribed to the given types; counts what it received.
struct StreamClient {
  transport_test::RawWsPeer peer;
  bool open(const EndpointInfo& endpoint, std::initializer_list<int32_t> types) {
    if (!peer.open(endpoint.streamPort, "/stream", {{"Authorization", "Bearer " + endpoint.token}})) return false;
    for (int32_t type : types) {
      const StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, type, "");
      if (!peer.send(std::string(reinterpret_cast<const char*>(&op), sizeof op))) return false;
    }
    return true;
  }
  std::vector<StreamEvent> events() {
    std::vector<StreamEvent> out;
    for (const std::string& m : peer.waitMessages(0, 0)) {
      auto e = std::make_unique<StreamEvent>();
      if (rebuildEvent(m.data(), m.size(), *e)) out.push_back(*e);
    }
    return out;
  }
  int count(int32_t type, int32_t code = -1) {
    int n = 0;
    for (const StreamEvent& e : events()) n += e.type == type && (code < 0 || e.code == code);
    return n;
  }
  bool sawRemoval(const char* account) {
    for (const StreamEvent& e : events()) {
      if (e.type != 4 || e.code != 110 || e.payloadLength != sizeof(AccountStateEventRecord)) continue;
      AccountStateEventRecord r;
      std::memcpy(&r, e.payload, sizeof r);
      if (r.state == 2 && std::strcmp(r.accountId, account) == 0) return true;
    }
    return false;
  }
};

std::unique_ptr<QKCommand> paperCommand(uint16_t code, const char* key = "") {
  return transport_test::command(code, 0, kPaperAccountId, key);
}

TEST(TransportMendEndToEnd, TwoClientsShareOneBackEndAKeyOutlivesItsConnectionAndTheStopReachesBoth) {
  transport_test::PaperLoopbackBoot paper;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = transport_test::testBasePort();
  options.streamPort = transport_test::testBasePort() + 6;
  TransportClients own = TransportFactory::create(options);
  ASSERT_TRUE(own);
  EndpointInfo endpoint;
  std::string error;
  ASSERT_TRUE(EndpointDiscovery::read(endpoint, "", &error)) << error;

  StreamClient streamA, streamB;
  ASSERT_TRUE(streamA.open(endpoint, {kSubAccounts, kSubTrades, kSubFunds}));
  ASSERT_TRUE(streamB.open(endpoint, {kSubAccounts}));
  ASSERT_TRUE(waitUntil([] { return TransportFactory::streamServer()->subscriptionCount() >= 4; }));
  {
    auto clientA = std::make_unique<WebSocketCommandTransport>();
    WebSocketCommandTransport clientB;
    clientA->authenticate(endpoint.token.c_str());
    clientB.authenticate(endpoint.token.c_str());
    clientA->connect("127.0.0.1", endpoint.commandPort);
    clientB.connect("127.0.0.1", endpoint.commandPort);
    ASSERT_TRUE(waitUntil([&] { return clientA->isConnected() && clientB.isConnected(); }));

    const QKResponse started = clientA->sendCommand(*paperCommand(120)).get();
    ASSERT_EQ(started.result, 0) << started.message;
    ASSERT_TRUE(waitUntil([] { return getAccountRunState(kPaperAccountId) == 2; }, 20s));
    joinFinishedLoginThreadsForTest();
    const auto link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }, 20s));

    // Both clients at once, their request ids numbered alike: each gets its own worker's answer.
    for (int round = 0; round < 20; ++round) {
      auto a = clientA->sendCommand(*paperCommand(901));
      auto b = clientB.sendCommand(*paperCommand(901));
      const QKResponse ra = a.get(), rb = b.get();
      EXPECT_EQ(ra.result, 0) << ra.message;
      EXPECT_EQ(rb.result, 0) << rb.message;
    }

    // A keyed buy from A, which then goes; B sends it again with the key: placed once.
    std::unique_ptr<QKCommand> buy = paperCommand(302, "MEND-E2E-KEY");
    std::snprintf(buy->contract, sizeof buy->contract, "rb2410");
    std::snprintf(buy->exchange, sizeof buy->exchange, "SHFE");
    buy->price = 3480;
    buy->volume = 1;
    const QKResponse placed = clientA->sendCommand(*buy).get();
    ASSERT_EQ(placed.result, 0) << placed.message;
    clientA.reset();
    const QKResponse resent = clientB.sendCommand(*buy).get();
    EXPECT_EQ(resent.result, placed.result);
    EXPECT_STREQ(resent.message, placed.message);
    ASSERT_TRUE(waitUntil([&] { return streamA.count(3) >= 1 && streamA.count(4, 320) >= 1; }, 10s))
        << "the fill and the funds after it reached the stream client";
    EXPECT_EQ(streamA.count(3), 1) << "the resent order was not placed again";

    // B stops the account: both stream clients hear of its removal.
    const QKResponse stopped = clientB.sendCommand(*paperCommand(121)).get();
    EXPECT_EQ(stopped.result, 0) << stopped.message;
    EXPECT_TRUE(waitUntil([&] { return streamA.sawRemoval(kPaperAccountId) && streamB.sawRemoval(kPaperAccountId); }));
  }
  own = TransportClients{};
  backendShutdown();
  TransportFactory::shutdownLoopback();
  EXPECT_FALSE(std::filesystem::exists(endpointFilePath()));
}

}  // namespace

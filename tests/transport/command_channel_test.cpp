// The command channel over real loopback sockets: the command server with its token and Origin check,
// sessions and idle close, and the command transport with request ids, local answers, time-outs,
// reconnection and pings. Intervals are shortened through the transport timings.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "backend/transport_hooks.h"
#include "bad_command_frames.h"
#include "raw_ws_peer.h"
#include "transport/command_server.h"
#include "transport/command_timeouts.h"
#include "transport/command_transport.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;
using namespace std::chrono_literals;

constexpr const char* kToken = "test-token-0123456789";


class CommandChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TransportTimings t;
    t.housekeepingTickMs = 20;
    t.backoffBaseMs = 40;
    t.backoffCapMs = 200;
    t.pingIntervalMs = 100;
    t.pongTimeoutMs = 2000;
    t.idleCloseMs = 400;
    t.idleWatchdogWakeMs = 50;
    t.transportDeadlineOverrideMs = 300;
    setTransportTimings(t);
    resetTransportSlots();
  }
  void TearDown() override {
    setTransportTimings(TransportTimings{});
    resetTransportSlots();
  }

  // A server whose handler echoes the code and session into the message; code 999 is never answered,
  // code 997 is answered with request id 0 and a two-character text body.
  std::unique_ptr<WebSocketCommandServer> makeServer() {
    auto server = std::make_unique<WebSocketCommandServer>(kToken);
    server->setAsyncHandler([this](const QKCommand& c, WebSocketCommandServer::Reply reply) {
      {
        std::lock_guard<std::mutex> lock(seenMutex);
        seenSessions.push_back(c.sessionId);
        seenPayloadLengths.push_back(c.payloadLength);
      }
      if (c.code == 999) {
        std::lock_guard<std::mutex> lock(seenMutex);
        parked.push_back(reply);
        return;
      }
      char msg[64];
      std::snprintf(msg, sizeof msg, "code %u", static_cast<unsigned>(c.code));
      auto r = response(c.code == 997 ? 0 : c.requestId, 0, msg);
      if (c.code == 997) std::strcpy(reinterpret_cast<char*>(r->body), "ok");
      reply(*r);
    });
    return server;
  }

  std::mutex seenMutex;
  std::vector<uint64_t> seenSessions;
  std::vector<int32_t> seenPayloadLengths;
  std::vector<WebSocketCommandServer::Reply> parked;
};

TEST_F(CommandChannelTest, RoundTripWithRequestIdsSessionsAndLocalAnswers) {
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  WebSocketCommandTransport transport;
  // Before any connection: answered locally with 2003, and the id is used up.
  QKResponse early = transport.sendCommand(*command(302, 0)).get();
  EXPECT_EQ(early.result, kResultNotConnected);
  EXPECT_STREQ(early.message, "WebSocket not connected");
  EXPECT_EQ(early.requestId, 1);
  // An empty completion sends nothing and uses no id.
  transport.sendCommand(*command(302, 0), ICommandTransport::Completion{});

  std::atomic<int> opens{0};
  transport.setOpenHandler([&] { ++opens; });
  transport.authenticate(kToken);
  EXPECT_FALSE(transport.connect("127.0.0.1", port));
  // The link is up before its open handler has run on the I/O thread: wait for both.
  // A handshake slower than the transport's retry on a loaded machine can open a second time.
  ASSERT_TRUE(waitUntil([&] { return transport.isConnected() && opens.load() >= 1; }));
  EXPECT_GE(opens.load(), 1);

  const QKResponse first = transport.sendCommand(*command(302, 0)).get();
  EXPECT_EQ(first.requestId, 2);
  EXPECT_EQ(first.result, 0);
  EXPECT_STREQ(first.message, "code 302");
  const QKResponse zeroId = transport.sendCommand(*command(997, 0)).get();
  EXPECT_EQ(zeroId.requestId, 3);  // the server fills the id the handler left 0
  EXPECT_STREQ(reinterpret_cast<const char*>(zeroId.body), "ok");
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    ASSERT_EQ(seenSessions.size(), 2u);
    EXPECT_EQ(seenSessions[0], seenSessions[1]);
    EXPECT_GE(seenSessions[0], 100u);
  }

  // Request ids wrap back to 1.
  transport.setNextRequestIdForTest(2147483647);
  EXPECT_EQ(transport.sendCommand(*command(302, 0)).get().requestId, 2147483647);
  EXPECT_EQ(transport.sendCommand(*command(302, 0)).get().requestId, 1);
}

TEST_F(CommandChannelTest, ShortMessagesAreDroppedAndLongOnesCut) {
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  RawWsPeer peer;
  ASSERT_TRUE(peer.open(port, "/cmd", {{"Authorization", std::string("Bearer ") + kToken}}));
  expectShortFramesDroppedAndLongOnesCut(peer, [this] {
    std::lock_guard<std::mutex> lock(seenMutex);
    return seenPayloadLengths;
  });
}

TEST_F(CommandChannelTest, HandshakeWithoutTheTokenOrWithAnOriginIsRefused) {
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  struct Case {
    const char* what;
    RawWsPeer::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", {}, 401},
      {"wrong token", {{"Authorization", "Bearer not-the-token"}}, 401},
      {"other scheme", {{"Authorization", std::string("Basic ") + kToken}}, 401},
      {"browser page", {{"Authorization", std::string("Bearer ") + kToken}, {"Origin", "http://evil.example"}}, 403},
  };
  for (const Case& c : cases) {
    RawWsPeer peer;
    EXPECT_FALSE(peer.open(port, "/cmd", c.headers)) << c.what;
    EXPECT_EQ(peer.refusedStatus(), c.status) << c.what;
  }
  EXPECT_EQ(server->refusedHandshakes(), cases.size());
  EXPECT_EQ(server->sessionCount(), 0u);

  // The command transport with a wrong token never gets connected: it reads the refusal and waits
  // for another token rather than asking again with the same one.
  WebSocketCommandTransport transport;
  transport.authenticate("wrong");
  transport.connect("127.0.0.1", port);
  EXPECT_TRUE(waitUntil([&] { return transport.refusal() == "token refused by the back end"; })) << transport.refusal();
  EXPECT_FALSE(transport.isConnected());
  // A client with the right token meanwhile connects and works for three of the refused one's
  // longest back-offs.
  WebSocketCommandTransport other;
  other.authenticate(kToken);
  other.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return other.isConnected(); }));
  const auto until = std::chrono::steady_clock::now() + 600ms;  // three capped back-offs
  while (std::chrono::steady_clock::now() < until) ASSERT_EQ(other.sendCommand(*command(302, 0)).get().result, 0);
  EXPECT_EQ(server->refusedHandshakes(), cases.size() + 1) << "no second attempt with the refused token";
  // The right token: the transport tries again at once and gets in.
  transport.authenticate(kToken);
  EXPECT_TRUE(waitUntil([&] { return transport.isConnected(); }));
  EXPECT_TRUE(transport.refusal().empty());
  EXPECT_EQ(server->refusedHandshakes(), cases.size() + 1);

  // A transport that sends no token at all is told so, not that its token was refused.
  WebSocketCommandTransport tokenless;
  tokenless.connect("127.0.0.1", port);
  EXPECT_TRUE(waitUntil([&] { return tokenless.refusal() == "no token: the back end asks for one"; }))
      << tokenless.refusal();
  EXPECT_FALSE(tokenless.isConnected());
}

TEST_F(CommandChannelTest, ConnectionsBeyondTheListenersCapWaitTheirTurn) {
  TransportTimings t = transportTimings();
  t.maxConnectionsPerListener = 4;
  setTransportTimings(t);
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  IdlePeers idle(port, 6);  // connected, never a byte of a handshake
  ASSERT_EQ(idle.connected(), 6);
  ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 4; })) << server->connectionCount();
  // The front end gets in once the idle ones' handshakes have timed out, never beside more than the cap.
  WebSocketCommandTransport transport;
  transport.authenticate(kToken);
  transport.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return transport.isConnected(); }));
  EXPECT_LE(server->connectionCount(), 4u);
  EXPECT_EQ(transport.sendCommand(*command(302, 0)).get().result, 0);
}

TEST_F(CommandChannelTest, DeadlineDisconnectAndLateAnswers) {
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  WebSocketCommandTransport transport;
  transport.authenticate(kToken);
  transport.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return transport.isConnected(); }));

  const auto start = std::chrono::steady_clock::now();
  const QKResponse timedOut = transport.sendCommand(*command(999, 0)).get();
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(timedOut.result, kResultTimedOut);
  EXPECT_STREQ(timedOut.message, "command timed out (no response from server)");
  EXPECT_GE(waited, 300ms);
  // The shortened deadline ended the wait, not the command's own of 10 s (load may delay the first).
  EXPECT_LT(waited, std::chrono::milliseconds(CommandTimeouts::forCode(999).transportDeadlineMs));
  // The late answer finds no request and is dropped; the channel carries on.
  {
    std::lock_guard<std::mutex> lock(seenMutex);
    parked.front()(*response(timedOut.requestId, 0, "late"));
  }
  EXPECT_EQ(transport.sendCommand(*command(302, 0)).get().result, 0);

  std::vector<std::future<QKResponse>> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(transport.sendCommand(*command(999, 0)));
  ASSERT_TRUE(waitUntil([&] { return transport.pendingCount() == 3; }));
  transport.disconnect();
  for (auto& f : waiting) {
    const QKResponse r = f.get();
    EXPECT_EQ(r.result, kResultNotConnected);
    EXPECT_STREQ(r.message, "transport disconnected");
  }
  EXPECT_STREQ(transport.sendCommand(*command(302, 0)).get().message, "WebSocket not connected");
}

TEST_F(CommandChannelTest, ReconnectsWithBackoffAfterTheServerComesBack) {
  const int base = testBasePort();
  auto server = makeServer();
  const int port = server->start(base);
  ASSERT_GT(port, 0);
  WebSocketCommandTransport transport;
  std::atomic<int> opens{0};
  transport.setOpenHandler([&] { ++opens; });
  transport.authenticate(kToken);
  transport.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return opens.load() == 1; }));

  server.reset();  // the back end goes away
  ASSERT_TRUE(waitUntil([&] { return !transport.isConnected(); }));
  auto again = makeServer();
  ASSERT_EQ(again->start(port), port);
  ASSERT_TRUE(waitUntil([&] { return opens.load() == 2 && transport.isConnected(); }));
  EXPECT_EQ(transport.sendCommand(*command(302, 0)).get().result, 0);
}

// The pinging client's pings come forty times within the idle time, so that only a stall of seconds
// on a loaded machine, not a slow ping, could close its session.
TEST_F(CommandChannelTest, IdleSessionsAreClosedAndPingingClientsStay) {
  TransportTimings t = transportTimings();
  // The pinging client pings twenty times a second and never waits for a late pong here: only the
  // silent peer may go quiet for the idle time, however busy the machine is.
  t.pingIntervalMs = 50;
  t.pongTimeoutMs = 120'000;
  t.idleCloseMs = 3000;
  setTransportTimings(t);
  std::atomic<int> closedSessions{0};  // outlives the server, whose shut-down closes sessions too
  installSessionCloseHook([&](uint64_t) { ++closedSessions; });
  auto server = makeServer();
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);
  WebSocketCommandTransport pinging;
  std::atomic<int> pingingOpens{0};
  pinging.setOpenHandler([&] { ++pingingOpens; });
  pinging.authenticate(kToken);
  pinging.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return pingingOpens.load() >= 1 && pinging.isConnected() && server->sessionCount() == 1; }));
  // On a slow machine a second connection attempt can overtake a handshake still under way; the
  // session it replaced is closed before the count below starts.
  const int opensBefore = pingingOpens.load();
  const int closedBefore = closedSessions.load();
  RawWsPeer silent;
  ASSERT_TRUE(silent.open(port, "/cmd", {{"Authorization", std::string("Bearer ") + kToken}}));
  int code = 0;
  std::string reason;
  ASSERT_TRUE(silent.waitClosed(30000, &code, &reason));
  EXPECT_EQ(code, 1001);
  EXPECT_EQ(reason, "idle timeout");
  EXPECT_TRUE(waitUntil([&] { return closedSessions.load() - closedBefore == 1 && server->sessionCount() == 1; }));
  EXPECT_TRUE(pinging.isConnected());
  EXPECT_EQ(pinging.sendCommand(*command(302, 0)).get().result, 0);
  EXPECT_EQ(closedSessions.load() - closedBefore, 1);
  EXPECT_EQ(pingingOpens.load(), opensBefore);  // the pinging client's session was never closed
}

TEST_F(CommandChannelTest, APeerThatStopsAnsweringPingsIsDroppedAndReconnected) {
  TransportTimings t = transportTimings();
  t.pingIntervalMs = 40;
  t.pongTimeoutMs = 200;
  setTransportTimings(t);
  PonglessServer dead;
  const int port = dead.start(testBasePort());
  ASSERT_GT(port, 0);
  WebSocketCommandTransport transport;
  std::atomic<int> opens{0};
  transport.setOpenHandler([&] { ++opens; });
  transport.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return opens.load() == 1; }));
  // No pong for longer than the time-out: the transport drops the connection and opens a new one.
  ASSERT_TRUE(waitUntil([&] { return opens.load() >= 2 && dead.opens() >= 2; }));
}

TEST_F(CommandChannelTest, PortProbingTakesTheNextFreePort) {
  const int base = testBasePort();
  auto first = makeServer();
  const int a = first->start(base);
  ASSERT_GT(a, 0);
  auto second = makeServer();
  const int b = second->start(a);
  EXPECT_GT(b, a);
  EXPECT_LE(b, a + 10);
  WebSocketCommandServer noHandler(kToken);
  EXPECT_EQ(noHandler.start(base), -1);
}

}  // namespace

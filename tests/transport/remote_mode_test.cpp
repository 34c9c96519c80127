// The channels over TLS for front ends on other hosts: the TLS command and stream servers admit only
// verified TLS clients with the configured token and hold the outside-client checks of the loopback
// servers; the client transports verify the server's certificate before any byte of the handshake,
// and so the token, goes out. Certificates come from a throw-away authority made at run time.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/backend_test_dirs.h"
#include "backend/transport_hooks.h"
#include "bad_command_frames.h"
#include "raw_ws_peer.h"
#include "test_certificates.h"
#include "transport/command_server.h"
#include "transport/command_transport.h"
#include "transport/event_catalogue.h"
#include "transport/handshake_policy.h"
#include "transport/stream_server.h"
#include "transport/transport_timings.h"
#include "transport/wire_frames.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;

constexpr const char* kToken = "remote-token-0123456789";

class RemoteModeTls : public ::testing::Test {
 protected:
  void SetUp() override {
    TransportTimings t;
    t.housekeepingTickMs = 20;
    // A TLS handshake of a sanitized build on a busy machine can take longer than a short back-off,
    // whose next attempt would end it: one attempt per test is what these checks want.
    t.backoffBaseMs = 20000;
    t.backoffCapMs = 20000;
    setTransportTimings(t);
    resetTransportSlots();
    ASSERT_TRUE(authority.ok());
    ASSERT_TRUE(stranger.ok());
  }
  void TearDown() override {
    setTransportTimings(TransportTimings{});
    resetTransportSlots();
  }

  TlsServerSettings serverSettings(const ServerCertificateFiles& files) const {
    TlsServerSettings s;
    s.certFile = files.certFile;
    s.keyFile = files.keyFile;
    s.tokenSha256 = tokenSha256Hex(kToken);
    return s;
  }

  // A TLS command server that answers every command with "code <code>" and keeps what it got.
  std::unique_ptr<WebSocketCommandServer> makeServer(const ServerCertificateFiles& files) {
    auto server = std::make_unique<WebSocketCommandServer>(serverSettings(files));
    server->setAsyncHandler([this](const QKCommand& c, WebSocketCommandServer::Reply reply) {
      {
        std::lock_guard<std::mutex> lock(seenMutex);
        seenPayloadLengths.push_back(c.payloadLength);
      }
      char msg[64];
      std::snprintf(msg, sizeof msg, "code %u", static_cast<unsigned>(c.code));
      reply(*response(c.requestId, 0, msg));
    });
    return server;
  }

  TestDir dir;
  TestAuthority authority{dir.path(), "trusted"};
  TestAuthority stranger{dir.path(), "stranger"};
  std::mutex seenMutex;
  std::vector<int32_t> seenPayloadLengths;
};

TEST_F(RemoteModeTls, AVerifiedServerIsReachedAndOnlyTheConfiguredTokenAdmitted) {
  auto server = makeServer(authority.issue("server", "IP:127.0.0.1"));
  const int port = server->start(testBasePort());
  ASSERT_GT(port, 0);

  WebSocketCommandTransport client(TlsClientSettings{authority.caFile()});
  client.authenticate(kToken);
  client.connect("127.0.0.1", port);
  ASSERT_TRUE(waitUntil([&] { return client.isConnected(); })) << client.refusal();
  const QKResponse answer = client.sendCommand(*command(150, 0)).get();
  EXPECT_EQ(answer.result, 0);
  EXPECT_STREQ(answer.message, "code 150");
  EXPECT_EQ(server->sessionCount(), 1u);
  EXPECT_TRUE(client.refusal().empty());

  // Past a verified certificate the handshake reaches the server, which refuses another token.
  WebSocketCommandTransport intruder(TlsClientSettings{authority.caFile()});
  intruder.authenticate("not-the-token");
  intruder.connect("127.0.0.1", port);
  EXPECT_TRUE(waitUntil([&] { return server->refusedHandshakes() >= 1; }));
  EXPECT_FALSE(intruder.isConnected());
  EXPECT_EQ(server->sessionCount(), 1u);
}

TEST_F(RemoteModeTls, ACertificateThatFailsVerificationIsRefusedBeforeTheTokenGoesOut) {
  auto untrusted = makeServer(stranger.issue("untrusted", "IP:127.0.0.1"));
  auto otherHost = makeServer(authority.issue("elsewhere", "IP:127.0.0.2"));
  const int untrustedPort = untrusted->start(testBasePort());
  ASSERT_GT(untrustedPort, 0);
  const int otherHostPort = otherHost->start(untrustedPort + 1);
  ASSERT_GT(otherHostPort, 0);

  struct Case {
    const char* what;
    int port;
    std::string caFile;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"issuer not in the CA file", untrustedPort, authority.caFile(), "unable to get local issuer certificate"},
      {"issuer not in the system store", untrustedPort, "", "unable to get local issuer certificate"},
      {"issued for another host", otherHostPort, authority.caFile(), "not issued for 127.0.0.1"},
  };
  for (const Case& c : cases) {
    WebSocketCommandTransport client(TlsClientSettings{c.caFile});
    client.authenticate(kToken);
    client.connect("127.0.0.1", c.port);
    ASSERT_TRUE(waitUntil([&] { return !client.refusal().empty(); })) << c.what;
    const std::string refusal = client.refusal();
    EXPECT_NE(refusal.find("failed verification"), std::string::npos) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find("token not sent"), std::string::npos) << c.what << ": " << refusal;
    EXPECT_FALSE(client.isConnected()) << c.what;
  }
  // No opening handshake, which carries the token, reached either server.
  for (WebSocketCommandServer* server : {untrusted.get(), otherHost.get()}) {
    EXPECT_EQ(server->refusedHandshakes(), 0u);
    EXPECT_EQ(server->sessionCount(), 0u);
  }

  // A CA file that does not load, and a plain channel to another host, refuse before connecting.
  WebSocketCommandTransport noStore(TlsClientSettings{(dir.path() / "absent.pem").string()});
  noStore.connect("127.0.0.1", untrustedPort);
  EXPECT_NE(noStore.refusal().find("cannot load the CA file"), std::string::npos) << noStore.refusal();
  WebSocketCommandTransport plain;
  plain.authenticate(kToken);
  plain.connect("192.0.2.7", untrustedPort);
  EXPECT_NE(plain.refusal().find("needs TLS"), std::string::npos) << plain.refusal();
  EXPECT_FALSE(plain.isConnected());
}

TEST_F(RemoteModeTls, OutsideClientsOnTheTlsPortsAreRefusedAndBadFramesDropped) {
  const ServerCertificateFiles files = authority.issue("server", "IP:127.0.0.1");
  auto commands = makeServer(files);
  WebSocketStreamServer stream(serverSettings(files));
  const int commandPort = commands->start(testBasePort());
  ASSERT_GT(commandPort, 0);
  const int streamPort = stream.start(commandPort + 1);
  ASSERT_GT(streamPort, 0);
  const std::string bearer = std::string("Bearer ") + kToken;

  struct Case {
    const char* what;
    RawWsPeer::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", {}, 401},
      {"wrong token", {{"Authorization", "Bearer not-the-token"}}, 401},
      {"browser page", {{"Authorization", bearer}, {"Origin", "https://evil.example"}}, 403},
  };
  for (const auto& [port, path] : {std::pair{commandPort, "/cmd"}, std::pair{streamPort, "/stream"}}) {
    RawWsPeer plain;  // speaks WebSocket without TLS to the TLS port: no HTTP answer at all
    EXPECT_FALSE(plain.open(port, path, {{"Authorization", bearer}})) << path;
    EXPECT_EQ(plain.refusedStatus(), 0) << path;
    for (const Case& c : cases) {
      RawWsPeer peer(authority.caFile());
      EXPECT_FALSE(peer.open(port, path, c.headers)) << path << " " << c.what;
      EXPECT_EQ(peer.refusedStatus(), c.status) << path << " " << c.what;
    }
  }
  EXPECT_EQ(commands->refusedHandshakes(), cases.size());
  EXPECT_EQ(stream.refusedHandshakes(), cases.size());
  EXPECT_EQ(commands->sessionCount(), 0u);
  EXPECT_EQ(stream.connectionCount(), 0u);

  // Truncated and over-long messages from an admitted client, as on the loopback port.
  RawWsPeer peer(authority.caFile());
  ASSERT_TRUE(peer.open(commandPort, "/cmd", {{"Authorization", bearer}}));
  ASSERT_NO_FATAL_FAILURE(expectShortFramesDroppedAndLongOnesCut(peer, [this] {
    std::lock_guard<std::mutex> lock(seenMutex);
    return seenPayloadLengths;
  }));

  RawWsPeer subscriber(authority.caFile());
  ASSERT_TRUE(subscriber.open(streamPort, "/stream", {{"Authorization", bearer}}));
  const StreamOpFrame op = makeOpFrame(kStreamOpSubscribe, kSubOrders, "");
  const std::string frame(reinterpret_cast<const char*>(&op), sizeof op);
  EXPECT_TRUE(subscriber.send(frame.substr(0, frame.size() - 1)));
  EXPECT_TRUE(subscriber.send(frame + std::string(300, 'y')));
  EXPECT_TRUE(waitUntil([&] { return stream.subscriptionCount() >= 1; }));
  EXPECT_EQ(stream.subscriptionCount(), 1u) << "the truncated op frame was dropped";
  EXPECT_EQ(stream.connectionCount(), 1u);
}

}  // namespace

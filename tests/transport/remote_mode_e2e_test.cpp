// A front end on another host, as a user would run it: the real back end on the simulated CTP with a
// remote_listen block in conf/backend.json serves TLS beside its loopback channels; a second process
// (this program again, running the disabled front-end test) builds its transports in the remote mode
// over TLS, logs the paper account in, places an order that rests, cancels it and receives the
// account and order pushes, then stops the account. The certificates and the token are made at run
// time; the configuration holds only the token's digest.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "backend/account_lifecycle.h"
#include "backend/backend_bootstrap.h"
#include "paper_client_view.h"
#include "paper_loopback_boot.h"
#include "platform/os/process.h"
#include "test_certificates.h"
#include "transport/command_server.h"
#include "transport/event_catalogue.h"
#include "transport/handshake_policy.h"
#include "transport/random_token.h"
#include "transport/stream_server.h"
#include "transport/stream_subscriptions_applied.h"
#include "transport/transport_factory.h"
#include "transport_test_support.h"
#include "support/readable_logs.h"

namespace {

using namespace std::chrono_literals;
using transport_test::waitUntil;

// "host command-port stream-port token ca-file" for the front-end process.
constexpr const char* kFrontEndVariable = "KESTRUNE_REMOTE_FRONT_END";
constexpr const char* kFrontEndTest = "RemoteModeFrontEnd.DISABLED_DrivesThePaperAccountOverTls";

// Ports the TLS listener is configured on (it does not probe): above those other transport tests
// use, below the ephemeral range, one pair per test process.
int remotePort(int i) { return 29000 + static_cast<int>(platform::os::currentProcessId() % 400) * 2 + i; }

std::unique_ptr<QKCommand> accountCommand(uint16_t code) {
  return transport_test::command(code, 0, kPaperAccountId);
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RemoteModeEndToEnd, AFrontEndInAnotherProcessDrivesThePaperAccountOverTls) {
  transport_test::PaperLoopbackBoot paper;
  const std::filesystem::path tls = paper.root.path() / "tls";
  std::filesystem::create_directories(tls);
  transport_test::TestAuthority authority(tls, "backend");
  ASSERT_TRUE(authority.ok());
  const transport_test::ServerCertificateFiles files = authority.issue("backend", "IP:127.0.0.1");
  ASSERT_FALSE(files.certFile.empty());
  const std::string token = makeChannelToken();
  Json::Value remote(Json::objectValue);
  remote["address"] = "127.0.0.1";
  remote["command_port"] = remotePort(0);
  remote["stream_port"] = remotePort(1);
  remote["cert_file"] = "tls/backend.pem";  // relative to the program root
  remote["key_file"] = files.keyFile;
  remote["token_sha256"] = tokenSha256Hex(token);
  paper.extraBackendConfig["remote_listen"] = remote;
  ASSERT_NO_FATAL_FAILURE(paper.boot());
  EXPECT_EQ(slurp(paper.root.path() / "conf" / "backend.json").find(token), std::string::npos)
      << "the configuration holds the digest, never the token";

  TransportOptions options;
  options.mode = kTransportModeLoopback;
  options.commandPort = 28543;
  options.streamPort = 28544;
  TransportClients own = TransportFactory::create(options);
  ASSERT_TRUE(own);
  WebSocketCommandServer* remoteCommands = TransportFactory::remoteCommandServer();
  WebSocketStreamServer* remoteStream = TransportFactory::remoteStreamServer();
  ASSERT_NE(remoteCommands, nullptr);
  ASSERT_NE(remoteStream, nullptr);
  EXPECT_EQ(remoteCommands->port(), remotePort(0));
  EXPECT_EQ(remoteStream->port(), remotePort(1));

  platform::os::Process frontEnd;
  platform::os::ProcessOptions child;
  child.environment.emplace_back(kFrontEndVariable, "127.0.0.1 " + std::to_string(remotePort(0)) + " " +
                                                        std::to_string(remotePort(1)) + " " + token + " " +
                                                        authority.caFile());
  child.workingDirectory = tls.string();
  child.outputFile = (tls / "front_end.log").string();
  std::string error;
  ASSERT_TRUE(frontEnd.start({platform::os::executablePath(), std::string("--gtest_filter=") + kFrontEndTest,
                              "--gtest_also_run_disabled_tests"},
                             child, &error))
      << error;
  platform::os::ProcessStatus status;
  ASSERT_EQ(frontEnd.wait(180000, &status, &error), platform::os::WaitResult::Ended) << error;
  EXPECT_TRUE(status.exitedWith(0)) << status.describe() << "\n" << slurp(child.outputFile);
  EXPECT_NE(slurp(child.outputFile).find("[  PASSED  ] 1 test"), std::string::npos) << slurp(child.outputFile);
  EXPECT_GE(remoteStream->subscriptionCount(), 4u) << "the front end subscribed through the TLS stream server";
  EXPECT_EQ(getAccountRunState(kPaperAccountId), 0) << "the front end stopped the account";

  own = TransportClients{};
  backendShutdown();
  TransportFactory::shutdownLoopback();
  EXPECT_EQ(TransportFactory::remoteCommandServer(), nullptr);
  EXPECT_EQ(TransportFactory::remoteStreamServer(), nullptr);
  test_support::expectReadableLogs(paper.root.path());
}

// The front end of the test above, in its own process: only the transports, the stream decoder and
// the commands a user's session sends.
TEST(RemoteModeFrontEnd, DISABLED_DrivesThePaperAccountOverTls) {
  const char* spec = std::getenv(kFrontEndVariable);
  ASSERT_NE(spec, nullptr) << "run by RemoteModeEndToEnd only";
  std::istringstream fields(spec);
  TransportOptions options;
  options.mode = kTransportModeRemote;
  options.tls = true;
  fields >> options.host >> options.commandPort >> options.streamPort >> options.token >> options.caFile;
  ASSERT_FALSE(options.caFile.empty());

  transport_test::PaperClientView view;
  installStreamDecoders(&decodeStreamEvent, &decodeBulkFrame);
  installStreamDecodeTarget(&view);
  {
    TransportClients clients = TransportFactory::create(options);
    ASSERT_TRUE(clients);
    EXPECT_EQ(TransportFactory::commandServer(), nullptr) << "the remote mode builds no server";
    for (int sub : {kSubOrders, kSubTrades, kSubFunds, kSubAccounts}) clients.stream->subscribe(sub, "");
    std::promise<void> applied;
    afterStreamSubscriptionsApplied(clients.stream.get(), [&applied] { applied.set_value(); });
    ASSERT_EQ(applied.get_future().wait_for(60s), std::future_status::ready) << clients.stream->refusal();
    ASSERT_TRUE(waitUntil([&] { return clients.command->isConnected(); })) << clients.command->refusal();

    const QKResponse started = clients.command->sendCommand(*accountCommand(120)).get();
    ASSERT_EQ(started.result, 0) << started.message;
    ASSERT_TRUE(waitUntil(
        [&] {
          return view.read([&] { return std::count(view.accountCodes.begin(), view.accountCodes.end(), 101) > 0; });
        },
        60s))
        << "the logged-in event reached the front end";

    // The paper CTP refuses an order for a contract it has no quote of yet: wait for the replay, as the
    // replay pane shows it (the first word of the progress answer is its state, 3 when played).
    ASSERT_TRUE(waitUntil(
        [&] {
          const QKResponse progress = clients.command->sendCommand(*accountCommand(151)).get();
          int32_t state = 0;
          if (progress.result == 0 && progress.bodyLength >= static_cast<int32_t>(sizeof state))
            std::memcpy(&state, progress.body, sizeof state);
          return state == 3;
        },
        60s))
        << "the replayed day reached the paper CTP";

    // A buy far below the day's prices rests on the book until it is cancelled.
    std::unique_ptr<QKCommand> buy = accountCommand(302);
    std::snprintf(buy->contract, sizeof buy->contract, "rb2410");
    std::snprintf(buy->exchange, sizeof buy->exchange, "SHFE");
    buy->direction = 0;
    buy->price = 3300;
    buy->volume = 1;
    const QKResponse insert = clients.command->sendCommand(*buy).get();
    ASSERT_EQ(insert.result, 0) << insert.message;
    const char* ref = std::strstr(insert.message, "ref=");
    ASSERT_NE(ref, nullptr) << insert.message;
    const std::string orderRef = ref + 4;
    auto seen = [&](int32_t orderStatus) {
      return view.read([&] {
        return std::any_of(view.orders.begin(), view.orders.end(), [&](const QKOrderUpdate& o) {
          return orderRef == o.order.OrderRef && o.order.status == orderStatus && o.order.OrderSysID[0] != '\0';
        });
      });
    };
    auto seenOrders = [&] {
      return view.read([&] {
        std::string all;
        for (const QKOrderUpdate& o : view.orders)
          all += std::string(" [ref=") + o.order.OrderRef + " status=" + std::to_string(o.order.status) +
                 " sys=" + o.order.OrderSysID + "]";
        return all;
      });
    };
    ASSERT_TRUE(waitUntil([&] { return seen(order_status::Accepted); }, 60s))
        << "the resting order's push; order " << orderRef << ", seen:" << seenOrders();

    std::unique_ptr<QKCommand> cancel = accountCommand(301);
    std::snprintf(cancel->orderRef, sizeof cancel->orderRef, "%s", orderRef.c_str());
    std::snprintf(cancel->contract, sizeof cancel->contract, "rb2410");
    std::snprintf(cancel->exchange, sizeof cancel->exchange, "SHFE");
    const QKResponse cancelled = clients.command->sendCommand(*cancel).get();
    ASSERT_EQ(cancelled.result, 0) << cancelled.message;
    ASSERT_TRUE(waitUntil([&] { return seen(order_status::Cancelled); }, 60s)) << "the cancel's push";
    view.read([&] {
      EXPECT_TRUE(view.trades.empty()) << "the order never filled";
      return 0;
    });

    const QKResponse stopped = clients.command->sendCommand(*accountCommand(121)).get();
    EXPECT_EQ(stopped.result, 0) << stopped.message;
  }
  installStreamDecodeTarget(nullptr);
  installStreamDecoders(nullptr, nullptr);
}

}  // namespace

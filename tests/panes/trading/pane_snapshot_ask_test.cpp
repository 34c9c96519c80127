// The position and order panes ask for their snapshots only once the back end has applied the stream
// subscription their listeners asked for: the snapshot comes as pushes, which a pane that is the first
// to take them would otherwise miss. The proxy here has a real stream transport, which stays down
// until a stream server is started for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "panes/trading/orders/order_pane.h"
#include "panes/trading/positions/position_pane.h"
#include "platform/os/process.h"
#include "trading_pane_fixture.h"
#include "transport/stream_server.h"
#include "transport/stream_transport.h"

namespace {

using namespace trading_pane_test;

constexpr const char* kToken = "pane-snapshot-token";

class PaneSnapshotAskTest : public TradingPaneTest {
 protected:
  void SetUp() override {
    TradingPaneTest::SetUp();
    panes::trading::registerPositionPaneType();
    panes::trading::registerOrderPaneType();
    installClientProxy(nullptr);
    auto command = std::make_unique<proxy_test::AnsweringCommandTransport>();
    command_ = command.get();
    auto stream = std::make_unique<WebSocketStreamTransport>();
    stream_ = stream.get();
    stream_->authenticate(kToken);
    proxy_ = std::make_unique<QKClientProxy>(std::move(command), std::move(stream));
    installClientProxy(proxy_.get());
  }
  bool asked(uint16_t code) {
    const std::vector<uint16_t> codes = command_->codes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
  WebSocketStreamTransport* stream_ = nullptr;
};

TEST_F(PaneSnapshotAskTest, PositionAndOrderPanesAskOnceTheirSubscriptionIsApplied) {
  logIn("8001");
  struct Case {
    int paneType;
    uint16_t snapshotCode;
  };
  const Case cases[] = {{panes::trading::kPositionPaneType, 330}, {panes::trading::kOrderPaneType, 331}};
  for (const Case& c : cases) {
    ASSERT_NE(make<ui::docking::CDockingWndZRBase>(c.paneType, {0, 0, 600, 300}), nullptr);
    EXPECT_FALSE(asked(c.snapshotCode)) << c.paneType << ": asked before the stream took its subscription";
  }

  WebSocketStreamServer server(kToken);
  const int port = server.start(26000 + static_cast<int>(platform::os::currentProcessId() % 500) * 2);
  ASSERT_GT(port, 0);
  stream_->connect("127.0.0.1", port);
  for (const Case& c : cases) {
    ASSERT_TRUE(PumpUntil([&] { return asked(c.snapshotCode); }, 30000)) << c.paneType;
    std::lock_guard<std::mutex> lock(command_->mutex);
    for (const QKCommand& sent : command_->sent) {
      if (sent.code != c.snapshotCode) continue;
      EXPECT_STREQ(sent.accountId, "8001");
    }
  }
  EXPECT_GE(server.subscriptionCount(), 2u) << "the positions and orders subscriptions were applied first";
  stream_->disconnect();
}

}  // namespace

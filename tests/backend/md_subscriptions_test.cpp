#include "backend/md_subscriptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/transport_hooks.h"
#include "broker/md_dispatcher.h"
#include "broker/qk_tick.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"

namespace {

std::unique_ptr<QKCommand> mdCommand(int code, int kind, const char* contract, uint64_t session) {
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->code = static_cast<uint16_t>(code);
  c->requestId = 77;
  c->volume = kind;
  std::strncpy(c->contract, contract, sizeof c->contract - 1);
  c->sessionId = session;
  return c;
}

class MdSubscriptionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    clearMdSessionSubscriptions();
    resetTransportSlots();
  }
};

TEST_F(MdSubscriptionTest, DuplicateSubscribePostsOnceAndUnknownUnsubscribePostsNothing) {
  MdDispatcher& hub = mdDispatcher(2);
  const std::size_t before = hub.pendingCommandCount();
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(200, 2, "rb2410", 5)).result, 0);
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(200, 2, "rb2410", 5)).result, 0);
  EXPECT_EQ(hub.pendingCommandCount(), before + 1);
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(201, 2, "ag2412", 5)).result, 0);
  EXPECT_EQ(hub.pendingCommandCount(), before + 1);
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(201, 2, "rb2410", 5)).result, 0);
  EXPECT_EQ(hub.pendingCommandCount(), before + 2);
  EXPECT_TRUE(sessionMdSubscriptions(5).empty());
}

TEST_F(MdSubscriptionTest, ClosedSessionGivesBackEverySubscription) {
  platform::os::DebugCapture capture;
  MdDispatcher& hub = mdDispatcher(3);
  for (const char* c : {"a", "b", "c"}) mdSubscribeCommand(*mdCommand(200, 3, c, 42));
  const std::size_t before = hub.pendingCommandCount();
  onMdSessionClosed(42);
  EXPECT_EQ(hub.pendingCommandCount(), before + 3);
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[MD-SESSION] 会话 42 断开, 交还 3 个合约订阅")));
  capture.clear();
  onMdSessionClosed(42);
  EXPECT_FALSE(capture.contains("[MD-SESSION]"));
}

TEST_F(MdSubscriptionTest, KindOutOfRangeAnswers1009AndSessionZeroCountsAsOne) {
  const QKResponse r = mdSubscribeCommand(*mdCommand(200, 8, "x", 1));
  EXPECT_EQ(r.result, 1009);
  EXPECT_EQ(r.requestId, 77);
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(200, -1, "x", 1)).result, 1009);
  mdSubscribeCommand(*mdCommand(200, 1, "IF2409", 0));
  EXPECT_EQ(sessionMdSubscriptions(1).size(), 1u);
  EXPECT_EQ(mdSubscribeCommand(*mdCommand(200, 1, "", 9)).result, 0);
  EXPECT_TRUE(sessionMdSubscriptions(9).empty());
}

TEST_F(MdSubscriptionTest, TickEventCarriesKindBarCodeKeyAndTheWholeTick) {
  QKTick t{};
  std::strcpy(t.instrumentId, "rb2410");
  t.lastPrice = 3500;
  auto ev = std::make_unique<StreamEvent>();
  buildTickEvent(0, t, *ev);
  EXPECT_EQ(ev->header, 24);
  EXPECT_EQ(ev->type, 1);
  EXPECT_STREQ(ev->key, "0|rb2410");
  EXPECT_EQ(ev->recordCount, 1);
  EXPECT_EQ(ev->payloadLength, 320);
  EXPECT_EQ(std::memcmp(ev->payload, &t, 320), 0);
  int published = 0;
  std::string key;
  publishTickToStream(5, t);  // no stream server: nothing
  installStreamPublisher([&](const StreamEvent& e) {
    ++published;
    key = e.key;
  });
  publishTickToStream(5, t);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(key, "5|rb2410");
}

}  // namespace

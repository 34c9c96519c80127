/*
 * Sends market data subscribe and unsubscribe commands and checks both the reply and how many
 * commands reach the dispatcher of that kind. Sessions hold the subscriptions, so closing one must
 * release what it held. Further tests follow a tick outwards, first packed into a stream event for
 * a publisher, then rebuilt from an inbound event and the latest entry of a tick map before it
 * reaches a worker.
 */
#include "backend/md_subscriptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/transport_hooks.h"
#include "broker/md_dispatcher.h"
#include "shared/records/qk_tick.h"
#include "core/code_page.h"
#include "platform/os/debug_output.h"

namespace {

// Code 200 subscribes and 201 unsubscribes, with the kind carried in the volume field. The zeroed
// record also ends the contract text, because strncpy is given one byte less than the field.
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

// Pending commands are compared with the count taken at the start, so commands already queued do
// not matter. The repeated subscribe and the unsubscribe of a contract not held both answer 0 but
// add nothing. The total is therefore before + 2: one subscribe and one unsubscribe.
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
  // Taken after the three subscribes, so the three further commands come from closing the session.
  const std::size_t before = hub.pendingCommandCount();
  onMdSessionClosed(42);
  EXPECT_EQ(hub.pendingCommandCount(), before + 3);
  EXPECT_TRUE(capture.contains(utf8ToAcpString("[MD-SESSION] 会话 42 断开, 交还 3 个合约订阅")));
  // Without this the first close's message would still be found, and the check that a second close
  // stays silent would fail.
  capture.clear();
  onMdSessionClosed(42);
  EXPECT_FALSE(capture.contains("[MD-SESSION]"));
}

// Kinds 8 and -1 are refused and leave no trace, which is why session 1 holds one contract after
// the subscribe sent with session 0. An empty contract answers 0 but is not recorded.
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
  // The publisher captures locals by reference, so it must not be called once the test body has
  // ended. A count of 1 after the second publish shows that the earlier tick was dropped and not
  // kept for later delivery.
  installStreamPublisher([&](const StreamEvent& e) {
    ++published;
    key = e.key;
  });
  publishTickToStream(5, t);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(key, "5|rb2410");
}

}  // namespace

#include "shared/runtime/account_worker.h"
#include "backend/tick_event_composer.h"
#include "broker/tick_map.h"

namespace {

// Keeps a copy of the latest tick, its index and the number of calls, so the test can see what the
// composer delivered. It is built with 6 to match the tick map the test fills.
class TickCatcher : public AccountWorker {
 public:
  TickCatcher() : AccountWorker(6) {}
  void onTick(const QKTick& t, int32_t index) override {
    last = t;
    lastIndex = index;
    ++count;
  }
  // The record is packed: keep the copy on its natural alignment so its 64-bit fields can be read by
  // reference wherever the base class leaves it.
  alignas(8) QKTick last{};
  int32_t lastIndex = -1;
  int count = 0;
};

TEST(TickEventComposer, OverlaysTheEventOnTheLatestEntryAndClearsTheDepth) {
  tickPublishStopped = 0;  // an earlier shut-down in this process may have stopped publishing
  ASSERT_NE(register_contract(backendTickMaps[6], "cmp2409"), nullptr);
  QKTick stored{};
  std::strcpy(stored.instrumentId, "cmp2409");
  stored.lastPrice = 1;
  stored.bidPrice[0] = 99;
  stored.openInterest = 5000;
  stored.upperLimitPrice = 1200;
  backendTickMaps[6].publish(stored);
  const int index = backendTickMaps[6].indexOf("cmp2409");
  ASSERT_GE(index, 0);
  // The event names its entry by index and overrides prices, volume and times. The stored upper
  // limit of 1200 survives, but the bid depth of 99 and the open interest of 5000 come out as 0. A
  // time of 3'000'000'001 nanoseconds becomes 3 whole seconds.
  InboundEvent e = makeInboundEvent(kInboundTick, 0);
  e.argA = index;
  e.time = 3'000'000'001;
  e.setTickPrices(10.5, 10.0, 11.0);
  e.tickVolume = 77;
  e.tickVolumeDelta = 2;
  e.tickUpdateTime = 93001;
  auto w = std::make_unique<TickCatcher>();
  ASSERT_TRUE(composeTickEvent(*w, e));
  EXPECT_EQ(w->count, 1);
  EXPECT_EQ(w->lastIndex, index);
  EXPECT_STREQ(w->last.instrumentId, "cmp2409");
  EXPECT_DOUBLE_EQ(w->last.lastPrice, 10.5);
  EXPECT_DOUBLE_EQ(w->last.askPrice1, 11.0);
  EXPECT_EQ(w->last.volume, 77);
  EXPECT_EQ(w->last.updateTime, 93001);
  EXPECT_EQ(w->last.receiveTimeSec, 3);
  EXPECT_DOUBLE_EQ(w->last.bidPrice[0], 0.0);
  EXPECT_EQ(w->last.openInterest, 0);
  EXPECT_DOUBLE_EQ(w->last.upperLimitPrice, 1200.0);
  e.argA = 4000000;  // no such entry
  EXPECT_FALSE(composeTickEvent(*w, e));
}

}  // namespace

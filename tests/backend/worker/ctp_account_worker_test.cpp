// The worker object on its own: construction without an account, attach without an adapter, the
// tear-down of a worker whose run loop never ran, stage names, the capacity notice's rate limit, the
// openctp markers, and the descriptors of the base reaching the worker's slots (a stale handle reaches
// none).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/openctp_front.h"
#include "broker/fixed_object_pools.h"
#include "shared/runtime/inbound_event.h"

namespace {

// Held at file scope because the worker is given a plain function as its clock. A test moves time
// by changing this value, counted in seconds, so no test has to sleep.
int64_t g_now = 1'000'000;
int64_t testClock() { return g_now; }

// Drains the worker's event ring and returns the codes of the type 4 events seen.
std::vector<int> drainCodes(CTPAccountWorker& w) {
  std::vector<int> codes;
  // Peeking leaves the event at the head of the ring, so its fields are read before the pop gives
  // the cell up. Events of other types are popped as well, otherwise the loop would stay on the
  // first of them.
  while (const StreamEvent* ev = w.peekOutboundEvent()) {
    if (ev->type == 4) codes.push_back(ev->code);
    w.popOutboundEvent();
  }
  return codes;
}

TEST(CtpAccountWorker, WithoutAccountOrAdapterIsBuiltAndClearedAtOnce) {
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  w->attachTrader(nullptr);
  EXPECT_EQ(w->trader(), nullptr) << "an empty owner leaves the worker without adapter";
  EXPECT_EQ(w->exchangeType(), 0);
  EXPECT_FALSE(w->openctpFront());
  EXPECT_EQ(w->lastErrorText(), "");
  w->refreshFunds(1);  // nothing without account
  EXPECT_EQ(w->outboundUnread(), 0u);
  w->clearAll();  // the run loop never started: passes at once
  EXPECT_FALSE(w->running());
  EXPECT_EQ(w->forcedStops(), 0u);
}

TEST(CtpAccountWorker, AnswerThatFindsTheResponseRingFullIsMarkedLostAfterTheBoundedWait) {
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  auto filler = std::make_unique<QKResponse>();
  std::memset(filler.get(), 0, sizeof(QKResponse));
  filler->requestId = -1;
  // No one takes answers out in this test, so once every cell is filled the wait for room can only
  // run out. The filler's id of -1 keeps it apart from request 77.
  for (uint32_t i = 0; i < AccountWorker::kResponseCells; ++i) ASSERT_TRUE(w->pushResponse(*filler));
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->code = 465;  // from a client: refused with an answer, which finds no room
  c->requestId = 77;
  FixedObjectPool none(1, 8);
  // Called directly on the test's thread, since no run loop was started for this worker.
  w->onCommand(*c, none);
  EXPECT_EQ(w->responsesLost(), 1u);
  // The loss is recorded by request id as well as counted, so whoever waits for answer 77 can
  // learn that it will not come.
  EXPECT_TRUE(w->takeLostAnswer(77));
  w->clearAll();
}

TEST(CtpAccountWorker, StageNamesAndUnknownStages) {
  EXPECT_STREQ(CTPAccountWorker::stageName(1), "信息量落库");
  EXPECT_STREQ(CTPAccountWorker::stageName(12), "池回收");
  // 0 and 13 lie just outside the stages named above, and 255 is the largest value a uint8_t stage
  // can hold.
  for (int s : {0, 13, 200, 255}) EXPECT_STREQ(CTPAccountWorker::stageName(static_cast<uint8_t>(s)), "?") << s;
}

TEST(CtpAccountWorker, CapacityNoticeIsRateLimitedPerKind) {
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  w->setEventSinkAttached(true);
  w->setClockForTest(testClock);
  g_now = 1'000'000;
  w->reportCapacityFull(0, "a");
  w->reportCapacityFull(0, "b");  // within 30 s: suppressed
  w->reportCapacityFull(1, "c");  // another kind: its own window
  w->reportCapacityFull(3, "ignored");
  std::vector<std::string> texts;
  while (const StreamEvent* ev = w->peekOutboundEvent()) {
    // The text starts 24 bytes into the payload and is copied into a string before the pop, so the
    // later checks don't depend on the ring's cell.
    texts.emplace_back(reinterpret_cast<const char*>(ev->payload) + 24);
    w->popOutboundEvent();
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "【容量已满】策略数 达到上限 —— a");
  EXPECT_EQ(texts[1], "【容量已满】触发线数 达到上限 —— c");
  // Exactly 30 seconds after "a", which shows that the window is already over at its bound. Of the
  // notices of kind 0 only "b" was held back, hence the count of 1 in the next text.
  g_now += 30;
  w->reportCapacityFull(0, "d");
  const StreamEvent* ev = w->peekOutboundEvent();
  ASSERT_NE(ev, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(ev->payload) + 24,
               "【容量已满】策略数 达到上限 —— d (前 30 秒内另有 1 次未逐条提示)");
  w->clearAll();
}

TEST(CtpAccountWorker, OpenctpMarkersAreSettings) {
  EXPECT_FALSE(isOpenctpFront(nullptr));
  EXPECT_FALSE(isOpenctpFront(""));
  EXPECT_FALSE(isOpenctpFront("tcp://180.168.146.187:10131"));
  EXPECT_TRUE(isOpenctpFront("tcp://openctp.cn:30011"));
  // The markers are shared by the whole process, so they are put back at the end. The checks in
  // between are EXPECTs, which let a failing test still reach that restore.
  const OpenctpFrontMarkers saved = openctpFrontMarkers();
  setOpenctpFrontMarkers({"sim.example", "10.0.0.1:"});
  EXPECT_TRUE(isOpenctpFront("tcp://10.0.0.1:4000"));
  EXPECT_FALSE(isOpenctpFront("tcp://openctp.cn:30011"));
  setOpenctpFrontMarkers(saved);
}

TEST(CtpAccountWorker, DescriptorsReachTheSlotsAndStaleHandlesReachNothing) {
  ASSERT_TRUE(createFixedObjectPools());
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  w->setEventSinkAttached(true);
  QKOrderData order;
  std::memset(&order, 0, sizeof order);
  std::strcpy(order.OrderRef, "1215000001");
  std::strcpy(order.OrderSysID, "SYS1");
  std::strcpy(order.InstrumentID, "rb2410");
  order.FrontID = 1;
  order.SessionID = 2;
  order.status = order_status::Accepted;
  // Taken before the first claim, so the later comparison covers both handles used here.
  const uint32_t freeBefore = g_order_pool->freeCount();
  const FixedObjectPool::Handle h = g_order_pool->claim(&order);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundOrder, w->identity(), h), false));
  // A handle whose slot was released and claimed again is stale.
  const FixedObjectPool::Handle gone = g_order_pool->claim(&order);
  // Released before its event is posted, so the event carries a handle that no longer owns a slot.
  ASSERT_TRUE(g_order_pool->release(gone));
  ASSERT_TRUE(w->postInboundEvent(makeInboundEvent(kInboundOrder, w->identity(), gone), false));
  // Both events count as taken from the ring, the stale one included; only the order book size
  // tells them apart.
  EXPECT_EQ(w->drainInbound(64), 2u);
  EXPECT_EQ(w->orderBookSize(), 1u) << "only the current handle reached the order slot";
  EXPECT_NE(w->findBookedOrder(1, 2, "1215000001"), nullptr);
  // Dispatch returns the slot of h, and the stale handle must not free a slot a second time:
  // either mistake would change this count.
  EXPECT_EQ(g_order_pool->freeCount(), freeBefore) << "the slot went back after dispatch";
  int orderEvents = 0;
  while (const StreamEvent* ev = w->peekOutboundEvent()) {
    if (ev->type == 2) {
      ++orderEvents;
      EXPECT_EQ(ev->payloadLength, 704);
    }
    w->popOutboundEvent();
  }
  EXPECT_EQ(orderEvents, 1);
  w->clearAll();
}

TEST(CtpAccountWorker, SetUpWithoutATraderAdapterFailsAndNothingRuns) {
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  EXPECT_FALSE(w->setup());
  EXPECT_FALSE(w->running());
  EXPECT_FALSE(w->acceptingCommands());
  // Tear-down is also valid after a failed set-up.
  w->clearAll();
}

TEST(CtpAccountWorker, StopRequestFreezesSendingAndIgnoresTicks) {
  auto w = std::make_unique<CTPAccountWorker>(nullptr, nullptr);
  w->setupWithoutBrokerForTest();
  // Checked first, so that the false after clearAll shows a real change of state.
  ASSERT_TRUE(w->running());
  EXPECT_FALSE(w->sendPaused());
  w->clearAll();
  EXPECT_TRUE(w->sendPaused());
  EXPECT_TRUE(w->dispatchFrozen());
  EXPECT_FALSE(w->running());
  EXPECT_TRUE(drainCodes(*w).empty());
}

}  // namespace

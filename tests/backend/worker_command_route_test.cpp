#include "backend/worker_command_route.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "shared/runtime/account_worker.h"
#include "shared/runtime/fixed_object_pool.h"

namespace {

class AnsweringWorker : public AccountWorker {
 public:
  AnsweringWorker() : AccountWorker(0) {}
  ~AnsweringWorker() override { stopRunLoop(); }
  void onCommand(QKCommand& c, FixedObjectPool&) override {
    if (c.code == 999) return;  // never answers
    if (c.code == 998) {  // handled, but its answer found the response ring full and was given up on
      markAnswerLost(c.requestId);
      return;
    }
    auto stray = std::make_unique<QKResponse>();
    std::memset(stray.get(), 0, sizeof(QKResponse));
    stray->requestId = c.requestId + 1000;  // someone else's answer, discarded by the router
    pushResponse(*stray);
    auto r = std::make_unique<QKResponse>();
    std::memset(r.get(), 0, sizeof(QKResponse));
    setResponse(*r, c.requestId, 0, "done");
    pushResponse(*r);
  }
};

class RouteTest : public ::testing::Test {
 protected:
  // The worker gives the command's slot back just after its handler returns, which may be after the
  // router has read the answer (or the mark of a lost one).
  static bool poolSlotsComeBack() {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         g_command_pool->freeCount() != kCommandPoolCapacity && std::chrono::steady_clock::now() < until;)
      std::this_thread::yield();
    return g_command_pool->freeCount() == kCommandPoolCapacity;
  }
  void SetUp() override { g_command_pool = new FixedObjectPool(kCommandPoolCapacity, kCommandRecordSize); }
  void TearDown() override {
    delete g_command_pool;
    g_command_pool = nullptr;
  }
  static std::unique_ptr<QKCommand> cmd(int code, int id) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = static_cast<uint16_t>(code);
    c->requestId = id;
    return c;
  }
};

TEST_F(RouteTest, AnswersFromTheWorkerAndReleasesTheSlot) {
  auto w = std::make_unique<AnsweringWorker>();
  EXPECT_EQ(routeCommandToWorker(*w, *cmd(302, 1), 1).result, 2006);  // not accepting yet
  w->setAcceptingCommands(true);
  w->startRunLoop();
  const QKResponse r = routeCommandToWorker(*w, *cmd(302, 7), 5);
  EXPECT_EQ(r.requestId, 7);
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(r.message, "done");
  EXPECT_TRUE(poolSlotsComeBack());
  const QKResponse t = routeCommandToWorker(*w, *cmd(999, 8), 0);
  EXPECT_EQ(t.result, 2004);
  EXPECT_STREQ(t.message, "worker no response (0s)");
}

TEST_F(RouteTest, FullPoolAndFullRingAnswer2008) {
  auto w = std::make_unique<AnsweringWorker>();
  w->setAcceptingCommands(true);
  InboundEvent filler = makeInboundEvent(kInboundUnused11, 0);
  for (uint32_t i = 0; i < AccountWorker::kInboundCells; ++i) ASSERT_TRUE(w->postInboundEvent(filler, false));
  QKResponse r = routeCommandToWorker(*w, *cmd(302, 3), 1);
  EXPECT_EQ(r.result, 2008);
  EXPECT_STREQ(r.message, "event_queue full (50ms)");
  EXPECT_EQ(g_command_pool->freeCount(), kCommandPoolCapacity);  // the producer gave its slot back
  w->drainInbound(0xffffffffu);
  while (g_command_pool->claim(nullptr) != 0) {
  }
  r = routeCommandToWorker(*w, *cmd(302, 4), 1);
  EXPECT_EQ(r.result, 2008);
  EXPECT_STREQ(r.message, "g_command_pool full");
}

TEST_F(RouteTest, AnswerLostToAFullResponseRingIsResultUnknownAtOnceNotATimeout) {
  auto w = std::make_unique<AnsweringWorker>();
  w->setAcceptingCommands(true);
  w->markAnswerLost(10);  // left behind by an earlier command of id 10
  w->startRunLoop();
  // A long deadline: only the lost-answer mark can end the wait before it.
  const QKResponse r = routeCommandToWorker(*w, *cmd(998, 9), 300);
  EXPECT_EQ(r.requestId, 9);
  EXPECT_EQ(r.result, 2004);  // the command ran: its result is unknown, not "not accepted"
  EXPECT_STREQ(r.message, "result unknown: response_queue full");
  EXPECT_TRUE(poolSlotsComeBack());
  EXPECT_FALSE(w->takeLostAnswer(9)) << "the router took the mark";
  // The mark of an earlier command of the same id does not answer a later one.
  EXPECT_EQ(routeCommandToWorker(*w, *cmd(302, 10), 5).result, 0);
}

}  // namespace

// The back-end command entry: gate, idempotency table and router, driven directly (no socket).

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "backend/account_slot_table.h"
#include "shared/runtime/backend_flags.h"
#include "backend/transport_hooks.h"
#include "transport/command_entry.h"
#include "transport/command_lanes.h"
#include "transport/idempotency_table.h"
#include "transport/transport_timings.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;

class CommandEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gateReopen(commandGate);  // an earlier back-end shut-down in this process closed it
    resetTransportSlots();
    idempotencyTable().clearForTest();
    TransportTimings t;
    t.routerDeadlineSecondsOverride = 1;
    setTransportTimings(t);
  }
  void TearDown() override {
    for (const std::string& id : registered) accountSlotTable().unregister_worker(id.c_str());
    resetTransportSlots();
    setTransportTimings(TransportTimings{});
    idempotencyTable().clearForTest();
  }
  AnsweringWorker& addWorker(const char* account) {
    workers.push_back(std::make_unique<AnsweringWorker>());
    AnsweringWorker& w = *workers.back();
    w.go();
    EXPECT_TRUE(accountSlotTable().register_worker(account, &w));
    registered.push_back(account);
    return w;
  }
  CommandPoolScope pool;
  std::vector<std::unique_ptr<AnsweringWorker>> workers;
  std::vector<std::string> registered;
};

TEST_F(CommandEntryTest, KeyedCommandIsCarriedOutOnceAndReplayedWithTheNewRequestId) {
  AnsweringWorker& w = addWorker("IDEM-A");
  const QKResponse first = executeCommand(*command(302, 11, "IDEM-A", "K-1"));
  EXPECT_EQ(first.result, 0);
  EXPECT_STREQ(first.message, "done 302");
  const QKResponse again = executeCommand(*command(302, 12, "IDEM-A", "K-1"));
  EXPECT_EQ(again.requestId, 12);
  EXPECT_STREQ(again.message, "done 302");
  EXPECT_EQ(w.seen.load(), 1);

  // The key is scoped: another session is the same user (one token per run) and the same operation;
  // another account or another code is another operation.
  auto otherSession = command(302, 13, "IDEM-A", "K-1");
  otherSession->sessionId = 4242;
  EXPECT_EQ(executeCommand(*otherSession).result, 0);
  EXPECT_EQ(w.seen.load(), 1);
  EXPECT_EQ(executeCommand(*command(301, 14, "IDEM-A", "K-1")).result, 0);
  EXPECT_EQ(w.seen.load(), 2);
}

TEST_F(CommandEntryTest, AnswersThatInviteARetryFreeTheKey) {
  // 2002: the account is not logged in yet; once it is, the same key is routed.
  const QKResponse refused = executeCommand(*command(302, 1, "IDEM-B", "K-2"));
  EXPECT_EQ(refused.result, kResultNotLoggedIn);
  AnsweringWorker& w = addWorker("IDEM-B");
  EXPECT_EQ(executeCommand(*command(302, 2, "IDEM-B", "K-2")).result, 0);
  EXPECT_EQ(w.seen.load(), 1);

  // 2008: the command pool is full.
  std::vector<FixedObjectPool::Handle> held;
  while (FixedObjectPool::Handle h = g_command_pool->claim(nullptr)) held.push_back(h);
  EXPECT_EQ(executeCommand(*command(302, 3, "IDEM-B", "K-3")).result, kResultBusy);
  for (auto h : held) g_command_pool->release(h);
  EXPECT_EQ(executeCommand(*command(302, 4, "IDEM-B", "K-3")).result, 0);
}

TEST_F(CommandEntryTest, TimedOutKeyIsRefusedUntilTheLateAnswerOrItsExpiry) {
  AnsweringWorker& w = addWorker("IDEM-C");
  w.lateMs = 1500;
  const QKResponse timedOut = executeCommand(*command(998, 21, "IDEM-C", "K-late"));
  EXPECT_EQ(timedOut.result, kResultTimedOut);
  EXPECT_STREQ(timedOut.message, "worker no response (1s)");
  const QKResponse inFlight = executeCommand(*command(998, 22, "IDEM-C", "K-late"));
  EXPECT_EQ(inFlight.result, kResultInFlight);
  EXPECT_STREQ(inFlight.message, "该操作正在处理中，请勿重复提交");

  // The late answer is read by the router while it routes the next command of the account and
  // settles the timed-out entry.
  ASSERT_TRUE(waitUntil([&] { return w.answered.load() == 1; }));
  EXPECT_EQ(executeCommand(*command(302, 23, "IDEM-C")).result, 0);
  const QKResponse settled = executeCommand(*command(998, 24, "IDEM-C", "K-late"));
  EXPECT_EQ(settled.result, 0);
  EXPECT_EQ(settled.requestId, 24);
  EXPECT_STREQ(settled.message, "done 998");

  // Without a late answer the entry turns into "result unknown" after the expiry.
  idempotencyTable().setUnknownAfterMs(0);
  EXPECT_EQ(executeCommand(*command(999, 25, "IDEM-C", "K-never")).result, kResultTimedOut);
  const QKResponse unknown = executeCommand(*command(999, 26, "IDEM-C", "K-never"));
  EXPECT_EQ(unknown.result, kResultTimedOut);
  EXPECT_EQ(unknown.requestId, 26);
  EXPECT_NE(std::string(unknown.message).find("result unknown"), std::string::npos);
}

TEST(IdempotencyTableTest, FullOfInFlightEntriesRefusesAndDoneEntriesAreEvicted) {
  IdempotencyTable table;
  auto reply = response(0, 0);
  for (int i = 0; i < IdempotencyTable::kCapacity; ++i) {
    auto c = command(302, i + 1, "ACC", ("K" + std::to_string(i)).c_str());
    ASSERT_EQ(table.begin(*c, *reply), IdempotencyTable::Begin::Route);
  }
  auto extra = command(302, 5000, "ACC", "K-extra");
  ASSERT_EQ(table.begin(*extra, *reply), IdempotencyTable::Begin::Answered);
  EXPECT_EQ(reply->result, kResultInFlight);
  EXPECT_STREQ(reply->message, "并发在途操作过多，请稍后重试");

  // Every entry finishes; new keys then evict finished ones and count each eviction.
  for (int i = 0; i < IdempotencyTable::kCapacity; ++i) {
    auto c = command(302, i + 1, "ACC", ("K" + std::to_string(i)).c_str());
    table.settle(*c, *response(i + 1, 0));
  }
  for (int i = 0; i < 300; ++i) {
    auto c = command(302, 6000 + i, "ACC", ("N" + std::to_string(i)).c_str());
    ASSERT_EQ(table.begin(*c, *reply), IdempotencyTable::Begin::Route);
  }
  EXPECT_EQ(table.evictedCount(), 300u);
  EXPECT_EQ(table.usedCount(), IdempotencyTable::kCapacity);
}

// An entry is found by its account, code and key alone, also once the table has filled with
// finished entries and reused their places: a kept key replays, an evicted or freed one routes again.
TEST(IdempotencyTableTest, EntriesAreFoundByAccountCodeAndKeyAcrossReusedPlaces) {
  IdempotencyTable table;
  auto reply = response(0, 0);
  for (int i = 0; i < IdempotencyTable::kCapacity; ++i) {
    auto c = command(302, i + 1, "ACC", ("K" + std::to_string(i)).c_str());
    ASSERT_EQ(table.begin(*c, *reply), IdempotencyTable::Begin::Route);
    table.settle(*c, *response(i + 1, 0, ("done " + std::to_string(i)).c_str()));
  }
  // Ten new keys take the places of K0..K9.
  for (int i = 0; i < 10; ++i) {
    auto c = command(302, 2000 + i, "ACC", ("N" + std::to_string(i)).c_str());
    ASSERT_EQ(table.begin(*c, *reply), IdempotencyTable::Begin::Route);
    table.settle(*c, *response(2000 + i, 0, ("new " + std::to_string(i)).c_str()));
  }
  struct Case {
    uint16_t code;
    const char* account;
    const char* key;
    IdempotencyTable::Begin begin;
    const char* replayed;  // the stored answer's message when replayed
  };
  const Case cases[] = {
      {302, "ACC", "K500", IdempotencyTable::Begin::Answered, "done 500"},
      {302, "ACC", "K1023", IdempotencyTable::Begin::Answered, "done 1023"},
      {302, "ACC", "N3", IdempotencyTable::Begin::Answered, "new 3"},
      {302, "ACC", "K3", IdempotencyTable::Begin::Route, nullptr},   // evicted
      {301, "ACC", "K500", IdempotencyTable::Begin::Route, nullptr},  // another code
      {302, "ACD", "K500", IdempotencyTable::Begin::Route, nullptr},  // another account
      {302, "ACC", "K50", IdempotencyTable::Begin::Answered, "done 50"},
  };
  int id = 3000;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " " + k.account + " " + k.key);
    auto c = command(k.code, ++id, k.account, k.key);
    ASSERT_EQ(table.begin(*c, *reply), k.begin);
    if (k.replayed) {
      EXPECT_STREQ(reply->message, k.replayed);
      EXPECT_EQ(reply->requestId, id);
    } else {
      table.settle(*c, *response(id, kResultBusy));  // an answer inviting a retry frees the key again
      ASSERT_EQ(table.begin(*c, *reply), IdempotencyTable::Begin::Route);
    }
  }
}

TEST_F(CommandEntryTest, RouterNeedsANamedAccountForStateChangesAndSeveralAccounts) {
  AnsweringWorker& a = addWorker("ROUTE-A");
  // One active account: a query without an account goes to it; an order without one does not.
  EXPECT_EQ(executeCommand(*command(326, 1)).result, 0);
  const QKResponse order = executeCommand(*command(302, 2));
  EXPECT_EQ(order.result, kResultNotLoggedIn);
  EXPECT_EQ(a.seen.load(), 1);
  // Two active accounts: nothing is routed without a name.
  addWorker("ROUTE-B");
  EXPECT_EQ(executeCommand(*command(326, 3)).result, kResultNotLoggedIn);
  EXPECT_EQ(executeCommand(*command(302, 4, "ROUTE-B")).result, 0);
  EXPECT_STREQ(executeCommand(*command(302, 5, "NOPE")).message,
               "该账户未登录(cmd=302 acct=NOPE); 多账户时需明确指定账户");
}

TEST_F(CommandEntryTest, MissingHandlersAndAClosedGate) {
  EXPECT_STREQ(executeCommand(*command(120, 1, "X")).message, "account lifecycle handler not registered");
  EXPECT_EQ(executeCommand(*command(201, 2)).result, kResultNotSupported);
  installCommandHandler(TransportSlot::NodeCommand, [](const QKCommand& c) {
    auto r = response(c.requestId, 0, "node");
    return *r;
  });
  EXPECT_STREQ(executeCommand(*command(150, 3)).message, "node");
  gateClose(commandGate);
  const QKResponse closed = executeCommand(*command(150, 4));
  EXPECT_EQ(closed.result, kResultNotConnected);
  EXPECT_STREQ(closed.message, "backend is shutting down");
  EXPECT_TRUE(gateReopen(commandGate));
}

TEST_F(CommandEntryTest, AsyncQueriesBypassTheLanesAndAHungWorkerStallsOnlyItsLane) {
  std::atomic<int> asyncCalls{0};
  installAsyncNodeCommandHandler([&](const QKCommand& c, NodeCommandCompletion done) {
    ++asyncCalls;
    done(*response(c.requestId, 0, "async"));
    return true;
  });
  std::promise<std::string> asyncAnswer;
  dispatchCommand(*command(130, 1), [&](const QKResponse& r) { asyncAnswer.set_value(r.message); }, nullptr);
  EXPECT_EQ(asyncAnswer.get_future().get(), "async");
  EXPECT_EQ(asyncCalls.load(), 1);

  addWorker("LANE-HUNG");
  addWorker("LANE-OK");
  auto hung = command(999, 2, "LANE-HUNG");
  auto fine = command(302, 3, "LANE-OK");
  ASSERT_NE(commandLaneFor(*hung), commandLaneFor(*fine));
  CommandLanes lanes;
  std::promise<int> hungResult, fineResult;
  const auto start = std::chrono::steady_clock::now();
  dispatchCommand(*hung, [&](const QKResponse& r) { hungResult.set_value(r.result); }, &lanes);
  dispatchCommand(*fine, [&](const QKResponse& r) { fineResult.set_value(r.result); }, &lanes);
  EXPECT_EQ(fineResult.get_future().get(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(hungResult.get_future().get(), kResultTimedOut);
}

}  // namespace

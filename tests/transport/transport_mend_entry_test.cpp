// The command entry under the load of several clients, reconnects and slow accounts: a stop while a
// command is routed, late answers and request ids shared between clients, keys resent on a new
// connection or answered late, lost answers, unnamed accounts, a hung worker among many, a rebind
// into a slot that is being torn down and the removal event of an account.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/transport_hooks.h"
#include "shared/runtime/backend_flags.h"
#include "transport/command_entry.h"
#include "transport/command_lanes.h"
#include "transport/idempotency_table.h"
#include "transport/transport_timings.h"
#include "transport_test_support.h"

namespace {

using namespace transport_test;
using namespace std::chrono_literals;

// The account-state events (code 110) the back end published.
struct RemovalLog {
  std::mutex mutex;
  std::vector<AccountStateEventRecord> records;
  int kindCount(const char* account, int kind) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const auto& r : records) n += std::strcmp(r.accountId, account) == 0 && r.state == kind;
    return n;
  }
};

class TransportMendEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    gateReopen(commandGate);
    resetTransportSlots();
    resetAccountLifecycleForTest();
    idempotencyTable().clearForTest();
    deadline(1);
    installStreamPublisher([this](const StreamEvent& e) {
      if (e.type != 4 || e.code != 110 || e.payloadLength != sizeof(AccountStateEventRecord)) return;
      AccountStateEventRecord r;
      std::memcpy(&r, e.payload, sizeof r);
      std::lock_guard<std::mutex> lock(removals.mutex);
      removals.records.push_back(r);
    });
  }
  void TearDown() override {
    for (const std::string& id : registered) accountSlotTable().unregister_worker(id.c_str());
    for (AnsweringWorker* w : owned) delete w;
    resetTransportSlots();
    setTransportTimings(TransportTimings{});
    idempotencyTable().clearForTest();
  }
  static void deadline(int seconds) {
    TransportTimings t;
    t.routerDeadlineSecondsOverride = seconds;
    setTransportTimings(t);
  }
  // A running worker registered on the account; kind 8 keeps it off every market-data dispatcher.
  AnsweringWorker& addWorker(const char* account, bool ownedHere = true) {
    auto* w = new AnsweringWorker(8);
    if (ownedHere) owned.push_back(w);
    w->go();
    EXPECT_TRUE(accountSlotTable().register_worker(account, w));
    if (ownedHere) registered.push_back(account);
    return *w;
  }
  CommandPoolScope pool;
  RemovalLog removals;
  std::vector<AnsweringWorker*> owned;
  std::vector<std::string> registered;
};

TEST_F(TransportMendEntry, StoppingAnAccountWhileItsCommandIsRoutedWaitsAndAnswersTheCommand) {
  deadline(60);  // only the stop can end the wait of the command below before this
  AnsweringWorker& w = addWorker("STOP-ROUTED", false);  // the stop deletes it
  auto routed = std::async(std::launch::async, [] { return executeCommand(*command(999, 5, "STOP-ROUTED")); });
  ASSERT_TRUE(waitUntil([&] { return w.seen.load() == 1; })) << "the command reached the worker";
  ASSERT_EQ(accountSlotTable().holders(accountSlotTable().findAccountSlot("STOP-ROUTED")), 1);

  const QKResponse stopped = handleAccountLifecycleCommand(*command(121, 6, "STOP-ROUTED"));
  EXPECT_EQ(stopped.result, 0) << stopped.message;
  const QKResponse answer = routed.get();
  EXPECT_EQ(answer.requestId, 5);
  EXPECT_TRUE(answer.result == kResultNotLoggedIn || answer.result == kResultNotConnected) << answer.result;
  EXPECT_LT(accountSlotTable().findAccountSlot("STOP-ROUTED"), 0);
  EXPECT_EQ(removals.kindCount("STOP-ROUTED", 2), 1) << "the removal reached the front ends";
  // A command after the stop finds no worker.
  EXPECT_EQ(executeCommand(*command(302, 7, "STOP-ROUTED")).result, kResultNotLoggedIn);
}

TEST_F(TransportMendEntry, ALateAnswerNeverReachesAnotherClientsCommandOfTheSameRequestId) {
  AnsweringWorker& w = addWorker("CROSS");
  w.lateMs = 1500;
  auto fromA = command(998, 7, "CROSS");
  fromA->sessionId = 101;
  EXPECT_EQ(executeCommand(*fromA).result, kResultTimedOut);
  // Client B uses the same request id while A's answer is still to come; it gets its own.
  deadline(30);
  auto fromB = command(302, 7, "CROSS");
  fromB->sessionId = 202;
  const QKResponse b = executeCommand(*fromB);
  EXPECT_EQ(b.requestId, 7);
  EXPECT_EQ(b.result, 0);
  EXPECT_STREQ(b.message, "done 302");
  EXPECT_EQ(w.seen.load(), 2);
}

TEST_F(TransportMendEntry, AKeyIsTheUsersAcrossConnectionsAndSettledByItsLateAnswer) {
  AnsweringWorker& w = addWorker("KEYS");
  // Resent on a new connection: answered from the table, not carried out again.
  auto first = command(302, 1, "KEYS", "K-reconnect");
  first->sessionId = 101;
  EXPECT_EQ(executeCommand(*first).result, 0);
  auto resent = command(302, 2, "KEYS", "K-reconnect");
  resent->sessionId = 202;
  const QKResponse replay = executeCommand(*resent);
  EXPECT_EQ(replay.result, 0);
  EXPECT_EQ(replay.requestId, 2);
  EXPECT_EQ(w.seen.load(), 1);

  // Timed out, then answered while no other command of the account came by: the resend gets the
  // real answer.
  w.lateMs = 1500;
  EXPECT_EQ(executeCommand(*command(998, 3, "KEYS", "K-late")).result, kResultTimedOut);
  ASSERT_TRUE(waitUntil([&] { return w.answered.load() == 2; }));
  const QKResponse settled = executeCommand(*command(998, 4, "KEYS", "K-late"));
  EXPECT_EQ(settled.result, 0);
  EXPECT_EQ(settled.requestId, 4);
  EXPECT_STREQ(settled.message, "done 998");
  EXPECT_EQ(w.seen.load(), 2);
}

TEST_F(TransportMendEntry, AnAnswerLostAfterTheCommandRanIsResultUnknownAndItsKeyStaysSettled) {
  deadline(60);  // the lost-answer mark, not the deadline, ends the wait
  AnsweringWorker& w = addWorker("LOST");
  const QKResponse lost = executeCommand(*command(997, 1, "LOST", "K-lost"));
  EXPECT_EQ(lost.result, kResultTimedOut);
  EXPECT_NE(std::string(lost.message).find("result unknown"), std::string::npos) << lost.message;
  const QKResponse retry = executeCommand(*command(997, 2, "LOST", "K-lost"));
  EXPECT_EQ(retry.result, kResultTimedOut);
  EXPECT_EQ(retry.requestId, 2);
  EXPECT_EQ(w.seen.load(), 1) << "the retry did not run the command again";
}

TEST_F(TransportMendEntry, StateChangingCodesWithoutAnAccountAreRefusedWhateverIsActive) {
  AnsweringWorker& w = addWorker("ONLY");
  for (uint16_t code : {300, 302, 311, 403, 404, 405, 431, 460, 616, 617, 619, 731, 736, 737, 738, 739}) {
    const QKResponse r = executeCommand(*command(code, code, ""));
    EXPECT_EQ(r.result, kResultNotLoggedIn) << "code " << code;
  }
  EXPECT_EQ(w.seen.load(), 0);
  EXPECT_EQ(executeCommand(*command(326, 1, "")).result, 0) << "a query still finds the one account";
}

TEST_F(TransportMendEntry, AHungWorkerHoldsUpOnlyItsOwnAccountAmongMany) {
  deadline(60);
  addWorker("HUNG");
  std::vector<std::string> others;
  for (int i = 0; i < 9; ++i) others.push_back("FINE-" + std::to_string(i));
  for (const std::string& id : others) addWorker(id.c_str());
  CommandLanes lanes;
  std::promise<int> hung;
  dispatchCommand(*command(999, 1, "HUNG"), [&](const QKResponse& r) { hung.set_value(r.result); }, &lanes);
  std::vector<std::promise<int>> answers(others.size());
  for (std::size_t i = 0; i < others.size(); ++i)
    dispatchCommand(*command(302, static_cast<int32_t>(10 + i), others[i].c_str()),
                    [&answers, i](const QKResponse& r) { answers[i].set_value(r.result); }, &lanes);
  for (std::size_t i = 0; i < others.size(); ++i) {
    auto f = answers[i].get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready) << others[i] << " waited behind the hung worker";
    EXPECT_EQ(f.get(), 0);
  }
  accountSlotTable().unregister_worker("HUNG");  // ends the hung command's wait
  EXPECT_EQ(hung.get_future().get(), kResultNotLoggedIn);
}

TEST_F(TransportMendEntry, RegisteringIntoASlotBeingTornDownIsRefused) {
  AnsweringWorker& first = addWorker("REBIND");
  AccountSlotTable& table = accountSlotTable();
  const int slot = table.findAccountSlot("REBIND");
  ASSERT_TRUE(table.beginTeardown(slot));
  auto second = std::make_unique<AnsweringWorker>(8);  // workers live on the heap only
  EXPECT_FALSE(table.register_worker("REBIND", second.get()));
  EXPECT_EQ(table.worker(slot), &first);
  EXPECT_EQ(table.findAccountSlot("REBIND"), slot);
}

}  // namespace

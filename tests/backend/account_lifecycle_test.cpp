// The account lifecycle and login orchestration, driven through the lifecycle handler with a worker of
// the test's own behind the worker services and the paper CTP (kind 4) as the broker, so the whole road
// from the start command to a running, registered, subscribed worker runs in process.

#include "backend/account_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_ledger.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "backend/backend_config.h"
#include "shared/runtime/backend_flags.h"
#include "shared/records/ctp_account.h"
#include "backend/transport_hooks.h"
#include "broker/account_contract_tables.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/qk_trader_api.h"

namespace {

// Broker-free worker: it does only what the lifecycle handler needs, which is to run its loop,
// hold the trader and record codes. The static count goes up in the constructor and down in the
// destructor, so TearDown can tell whether a start, a stop or a shut-down left a worker behind.
struct TestWorker : ManagedAccountWorker {
  static inline std::atomic<int> alive{0};
  static inline std::atomic<bool> failSetup{false};
  explicit TestWorker(uint8_t kind) : ManagedAccountWorker(kind) { ++alive; }
  ~TestWorker() override {
    // The loop is stopped here as well as in clearAll, because a worker may be deleted without
    // having been cleared. A cleared worker therefore stops its loop twice.
    stopRunLoop();
    --alive;
  }
  void attachTrader(QKTraderApi* t) override { trader = t; }
  bool setup() override {
    // The refusal comes before startRunLoop, so a failed set-up leaves no loop running.
    if (failSetup) return false;
    startRunLoop();
    return true;
  }
  void clearAll() override {
    cleared = true;
    // The worker owns the trader it was given: Release comes first, then the delete. Nulling the
    // pointer makes a second clearAll skip the block instead of releasing a dead object.
    if (trader) {
      trader->Release();
      delete trader;
      trader = nullptr;
    }
    stopRunLoop();
  }
  bool pushCodedEvent(int32_t code, const void*) override {
    codes.push_back(code);
    return true;
  }
  QKTraderApi* trader = nullptr;
  bool cleared = false;
  std::vector<int> codes;
};

// A worker that checks at its destruction that the account's contract table is still there.
struct TableCheckingWorker : TestWorker {
  explicit TableCheckingWorker(const char* id) : TestWorker(5), account(id) {}
  // This body runs before ~TestWorker and before the member `account` is destroyed, so the id is
  // still valid for the lookup. The answer goes into a static because the worker no longer exists
  // when the test reads it.
  ~TableCheckingWorker() override { tableAtDestruction = findAccountContractTable(account.c_str()) != nullptr; }
  std::string account;
  static inline std::atomic<bool> tableAtDestruction{false};
};

struct Captured {
  int code;
  std::string key;
  std::string text;
  int result;
};

// Logins run on threads of their own and publish from there while the test thread reads, so every
// access to g_events takes this mutex.
std::mutex g_eventsMutex;
std::vector<Captured> g_events;

QKCommand command(uint16_t code, const char* account, int requestId = 7) {
  auto cmd = std::make_unique<QKCommand>();
  // Clearing the whole record leaves each field not set below at zero. The default request id 7 is
  // the value the first case expects to find echoed in the response.
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->header = 24;
  cmd->code = code;
  cmd->requestId = requestId;
  copyFixedText(cmd->accountId, account);
  return *cmd;
}

// Gives each case a fresh directory, an open back end, its own accounts and running dispatchers.
// The hooks installed in SetUp are process-wide and some capture the fixture, so TearDown has to
// remove them before the fixture goes away.
struct LifecycleTest : ::testing::Test {
  // Accounts are held by pointer, so an address handed out by the lookup or by add() stays valid
  // when further accounts are inserted.
  std::map<std::string, std::unique_ptr<CTPAccount>> accounts;
  // Taken when the fixture is constructed, before SetUp changes the directory; TearDown needs it
  // to leave `dir` before removing it.
  std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The case name plus the steady clock's tick count keeps repeated runs from sharing a
    // directory and finding each other's files.
    dir = std::filesystem::temp_directory_path() /
          (std::string("ks_lifecycle_") + info->name() + "_" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Each case runs on an open back end, whatever an earlier case of the program shut down.
    g_backend_shutting_down.store(0);
    resetAccountLifecycleForTest();
    {
      std::lock_guard<std::mutex> lock(g_eventsMutex);
      g_events.clear();
    }
    installStreamPublisher([](const StreamEvent& ev) {
      Captured c{ev.code, ev.key, "", 0};
      // Only codes 100 to 102 have their payload read as an AccountConnEventRecord. Any other
      // event is kept with an empty text and result 0, so its payload is not misread.
      if (ev.code >= 100 && ev.code <= 102) {
        AccountConnEventRecord r;
        std::memcpy(&r, ev.payload, sizeof r);
        c.text = r.text;
        c.result = r.result;
      }
      std::lock_guard<std::mutex> lock(g_eventsMutex);
      g_events.push_back(c);
    });
    // An id that is not in the map yields null, which is how the cases present an unknown account
    // to the handler.
    setAccountLookup([this](const char* id, bool) -> CTPAccount* {
      auto it = accounts.find(id);
      return it == accounts.end() ? nullptr : it->second.get();
    });
    AccountWorkerServices services;
    services.createWorker = [](CTPAccount& a, ProgramDatabase*) -> ManagedAccountWorker* {
      return new TestWorker(static_cast<uint8_t>(a.exchange_type));
    };
    installAccountWorkerServices(services);
    TestWorker::failSetup = false;
    resetMdPolicyForTest();
    setMdAnchorWaitForTest(0);
    setMdLoginWaitMsForTest(200);
    // One dispatcher for each kind 0 to 7, started before any login so that a worker of any of
    // these kinds finds its dispatcher running.
    for (int k = 0; k < 8; ++k) mdDispatcher(k).start(static_cast<uint8_t>(k), nullptr);
  }
  void TearDown() override {
    // Order matters: the login threads are joined first, since they may still be using accounts,
    // workers and hooks. Workers go next, then dispatchers and links, and the hooks are cleared
    // only when nothing is left to call them.
    joinFinishedLoginThreadsForTest();
    destroyAllAccountWorkers();
    resetAccountLifecycleForTest();
    for (int k = 0; k < 8; ++k) mdDispatcher(k).stop();
    stopAllMarketDataLinks();
    installStreamPublisher(nullptr);
    setAccountLookup(nullptr);
    installAccountWorkerServices({});
    setPaperCtpOverride(-1);
    resetMdPolicyForTest();
    // The shortened waits are this fixture's own: later tests of the process get the defaults.
    setMdAnchorWaitForTest(0);
    setMdLoginWaitMsForTest(0);
    std::filesystem::current_path(oldCwd);
    // The error_code overload makes a failed removal return quietly instead of throwing out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_EQ(TestWorker::alive.load(), 0) << "every worker torn down";
  }

  CTPAccount& add(const char* id, int kind, const char* front = "tcp://127.0.0.1:1") {
    auto a = std::make_unique<CTPAccount>();
    copyFixedText(a->id, id);
    copyFixedText(a->account_name, id);
    copyFixedText(a->broker_id, "9999");
    copyFixedText(a->investor_id, id);
    copyFixedText(a->password, "pw");
    copyFixedText(a->md_address, front);
    copyFixedText(a->trade_address, front);
    a->exchange_type = kind;
    // The reference is taken before the pointer is moved into the map. Moving a unique_ptr does
    // not move the account, so it stays valid until the same id is added again, which destroys the
    // earlier account.
    CTPAccount& ref = *a;
    accounts[id] = std::move(a);
    return ref;
  }

  // Returns a copy in the order of publication, so a case can index the result without holding the
  // lock. Events published later do not appear in it.
  std::vector<Captured> eventsOf(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    std::vector<Captured> out;
    for (auto& e : g_events)
      if (e.key == key) out.push_back(e);
    return out;
  }
};

// Command 120 starts an account and 121 stops it. An unknown account fails to start with 2002, yet
// stopping it succeeds because nothing is running; an unknown code gives 2005, and a start during
// shut-down gives 2003 even though the account exists.
TEST_F(LifecycleTest, UnknownAccountAndShutdownAreRefused) {
  QKResponse r = handleAccountLifecycleCommand(command(120, "nobody"));
  EXPECT_EQ(r.requestId, 7);
  EXPECT_EQ(r.result, 2002);
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "nobody")).result, 0) << "stop of an account not running";
  EXPECT_EQ(handleAccountLifecycleCommand(command(999, "x")).result, 2005);
  add("A1", 5);
  g_backend_shutting_down.store(1);
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "A1")).result, 2003);
  g_backend_shutting_down.store(0);
}

TEST_F(LifecycleTest, PaperAccountRunsAlone) {
  add("PAPERCTP", 4);
  add("REAL", 5);
  // With the override at 0 the paper account is refused although no other account runs. At 1,
  // further down, the refusal comes from the running real account alone.
  setPaperCtpOverride(0);
  QKResponse r = handleAccountLifecycleCommand(command(120, "PAPERCTP"));
  EXPECT_EQ(r.result, 1009);
  EXPECT_STREQ(r.message, "模拟回测须单独登录，且需启用模拟回测。");

  // A real account that is registered and running blocks PAPERCTP, and the other way round.
  setPaperCtpOverride(1);
  auto* real = new TestWorker(5);
  // Registering the worker directly makes the account count as running without a login. The slot
  // table takes it over: the stop command below destroys it, and the test does not delete it.
  ASSERT_TRUE(accountSlotTable().register_worker("REAL", real));
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "PAPERCTP")).result, 1009);
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "REAL")).result, 0);
  EXPECT_EQ(accountSlotTable().findAccountSlot("REAL"), -1) << "stopped and torn down";

  auto* paper = new TestWorker(4);
  ASSERT_TRUE(accountSlotTable().register_worker("PAPERCTP", paper));
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "REAL")).result, 1009);
  std::string reason;
  // Disabling is refused with a reason while the paper worker is registered, whereas enabling is
  // accepted. Once the stop has removed the worker, the same disabling call succeeds.
  EXPECT_FALSE(setLocalBacktestEnabled(false, reason));
  EXPECT_EQ(reason, "请先注销模拟回测账户，再关闭模拟回测。");
  EXPECT_TRUE(setLocalBacktestEnabled(true, reason));
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "PAPERCTP")).result, 0);
  EXPECT_TRUE(setLocalBacktestEnabled(false, reason));
}

TEST_F(LifecycleTest, AStopReturnsTheAccountsContractTableAfterItsWorkerIsGone) {
  CTPAccount& account = add("TBL1", 5);
  FIX_STRING_OBJECT_POOL_MAP kindTable(16);
  ContractTradeInfo* source = kindTable.acquire("rb2410");
  std::memcpy(source->contract, "rb2410", 6);
  source->multiplier = 10;
  // The account gets a copy of its own, separate from kindTable, and the ledger is bound to it
  // afterwards. The lookup that follows proves the binding, so the null result after the stop
  // really shows a release.
  storeAccountContractTable("TBL1", copyContractTable(&kindTable));
  account.ledger()->bindAccount("TBL1");
  ASSERT_NE(account.ledger()->findContract("TBL1", "rb2410"), nullptr);
  // This extra reference outlives the stop. It shows that the stop drops the account's share of
  // the table and does not destroy it under someone still reading it.
  std::shared_ptr<FIX_STRING_OBJECT_POOL_MAP> holder = accountContractTableRef("TBL1");

  TableCheckingWorker::tableAtDestruction = false;
  ASSERT_TRUE(accountSlotTable().register_worker("TBL1", new TableCheckingWorker("TBL1")));
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "TBL1")).result, 0);
  EXPECT_TRUE(TableCheckingWorker::tableAtDestruction.load()) << "the table outlives the worker";
  EXPECT_EQ(findAccountContractTable("TBL1"), nullptr) << "released at the stop";
  EXPECT_EQ(account.ledger()->findContract("TBL1", "rb2410"), nullptr) << "the ledger let go of it";
  EXPECT_EQ(holder->find("rb2410")->multiplier, 10) << "a holder keeps it alive";
}

TEST_F(LifecycleTest, FailedMarketDataLoginEndsInTheFailureEventWithTheLastProgressText) {
  add("K5", 5);  // kind 5 has no market-data adapter
  // The start returns 0 because the login only begins here and goes on in its own thread. Its
  // failure arrives later as events: progress texts under code 100, then 102 with result 2003,
  // repeating the last progress text.
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "K5")).result, 0);
  joinFinishedLoginThreadsForTest();
  auto ev = eventsOf("K5");
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev[0].code, 100);
  EXPECT_EQ(ev[0].text, "行情服务器连接中...");
  EXPECT_EQ(ev[1].text, "行情服务器连接失败");
  EXPECT_EQ(ev.back().code, 102);
  EXPECT_EQ(ev.back().result, 2003);
  EXPECT_EQ(ev.back().text, "行情服务器连接失败");
  EXPECT_EQ(getAccountRunState("K5"), 0);
}

TEST_F(LifecycleTest, AFailedAnchorReleasesTheWaitersAndALaterLoginTakesOver) {
  add("A", 5);
  add("B", 5);
  add("C", 5);
  std::vector<MdLoginSetEntry> batch = {{"A", "9999", "A", "A", 5}, {"B", "9999", "B", "B", 5}};
  // The first entry of the batch becomes the anchor, so A must finish its market-data step before
  // B may go on.
  applyMdPolicy(batch.data(), 2, nullptr);
  ASSERT_EQ(mdAnchorOf(5), "A");
  handleAccountLifecycleCommand(command(120, "B"));  // waits at the gate for A
  // The pause lets B's login thread reach the gate. Run state 1 then shows a login still under
  // way, not one that has already failed.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(getAccountRunState("B"), 1);
  handleAccountLifecycleCommand(command(120, "A"));  // anchor: its market-data link fails
  joinFinishedLoginThreadsForTest();
  auto b = eventsOf("B");
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.back().code, 102);
  EXPECT_EQ(b.back().text, "行情连接失败, 本交易所账户暂不可用");

  // C comes later: it becomes the anchor instead of being skipped.
  handleAccountLifecycleCommand(command(120, "C"));
  joinFinishedLoginThreadsForTest();
  EXPECT_EQ(mdAnchorOf(5), "C");
  EXPECT_EQ(eventsOf("C").back().text, "行情服务器连接失败");
}

// A is elected anchor but is never started, so nothing opens or fails the gate. B gives up after
// the 50 ms set here and is skipped with a text that differs from that of a failed anchor.
TEST_F(LifecycleTest, AnAnchorThatNeverFinishesTimesTheWaiterOut) {
  add("A", 5);
  add("B", 5);
  std::vector<MdLoginSetEntry> batch = {{"A", "9999", "A", "A", 5}, {"B", "9999", "B", "B", 5}};
  applyMdPolicy(batch.data(), 2, nullptr);
  setMdAnchorWaitForTest(50);
  handleAccountLifecycleCommand(command(120, "B"));
  joinFinishedLoginThreadsForTest();
  EXPECT_EQ(eventsOf("B").back().text, "等待行情连接超时, 本账户跳过");
}

TEST_F(LifecycleTest, StopsDuringLoginCancelItAndShutdownJoinsEveryLoginThread) {
  add("A", 5);
  add("B", 5);
  std::vector<MdLoginSetEntry> batch = {{"A", "9999", "A", "A", 5}, {"B", "9999", "B", "B", 5}};
  applyMdPolicy(batch.data(), 2, nullptr);
  // A wait of 300 ms keeps B at the gate well past the 20 ms pause, so the stop below meets a
  // login in progress and answers 2006 instead of 0.
  setMdAnchorWaitForTest(300);
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "B")).result, 0);
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "B")).result, 0) << "second start starts nothing";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "B")).result, 2006);
  // Shut-down waits for the login thread before it tears anything down, then refuses stops.
  destroyAllAccountWorkers();
  EXPECT_EQ(getAccountRunState("B"), 0);
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "B")).result, 2003);
}

TEST(AccountConnEvent, ALongTextIsCutAtACharacterBoundary) {
  std::string seen;
  // The publisher writes to a local by reference, so it must be uninstalled before `seen` goes out
  // of scope.
  installStreamPublisher([&](const StreamEvent& ev) {
    AccountConnEventRecord r;
    std::memcpy(&r, ev.payload, sizeof r);
    seen = r.text;
  });
  std::string text = "x";
  // The input is 1 + 60 × 3 = 181 bytes. The leading x and 42 characters make 1 + 126 = 127, and a
  // forty-third would need 130, so the text ends after the forty-second.
  for (int i = 0; i < 60; ++i) text += "行";  // 1 + 180 bytes
  emitAccountConnEvent("A", 0, 100, 1, 0, text.c_str());
  installStreamPublisher(nullptr);
  EXPECT_EQ(seen.size(), 127u);  // 1 + 42 whole characters
  EXPECT_EQ(seen, text.substr(0, 127));
}

}  // namespace

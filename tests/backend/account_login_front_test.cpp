// Account login end to end through the scripted front library: two accounts of one kind in one login
// batch, the first elected anchor builds the kind's market-data link and loads the instruments, the
// second reuses both; ticks reach both workers; stop, restart and shut-down tear everything down in
// order. Built when the test program links the scripted front (KS_SCRIPTED_FRONT_PATH).

#if defined(KS_SCRIPTED_FRONT_PATH)

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "shared/records/ctp_account.h"
#include "backend/transport_hooks.h"
#include "broker/account_contract_tables.h"
#include "broker/instrument_tables.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/qk_trader_api.h"
#include "broker/tick_map.h"
#include "shared/runtime/backend_flags.h"
#include "broker/trader_session.h"
#include "platform/os/code_page.h"
#include "scripted_front.h"
#include "scripted_program_root.h"

namespace {

// Worker for logins against the scripted front. Unlike a bare stub it receives real ticks through
// its run loop, and its live count lets each case check that stops and failed set-ups destroy it.
struct FrontWorker : ManagedAccountWorker {
  static inline std::atomic<int> alive{0};
  explicit FrontWorker(uint8_t kind) : ManagedAccountWorker(kind) { ++alive; }
  ~FrontWorker() override {
    stopRunLoop();
    --alive;
  }
  void attachTrader(QKTraderApi* t) override { trader = t; }
  static inline std::atomic<bool> failSetup{false};
  bool setup() override {
    // Failing before the loop starts imitates an account whose set-up gave up; the login code then
    // has to dispose of the worker and its trader.
    if (failSetup) return false;
    startRunLoop();
    return true;
  }
  void clearAll() override {
    if (trader) {
      // Release before delete, then null, so the trader is given back once even if clearAll runs
      // again.
      trader->Release();
      delete trader;
      trader = nullptr;
    }
    stopRunLoop();
  }
  bool pushCodedEvent(int32_t code, const void*) override {
    lastCode = code;
    return true;
  }
  QKTraderApi* trader = nullptr;
  std::atomic<int> lastCode{0};
};

struct Event {
  int code;
  std::string key;
  std::string text;
};

std::mutex g_mutex;
// Nothing in these cases empties this list, so events pile up over the whole program run. The
// cases stay apart by using different account ids: A1 and A2, S1, R1. A new case needs ids of its
// own, or its exact comparisons will see older events.
std::vector<Event> g_events;

QKCommand command(uint16_t code, const char* account) {
  auto cmd = std::make_unique<QKCommand>();
  std::memset(cmd.get(), 0, sizeof(QKCommand));
  cmd->code = code;
  cmd->requestId = 1;
  copyFixedText(cmd->accountId, account);
  return *cmd;
}

// Every instrument gets the same exchange, product, multiplier and price tick, whatever its code.
// The expiry lies far ahead so that the contract does not count as expired while the tests run.
CThostFtdcInstrumentField instrument(const char* code) {
  CThostFtdcInstrumentField f;
  std::memset(&f, 0, sizeof f);
  std::snprintf(f.InstrumentID, sizeof f.InstrumentID, "%s", code);
  std::snprintf(f.ExchangeID, sizeof f.ExchangeID, "SHFE");
  std::snprintf(f.ProductID, sizeof f.ProductID, "rb");
  std::snprintf(f.ExpireDate, sizeof f.ExpireDate, "20991231");
  f.ProductClass = '1';
  f.VolumeMultiple = 10;
  f.PriceTick = 1;
  f.IsTrading = 1;
  return f;
}

std::vector<Event> eventsOf(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Event> out;
  for (auto& e : g_events)
    if (e.key == key) out.push_back(e);
  return out;
}

// Joins code and text, as in "101 登录成功", so that one comparison checks the kind of event, its
// wording and its order. Events outside 100 to 102, such as the closing 110, are left out.
std::vector<std::string> progressTexts(const std::string& key) {
  std::vector<std::string> out;
  for (auto& e : eventsOf(key))
    if (e.code >= 100 && e.code <= 102) out.push_back(std::to_string(e.code) + " " + e.text);
  return out;
}

// Keeps the stream events the test's accounts raise (with the text of the connection events 100..102).
// Every case logs in on a running back end: one that an earlier case of the program shut down is open
// again for it, its ticks published again.
void recordEvents() {
  // Both flags are process-wide and must be cleared before the first login; otherwise starts would
  // be refused and ticks held back.
  backendClosing.store(0, std::memory_order_release);
  tickPublishStopped.store(0, std::memory_order_release);
  installStreamPublisher([](const StreamEvent& ev) {
    Event e{ev.code, ev.key, ""};
    // Only these codes carry a payload that is read here as a connection record; other events keep
    // an empty text.
    if (ev.code >= 100 && ev.code <= 102) {
      AccountConnEventRecord r;
      std::memcpy(&r, ev.payload, sizeof r);
      e.text = r.text;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events.push_back(e);
  });
}

// An account of `kind` on the scripted front's addresses, its interface paths set.
std::unique_ptr<CTPAccount> frontAccount(const char* id, int kind, const char* password = nullptr) {
  auto a = std::make_unique<CTPAccount>();
  copyFixedText(a->id, id);
  copyFixedText(a->account_name, id);
  copyFixedText(a->broker_id, "9999");
  copyFixedText(a->investor_id, id);
  // Without a password the field keeps its initial value; the cases that pass none rely on the
  // scripted front to decide the login.
  if (password) copyFixedText(a->password, password);
  copyFixedText(a->trade_address, "tcp://127.0.0.1:41205");
  copyFixedText(a->md_address, "tcp://127.0.0.1:41213");
  a->exchange_type = kind;
  setAccountInterfacePaths(*a);
  return a;
}

// The one account the lookup knows, with FrontWorker as its worker.
void serveOneAccount(CTPAccount& account) {
  // The lookup keeps a reference to the caller's account, so the account must live until
  // resetLoginHooks has cleared the lookup.
  setAccountLookup([&account](const char* id, bool) -> CTPAccount* {
    return std::strcmp(id, account.id) == 0 ? &account : nullptr;
  });
  AccountWorkerServices services;
  services.createWorker = [](CTPAccount& a, ProgramDatabase*) -> ManagedAccountWorker* {
    return new FrontWorker(static_cast<uint8_t>(a.exchange_type));
  };
  installAccountWorkerServices(services);
}

// What every test takes down at its end, after the dispatchers, workers and links.
void resetLoginHooks() {
  // Runs last because each hook may still be used while workers and links come down; clearing them
  // earlier would take the lookup or publisher away from a teardown in progress.
  resetAccountLifecycleForTest();
  installStreamPublisher(nullptr);
  setAccountLookup(nullptr);
  installAccountWorkerServices({});
  resetMdPolicyForTest();
}

TEST(AccountLoginFront, TwoAccountsOfOneKindShareTheLinkAndTearDownInOrder) {
  scripted::ScriptedProgramRoot root("login_e2e");
  std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  scripted::front().reset();
  // Compared again at the end: the case must leave as many instances as it found, which may be
  // more than zero.
  const int instancesBefore = scripted::front().liveInstances();  // an earlier case's not yet gone
  scripted::front().script().instrumentRecords = {instrument("rb2410"), instrument("rb2501")};
  CThostFtdcExchangeField shfe;
  std::memset(&shfe, 0, sizeof shfe);
  std::snprintf(shfe.ExchangeID, sizeof shfe.ExchangeID, "SHFE");
  scripted::front().script().exchangeRecords = {shfe};
  TraderSessionTimings fast;
  // Sets the session's pause to 0 so that the login steps follow one another without waiting.
  fast.pauseMs = 0;
  setTraderSessionTimings(fast);

  recordEvents();
  std::map<std::string, std::unique_ptr<CTPAccount>> accounts;
  for (const char* id : {"A1", "A2"}) {
    accounts[id] = frontAccount(id, 0, "pw");
  }
  setAccountLookup([&](const char* id, bool) -> CTPAccount* {
    auto it = accounts.find(id);
    return it == accounts.end() ? nullptr : it->second.get();
  });
  std::vector<FrontWorker*> workers;
  std::mutex workersMutex;
  AccountWorkerServices services;
  services.createWorker = [&](CTPAccount& a, ProgramDatabase*) -> ManagedAccountWorker* {
    auto* w = new FrontWorker(static_cast<uint8_t>(a.exchange_type));
    // The two logins run on separate threads and may create their workers at the same time, hence
    // the lock. The pointers are borrowed: once an account is stopped its worker is gone, and the
    // vector is not used after that point.
    std::lock_guard<std::mutex> lock(workersMutex);
    workers.push_back(w);
    return w;
  };
  installAccountWorkerServices(services);
  for (int k = 0; k < 8; ++k) mdDispatcher(k).start(static_cast<uint8_t>(k), nullptr);

  resetMdPolicyForTest();
  // Both entries are of kind 0, and the first one becomes the anchor that connects and loads for
  // the other.
  std::vector<MdLoginSetEntry> batch = {{"A1", "9999", "A1", "A1", 0}, {"A2", "9999", "A2", "A2", 0}};
  applyMdPolicy(batch.data(), 2, nullptr);
  ASSERT_EQ(mdAnchorOf(0), "A1");

  // The second account starts first: it waits at the gate until the anchor is ready.
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "A2")).result, 0);
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "A1")).result, 0);
  // After this join both logins have ended, so the texts, run states and worker list can be read
  // without racing a login.
  joinFinishedLoginThreadsForTest();

  // Only the anchor reports the market-data connection and the instrument query; the 2 loaded
  // entries are the two instruments scripted above. A2 goes from its trading login straight to
  // success.
  EXPECT_EQ(progressTexts("A1"), (std::vector<std::string>{
                                     "100 行情服务器连接中...", "100 开始连接 A1-A1", "100 交易账户登录成功 A1-A1",
                                     "100 查询全市场合约...", "100 合约查询完成. 装填 2 条", "101 登录成功"}));
  EXPECT_EQ(progressTexts("A2"), (std::vector<std::string>{"100 开始连接 A2-A2", "100 交易账户登录成功 A2-A2",
                                                           "101 登录成功"}))
      << "the second account reuses the kind's link and contract table";
  // The last event is 110, after the 101 that ends the progress texts, so the filtered list above
  // does not show it.
  EXPECT_EQ(eventsOf("A1").back().code, 110);
  EXPECT_EQ(scripted::front().requests("MdRegisterFront").size(), 1u) << "one link for the kind";
  EXPECT_EQ(getAccountRunState("A1"), 2);
  EXPECT_EQ(getAccountRunState("A2"), 2);
  ASSERT_NE(findAccountContractTable("A2"), nullptr);
  EXPECT_NE(findAccountContractTable("A2")->find("rb2410"), nullptr);

  // Ticks reach both workers once they subscribe.
  ASSERT_EQ(workers.size(), 2u);
  MdDispatcher& d = mdDispatcher(0);
  // Each worker subscribes to the same contract. The commands are only queued by post, and wake
  // makes the dispatcher look at its queue.
  for (auto* w : workers) d.post(MdControlCommand::subscribe("rb2410", w));
  d.wake();
  // Polls for up to about a second until the subscription has reached the front. A tick pushed
  // earlier could arrive before any worker was subscribed and be dropped.
  for (int i = 0; i < 1000 && scripted::front().requests("SubscribeMarketData").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CThostFtdcDepthMarketDataField tick;
  std::memset(&tick, 0, sizeof tick);
  std::snprintf(tick.InstrumentID, sizeof tick.InstrumentID, "rb2410");
  tick.LastPrice = 3500;
  tick.BidPrice1 = 3499;
  tick.AskPrice1 = 3501;
  scripted::front().lastMd()->pushDepth(tick);
  scripted::front().drainAll();
  // A tick counts as either handled or missed, so the wait ends in both cases and not only on the
  // good one. The check that follows counts deliveries to each worker, where 1 means no loss and
  // no duplicate.
  for (int i = 0; i < 1000 && workers[1]->ticksHandled() + workers[1]->tickMisses() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto* w : workers) EXPECT_EQ(w->inboundEnqueued(), 1u);
  QKTick latest{};
  // Apart from the workers' queues, the newest tick must also be readable from the tick map of
  // kind 0.
  EXPECT_TRUE(backendTickMaps[0].read("rb2410", latest));

  // Stop one account: its worker goes, the kind's link stays.
  EXPECT_EQ(handleAccountLifecycleCommand(command(121, "A1")).result, 0);
  EXPECT_EQ(getAccountRunState("A1"), 0);
  EXPECT_TRUE(hasMarketDataLink(0));
  EXPECT_EQ(FrontWorker::alive.load(), 1);

  // Restart it: it logs in again without rebuilding the link.
  EXPECT_EQ(handleAccountLifecycleCommand(command(120, "A1")).result, 0);
  joinFinishedLoginThreadsForTest();
  EXPECT_EQ(getAccountRunState("A1"), 2);
  // The count is still 1 after three logins, so the restart reused the existing link.
  EXPECT_EQ(scripted::front().requests("MdRegisterFront").size(), 1u);

  // Shut-down in order: dispatchers, workers, links.
  for (int k = 0; k < 8; ++k) mdDispatcher(k).stop();
  destroyAllAccountWorkers();
  EXPECT_EQ(FrontWorker::alive.load(), 0);
  stopAllMarketDataLinks();
  EXPECT_FALSE(hasMarketDataLink(0));
  // Draining first lets the front finish what is still queued, so the instance count below is not
  // taken too early.
  scripted::front().drainAll();
  EXPECT_EQ(scripted::front().liveInstances(), instancesBefore) << "every trader and market-data instance of the case released";

  resetLoginHooks();
  std::filesystem::current_path(oldCwd);
}

// The account is the only one of kind 2 and therefore its own anchor. Market data and instruments
// succeed and only the worker's set-up fails, which separates the fate of the account from that of
// its kind.
TEST(AccountLoginFront, AFailedSetUpTearsTheWorkerDownAndTheAnchorStillReportsReady) {
  scripted::ScriptedProgramRoot root("login_setup");
  std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  scripted::front().reset();
  scripted::front().script().instrumentRecords = {instrument("ag2412")};
  TraderSessionTimings fast;
  fast.pauseMs = 0;
  setTraderSessionTimings(fast);
  recordEvents();
  auto account = frontAccount("S1", 2);
  serveOneAccount(*account);
  for (int k = 0; k < 8; ++k) mdDispatcher(k).start(static_cast<uint8_t>(k), nullptr);
  resetMdPolicyForTest();
  std::vector<MdLoginSetEntry> batch = {{"S1", "9999", "S1", "S1", 2}};
  applyMdPolicy(batch.data(), 1, nullptr);

  FrontWorker::failSetup = true;
  // The login thread reads failSetup, so the flag is put back only after the join; resetting it
  // sooner could let the set-up succeed.
  handleAccountLifecycleCommand(command(120, "S1"));
  joinFinishedLoginThreadsForTest();
  FrontWorker::failSetup = false;
  auto texts = progressTexts("S1");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "102 账户基线查询失败(资金/持仓), 账户未启动");
  // No worker alive and no slot left: a failed set-up has to undo the registration too, or the
  // account would look as if it were running.
  EXPECT_EQ(FrontWorker::alive.load(), 0);
  EXPECT_EQ(accountSlotTable().findAccountSlot("S1"), -1);
  // The gate answers go at once, so another account of this kind could log in although the
  // anchor's own account did not start.
  EXPECT_EQ(waitForMdAnchor(2), kMdGateGo) << "market data and instruments are up: the anchor is ready";

  for (int k = 0; k < 8; ++k) mdDispatcher(k).stop();
  destroyAllAccountWorkers();
  stopAllMarketDataLinks();
  scripted::front().drainAll();  // no instance of this case outlives it
  resetLoginHooks();
  std::filesystem::current_path(oldCwd);
}

TEST(AccountLoginFront, ALoginRefusalReachesTheUserInTheBrokersOwnWords) {
  scripted::ScriptedProgramRoot root("login_refused");
  std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  scripted::front().reset();
  // The script refuses the login with id 3 and a message in GBK. The expected text is UTF-8, so
  // the check covers the conversion as well as the passing on of the broker's wording.
  scripted::front().script().login.reply = scripted::Reply::Refuse;
  scripted::front().script().login.errorId = 3;
  scripted::front().script().login.errorMsg = platform::os::utf8ToGbk("不合法的登录");  // the front's GBK
  TraderSessionTimings fast;
  fast.pauseMs = 0;
  setTraderSessionTimings(fast);
  recordEvents();
  auto account = frontAccount("R1", 0);
  serveOneAccount(*account);
  for (int k = 0; k < 8; ++k) mdDispatcher(k).start(static_cast<uint8_t>(k), nullptr);
  // No batch is applied here, so R1 starts without an anchor having been elected beforehand.
  resetMdPolicyForTest();

  handleAccountLifecycleCommand(command(120, "R1"));
  joinFinishedLoginThreadsForTest();
  bool found = false;
  for (const std::string& t : progressTexts("R1")) {
    // Other progress texts are skipped. The `found` flag is needed because the loop would
    // otherwise pass without checking anything if no refusal had been reported.
    if (t.find("交易账户登录失败 R1-R1") == std::string::npos) continue;
    found = true;
    EXPECT_NE(t.find("[3] 不合法的登录"), std::string::npos) << t;
  }
  EXPECT_TRUE(found) << "the refusal is reported";

  for (int k = 0; k < 8; ++k) mdDispatcher(k).stop();
  destroyAllAccountWorkers();
  stopAllMarketDataLinks();
  scripted::front().drainAll();  // no instance of this case outlives it
  resetLoginHooks();
  // The timings are process-wide; a default-constructed set replaces the zero pause, so later
  // cases do not inherit it.
  setTraderSessionTimings(TraderSessionTimings{});
  std::filesystem::current_path(oldCwd);
}

}  // namespace

#endif  // KS_SCRIPTED_FRONT_PATH

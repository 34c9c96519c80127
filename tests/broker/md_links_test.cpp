/*
 * Runs the market-data link table of kind 4 through login, account switch, refused input and stop,
 * with an in-memory adapter instead of an SDK. The fixture registers a factory that hands out the
 * fake adapters and starts the kind's dispatcher; a login or switch then builds an adapter, logs
 * it in and binds it as the dispatcher's primary. Subscriptions are posted to the dispatcher as
 * commands and end up in the adapter's own record. Commands are applied asynchronously, so a test
 * has to settle the dispatcher before it looks at their effect. Dispatcher, link table and static
 * counters outlive a test, hence the strict teardown and the baselines.
 */
#include "broker/md_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "broker/md_dispatcher.h"
#include "platform/os/debug_output.h"

namespace {

// Kind 4 builds its adapter through the registered factory and needs no library, so the link table
// can be exercised end to end here with an adapter of the test's own.
constexpr int kLinkKind = 4;

// Release() counts and does not delete, so destruction is a separate event that comes from whoever
// owns the adapter. The static counters stay readable after an instance is gone.
struct FakeLinkAdapter : QKMdApi {
  static inline std::atomic<int> alive{0};
  static inline std::atomic<int> destroyed{0};
  // Releases of every adapter: one may be destroyed by the release that the test counts.
  static inline std::atomic<int> releasedTotal{0};
  bool loginOk = true;
  std::atomic<int> releases{0};
  std::mutex m;
  std::vector<std::string> subs;
  std::string investor;

  FakeLinkAdapter() { ++alive; }
  ~FakeLinkAdapter() override {
    --alive;
    ++destroyed;
  }
  bool Init(const char*) override { return true; }
  void Release() override {
    ++releases;
    ++releasedTotal;
  }
  void RegisterFront(const char*) override {}
  // Accepts the request even for the investor "refused"; that account fails later, in
  // WaitForLogin, so the path under test is a login that was sent but not granted.
  int32_t Login(const char*, const char* inv, const char*) override {
    investor = inv;
    return 0;
  }
  // Both directions go into one list, marked "+" or "-", so a test sees the order of the calls as
  // well as the ids. The lock is needed because the dispatcher may call in while the test thread
  // reads through got().
  int32_t SubscribeMarketData(char* ids[], int n) override {
    std::lock_guard<std::mutex> lock(m);
    for (int i = 0; i < n; ++i) subs.push_back(std::string("+") + ids[i]);
    return 0;
  }
  int32_t UnSubscribeMarketData(char* ids[], int n) override {
    std::lock_guard<std::mutex> lock(m);
    for (int i = 0; i < n; ++i) subs.push_back(std::string("-") + ids[i]);
    return 0;
  }
  bool WaitForLogin(int) override { return loginOk && investor != "refused"; }
  void SetCallbackThread(int, int) override {}
  std::vector<std::string> got() {
    std::lock_guard<std::mutex> lock(m);
    return subs;
  }
};

// The password is a marker text that the tests look for in the captured debug output. md_dll is
// left unset, which the case with a missing library relies on.
MdLoginRecord record(const char* investor, const char* front = "local") {
  MdLoginRecord r;
  std::snprintf(r.broker_id, sizeof r.broker_id, "9999");
  std::snprintf(r.investor_id, sizeof r.investor_id, "%s", investor);
  std::snprintf(r.password, sizeof r.password, "pw-never-logged");
  std::snprintf(r.md_front, sizeof r.md_front, "%s", front);
  return r;
}

// Waits up to 2000 naps of 1 ms for the command queue to empty. The fixed 60 ms afterwards leaves
// time for effects that an empty queue does not prove, such as the destruction of a replaced
// adapter.
void settle(MdDispatcher& d) {
  d.wake();
  for (int i = 0; i < 2000 && d.pendingCommandCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

struct MdLinksTest : ::testing::Test {
  // Borrowed pointers in order of creation. An entry remains after its adapter is destroyed, so
  // made[0] must not be dereferenced once a switch has been applied.
  std::vector<FakeLinkAdapter*> made;
  void SetUp() override {
    registerMdAdapterFactory(kLinkKind, [this](int, void* fn) -> QKMdApi* {
      // This kind has no interface library, so the factory has to be given a null library
      // function.
      EXPECT_EQ(fn, nullptr);
      auto* a = new FakeLinkAdapter();
      made.push_back(a);
      return a;
    });
    setMdLoginWaitMsForTest(50);
    mdDispatcher(kLinkKind).start(kLinkKind, nullptr);
  }
  void TearDown() override {
    // The dispatcher stops before the links go, so its thread is no longer running when the
    // adapters are dropped. The factory is cleared because it captured this fixture, which is
    // about to be destroyed.
    mdDispatcher(kLinkKind).stop();
    stopAllMarketDataLinks();
    registerMdAdapterFactory(kLinkKind, nullptr);
    setMdLoginWaitMsForTest(0);  // the default again for later tests of the process
  }
};

TEST_F(MdLinksTest, FirstLoginBuildsTheLinkAndLaterOnesSkip) {
  platform::os::DebugCapture capture;
  ASSERT_TRUE(init_exchange_md(kLinkKind, record("inv1")));
  ASSERT_TRUE(hasMarketDataLink(kLinkKind));
  EXPECT_EQ(marketDataAccountName(kLinkKind), "inv1");
  EXPECT_EQ(mdDispatcher(kLinkKind).primary(), made.at(0));
  // A second login of the kind reports success although nothing is built: inv2 is ignored, inv1
  // keeps the link and the factory has run once.
  EXPECT_TRUE(init_exchange_md(kLinkKind, record("inv2")));
  EXPECT_TRUE(capture.contains("[MD] init_exchange_md SKIP: already inited"));
  EXPECT_EQ(made.size(), 1u);
  EXPECT_FALSE(capture.contains("pw-never-logged"));

  MdDispatcher& d = mdDispatcher(kLinkKind);
  d.post(MdControlCommand::subscribe("rb2410"));
  settle(d);
  // Comparing the whole list also rules out a duplicate subscription or a stray "-" entry.
  EXPECT_EQ(made[0]->got(), std::vector<std::string>{"+rb2410"});
}

// Subscribes through inv1, switches to inv2 and checks that the new adapter receives the earlier
// code without a new subscribe command.
TEST_F(MdLinksTest, SwitchReplaysSubscriptionsAndTheOldAdapterOutlivesItsCallbacks) {
  std::vector<std::string> events;
  setMdAccountStateHook([&](const char* id, int kind, int state) {
    events.push_back(std::string(id) + "/" + std::to_string(kind) + "/" + std::to_string(state));
  });
  ASSERT_TRUE(init_exchange_md(kLinkKind, record("inv1")));
  MdDispatcher& d = mdDispatcher(kLinkKind);
  d.post(MdControlCommand::subscribe("cu2410"));
  settle(d);
  // The counter is static and includes adapters of earlier tests, so the check below compares
  // against this baseline.
  int destroyedBefore = FakeLinkAdapter::destroyed.load();

  std::string reason;
  ASSERT_TRUE(switchMarketDataSource(kLinkKind, record("inv2"), reason)) << reason;
  settle(d);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(d.primary(), made[1]);
  auto replayed = made[1]->got();
  EXPECT_NE(std::find(replayed.begin(), replayed.end(), "+cu2410"), replayed.end()) << "replayed to the new link";
  EXPECT_EQ(marketDataAccountName(kLinkKind), "inv2");
  // The hook was in place before the first login, yet there is one event, from the switch.
  // "inv2/4/3" is account, kind and state, joined in the order of the hook's arguments.
  EXPECT_EQ(events, std::vector<std::string>{"inv2/4/3"});
  EXPECT_EQ(FakeLinkAdapter::destroyed.load(), destroyedBefore + 1) << "old adapter gone once the switch applied";

  // The new link is tried before the old one is given up: a refused login leaves made[1] as
  // primary.
  EXPECT_FALSE(switchMarketDataSource(kLinkKind, record("refused"), reason));
  EXPECT_EQ(reason, "新行情链路建立/登录失败, 已保持原链路不变");
  EXPECT_EQ(d.primary(), made[1]);
  // The hook refers to the local events vector, so it has to be removed before that goes out of
  // scope.
  setMdAccountStateHook(nullptr);
}

TEST_F(MdLinksTest, FailuresAreReportedWithTheirReasons) {
  platform::os::DebugCapture capture;
  std::string reason;
  // No login has run in this test, so there is no link to replace and the switch fails before
  // account data matters.
  EXPECT_FALSE(switchMarketDataSource(kLinkKind, record("x"), reason));
  EXPECT_EQ(reason, "该交易所当前没有行情链路, 无法切换(请先登录一个该类型账户)");
  EXPECT_FALSE(init_exchange_md(5, record("x")));
  EXPECT_FALSE(init_exchange_md(9, record("x")));
  EXPECT_EQ(build_and_login(0, record("x", "not an address")), nullptr);
  // The address is well formed here, which leaves the empty library path as the cause of failure.
  auto noLib = record("x", "tcp://127.0.0.1:1");
  EXPECT_EQ(build_and_login(0, noLib), nullptr);
  // Joined into one text so that the password check covers the output of all the calls above.
  std::string all;
  for (auto& t : capture.texts()) all += t;
  EXPECT_NE(all.find("exchange_type=5"), std::string::npos);
  EXPECT_NE(all.find("[MD] WARN: md_interface_dll is empty, Init() will fail"), std::string::npos);
  EXPECT_EQ(all.find("pw-never-logged"), std::string::npos);
}

TEST_F(MdLinksTest, TheFlowFolderIsBuiltOnlyFromCheckedIds) {
  platform::os::DebugCapture capture;
  // Path climbing, a separator, a bare parent folder and an empty id are each refused, and no link
  // entry is left behind.
  for (const char* investor : {"../../etc", "a/b", "..", ""}) {
    EXPECT_FALSE(init_exchange_md(kLinkKind, record(investor))) << investor;
    EXPECT_FALSE(hasMarketDataLink(kLinkKind));
  }
  // A valid investor id does not help: the broker id is checked as well, here with "99/..".
  MdLoginRecord badBroker = record("inv1");
  std::snprintf(badBroker.broker_id, sizeof badBroker.broker_id, "99/..");
  EXPECT_EQ(build_and_login(kLinkKind, badBroker), nullptr);
  EXPECT_TRUE(made.empty()) << "no adapter is built for an account whose ids are refused";
  EXPECT_TRUE(capture.contains("Init(flow)"));
}

TEST_F(MdLinksTest, ARefusedPrimaryBindingIsAFailure) {
  // Just an address that differs from any adapter's. It occupies the primary slot and is not meant
  // to be called through.
  int sentinel;
  QKMdApi* stale = reinterpret_cast<QKMdApi*>(&sentinel);
  ASSERT_TRUE(mdDispatcher(kLinkKind).try_bind_primary(stale, nullptr, nullptr));
  // The adapter cannot become primary while another pointer holds the slot, so the login fails as
  // a whole and the table stays empty.
  EXPECT_FALSE(init_exchange_md(kLinkKind, record("inv1")));
  EXPECT_FALSE(hasMarketDataLink(kLinkKind));
  // Succeeds because the failed login left the foreign binding alone; it also frees the slot
  // before teardown.
  EXPECT_TRUE(mdDispatcher(kLinkKind).clear_primary(stale));
}

TEST_F(MdLinksTest, StopUnbindsAndReleasesEveryLink) {
  ASSERT_TRUE(init_exchange_md(kLinkKind, record("inv1")));
  ASSERT_EQ(made.size(), 1u);
  const int releasedBefore = FakeLinkAdapter::releasedTotal.load();
  // The adapter may be gone once the stop returns (its last owner may be the stop itself): only the
  // counters outlive it.
  stopAllMarketDataLinks();
  EXPECT_FALSE(hasMarketDataLink(kLinkKind));
  EXPECT_EQ(mdDispatcher(kLinkKind).primary(), nullptr);
  // A lower bound, since the test fixes that the link is released, not how often Release() is
  // called.
  EXPECT_GE(FakeLinkAdapter::releasedTotal.load() - releasedBefore, 1);
}

}  // namespace

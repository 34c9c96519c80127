/*
 * Tests the CTP market-data adapter from both sides: a fake SDK object records the requests it
 * receives, and the tests call the adapter's callbacks directly, mostly on their own thread. The
 * fixture initialises the adapter with the fake, after which a session runs from front connection
 * through login answer to subscriptions. Ticks reach the tick map and the dispatcher's ring when
 * the adapter is bound as the kind's primary, and are counted as drops otherwise. Dispatcher, tick
 * maps, link flags and some counters are shared by the process, so tests take baselines and the
 * teardown clears the binding.
 */
#include "broker/qk_ctp_md_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/runtime/backend_flags.h"
#include "broker/md_dispatcher.h"
#include "broker/tick_map.h"
#include "platform/os/debug_output.h"

namespace {

// A market-data API object that records what the adapter asks of it; the test plays the SDK's
// callback thread by calling the adapter's callbacks itself.
class FakeMdApi : public CThostFtdcMdApi {
 public:
  // Counts without deleting anything: the fixture owns the fake, and tests still read it after the
  // adapter has released it.
  void Release() override { ++releases; }
  void Init() override { ++inits; }
  int Join() override { return 0; }
  const char* GetTradingDay() override { return "20240102"; }
  void RegisterFront(char* a) override { front = a; }
  void RegisterNameServer(char*) override {}
  void RegisterFensUserInfo(CThostFtdcFensUserInfoField*) override {}
  void RegisterSpi(CThostFtdcMdSpi* s) override { spi = s; }
  // Copies the ids, since the buffers belong to the caller, and records the call before running
  // the hook. A hook that blocks thus holds the adapter's thread inside the SDK call.
  int SubscribeMarketData(char* ids[], int n) override {
    std::vector<std::string> call(ids, ids + n);
    subscribeCalls.push_back(call);
    if (insideSubscribe) insideSubscribe();
    return 0;
  }
  int UnSubscribeMarketData(char* ids[], int n) override {
    unsubscribeCalls.push_back(std::vector<std::string>(ids, ids + n));
    return 0;
  }
  int SubscribeForQuoteRsp(char**, int) override { return 0; }
  int UnSubscribeForQuoteRsp(char**, int) override { return 0; }
  // Sends no answer of its own. A login stays pending until the test delivers the response through
  // the adapter's callback.
  int ReqUserLogin(CThostFtdcReqUserLoginField* r, int id) override {
    logins.push_back(*r);
    loginIds.push_back(id);
    return 0;
  }
  int ReqUserLogout(CThostFtdcUserLogoutField*, int) override { return 0; }
  int ReqQryMulticastInstrument(CThostFtdcQryMulticastInstrumentField*, int) override { return 0; }

  // Atomic because one test reads it while another thread is in the adapter's Release().
  std::atomic<int> releases{0};
  int inits = 0;
  std::function<void()> insideSubscribe;  // runs inside SubscribeMarketData (a test holds it there)
  std::string front;
  CThostFtdcMdSpi* spi = nullptr;
  std::vector<std::vector<std::string>> subscribeCalls, unsubscribeCalls;
  std::vector<CThostFtdcReqUserLoginField> logins;
  std::vector<int> loginIds;
};

// createFake() has no state of its own, so the object it returns is passed through this pointer,
// which must be set before Init().
FakeMdApi* g_fake = nullptr;
CThostFtdcMdApi* createFake(const char*, bool udp, bool multicast) {
  // The adapter has to ask for a plain connection, neither UDP nor multicast.
  EXPECT_FALSE(udp);
  EXPECT_FALSE(multicast);
  return g_fake;
}

constexpr int kApiKind = 5;

// Prices sit one either side of last: 3500 gives bid 3499 and ask 3501. The open interest has a
// fraction so that the conversion to a whole number shows.
CThostFtdcDepthMarketDataField depth(const char* code, double last) {
  CThostFtdcDepthMarketDataField d;
  std::memset(&d, 0, sizeof d);
  std::snprintf(d.InstrumentID, sizeof d.InstrumentID, "%s", code);
  std::snprintf(d.ExchangeID, sizeof d.ExchangeID, "SHFE");
  std::snprintf(d.UpdateTime, sizeof d.UpdateTime, "09:30:05");
  d.LastPrice = last;
  d.BidPrice1 = last - 1;
  d.AskPrice1 = last + 1;
  d.Volume = 10;
  d.OpenInterest = 12345.9;
  return d;
}

// The fake is declared before the adapter and so outlives it, which matters because the adapter
// keeps a pointer to it.
struct CtpMdTest : ::testing::Test {
  std::unique_ptr<FakeMdApi> fake = std::make_unique<FakeMdApi>();
  std::unique_ptr<QKCtpMdApi> api = std::make_unique<QKCtpMdApi>();
  std::vector<std::pair<bool, std::string>> messages;

  void SetUp() override {
    g_fake = fake.get();
    api->setSdkCreateFn(&createFake);
    api->setExchangeType(kApiKind);
    api->setMessageCallback([this](bool ok, const char* t) { messages.emplace_back(ok, t); });
    ASSERT_TRUE(api->Init("flow/"));
    // Init() must have registered the adapter as the receiver of the SDK's callbacks.
    ASSERT_EQ(fake->spi, static_cast<CThostFtdcMdSpi*>(api.get()));
  }
  void TearDown() override {
    // Unbinds before the adapter is destroyed, so that the dispatcher keeps no pointer to a dead
    // object.
    mdDispatcher(kApiKind).clear_primary(api.get());
    api.reset();
  }
  // A zeroed response info has ErrorID 0, which means success. The request id is 0 here even when
  // it answers the second login, which was sent with id 1.
  void loginOk() {
    CThostFtdcRspUserLoginField f{};
    CThostFtdcRspInfoField ok{};
    api->OnRspUserLogin(&f, &ok, 0, true);
  }
};

TEST_F(CtpMdTest, LoginBeforeConnectIsSentOnConnectAndAgainAfterReconnect) {
  EXPECT_FALSE(api->Init("again")) << "initialised once";
  // With no connection yet, the login is accepted and remembered but not sent; OnFrontConnected()
  // sends it with the stored account.
  EXPECT_EQ(api->Login("9999", "inv01", "secret"), 0);
  EXPECT_TRUE(fake->logins.empty());
  api->RegisterFront("tcp://127.0.0.1:1");
  EXPECT_EQ(fake->front, "tcp://127.0.0.1:1");
  EXPECT_EQ(fake->inits, 1);
  api->OnFrontConnected();
  ASSERT_EQ(fake->logins.size(), 1u);
  EXPECT_STREQ(fake->logins[0].BrokerID, "9999");
  EXPECT_STREQ(fake->logins[0].UserID, "inv01");
  EXPECT_STREQ(fake->logins[0].Password, "secret");
  loginOk();
  EXPECT_TRUE(api->WaitForLogin(0));
  EXPECT_EQ(mdLinkDown[kApiKind].load(), 0);

  // Three ids with one duplicate: the list keeps rb2410 once and preserves the order of asking.
  char a[] = "rb2410", b[] = "rb2410", c[] = "hc2410";
  char* ids[] = {a, b, c};
  api->SubscribeMarketData(ids, 3);
  EXPECT_EQ(api->subscribedList(), (std::vector<std::string>{"rb2410", "hc2410"}));
  char* one[] = {c};
  api->UnSubscribeMarketData(one, 1);
  EXPECT_EQ(api->subscribedList(), std::vector<std::string>{"rb2410"});
  // Subscribes hc2410 again after its removal so that two codes are on the list when the
  // connection drops.
  api->SubscribeMarketData(one, 1);

  api->OnFrontDisconnected(0x1001);
  EXPECT_FALSE(api->loggedIn());
  EXPECT_EQ(mdLinkDown[kApiKind].load(), 1);
  // Clears the earlier calls so that the check below sees just what the second login sends.
  fake->subscribeCalls.clear();
  api->OnFrontConnected();
  EXPECT_EQ(fake->logins.size(), 2u);
  EXPECT_EQ(fake->loginIds, (std::vector<int>{0, 1}));
  loginOk();
  ASSERT_EQ(fake->subscribeCalls.size(), 1u) << "one call carries every listed id";
  EXPECT_EQ(fake->subscribeCalls[0], (std::vector<std::string>{"rb2410", "hc2410"}));
}

// A code asked before the login is asked again after it; one asked as soon as the login is known (the
// waiter released while the login's callback still runs) went out on its own and is not sent twice.
TEST_F(CtpMdTest, TheLoginAsksAgainOnlyTheCodesAskedBeforeIt) {
  api->Login("9999", "inv01", "pw");
  api->OnFrontConnected();
  char early[] = "hc2410", late[] = "rb2410";
  char* before[] = {early};
  char* after[] = {late};
  api->SubscribeMarketData(before, 1);
  // Runs while the login answer is still being handled, which is how a subscription can arrive
  // between the login becoming known and the replay.
  api->setMessageCallback([&](bool ok, const char*) {
    if (ok) api->SubscribeMarketData(after, 1);
  });
  fake->subscribeCalls.clear();
  loginOk();
  // rb2410 goes out first, from inside the callback; the replay follows with hc2410 alone. The
  // remembered list keeps the order of asking, so it reads the other way round.
  EXPECT_EQ(fake->subscribeCalls, (std::vector<std::vector<std::string>>{{"rb2410"}, {"hc2410"}}));
  EXPECT_EQ(api->subscribedList(), (std::vector<std::string>{"hc2410", "rb2410"}));
}

TEST_F(CtpMdTest, RefusedLoginAndErrorsReachTheMessageCallback) {
  api->Login("9999", "inv01", "pw");
  api->OnFrontConnected();
  CThostFtdcRspInfoField bad{};
  bad.ErrorID = 3;
  std::snprintf(bad.ErrorMsg, sizeof bad.ErrorMsg, "bad password");
  // A refused login may come without a login record, so the adapter has to rely on the response
  // info alone.
  api->OnRspUserLogin(nullptr, &bad, 0, true);
  EXPECT_FALSE(api->WaitForLogin(20));
  api->OnRspError(&bad, 7, true);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], std::make_pair(false, std::string("Md login failed: [3] bad password")));
  EXPECT_EQ(messages[1], std::make_pair(false, std::string("Md OnRspError req=7 [3] bad password")));
  // The marker is the password given to Login(). The expected text "bad password" does not contain
  // "pw", so a match would mean a leak.
  for (auto& m : messages) EXPECT_EQ(m.second.find("pw"), std::string::npos);
}

TEST_F(CtpMdTest, WaitForLoginReturnsAsSoonAsTheLoginArrives) {
  std::thread sdk([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    loginOk();
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(api->WaitForLogin(10000));
  // The answer comes after about 30 ms against a limit of 10 s. Staying below 5 s shows that the
  // waiter is woken and does not sit out its limit.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  sdk.join();
}

TEST_F(CtpMdTest, NoSdkOrNoCountIsRefused) {
  char a[] = "x";
  char* ids[] = {a};
  // The first refusal concerns the count, on a working adapter; the others concern an adapter that
  // was given no create function and has no SDK object.
  EXPECT_EQ(api->SubscribeMarketData(ids, 0), -1);
  QKCtpMdApi bare;
  EXPECT_EQ(bare.SubscribeMarketData(ids, 1), -1);
  EXPECT_EQ(bare.UnSubscribeMarketData(ids, 1), -1);
  EXPECT_FALSE(bare.Init("x")) << "no create function";
}

TEST_F(CtpMdTest, PrimaryTicksAreConvertedPublishedAndQueued) {
  MdDispatcher& hub = mdDispatcher(kApiKind);
  // Both steps come before the first tick: the binding makes this adapter the accepted source, and
  // the contract is registered so that the map can be read by its code.
  ASSERT_TRUE(hub.try_bind_primary(api.get(), nullptr, nullptr));
  register_contract(backendTickMaps[kApiKind], "rb2410");
  uint64_t before = hub.ticksQueued();

  auto d = depth("rb2410", 3500);
  // DBL_MAX is how CTP marks a price that is absent. It must be accepted and stored unchanged,
  // unlike the zero ask further down.
  d.AskPrice1 = DBL_MAX;
  api->OnRtnDepthMarketData(&d);
  QKTick t{};
  ASSERT_TRUE(backendTickMaps[kApiKind].read("rb2410", t));
  EXPECT_EQ(t.askPrice1, DBL_MAX);
  // The time text becomes a number: 09:30:05 gives 9 * 10000 + 30 * 100 + 5 = 93005. The open
  // interest 12345.9 loses its fraction.
  EXPECT_EQ(t.updateTime, 93005);
  EXPECT_EQ(t.openInterest, 12345);
  EXPECT_STREQ(t.exchangeId, "SHFE");
  EXPECT_EQ(t.exchangeType, kApiKind);
  EXPECT_EQ(t.receiveTimeSec, t.receiveTimeNs / 1000000000);
  // Receive times come in steps of 100 ns, so the last two digits are 0.
  EXPECT_EQ(t.receiveTimeNs % 100, 0);
  EXPECT_EQ(hub.ticksQueued(), before + 1);

  // A zero ask and an empty code are both dropped, but just the empty code adds to the counter of
  // ticks without an instrument.
  auto zero = depth("rb2410", 3500);
  zero.AskPrice1 = 0.0;
  api->OnRtnDepthMarketData(&zero);
  auto empty = depth("", 3500);
  uint64_t noId = g_mdTicksWithoutInstrument.load();
  api->OnRtnDepthMarketData(&empty);
  EXPECT_EQ(g_mdTicksWithoutInstrument.load(), noId + 1);
  EXPECT_EQ(hub.ticksQueued(), before + 1) << "dropped ticks do not move the ring";

  std::string longId(40, 'a');
  // The contract is registered under the shortened 31-character id, the form in which the tick
  // with 40 characters is expected to arrive.
  register_contract(backendTickMaps[kApiKind], std::string(31, 'a').c_str());
  auto lng = depth(longId.c_str(), 10);
  // Fills the field to its last byte with no terminator, so the adapter must limit its read by the
  // field size; the ninth character is then lost.
  std::memcpy(lng.ExchangeID, "ABCDEFGHX", sizeof lng.ExchangeID);  // unterminated, 9 bytes
  api->OnRtnDepthMarketData(&lng);
  EXPECT_EQ(hub.ticksQueued(), before + 2);
  ASSERT_TRUE(backendTickMaps[kApiKind].read(std::string(31, 'a').c_str(), t)) << "id cut to 31 characters";
  EXPECT_STREQ(t.exchangeId, "ABCDEFGH") << "exchange id cut to 8 characters";
}

// This test binds no primary, so each tick is refused. The count is exact, while the debug output
// stays at four lines for 20,000 drops.
TEST_F(CtpMdTest, NonPrimaryTicksAreCountedWithLinesAtTheMilestones) {
  platform::os::DebugCapture capture;
  auto d = depth("ni2410", 100);
  for (int i = 0; i < 20000; ++i) api->OnRtnDepthMarketData(&d);
  EXPECT_EQ(api->notPrimaryDrops(), 20000u);
  int lines = 0;
  for (auto& t : capture.texts())
    if (t.find("[MD-NOT-PRIMARY]") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 4);  // 1st, 100th, 10,000th, 20,000th
}

// A second Release() must not reach the SDK again, and the callback receiver is removed so that
// the SDK has no adapter left to call.
TEST_F(CtpMdTest, ReleaseOnceAndNothingRunsAfterwards) {
  api->Release();
  api->Release();
  EXPECT_EQ(fake->releases, 1);
  EXPECT_EQ(fake->spi, nullptr);
  api->OnFrontConnected();
  EXPECT_FALSE(api->connected()) << "a callback after Release does nothing";
}

// Release() must not free the SDK object while another thread is inside one of its calls. The hook
// keeps a subscription there until the test lets it go.
TEST_F(CtpMdTest, ReleaseWaitsForASubscriptionInsideTheSdk) {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, leave = false;
  fake->insideSubscribe = [&] {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    // The wait gives up the mutex, so the test thread can take it while the subscriber is still
    // held inside the SDK call.
    cv.wait(lock, [&] { return leave; });
  };
  std::thread subscriber([&] {
    char code[] = "rb2410";
    char* ids[] = {code};
    api->SubscribeMarketData(ids, 1);  // the dispatcher thread's call during a switch
  });
  {
    // The release may start once the subscriber is known to be inside; otherwise it could win the
    // race and the test would prove nothing.
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    api->Release();
    released = true;
  });
  // Gives the releaser at least 50 ms to finish. A Release() that did not wait would most likely
  // have set the flag by then.
  for (int i = 0; i < 50; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(released.load());
  EXPECT_EQ(fake->releases.load(), 0) << "the SDK was released with a subscription inside it";
  {
    std::lock_guard<std::mutex> lock(m);
    // Changed under the mutex so that the subscriber cannot miss the wake-up. The subscription
    // then returns and Release() can go on, reaching the SDK once.
    leave = true;
    cv.notify_all();
  }
  subscriber.join();
  releaser.join();
  EXPECT_EQ(fake->releases.load(), 1);
  char code[] = "cu2410";
  char* ids[] = {code};
  EXPECT_EQ(api->SubscribeMarketData(ids, 1), -1) << "nothing reaches a released SDK";
}

TEST_F(CtpMdTest, ShutdownDetachesWithoutReleasingTheSdk) {
  // With the flag set, Release() detaches the callbacks but leaves the SDK object alone. The flag
  // belongs to the whole process, so it is put back at once, before the teardown and later tests.
  g_backend_shutting_down.store(1);
  api->Release();
  g_backend_shutting_down.store(0);
  EXPECT_EQ(fake->releases, 0);
  EXPECT_EQ(fake->spi, nullptr);
}

}  // namespace

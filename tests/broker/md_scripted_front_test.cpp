// The market-data road end to end through the scripted front library: a link of kind 0 built from
// the kind's interface library, ticks from the front's callback thread through the kind's ring and
// dispatcher into the tick map and to a subscribed worker, and the re-login with re-subscription
// after the front drops and comes back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "shared/runtime/account_worker.h"
#include "broker/interface_libraries.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/tick_map.h"
#include "scripted_front.h"
#include "scripted_program_root.h"

namespace {

CThostFtdcDepthMarketDataField depth(const char* code, double last, int volume) {
  CThostFtdcDepthMarketDataField d;
  std::memset(&d, 0, sizeof d);
  std::snprintf(d.InstrumentID, sizeof d.InstrumentID, "%s", code);
  std::snprintf(d.ExchangeID, sizeof d.ExchangeID, "SHFE");
  std::snprintf(d.UpdateTime, sizeof d.UpdateTime, "10:15:00");
  d.LastPrice = last;
  d.BidPrice1 = last - 1;
  d.AskPrice1 = last + 1;
  d.Volume = volume;
  return d;
}

template <class F>
bool waitFor(F&& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST(MdScriptedFront, TicksFlowToSubscribersAndAReconnectLogsInAndResubscribes) {
  scripted::ScriptedProgramRoot root("md_road");
  scripted::front().reset();
  std::atomic<int> sunk{0};
  MdDispatcher& d = mdDispatcher(0);
  d.start(0, [&](const QKTick&) { sunk.fetch_add(1); });

  MdLoginRecord rec;
  std::snprintf(rec.broker_id, sizeof rec.broker_id, "9999");
  std::snprintf(rec.investor_id, sizeof rec.investor_id, "inv01");
  std::snprintf(rec.password, sizeof rec.password, "pw");
  std::snprintf(rec.md_front, sizeof rec.md_front, "127.0.0.1:41213");
  // A path from elsewhere is never loaded: the kind's own library under the program root is.
  std::snprintf(rec.md_dll, sizeof rec.md_dll, "/tmp/somewhere/else/libevil.so");
  {
    std::lock_guard<std::mutex> lock(mdSetupMutex());
    ASSERT_TRUE(init_exchange_md(0, rec));
  }
  auto fronts = scripted::front().requests("MdRegisterFront");
  ASSERT_EQ(fronts.size(), 1u);
  EXPECT_STREQ(fronts[0].bytes.data(), "tcp://127.0.0.1:41213");

  AccountWorker* worker = new AccountWorker(0);
  d.post(MdControlCommand::addSubscriber(worker));
  d.post(MdControlCommand::subscribe("rb2410", worker));
  d.wake();
  ASSERT_TRUE(waitFor([] { return !scripted::front().requests("SubscribeMarketData").empty(); }));

  for (int i = 1; i <= 50; ++i) scripted::front().lastMd()->pushDepth(depth("rb2410", 3500 + i, i * 10));
  scripted::front().lastMd()->pushDepth(depth("hc2410", 3000, 1));  // unsubscribed: sink only
  scripted::front().drainAll();
  ASSERT_TRUE(waitFor([&] { return sunk.load() == 51; }));
  EXPECT_EQ(worker->inboundEnqueued(), 50u);
  QKTick t{};
  ASSERT_TRUE(backendTickMaps[0].read("rb2410", t));
  EXPECT_EQ(t.lastPrice, 3550);
  EXPECT_EQ(t.volumeDelta, 10);
  EXPECT_EQ(t.updateTime, 101500);

  scripted::front().lastMd()->disconnect(0x1001);
  scripted::front().drainAll();
  EXPECT_EQ(mdLinkDown[0].load(), 1);
  scripted::front().lastMd()->reconnect();
  scripted::front().drainAll();
  ASSERT_TRUE(waitFor([] { return mdLinkDown[0].load() == 0; }));
  EXPECT_EQ(scripted::front().requests("MdReqUserLogin").size(), 2u);
  auto subs = scripted::front().requests("SubscribeMarketData");
  ASSERT_EQ(subs.size(), 2u) << "the remembered subscription is sent again";
  EXPECT_STREQ(subs[1].bytes.data(), "rb2410");

  d.post(MdControlCommand::removeSubscriber(worker));
  d.stop();
  stopAllMarketDataLinks();
  EXPECT_EQ(scripted::front().requests("MdRelease").size(), 1u);
  delete worker;
}

}  // namespace

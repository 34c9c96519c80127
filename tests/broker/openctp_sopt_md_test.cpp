// The openctp (kind 1) and stock-option (kind 3) market-data links end to end through the scripted
// front library: the link builder creates the registered adapter from the kind's library, ticks flow
// through the kind's ring and dispatcher into its tick map and to a subscribed worker, each build's
// tick acceptance holds, and the link state of the kind follows the front.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "shared/runtime/account_worker.h"
#include "broker/interface_libraries.h"
#include "broker/md_adapter_registration.h"
#include "broker/md_dispatcher.h"
#include "broker/md_links.h"
#include "broker/qk_openctp_md_api.h"
#include "broker/qk_sopt_md_api.h"
#include "broker/tick_map.h"
#include "platform/os/debug_output.h"
#include "support/poll_for.h"
#include "scripted_front.h"
#include "scripted_program_root.h"

namespace {

using scripted::front;

// A template because the two libraries declare separate structs with the same field names. Bid and
// ask are passed in separately so that a test can leave one side at 0; fields not set here are 0
// through the memset.
template <class Depth>
Depth depth(const char* code, double last, double bid, double ask) {
  Depth d;
  std::memset(&d, 0, sizeof d);
  std::snprintf(d.InstrumentID, sizeof d.InstrumentID, "%s", code);
  std::snprintf(d.ExchangeID, sizeof d.ExchangeID, "SSE");
  std::snprintf(d.UpdateTime, sizeof d.UpdateTime, "10:15:00");
  d.LastPrice = last;
  d.BidPrice1 = bid;
  d.AskPrice1 = ask;
  d.Volume = 10;
  return d;
}

template <class F>
bool soptWaitFor(F&& done) {
  return pollFor(done);
}

// One kind's link with a subscribed worker; torn down in order.
class KindLink {
 public:
  // Adapters are registered and the dispatcher is running before build() creates the link, so the
  // first tick already finds a consumer. The sink captures this object, which therefore has to
  // outlive the dispatcher's run.
  explicit KindLink(int kind) : kind_(kind), worker_(new AccountWorker(static_cast<uint8_t>(kind))) {
    registerOpenctpAndSoptMdAdapters();
    setMdLoginWaitMsForTest(3000);
    mdDispatcher(kind).start(kind, [this](const QKTick&) { sunk.fetch_add(1); });
  }
  // stop() comes before the worker is deleted, because the running dispatcher uses both the worker
  // and the sunk counter. The links are dropped while the worker still exists.
  ~KindLink() {
    MdDispatcher& d = mdDispatcher(kind_);
    d.post(MdControlCommand::removeSubscriber(worker_));
    d.stop();
    stopAllMarketDataLinks();
    delete worker_;
  }

  // The investor id follows the kind, for example "inv01" for kind 1 and "inv03" for kind 3. The
  // library path is resolved from the kind's own entry, and the setup mutex is held for the whole
  // login.
  bool build() {
    MdLoginRecord rec;
    std::snprintf(rec.broker_id, sizeof rec.broker_id, "9999");
    std::snprintf(rec.investor_id, sizeof rec.investor_id, "inv%02d", kind_);
    std::snprintf(rec.password, sizeof rec.password, "pw");
    std::snprintf(rec.md_front, sizeof rec.md_front, "127.0.0.1:41213");
    std::snprintf(rec.md_dll, sizeof rec.md_dll, "%s", resolveInterfaceLibrary(mdInterfacePath(kind_)).c_str());
    std::lock_guard<std::mutex> lock(mdSetupMutex());
    return init_exchange_md(kind_, rec);
  }

  // The worker is announced before the subscription that names it. Calling this once per code
  // posts the same worker again, which must not double its ticks: the tests expect one delivery
  // per accepted tick after several calls.
  void subscribe(const char* code) {
    MdDispatcher& d = mdDispatcher(kind_);
    d.post(MdControlCommand::addSubscriber(worker_));
    d.post(MdControlCommand::subscribe(code, worker_));
    d.wake();
  }

  AccountWorker& worker() { return *worker_; }
  // Counts ticks that reach the dispatcher's sink. Atomic because the sink runs apart from the
  // test thread that polls it.
  std::atomic<int> sunk{0};

 private:
  int kind_;
  AccountWorker* worker_;
};

TEST(OpenctpMd, TicksOfKindOneNeedBothBestPricesAndReachTheSubscriber) {
  scripted::ScriptedProgramRoot root("openctp_md");
  front().reset();
  // Set after reset(), which would otherwise clear it, and before the link is built. The front
  // then rejects this code, which must surface as a failure line in the debug output.
  front().script().mdRefusedIds = {"ag2412"};
  platform::os::DebugCapture capture;
  KindLink link(1);
  ASSERT_TRUE(link.build());
  auto adapter = marketDataLink(1);
  // The cast shows that the registered factory produced the adapter class of this kind, not merely
  // some working link.
  ASSERT_NE(dynamic_cast<QKOpenctpMdApi*>(adapter.get()), nullptr);
  EXPECT_NE(front().lastMd(), nullptr) << "the plain CTP factory of the openctp library";
  link.subscribe("rb2410");
  link.subscribe("ag2412");
  // The refused code counts too: the request is sent, and the rejection comes back as an answer.
  ASSERT_TRUE(soptWaitFor([] { return front().requests("SubscribeMarketData").size() == 2; }));

  // The counter is static, so the check uses the difference from here.
  const uint64_t emptyBefore = QKOpenctpMdApi::ticksWithoutInstrument();
  auto* md = front().lastMd();
  md->pushDepth(depth<CThostFtdcDepthMarketDataField>("rb2410", 3500, 3499, 3501));
  md->pushDepth(depth<CThostFtdcDepthMarketDataField>("rb2410", 3510, 0, 3511));  // no best bid: dropped
  md->pushDepth(depth<CThostFtdcDepthMarketDataField>("", 3500, 3499, 3501));     // no code: counted
  front().drainAll();
  // Of the three pushes just the first has a code and both best prices. The sink and the worker
  // therefore see 1 tick each, and the tick without a code adds 1 to the counter.
  ASSERT_TRUE(soptWaitFor([&] { return link.sunk.load() == 1; }));
  EXPECT_EQ(link.worker().inboundEnqueued(), 1u);
  EXPECT_EQ(QKOpenctpMdApi::ticksWithoutInstrument(), emptyBefore + 1);
  QKTick t{};
  ASSERT_TRUE(backendTickMaps[1].read("rb2410", t));
  EXPECT_EQ(t.lastPrice, 3500);
  EXPECT_EQ(t.exchangeType, 1);
  EXPECT_TRUE(soptWaitFor([&] { return capture.contains("[MD-SUB-FAIL] ex=1 "); }));

  md->disconnect(0x1001);
  front().drainAll();
  // The flag can be read directly once the disconnect callback has been drained. After the
  // reconnect it is polled instead, because the recovery includes a new login.
  EXPECT_EQ(mdLinkDown[1].load(), 1);
  md->reconnect();
  front().drainAll();
  EXPECT_TRUE(soptWaitFor([] { return mdLinkDown[1].load() == 0; }));
}

// The same zero bid is accepted for the underlying 510050 and dropped for the option 10004567,
// while a missing last price is dropped even for the underlying.
TEST(SoptMd, UnderlyingsMayShowAnEmptySideOptionsMayNot) {
  scripted::ScriptedProgramRoot root("sopt_md");
  front().reset();
  front().script().mdRefusedIds = {"10009999"};
  platform::os::DebugCapture capture;
  KindLink link(3);
  ASSERT_TRUE(link.build());
  auto adapter = marketDataLink(3);
  ASSERT_NE(dynamic_cast<QKSoptMdApi*>(adapter.get()), nullptr);
  ASSERT_NE(front().lastSoptMd(), nullptr) << "the ctp_sopt factory of the stock-option library";
  // Together with the check above this shows that the link was built by the stock-option factory
  // and not by the plain CTP one.
  EXPECT_EQ(front().lastMd(), nullptr);
  link.subscribe("510050");
  link.subscribe("10004567");
  link.subscribe("10009999");
  ASSERT_TRUE(soptWaitFor([] { return front().requests("SubscribeMarketData").size() == 3; }));

  using Depth = ctp_sopt::CThostFtdcDepthMarketDataField;
  const uint64_t emptyBefore = QKSoptMdApi::ticksWithoutInstrument();
  auto* md = front().lastSoptMd();
  md->pushDepth(depth<Depth>("510050", 2.6, 0, 2.601));      // a fund without bids: accepted
  md->pushDepth(depth<Depth>("10004567", 0.12, 0, 0.13));    // an option without bids: dropped
  md->pushDepth(depth<Depth>("10004567", 0.12, 0.11, 0.13));  // accepted
  md->pushDepth(depth<Depth>("510050", 0, 2.6, 2.601));      // no last price: dropped
  md->pushDepth(depth<Depth>("", 2.6, 2.5, 2.7));            // no code: counted
  front().drainAll();
  // Five pushes give two accepted ticks, the first and the third; the second and fourth are
  // dropped, and the fifth goes to the counter of ticks without a code.
  ASSERT_TRUE(soptWaitFor([&] { return link.sunk.load() == 2; }));
  EXPECT_EQ(link.worker().inboundEnqueued(), 2u);
  EXPECT_EQ(QKSoptMdApi::ticksWithoutInstrument(), emptyBefore + 1);
  QKTick t{};
  ASSERT_TRUE(backendTickMaps[3].read("510050", t));
  // The fourth push carried a bid of 2.6 for this code. Reading 0 shows that the dropped tick did
  // not overwrite the map entry left by the first push.
  EXPECT_EQ(t.bidPrice1, 0);
  EXPECT_EQ(t.exchangeType, 3);
  EXPECT_STREQ(t.exchangeId, "SSE");
  ASSERT_TRUE(backendTickMaps[3].read("10004567", t));
  // Exact comparison of doubles works because the price is expected to pass through without
  // arithmetic.
  EXPECT_EQ(t.bidPrice1, 0.11);
  EXPECT_TRUE(soptWaitFor([&] { return capture.contains("[MD-SUB-FAIL] ex=3 "); }));
  EXPECT_TRUE(capture.contains("10009999"));

  md->disconnect(0x1001);
  front().drainAll();
  EXPECT_EQ(mdLinkDown[3].load(), 1);
  md->reconnect();
  front().drainAll();
  EXPECT_TRUE(soptWaitFor([] { return mdLinkDown[3].load() == 0; }));
  EXPECT_EQ(front().requests("MdReqUserLogin").size(), 2u);
  // Three requests with one code each before the drop, plus one after the new login, make 4: the
  // remembered codes go out together.
  EXPECT_EQ(front().requests("SubscribeMarketData").size(), 4u) << "the remembered codes are asked again";
}

}  // namespace

// Tick subscriptions: one back-end and stream subscription per key, queued and latest delivery with
// one wake-up per burst, the ring's bound, the initial delivery and the snapshot request, removal
// during delivery, the replay after the command channel opens, and tick keys.

#include <gtest/gtest.h>

#include "broker/tick_map.h"
#include "contract/zr_contract.h"
#include "proxy_test_support.h"
#include "transport/proxy/client_proxy.h"

namespace {

using namespace proxy_test;

// Records each delivered price in arrival order and then runs onEach, so a test can act from
// inside a delivery and still finds the current tick counted. A window of 0, the default, means
// the handler names no window of its own.
struct Handler : ITickMarketDataHandler {
  explicit Handler(uintptr_t w = 0) : window(w) {}
  void onTick(const QKTick& t) override {
    prices.push_back(t.lastPrice);
    if (onEach) onEach();
  }
  uintptr_t tickWindowHandle() const override { return window; }
  uintptr_t window;
  std::vector<double> prices;
  std::function<void()> onEach;
};

// The tick is zeroed first, so the fields a test doesn't set, such as bid and ask, are 0. A code
// too long for the field is cut and still terminated.
QKTick tick(int kind, const char* code, double price) {
  QKTick t;
  std::memset(&t, 0, sizeof t);
  std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
  t.exchangeType = static_cast<uint8_t>(kind);
  t.lastPrice = price;
  return t;
}

struct Fixture {
  Fixture() {
    tickPublishStopped = 0;  // an earlier shut-down in this process may have stopped publishing
    auto c = std::make_unique<FakeCommandTransport>();
    auto s = std::make_unique<FakeStreamTransport>();
    // The raw pointers are kept because c and s are empty once they have been moved into the
    // proxy.
    command = c.get();
    stream = s.get();
    proxy = std::make_unique<QKClientProxy>(std::move(c), std::move(s));
    // Drops whatever the stream recorded while the proxy was built, so a test's first take() shows
    // its own subscriptions only.
    stream->take();
  }
  // Runs the UI thread's handling of the posted wake-ups; returns how many there were.
  int runUi() {
    // Draining empties the queue, so messages of another kind are dropped uncounted and a second
    // call without new posts returns 0.
    int n = 0;
    for (const auto& m : ui.drain()) {
      if (m.message != kTickWakeMessage) continue;
      ++n;
      // A non-zero wParam is the id of the one subscriber to serve; 0 serves all of them.
      if (m.wParam) proxy->ticks().deliverToSubscriber(static_cast<int64_t>(m.wParam));
      else proxy->ticks().deliverToAllSubscribers();
    }
    return n;
  }
  // Declared before the proxy, so it is built earlier and destroyed later than the proxy.
  QueuePoster ui;
  FakeCommandTransport* command;
  FakeStreamTransport* stream;
  std::unique_ptr<QKClientProxy> proxy;
};

TEST(TickSubscriptions, OneSubscriptionPerKeyHoweverManyWindows) {
  Fixture f;
  tillerbay::ZRContract rb("rb2510", 0);
  rb.exchange_type = 0;
  Handler a(11), b(12);
  auto& ticks = f.proxy->ticks();
  ASSERT_EQ(ticks.subscribeTickForWindow(&rb, &a, kTickModeQueued, true), 0);
  ASSERT_EQ(ticks.subscribeTickForWindow(&rb, &b, kTickModeQueued, true), 0);
  ticks.subscribeTickForWindow(&rb, &a, kTickModeQueued, true);  // same handler, window and mode
  ticks.subscribeTickForWindow(&rb, &a, kTickModeLatest, true);  // the other mode: a second one
  // The three are a queued, b queued and a latest; the repeated call for a succeeded without
  // adding a fourth.
  EXPECT_EQ(ticks.subscriberCount(), 3u);
  EXPECT_EQ(f.command->codes(), (std::vector<uint16_t>{200}));
  EXPECT_STREQ(f.command->sent[0].contract, "rb2510");
  EXPECT_EQ(f.command->sent[0].volume, 0);
  // The entry is a sign and 1, then the key: kind 0, a bar and the code. Three subscribers still
  // gave a single "+1".
  EXPECT_EQ(f.stream->take(), (std::vector<std::string>{"+1:0|rb2510"}));

  EXPECT_EQ(ticks.unsubscribeTicksForHandler(&a), 0);
  // This removed a in both its modes, but b still holds the key, so neither 201 nor a stream
  // change goes out until b leaves too.
  EXPECT_EQ(f.command->codes().size(), 1u);
  EXPECT_TRUE(f.stream->take().empty());
  ticks.unsubscribeTicksForHandler(&b);
  EXPECT_EQ(f.command->codes(), (std::vector<uint16_t>{200, 201}));
  EXPECT_EQ(f.stream->take(), (std::vector<std::string>{"-1:0|rb2510"}));
  EXPECT_EQ(ticks.unsubscribeTicksForHandler(nullptr), -1);
  EXPECT_EQ(ticks.subscribeTickForWindow(nullptr, &a, 0, true), -1);

  // Neither the handler's window nor the proxy's: refused.
  f.ui.window = false;
  Handler plain;
  EXPECT_EQ(ticks.subscribeTickForWindow(&rb, &plain, 0, true), -1);
}

TEST(TickSubscriptions, QueuedTicksKeepTheirOrderUpToTheRingAndOneWakeUpServesABurst) {
  Fixture f;
  tillerbay::ZRContract rb("rb2510", 0);
  rb.exchange_type = 0;
  Handler a(11);
  auto& ticks = f.proxy->ticks();
  ticks.subscribeTickForWindow(&rb, &a, kTickModeQueued, true);
  // Clears what subscribing may have posted, so that runUi below counts the wake-ups of the pushes
  // alone.
  f.ui.drain();
  // One tick more than the ring holds: prices 3000 to 4024 are pushed and 3000 to 4023 are
  // delivered. The dropped one is the newest, 4024; a full ring does not overwrite its oldest
  // tick.
  for (int i = 0; i < 1025; ++i) {
    QKTick t = tick(0, "rb2510", 3000 + i);
    ticks.onTickPush(t);
  }
  EXPECT_EQ(ticks.droppedFor(&a, 0, "rb2510"), 1);
  EXPECT_EQ(f.runUi(), 1) << "one wake-up for the whole burst";
  ASSERT_EQ(a.prices.size(), 1024u);
  EXPECT_EQ(a.prices.front(), 3000);
  EXPECT_EQ(a.prices.back(), 4023);

  // A tick of a kind above 7 reaches no tick map and no subscriber.
  QKTick odd = tick(9, "rb2510", 1);
  ticks.onTickPush(odd);
  EXPECT_EQ(f.runUi(), 0);
}

TEST(TickSubscriptions, LatestModeGetsTheNewestTickOncePerWakeUpAndWaitsWhileHidden) {
  Fixture f;
  tillerbay::ZRContract rb("rb2510", 0);
  rb.exchange_type = 0;
  Handler a(21);
  auto& ticks = f.proxy->ticks();
  ticks.subscribeTickForWindow(&rb, &a, kTickModeLatest, true);
  // All fifty are pushed before the UI runs, so each replaces the one before it and only price 50
  // is left to deliver.
  for (int i = 1; i <= 50; ++i) {
    QKTick t = tick(0, "rb2510", i);
    ticks.onTickPush(t);
  }
  f.runUi();
  EXPECT_EQ(a.prices, (std::vector<double>{50}));

  f.ui.hidden.insert(21);
  QKTick t = tick(0, "rb2510", 51);
  ticks.onTickPush(t);
  f.runUi();
  EXPECT_EQ(a.prices.size(), 1u) << "hidden: kept pending";
  f.ui.hidden.clear();
  // Price 52 takes the place of the pending 51, so the window, visible again, gets one tick and
  // never sees 51.
  QKTick u = tick(0, "rb2510", 52);
  ticks.onTickPush(u);
  f.runUi();
  EXPECT_EQ(a.prices, (std::vector<double>{50, 52}));

  // A dead window is skipped.
  f.ui.dead.insert(21);
  QKTick v = tick(0, "rb2510", 53);
  ticks.onTickPush(v);
  f.runUi();
  EXPECT_EQ(a.prices.size(), 2u);
}

TEST(TickSubscriptions, InitialDeliveryFromTheTickMapElseASnapshotRequest) {
  Fixture f;
  std::vector<std::string> asked;
  auto& ticks = f.proxy->ticks();
  // The second hook returns false and leaves its tick untouched, so an initial tick can come only
  // from the tick map. The first hook just notes the key it was asked for.
  ticks.setSnapshotHooks([&](int32_t kind, const char* code) { asked.push_back(makeTickKey(kind, code)); },
                         [](int32_t, const char*, QKTick&) { return false; });
  tillerbay::ZRContract rb("rb2510", 0);
  rb.exchange_type = 0;
  Handler first(11), second(12);
  ticks.subscribeTickForWindow(&rb, &first, kTickModeQueued, true);
  EXPECT_EQ(asked, (std::vector<std::string>{"0|rb2510"}));
  QKTick t = tick(0, "rb2510", 3500);
  ticks.onTickPush(t);
  f.runUi();
  // The map now holds 3500, so this subscription posts a wake-up for itself and asks for no
  // snapshot; asked stays at one entry.
  ticks.subscribeTickForWindow(&rb, &second, kTickModeQueued, true);
  const auto posted = f.ui.drain();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].wParam, 0u) << "the new subscriber alone";
  f.proxy->ticks().deliverToSubscriber(static_cast<int64_t>(posted[0].wParam));
  EXPECT_EQ(second.prices, (std::vector<double>{3500}));
  EXPECT_EQ(asked.size(), 1u);
  QKTick latest;
  EXPECT_TRUE(ticks.getLatestTick(0, "rb2510", latest));
  // Kind 8 lies just outside the range 0 to 7 that has tick maps, so the lookup fails even for a
  // code that has a tick.
  EXPECT_FALSE(ticks.getLatestTick(8, "rb2510", latest));
}

TEST(TickSubscriptions, APushedTickIsWhatTheContractsOwnQuoteReads) {
  Fixture f;
  auto& ticks = f.proxy->ticks();
  // No other test in this file uses this code, so the check that it has no tick yet doesn't depend
  // on the order of the tests.
  tillerbay::ZRContract ag("ag2612", 0);
  ag.exchange_type = 0;
  EXPECT_FALSE(ag.hasTick());
  Handler h(21);
  ticks.subscribeTickForWindow(&ag, &h, kTickModeQueued, true);
  QKTick t = tick(0, "ag2612", 7412);
  t.bidPrice1 = 7411;
  t.askPrice1 = 7413;
  ticks.onTickPush(t);
  EXPECT_TRUE(ag.hasTick());
  // Three different prices show which field is read: direction 0 gives the last price, 1 the ask
  // and -1 the bid.
  EXPECT_DOUBLE_EQ(ag.currentQuote(0, false), 7412);
  EXPECT_DOUBLE_EQ(ag.currentQuote(1, false), 7413);
  EXPECT_DOUBLE_EQ(ag.currentQuote(-1, false), 7411);
}

TEST(TickSubscriptions, AHandlerRemovedDuringDeliveryIsNotCalledAgain) {
  Fixture f;
  tillerbay::ZRContract rb("rb2510", 0);
  rb.exchange_type = 0;
  auto& ticks = f.proxy->ticks();
  auto victim = std::make_unique<Handler>(12);
  Handler killer(11);
  killer.onEach = [&] {
    if (victim) {
      // Unsubscribing comes before the reset because the subscription was made with a raw pointer,
      // which the reset leaves dangling. The check on victim makes the hook harmless if it runs
      // again.
      ticks.unsubscribeTicksForHandler(victim.get());
      victim.reset();  // destroyed, as a closing window would be
    }
  };
  ticks.subscribeTickForWindow(&rb, &killer, kTickModeQueued, true);
  ticks.subscribeTickForWindow(&rb, victim.get(), kTickModeQueued, true);
  QKTick t = tick(0, "rb2510", 1);
  ticks.onTickPush(t);
  f.runUi();  // under ASan a call on the destroyed handler would stop here
  EXPECT_EQ(killer.prices.size(), 1u);
}

TEST(TickSubscriptions, ReplayResubscribesEveryKeyAndClearUnsubscribesThem) {
  Fixture f;
  auto& ticks = f.proxy->ticks();
  EXPECT_EQ(ticks.replayTickSubscriptions(), 0u);
  tillerbay::ZRContract combo("SP rb2510&rb2601", 0);
  combo.exchange_type = 0;
  auto leg1 = std::make_unique<tillerbay::ZRContractLeg>();
  std::snprintf(leg1->contract, sizeof leg1->contract, "rb2510");
  auto leg2 = std::make_unique<tillerbay::ZRContractLeg>();
  std::snprintf(leg2->contract, sizeof leg2->contract, "rb2601");
  combo.addLeg(std::move(leg1));
  combo.addLeg(std::move(leg2));
  Handler a(11);
  // With false as the last argument the two legs are subscribed in place of the combination's own
  // code, which gives two keys.
  ticks.subscribeTickForWindow(&combo, &a, kTickModeQueued, false);
  EXPECT_EQ(ticks.keyCount(), 2u);
  f.stream->take();
  EXPECT_EQ(ticks.replayTickSubscriptions(), 2u);
  EXPECT_EQ(f.stream->take(), (std::vector<std::string>{"+1:0|rb2510", "+1:0|rb2601"}));
  ticks.clearAllTickSubscriptions();
  EXPECT_EQ(ticks.keyCount(), 0u);
  EXPECT_EQ(f.stream->take(), (std::vector<std::string>{"-1:0|rb2510", "-1:0|rb2601"}));
  // Two 200s come from subscribing, two from the replay, and the two 201s from the clear.
  EXPECT_EQ(f.command->codes(), (std::vector<uint16_t>{200, 200, 200, 200, 201, 201}));
}

TEST(TickSubscriptions, AContractWithoutATickGetsItsSnapshotThroughTheProxy) {
  Fixture f;
  // Answers with a single record, at 3600, for the first code asked for.
  f.proxy->snapshots().setFetcher([](int32_t, const std::vector<std::string>& codes,
                                     std::vector<MarketSnapshotRecord>& out) {
    MarketSnapshotRecord r;
    std::snprintf(r.code, sizeof r.code, "%s", codes.front().c_str());
    r.lastPrice = 3600;
    out.push_back(r);
    return true;
  });
  tillerbay::ZRContract ag("ag2512", 0);
  ag.exchange_type = 0;
  Handler a(11);
  f.proxy->ticks().subscribeTickForWindow(&ag, &a, kTickModeLatest, true);
  // Waits for the worker to finish as well as for the cache to fill; running the UI earlier could
  // drain the queue before the wake-up is posted.
  ASSERT_TRUE(waitUntil([&] { return f.proxy->snapshots().cacheSize() == 1 && !f.proxy->snapshots().workerRunning(); }));
  f.runUi();
  EXPECT_EQ(a.prices, (std::vector<double>{3600}));
  QKTick latest;
  EXPECT_TRUE(f.proxy->ticks().getLatestTick(0, "ag2512", latest)) << "the snapshot stands in for the last tick";
}

TEST(TickKey, ParsesKindAndCode) {
  // An empty code after the bar is accepted, and so are a leading space and a minus sign. A
  // missing bar, an empty or non-numeric kind and one too large for 32 bits fail, leaving kind -1
  // and an empty code.
  const struct {
    const char* key;
    bool ok;
    int32_t kind;
    const char* code;
  } cases[] = {{"0|rb2510", true, 0, "rb2510"}, {"12|", true, 12, ""},     {" -3|x", true, -3, "x"},
               {"|rb2510", false, -1, ""},      {"ab|rb", false, -1, ""},  {"rb2510", false, -1, ""},
               {"", false, -1, ""},             {"99999999999|x", false, -1, ""}};
  for (const auto& c : cases) {
    // Both start at values no case expects, so a parse that failed without resetting its outputs
    // would show.
    int32_t kind = 5;
    std::string code = "junk";
    EXPECT_EQ(parseTickKey(c.key, kind, code), c.ok) << c.key;
    EXPECT_EQ(kind, c.kind) << c.key;
    EXPECT_EQ(code, c.code) << c.key;
  }
}

}  // namespace

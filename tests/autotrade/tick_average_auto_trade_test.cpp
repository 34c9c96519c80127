// The per-tick kind: its two lines over the price window, the warm-up and readiness, the price a
// tick gives, the replay of the worker's cached prices at activation, the crossings and what they
// do, and its settings in the table it shares with the channel kind.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/tick_kama_ema_auto_trade.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "db/cached_statement.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/strategy_model/future_strategy.h"

using tillerbay::ZRAutoTradeImmediateOrder_TickKamaEma;

namespace {

// The tests build one auto-trade through the factory, hand it to the worker's registry and keep a
// borrowed pointer to drive it. Prices reach it in two ways: by direct onTick calls, or through
// the worker's cache, which onInit replays. onInit comes before the ticks, as it turns the periods
// into a window length and a warm-up. onTick then leaves a crossing in cross, and evaluateSignals
// turns that into queued signals and clears it. The line formulas are checked apart from this
// state, and the settings make a round trip through an SQLite row.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QKTick priced(double last, double bid = 0, double ask = 0) {
    QKTick t;
    // Zeroing the whole tick first makes a case depend on the three prices and the contract alone.
    // Bid and ask left at their default of 0 offer no mid price to fall back on.
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.instrumentId, "rb2410");
    t.lastPrice = last;
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    return t;
}

struct TickAverageAutoTrade : EngineFixture {
    // Borrowed: the worker's registry owns the object once the constructor has moved it there, so
    // the pointer is good only while the registration lasts.
    ZRAutoTradeImmediateOrder_TickKamaEma* a = nullptr;
    TickAverageAutoTrade() {
        worker->setEventSinkAttached(true);
        // The static_cast below is unchecked, so the number given to the factory must be the one
        // for exactly this class.
        auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(36));
        a = static_cast<ZRAutoTradeImmediateOrder_TickKamaEma*>(made.get());
        a->id = 3600;
        a->sequence = 36;
        copyFixedText(a->userId, "u1");
        copyFixedText(a->accountId, id.c_str());
        copyFixedText(a->contract, "rb2410");
        a->longInitPosition = 2;
        a->shortInitPosition = 3;
        a->isCanOpen = 1;
        a->worker = worker.get();
        // The move comes last because made is empty afterwards; the fields above are set through
        // the raw pointer, which still refers to the same object.
        worker->autoTrades().registerForContract("rb2410", std::move(made));
    }
    // Runs before the base fixture is torn down, so the worker still exists when its sink is
    // detached.
    ~TickAverageAutoTrade() override { worker->setEventSinkAttached(false); }
    // Ticks the worker caches for the contract before the auto-trade starts.
    void cache(int count) {
        // These go through the worker's own onTick rather than the auto-trade's, which is what
        // fills the cache. The prices cycle from 3600 to 3606 and start again at 3600 on each
        // call.
        for (int i = 0; i < count; ++i) worker->autoTrades().onTick(priced(3600 + i % 7));
    }
    std::vector<std::string> logLines() { return drainLogLines(*worker); }
    static bool has(const std::vector<std::string>& lines, const std::string& piece) {
        for (const std::string& l : lines)
            if (l.find(piece) != std::string::npos) return true;
        return false;
    }
    struct Queued {
        int side, closeFlag, volume;
        std::string reason;
        bool operator==(const Queued&) const = default;
    };
    // Copies the signals in ring order. The comparisons are order-sensitive, so a close queued
    // after its open would fail them. Call dropRing between two checks to keep the first batch out
    // of the second.
    std::vector<Queued> queued() {
        std::vector<Queued> out;
        a->signalQueue.forEachInRing(
            [&](tillerbay::AutoTradeSignal& g) { out.push_back({g.side, g.closeFlag, g.volume, g.reason}); });
        return out;
    }
};

TEST(TickAverageAutoTradeLines, BothLinesFollowTheirRules) {
    const std::vector<double> window = {10, 11, 13, 12, 15, 16, 14, 18};
    const struct {
        const char* name;
        std::vector<double> prices;
        int fast, slow;
        double power, kama, ema;
    } cases[] = {
        // The fast line walks the last 3 × 2 prices; the slow one weighs the last 4 (or all 8).
        {"squared constant", window, 2, 4, 2.0, 14.489843352862023, 16.268382352941174},
        {"a power of 3", window, 2, 4, 3.0, 13.711573661205424, 16.268382352941174},
        {"a power below 1 is taken as 2", window, 2, 4, 0.5, 14.489843352862023, 16.268382352941174},
        {"a NaN power is taken as 2", window, 2, 4, kNaN, 14.489843352862023, 16.268382352941174},
        {"a slow period longer than the window", window, 2, 20, 2.0, 14.489843352862023, 14.13838064038815},
        {"three prices", {1, 2, 3}, 2, 3, 2.0, 1.5 + 1.5 * 4 / 9, 2.4285714285714284},
        {"a flat window gives its price", {5, 5, 5, 5, 5, 5, 5}, 2, 4, 2.0, 5.0, 5.0},
    };
    for (const auto& k : cases) {
        const auto lines = tillerbay::computeTickAverageLines(k.prices.data(), k.prices.size(), k.prices.back(), k.fast,
                                                              k.slow, k.power);
        EXPECT_NEAR(lines.kama, k.kama, 1e-9) << k.name;
        EXPECT_NEAR(lines.ema, k.ema, 1e-9) << k.name;
    }
    // Fewer prices than one fast period: the mean of them.
    const double few[] = {1, 2, 4};
    EXPECT_NEAR(tillerbay::computeTickAverageLines(few, 3, 4, 5, 4, 2.0).kama, 7.0 / 3, 1e-12);
    // Six prices are exactly three fast periods, so the walk starts at the first one: from 1.5 it
    // goes through 2.611, 3.228 and 4.016 to 5.342. Every step takes the full 4/9, as no two-price
    // stretch reverses.
    const double six[] = {1, 2, 4, 4, 5, 7};
    EXPECT_NEAR(tillerbay::computeTickAverageLines(six, 6, 7, 2, 4, 2.0).kama, 5.342097241274195, 1e-9);
    // A period of 1 has no slow line; the result is NaN rather than the last price.
    EXPECT_TRUE(std::isnan(tillerbay::computeTickAverageLines(six, 6, 7, 1, 1, 2.0).ema));
}

TEST_F(TickAverageAutoTrade, TheDefaultsWarmUpOverTheirWindowAndThePeriodsAreBounded) {
    const struct {
        int fast, slow;
        std::size_t window;
        int warmup;
    } cases[] = {
        {30, 360, 360, 390},
        {1, 0, 360, 390},          // below 2: the defaults
        {200, 100, 600, 230},      // three fast periods
        {20000, 50000, 30000, 10030},  // at most 10,000 each
    };
    for (const auto& k : cases) {
        a->fastPeriod = k.fast;
        a->slowPeriod = k.slow;
        a->onInit(worker.get(), info("rb2410"));
        EXPECT_EQ(a->windowLength(), k.window) << k.fast << "/" << k.slow;
        EXPECT_EQ(a->warmupTicks, k.warmup) << k.fast << "/" << k.slow;
        EXPECT_EQ(a->processType, 1);
    }
    a->fastPeriod = 30;
    a->slowPeriod = 360;
    a->onInit(worker.get(), info("rb2410"));
    for (int i = 0; i < 360; ++i) a->onTick(priced(3600 + i % 5), 0, 0);
    // A full window is not enough: readiness takes one price more than it holds. It also comes
    // before the warm-up of 390 has passed, so the two are separate conditions.
    EXPECT_FALSE(a->isReady()) << "360 prices";
    EXPECT_EQ(a->priceHistory.size(), 360u);
    a->onTick(priced(3601), 0, 0);
    EXPECT_TRUE(a->isReady()) << "the 361st price";
    EXPECT_EQ(a->priceHistory.size(), 360u) << "the window keeps its length";
    EXPECT_EQ(a->priceHistory.back(), 3601);
    EXPECT_EQ(a->tickCount, 361);
}

TEST_F(TickAverageAutoTrade, ATickGivesItsLastPriceElseTheMidAndAnUnpricedTickChangesNothing) {
    a->onInit(worker.get(), info("rb2410"));
    const struct {
        QKTick tick;
        double price;  // NaN: ignored
    } cases[] = {
        {priced(3650, 3649, 3651), 3650},
        {priced(0, 10, 12), 11},
        {priced(kNaN, 10, 12), kNaN},
        {priced(0, 0, 0), kNaN},
    };
    for (const auto& k : cases) {
        const int64_t before = a->tickCount;
        const std::size_t held = a->priceHistory.size();
        a->onTick(k.tick, 1717980000, 0);
        if (std::isnan(k.price)) {
            // An ignored tick must leave both the count and the window alone, or it would bring
            // readiness nearer without a price.
            EXPECT_EQ(a->tickCount, before);
            EXPECT_EQ(a->priceHistory.size(), held);
            continue;
        }
        EXPECT_EQ(a->tickCount, before + 1);
        EXPECT_EQ(a->lastPrice, k.price);
        EXPECT_EQ(a->priceHistory.back(), k.price);
        EXPECT_EQ(a->lastTickTime, 1717980000);
    }
}

TEST_F(TickAverageAutoTrade, TheReplayFillsTheWindowFromTheCacheAndCountsEveryCachedPrice) {
    const struct {
        int added;  // to the cache before this activation
        std::size_t window;
        int64_t counted;
        const char* line;
    } cases[] = {
        {0, 0, 0, nullptr},
        {100, 100, 100, "TickKamaEma 缓存回放灌入 100 笔(累计 100), 继续预热"},
        {260, 360, 360, "TickKamaEma 缓存回放灌入 360 笔(累计 360), 继续预热"},
        {1688, 360, 2048, "TickKamaEma 缓存回放灌入 360 笔(累计 2048), 激活即 ready"},
        {3000, 360, 2048, "TickKamaEma 缓存回放灌入 360 笔(累计 5048), 激活即 ready"},  // the cache holds the last 2,048
    };
    for (const auto& k : cases) {
        cache(k.added);
        // Empties the log so that the lines read after onInit belong to this activation and not to
        // an earlier case.
        logLines();
        a->onInit(worker.get(), info("rb2410"));
        const auto lines = logLines();
        EXPECT_EQ(a->priceHistory.size(), k.window) << k.added;
        EXPECT_EQ(a->tickCount, k.counted) << k.added;
        EXPECT_EQ(a->isReady(), k.counted > 360) << k.added;
        if (k.line != nullptr) {
            EXPECT_TRUE(has(lines, k.line)) << k.added;
        }
        EXPECT_TRUE(has(lines, "TickKamaEma init: FAST=KAMA(30)^2.00 SLOW=EMA(360) warmup=390 tick"));
        EXPECT_TRUE(std::isnan(a->kama)) << "the lines start with the next tick";
    }
    // Oldest first, ending with the latest cached price.
    const AutoTradeTickPrices* prices = worker->autoTrades().tickPrices("rb2410");
    ASSERT_NE(prices, nullptr);
    // count goes on rising past the capacity, so the remainder finds the slot. With 5,048 prices
    // in 2,048 slots the newest is at 5047 % 2048 = 951 and the oldest of the 360 at 4688 % 2048 =
    // 592.
    EXPECT_EQ(a->priceHistory.back(), prices->prices[(prices->count - 1) % AutoTradeTickPrices::kCapacity]);
    EXPECT_EQ(a->priceHistory.front(), prices->prices[(prices->count - 360) % AutoTradeTickPrices::kCapacity]);
}

TEST_F(TickAverageAutoTrade, CrossesPastTheWarmUpOpenAndCloseWithTheirReasons) {
    a->fastPeriod = 2;
    a->slowPeriod = 4;  // W 6, warm-up 34
    a->onInit(worker.get(), info("rb2410"));
    // The 36 flat prices carry the count past the 34-tick warm-up, so the crossing that follows
    // can count.
    std::vector<double> prices(36, 100.0);
    for (double p : {99, 98, 97, 96, 95, 94, 95, 96, 97}) prices.push_back(p);  // the death cross at the 45th
    std::vector<int> crosses;
    for (double p : prices) {
        a->onTick(priced(p), 0, 0);
        crosses.push_back(a->cross);
    }
    // The fast line lags in the fall and so lies above the slow one; on the rebound the slow line
    // catches up first. At the 44th tick they are about 95.45 and 95.29, at the 45th about 96.08
    // and 96.10, which makes the cross -1.
    EXPECT_EQ(crosses.back(), -1);
    EXPECT_EQ(crosses[crosses.size() - 2], 0);
    FutureStrategy* longHeld = tillerbay::createAutoTradeStrategy(*a, 1, 2, 97, "金叉开多", 0, 1);
    ASSERT_NE(longHeld, nullptr);
    longHeld->status = kStrategyNormal;
    // The close takes its volume from the quantity held, while the opposite open takes
    // shortInitPosition. That is why the queue shows 2 and then 3.
    longHeld->accumulate_quantity = 2;
    a->evaluateSignals();
    EXPECT_EQ(queued(), (std::vector<Queued>{{2, 1, 2, "死叉平多"}, {2, 0, 3, "死叉开空"}}));
    // Clearing cross is what keeps a second evaluation, with no tick in between, from queuing the
    // same orders again.
    EXPECT_EQ(a->cross, 0);
    a->signalQueue.dropRing();
    a->evaluateSignals();
    EXPECT_TRUE(queued().empty()) << "a cross is acted on once";

    for (double p : {98, 99, 100, 99, 98, 97}) a->onTick(priced(p), 0, 0);  // the golden cross at the 51st
    ASSERT_EQ(a->cross, 1);
    // The long's quantity stays at 2, so its status alone takes it out of the next evaluation.
    longHeld->status = kStrategyClosed;
    FutureStrategy* shortHeld = tillerbay::createAutoTradeStrategy(*a, -1, 3, 97, "死叉开空", 0, 1);
    ASSERT_NE(shortHeld, nullptr);
    shortHeld->status = kStrategyNormal;
    // Short holdings are negative here, but the queued close carries the plain volume 3 with side
    // 1.
    shortHeld->accumulate_quantity = -3;
    a->evaluateSignals();
    EXPECT_EQ(queued(), (std::vector<Queued>{{1, 1, 3, "金叉平空"}, {1, 0, 2, "金叉开多"}}));
}

TEST_F(TickAverageAutoTrade, NoCrossCountsDuringTheWarmUpAndNoOpenWithoutAFinitePrice) {
    a->fastPeriod = 2;
    a->slowPeriod = 4;
    a->onInit(worker.get(), info("rb2410"));
    // The same shape as above, but inside the 34-tick warm-up.
    for (double p : {100, 100, 99, 98, 97, 96, 95, 94, 95, 96, 97, 98, 99, 100, 99, 98, 97}) {
        a->onTick(priced(p), 0, 0);
        EXPECT_EQ(a->cross, 0);
    }
    // The cross is set by hand to get past the warm-up, leaving the NaN price as the reason no
    // open is queued. Nothing is held, so there is no close to expect either.
    a->cross = 1;
    a->lastPrice = kNaN;
    a->evaluateSignals();
    EXPECT_TRUE(queued().empty());
}

TEST_F(TickAverageAutoTrade, SettingsShareTheAdaptiveAverageTableAndWriteZerosForTheChannelColumns) {
    std::vector<unsigned char> record(tillerbay::kAutoTradeKindOptionsBytes, 0);
    // The signal type and second power are deliberately non-zero in the record: reading 0 back for
    // them shows that the save writes its own zeros instead of copying these fields.
    const int32_t signalType = 3, fast = 12, slow = 1;
    const double p1 = 1.5, p2 = 4.0;
    std::memcpy(record.data() + 188, &signalType, 4);
    std::memcpy(record.data() + 192, &fast, 4);
    std::memcpy(record.data() + 196, &slow, 4);
    std::memcpy(record.data() + 208, &p1, 8);
    std::memcpy(record.data() + 216, &p2, 8);
    a->saveParams(record.data(), 0);
    // This differs from onInit, where a period below 2 falls back to the default; here 1 becomes
    // 2, and the 2 is what gets stored.
    EXPECT_EQ(a->slowPeriod, 2) << "a period below 2 is saved as 2";
    {
        ProgramDatabase& db = programDatabase();
        std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
        CachedStatement st(db, "SELECT kama_signal_type, kama_n1, kama_n2, kama_power1, kama_power2 FROM "
                               "future_autotrade_kama WHERE autotrade_id = ?");
        st.bind(1, static_cast<std::int64_t>(3600));
        ASSERT_EQ(st.step(), SQLITE_ROW);
        EXPECT_EQ(st.int32(0), 0);
        EXPECT_EQ(st.int32(1), 12);
        EXPECT_EQ(st.int32(2), 2);
        EXPECT_EQ(st.real(3), 1.5);
        EXPECT_EQ(st.real(4), 0.0);
    }
    auto other = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(36));
    auto* b = static_cast<ZRAutoTradeImmediateOrder_TickKamaEma*>(other.get());
    b->id = 3600;
    copyFixedText(b->userId, "u1");
    copyFixedText(b->accountId, id.c_str());
    // A fresh object with the same id, user and account finds the row, so the values checked next
    // come from the database and not from the object that saved them.
    b->loadParams(&programDatabase());
    EXPECT_EQ(b->fastPeriod, 12);
    EXPECT_EQ(b->slowPeriod, 2);
    EXPECT_EQ(b->power, 1.5);
    tillerbay::ZRAutoTradeData detail{};
    b->fillKindDetail(detail);
    int32_t n1 = 0;
    double power = 0;
    // The detail is laid out differently from the saved record: the fast period and the power are
    // 12 bytes apart here, but 16 there (192 and 208). The offsets of one cannot be reused for the
    // other.
    std::memcpy(&n1, detail.kindPart + 4, 4);
    std::memcpy(&power, detail.kindPart + 16, 8);
    EXPECT_EQ(n1, 12);
    EXPECT_EQ(power, 1.5);
    b->deleteParams(&programDatabase());
    auto third = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(36));
    auto* c = static_cast<ZRAutoTradeImmediateOrder_TickKamaEma*>(third.get());
    c->id = 3600;
    copyFixedText(c->userId, "u1");
    copyFixedText(c->accountId, id.c_str());
    // Loading into a third, untouched object shows that the row is gone; b would still hold 12 and
    // 1.5 from its own load.
    c->loadParams(&programDatabase());
    EXPECT_EQ(c->fastPeriod, 30) << "without a row the defaults stay";
    EXPECT_EQ(c->power, 2.0);
}

}  // namespace

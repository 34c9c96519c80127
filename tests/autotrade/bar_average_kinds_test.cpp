// The channel kind (two adaptive averages) and the smoother kind (fast and slow smoothed lines):
// their rules at the last completed bar over scripted lines, their settings in their tables, and
// the sealed refusal when either is switched on.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autotrade/auto_trade_base.h"
#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/channel_auto_trade.h"
#include "autotrade/smoother_auto_trade.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/byte_fields.h"
#include "shared/autotrade_model/auto_trade_average_lines.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "shared/records/display_names.h"
#include "shared/strategy_model/future_strategy.h"

using tillerbay::AutoTradeBarSeries;
using tillerbay::ZRAutoTradeImmediateOrder_KAMA;
using tillerbay::ZRAutoTradeImmediateOrder_PHISMOOTH;

namespace {

// Fakes stand in for the average and smoother calculations, so a test dictates the line values bar
// by bar and sees just the kind's own decisions. The fixture installs makers for the fakes,
// registers the kind under test with the worker and keeps a raw pointer to it. A test then sets
// closes and lines, raises the new-bar flag, runs the evaluation and reads the signal queue. Fakes
// and fixture share one Script through a global pointer that is valid only while the fixture
// lives.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The lines the test sets, by bar; what the kinds asked of them.
struct Script {
    std::vector<double> first, second;  // the channel's two averages; the smoother's fast and slow
    // Call counts, so a test can tell a full calculation at the start from one incremental step
    // per bar.
    int full = 0, incremental = 0, calculated = 0;
    // Lengths and powers as the maker received them, which shows what settings the kind passed on.
    std::int32_t n1 = 0, n2 = 0;
    double power1 = 0, power2 = 0;
};
// The maker lambdas capture nothing and the fakes hold no reference to the fixture, so they reach
// the current script through this pointer.
Script* script = nullptr;

// An index outside the scripted values gives NaN instead of an invalid read, so a bar the test did
// not script looks like a bar without a value.
double at(const std::vector<double>& v, std::int32_t i) {
    return i >= 0 && i < static_cast<std::int32_t>(v.size()) ? v[static_cast<std::size_t>(i)] : kNaN;
}

// Values are looked up in the script at the moment of the call. Replacing the vectors between two
// evaluations therefore changes what an already made object returns.
struct ScriptedAverages : tillerbay::AutoTradeAdaptiveAverages {
    void calculateFull(const AutoTradeBarSeries&) override { ++script->full; }
    void calculateIncremental(const AutoTradeBarSeries&, bool includeLast) override {
        // The check sits in the fake because only here is the argument visible. A kind that
        // included the forming bar would fail in whichever test made the call.
        EXPECT_FALSE(includeLast) << "the forming bar is left out";
        ++script->incremental;
    }
    double first(std::int32_t i) const override { return at(script->first, i); }
    double second(std::int32_t i) const override { return at(script->second, i); }
};

struct ScriptedSmoother : tillerbay::AutoTradeSmoother {
    // Stays false until setInput is called, so hasInput tells the kind truthfully whether this
    // object has been given its series.
    bool input = false;
    void setInput(const AutoTradeBarSeries&) override { input = true; }
    bool hasInput() const override { return input; }
    void calculate(const AutoTradeBarSeries&) override { ++script->calculated; }
    double fast(std::int32_t i) const override { return at(script->first, i); }
    double slow(std::int32_t i) const override { return at(script->second, i); }
};

// The type number passed to the constructor must be one for which the factory makes a Kind,
// because the cast from the base class is unchecked.
template <class Kind>
struct BarKindFixture : EngineFixture {
    Script s;
    ScriptedBars bars;
    Kind* a = nullptr;
    explicit BarKindFixture(int type) {
        script = &s;
        worker->setEventSinkAttached(true);
        // The makers are process-wide and must be in place before the kind asks for its lines, or
        // it would not get the fakes. The destructor takes them out again.
        tillerbay::installAutoTradeAverageLineMakers(
            [](std::int32_t n1, double p1, std::int32_t n2, double p2) {
                script->n1 = n1;
                script->power1 = p1;
                script->n2 = n2;
                script->power2 = p2;
                return std::unique_ptr<tillerbay::AutoTradeAdaptiveAverages>(new ScriptedAverages());
            },
            [] { return std::unique_ptr<tillerbay::AutoTradeSmoother>(new ScriptedSmoother()); });
        auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(type));
        // The raw pointer stays usable after the object is moved into the worker's registry below:
        // moving a unique_ptr hands over ownership but leaves the object at its address.
        a = static_cast<Kind*>(made.get());
        a->id = 400 + type;
        a->sequence = type;
        copyFixedText(a->userId, "u1");
        copyFixedText(a->accountId, id.c_str());
        copyFixedText(a->contract, "rb2410");
        a->longInitPosition = 2;
        a->shortInitPosition = 3;
        a->worker = worker.get();
        a->series = &bars;
        worker->autoTrades().registerForContract("rb2410", std::move(made));
    }
    // This runs before the base fixture is torn down. The makers go first, so that nothing can
    // create a fake once the script pointer is null.
    ~BarKindFixture() override {
        tillerbay::installAutoTradeAverageLineMakers(nullptr, nullptr);
        worker->setEventSinkAttached(false);
        script = nullptr;
    }
    // The closes of bars n-3 and n-2 (bar n-1 still forming) and the lines there.
    void lastBars(double c1, double c2, std::vector<double> first, std::vector<double> second) {
        // With three bars, c1 is bar 0, c2 is bar 1 and bar 2 is the forming one. Lines such as
        // {0, 90, 0} thus carry their meaningful value at bar 1.
        bars.closes = {c1, c2, c2};
        s.first = std::move(first);
        s.second = std::move(second);
        // Signals of the previous call are thrown away, so queued() shows the result of this
        // evaluation alone.
        a->signalQueue.dropRing();
        a->newBarFlag = true;
        a->evaluateSignals();
    }
    // Makes a one-lot strategy that counts as an open position without sending an order. The
    // status and the signed quantity, 1 for long and -1 for short, are set by hand.
    FutureStrategy* held(int direction) {
        FutureStrategy* h = tillerbay::createAutoTradeStrategy(*a, direction, 1, 3600, "held", 0, 1);
        h->status = kStrategyNormal;
        h->accumulate_quantity = direction;
        return h;
    }
    // Side 1 buys and side 2 sells. So {1, 0} opens a long, {2, 1} closes a long, {2, 0} opens a
    // short and {1, 1} closes a short.
    std::vector<std::pair<int, int>> queued() {  // (side, close flag)
        std::vector<std::pair<int, int>> out;
        a->signalQueue.forEachInRing([&](tillerbay::AutoTradeSignal& g) { out.emplace_back(g.side, g.closeFlag); });
        return out;
    }
    std::vector<std::string> logLines() { return drainLogLines(*worker); }
    // The block starts as zeros, so a test writes just the fields it is about.
    std::vector<unsigned char> options() { return std::vector<unsigned char>(tillerbay::kAutoTradeKindOptionsBytes, 0); }
    // Asks the manager to switch on the registered object a, not a second object a test may have
    // loaded. The call must return non-zero and leave the kind disabled; the text is handed back
    // for comparison.
    std::string startRefusal() {
        tillerbay::AutoTradeManager manager(*worker);
        std::string error;
        EXPECT_NE(manager.switchAutotradeStatus("rb2410", "u1", id.c_str(), a->id, 1, error), 0);
        EXPECT_EQ(a->isEnabled, 0);
        return error;
    }
};

struct ChannelAutoTrade : BarKindFixture<ZRAutoTradeImmediateOrder_KAMA> {
    ChannelAutoTrade() : BarKindFixture(4) {}
};
struct SmootherAutoTrade : BarKindFixture<ZRAutoTradeImmediateOrder_PHISMOOTH> {
    SmootherAutoTrade() : BarKindFixture(35) {}
};

TEST_F(ChannelAutoTrade, ACloseBreakingThroughALineEntersAndACloseBackInsideExits) {
    a->onInit(worker.get(), info("rb2410"));
    EXPECT_EQ(s.full, 1) << "computed in full at the start";
    // No settings were loaded in this test, so these four values are what the kind starts with by
    // itself.
    EXPECT_EQ(s.n1, 30);
    EXPECT_EQ(s.n2, 50);
    EXPECT_EQ(s.power1, 3.0);
    EXPECT_EQ(s.power2, 3.14);
    // Either average may be the upper line; here the upper is 110 and the lower 90 at bar n-2.
    const std::vector<double> low = {0, 90, 0}, high = {0, 110, 0};
    // An entry needs a crossing between the two completed closes, and reaching the line is enough:
    // 109 then 110 against an upper line of 110 buys. From 110 to 110 nothing is crossed, so a
    // held long is sold instead.
    const struct {
        const char* name;
        double c1, c2;
        int holding;  // 1 long, -1 short
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"closing exactly on the upper line from below enters long", 109, 110, 0, {{1, 0}}},
        {"breaking down through the lower line enters short", 91, 89, 0, {{2, 0}}},
        {"closing at the upper line again exits the long", 110, 110, 1, {{2, 1}}},
        {"a close inside the channel exits a long", 120, 100, 1, {{2, 1}}},
        {"a close inside the channel exits a short", 80, 100, -1, {{1, 1}}},
        {"a break up with a long held enters nothing", 109, 111, 1, {}},
        {"a close inside without positions does nothing", 100, 101, 0, {}},
    };
    for (const auto& k : cases) {
        FutureStrategy* h = k.holding != 0 ? held(k.holding) : nullptr;
        lastBars(k.c1, k.c2, low, high);
        EXPECT_EQ(queued(), k.expected) << k.name;
        // The flag is used up even by a bar that queues nothing.
        EXPECT_FALSE(a->newBarFlag);
        // Strategies outlive the case in the worker, so this one is marked closed. Otherwise the
        // next case would start with a position it does not expect.
        if (h != nullptr) h->status = kStrategyClosed;
    }
    EXPECT_EQ(s.incremental, static_cast<int>(std::size(cases)));
    // The same closes with the two lines swapped must give the same entry, so upper and lower are
    // decided by value and not by position.
    lastBars(109, 110, high, low);
    EXPECT_EQ(queued(), (std::vector<std::pair<int, int>>{{1, 0}})) << "the first average may be the upper line";
    lastBars(109, 110, {0, kNaN, 0}, high);
    EXPECT_TRUE(queued().empty()) << "a NaN average gives no signal";
    // The flag was consumed by the call before, so this evaluation must not touch the averages.
    // The total is seven cases plus the two lastBars calls above, nine in all.
    a->evaluateSignals();
    EXPECT_EQ(s.incremental, static_cast<int>(std::size(cases)) + 2) << "no new bar, no update";
}

TEST_F(ChannelAutoTrade, AnotherRuleVariantGivesNoSignalButStillWritesTheDebugLine) {
    a->kamaSignalType = 1;
    a->isDebug = true;
    a->onInit(worker.get(), info("rb2410"));
    // Empties the log of what the start wrote, so that the last line read below comes from the
    // evaluation.
    logLines();
    // These closes and lines enter long in the test above, so the empty queue here can only come
    // from the other rule variant.
    lastBars(109, 110, {0, 90, 0}, {0, 110, 0});
    EXPECT_TRUE(queued().empty());
    const auto lines = logLines();
    // Stops the test here when nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("开多[0] 平多[0] 开空[0] 平空[0]  close1: 109 close2: 110 upper: 110.00 lower: 90.00"),
              std::string::npos)
        << lines.back();
}

TEST_F(ChannelAutoTrade, SettingsRoundTripThroughTheTableAndTheKindIsSealed) {
    auto record = options();
    // The offsets are part of the record's layout: three 32-bit numbers from 188 on, then two
    // doubles at 208 and 216. Moving a field in the record breaks this test.
    putNumberAt<std::int32_t>(record.data(), 188, 2);
    putNumberAt<std::int32_t>(record.data(), 192, 12);
    putNumberAt<std::int32_t>(record.data(), 196, 26);
    putNumberAt<double>(record.data(), 208, 2.5);
    putNumberAt<double>(record.data(), 216, 4.5);
    a->saveParams(record.data(), 0);
    // A second object under the same id, user and account does the loading, so the values checked
    // below must have come from the table and not from the memory of a.
    auto again = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(4));
    auto* b = static_cast<ZRAutoTradeImmediateOrder_KAMA*>(again.get());
    b->id = a->id;
    copyFixedText(b->userId, "u1");
    copyFixedText(b->accountId, id.c_str());
    b->loadParams(&programDatabase());
    EXPECT_EQ(b->kamaSignalType, 2);
    EXPECT_EQ(b->kamaN1, 12);
    EXPECT_EQ(b->kamaN2, 26);
    EXPECT_EQ(b->kamaPower1, 2.5);
    EXPECT_EQ(b->kamaPower2, 4.5);
    tillerbay::ZRAutoTradeData detail{};
    b->fillKindDetail(detail);
    // The detail has its own layout, not the record's shifted by a constant: 188 becomes 0 and 196
    // becomes 8, but 216 becomes 24.
    EXPECT_EQ(numberAt<std::int32_t>(detail.kindPart, 0), 2);
    EXPECT_EQ(numberAt<std::int32_t>(detail.kindPart, 8), 26);
    EXPECT_EQ(numberAt<double>(detail.kindPart, 24), 4.5);
    b->onInit(worker.get(), info("rb2410"));
    EXPECT_EQ(s.n1, 12) << "the core takes the loaded lengths";
    EXPECT_EQ(startRefusal(), "rb2410 算法交易[4] 类型[" + autotradeTypeName(4) + "]已封存, 禁止激活！");
}

TEST_F(SmootherAutoTrade, CrossingsEnterAndExitAndNameWhatIsHeld) {
    a->onInit(worker.get(), info("rb2410"));
    // Four closes make bar 2 the last completed one, so a crossing is judged between bars 1 and 2.
    // Fast 10 then 12 against slow 11 and 11 is a golden cross; 12 then 10 is a death cross.
    const struct {
        const char* name;
        std::vector<double> fast, slow;
        // The value 2 stands for one long and one short held together; 0 for none.
        int holding;
        std::vector<std::pair<int, int>> expected;
        // Null where no particular log line is asked for.
        const char* logged;
    } cases[] = {
        {"a golden cross without strategies enters long", {0, 10, 12}, {0, 11, 11}, 0, {{1, 0}}, "空头持仓为: 0"},
        {"lines that touch after the slow was above count", {0, 10, 11}, {0, 11, 11}, 0, {{1, 0}}, "空头持仓为: 0"},
        {"a golden cross with a long held only logs it and closes the short", {0, 10, 12}, {0, 11, 11}, 2, {{1, 1}},
         "多头持仓为: 1"},
        {"a death cross enters short", {0, 12, 10}, {0, 11, 11}, 0, {{2, 0}}, "多头持仓为: 0"},
        {"no crossing", {0, 12, 13}, {0, 11, 11}, 0, {}, nullptr},
        {"a NaN line gives no crossing", {0, kNaN, 12}, {0, 11, 11}, 0, {}, nullptr},
    };
    for (const auto& k : cases) {
        std::vector<FutureStrategy*> open;
        if (k.holding == 2) {
            open.push_back(held(1));
            open.push_back(held(-1));
        }
        logLines();
        bars.closes = {3600, 3601, 3602, 3603};
        s.first = k.fast;
        s.second = k.slow;
        a->signalQueue.dropRing();
        a->newBarFlag = true;
        a->evaluateSignals();
        EXPECT_EQ(queued(), k.expected) << k.name;
        const auto lines = logLines();
        if (k.logged != nullptr) {
            bool found = false;
            // The whole line must match, but other lines may stand before or after it.
            for (const auto& l : lines) found = found || l == k.logged;
            EXPECT_TRUE(found) << k.name;
        }
        for (FutureStrategy* h : open) h->status = kStrategyClosed;
    }
    EXPECT_EQ(a->x, 1717380000 + 180) << "the time of the forming bar";
    // Cases without a crossing and the one with a NaN count too, which gives six calculations for
    // six cases.
    EXPECT_EQ(s.calculated, static_cast<int>(std::size(cases))) << "recomputed on every new bar";
}

TEST_F(SmootherAutoTrade, TheThresholdIsStoredAndEveryStartSetsItTo500) {
    auto record = options();
    putNumberAt<std::int32_t>(record.data(), 184, 7);
    a->saveParams(record.data(), 0);
    auto again = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(35));
    auto* b = static_cast<ZRAutoTradeImmediateOrder_PHISMOOTH*>(again.get());
    b->id = a->id;
    copyFixedText(b->userId, "u1");
    copyFixedText(b->accountId, id.c_str());
    b->loadParams(&programDatabase());
    EXPECT_EQ(b->openOrderThresholdTick, 7);
    tillerbay::ZRAutoTradeData detail{};
    b->fillKindDetail(detail);
    EXPECT_EQ(numberAt<std::int32_t>(detail.kindPart, 32), 7);
    // The start overwrites the loaded 7, so the stored threshold does not survive it.
    b->onInit(worker.get(), info("rb2410"));
    EXPECT_EQ(b->openOrderThresholdTick, 500);
    b->deleteParams(&programDatabase());
    // Clears the 500 left by the start. If the row were still there, the load would bring back 7.
    b->openOrderThresholdTick = 0;
    b->loadParams(&programDatabase());
    EXPECT_EQ(b->openOrderThresholdTick, 0) << "the row is gone";
    EXPECT_EQ(startRefusal(), "rb2410 算法交易[35] 类型[" + autotradeTypeName(35) + "]已封存, 禁止激活！");
}

}  // namespace

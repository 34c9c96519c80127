// The auto-trade manager on a worker: the step of one auto-trade (the close before each session's
// end, the effective time, the tick's time in the context, readiness), the bar series it keeps and
// feeds, and the switch, debug, delete and hand-order commands with their refusals.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "autotrade/auto_trade_manager.h"
#include "autotrade/autotrade_build_service.h"
#include "autotrade/indicator_auto_trade.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "core/code_page.h"
#include "core/strategy_trigger_line.h"
#include "db/autotrade_data.h"
#include "shared/records/display_names.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/strategy_model/future_strategy.h"
#include "support/poll_for.h"

using tillerbay::AutoTradeBarSeries;
using tillerbay::AutoTradeManager;
using tillerbay::ZRAutoTrade;

namespace {

// 2024-06-10 00:00 China time.
constexpr int64_t kDay = 1717948800;
// Takes the time as a number such as 1457, giving 14 hours and 57 minutes after midnight; 57 alone
// is 00:57. All times fall on one date, so a later row of a test may go back in time.
int64_t at(int hhmm) { return kDay + hhmm / 100 * 3600 + hhmm % 100 * 60; }

// Stands in for a real kind: it trades nothing and records how often and with what time the
// manager stepped it, and lets a test set its readiness.
struct Probe : ZRAutoTrade {
    int steps = 0, sessionCloses = 0;
    int64_t stepTime = 0;
    int stepHhmm = 0;
    bool ready = true;
    int onMarketData(tillerbay::AutoTradeContext& c) override {
        ++steps;
        stepTime = c.time;
        stepHhmm = c.hhmm;
        return 0;
    }
    void closeAllAtSessionEnd() override { ++sessionCloses; }
    bool isReady() const override { return ready; }
};

// Each merge adds a bar, so the bar count tells how many ticks reached the series.
struct Bars : AutoTradeBarSeries {
    int32_t bars = 0;
    int32_t barCount() const override { return bars; }
    void mergeBar(int64_t, double, double, double, double, double) override { ++bars; }
    void mergeBarWithSession(int64_t, double, double, double, double, double, bool, int, int, int) override { ++bars; }
};

struct ManagerFixture : EngineFixture {
    AutoTradeManager* manager = nullptr;
    std::mutex jobsMutex;
    std::vector<tillerbay::AutotradeBuildJob> jobs;
    ManagerFixture() {
        auto& service = tillerbay::AutotradeBuildService::instance();
        // The service calls this on a thread of its own, so the list of jobs is guarded. The hook
        // captures the fixture and has to be replaced before the fixture goes.
        service.setBuildForTest([this](const tillerbay::AutotradeBuildJob& job) {
            std::lock_guard<std::mutex> lock(jobsMutex);
            jobs.push_back(job);
            return std::unique_ptr<AutoTradeBarSeries>(new Bars());
        });
        // The event carries the built series as a raw pointer, and whoever takes delivery owns it.
        // It is deleted here, so a start under test ends without a series in the manager unless
        // the test installs one itself.
        service.setDeliverForTest([](AccountWorker&, const InboundEvent& e) {
            delete reinterpret_cast<AutoTradeBarSeries*>(e.payload);
            return true;
        });
        worker->setEventSinkAttached(true);  // the test drains the status records itself
        auto made = std::make_unique<AutoTradeManager>(*worker);
        // The raw pointer is kept for the tests while ownership moves to the worker below; it is
        // good until the destructor clears the manager.
        manager = made.get();
        worker->autoTrades().setManager(std::move(made));
    }
    ~ManagerFixture() override {
        // The manager goes while the worker it refers to is still there.
        worker->autoTrades().setManager(nullptr);
        worker->setEventSinkAttached(false);
        auto& service = tillerbay::AutotradeBuildService::instance();
        // The service is shared by the whole process, so the real build and delivery are put back
        // for whatever test runs next.
        service.setBuildForTest(&tillerbay::buildAutotradeJobSeries);
        service.setDeliverForTest([](AccountWorker& w, const InboundEvent& e) { return w.postInboundEvent(e, true); });
    }
    template <class T = Probe>
    T* add(int64_t autoTradeId, int type = 1, bool stored = false) {
        // The object is set up by hand without onInit, so tests that need the contract information
        // have to see to it themselves. The hosting owns it after registration, and the returned
        // pointer dies when it is unloaded.
        auto a = std::make_unique<T>();
        a->id = autoTradeId;
        a->autotradeType = type;
        a->sequence = static_cast<int32_t>(autoTradeId);
        copyFixedText(a->userId, "u1");
        copyFixedText(a->accountId, id.c_str());
        copyFixedText(a->contract, "rb2410");
        a->worker = worker.get();
        if (stored) addAutotrade(programDatabase(), *a);
        return static_cast<T*>(worker->autoTrades().registerForContract("rb2410", std::move(a)));
    }
    // Empties the outbound queue and keeps only the auto-trade status records. Tests also call it
    // for its side effect, to discard what the set-up published before they count.
    std::vector<QKAutotradeStatus> statuses() {
        std::vector<QKAutotradeStatus> out;
        while (const StreamEvent* ev = worker->peekOutboundEvent()) {
            if (ev->type == 4 && ev->code == 700) {
                QKAutotradeStatus s;
                std::memcpy(&s, ev->payload, sizeof s);
                out.push_back(s);
            }
            worker->popOutboundEvent();
        }
        return out;
    }
    // The value is the target state: 1 starts, 0 stops and 2 archives.
    int switchTo(int64_t autoTradeId, int value, std::string& error) {
        return manager->switchAutotradeStatus("rb2410", "u1", id.c_str(), autoTradeId, value, error);
    }
};

using AutoTradeManagerStep = ManagerFixture;
using AutoTradeManagerCommands = ManagerFixture;

TEST_F(AutoTradeManagerStep, TheCloseBeforeEachSessionEndRunsOncePerWindow) {
    // The night session ends at 01:00, past midnight, so its window has to be found by the clock
    // time and not by the order of the ticks.
    info("rb2410")->nightClose = 100;
    Probe* a = add(7001);
    // The window opens two minutes before the session's end: 14:58 for 15:00 and 00:58 for 01:00.
    // Further ticks inside it must not close again, and once a tick falls outside, the next window
    // counts afresh.
    a->isProcessIntraDayTrade = true;
    const struct {
        int hhmm;
        int closes;
    } steps[] = {
        {1457, 0}, {1458, 1}, {1459, 1}, {1500, 1}, {1501, 1},  // the day close
        {2359, 1}, {57, 1},   {58, 2},   {59, 2},   {100, 2},   // the night close after midnight
        {1458, 3},                                              // the next day's close runs again
    };
    for (const auto& s : steps) {
        manager->onAutoTradeTick(*a, at(s.hhmm));
        EXPECT_EQ(a->sessionCloses, s.closes) << s.hhmm;
    }
    Probe* off = add(7002);
    manager->onAutoTradeTick(*off, at(1458));
    EXPECT_EQ(off->sessionCloses, 0) << "only with the intraday switch on";
}

TEST_F(AutoTradeManagerStep, TheStepWaitsForTheEffectiveTimeAndSeesTheTicksTime) {
    Probe* a = add(7003);
    // The effective time is in epoch seconds and inclusive: the tick at exactly 10:00 already runs
    // the step.
    a->effectiveTime = static_cast<int32_t>(at(1000));
    manager->onAutoTradeTick(*a, at(959));
    EXPECT_EQ(a->steps, 0);
    manager->onAutoTradeTick(*a, at(1000));
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(a->effectiveTime, 0) << "cleared once reached";
    manager->onAutoTradeTick(*a, at(1131));
    EXPECT_EQ(a->stepTime, at(1131));
    EXPECT_EQ(a->stepHhmm, 1131) << "the tick's time, not the worker's clock";
}

TEST_F(AutoTradeManagerStep, AChangeOfReadinessIsPublishedOnce) {
    Probe* a = add(7004);
    // Clears whatever the registration published, so that the two changes below can be counted
    // exactly.
    statuses();
    // Four ticks give two records: the first because nothing had been reported yet, the third
    // because readiness changed. The second and fourth repeat a known state.
    manager->onAutoTradeTick(*a, at(1000));
    manager->onAutoTradeTick(*a, at(1001));
    a->ready = false;
    manager->onAutoTradeTick(*a, at(1002));
    manager->onAutoTradeTick(*a, at(1003));
    const auto seen = statuses();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].ready, 1);
    EXPECT_EQ(seen[1].ready, 0);
}

TEST_F(AutoTradeManagerStep, ABuiltSeriesReplacesTheOldAndTakesTheTicksOfEnabledAutoTrades) {
    auto* a = add<tillerbay::ZRAutoTradeImmediateOrderIndicator>(7005);
    manager->initAutotradeSeries(*a, nullptr);
    EXPECT_EQ(manager->seriesOf(7005), nullptr) << "a failed build leaves the auto-trade without series";
    manager->initAutotradeSeries(*a, std::make_unique<Bars>());
    auto* second = new Bars();
    // The manager owns the series and drops the earlier one here; the raw pointer is kept to watch
    // the one now in use.
    manager->initAutotradeSeries(*a, std::unique_ptr<AutoTradeBarSeries>(second));
    EXPECT_EQ(manager->seriesOf(7005), second);
    // The auto-trade borrows the manager's series, so the pointer has to be set again whenever the
    // series is replaced.
    EXPECT_EQ(a->series, second) << "the formula kind reads the series it was given";

    QKTick t{};
    copyFixedText(t.instrumentId, "rb2410");
    t.lastPrice = 3600;
    manager->onAutoTradeContractTick("rb2410", at(1000), t);
    EXPECT_EQ(second->bars, 0) << "switched off: no merge";
    // Being switched on is checked at each tick, so no new series is needed for merging to begin.
    a->isEnabled = 1;
    manager->onAutoTradeContractTick("rb2410", at(1000), t);
    EXPECT_EQ(second->bars, 1);
    EXPECT_TRUE(a->newBarFlag);
}

// A formula kind that shows its latest tick.
struct TickWatcher : tillerbay::ZRAutoTradeImmediateOrderIndicator {
    using ZRAutoTradeImmediateOrderBase::latestTick;
};

TEST_F(AutoTradeManagerStep, AKindReadsTheLatestTickAsTheHostingKeepsItAndCopiesAnyOther) {
    auto* a = add<TickWatcher>(7006);
    manager->initAutotradeSeries(*a, std::make_unique<Bars>());
    a->isEnabled = 1;
    a->processType = 0;  // no step: only the tick list is watched
    // Each tick is a local that ends with its pass of the loop; a kind that kept the address of
    // the caller's tick would read dead memory afterwards.
    for (double price : {3600.0, 3601.0}) {
        QKTick t{};
        copyFixedText(t.instrumentId, "rb2410");
        t.lastPrice = price;
        worker->autoTrades().onTick(t);
    }
    // The hosting's ticks above are gone: the kind still reads the last one.
    ASSERT_NE(a->latestTick(), nullptr);
    EXPECT_EQ(a->latestTick()->lastPrice, 3601);
    QKTick own{};
    own.lastPrice = 3599;
    a->onTick(own, 0, 0);
    // Changing the caller's tick afterwards must not show through; 3599 proves a copy was taken.
    own.lastPrice = 1;
    EXPECT_EQ(a->latestTick()->lastPrice, 3599) << "a tick handed by anyone else is copied";
}

// One-minute bars: a tick of a new minute starts a bar.
struct MinuteBars : AutoTradeBarSeries {
    std::vector<int64_t> minutes;
    std::vector<double> closes;
    int32_t barCount() const override { return static_cast<int32_t>(minutes.size()); }
    double barClose(int32_t i) const override { return closes[static_cast<std::size_t>(i)]; }
    void mergeBar(int64_t t, double, double, double, double c, double) override {
        // The bar's key is the epoch minute, so any change of minute starts a bar, also a step
        // back in time. Ticks of the same minute replace the close.
        if (minutes.empty() || minutes.back() != t / 60) {
            minutes.push_back(t / 60);
            closes.push_back(c);
        }
        closes.back() = c;
    }
    void mergeBarWithSession(int64_t t, double o, double h, double l, double c, double v, bool, int, int, int) override {
        mergeBar(t, o, h, l, c, v);
    }
};

// A formula kind switched on with three completed one-minute bars before 10:00.
tillerbay::ZRAutoTradeImmediateOrderIndicator* addFormulaWithBars(ManagerFixture& f, int64_t autoTradeId) {
    auto* a = f.add<tillerbay::ZRAutoTradeImmediateOrderIndicator>(autoTradeId);
    auto* bars = new MinuteBars();
    // The completed bars give the formula a history, and the first tick at 10:00 then opens a
    // fourth bar.
    for (int hhmm : {957, 958, 959}) bars->mergeBar(at(hhmm), 3600, 3600, 3600, 3600, 1);
    f.manager->initAutotradeSeries(*a, std::unique_ptr<AutoTradeBarSeries>(bars));
    a->isEnabled = 1;
    return a;
}

// A tick of rb2410 at `t` through the hosting.
void hostTick(ManagerFixture& f, int64_t t) {
    QKTick k{};
    copyFixedText(k.instrumentId, "rb2410");
    k.lastPrice = 3600;
    k.bidPrice1 = 3599;
    k.askPrice1 = 3601;
    // This is the time the step and the bars go by, so a test moves the clock by what it passes
    // here.
    k.receiveTimeSec = t;
    f.worker->autoTrades().onTick(k);
}

// The hosting's tick through the manager's walk of the contract: a formula kind at rest is left out
// of the step only while nothing in its state asks for it, so each of these is still acted on at the
// next tick of the same bar.
TEST_F(AutoTradeManagerStep, TheContractsTickStepsAFormulaKindAtRestWheneverItsStateHasWork) {
    auto* a = addFormulaWithBars(*this, 7007);
    int64_t now = at(1000);
    auto tickAt = [&](int64_t t) { hostTick(*this, t); };
    tickAt(now);
    EXPECT_EQ(a->lastReadyState, 1) << "the first tick steps it and reports its readiness";
    EXPECT_FALSE(a->newBarFlag) << "its bar reached the rule (here without a formula language: its error)";
    EXPECT_TRUE(a->formulaErrorLogged);
    // After the first tick has dealt with the new bar and the readiness, this one finds nothing to
    // do and leaves the kind at rest.
    tickAt(++now);

    // A waiting signal is taken (and, opening switched off, dropped) at the next tick.
    a->queueOpenSignal(1, "test", 1);
    // Opening is off by default here, so the signal is taken from the queue without becoming the
    // current one.
    tickAt(++now);
    EXPECT_EQ(a->signalQueue.ringCount(), 0u);
    EXPECT_EQ(a->currentSignal, nullptr);

    // An effective time holds the step until the tick reaches it, then goes.
    a->effectiveTime = static_cast<int32_t>(now + 2);
    tickAt(++now);
    EXPECT_NE(a->effectiveTime, 0);
    tickAt(++now);
    EXPECT_EQ(a->effectiveTime, 0);

    // The session-end close runs in its window and its mark is reset after it.
    a->isProcessIntraDayTrade = true;
    tickAt(at(1458));
    EXPECT_TRUE(a->closedBeforeSessionEnd);
    // Still within 14:58, so the mark must stay; were it cleared here, the close would run again
    // at the following tick.
    tickAt(at(1458) + 10);
    EXPECT_TRUE(a->closedBeforeSessionEnd);
    tickAt(at(1501));
    EXPECT_FALSE(a->closedBeforeSessionEnd) << "out of the window the next close is checked again";
    a->isProcessIntraDayTrade = false;

    // An auto-trade listed between two ticks takes the next one.
    auto* b = add<tillerbay::ZRAutoTradeImmediateOrderIndicator>(7008);
    auto* otherBars = new MinuteBars();
    manager->initAutotradeSeries(*b, std::unique_ptr<AutoTradeBarSeries>(otherBars));
    b->isEnabled = 1;
    now = at(1001);
    tickAt(now);
    // One bar only: the series was given to the manager after the earlier ticks, so this is the
    // first it takes.
    EXPECT_EQ(otherBars->barCount(), 1);
    EXPECT_EQ(b->lastReadyState, 1);

    // A new bar reaches the rule at its first tick.
    tickAt(now + 1);
    // Cleared by hand so that being set again proves that the rule ran for the new bar.
    a->formulaErrorLogged = false;
    tickAt(at(1002));
    EXPECT_FALSE(a->newBarFlag);
    EXPECT_TRUE(a->formulaErrorLogged) << "the new bar's first tick ran the rule";
    EXPECT_EQ(otherBars->barCount(), 2);
}

// A formula kind found at rest is told so from its first line alone until its kind changes what its
// step reads beyond that line: each such change marks it, so the next tick looks at it again.
TEST_F(AutoTradeManagerStep, EveryChangeOfAQuietKindsPerTickStateMarksItForTheNextTick) {
    auto* a = addFormulaWithBars(*this, 7009);
    int64_t now = at(1000);
    auto tick = [&] { hostTick(*this, ++now); };
    // Unmarked, what the step reads beyond the first line must be at rest.
    auto markHolds = [&] { return a->tickStateChanged || (a->idleAtTick(a->keptTick) && a->tickStore.capacity == 1); };
    // This strategy is owned by the test and is not in the worker's table; it has to outlive the
    // queued close, which is dropped at the end of the row.
    auto held = std::make_unique<FutureStrategy>();
    held->id = 88;
    held->status = kStrategyNormal;
    held->accumulate_quantity = 2;
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"an open signal queued", [&] { a->queueOpenSignal(1, "test", 1); }},
        {"the close of a held strategy queued", [&] { a->closeStrategy(*held, "test", 0); }},
        {"a tick handed by another than the hosting", [&] {
             QKTick own{};
             own.lastPrice = 3599;
             a->onTick(own, now, 0);
         }},
        {"started again", [&] { a->onInit(worker.get(), a->contractInfo); }},
    };
    for (const auto& c : changes) {
        // The first tick works off what the row before left behind, the second finds the kind at
        // rest and clears the mark.
        for (int i = 0; i < 2; ++i) tick();
        ASSERT_FALSE(a->tickStateChanged) << c.change << ": found at rest before";
        c.apply();
        EXPECT_TRUE(markHolds()) << c.change;
        // Drops a queued signal so that it isn't acted on in the next row.
        a->signalQueue.dropRing();
    }
    for (int i = 0; i < 2; ++i) tick();
    EXPECT_FALSE(a->tickStateChanged) << "at rest again";
}

// One-minute bars that count the ticks merged into them, made with three completed bars before 10:00.
struct CountingBars : MinuteBars {
    int merges = 0;
    CountingBars() {
        // The qualified call goes past the counting override, so the bars made here don't count as
        // merges.
        for (int hhmm : {957, 958, 959}) MinuteBars::mergeBar(at(hhmm), 3600, 3600, 3600, 3600, 1);
    }
    // The base class's merge with session calls this one virtually, so a tick is counted once
    // whichever way it comes in.
    void mergeBar(int64_t t, double o, double h, double l, double c, double v) override {
        ++merges;
        MinuteBars::mergeBar(t, o, h, l, c, v);
    }
};

// Formula kinds all at rest on a contract are told so from their first lines as they were at the
// contract's last walk; whatever one of them changes between two ticks is acted on at the next tick
// all the same, while the others keep taking every tick.
TEST_F(AutoTradeManagerStep, AContractsFormulaKindsAtRestTakeEveryChangeOfOneOfThemAtTheNextTick) {
    std::vector<tillerbay::ZRAutoTradeImmediateOrderIndicator*> kinds;
    std::vector<CountingBars*> bars;
    for (int64_t k : {7030, 7031, 7032}) {
        auto* a = add<tillerbay::ZRAutoTradeImmediateOrderIndicator>(k);
        bars.push_back(new CountingBars());
        manager->initAutotradeSeries(*a, std::unique_ptr<AutoTradeBarSeries>(bars.back()));
        a->isEnabled = 1;
        kinds.push_back(a);
    }
    // The middle one of the three is changed, so there is a neighbour on either side to show that
    // the rest of the walk is unaffected.
    auto* b = kinds[1];
    // Every tick of this test advances one second, 22 in all, and stays within 10:00. After the
    // first tick no ordinary tick opens a bar, so each reaction below is due to the row's own
    // change.
    int64_t now = at(1000);
    auto merges = [&] {
        std::vector<int> out;
        for (CountingBars* c : bars) out.push_back(c->merges);
        return out;
    };
    // Two ticks of the same minute: every series takes both and every kind comes to rest.
    auto settle = [&](const char* after) {
        const std::vector<int> before = merges();
        for (int i = 0; i < 2; ++i) hostTick(*this, ++now);
        for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i]->merges, before[i] + 2) << after << " " << i;
        for (auto* a : kinds) EXPECT_FALSE(a->tickStateChanged) << after;
    };
    settle("the start");
    // Each row changes one thing between two ticks, checks the very next tick, undoes the change
    // and lets all three settle again. The check has to come before the undo, which would hide the
    // effect.
    const struct {
        const char* change;
        std::function<void()> apply;
        std::function<void(const std::vector<int>& before)> check;  // after the next tick
        std::function<void()> undo;
    } changes[] = {
        {"switched off", [&] { b->isEnabled = 0; },
         [&](const std::vector<int>& before) { EXPECT_EQ(bars[1]->merges, before[1]) << "no merge"; },
         [&] { b->isEnabled = 1; }},
        {"its series replaced",
         [&] {
             auto* fresh = new CountingBars();
             manager->initAutotradeSeries(*b, std::unique_ptr<AutoTradeBarSeries>(fresh));
             // The manager has dropped the old series by now, so the list must point at the new
             // one before the counts are read again.
             bars[1] = fresh;
         },
         [&](const std::vector<int>&) { EXPECT_EQ(bars[1]->merges, 1) << "the new series takes the tick"; }, [] {}},
        {"driven by the clock, a signal waiting", [&] {
             // With this process type a contract tick merges but doesn't step the auto-trade, so
             // the signal stays queued until the undo and the settling ticks after it.
             b->processType = 0;
             b->queueOpenSignal(1, "test", 1);
         },
         [&](const std::vector<int>&) { EXPECT_EQ(b->signalQueue.ringCount(), 1u) << "not stepped at a tick"; },
         [&] { b->processType = 1; }},
        {"a new bar flagged", [&] {
             b->newBarFlag = true;
             b->formulaErrorLogged = false;
         },
         [&](const std::vector<int>&) {
             EXPECT_FALSE(b->newBarFlag);
             EXPECT_TRUE(b->formulaErrorLogged) << "the rule ran";
         },
         [] {}},
        {"an effective time reached", [&] { b->effectiveTime = static_cast<int32_t>(now + 1); },
         [&](const std::vector<int>&) { EXPECT_EQ(b->effectiveTime, 0); }, [] {}},
        {"its readiness not reported", [&] { b->lastReadyState = -1; },
         [&](const std::vector<int>&) { EXPECT_EQ(b->lastReadyState, 1); }, [] {}},
    };
    for (const auto& c : changes) {
        // Taken before the change; with the series replaced, the count for the middle one no
        // longer applies, and its check compares with 1 instead.
        const std::vector<int> before = merges();
        c.apply();
        hostTick(*this, ++now);
        for (std::size_t i : {std::size_t{0}, std::size_t{2}}) EXPECT_EQ(bars[i]->merges, before[i] + 1) << c.change;
        c.check(before);
        c.undo();
        settle(c.change);
    }
    EXPECT_EQ(b->signalQueue.ringCount(), 0u) << "stepped at a tick again, it took the waiting signal";

    // One taken out of the list (its series goes with it) and one listed after it: the others and the
    // new one take the next ticks.
    manager->unloadAutotrade("rb2410", b->id);
    EXPECT_EQ(manager->seriesOf(7031), nullptr);
    kinds.erase(kinds.begin() + 1);
    bars.erase(bars.begin() + 1);
    auto* d = add<tillerbay::ZRAutoTradeImmediateOrderIndicator>(7033);
    bars.push_back(new CountingBars());
    manager->initAutotradeSeries(*d, std::unique_ptr<AutoTradeBarSeries>(bars.back()));
    d->isEnabled = 1;
    kinds.push_back(d);
    settle("one taken out and one listed");
}

// Bars of a number of minutes of epoch time, of a kind that takes a tick into a run of series of its
// own kind in one call.
struct RunBars : AutoTradeBarSeries {
    explicit RunBars(int barMinutes) : minutes(barMinutes) {}
    int minutes;
    std::vector<int64_t> keys;
    double volume = 0;
    int32_t barCount() const override { return static_cast<int32_t>(keys.size()); }
    // Adds the volume of every tick and answers whether the tick opened a bar. The key is the
    // epoch time divided by the bar length: with five minutes, 10:00 to 10:04 share one key and
    // 10:05 starts the next.
    bool add(int64_t t, double v) {
        volume += v;
        if (!keys.empty() && keys.back() == t / (60 * minutes)) return false;
        keys.push_back(t / (60 * minutes));
        return true;
    }
    void mergeBar(int64_t t, double, double, double, double, double v) override { add(t, v); }
    void mergeBarWithSession(int64_t t, double, double, double, double, double v, bool, int, int, int) override { add(t, v); }
    bool mergeTick(const tillerbay::AutoTradeBarTick& tick) override { return add(tick.time, tick.volume); }
    std::size_t mergeTickRun(std::span<AutoTradeBarSeries* const> run, const tillerbay::AutoTradeBarTick& tick,
                             bool* opened) override {
        // Takes series from the front until one of another type turns up and returns how many it
        // took, so the caller goes on from there. The first is accepted without a check, so it has
        // to be of this type; one flag is written for each series taken.
        std::size_t n = 0;
        for (; n < run.size() && (n == 0 || typeid(*run[n]) == typeid(RunBars)); ++n)
            opened[n] = static_cast<RunBars*>(run[n])->add(tick.time, tick.volume);
        return n;
    }
};

// A tick of the contract goes once into the series of each enabled auto-trade, whatever its period
// or kind, and marks the new bar of exactly those whose series started one.
TEST_F(AutoTradeManagerStep, ATickGoesOnceIntoEachEnabledSeriesAndMarksThoseThatStartedABar) {
    Probe* minute = add(7020);
    Probe* five = add(7021);
    Probe* other = add(7022);
    Probe* off = add(7023);
    auto* minuteBars = new RunBars(1);
    auto* fiveBars = new RunBars(5);
    // A series of another type sits between those that can be merged in one call, so the run has
    // to end before it and be taken up again after it.
    auto* otherBars = new MinuteBars();
    auto* offBars = new RunBars(1);
    manager->initAutotradeSeries(*minute, std::unique_ptr<AutoTradeBarSeries>(minuteBars));
    manager->initAutotradeSeries(*five, std::unique_ptr<AutoTradeBarSeries>(fiveBars));
    manager->initAutotradeSeries(*other, std::unique_ptr<AutoTradeBarSeries>(otherBars));
    manager->initAutotradeSeries(*off, std::unique_ptr<AutoTradeBarSeries>(offBars));
    for (Probe* p : {minute, five, other}) p->isEnabled = 1;
    const struct {
        int hhmm, second;
        bool minuteBar, fiveBar, otherBar;
    } ticks[] = {
        {1000, 5, true, true, true},    {1000, 40, false, false, false}, {1001, 10, true, false, true},
        {1004, 30, true, false, true},  {1005, 10, true, true, true},    {1600, 10, false, false, false},  // closed
        {1005, 50, false, false, false},
    };
    for (const auto& k : ticks) {
        // The flag stays set until it is cleared, and without this an earlier bar would pass for
        // one opened by this tick.
        for (Probe* p : {minute, five, other}) p->newBarFlag = false;
        QKTick t{};
        copyFixedText(t.instrumentId, "rb2410");
        t.lastPrice = 3600;
        t.volumeDelta = 1;
        t.receiveTimeSec = at(k.hhmm) + k.second;
        worker->autoTrades().onTick(t);
        EXPECT_EQ(minute->newBarFlag, k.minuteBar) << k.hhmm << ":" << k.second;
        EXPECT_EQ(five->newBarFlag, k.fiveBar) << k.hhmm << ":" << k.second;
        EXPECT_EQ(other->newBarFlag, k.otherBar) << k.hhmm << ":" << k.second;
    }
    // The minute series opens at 10:00, 10:01, 10:04 and 10:05, the five-minute one at 10:00 and
    // 10:05. The tick at 16:00 is outside the session: had it been merged, the return to 10:05:50
    // would have opened yet another bar.
    EXPECT_EQ(minuteBars->barCount(), 4);
    EXPECT_EQ(fiveBars->barCount(), 2);
    EXPECT_EQ(otherBars->barCount(), 4);
    EXPECT_EQ(minuteBars->volume, 6) << "each tick of the session merged once";
    EXPECT_EQ(fiveBars->volume, 6);
    EXPECT_EQ(offBars->barCount(), 0) << "switched off: no merge";
    // Seven against six merges: the tick outside the session still reaches the step.
    EXPECT_EQ(minute->steps, 7) << "each tick stepped";
}

TEST_F(AutoTradeManagerCommands, StartRefusesSealedKindsManualRestingOrdersAndUnknownContracts) {
    add(7101, 4, true);
    add(7102, 1, true);
    // A hand-placed line on the same account and contract blocks the start, as the algorithm and
    // the manual order would work the same contract at once.
    StrategyTriggerLine* line = tools().newTriggerLine(88001);
    ASSERT_NE(line, nullptr);
    copyFixedText(line->account_id, id.c_str());
    copyFixedText(line->contract, "rb2410");
    line->trigged_action = 3;
    std::string error;
    EXPECT_EQ(switchTo(7101, 1, error), -1);
    EXPECT_EQ(error, "rb2410 算法交易[7101] 类型[" + autotradeTypeName(4) + "]已封存, 禁止激活！");
    EXPECT_EQ(switchTo(7102, 1, error), -1);
    EXPECT_EQ(error, "rb2410 有在途手工挂单，先撤单再启动算法");
    // With this status the line no longer counts as resting, so the next refusal comes from the
    // contract and not from the order.
    line->status = 2;
    Probe* gone = add(7103, 1);
    // It stays listed under rb2410 and is found there, while the contract named in the object
    // itself is the one looked up.
    copyFixedText(gone->contract, "zz9999");
    EXPECT_EQ(switchTo(7103, 1, error), -1);
    EXPECT_EQ(error, "zz9999 合约已不在合约表, 不能启用算法交易");
    EXPECT_EQ(switchTo(7999, 1, error), -1);
    EXPECT_EQ(error, "算法交易未找到: contract:rb2410 id:7999");
    // A refused start must leave the switch off in the object too.
    for (int64_t k : {7101, 7102, 7103}) EXPECT_EQ(worker->autoTrades().find(k)->isEnabled, 0) << k;
}

TEST_F(AutoTradeManagerCommands, StartBuildsTheSeriesStopAndArchiveAreStored) {
    Probe* a = add(7201, 1, true);
    a->periodType = 6;
    a->isCanOpen = 1;
    statuses();
    std::string error;
    ASSERT_EQ(switchTo(7201, 1, error), 0) << error;
    EXPECT_EQ(a->isEnabled, 1);
    // The build runs on the service's thread, so the job may arrive a little after the switch has
    // returned.
    ASSERT_TRUE(pollFor([&] {
        std::lock_guard<std::mutex> lock(jobsMutex);
        return !jobs.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        EXPECT_EQ(jobs[0].autotradeId, 7201);
        EXPECT_STREQ(jobs[0].contract, "rb2410");
        EXPECT_EQ(jobs[0].periodType, 6);
    }
    auto stored = loadAutotrade(programDatabase(), "u1", id.c_str(), 7201);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->isEnabled, 1);

    FutureStrategy* s = strategy({{"rb2410", 1, 1}});
    s->autotrade_id = 7201;
    // An active strategy blocks archiving but not the plain stop below; once it has closed,
    // archiving goes through.
    EXPECT_EQ(switchTo(7201, 2, error), -1);
    EXPECT_EQ(error, "rb2410 算法交易[7201] 还有活动的策略，不能关闭！");
    ASSERT_EQ(switchTo(7201, 0, error), 0);
    EXPECT_EQ(a->isEnabled, 0);
    s->status = kStrategyClosed;
    ASSERT_EQ(switchTo(7201, 2, error), 0);
    // The object is gone from here on, so the pointer taken at the start must not be used; the
    // state is read from the row instead.
    EXPECT_EQ(worker->autoTrades().find(7201), nullptr) << "an archived auto-trade is unloaded";
    stored = loadAutotrade(programDatabase(), "u1", id.c_str(), 7201);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->isArchived, 1);
    EXPECT_EQ(stored->isEnabled + stored->isCanOpen, 0);
    const auto seen = statuses();
    // Start, stop and archive each publish one record, and the refused archive in between
    // publishes none.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].is_enabled, 1);
    EXPECT_EQ(seen[1].is_enabled, 0);
    EXPECT_EQ(seen[2].is_archived, 1);
}

// A stop leaves the auto-trade's positions as they are and says so, leg by leg; a flat one says nothing.
TEST_F(AutoTradeManagerCommands, TraderRoomsAStopSaysWhatStaysOpen) {
    add(7210);
    FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}});
    s->autotrade_id = 7210;
    s->status = kStrategyNormal;
    std::string error;
    for (const int lots : {0, 2}) {
        // Only the first leg gets lots, so the message must name that leg and leave out the other.
        s->legs[0].accumulate_quantity = lots;  // a round with one leg filled
        // The pass before switched it off; setting the field directly brings it back without the
        // checks and the build of a real start.
        worker->autoTrades().find(7210)->isEnabled = 1;
        // Discards earlier lines so that what is collected below comes from this stop.
        drainLogLines(*worker);
        ASSERT_EQ(switchTo(7210, 0, error), 0) << error;
        std::string said;
        for (const std::string& t : drainLogLines(*worker))
            if (t.find("已停止, 仍持仓") != std::string::npos) said += t;
        if (lots == 0) {
            EXPECT_EQ(said, "") << "nothing held, nothing said";
            continue;
        }
        EXPECT_NE(said.find("策略[" + std::to_string(s->sequence) + "] rb2410 多2手"), std::string::npos) << said;
        EXPECT_EQ(said.find("m2409"), std::string::npos) << "a leg without lots is not named";
    }
}

TEST_F(AutoTradeManagerCommands, DeleteTakesOnlyArchivedAutoTradesAndSaysSo) {
    add(7301, 1, true);
    EXPECT_EQ(manager->handleAutotradeDelete("rb2410", "u1", id.c_str(), 7399), "无效的R策略ID");
    EXPECT_EQ(manager->handleAutotradeDelete("rb2410", "u1", id.c_str(), 7301), "未归档的算法交易不能删除(请先关闭归档)");
    std::string error;
    // Archiving also unloads the auto-trade, so the delete that follows has no object in memory
    // and must find it by its row.
    ASSERT_EQ(switchTo(7301, 2, error), 0);
    statuses();
    EXPECT_EQ(manager->handleAutotradeDelete("rb2410", "u1", id.c_str(), 7301), "ok") << "loaded again from its row";
    EXPECT_EQ(worker->autoTrades().find(7301), nullptr);
    EXPECT_EQ(loadAutotrade(programDatabase(), "u1", id.c_str(), 7301), nullptr);
    const auto seen = statuses();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().id, 7301);
    EXPECT_EQ(seen.back().deleted, 1);
}

TEST_F(AutoTradeManagerCommands, TheSwitchesAndHandOrdersRefuseWhatTheyCannotTouch) {
    Probe* a = add(7401, 1, true);
    std::string error;
    EXPECT_EQ(manager->updateAutotradeSwitch("u1", id.c_str(), 7499, 1, error), -1);
    EXPECT_EQ(error, "无效的算法交易ID");
    ASSERT_EQ(manager->updateAutotradeSwitch("u1", id.c_str(), 7401, 1, error), 0);
    EXPECT_EQ(a->isCanOpen, 1);
    // Any value other than zero switches debugging on; 5 is kept as a plain true.
    ASSERT_EQ(manager->updateAutotradeDebug("rb2410", "u1", id.c_str(), 7401, 5, error), 0);
    EXPECT_TRUE(a->isDebug);
    EXPECT_EQ(manager->updateAutotradeDebug("rb2410", "u1", id.c_str(), 7499, 1, error), -1);
    EXPECT_EQ(error, "算法交易未找到: contract:rb2410 id:7499");
    EXPECT_EQ(manager->handleAutotradeOpenPosition(7499, 1, nullptr), "无效的策略ID");
    // Opening was allowed a few lines above, but the auto-trade itself was not started, and that
    // is enough to refuse a hand order.
    EXPECT_EQ(manager->handleAutotradeOpenPosition(7401, 1, nullptr), "信号开关关闭的算法交易不能开仓");
    EXPECT_EQ(manager->handleAutotradeClosePosition(7499, 1, nullptr), "无效的策略ID");
    // Set in memory alone, which is enough for the refusal; the row read below still shows the
    // last change that was accepted.
    a->isArchived = 1;
    EXPECT_EQ(manager->updateAutotradeSwitch("u1", id.c_str(), 7401, 0, error), -1);
    EXPECT_EQ(error, "rb2410 算法交易[7401] 已归档, 不能修改开关");
    EXPECT_EQ(a->isCanOpen, 1);
    auto stored = loadAutotrade(programDatabase(), "u1", id.c_str(), 7401);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->isCanOpen, 1);
    EXPECT_TRUE(stored->isDebug);
}

TEST_F(AutoTradeManagerCommands, ASpreadQuickCreateMakesAStoredSpreadMarketMakerThatStartsOnBothLegs) {
    // The record is a flat block of bytes in which fields are found by offset: the price basis at
    // 72, the first leg at 162 and the second at 195. The zero fill ends the texts and leaves the
    // other settings at zero.
    std::vector<unsigned char> record(6912, 0);
    const int32_t bidBasis = 1;
    std::memcpy(record.data() + 72, &bidBasis, 4);
    std::memcpy(record.data() + 162, "rb2410", 7);
    std::memcpy(record.data() + 195, "m2409", 6);
    std::string key;
    ASSERT_EQ(tools().createSpreadMarketMaker(record.data(), &key), "ok");
    // The spread is listed under its first leg's contract, and a look under the second would not
    // be the way to find it here.
    const auto& listed = worker->autoTrades().map().at("rb2410");
    ASSERT_EQ(listed.size(), 1u);
    auto* made = dynamic_cast<tillerbay::ZRAutoTradeRestingOrder_SpreadTier*>(listed[0].get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->autotradeType, 37);
    EXPECT_STREQ(made->contractB, "m2409");
    EXPECT_EQ(made->legPriceModeA, 1);
    // A fresh object with nothing but the keys filled in, so the second leg can only have come
    // from the stored row.
    tillerbay::ZRAutoTradeRestingOrder_SpreadTier stored;
    stored.id = made->id;
    copyFixedText(stored.userId, made->userId);
    copyFixedText(stored.accountId, made->accountId);
    stored.loadParams(&programDatabase());
    EXPECT_STREQ(stored.contractB, "m2409") << "its spread row is written";

    std::string error;
    ASSERT_EQ(switchTo(made->id, 1, error), 0) << error;
    EXPECT_EQ(made->isEnabled, 1);
    // Compares addresses: the auto-trade borrows the worker's own entry for the second leg.
    EXPECT_EQ(made->contractInfoB, info("m2409")) << "started at once, with leg B's information";
    std::lock_guard<std::mutex> lock(jobsMutex);
    EXPECT_TRUE(jobs.empty()) << "no bar series for the spread kind";
}

TEST_F(AutoTradeManagerCommands, AnAddedAutoTradeKeepsTheContractNameOfItsRecord) {
    const std::string name = utf8ToAcpString("螺纹钢2410");
    // The texts start at 4, 37, 70 and 103, 33 bytes apart, with the indicator number in front and
    // the period at 140. The zeros around them end each text.
    unsigned char record[144] = {};
    const int32_t indicator = 1, period = 6;
    std::memcpy(record, &indicator, sizeof indicator);
    std::memcpy(record + 4, "u1", 2);
    std::memcpy(record + 37, id.data(), id.size());
    std::memcpy(record + 70, "rb2410", 6);
    std::memcpy(record + 103, name.data(), name.size());
    std::memcpy(record + 140, &period, sizeof period);
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = 700;
    c->requestId = 9;
    std::memcpy(c->payload, record, sizeof record);
    c->payloadLength = sizeof record;
    FixedObjectPool none(1, 8);
    worker->onCommand(*c, none);
    QKResponse r;
    std::memset(&r, 0, sizeof r);
    ASSERT_TRUE(worker->readResponse(r));
    ASSERT_EQ(r.result, kResultOk) << r.message;
    // The body is the new id as text with its length given separately, so the string is built from
    // both and doesn't count on a closing zero.
    const int64_t made = std::stoll(std::string(reinterpret_cast<const char*>(r.body), r.bodyLength));

    auto stored = loadAutotrade(programDatabase(), "u1", id.c_str(), made);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored->contractName), name);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(stored->displayName().rfind(name + "-", 0), 0u) << "strategy names start with it";
    EXPECT_STREQ(stored->contract, "rb2410");
}

TEST_F(AutoTradeManagerCommands, ClearAllEndsTheStrategiesOnlyWhenNoneTradesOrHoldsLots) {
    Probe* a = add(7501, 1, true);
    a->isEnabled = a->isCanOpen = 1;
    a->totalFinalGainLoss = 120;
    EXPECT_EQ(manager->clearAutotradeStrategies("rb2410", "u1", id.c_str(), 7599), "无效的自动交易ID");
    FutureStrategy* s = strategy({{"rb2410", 1, 1}});
    s->autotrade_id = 7501;
    const std::string refused = "rb2410 算法交易[7501] 还有活动或持仓的策略，不能清空！";
    EXPECT_EQ(manager->clearAutotradeStrategies("rb2410", "u1", id.c_str(), 7501), refused) << "active";
    s->status = kStrategyClosed;
    // Closed but with two lots left: the status alone does not decide, since clearing would lose
    // track of the open lots.
    s->accumulate_quantity = 2;
    EXPECT_EQ(manager->clearAutotradeStrategies("rb2410", "u1", id.c_str(), 7501), refused) << "holds lots";
    EXPECT_EQ(a->isEnabled, 1) << "a refusal changes nothing";
    EXPECT_NE(tools().findStrategy(s->id), nullptr);

    s->accumulate_quantity = 0;
    statuses();
    EXPECT_EQ(manager->clearAutotradeStrategies("rb2410", "u1", id.c_str(), 7501), "ok");
    // The strategy has been removed from the worker's table, so its pointer must not be followed
    // any more; its id is read here just as a key.
    EXPECT_EQ(tools().findStrategy(s->id), nullptr);
    EXPECT_EQ(a->isEnabled + a->isCanOpen + a->isArchived, 0);
    EXPECT_EQ(a->totalFinalGainLoss, 0);
    const auto seen = statuses();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].is_enabled, 0);
    auto stored = loadAutotrade(programDatabase(), "u1", id.c_str(), 7501);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->isEnabled + stored->isCanOpen + stored->isArchived, 0);
    EXPECT_EQ(stored->totalFinalGainLoss, 0);
}

TEST_F(AutoTradeManagerCommands, UnloadAndTheDefaultStrategySettingAnswerOk) {
    Probe* a = add(7601, 1, true);
    // The text is both kept as given and parsed into the rule set, which is made if the auto-trade
    // has none yet.
    EXPECT_EQ(manager->updateDefaultStrategySetting("u1", id.c_str(), 7601, "isA0=1,a1=7"), "ok");
    ASSERT_NE(a->ruleSet, nullptr);
    EXPECT_TRUE(a->ruleSet->isA0);
    EXPECT_EQ(a->ruleSet->a1, 7);
    EXPECT_STREQ(a->defaultStrategySetting, "isA0=1,a1=7");
    // Stored even for an auto-trade the worker has not loaded, and whole when long.
    const std::string longText = "a1=9," + std::string(600, ' ');
    // The text is 605 characters long and has to reach the row uncut, trailing spaces included.
    EXPECT_EQ(manager->updateDefaultStrategySetting("u1", id.c_str(), 7601, longText), "ok");
    EXPECT_EQ(std::string(loadAutotrade(programDatabase(), "u1", id.c_str(), 7601)->defaultStrategySetting), longText);
    EXPECT_EQ(manager->handleAutotradeUnload("rb2410", 7601), "ok");
    EXPECT_EQ(worker->autoTrades().find(7601), nullptr);
    // No object is loaded now, so the setting goes straight to the row, and the next load will
    // pick it up.
    EXPECT_EQ(manager->updateDefaultStrategySetting("u1", id.c_str(), 7601, "a1=3"), "ok");
    auto stored = loadAutotrade(programDatabase(), "u1", id.c_str(), 7601);
    ASSERT_NE(stored, nullptr) << "unloading keeps the row";
    EXPECT_STREQ(stored->defaultStrategySetting, "a1=3");
}

}  // namespace

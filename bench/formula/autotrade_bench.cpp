// The auto-trades on a worker against plain loops of the same work, measured in one run:
// - the tick step of 50 formula auto-trades on one contract (the hosting's tick path through the
//   manager: the merge into each one's bar series and each one's step) against a bare merge of the
//   same ticks into 50 series of the same kind (goal at most 1.5 times), on the program's bar series
//   and again on series of plain arrays; beside each, the same merges through the series interface
//   alone, as the manager makes them, against the bare merge. Their auto-trades carry no formula
//   text and no formula language is installed: the formula each could not make is not tried again
//   before its text or the language changes, so their new bars cost their steps alone;
// - the formula kind's new bar over 100,000 bars (its signal evaluation: the formula's run and the
//   reading of its four lines) against the formula's own incremental run on a series of its own
//   (goal at most 1.2 times);
// - the spread market maker's step over 12 tiers that never signal against a plain loop reading the
//   same two ticks and comparing the same spread with the same thresholds (goal at most 3 times).
// Each line gives the medians of the paired runs and their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/auto_trade_manager.h"
#include "autotrade/indicator_auto_trade.h"
#include "autotrade/spread_tier_auto_trade.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/tick_map.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/trace_print.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "formula/auto_trade_formula_run.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_context.h"
#include "shared/autotrade_model/auto_trade_formula.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/records/wire_records.h"
#include "strategy/strategy_engine.h"
#include "support/ratio_timing.h"

namespace {

// 2024-06-10 10:00 China time.
constexpr std::int64_t kStart = 1717984800;

ContractTradeInfo* addContract(FIX_STRING_OBJECT_POOL_MAP* table, const char* code, const char* exchange) {
    ContractTradeInfo* c = table->findOrAcquire(code);
    copyFixedText(c->contract, code);
    copyFixedText(c->exchange, exchange);
    c->kind = 2;
    c->minTick = 1;
    c->multiplier = 10;
    c->dayOpen = 900;
    c->dayClose = 1500;
    c->nightOpen = -1;
    c->nightClose = -1;
    return c;
}

void publish(const char* code, double last) {
    TickMap& map = backendTickMaps[4];
    register_contract(map, code);
    QKTick t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.instrumentId, code);
    t.bidPrice1 = last - 1;
    t.askPrice1 = last + 1;
    t.lastPrice = last;
    t.upperLimitPrice = 1e6;
    t.lowerLimitPrice = 0.01;
    map.publish(t);
    map.publish(t);
}

// A worker of the simulated kind with its engine and database, driven on the benchmark's thread.
struct Host {
    explicit Host(const char* id) {
        traceFileEnabled = false;
        folder = std::filesystem::temp_directory_path() / ("autotrade_bench_" + std::string(id));
        std::filesystem::create_directories(folder);
        auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
        addContract(table, "rb2410", "SHFE");
        addContract(table, "m2409", "DCE");
        storeAccountContractTable(id, table);
        account = std::make_unique<CTPAccount>();
        copyFixedText(account->id, id);
        copyFixedText(account->user_id, "bench");
        account->exchange_type = 4;
        openBackendDatabase(programDatabase(), (folder / "tamsilk.db").string(), "autotrade-bench");
        worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
        engine = std::make_unique<StrategyEngineHooks>(*worker);
        worker->setEngineHooks(engine.get());
        worker->autoTrades().setManager(tillerbay::makeAutoTradeManager(*worker));
        tillerbay::installAutoTradeKinds();
    }
    ~Host() {
        worker->setEngineHooks(nullptr);
        worker->clearAll();
        worker.reset();
        programDatabase().close();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<CTPAccount> account;
    std::unique_ptr<CTPAccountWorker> worker;
    std::unique_ptr<StrategyEngineHooks> engine;
};

constexpr int kAutoTrades = 50;
constexpr int kTicks = 2000;

// The ticks of one contract, a second apart, their prices going round seven values.
std::vector<QKTick> contractTicks() {
    std::vector<QKTick> ticks(kTicks);
    for (int i = 0; i < kTicks; ++i) {
        QKTick& t = ticks[static_cast<std::size_t>(i)];
        std::memset(&t, 0, sizeof t);
        copyFixedText(t.instrumentId, "rb2410");
        t.lastPrice = 3600 + (i % 7);
        t.bidPrice1 = t.lastPrice - 1;
        t.askPrice1 = t.lastPrice + 1;
        t.volumeDelta = 1;
    }
    return ticks;
}

// 50 formula auto-trades listed on rb2410 of the host's worker, each given a series of its own.
template <class MakeSeries>
void listFormulaAutoTrades(Host& host, const char* accountId, MakeSeries makeSeries) {
    auto& manager = static_cast<tillerbay::AutoTradeManager&>(host.worker->autoTrades().manager());
    for (int i = 0; i < kAutoTrades; ++i) {
        auto a = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(1));
        a->id = 9000 + i;
        a->sequence = 9000 + i;
        copyFixedText(a->userId, "bench");
        copyFixedText(a->accountId, accountId);
        copyFixedText(a->contract, "rb2410");
        a->isEnabled = 1;
        a->processType = 1;
        a->worker = host.worker.get();
        tillerbay::ZRAutoTrade* listed = host.worker->autoTrades().registerForContract("rb2410", std::move(a));
        manager.initAutotradeSeries(*listed, makeSeries());
    }
}

// The merges through the series interface as the manager makes them (the contract's record and
// session test once per tick, then one call for every series), into series of their own made one by
// one as the auto-trades' are, without any auto-trade: the part of the step that is the merge itself.
void mergeThroughInterface(Host& host, std::vector<QKTick>& ticks, std::int64_t& clock,
                           const std::vector<tillerbay::AutoTradeBarSeries*>& series) {
    WorkerAutoTrades& hosted = host.worker->autoTrades();
    const auto opened = std::make_unique<bool[]>(series.size());
    for (QKTick& t : ticks) {
        t.receiveTimeSec = ++clock;
        tillerbay::AutoTradeBarTick bar;
        if (WorkerAutoTrades::barTickOf(hosted.tickMerge("rb2410", t.receiveTimeSec), t.receiveTimeSec, t.lastPrice,
                                        t.volumeDelta, bar))
            tillerbay::mergeTickIntoEach(series, bar, opened.get());
    }
}

// The three sides of a tick-step line, each run of the same ticks from 10:00 of a day of its own
// (inside the session): the step of 50 formula auto-trades whose series `makeSeries` makes, the bare
// merge `bareMerge(ticks, clock)` and the merges through the interface into series of the same kind.
// The counters: the step and the bare merge (median µs of the runs), their ratio, and the ratio of the
// merges through the interface alone to the bare merge. Returns the bar count of the first
// auto-trade's series at the end (the caller checks it against its bare merge's).
template <class MakeSeries, class BareMerge>
std::int32_t measureTickStep(benchmark::State& state, const char* accountId, MakeSeries makeSeries,
                             BareMerge bareMerge) {
    Host host(accountId);
    listFormulaAutoTrades(host, accountId, makeSeries);
    std::vector<QKTick> ticks = contractTicks();
    std::vector<std::unique_ptr<tillerbay::AutoTradeBarSeries>> viaInterface;
    std::vector<tillerbay::AutoTradeBarSeries*> interfaceSeries;
    for (int i = 0; i < kAutoTrades; ++i) {
        viaInterface.push_back(makeSeries());
        interfaceSeries.push_back(viaInterface.back().get());
    }
    std::int64_t day = 0;
    std::vector<double> stepUs, bareUs, interfaceUs;
    for (auto _ : state) {
        std::int64_t clock = kStart + 86400 * day++;
        stepUs.push_back(bench_timing::microseconds([&] {
            for (QKTick& t : ticks) {
                t.receiveTimeSec = ++clock;
                host.worker->autoTrades().onTick(t);
            }
        }));
        clock = kStart + 86400 * day++;
        bareUs.push_back(bench_timing::microseconds([&] { bareMerge(ticks, clock); }));
        clock = kStart + 86400 * day++;
        interfaceUs.push_back(bench_timing::microseconds([&] { mergeThroughInterface(host, ticks, clock, interfaceSeries); }));
    }
    const double step = bench_timing::median(stepUs), bare = bench_timing::median(bareUs);
    const double viaSeries = bench_timing::median(interfaceUs);
    state.counters["step_us"] = step;
    state.counters["bare_us"] = bare;
    state.counters["ratio"] = bare > 0 ? step / bare : 0;
    state.counters["interface_merge_ratio"] = bare > 0 ? viaSeries / bare : 0;
    auto& manager = static_cast<tillerbay::AutoTradeManager&>(host.worker->autoTrades().manager());
    const std::int32_t bars = manager.seriesOf(9000)->barCount();
    if (viaInterface.front()->barCount() != bars) state.SkipWithError("the step and the interface merged apart");
    return bars;
}

// The goal's line: the auto-trades on the program's own bar series. The bare merge takes the same
// ticks into 50 series of the same kind by the same rule (the session rule of the contract, the bar
// key worked out once per tick, as a hand-written loop would), with no session test and no
// auto-trade. Every side's series are made before the runs and keep growing over them.
void BM_TickStepOf50AutoTradesAgainstBareMerge(benchmark::State& state) {
    auto minuteSeries = [] {
        return std::unique_ptr<tillerbay::AutoTradeBarSeries>(
            new tillerbay::ZROHLCDataSerial("rb2410", tillerbay::PERIOD_M1, 0));
    };
    std::vector<std::unique_ptr<tillerbay::ZROHLCDataSerial>> bare;
    for (int i = 0; i < kAutoTrades; ++i) bare.push_back(std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", tillerbay::PERIOD_M1, 0));
    auto bareMerge = [&](std::vector<QKTick>& ticks, std::int64_t& clock) {
        for (QKTick& t : ticks) {
            t.receiveTimeSec = ++clock;
            // rb2410 as the host lists it: SHFE, closing at 15:00 with no night session.
            const std::int32_t key = tillerbay::computeBarTime(t.receiveTimeSec, tillerbay::PERIOD_M1, true, true, false,
                                                               1500, -1, 28800);
            for (auto& b : bare) b->mergeBarAtKey(key, t.lastPrice, t.lastPrice, t.lastPrice, t.lastPrice, t.volumeDelta);
        }
        benchmark::DoNotOptimize(bare.data());
    };
    if (measureTickStep(state, "ATBENCH1", minuteSeries, bareMerge) != bare.front()->barCount())
        state.SkipWithError("the step and the bare merge merged apart");
}
BENCHMARK(BM_TickStepOf50AutoTradesAgainstBareMerge)->Iterations(20)->Unit(benchmark::kMillisecond);

// One-minute bars kept in plain arrays, merging in a few instructions: what is left of the step
// beside a merge that costs next to nothing.
struct MinuteBars : tillerbay::AutoTradeBarSeries {
    std::vector<std::int64_t> times;
    std::vector<double> opens, highs, lows, closes, volumes;
    std::int32_t barCount() const override { return static_cast<std::int32_t>(times.size()); }
    std::int32_t barTime(std::int32_t i) const override { return static_cast<std::int32_t>(times[static_cast<std::size_t>(i)]); }
    double barClose(std::int32_t i) const override { return closes[static_cast<std::size_t>(i)]; }
    bool merge(std::int64_t t, double p, double v) {
        const std::int64_t minute = t / 60 * 60;
        if (times.empty() || times.back() != minute) {
            times.push_back(minute);
            opens.push_back(p);
            highs.push_back(p);
            lows.push_back(p);
            closes.push_back(p);
            volumes.push_back(v);
            return true;
        }
        highs.back() = std::max(highs.back(), p);
        lows.back() = std::min(lows.back(), p);
        closes.back() = p;
        volumes.back() += v;
        return false;
    }
    void mergeBar(std::int64_t t, double, double, double, double c, double v) override { merge(t, c, v); }
    void mergeBarWithSession(std::int64_t t, double, double, double, double c, double v, bool, int, int,
                             int) override {
        merge(t, c, v);
    }
    bool mergeTick(const tillerbay::AutoTradeBarTick& tick) override { return merge(tick.time, tick.price, tick.volume); }
};

// The same on series of plain arrays.
void BM_TickStepOf50AutoTradesOnArraySeriesAgainstBareArrayMerge(benchmark::State& state) {
    std::vector<MinuteBars> bare(kAutoTrades);
    auto bareMerge = [&](std::vector<QKTick>& ticks, std::int64_t& clock) {
        for (QKTick& t : ticks) {
            t.receiveTimeSec = ++clock;
            for (MinuteBars& b : bare) b.merge(t.receiveTimeSec, t.lastPrice, t.volumeDelta);
        }
        benchmark::DoNotOptimize(bare.data());
    };
    auto arraySeries = [] { return std::unique_ptr<tillerbay::AutoTradeBarSeries>(new MinuteBars()); };
    if (measureTickStep(state, "ATBENCH3", arraySeries, bareMerge) != bare.front().barCount())
        state.SkipWithError("the step and the bare merge merged apart");
}
BENCHMARK(BM_TickStepOf50AutoTradesOnArraySeriesAgainstBareArrayMerge)->Iterations(20)->Unit(benchmark::kMillisecond);

// Four signal lines that never hold beside two plain lines, as a formula auto-trade carries them.
constexpr const char* kSignalFormula =
    "M5:MA(C,5); M20:MA(C,20); ENTERLONG:CROSS(M5,M20) AND C<0; EXITLONG:C<0; ENTERSHORT:CROSS(M20,M5) AND C<0; "
    "EXITSHORT:C<0;";

void fillBar(tillerbay::ZROHLCDataSerial& bars, std::int32_t i) {
    const double base = 3000.0 + 0.5 * ((i * 37) % 41) - 0.25 * ((i * 13) % 29);
    const double close = base + 0.5 * ((i % 7) - 3);
    bars.setBar(i, static_cast<std::int32_t>(kStart) + 60 * i, base, std::max(base, close) + 1,
                std::min(base, close) - 1, close, 100 + (i * 17) % 250);
}

std::unique_ptr<tillerbay::ZROHLCDataSerial> makeBars(std::int32_t n, std::int32_t room) {
    auto bars = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 1, n + room);
    for (std::int32_t i = 0; i < n + room; ++i) fillBar(*bars, i);
    bars->reserve(n);  // the bars beyond stay in the block: appending one needs no allocation
    return bars;
}

void BM_FormulaNewBarAt100000BarsAgainstItsIncrementalRun(benchmark::State& state) {
    constexpr std::int32_t kBars = 100000;
    constexpr int kNewBarsPerRound = 10;
    tillerbay::installAutoTradeFormulaRuns();
    auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(1));
    auto* kind = static_cast<tillerbay::ZRAutoTradeImmediateOrderIndicator*>(made.get());
    kind->id = 9200;
    kind->isEnabled = 1;
    copyFixedText(kind->contract, "rb2410");
    copyFixedText(kind->indicatorName, "BENCH");
    copyFixedText(kind->indicatorContent, kSignalFormula);
    auto kindBars = makeBars(kBars, 20 * kNewBarsPerRound * 8);
    auto ownBars = makeBars(kBars, 20 * kNewBarsPerRound * 8);
    kind->series = kindBars.get();
    kind->newBarFlag = true;
    kind->evaluateSignals();  // the first, full run
    std::unique_ptr<tillerbay::AutoTradeFormula> own = tillerbay::makeAutoTradeFormula("BENCH", kSignalFormula, "");
    std::string error;
    if (!own || !own->run(*ownBars, error)) {
        state.SkipWithError(("the formula did not run: " + error).c_str());
        return;
    }
    own->unbind();
    std::int32_t next = kBars;
    std::vector<double> kindUs, ownUs;
    for (auto _ : state) {
        for (int k = 0; k < kNewBarsPerRound; ++k, ++next) {
            kindBars->reserve(next + 1);
            ownBars->reserve(next + 1);
            kindUs.push_back(bench_timing::microseconds([&] {
                kind->newBarFlag = true;
                kind->evaluateSignals();
            }));
            ownUs.push_back(bench_timing::microseconds([&] {
                own->run(*ownBars, error);
                own->unbind();
            }));
        }
    }
    if (kindBars->barCount() != ownBars->barCount() || kind->signalQueue.ringCount() != 0)
        state.SkipWithError("the two runs went apart");
    const double step = bench_timing::median(kindUs), alone = bench_timing::median(ownUs);
    state.counters["new_bar_us"] = step;
    state.counters["formula_us"] = alone;
    state.counters["ratio"] = alone > 0 ? step / alone : 0;
    tillerbay::installAutoTradeFormulaMaker(nullptr);
}
BENCHMARK(BM_FormulaNewBarAt100000BarsAgainstItsIncrementalRun)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SpreadStepOf12TiersAgainstPlainLoop(benchmark::State& state) {
    Host host("ATBENCH2");
    auto made = std::unique_ptr<tillerbay::ZRAutoTrade>(tillerbay::makeAutoTradeKind(37));
    auto* a = static_cast<tillerbay::ZRAutoTradeRestingOrder_SpreadTier*>(made.get());
    a->id = 9100;
    a->sequence = 9100;
    copyFixedText(a->userId, "bench");
    copyFixedText(a->accountId, "ATBENCH2");
    copyFixedText(a->contract, "rb2410");
    copyFixedText(a->contractB, "m2409");
    a->isEnabled = 1;
    a->isCanOpen = 1;
    for (int i = 0; i < tillerbay::kSpreadTierCount; ++i) a->table.tiers[i] = {1, 1, 5, 10, 0, 100.0 - i};
    a->table.count = tillerbay::kSpreadTierCount;
    a->worker = host.worker.get();
    host.worker->autoTrades().registerForContract("rb2410", std::move(made));
    a->onInit(host.worker.get(), host.worker->contractInfo("rb2410"));
    publish("rb2410", 3600);
    publish("m2409", 3200);
    tillerbay::AutoTradeContext context;
    context.worker = host.worker.get();
    context.time = kStart;
    a->onMarketData(context);  // the rounds are armed once
    constexpr int kSteps = 10000;
    std::vector<double> stepUs, loopUs;
    TickMap& map = backendTickMaps[4];
    for (auto _ : state) {
        stepUs.push_back(bench_timing::microseconds([&] {
            for (int i = 0; i < kSteps; ++i) a->onMarketData(context);
        }));
        int signals = 0;
        loopUs.push_back(bench_timing::microseconds([&] {
            for (int i = 0; i < kSteps; ++i) {
                QKTick x, y;
                if (!map.read("rb2410", x) || !map.read("m2409", y)) continue;
                const int s = static_cast<int>(std::llround((x.lastPrice * 10 - y.lastPrice * 10) / 10));
                for (int k = 0; k < tillerbay::kSpreadTierCount; ++k) {
                    const double price = a->table.tiers[k].price;
                    signals += s <= std::llround(price - 1) ? 1 : 0;
                    signals += s >= std::llround(price + 1 + 10) ? 1 : 0;
                }
            }
        }));
        benchmark::DoNotOptimize(signals);
    }
    const double step = bench_timing::median(stepUs), loop = bench_timing::median(loopUs);
    state.counters["step_us"] = step;
    state.counters["loop_us"] = loop;
    state.counters["ratio"] = loop > 0 ? step / loop : 0;
}
BENCHMARK(BM_SpreadStepOf12TiersAgainstPlainLoop)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

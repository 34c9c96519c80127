// Formulas over bars the real back end delivers: the paper CTP replays hours of generated ticks, each
// dispatched tick reaches the stream hook as the stream server would send it, and they are folded into a
// one-minute bar series tick by tick. Formulas of operators, bar fields, constants, a parameter and
// the smoother run once in full, then after every tick (one set) or only when a new bar starts (a
// second set, whose last bar took ticks between two runs); every output equals a fresh full run's,
// bit for bit.

#include "formula_fixture.h"

#include "paper_replay_ticks.h"
#include "chart/engine/series/bar_periods.h"
#include "db/favorite_indicator_data.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace formula_test;

namespace {

constexpr int kReplayMinutes = 120;

const char* const kFormulas[] = {
    "M:=(H+L+C)/3; A:C-M; B:A*N+O/3; V>20 OR C>=O; Q:(C-O)/(H-L); R:C%7+V/1000;",
    "S:PHISMOOTH(C,2); T:S-C; W:S>O AND C>O; Z:DRAWNULL;",
};
constexpr const char* kParams = "[{\"sequence\":1,\"name\":\"N\",\"value\":2.5}]";

// Boots the back end once per process and keeps rb2410's replayed ticks in arrival order.
void collectReplayedTicks(std::vector<QKTick>& out) {
    static std::vector<QKTick> kept;
    if (kept.empty()) {
        paper_backend::Session session;
        kept = replayPaperTicks(session, "formula-e2e", kReplayMinutes);
    }
    out = kept;
}

bool callsStatefulFunction(const ZRFormula& f) {
    for (const char* name : {"XTREND", "WTBOLL", "KAMA(", "CLUSTERAI", "CHANLUN"})
        if (f.content().find(name) != std::string::npos) return true;
    return false;
}

// The bar's key of a tick of the replay day.
int32_t tickKey(const QKTick& t) {
    const int64_t hh = t.updateTime / 10000, mm = t.updateTime / 100 % 100, ss = t.updateTime % 100;
    return static_cast<int32_t>(kReplayDayChina + hh * 3600 + mm * 60 + ss);
}

TEST(FormulaEvalPaper, IncrementalRunsEqualFullRunsOverReplayedBars) {
    std::vector<QKTick> ticks;
    collectReplayedTicks(ticks);
    ASSERT_GT(ticks.size(), 1000u);

    ZROHLCDataSerial bars("rb2410", tillerbay::PERIOD_M1, 0);
    std::vector<std::unique_ptr<ZRFormula>> perTick, perBar;
    for (const char* text : kFormulas) {
        perTick.push_back(makeFormula(text, kParams));
        perBar.push_back(makeFormula(text, kParams));
    }
    for (auto& f : perTick) f->bars = &bars;
    for (auto& f : perBar) f->bars = &bars;

    int32_t newBars = 0, compared = 0, incremental = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const QKTick& t = ticks[k];
        const int64_t hh = t.updateTime / 10000, mm = t.updateTime / 100 % 100, ss = t.updateTime % 100;
        const int32_t before = bars.count();
        bars.mergeBar(kReplayDayChina + hh * 3600 + mm * 60 + ss, t.lastPrice, t.lastPrice, t.lastPrice, t.lastPrice,
                      t.volumeDelta);
        const bool newBar = bars.count() != before;
        newBars += newBar;
        for (std::size_t i = 0; i < perTick.size(); ++i) {
            ASSERT_TRUE(perTick[i]->run()) << kFormulas[i];
            incremental += perTick[i]->start >= 0;
            // The operator formula is checked after every tick, the smoother's at every new bar and
            // on a sample of the ticks in between.
            if (i == 0 || newBar || k % 61 == 0) {
                expectEqualsFreshRun(*perTick[i], bars, "per tick, tick " + std::to_string(k));
                ++compared;
            }
        }
        if (newBar) {
            for (std::size_t i = 0; i < perBar.size(); ++i) {
                ASSERT_TRUE(perBar[i]->run()) << kFormulas[i];
                expectEqualsFreshRun(*perBar[i], bars, "per bar, tick " + std::to_string(k));
            }
        }
        if (HasFailure()) return;
    }
    // The 15 minutes of the morning break carry no ticks; a minute could only be missing if the
    // dispatcher dropped all its ticks.
    EXPECT_GE(newBars, kReplayMinutes - 20);
    EXPECT_GT(incremental, static_cast<int32_t>(ticks.size()));  // nearly every run after the first was incremental
    EXPECT_GT(compared, static_cast<int32_t>(ticks.size()));
}

// The built-in system indicators that call no stateful function run after every tick and every new
// bar and equal a fresh full run; the trading formula's four signals at the second-to-last bar equal
// a full run's.
TEST(FormulaBuiltinsPaper, SystemIndicatorsFollowReplayedTicks) {
    std::vector<QKTick> ticks;
    collectReplayedTicks(ticks);
    ASSERT_GT(ticks.size(), 1000u);

    std::vector<std::unique_ptr<ZRFormula>> perTick, perBar;
    for (auto& f : systemIndicators()) {
        if (callsStatefulFunction(*f)) continue;
        f->setType(f->indicator_type);
        perBar.push_back(makeFormula(f->content(), f->paramContent().c_str()));
        perBar.back()->setType(f->indicator_type);
        perTick.push_back(std::move(f));
    }
    ASSERT_EQ(perTick.size(), 6u);
    ZROHLCDataSerial bars("rb2410", tillerbay::PERIOD_M1, 0);
    for (auto& f : perTick) f->bars = &bars;
    for (auto& f : perBar) f->bars = &bars;
    const char* const kSignals[] = {"ENTERLONG", "EXITLONG", "ENTERSHORT", "EXITSHORT"};
    int32_t newBars = 0, signalChecks = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const QKTick& t = ticks[k];
        const int32_t before = bars.count();
        bars.mergeBar(tickKey(t), t.lastPrice, t.lastPrice, t.lastPrice, t.lastPrice, t.volumeDelta);
        const bool newBar = bars.count() != before;
        newBars += newBar;
        // Every tick runs; the fresh comparison is made at every new bar and on every fifth tick.
        for (auto& f : perTick) {
            ASSERT_TRUE(f->run()) << f->name;
            if (newBar || k % 5 == 0) expectEqualsFreshRun(*f, bars, f->name + " per tick, tick " + std::to_string(k));
        }
        if (newBar) {
            for (auto& f : perBar) {
                ASSERT_TRUE(f->run()) << f->content();
                expectEqualsFreshRun(*f, bars, "per bar, tick " + std::to_string(k));
                if (f->indicator_type != 2 || bars.count() < 2) continue;
                // The signals of the last completed bar, as the indicator auto-trade reads them.
                std::unique_ptr<ZROHLCDataSerial> copy(bars.clone());
                auto fresh = makeFormula(f->content(), f->paramContent().c_str());
                fresh->setType(2);
                fresh->bars = copy.get();
                ASSERT_TRUE(fresh->run());
                const int32_t at = bars.count() - 2;
                for (const char* signal : kSignals) {
                    const auto mine = valuesOf(*f, signal), theirs = valuesOf(*fresh, signal);
                    ASSERT_EQ(mine.size(), theirs.size()) << signal;
                    ASSERT_GT(mine.size(), static_cast<size_t>(at)) << signal;
                    EXPECT_EQ(std::memcmp(&mine[at], &theirs[at], sizeof(double)), 0) << signal << " tick " << k;
                    ++signalChecks;
                }
            }
        }
        if (HasFailure()) return;
    }
    EXPECT_GE(newBars, kReplayMinutes - 20);
    EXPECT_GE(signalChecks, 4 * (kReplayMinutes - 21));
}

// The four system indicators that call stateful functions (the other six are followed above) run
// after every tick and every new bar. Those without a structure call equal a fresh full run after any
// tick; those with one after every new bar (a tick inside the last bar leaves the structure as it was).
// WTBOLL's first run has one bar, so its kernels grow into their full lookback on the way. The
// trend-line break study follows the ticks incrementally and equals its full calculation; the channel
// study runs a pass per tick over the same bars.
TEST(StatefulFunctions, SystemIndicatorsAndStudiesFollowReplayedTicks) {
    std::vector<QKTick> ticks;
    collectReplayedTicks(ticks);
    ASSERT_GT(ticks.size(), 1000u);

    std::vector<std::unique_ptr<ZRFormula>> formulas;
    ZROHLCDataSerial bars("rb2410", tillerbay::PERIOD_M1, 0);
    for (auto& f : systemIndicators()) {
        if (!callsStatefulFunction(*f)) continue;
        f->setType(f->indicator_type);
        f->bars = &bars;
        formulas.push_back(std::move(f));
    }
    ASSERT_EQ(formulas.size(), 4u);
    tillerbay::LineBreakCore lines(10);
    tillerbay::PatternChannelCore channels;
    int32_t newBars = 0, compared = 0, channelCount = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const QKTick& t = ticks[k];
        const int32_t before = bars.count();
        bars.mergeBar(tickKey(t), t.lastPrice, t.lastPrice, t.lastPrice, t.lastPrice, t.volumeDelta);
        const bool newBar = bars.count() != before;
        newBars += newBar;
        for (auto& f : formulas) {
            ASSERT_TRUE(f->run()) << f->name;
            const bool structure = f->content().find("CHANLUN") != std::string::npos;
            if (newBar || (!structure && k % 41 == 0)) {
                expectEqualsFreshRun(*f, bars, f->name + " tick " + std::to_string(k));
                ++compared;
            }
        }
        if (lines.close) lines.calculateIncremental(&bars);
        else lines.calculate(&bars);
        channels.calculate(&bars, !newBar);
        channelCount = std::max(channelCount, static_cast<int32_t>(channels.channels.size()));
        if (newBar) {
            tillerbay::LineBreakCore full(10);
            full.calculate(&bars);
            for (const auto& [mine, theirs] : {std::pair{lines.upper.get(), full.upper.get()},
                                                {lines.lower.get(), full.lower.get()},
                                                {lines.upperBreakout.get(), full.upperBreakout.get()},
                                                {lines.lowerBreakout.get(), full.lowerBreakout.get()}})
                EXPECT_TRUE(sameBits(*mine, *theirs)) << theirs->name << " tick " << k;
        }
        if (HasFailure()) return;
    }
    EXPECT_GE(newBars, kReplayMinutes - 20);
    EXPECT_GT(compared, 4 * newBars);  // every one at every new bar, and on ticks between
    for (const auto& c : channels.channels) EXPECT_LE(c.top.bar, bars.count() - 1);
    std::printf("replayed %zu ticks into %d bars; %d channels at most\n", ticks.size(), bars.count(), channelCount);
}

}  // namespace

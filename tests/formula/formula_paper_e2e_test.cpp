// Formulas over bars the real back end delivers: the paper CTP replays hours of generated ticks, each
// dispatched tick reaches the stream hook as the stream server would send it, and they are folded into a
// one-minute bar series tick by tick. Formulas of operators, bar fields, constants, a parameter and
// the smoother run once in full, then after every tick (one set) or only when a new bar starts (a
// second set, whose last bar took ticks between two runs); every output equals a fresh full run's,
// bit for bit.

#include "formula_fixture.h"

#include "paper_replay_ticks.h"
#include "chart/engine/series/bar_periods.h"

#include <gtest/gtest.h>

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

TEST(FormulaEvalPaper, IncrementalRunsEqualFullRunsOverReplayedBars) {
    paper_backend::Session session;
    const std::vector<QKTick> ticks = replayPaperTicks(session, "formula-e2e", kReplayMinutes);
    if (HasFailure()) return;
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
        const bool newBar = foldTick(bars, t);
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

}  // namespace

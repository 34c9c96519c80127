// The chart studies over bars the real back end delivers: the paper CTP replays hours of generated
// ticks, folded into one-minute bars tick by tick as a chart does. The EMA colour study and the Renko
// bricks are updated after every tick and equal a full computation over the closed bars; the fractal,
// anchored VWAP and trend channel studies run over the whole day.

#include "formula/studies/anchored_vwap.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/trend_channel_study.h"
#include "paper_replay_ticks.h"
#include "study_compare.h"

#include "chart/engine/series/bar_periods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace formula_test;
using tillerbay::ZROHLCDataSerial;

namespace {

constexpr int kReplayMinutes = 120;

TEST(ChartStudiesPaper, StudiesOverReplayedBars) {
    paper_backend::Session session;
    const std::vector<QKTick> ticks = replayPaperTicks(session, "studies-e2e", kReplayMinutes);
    if (HasFailure()) return;
    ASSERT_GT(ticks.size(), 1000u);

    ZROHLCDataSerial bars("rb2410", tillerbay::PERIOD_M1, 0);
    EMACore ema;
    tillerbay::RenkoBuilder renko;
    renko.priceTick = 1;
    renko.ticksPerBrick = 2;
    renko.source = &bars;
    bool started = false;
    int32_t fullCount = 0;
    int32_t compared = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const bool newBar = foldTick(bars, ticks[k]);
        if (!started) {
            if (bars.count() < 40) continue;
            ema.calculate(&bars);  // the chart's first full computations
            renko.buildRenkoSeries();
            started = true;
            fullCount = bars.count();
            continue;
        }
        ema.update(&bars);
        renko.updateRenkoSeries();
        if (!newBar && k % 97 != 0) continue;
        const std::string what = "tick " + std::to_string(k);
        const int32_t closed = bars.count() - 1;
        std::unique_ptr<ZROHLCDataSerial> done(bars.cloneRange(0, closed - 1));
        EMACore full;
        full.calculate(done.get());
        ASSERT_EQ(ema.close->count(), closed) << what;
        expectAllSeries(ema, full, closed);
        // The segments keep the full run's forming bar until the next bar closes it.
        if (bars.count() > fullCount) {
            expectSameSegments(ema.segments1, full.segments1, what.c_str());
            expectSameSegments(ema.segments2, full.segments2, what.c_str());
        }
        tillerbay::RenkoBuilder fresh;
        fresh.priceTick = 1;
        fresh.ticksPerBrick = 2;
        fresh.source = &bars;
        fresh.buildRenkoSeries();
        expectSameBricks(renko, fresh, what);
        ++compared;
        if (HasFailure()) return;
    }
    EXPECT_GE(bars.count(), kReplayMinutes - 20);
    EXPECT_GT(compared, 60);
    EXPECT_GT(renko.bricks->count(), 2);
    EXPECT_GT(ema.segments1.size(), 2u);

    const int32_t n = bars.count();
    tillerbay::FenxinCore fractals;
    fractals.calculate(&bars);
    ASSERT_EQ(fractals.records.size(), static_cast<std::size_t>(n));
    for (std::size_t k = 1; k < fractals.fractals.size(); ++k) {
        const auto& f = fractals.fractals[k];
        EXPECT_TRUE(f.leftIndex <= f.extremeIndex && f.extremeIndex <= f.confirmingIndex && f.confirmingIndex < n);
    }

    tillerbay::AnchoredVwapState vwap;
    vwap.start = 10;
    ASSERT_EQ(vwap.buildSeries(&bars), 0);
    ASSERT_EQ(vwap.average->count(), n - 10);
    const double low = *std::min_element(bars.lows + 10, bars.lows + n);
    const double high = *std::max_element(bars.highs + 10, bars.highs + n);
    for (int32_t k = 0; k < n - 10; ++k) {
        if (std::isnan(vwap.average->values[k])) continue;  // no trade yet
        EXPECT_TRUE(vwap.average->values[k] >= low - 1e-9 && vwap.average->values[k] <= high + 1e-9) << k;
        EXPECT_GE(vwap.deviation->values[k], 0) << k;
    }

    tillerbay::TrendChannelCore channel;
    channel.kind = bars.period;
    int32_t handed = 0;
    channel.signalRoutine = [&handed](const tillerbay::TrendChannelInputs& in, tillerbay::TrendChannelResults&) {
        handed = in.count;
        EXPECT_NE(in.rank, nullptr);
        for (int32_t i = 0; i < in.count; ++i) {
            if (!std::isnan(in.rank[i])) {
                EXPECT_TRUE(in.rank[i] >= 0 && in.rank[i] <= 100) << i;
            }
        }
        return in.count;
    };
    channel.calculate(bars.times, bars.highs, bars.lows, bars.closes, bars.volumes, n);
    EXPECT_EQ(handed, n);
}

}  // namespace

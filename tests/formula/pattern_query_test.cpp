// The four-layer query against a K-line cache and libraries in a scratch root: a library built from
// the same bars answers the 1-minute layer outside the query's own neighbourhood, and every missing
// piece is named in its layer's text while nothing is created.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "core/code_page.h"
#include "formula/pattern/pattern_query.h"
#include "formula/pattern/pattern_search.h"
#include "pattern_scratch.h"

using namespace tillerbay;
namespace fs = std::filesystem;

namespace {

constexpr int kBars = 1000;

class PatternSearchQuery : public ::testing::Test {
protected:
    void SetUp() override {
        root = patternScratchFolder("query");
        klineRoot = std::make_unique<ScopedKlineRoot>(root.string());
        setPatternDataRoot(root.string());
        bars = std::make_unique<ZROHLCDataSerial>("RB2410", 6, kBars);
        std::int32_t t = 1704070800;
        for (int i = 0; i < kBars; ++i) {
            // High and low enclose open and close in each bar: bar 0 closes at 3500 with open
            // 3499, high 3502 and low 3498.
            const double c = 3500 + 30 * std::sin(i * 0.05) + 9 * std::sin(i * 0.23) + (i % 11) * 0.7;
            bars->setBar(i, t += 60, c - 1, c + 2 + (i % 4), c - 2 - (i % 3), c, 10);
        }
        // A query is given only the contract's name, so the bars must be in the cache before it
        // runs; zero means they were written.
        ASSERT_EQ(KlineDiskCache::instance().writeSeriesOf(KlineContractRef{"rb2410", 2, 1}, 6, *bars), 0);
    }
    void TearDown() override { setPatternDataRoot(""); }

    // The 1-minute library of every valid bar of the cached series with its next 20 relative moves.
    void buildMinuteLibrary() {
        const FormulaKlineAlgo algo;
        std::vector<float> features(static_cast<std::size_t>(kBars) * 48);
        // Each bar has one row of 48 features, so the row of bars->times[i] starts at i * 48.
        algo.computeFeatures(bars->opens, bars->highs, bars->lows, bars->closes, bars->times, kBars, 60, features.data());
        PatternLibrary library;
        ASSERT_TRUE(library.open(patternLibraryPath("rb", "m1", "formula_v1"), "formula_v1", 2, 48, 60));
        // Bar 979 is the last with 20 bars after it: its step 20 reads closes[999].
        for (int i = 0; i + 20 < kBars; ++i) {
            const float* row = features.data() + static_cast<std::size_t>(i) * 48;
            // NaN in the first feature marks a bar without a valid window; such a bar is no
            // sample.
            if (std::isnan(row[0])) continue;
            float outcomes[20];
            for (int s = 0; s < 20; ++s) outcomes[s] = static_cast<float>(bars->closes[i + 1 + s] / bars->closes[i] - 1);
            ASSERT_TRUE(library.append("rb2410", bars->times[i], row, outcomes));
        }
    }

    fs::path root;
    std::unique_ptr<ScopedKlineRoot> klineRoot;
    std::unique_ptr<ZROHLCDataSerial> bars;
};

}  // namespace

TEST_F(PatternSearchQuery, TheMinuteLayerAnswersFromItsLibraryAndTheOthersSayWhatIsMissing) {
    buildMinuteLibrary();
    const auto result = computePatternQuery("rb2410", "rb", 0.0, 5, 30, 0);
    EXPECT_EQ(result->contract, "rb2410");
    EXPECT_TRUE(result->ok);
    // Only minute bars are cached. The 15-second layer therefore stops at missing data, while the
    // 5-minute layer gets as far as its missing library.
    EXPECT_EQ(result->layers[0].text, utf8ToAcpString("15秒: 无数据(先在历史数据页下载)"));
    EXPECT_EQ(result->layers[2].text, utf8ToAcpString("5分: 库为空(先扫描建库)"));
    EXPECT_EQ(result->layers[3].text, utf8ToAcpString("tick: minTick 未知, 跳过"));
    const LayerResult& minute = result->layers[1];
    EXPECT_TRUE(minute.valid);
    EXPECT_EQ(minute.up + minute.down + minute.flat, minute.total);
    EXPECT_EQ(minute.text, patternOutcomeText("1分", OutcomeCounts{minute.up, minute.down, minute.flat, minute.total}));
    ASSERT_EQ(result->matches.size(), 4u);
    // Without an anchor the query stands at the last bar, 999, so the latest allowed match is bar
    // 879. The library reaches bar 979, so samples 880 to 979 are there to be left out.
    const std::int64_t latest = bars->times[kBars - 1] - 120 * 60;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result->matches[i].layer, 1);
        EXPECT_STREQ(result->matches[i].symbol, "rb2410");
        EXPECT_LE(result->matches[i].time, latest);
        if (i > 0) {
            EXPECT_LE(result->matches[i - 1].distance, result->matches[i].distance);
        }
    }
    // Queries only read: the missing libraries and stores stay missing.
    EXPECT_FALSE(fs::exists(patternLibraryPath("rb", "m5", "formula_v1")));
    EXPECT_FALSE(fs::exists(patternLibraryPath("rb", "s15", "formula_v1")));
}

TEST_F(PatternSearchQuery, AnAnchorTooEarlyAndTheTickLayerUnderAnAnchor) {
    buildMinuteLibrary();
    // Bar 100 has just 100 bars before it, so no sample can lie 120 bars earlier. The layer says
    // so and contributes no matches.
    const auto early = computePatternQuery("rb2410", "rb", 1.0, 5, 30, bars->times[100]);
    EXPECT_EQ(early->layers[1].text, utf8ToAcpString("1分: 锚点太靠前(数据不足)"));
    EXPECT_EQ(early->layers[3].text, utf8ToAcpString("tick: 锚定模式不算此层(时间域不同, 仅K线三层)"));
    EXPECT_TRUE(early->matches.empty());

    // With an anchor every match lies 120 bars or more before it.
    const std::int64_t anchor = bars->times[700];
    // The latest allowed match is bar 580, although the library holds samples on both sides of the
    // anchor.
    const auto anchored = computePatternQuery("rb2410", "rb", 1.0, 5, 30, anchor);
    ASSERT_FALSE(anchored->matches.empty());
    for (const PatternMatchInfo& m : anchored->matches) EXPECT_LE(m.time, anchor - 120 * 60);

    // With a known minimum tick and no anchor, the tick layer gets as far as its store, finds none
    // and must not create one.
    const auto noTicks = computePatternQuery("rb2410", "rb", 1.0, 5, 30, 0);
    EXPECT_EQ(noTicks->layers[3].text, utf8ToAcpString("tick: btk 数据不足(先在历史数据页下载)"));
    EXPECT_FALSE(fs::exists(tickStorePath("rb2410")));
    // Neither bars nor a library exist for this contract; the text names the bars, so they are
    // looked at first.
    const auto unknown = computePatternQuery("zz9999", "zz", 1.0, 5, 30, 0);
    EXPECT_EQ(unknown->layers[1].text, utf8ToAcpString("1分: 无数据(先在历史数据页下载)"));
    // The bars of rb2410 are found, but the malformed product does not lead to the library built
    // for rb.
    const auto badProduct = computePatternQuery("rb2410", "../rb", 1.0, 5, 30, 0);
    EXPECT_EQ(badProduct->layers[1].text, utf8ToAcpString("1分: 库为空(先扫描建库)"));
}

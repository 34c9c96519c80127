/*
 * Follows the quadrant data from day closes to the range the plot shows. Closes become ratio and
 * momentum points, a walk over the favourites turns qualifying contracts into items, and an anchor
 * time then picks each item's head, its trail and the common range. Bars are generated here and
 * handed in through a callback, so neither the disk cache nor the network is used. The counts
 * depend on each other: 104 bars are used up before the first point, which is why the walk's limit
 * of 117 bars equals 13 points.
 */
#include "formula/quadrant/rotation_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "backend/favorite_commands.h"

using namespace tillerbay;

namespace {

constexpr std::int32_t kDay = 86400;
// The longest series, 300 bars, ends at 1'625'833'600, so narrowing bar times to 32 bits loses
// nothing.
constexpr std::int32_t kFirstDay = 1'600'000'000;

KlineBarSeries dayBars(int n, double drift) {
    KlineBarSeries s;
    s.periodCode = 16;
    for (int i = 0; i < n; ++i) {
        KlineBar b;
        b.time = kFirstDay + static_cast<std::int64_t>(i) * kDay;
        // The sine keeps the ratio moving from bar to bar; with constant closes every ratio and
        // momentum would be 100 and the momentum formula would go untested.
        b.close = 3000 + drift * i + 25 * std::sin(i / 7.0);
        b.open = b.high = b.low = b.close;
        s.bars.push_back(b);
    }
    return s;
}

// The defaults describe a single-leg future (type 2), the kind the walk accepts, so a test spells
// out only what should disqualify an entry.
QKFavoriteContract favourite(const char* code, int type = 2, int multiLeg = 0) {
    QKFavoriteContract f{};
    std::snprintf(f.contract, sizeof f.contract, "%s", code);
    f.contractType = type;
    f.isMultiLeg = multiLeg;
    return f;
}

// Day bars by code; a code that is missing has no series.
struct BarTable {
    std::map<std::string, int> counts;
    // Records each request in order, including those for codes without a series, so a test can
    // prove which favourites were rejected before their bars were loaded.
    std::vector<std::string> asked;
    // The callback holds a pointer to this table, so the table must outlive it.
    RrgDayBarSource source() {
        return [this](const std::string& code) -> std::optional<KlineBarSeries> {
            asked.push_back(code);
            auto it = counts.find(code);
            if (it == counts.end()) return std::nullopt;
            return dayBars(it->second, 1.5);
        };
    }
};

std::vector<std::string> codesOf(const RrgResult& r) {
    std::vector<std::string> out;
    for (const RrgItem& item : r.items) out.push_back(item.code);
    return out;
}

TEST(QuadrantPanePoints, FirstPointFollowsTheSlowLineAndMomentumLag) {
    // The point count is the bar count less 104, never below zero: 104 bars give none, 105 give
    // one, 117 give 13.
    struct Case {
        int bars;
        std::size_t points;
    } cases[] = {{99, 0}, {104, 0}, {105, 1}, {116, 12}, {117, 13}, {300, 196}};
    for (const Case& c : cases) {
        const KlineBarSeries s = dayBars(c.bars, 2.0);
        std::vector<std::int32_t> times;
        std::vector<double> closes;
        for (const KlineBar& b : s.bars) {
            times.push_back(static_cast<std::int32_t>(b.time));
            closes.push_back(b.close);
        }
        const std::vector<RrgPoint> points = rotationPoints(times, closes);
        ASSERT_EQ(points.size(), c.points) << c.bars;
        if (points.empty()) continue;
        // The first point is bar 104: five bars after the first bar with a slow line (bar 99).
        EXPECT_EQ(points.front().time, kFirstDay + 104 * kDay) << c.bars;
        EXPECT_EQ(points.back().time, kFirstDay + (c.bars - 1) * kDay) << c.bars;
        // Starts at 5 because momentum compares a ratio with the one five points earlier; the
        // first five points rest on ratios that are not in the output.
        for (std::size_t k = 5; k < points.size(); ++k)
            EXPECT_NEAR(points[k].momentum, points[k].ratio * 100 / points[k - 5].ratio, 1e-9);
    }
}

TEST(QuadrantPanePoints, ConstantClosesSitAtTheCentre) {
    std::vector<std::int32_t> times;
    std::vector<double> closes(150, 4200.0);
    for (int i = 0; i < 150; ++i) times.push_back(kFirstDay + i * kDay);
    const std::vector<RrgPoint> points = rotationPoints(times, closes);
    // 150 bars less the 104 used up before the first point.
    ASSERT_EQ(points.size(), 46u);
    for (const RrgPoint& p : points) {
        EXPECT_NEAR(p.ratio, 100.0, 1e-9);
        EXPECT_NEAR(p.momentum, 100.0, 1e-9);
    }
}

TEST(QuadrantPaneWalk, TakesTwelveSingleLegFuturesOnceInListOrder) {
    BarTable table;
    std::vector<QKFavoriteContract> list;
    list.push_back(favourite("rb2501", 1));     // not a future
    list.push_back(favourite("ag2502", 2, 1));  // multi-leg
    list.push_back(favourite("short1"));        // 116 bars
    list.push_back(favourite("gone1"));         // no series
    // 116 bars give 12 points, one fewer than the 13 of the shortest accepted series.
    table.counts["short1"] = 116;
    for (int i = 0; i < 15; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "CU25%02d", i);
        list.push_back(favourite(code));
        std::snprintf(code, sizeof code, "cu25%02d", i);
        // The table has only lower-case keys while the list says CU, so these are found only if
        // the walk lower-cases codes before asking.
        table.counts[code] = 117 + i;
    }
    // Index 5 is right behind CU2500, so the repeat arrives after its twin was taken and must add
    // neither an item nor a request.
    list.insert(list.begin() + 5, favourite("cu2500"));  // the same contract in other letters
    const RrgResult r = collectRrgItems(list, table.source());
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "cu25%02d", i);
        expected.push_back(code);
    }
    EXPECT_EQ(codesOf(r), expected);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.items[0].points.size(), 13u);
    // Bars are asked for once per code and not after the twelfth item.
    std::vector<std::string> asked = {"short1", "gone1"};
    // The first two favourites are absent here: type and legs are checked before any bars are
    // requested.
    asked.insert(asked.end(), expected.begin(), expected.end());
    EXPECT_EQ(table.asked, asked);
}

TEST(QuadrantPaneWalk, NothingQualifyingNamesTheReason) {
    BarTable table;
    // With 200 bars ag2502 has enough history, so only its type or its legs can rule it out.
    table.counts["ag2502"] = 200;
    const std::vector<QKFavoriteContract> lists[] = {
        {}, {favourite("ag2502", 3)}, {favourite("ag2502", 2, 1)}, {favourite("zn2501")}};
    for (const auto& list : lists) {
        const RrgResult r = collectRrgItems(list, table.source());
        EXPECT_TRUE(r.items.empty());
        EXPECT_STREQ(r.message.c_str(), "自选列表没有可用的期货合约(单腿且K线足够)");
    }
}

TEST(QuadrantPaneAnchor, HeadsTrailsAndRanges) {
    RrgItem early{"a", {}}, late{"b", {}};
    // Point i has ratio 100 + i and momentum 100 - i, so expected coordinates reveal which points
    // were used.
    for (int i = 0; i < 20; ++i) early.points.push_back(RrgPoint{1000 + i * 10, 100.0 + i, 100.0 - i});
    for (int i = 0; i < 5; ++i) late.points.push_back(RrgPoint{1150 + i * 10, 99.0, 101.0});
    struct Case {
        std::int32_t anchor;
        int earlyHead, lateHead;
    } cases[] = {{0, 19, 4}, {1155, 15, 0}, {1149, 14, -1}, {1000, 0, -1}, {999, -1, -1}, {5000, 19, 4}};
    // The head is the last point at or before the anchor: 1155 falls back to the early item's
    // point at 1150, index 15. Anchor 0 takes the latest point, and -1 means the item has not
    // begun by then.
    for (const Case& c : cases) {
        EXPECT_EQ(rrgHeadIndex(early, c.anchor), c.earlyHead) << c.anchor;
        EXPECT_EQ(rrgHeadIndex(late, c.anchor), c.lateHead) << c.anchor;
    }
    // A trail has at most twelve points, here 8 to 19; a head at 4 has fewer behind it, so the
    // start stops at 0.
    EXPECT_EQ(rrgTrailStart(19), 8);
    EXPECT_EQ(rrgTrailStart(4), 0);
    // No item has a head at 999, so there is nothing to span.
    EXPECT_FALSE(rrgPlotRange({early, late}, 999).has_value());

    // Anchor 1149: only the early item's points 3..14 are drawn: x 103..114, y 86..97.
    const auto range = rrgPlotRange({early, late}, 1149);
    ASSERT_TRUE(range.has_value());
    // The range is stretched to include the centre at 100, so x spans 100 to 114 rather than 103
    // to 114; 12% of that 14 is then added on each side, giving 98.32 to 115.68.
    EXPECT_NEAR(range->xlo, 100 - 14 * 0.12, 1e-9);
    EXPECT_NEAR(range->xhi, 114 + 14 * 0.12, 1e-9);
    EXPECT_NEAR(range->ylo, 86 - 14 * 0.12, 1e-9);
    EXPECT_NEAR(range->yhi, 100 + 14 * 0.12, 1e-9);
    // A flat cloud at the centre keeps the half-unit margin.
    const auto flat = rrgPlotRange({RrgItem{"c", {RrgPoint{1, 100, 100}}}}, 0);
    ASSERT_TRUE(flat.has_value());
    EXPECT_DOUBLE_EQ(flat->xlo, 99.5);
    EXPECT_DOUBLE_EQ(flat->yhi, 100.5);
}

}  // namespace

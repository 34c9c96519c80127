#include "formula_fixture.h"

#include "formula/indicators/chanlun_core.h"
#include "formula/indicators/chanlun_structure.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace formula_test;
using tillerbay::ChanlunCore;
using tillerbay::ChanlunPivot;
namespace chanlun = tillerbay::chanlun;

namespace {

// A zigzag through the given turning values, `leg` bars from one to the next, with high = value + 1
// and low = value - 1, so every bar moves clearly against the one before and none is included.
std::unique_ptr<ZROHLCDataSerial> zigzag(const std::vector<double>& turns, int32_t leg) {
    const int32_t n = static_cast<int32_t>(turns.size() - 1) * leg + 1;
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i / leg);
        const double v = k + 1 < turns.size() ? turns[k] + (turns[k + 1] - turns[k]) * (i % leg) / leg : turns.back();
        bars->setBar(i, kFirstKey + 60 * i, v, v + 1, v - 1, v, 10);
    }
    return bars;
}

std::map<int32_t, int32_t> marksOf(const ZRXYDataSeries& s) {
    std::map<int32_t, int32_t> marks;
    for (int32_t i = 0; i < s.count(); ++i)
        if (s.values[i] != 0) marks[i] = static_cast<int32_t>(s.values[i]);
    return marks;
}

chanlun::Prices pricesOf(const std::vector<float>& highs, const std::vector<float>& lows) { return {highs, lows}; }

TEST(StructureCore, TooShortOrMissingSeriesLeaveTheCoreEmpty) {
    ChanlunCore core;
    for (int32_t n : {-1, 0, 1, 2}) {
        auto bars = n < 0 ? nullptr : makeBars(n);
        core.computeSegments(makeBars(40).get());
        ASSERT_TRUE(core.swing);
        core.computeSegments(bars.get());
        EXPECT_FALSE(core.bars || core.swing || core.bi || core.duan || core.duan2) << n;
        for (const auto& list : core.pivots) EXPECT_TRUE(list.empty()) << n;
    }
}

TEST(StructureCore, MarksAndZonesOfRisingZigzags) {
    // Troughs at bars 0, 12, 24, 36 and peaks at 6, 18, 30: strokes at every turn, one up segment
    // from the first trough to the last peak, and a zone where the first two counter-moves overlap.
    const std::map<int32_t, int32_t> turns = {{0, -1}, {6, 1}, {12, -1}, {18, 1}, {24, -1}, {30, 1}, {36, -1}};
    struct Case {
        const char* name;
        std::vector<double> turnValues;
        std::vector<ChanlunPivot> zones;  // of levels 0 and 1 alike
    } cases[] = {
        {"overlapping", {100, 112, 104, 116, 108, 120, 112}, {{0, 6, 24, 113, 107, 117, 103, 1, 1}}},
        {"gapping", {100, 130, 128, 150, 140, 170, 160}, {}},
    };
    for (const Case& c : cases) {
        auto bars = zigzag(c.turnValues, 6);
        ChanlunCore core;
        core.computeSegments(bars.get());
        ASSERT_TRUE(core.swing && core.bi && core.duan && core.duan2) << c.name;
        EXPECT_EQ(marksOf(*core.swing), turns) << c.name;
        EXPECT_EQ(marksOf(*core.bi), turns) << c.name;
        EXPECT_EQ(marksOf(*core.duan), (std::map<int32_t, int32_t>{{0, -1}, {30, 1}})) << c.name;
        EXPECT_TRUE(marksOf(*core.duan2).empty()) << c.name;  // two points make no segment
        EXPECT_EQ(core.swing->count(), bars->count());
        EXPECT_EQ(core.swing->times[7], bars->times[7]);
        for (int level : {0, 1}) {
            const auto& got = core.pivots[level];
            ASSERT_EQ(got.size(), c.zones.size()) << c.name << " level " << level;
            for (std::size_t k = 0; k < got.size(); ++k) {
                const ChanlunPivot& want = c.zones[k];
                EXPECT_EQ(got[k].sequence, static_cast<int32_t>(k));
                EXPECT_EQ(got[k].first, want.first);
                EXPECT_EQ(got[k].last, want.last);
                EXPECT_EQ(got[k].zg, want.zg);
                EXPECT_EQ(got[k].zd, want.zd);
                EXPECT_EQ(got[k].gg, want.gg);
                EXPECT_EQ(got[k].dd, want.dd);
                EXPECT_EQ(got[k].direction, 1.0);
                EXPECT_EQ(got[k].formed, 1);
            }
        }
        EXPECT_TRUE(core.pivots[2].empty() && core.pivots[3].empty()) << c.name;
    }
}

TEST(StructureCore, InclusionAndTheFirstFractal) {
    struct Case {
        const char* name;
        std::vector<float> highs, lows;
        std::vector<int32_t> dirs, types, positions;
    } cases[] = {
        // The first bar followed by a higher one is a bottom, by a lower one a top.
        {"rising", {10, 12}, {8, 10}, {-1, 1}, {-1, 0}, {-1, -1}},
        {"falling", {10, 9}, {8, 7}, {1, -1}, {1, 0}, {-1, -1}},
        // Bars inside the first bar merge into it; no direction, no fractal.
        {"inside", {10, 9.5f, 9, 10}, {8, 8.5f, 8, 8}, {0}, {0}, {-1}},
        // A bar covering a falling bar merges downwards (min of highs and lows); the rise after it
        // makes a bottom between two tops.
        {"covered", {10, 9, 9.5f, 8, 11}, {8, 7, 6.5f, 6, 9}, {1, -1, -1, 1}, {1, 0, -1, 0}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto merged = chanlun::mergeInclusiveBars(pricesOf(c.highs, c.lows));
        std::vector<int32_t> dirs, types, positions;
        for (const auto& m : merged) {
            dirs.push_back(m.dir);
            types.push_back(m.type);
            positions.push_back(m.pos);
        }
        EXPECT_EQ(dirs, c.dirs) << c.name;
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_EQ(positions, c.positions) << c.name;
    }
}

TEST(StructureCore, PricesCompareAsFloats) {
    // Each bar rises over the one before by less than a float step at 3000: as doubles every bar is
    // a rising bar, as floats every bar equals the first, so there is no swing at all.
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 30);
    for (int32_t i = 0; i < 30; ++i) bars->setBar(i, kFirstKey + 60 * i, 3000, 3001 + i * 1e-6, 2999 + i * 1e-6, 3000, 1);
    ChanlunCore core;
    core.computeSegments(bars.get());
    ASSERT_TRUE(core.swing && core.bi);
    EXPECT_TRUE(marksOf(*core.swing).empty());
    EXPECT_TRUE(marksOf(*core.bi).empty());
}

TEST(StructureCore, SegmentsFromMarks) {
    // Marks on bars 0..n-1 with highs and lows given per bar; the segment marks they make.
    struct Case {
        const char* name;
        std::vector<int32_t> marks;
        std::vector<float> highs, lows;
        std::map<int32_t, int32_t> segments;
    } cases[] = {
        {"three points", {-1, 1, -1, 0}, {1, 5, 2, 3}, {0, 4, 1, 2}, {}},
        // The first segment starts at the lowest earlier bottom, not at the first point.
        {"first segment", {1, -1, 1, -1, 1, -1}, {5, 4, 9, 3.5f, 8, 5}, {4, 2, 5, 1, 7, 4}, {{2, 1}, {3, -1}}},
        // Down 0-3, up 3-6 (three marks after its start), then a bottom below bar 3 right after it:
        // the short up segment merges back and the first one runs on to bar 7.
        {"one-stroke reversal", {1, -1, 1, -1, 1, -1, 1, -1}, {20, 15, 18, 9, 12, 8, 14, 7},
         {18, 10, 16, 5, 10, 6, 12, 4}, {{0, 1}, {7, -1}}},
        // The same without the last bottom: the up segment stands.
        {"up segment", {1, -1, 1, -1, 1, -1, 1}, {20, 15, 18, 9, 12, 8, 14}, {18, 10, 16, 5, 10, 6, 12},
         {{0, 1}, {3, -1}, {6, 1}}},
    };
    for (const Case& c : cases) {
        const auto got = chanlun::segmentMarks(pricesOf(c.highs, c.lows), c.marks);
        std::map<int32_t, int32_t> marks;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != 0) marks[static_cast<int32_t>(i)] = got[i];
        EXPECT_EQ(marks, c.segments) << c.name;
    }
    // No marks at all: no zone.
    EXPECT_TRUE(chanlun::findPivotZones(pricesOf({1, 2, 3}, {0, 1, 2}), {0, 0, 0}, {0, 0, 0}).empty());
}

}  // namespace

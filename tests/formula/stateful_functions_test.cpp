#include "formula_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formula_test;

namespace {

// Bit for bit, NaN equal to NaN.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::unique_ptr<ZRFormula> runOn(const std::string& text, ZROHLCDataSerial& bars) {
    auto f = makeFormula(text);
    f->bars = &bars;
    EXPECT_TRUE(f->run()) << text;
    return f;
}

TEST(StatefulFunctions, BarByBarAndTickByTickEqualAFullRun) {
    const char* const formulas[] = {
        "A:XTREND(2,3,1);\nB:XTREND(2,3,2);\nC1:XTREND(4,5,7);",
        "A:WTBOLL(0,1);\nB:WTBOLL(0,2);\nC1:WTBOLL(0,3);\nD:WTBOLL(0,4);\nE:WTBOLL(0,5);",
        "A:KAMA(C,10,3);\nB:KAMA(C,1,2.5)+1;",
        "A:CLUSTERAI(0,1);\nB:CLUSTERAI(0,2);\nC1:CLUSTERAI(0,3);\nD:CLUSTERAI(0,4);\nE:CLUSTERAI(0,5);",
    };
    for (const char* text : formulas) {
        auto bars = makeBars(120);
        auto f = runOn(text, *bars);
        expectEqualsFreshRun(*f, *bars, std::string(text) + " full");
        for (int32_t k = 0; k < 40; ++k) {
            appendBar(*bars);
            ASSERT_TRUE(f->run());
            retouchLast(*bars, bars->closes[bars->count() - 1] + 2.5);
            ASSERT_TRUE(f->run());
            retouchLast(*bars, bars->closes[bars->count() - 1] - 4.0);
            ASSERT_TRUE(f->run());
        }
        expectEqualsFreshRun(*f, *bars, std::string(text) + " bar by bar");
    }
}

TEST(StatefulFunctions, TicksNotRunAndAnAppendedBarEqualAFullRun) {
    // The indicator auto-trade reads the old last bar after the append: it must be what a full run
    // over the ticked bar gives.
    const char* const text = "A:CLUSTERAI(0,1);\nB:CLUSTERAI(0,2);\nC1:CLUSTERAI(0,3);\nD:CLUSTERAI(0,4);\nE:CLUSTERAI(0,5);";
    auto bars = makeBars(120);
    auto f = runOn(text, *bars);
    for (int32_t k = 0; k < 10; ++k) {
        retouchLast(*bars, bars->closes[bars->count() - 1] + 6.5 * (k % 2 == 0 ? 1 : -1));
        retouchLast(*bars, bars->closes[bars->count() - 1] + 3.0);
        appendBar(*bars);
        ASSERT_TRUE(f->run());
        expectEqualsFreshRun(*f, *bars, "append " + std::to_string(k));
    }
}

TEST(StatefulFunctions, SelectorsAndArgumentsOutsideTheirRanges) {
    auto bars = makeBars(150);
    // Rows: two formulas whose outputs must agree value for value.
    const std::pair<const char*, const char*> same[] = {
        {"X:XTREND(2,3,9);", "X:CLOSE;"},      // no such XTREND line: the closes
        {"X:WTBOLL(0,0);", "X:WTBOLL(7,1);"},  // below 1 is 1, and a1 is not used
        {"X:WTBOLL(0,9);", "X:WTBOLL(0,5);"},  // above 5 is 5
        {"X:KAMA(C,1,3);", "X:KAMA(O,2,3);"},  // length at least 2, and a1 is not used
        {"X:CLUSTERAI(0,0);", "X:CLUSTERAI(3,1);"},
        {"X:CLUSTERAI(0,-4);", "X:CLUSTERAI(0,1);"},
        {"X:CLUSTERAI(0,9);", "X:CLUSTERAI(0,5);"},
        {"X:CHANLUN(0,5);", "X:CHANLUN(0,0);"},  // no such selector: zeros
    };
    for (const auto& [a, b] : same) {
        auto fa = runOn(a, *bars);
        auto fb = runOn(b, *bars);
        EXPECT_TRUE(sameValues(valuesOf(*fa, "X"), valuesOf(*fb, "X"))) << a << " vs " << b;
        EXPECT_FALSE(valuesOf(*fa, "X").empty()) << a;
    }
}

// Rising zigzags: troughs at bars 0, 12, 24, 36, peaks at 6, 18, 30; one stroke-level zone over bars
// 6 to 24, bounds 113 and 107.
std::unique_ptr<ZROHLCDataSerial> zigzagBars() {
    const double turns[] = {100, 112, 104, 116, 108, 120, 112};
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 37);
    for (int32_t i = 0; i < 37; ++i) {
        const int32_t k = i / 6;
        const double v = k < 6 ? turns[k] + (turns[k + 1] - turns[k]) * (i % 6) / 6 : turns[6];
        bars->setBar(i, kFirstKey + 60 * i, v, v + 1, v - 1, v, 10);
    }
    return bars;
}

TEST(StatefulFunctions, StructureSelectorsOverZones) {
    auto bars = zigzagBars();
    auto f = runOn("BI:CHANLUN(0,2);\nZONE:CHANLUN(0,23);\nZG:CHANLUN(0,21);\nCOUNT1:CHANLUN(0,92);"
                   "\nLONGEST:CHANLUN(0,95);\nBUY3:CHANLUN(0,36);", *bars);
    const auto strokes = valuesOf(*f, "BI");
    ASSERT_EQ(strokes.size(), 37u);
    EXPECT_EQ(strokes[6], 1.0);
    EXPECT_EQ(strokes[12], -1.0);
    std::vector<double> firstLast(37, 0.0), upperBound(37, 0.0);
    firstLast[6] = 1;
    firstLast[24] = 2;
    for (int32_t i = 6; i <= 24; ++i) upperBound[static_cast<std::size_t>(i)] = 113;
    EXPECT_EQ(valuesOf(*f, "ZONE"), firstLast);
    EXPECT_EQ(valuesOf(*f, "ZG"), upperBound);
    EXPECT_EQ(valuesOf(*f, "COUNT1"), std::vector<double>(37, 1.0));   // one zone of level 1
    EXPECT_EQ(valuesOf(*f, "LONGEST"), std::vector<double>(37, 19.0));  // bars 6 to 24
    // The first swing low after the zone (bar 36, low 111) stays below its upper bound 113: no
    // third-type buy.
    EXPECT_EQ(valuesOf(*f, "BUY3"), std::vector<double>(37, 0.0));
    EXPECT_TRUE(runOn("X:CHANLUN(0,1);", *makeBars(2))->parser()->find("X")->valueSeries == nullptr);
}

TEST(StatefulFunctions, StructureRecomputesPerNewBarAndForcesTheRestToFull) {
    const std::string text = "A:CHANLUN(0,2);\nB:CHANLUN(0,3);\nM:MA(C,5);\nE:EMA(C,7);";
    auto bars = makeBars(80);
    auto f = runOn(text, *bars);
    for (int32_t k = 0; k < 30; ++k) {
        appendBar(*bars);
        ASSERT_TRUE(f->run());
    }
    expectEqualsFreshRun(*f, *bars, "appended");
    // A tick inside the last bar leaves the structure as it was; what follows it recomputes.
    const auto strokes = valuesOf(*f, "A");
    retouchLast(*bars, bars->closes[bars->count() - 1] + 40);
    ASSERT_TRUE(f->run());
    EXPECT_TRUE(sameValues(valuesOf(*f, "A"), strokes));
    auto fresh = runOn(text, *bars);
    EXPECT_TRUE(sameValues(valuesOf(*f, "M"), valuesOf(*fresh, "M")));
    EXPECT_TRUE(sameValues(valuesOf(*f, "E"), valuesOf(*fresh, "E")));
}

TEST(StatefulFunctions, ChangedArgumentsOnAnIncrementalRunRecomputeFully) {
    // The first value of REFX(C,130) is NaN until bar 130 exists: on the run that appends it the
    // XTREND window turns from 2 to 5 and the KAMA power from 3 to 3.0000001, which must give what a
    // fresh formula with the new values gives.
    auto bars = makeBars(130);
    auto f = runOn("A:XTREND(IF(REFX(C,130)>0,5,2),3,2);\nB:KAMA(C,12,IF(REFX(C,130)>0,3.0000001,3));", *bars);
    auto before = runOn("A:XTREND(2,3,2);\nB:KAMA(C,12,3);", *bars);
    EXPECT_TRUE(sameValues(valuesOf(*f, "A"), valuesOf(*before, "A")));
    EXPECT_TRUE(sameValues(valuesOf(*f, "B"), valuesOf(*before, "B")));
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    auto after = runOn("A:XTREND(5,3,2);\nB:KAMA(C,12,3.0000001);", *bars);
    EXPECT_TRUE(sameValues(valuesOf(*f, "A"), valuesOf(*after, "A")));
    EXPECT_TRUE(sameValues(valuesOf(*f, "B"), valuesOf(*after, "B")));
    EXPECT_FALSE(sameValues(valuesOf(*after, "A"), valuesOf(*before, "A")));
}

}  // namespace

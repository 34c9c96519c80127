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

TEST(StatefulFunctions, SelectorsAndArgumentsOutsideTheirRanges) {
    auto bars = makeBars(150);
    // Rows: two formulas whose outputs must agree value for value.
    const std::pair<const char*, const char*> same[] = {
        {"X:XTREND(2,3,9);", "X:CLOSE;"},      // no such XTREND line: the closes
        {"X:WTBOLL(0,0);", "X:WTBOLL(7,1);"},  // below 1 is 1, and a1 is not used
        {"X:WTBOLL(0,9);", "X:WTBOLL(0,5);"},  // above 5 is 5
        {"X:KAMA(C,1,3);", "X:KAMA(O,2,3);"},  // length at least 2, and a1 is not used
    };
    for (const auto& [a, b] : same) {
        auto fa = runOn(a, *bars);
        auto fb = runOn(b, *bars);
        EXPECT_TRUE(sameValues(valuesOf(*fa, "X"), valuesOf(*fb, "X"))) << a << " vs " << b;
        EXPECT_FALSE(valuesOf(*fa, "X").empty()) << a;
    }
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

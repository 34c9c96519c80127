#include "formula/formula_selftest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using zrformula::fullVsIncrementalCheck;
using zrformula::lineBreakCheck;
using zrformula::tickAppendCheck;

const char* const kFormulas[][2] = {
    {"ma_sanity", "MA5:MA(C,5);\nMA10:MA(C,10);"},
    {"xtrend", "xt:XTREND(2,3,1);\nxht:XTREND(2,3,2);"},
    {"phismooth", "ps0:PHISMOOTH(C,1);\nps2:PHISMOOTH(C,3);"},
};

TEST(FormulaSelfTest, EveryCheckOfTheEnginePasses) {
    for (const auto& f : kFormulas)
        for (int32_t start : {60, 150}) {
            EXPECT_EQ(fullVsIncrementalCheck(f[0], f[1], start), "") << f[0] << " " << start;
            EXPECT_EQ(tickAppendCheck(f[0], f[1], start), "") << f[0] << " " << start;
        }
    for (const auto& [length, start] : {std::pair{14, 60}, std::pair{14, 150}, std::pair{7, 80}})
        EXPECT_EQ(lineBreakCheck(length, start), "") << length << " " << start;
}

TEST(FormulaSelfTest, ABrokenReplayFailsWithItsFirstDifference) {
    // Every replayed bar gets a close one higher than the reference's: the first bar that differs is
    // the first one replayed, and MA10 comes first in name order.
    const auto raiseLastClose = [](tillerbay::ZROHLCDataSerial& bars) { bars.closes[bars.count() - 1] += 1.0; };
    const std::string appended = fullVsIncrementalCheck("ma_sanity", kFormulas[0][1], 60, raiseLastClose);
    EXPECT_EQ(appended.rfind("MA10[59] ", 0), 0u) << appended;
    const std::string ticked = tickAppendCheck("ma_sanity", kFormulas[0][1], 150, raiseLastClose);
    EXPECT_EQ(ticked.rfind("MA10[149] ", 0), 0u) << ticked;
    // A close missing from one replayed bar: the averages before it are NaN on both sides and agree;
    // the first one that reads it is NaN against a number.
    const auto dropOneClose = [](tillerbay::ZROHLCDataSerial& bars) {
        if (bars.count() == 100) bars.closes[99] = std::nan("");
    };
    const std::string missing = fullVsIncrementalCheck("ma_sanity", kFormulas[0][1], 60, dropOneClose);
    EXPECT_EQ(missing.rfind("MA10[99] ", 0), 0u) << missing;
    EXPECT_NE(missing.find(" != nan"), std::string::npos) << missing;
    // A replayed bar far above its neighbours makes a pivot high the reference does not have, which
    // the falling line shows at the latest when the pivot is confirmed seven bars later.
    const auto raiseOneHigh = [](tillerbay::ZROHLCDataSerial& bars) {
        if (bars.count() == 181) bars.highs[180] += 50.0;
    };
    const std::string lines = lineBreakCheck(7, 80, raiseOneHigh);
    ASSERT_EQ(lines.rfind("upper[", 0), 0u) << lines;
    EXPECT_LE(std::stoi(lines.substr(6)), 187) << lines;
}

}  // namespace

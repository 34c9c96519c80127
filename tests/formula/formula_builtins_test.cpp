/*
 * Checks the formula language's built-in functions by running short formulas over small bar series
 * and comparing each output, bar by bar, with values worked out by hand, with another way to
 * compute the same thing, or with a fresh run. Table cases pass through expectCases, which builds
 * the bars, attaches them to a formula, runs it and reads the output named A. The incremental
 * tests instead keep one formula alive while its bars are ticked, appended or cut, because its
 * later runs may build on results of the earlier ones. The bars must be attached before a run, and
 * they stay owned by the test.
 */
#include "formula_fixture.h"

#include "formula/builtins/family_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

using namespace formula_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bars with the given closes and opens; highs and lows one above and below the body.
std::unique_ptr<ZROHLCDataSerial> barsOf(const std::vector<double>& closes, const std::vector<double>& opens = {}) {
    // The closes set the number of bars; opens must be empty or at least as long, since they are
    // read by the same index.
    const int32_t n = static_cast<int32_t>(closes.size());
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, n);
    for (int32_t i = 0; i < n; ++i) {
        const double c = closes[i];
        // Without opens every bar opens at its close, so C>O is false throughout and a close of 5
        // gives a high of 6 and a low of 4. A NaN close then makes all four prices NaN.
        const double o = opens.empty() ? c : opens[i];
        bars->setBar(i, kFirstKey + 60 * i, o, std::max(o, c) + 1, std::min(o, c) - 1, c, 100 + i);
    }
    return bars;
}

// NaN counts as equal to NaN here, which == would deny. The plain == is needed for equal
// infinities, whose difference is NaN and would fail the tolerance.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b || std::fabs(a - b) < 1e-9; }

// One row of a table: the formula must name its output A, empty opens mean opens equal to the
// closes, and expected holds one value for each bar.
struct Case {
    const char* formula;
    std::vector<double> closes;
    std::vector<double> opens;
    std::vector<double> expected;
};

// A failed ASSERT leaves only this helper, so the remaining rows are skipped while the calling
// test goes on after the call.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto bars = barsOf(c.closes, c.opens);
        auto f = makeFormula(c.formula);
        // The formula is given a plain pointer. The bars are declared before it and so are
        // destroyed after it.
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << c.formula;
        const std::vector<double> got = valuesOf(*f, "A");
        // The sizes must agree before the loop, which indexes expected by the positions of got.
        ASSERT_EQ(got.size(), c.expected.size()) << c.formula;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameValue(got[i], c.expected[i])) << c.formula << " bar " << i << ": " << got[i] << " vs " << c.expected[i];
    }
}

const std::vector<double> kRise = {1, 2, 3, 4, 5, 6};
const std::vector<double> kFlat = {1, 2, 3, 4, 5, 6};  // opens equal to closes where used as opens

// The rows fix how a short window behaves. MA(C,3) gives the close itself until three bars exist,
// so 1, 2, then (1+2+3)/3 = 2, whereas AVG(C,3) gives NaN there. Length 0 means all bars so far
// for AVG and COUNT but NaN for MA and HHV. HHV passes over a NaN inside its window, and a
// negative REF offset reads ahead, leaving NaN at the end. MA(C,BARPOS) takes a new length at
// every bar, 1, 2, 3 and so on, which makes it a running mean.
TEST(FormulaBuiltinsWindows, EdgeCases) {
    expectCases({
        {"A:MA(C,3);", kRise, {}, {1, 2, 2, 3, 4, 5}},
        {"A:MA(C,0);", kRise, {}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"A:MA(C,-2);", kRise, {}, {0, 0, 0, 0, 0, 0}},
        {"A:AVG(C,3);", kRise, {}, {kNaN, kNaN, 2, 3, 4, 5}},
        {"A:AVG(C,0);", kRise, {}, {1, 1.5, 2, 2.5, 3, 3.5}},
        {"A:HHV(C,3);", {1, kNaN, 2, 0.1, 0.1, 0.1}, {}, {1, 1, 2, 2, 2, 0.1}},
        {"A:HHV(C,0);", kRise, {}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"A:LLV(C,2);", {5, 4, 6, 3, 7, 8}, {}, {5, 4, 4, 3, 3, 7}},
        {"A:COUNT(C>2,3);", kRise, {}, {0, 0, 1, 2, 3, 3}},
        {"A:COUNT(C>2,0);", kRise, {}, {0, 0, 1, 2, 3, 4}},
        {"A:REF(C,1);", kRise, {}, {kNaN, 1, 2, 3, 4, 5}},
        {"A:REF(C,0);", kRise, {}, {1, 2, 3, 4, 5, 6}},
        {"A:REF(C,-1);", kRise, {}, {2, 3, 4, 5, 6, kNaN}},
        {"A:REFX(C,2);", kRise, {}, {3, 4, 5, 6, kNaN, kNaN}},
        {"A:MA(C,BARPOS);", kRise, {}, {1, 1.5, 2, 2.5, 3, 3.5}},
    });
    // Highs and lows compare as doubles against their extremes on the bar that makes them.
    auto bars = barsOf({3456.7, 3455.3, 3457.1});
    // The highs are 3457.7, 3456.3 and 3458.1, so bars 0 and 2 set a new high. Such fractions have
    // no exact binary form; if one side of the comparison were rounded to float, a bar could fail
    // to equal its own extreme.
    auto f = makeFormula("A:H>=HHV(H,5); B:L<=LLV(L,5);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(valuesOf(*f, "A"), (std::vector<double>{1, 0, 1}));
    EXPECT_EQ(valuesOf(*f, "B"), (std::vector<double>{1, 1, 0}));
}

// Each average is its own window's sum times one over the length, after leading empty bars: bit for bit
// (the window's order) where the length changes from bar to bar; with one length throughout a running
// sum taken afresh every length bars, within a few units of the last place.
TEST(FormulaBuiltinsWindows, MovingAverageIsEachWindowsOwnSum) {
    auto bars = makeBars(61);
    for (int32_t i = 0; i < 3; ++i) bars->setBar(i, bars->times[i], kNaN, kNaN, kNaN, kNaN, 0);
    // Each length function repeats in C++ the length its formula uses. BARPOS counts from 1, hence
    // the i + 1.
    const struct {
        const char* formula;
        int32_t (*length)(int32_t bar);
    } cases[] = {
        {"A:MA(C,7);", [](int32_t) { return 7; }},
        {"A:MA(C,IF(BARPOS%5=0,4,6));", [](int32_t i) { return (i + 1) % 5 == 0 ? 4 : 6; }},
    };
    for (const auto& c : cases) {
        auto f = makeFormula(c.formula);
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << c.formula;
        const std::vector<double> got = valuesOf(*f, "A");
        ASSERT_EQ(got.size(), 61u);
        for (int32_t i = 0; i < 61; ++i) {
            const int32_t w = c.length(i);
            double want = bars->closes[i];
            // A window that reaches before bar 3 touches the empty bars or the start of the
            // series, and the close itself is expected. With length 7 the first real average is at
            // bar 9, over bars 3 to 9.
            if (i - w + 1 >= 3) {
                double sum = 0.0;
                for (int32_t k = i - w + 1; k <= i; ++k) sum += bars->closes[k];
                // Multiplying by 1.0 / w can differ from dividing by w in the last bit, which
                // matters because the varying case is compared exactly.
                want = sum * (1.0 / w);
            }
            const double value = got[static_cast<size_t>(i)];
            // Bars 0 and 4 are enough to tell the cases apart: the changing length is 6 at bar 0
            // and 4 at bar 4, the fixed one 7 at both.
            const bool varying = c.length(0) != c.length(4);
            const bool same = std::isnan(want) ? std::isnan(value)
                              : varying        ? value == want
                                               : std::fabs(value - want) <= 1e-12 * std::fabs(want);
            EXPECT_TRUE(same) << c.formula << " bar " << i;
        }
    }
}

// REF of one offset (a copy), MAX and MIN against one number (read by its value) and ABS (a loop of
// its own) give the bits of the same functions with the offset or the number read at each bar, and
// of ABS through MAX: offsets behind and ahead, to the bars' ends and beyond them either way, over
// an input whose first bars are NaN and which has NaN gaps, in a full run and in the runs after a
// tick, a new bar and fewer bars.
TEST(FormulaBuiltinsWindows, OneOffsetOrBoundEqualsTheSameReadAtEachBar) {
    for (int32_t offset : {0, 1, 2, 13, -1, -3, 99, 100, 5000, -99, -100, -5000}) {
        auto bars = makeBars(100);
        for (int32_t i = 0; i < bars->count(); ++i)
            if (i % 11 == 6) bars->setBar(i, bars->times[i], kNaN, kNaN, kNaN, kNaN, 0);
        const std::string params = "[{\"name\":\"N\",\"value\":" + std::to_string(offset) + "}]";
        // Adding BARPOS*0 leaves the value of N unchanged but turns the argument into a series, so
        // each pair asks for the same result by two paths. A and B read through the shifted X, D
        // and E read the closes directly.
        auto f = makeFormula("X:=REF(C,4); A:REF(X,N); B:REF(X,N+BARPOS*0); D:REF(C,N); E:REF(C,N+BARPOS*0);"
                             "G:ABS(X-O); J:MAX(X-O,O-X); M1:MAX(X-O,N); M2:MAX(X-O,N+BARPOS*0); M3:MIN(X,N);"
                             "M4:MIN(X,N+BARPOS*0);",
                             params.c_str());
        f->bars = bars.get();
        const std::string what = "offset " + std::to_string(offset);
        // The same formula object serves all four calls, so their order matters: each later run
        // starts from the state the previous one left.
        auto check = [&](const std::string& context) {
            ASSERT_TRUE(f->run()) << what << " " << context;
            EXPECT_TRUE(sameBits(*symbolOf(*f, "A")->valueSeries, *symbolOf(*f, "B")->valueSeries)) << what << " " << context;
            EXPECT_TRUE(sameBits(*symbolOf(*f, "D")->valueSeries, *symbolOf(*f, "E")->valueSeries)) << what << " " << context;
            EXPECT_TRUE(sameBits(*symbolOf(*f, "M1")->valueSeries, *symbolOf(*f, "M2")->valueSeries)) << what << " " << context;
            EXPECT_TRUE(sameBits(*symbolOf(*f, "M3")->valueSeries, *symbolOf(*f, "M4")->valueSeries)) << what << " " << context;
            const std::vector<double> g = valuesOf(*f, "G"), j = valuesOf(*f, "J");
            // X is the close four bars back and has no value on bars 0 to 3, so the comparison of
            // ABS(v) with MAX(v,-v) starts at bar 4.
            for (std::size_t i = 4; i < g.size(); ++i)
                EXPECT_TRUE(std::isnan(g[i]) ? std::isnan(j[i]) : g[i] == j[i]) << what << " " << context << " bar " << i;
            expectEqualsFreshRun(*f, *bars, what + " " + context);
        };
        check("first run");
        retouchLast(*bars, bars->closes[bars->count() - 1] + 1.5);
        check("tick");
        appendBar(*bars);
        check("new bar");
        // The bars past the new count keep their old values, which no offset may read.
        bars->reserve(90);
        // With offset -1, for example, bar 89 must not pick up the old bar 90.
        check("fewer bars");
    }
}

// EMA weighs the new value by 2/(N+1): with N = 3, 10 then 13 gives 11.5, a NaN bar repeats 11.5,
// and the next 13 gives 12.25. SMA(C,3,1) is (C + 2 * previous) / 3, so 3, 4, 17/3. SUM, unlike
// these, starts over after a NaN and needs three valid bars again: 4+5+6 = 15. A condition true on
// the first bar is not taken as a hit; until the next one BARSSINCE stays NaN while BARSLAST gives
// 0.
TEST(FormulaBuiltinsRecursive, EdgeCases) {
    expectCases({
        {"A:EMA(C,1);", kRise, {}, {1, 2, 3, 4, 5, 6}},
        {"A:EMA(C,3);", {10, 13}, {}, {10, 11.5}},
        {"A:EMA(C,3);", {10, 13, kNaN, 13}, {}, {10, 11.5, 11.5, 12.25}},
        {"A:SMA(C,3,1);", {3, 6, 9}, {}, {3, 4, 17.0 / 3}},
        {"A:SMA(C,3,1);", {3, kNaN, 9}, {}, {3, 3, 5}},  // a NaN bar carries the last value over, as EMA
        {"A:DMA(C,0.5);", {2, 4, 8}, {}, {2, 3, 5.5}},
        {"A:DMA(REF(C,1),0.5);", {2, 4, 8}, {}, {kNaN, 2, 3}},
        {"A:SUM(C,3);", kRise, {}, {kNaN, kNaN, 6, 9, 12, 15}},
        {"A:SUM(C,3);", {1, 2, kNaN, 4, 5, 6, 7}, {}, {kNaN, kNaN, kNaN, kNaN, kNaN, 15, 18}},
        {"A:SUM(C,0);", kRise, {}, {1, 3, 6, 10, 15, 21}},
        {"A:SUM(C,-1);", kRise, {}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
        {"A:BARSSINCE(C>O);", {2, 1, 2, 2}, {1, 2, 1, 1}, {kNaN, kNaN, 0, 1}},
        {"A:BARSLAST(C>O);", {2, 1, 1, 2, 1}, {1, 2, 2, 1, 2}, {kNaN, 0, 0, 0, 1}},
    });
}

TEST(FormulaBuiltinsValues, MathAndSeveralArguments) {
    const std::vector<double> one = {1};
    expectCases({
        {"A:IF(C>O,H,L);", {5}, {5}, {4}},
        {"A:IF(-1,1,2);", one, {}, {2}},
        {"A:ROUND(2.5)+ROUND(-2.5);", one, {}, {0}},
        {"A:ROUND(2.5);", one, {}, {3}},
        {"A:INTPART(3.5);", one, {}, {3}},
        {"A:INTPART(-2.7);", one, {}, {-2}},
        {"A:FRACPART(-0.25);", one, {}, {0.75}},
        {"A:LOG(100);", one, {}, {std::log(100.0)}},
        {"A:SGN(-3);", one, {}, {-1}},
        {"A:BETWEEN(5,10,1);", one, {}, {1}},
        {"A:RANGE(5,10,1);", one, {}, {0}},
        {"A:RANGE(1,1,2);", one, {}, {1}},
        {"A:MOD(7.9,2.9);", one, {}, {1}},
        {"A:MOD(-7,3);", one, {}, {-1}},
        {"A:MOD(5,0.5);", one, {}, {kNaN}},
        {"A:MOD(5/0,3);", one, {}, {kNaN}},
        {"A:MOD(5,3000000000);", one, {}, {kNaN}},
        {"A:MIN(C/(C-2),3);", {1, 2}, {}, {-1, 3}},
        {"A:NOT(5/0);", one, {}, {0}},
        {"A:SQRT(-1);", one, {}, {kNaN}},
        {"A:NZ(REF(C,1),C);", {4, 5}, {}, {kNaN, 4}},
        {"A:ABS(5-C);", {kNaN, 2}, {}, {kNaN, 3}},
        {"A:ATAN2(1,0);", one, {}, {std::atan2(1.0, 0.0)}},
    });
}

TEST(FormulaBuiltinsTime, CalendarFieldsAtTheSeriesOffset) {
    // Both bars carry the same time and differ only in their prices, so a NaN on bar 0 can come
    // only from its missing prices.
    auto bars = std::make_unique<ZROHLCDataSerial>("rb2605", 1, 2);
    bars->setBar(0, 1710489600, kNaN, kNaN, kNaN, kNaN, 0);
    bars->setBar(1, 1710489600, 1, 2, 0, 1, 1);
    // The time is 08:00 UTC on Friday 15 March 2024, which is 16:00 at the series' offset of eight
    // hours. The expected 1710432000 is midnight of that day there, 57600 seconds earlier.
    // D1970TODATE gives the bar's date although its argument, the close, is 1.
    const struct {
        const char* formula;
        double bar1;
    } cases[] = {{"A:DAY;", 15},         {"A:HOUR;", 16},        {"A:MONTH;", 3},         {"A:YEAR;", 2024},
                 {"A:WEEKDAY;", 5},      {"A:DAYS1970;", 19797}, {"A:D1970TODATE(C);", 20240315},
                 {"A:DATETOD1970(20240315+C*0);", 1710432000}, {"A:BARPOS;", 2}, {"A:MINUTE;", 0}};
    for (const auto& c : cases) {
        auto f = makeFormula(c.formula);
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << c.formula;
        const auto v = valuesOf(*f, "A");
        ASSERT_EQ(v.size(), 2u) << c.formula;
        EXPECT_EQ(v[1], c.bar1) << c.formula;
        // BARPOS counts bars whether or not they have prices, so it alone has a value on bar 0.
        if (std::string(c.formula) == "A:BARPOS;") EXPECT_EQ(v[0], 1);
        else EXPECT_TRUE(std::isnan(v[0])) << c.formula;
    }
    // The weekday counted from Monday of the names that share sub-code 6.
    zrformula::FormulaRunContext context{bars.get(), -1, nullptr};
    ZRFormulaNode node;
    // The handler is called directly with the sub-code. Friday is 4 when Monday is 0, against the
    // 5 that WEEKDAY gives above.
    const auto weekday = zrformula::timeFunction(context, node, 6, nullptr);
    ASSERT_TRUE(weekday);
    EXPECT_EQ(weekday->values[1], 4);
    // Bar 0 closes above its open, yet ISUP is 0 there: the first bar is not classified.
    expectCases({
        {"A:ISUP;", {2, 2, 1}, {1, 1, 1}, {0, 1, 0}},
        {"A:ISEQUAL;", {2, 2, 1}, {1, 1, 1}, {0, 0, 1}},
        {"A:BARSCOUNT(C);", {2, 2, 1}, {}, {kNaN, 2, 3}},
    });
}

// The second run must also rewrite bar 99, which the first run marked as last; filling in only the
// new bar would leave two flags set.
TEST(FormulaBuiltinsTime, LastBarFlagMovesWithTheNewBar) {
    auto bars = makeBars(100);
    auto f = makeFormula("A:ISLASTBAR;");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(valuesOf(*f, "A")[99], 1);
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(valuesOf(*f, "A")[99], 0);
    EXPECT_EQ(valuesOf(*f, "A")[100], 1);
}

// CROSS needs the bar before strictly below and this bar at or above: 1 to 3 crosses 3, while 3 to
// 4 does not. LONGCROSS with 3 wants the two bars before to be below, so bar 4 fails because bar 2
// stood at 3. HHVBARS counts back to the older of two equal highs, and the C-10 row shows that
// highs below zero work alike. SUMBARS(C,5) needs two bars at bar 2, since 3 + 2 reaches 5.
TEST(FormulaBuiltinsSignals, EdgeCases) {
    const std::vector<double> up5 = {2, 2, 2, 2, 2};
    const std::vector<double> down5 = {1, 1, 1, 1, 1};
    // EVERY is 0 until its window is full, while EXIST needs just one hit. LAST(C>O,2,1) looks at
    // the bars from two back to one back, so bar 3 passes although it fails the condition itself.
    // BACKSET marks the hit at bar 4 and the two bars before it. FILTER silences the two bars
    // after a hit, and BARSSINCEN starts again at 0 after three bars.
    expectCases({
        {"A:CROSS(C,3);", {1, 3, 2, 4, 4}, {}, {0, 1, 0, 1, 0}},
        {"A:CROSS(C,3);", {3, 3, 4}, {}, {0, 0, 0}},
        {"A:LONGCROSS(C,3,3);", {1, 2, 3, 1, 3}, {}, {0, 0, 1, 0, 0}},
        {"A:HHVBARS(C,3);", {1, 5, 5, 2, 1, 0}, {}, {kNaN, kNaN, 1, 2, 2, 2}},
        {"A:HHVBARS(C-10,3);", {1, 5, 5, 2, 1, 0}, {}, {kNaN, kNaN, 1, 2, 2, 2}},
        {"A:LLVBARS(C,2);", {3, 1, 2, 0}, {}, {kNaN, 0, 1, 0}},
        {"A:SUMBARS(C,5);", {1, 2, 3, 4}, {}, {kNaN, kNaN, 2, 2}},
        {"A:SUMBARS(C,100);", {1, 2, 3, 4}, {}, {kNaN, kNaN, kNaN, kNaN}},
        {"A:EVERY(C>O,3);", up5, down5, {0, 0, 1, 1, 1}},
        {"A:EXIST(C>O,3);", up5, down5, {1, 1, 1, 1, 1}},
        {"A:LAST(C>O,2,1);", {2, 2, 2, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}},
        {"A:LAST(C>O,1,0);", {2, 2, 1}, {1, 1, 1}, {0, 1, 0}},
        {"A:LAST(C>O,-1,0);", {2, 2, 1}, {1, 1, 1}, {0, 0, 0}},
        {"A:BACKSET(C>O,3);", {1, 1, 1, 1, 2}, {1, 1, 1, 1, 1}, {kNaN, 0, 1, 1, 1}},
        {"A:BACKSET(C>O,0);", {2, 2}, {1, 1}, {kNaN, kNaN}},
        {"A:FILTER(C>O,2);", up5, down5, {1, 0, 0, 1, 0}},
        {"A:BARSSINCEN(C>O,3);", {2, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 0, 1, 2, 0}},
    });
}

// STD needs one bar more than its length: with 3 the first value comes at bar 3, the population
// deviation of 2, 3 and 4, which is the root of 2/3.
TEST(FormulaBuiltinsStatistics, StdVolatilityAtrAndSar) {
    expectCases({
        {"A:STD(C,3);", {1, 2, 3, 4}, {}, {kNaN, kNaN, kNaN, std::sqrt(2.0 / 3)}},
        {"A:STD(C,1);", {1, 2, 3}, {}, {kNaN, 0, 0}},
        {"A:STD(C,-1);", {1, 2}, {}, {0, 0}},
    });
    auto bars = makeBars(300);
    auto f = makeFormula("A:REALIZED_VOLATILITY(C,1); B:ATR(14); D:ATR(0); E:SAR(10,2,20); G:SAR(0,2,20);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const auto iv = valuesOf(*f, "A");
    EXPECT_TRUE(std::isnan(iv[239]));
    EXPECT_FALSE(std::isnan(iv[240]));
    const auto atr = valuesOf(*f, "B");
    EXPECT_TRUE(std::isnan(atr[12]));
    // The first bar has no close before it, so its true range is just high minus low. ATR(14) is
    // then the plain mean of the first 14 ranges and starts at bar 13.
    double sum = bars->highs[0] - bars->lows[0];
    for (int32_t k = 1; k < 14; ++k)
        sum += std::max({bars->highs[k] - bars->lows[k], std::fabs(bars->highs[k] - bars->closes[k - 1]),
                         std::fabs(bars->lows[k] - bars->closes[k - 1])});
    EXPECT_DOUBLE_EQ(atr[13], sum / 14);
    // A zero ATR length gives no values at all, not a series of NaN.
    EXPECT_TRUE(valuesOf(*f, "D").empty());
    const auto sar = valuesOf(*f, "E");
    EXPECT_TRUE(std::isnan(sar[8]));
    EXPECT_FALSE(std::isnan(sar[9]));
    EXPECT_FALSE(std::isnan(valuesOf(*f, "G")[0]));
}

TEST(FormulaBuiltinsStatistics, SarRisesUnderTheLowsAndReversesOnTheStop) {
    // Forty closes rise from 100 to 139; then 140 is the peak and each bar after it falls by 5.
    std::vector<double> closes;
    for (int32_t i = 0; i < 40; ++i) closes.push_back(100 + i);
    for (int32_t i = 0; i < 10; ++i) closes.push_back(140 - 5 * i);
    auto bars = barsOf(closes);
    auto f = makeFormula("A:SAR(10,2,20);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const auto sar = valuesOf(*f, "A");
    // Bar 9 is the first with a stop, so bar 10 is the first that can be compared with the one
    // before.
    for (int32_t i = 10; i < 40; ++i) {
        EXPECT_LE(sar[i], std::min(bars->lows[i], bars->lows[i - 1])) << i;
        EXPECT_GE(sar[i], sar[i - 1]) << i;
    }
    // The fall reverses to a stop at the highest high of the finished trend.
    bool reversed = false;
    // The search ends at the first stop above a bar's high, because only the reversal bar has to
    // stand at the old trend's extreme.
    for (int32_t i = 40; i < 50 && !reversed; ++i) {
        if (sar[i] > bars->highs[i]) {
            EXPECT_EQ(sar[i], 141);  // highest high: close 140 + 1
            reversed = true;
        }
    }
    // Without this the test would pass even if the stop never changed sides.
    EXPECT_TRUE(reversed);
}

// Every function, grown one bar at a time and ticked three times before each new bar, equals a full
// run bit for bit; over bars that start with NaN closes too.
TEST(FormulaBuiltinsIncremental, GrowingAndTickedRunsEqualFullRuns) {
    // Several of these functions look ahead or write backwards, such as REF(C,-2), REFX and
    // BACKSET, so a new bar or a tick changes results on earlier bars as well, and an incremental
    // run has to redo those too.
    const char* formulas[] = {
        "A:MA(C,5); B:AVG(C,0); D:HHV(H,4); E:LLV(L,0); G:COUNT(C>O,3); J:REF(C,2); K:REF(C,-2); M:REFX(C,3);",
        "A:EMA(C,5); B:SMA(C,5,2); D:DMA(C,0.3); E:SUM(C,4); G:SUM(C,0); J:BARSSINCE(C>O); K:BARSLAST(C>O);",
        "A:ABS(C-O); B:SQRT(C); D:INTPART(C/7); E:IF(C>O,H,L); G:MAX(C,O); J:MOD(C,7); K:NZ(REF(C,1),O);",
        "A:DAY+HOUR+MINUTE+WEEKDAY+MONTH+YEAR+DAYS1970; B:BARPOS; D:ISUP+ISDOWN+ISEQUAL; E:BARSCOUNT(C); G:ISLASTBAR;",
        "A:CROSS(C,MA(C,5)); B:LONGCROSS(C,O,3); D:HHVBARS(H,5); E:LLVBARS(L,0); G:SUMBARS(V,1000);",
        "A:EXIST(C>O,3); B:EVERY(C>O,2); D:LAST(C>O,3,1); E:BACKSET(C>O,3); G:FILTER(C>O,3); J:BARSSINCEN(C>O,4);",
        "A:STD(C,5); B:ATR(5); D:SAR(4,2,20); E:MA(C,BARSCOUNT(C)); G:REF(C,IF(C>O,-1,1));",
        "A:SIN(C)+COS(C)+TAN(C)+ATAN(C)+EXP(C/3000)+LN(C)+LOG(C)+SGN(C-O)+ROUND(C/7)+FRACPART(C/7)+REVERSE(C);"
        "B:FLOOR(C/3)+CEILING(C/3)+NOT(C>O)+ASIN(C/4000)+ACOS(C/4000); D:POW(C,0.5)+ATAN2(C,O)+MIN(C,O);"
        "E:BETWEEN(C,O,H)+RANGE(C,L,H); G:DATETOD1970(D1970TODATE(C)); J:WMA(C,3)+TMA(C,3,1)+RMA(C,3); K:DRAWNULL;",
    };
    for (bool nanPrefix : {false, true}) {
        for (const char* text : formulas) {
            // Starting from 12 bars and adding 25 takes the series to 37, so longer histories are
            // reached by continuation, not by the first run.
            auto bars = makeBars(12);
            if (nanPrefix)
                for (int32_t i = 0; i < 3; ++i) bars->setBar(i, bars->times[i], kNaN, kNaN, kNaN, kNaN, 0);
            auto f = makeFormula(text);
            f->bars = bars.get();
            ASSERT_TRUE(f->run()) << text;
            for (int32_t step = 0; step < 25; ++step) {
                for (int32_t tick = 0; tick < 3; ++tick) {
                    // The close moves by +1.25, -3.5 and +1.25, so a high or a condition made by
                    // one tick can be undone by the next; results kept from the forming bar would
                    // then show up as a difference.
                    retouchLast(*bars, bars->closes[bars->count() - 1] + (tick == 1 ? -3.5 : 1.25));
                    ASSERT_TRUE(f->run());
                    expectEqualsFreshRun(*f, *bars, std::string(text) + " tick");
                }
                appendBar(*bars);
                ASSERT_TRUE(f->run());
                expectEqualsFreshRun(*f, *bars, std::string(text) + " bar " + std::to_string(step));
            }
        }
    }
}

// REALIZED_VOLATILITY needs more than its 240-bar window before an incremental run continues it.
TEST(FormulaBuiltinsIncremental, RealizedVolatilityContinuesFromTheBarBefore) {
    // The first value is at bar 240, so the first full run already holds ten of them for the ticks
    // to continue from.
    auto bars = makeBars(250);
    auto f = makeFormula("A:REALIZED_VOLATILITY(C,1);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    for (int32_t step = 0; step < 3; ++step) {
        retouchLast(*bars, bars->closes[bars->count() - 1] + 2);
        ASSERT_TRUE(f->run());
        expectEqualsFreshRun(*f, *bars, "tick");
        appendBar(*bars);
        ASSERT_TRUE(f->run());
        expectEqualsFreshRun(*f, *bars, "bar");
    }
}

// DATETOD1970 reads the date at the series' offset, whatever the machine's zone.
TEST(FormulaBuiltinsTime, DateToSecondsIgnoresTheMachineZone) {
    const char* saved = std::getenv("TZ");
    // The text is copied because changing the variable may invalidate the pointer from getenv;
    // afterwards saved serves only to tell whether TZ was set.
    const std::string keep = saved ? saved : "";
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"}) {
        setenv("TZ", zone, 1);
        // The C library's zone data follows the changed variable only once tzset has read it.
        tzset();
        // The close itself is the date, written as year, month and day in one number, which a
        // double holds exactly.
        auto bars = barsOf({20240315});
        auto f = makeFormula("A:DATETOD1970(C);");
        f->bars = bars.get();
        ASSERT_TRUE(f->run());
        EXPECT_EQ(valuesOf(*f, "A")[0], 1710432000) << zone;
    }
    // An unset TZ is removed again, since an empty value would not mean the same as none.
    if (saved) setenv("TZ", keep.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace

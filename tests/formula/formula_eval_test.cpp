#include "formula_fixture.h"

#include "formula/formula_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

using namespace formula_test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormulaEvalStatements, OutputsAreNumberedAndNamed) {
    auto bars = makeBars(50);
    auto f = makeFormula("A:C-O; X:=C*2; B:(H+L)/2; Y:X; C>O;");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const struct {
        const char* name;
        int32_t kind;
        int32_t number;
    } expected[] = {{"A", kSymOutput, 1}, {"X", kSymVariable, -1}, {"B", kSymOutput, 2}, {"Y", kSymOutput, 3},
                    {"ID_4", kSymOutput, 4}};
    ASSERT_EQ(f->parser()->symbols().size(), 5u);
    for (const auto& e : expected) {
        const ZRFormulaSymbol* s = symbolOf(*f, e.name);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_EQ(s->kind, e.kind) << e.name;
        EXPECT_EQ(s->outputNumber, e.number) << e.name;
        ASSERT_TRUE(s->output) << e.name;
        EXPECT_EQ(s->output->name, e.name);
    }
    EXPECT_STREQ(symbolOf(*f, "A")->valueSeries->name, "A");
    EXPECT_EQ(symbolOf(*f, "ID_4")->output->text, "");
    EXPECT_STREQ(symbolOf(*f, "ID_4")->valueSeries->name, "ID_4") << "not the name of the operator that made it";
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(valuesOf(*f, "A")[i], bars->closes[i] - bars->opens[i]);
        EXPECT_EQ(valuesOf(*f, "B")[i], (bars->highs[i] + bars->lows[i]) / 2);
        EXPECT_EQ(valuesOf(*f, "Y")[i], bars->closes[i] * 2);
        EXPECT_EQ(valuesOf(*f, "ID_4")[i], bars->closes[i] > bars->opens[i] ? 1.0 : 0.0);
    }
    // Y holds a copy of X's values, not X's series.
    EXPECT_NE(symbolOf(*f, "Y")->valueSeries, symbolOf(*f, "X")->valueSeries);
    EXPECT_EQ(symbolOf(*f, "A")->valueSeries->times[7], bars->times[7]);
}

// Operands share one series per bar field; a field that is a statement's whole expression has its
// own, which the statement names.
TEST(FormulaEvalStatements, FieldOutputsKeepTheirNames) {
    auto bars = makeBars(20);
    auto f = makeFormula("A:C; B:C-O; D:C; E:C*2;");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    EXPECT_STREQ(symbolOf(*f, "A")->valueSeries->name, "A");
    EXPECT_STREQ(symbolOf(*f, "D")->valueSeries->name, "D");
    EXPECT_NE(symbolOf(*f, "A")->valueSeries, symbolOf(*f, "D")->valueSeries);
    retouchLast(*bars, 1.25);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(valuesOf(*f, "A")[19], 1.25);
    EXPECT_EQ(valuesOf(*f, "B")[19], 1.25 - bars->opens[19]);
    EXPECT_EQ(valuesOf(*f, "E")[19], 2.5);
    expectEqualsFreshRun(*f, *bars, "retouched");
}

TEST(FormulaEvalOperators, KernelRulesThroughFormulas) {
    auto bars = makeBars(3);
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"A:5/0;", kNaN},      {"A:0/0;", kNaN},        {"A:-7%3;", -1},    {"A:7%-3;", 1},       {"A:7%0;", kNaN},
        {"A:5/0 AND 1;", 1},   {"A:5/0 OR 0;", 1},      {"A:5/0<>5/0;", 1}, {"A:5/0=5/0;", 0},    {"A:5/0>1;", 0},
        {"A:5/0<=1;", 0},      {"A:2>=2;", 1},          {"A:1<2 & 3;", 1},  {"A:0 | 0;", 0},      {"A:12345.67;", 12345.67},
        {"A:0.1234567*2;", 0.1234567 * 2}, {"A:3*-2;", -6}, {"A:(-1)+1;", 0},   {"A:'7'+1;", 8},
        {"A:'x'+1;", 1},
    };
    for (const auto& c : cases) {
        auto f = makeFormula(c.text);
        f->bars = bars.get();
        ASSERT_TRUE(f->run()) << c.text;
        const std::vector<double> v = valuesOf(*f, "A");
        ASSERT_EQ(v.size(), 3u) << c.text;
        for (double x : v) EXPECT_TRUE(std::isnan(c.expected) ? std::isnan(x) : x == c.expected) << c.text << " " << x;
    }
}

TEST(FormulaEvalOperators, LongChainsNeedNoStackPerOperator) {
    auto bars = makeBars(3);
    std::string text = "A:1";
    for (int i = 0; i < 4000; ++i) text += "+1";  // within the 8,192 bytes of a formula
    auto f = makeFormula(text + ";");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(valuesOf(*f, "A"), (std::vector<double>{4001, 4001, 4001}));
}

TEST(FormulaEvalCalls, AbsentResultsAndLineCalls) {
    auto bars = makeBars(500);
    // ATR(0) yields no series: the output files nothing, the expression statement files an empty record.
    auto f = makeFormula("A:ATR(0); ATR(0); N:DRAWNULL; P1:PHISMOOTH(C,0); P2:PHISMOOTH(C,1); P3:PHISMOOTH(C,99);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    ASSERT_NE(symbolOf(*f, "A"), nullptr);
    EXPECT_FALSE(symbolOf(*f, "A")->output);
    ASSERT_NE(symbolOf(*f, "ID_1"), nullptr);
    ASSERT_TRUE(symbolOf(*f, "ID_1")->output);
    EXPECT_FALSE(symbolOf(*f, "ID_1")->output->mainSeries);

    const std::vector<double> line = valuesOf(*f, "N");
    ASSERT_EQ(line.size(), 500u);
    for (double x : line) EXPECT_TRUE(std::isnan(x));
    const auto* first = symbolOf(*f, "N")->valueSeries.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(symbolOf(*f, "N")->valueSeries.get(), first);
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_NE(symbolOf(*f, "N")->valueSeries.get(), first);
    EXPECT_EQ(symbolOf(*f, "N")->valueSeries->count(), 501);

    EXPECT_TRUE(sameBits(*symbolOf(*f, "P1")->valueSeries, *symbolOf(*f, "P2")->valueSeries));
    const std::vector<double> p1 = valuesOf(*f, "P1"), p3 = valuesOf(*f, "P3");
    EXPECT_TRUE(std::isnan(p1[1]));
    EXPECT_FALSE(std::isnan(p1[2]));  // the 3-bar smoother
    EXPECT_TRUE(std::isnan(p3[98]));
    EXPECT_FALSE(std::isnan(p3[99]));  // the 100-bar smoother
}

TEST(FormulaEvalIncremental, OnlyChangedBarsAreRecomputedAndEqualAFullRun) {
    auto bars = makeBars(300);
    auto f = makeFormula("X:=(H+L)/2; A:C-X; B:A*N+O/3; C>O AND V>150; D:PHISMOOTH(C,2)-C;", "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, -1);
    expectEqualsFreshRun(*f, *bars, "first run");

    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 299);  // nothing changed: the last bar only
    retouchLast(*bars, bars->closes[299] + 2.5);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 299);
    expectEqualsFreshRun(*f, *bars, "last bar retouched");

    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 299);  // the old last bar too: it may have taken ticks
    expectEqualsFreshRun(*f, *bars, "one bar appended");

    // A tick on the last bar between two runs, then a new bar: both bars are right.
    retouchLast(*bars, bars->closes[300] - 1.5);
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 300);
    expectEqualsFreshRun(*f, *bars, "tick then new bar");

    appendBar(*bars);
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, -1);  // two bars at once
    expectEqualsFreshRun(*f, *bars, "two bars appended");

    auto other = makeBars(302);
    f->bars = other.get();
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, -1);  // another series object
    expectEqualsFreshRun(*f, *other, "rebound");
}

// Operator trees over bars that take several stretches of the evaluator's passes, with literals and
// a parameter on either side and a call with operator arguments inside a tree, give each bar's value
// as plain arithmetic does, in a full run and in the incremental runs after a new bar and a tick.
TEST(FormulaEvalOperators, TreesOverManyBarsEqualBarByBarArithmetic) {
    auto bars = makeBars(5000);
    auto f = makeFormula("A:(C-O)*MAX(H-L,C-O+3)/(2+N); B:2*(C+N)-(O>C)*(H-L); X:=C-O; D:X*X-1+X/4;",
                         "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    auto check = [&](const std::string& context) {
        const std::vector<double> a = valuesOf(*f, "A"), b = valuesOf(*f, "B"), d = valuesOf(*f, "D");
        const int32_t n = bars->count();
        ASSERT_EQ(a.size(), static_cast<std::size_t>(n)) << context;
        ASSERT_EQ(b.size(), a.size()) << context;
        ASSERT_EQ(d.size(), a.size()) << context;
        for (int32_t i = 0; i < n; ++i) {
            const double o = bars->opens[i], h = bars->highs[i], l = bars->lows[i], c = bars->closes[i];
            const double x = c - o, range = h - l, lifted = c - o + 3;
            ASSERT_EQ(a[i], x * (range > lifted ? range : lifted) / (2.0 + 5.0)) << context << " bar " << i;
            ASSERT_EQ(b[i], 2 * (c + 5) - (o > c ? 1.0 : 0.0) * range) << context << " bar " << i;
            ASSERT_EQ(d[i], x * x - 1 + x / 4) << context << " bar " << i;
        }
    };
    ASSERT_TRUE(f->run());
    check("full run");
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 4999);
    check("new bar");
    retouchLast(*bars, bars->closes[5000] + 1.5);
    ASSERT_TRUE(f->run());
    check("tick");
}

// Operators and calls read the bar fields where the bars keep them: after the bars' block moves (a
// bar past its capacity) or the formula is bound to other bars and the old ones are gone, every run
// still equals a fresh one.
TEST(FormulaEvalIncremental, FieldsFollowTheBarsWhenTheirBlockMoves) {
    auto bars = makeBars(1023);
    auto f = makeFormula("A:MA(C,3)+H-L; B:CROSS(C,O); D:C; E:REF(O,-1)*V;");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const double* block = bars->closes;
    for (int32_t step = 0; step < 3; ++step) {
        appendBar(*bars);
        ASSERT_TRUE(f->run());
        expectEqualsFreshRun(*f, *bars, "bar " + std::to_string(step));
    }
    EXPECT_NE(bars->closes, block) << "the bars' block has moved";

    auto other = makeBars(40);
    f->bars = other.get();
    bars.reset();
    ASSERT_TRUE(f->run());
    expectEqualsFreshRun(*f, *other, "rebound after the old bars went");
}

// The result series over the bars show one block of the bars' keys between them: every output's
// keys are the bars' after a tick, new bars, a move of the bars' block, keys rewritten in place (by
// setBar, or in the arrays and then marked) and fewer bars, and a series kept past its formula and its bars still reads its keys.
TEST(FormulaEvalIncremental, OutputKeysAreTheBarsKeysAndOutliveTheirRun) {
    auto bars = makeBars(1020);
    auto f = makeFormula("A:MA(C,3); B:C-O; D:EMA(C,5)*2+V; E:STD(C,4)/HHV(H,2);");
    f->bars = bars.get();
    const char* names[] = {"A", "B", "D", "E"};
    auto check = [&](const std::string& context) {
        for (const char* name : names) {
            const ZRXYDataSeries& s = *symbolOf(*f, name)->valueSeries;
            ASSERT_EQ(s.count(), bars->count()) << context << " " << name;
            ASSERT_EQ(std::memcmp(s.times, bars->times, sizeof(int32_t) * s.count()), 0) << context << " " << name;
        }
        expectEqualsFreshRun(*f, *bars, context);
    };
    ASSERT_TRUE(f->run());
    check("first run");
    retouchLast(*bars, bars->closes[1019] + 1.5);
    ASSERT_TRUE(f->run());
    check("tick");
    const int32_t* block = bars->times;
    for (int step = 0; step < 6; ++step) {
        appendBar(*bars);
        ASSERT_TRUE(f->run());
        check("new bar " + std::to_string(step));
    }
    EXPECT_NE(bars->times, block) << "the bars' block has moved";

    // Other keys in place (a day's shift), then fewer bars: full runs.
    for (int32_t i = 0; i < bars->count(); ++i)
        bars->setBar(i, bars->times[i] + 86400, bars->opens[i], bars->highs[i], bars->lows[i], bars->closes[i], bars->volumes[i]);
    f->lastCount = -1;
    ASSERT_TRUE(f->run());
    check("keys shifted");
    // A full run over the same bars unchanged, then over keys written in the arrays and marked.
    f->lastCount = -1;
    ASSERT_TRUE(f->run());
    check("full run, bars unchanged");
    for (int32_t i = 0; i < bars->count(); ++i) bars->times[i] -= 3600;
    bars->markChanged();
    f->lastCount = -1;
    ASSERT_TRUE(f->run());
    check("keys written in place");
    bars->reserve(700);
    ASSERT_TRUE(f->run());
    check("fewer bars");
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    check("a bar after fewer");

    // A series kept past its formula still reads its keys.
    std::shared_ptr<ZRXYDataSeries> held = symbolOf(*f, "E")->valueSeries;
    const std::vector<int32_t> lastKeys(bars->times, bars->times + bars->count());
    f.reset();
    bars.reset();
    ASSERT_EQ(held->count(), static_cast<int32_t>(lastKeys.size()));
    EXPECT_EQ(std::vector<int32_t>(held->times, held->times + held->count()), lastKeys);
}

// Runs a formula and its form written one step a statement over the bars: a first run, eight ticks
// each followed by a new bar (the bars must then cross a move of their block) and a full run; after
// each, the named outputs of the two are the same bits, and the formula equals a fresh run of it.
void expectSameAsSteps(ZRFormula& formula, ZRFormula& steps, ZROHLCDataSerial& bars,
                       std::initializer_list<const char*> names) {
    formula.bars = steps.bars = &bars;
    auto check = [&](const std::string& context) {
        ASSERT_TRUE(formula.run()) << context;
        ASSERT_TRUE(steps.run()) << context;
        for (const char* name : names) {
            const ZRXYDataSeries& got = *symbolOf(formula, name)->valueSeries;
            const ZRXYDataSeries& want = *symbolOf(steps, name)->valueSeries;
            ASSERT_TRUE(sameBits(got, want)) << context << " " << name;
        }
        expectEqualsFreshRun(formula, bars, context);
    };
    check("first run");
    for (int32_t step = 0; step < 8; ++step) {
        retouchLast(bars, bars.closes[bars.count() - 1] + 0.75);
        check("tick " + std::to_string(step));
        appendBar(bars);
        check("new bar " + std::to_string(step));
    }
    EXPECT_GT(bars.count(), 1024) << "across a move of the bars' block";
    formula.lastCount = steps.lastCount = -1;
    check("full run");
}

// A tree of operators runs as one pass over the bars, its inner values kept a stretch at a time; its
// outputs are bit for bit those of the same operators written one statement each (which run one pass
// apiece), over NaN gaps and zero divisors, a parameter, a series as a window's length and an input
// that changes from an earlier bar than the run's start, in full runs, after ticks and new bars and
// across a move of the bars' block.
TEST(FormulaEvalIncremental, FusedOperatorTreesEqualTheirStepByStepForm) {
    auto bars = makeBars(1019);
    for (int32_t i = 0; i < bars->count(); ++i) {
        if (i % 97 == 5) bars->setBar(i, bars->times[i], bars->opens[i], kNaN, kNaN, kNaN, bars->volumes[i]);
        if (i % 89 == 7) bars->setBar(i, bars->times[i], bars->opens[i], bars->lows[i], bars->lows[i], bars->closes[i], 0);
    }
    const char* params = "[{\"name\":\"N\",\"value\":3}]";
    auto fused = makeFormula("X:=REF(C,-2); A:(C-O)/(H-L)*100+V/N; B:X+(C-O)*2; D:MA(C-L,BARPOS%5+1)-(H+L)/2*N;", params);
    auto steps = makeFormula("X:=REF(C,-2); T1:=C-O; T2:=H-L; T3:=T1/T2; T4:=T3*100; T5:=V/N; A:T4+T5; T6:=C-O; T7:=T6*2;"
                             "B:X+T7; T8:=C-L; T9:=BARPOS%5; T10:=T9+1; T11:=MA(T8,T10); T12:=H+L; T13:=T12/2;"
                             "T14:=T13*N; D:T11-T14;",
                             params);
    expectSameAsSteps(*fused, *steps, *bars, {"A", "B", "D"});
}

// The EMA and SMA calls an operator tree reads run their recursions together when the tree's root
// runs; every output is bit for bit that of the same calls written one statement each: recursions
// over inputs with NaN gaps, a later first valid bar, a forward reference (changed from an earlier
// bar than the run's start), three in one tree, one inside a call's argument inside a tree, and a
// call repeated where another call reads it before the tree is done; in full runs, after ticks and
// new bars and across a move of the bars' block.
TEST(FormulaEvalIncremental, RecursionsReadByOneTreeEqualTheirStepByStepForm) {
    auto bars = makeBars(1019);
    for (int32_t i = 0; i < bars->count(); ++i)
        if (i % 97 == 5) bars->setBar(i, bars->times[i], bars->opens[i], kNaN, kNaN, kNaN, bars->volumes[i]);
    const char* params = "[{\"name\":\"N\",\"value\":14}]";
    auto together = makeFormula("LC:=REF(C,1); R:SMA(MAX(C-LC,0),N,1)/SMA(ABS(C-LC),N,1)*100;"
                                "M:EMA(C,12)-EMA(C,26)+EMA(REF(C,-2),3)*SMA(REF(L,7),4,2);"
                                "S:SMA(C,5,1)+MA(SMA(C,5,1),3)-MA(EMA(O,4)*2,3);",
                                params);
    auto steps = makeFormula("LC:=REF(C,1); T1:=C-LC; T2:=MAX(T1,0); T3:=SMA(T2,N,1); T4:=ABS(T1); T5:=SMA(T4,N,1);"
                             "T6:=T3/T5; R:T6*100; E1:=EMA(C,12); E2:=EMA(C,26); Q1:=REF(C,-2); E3:=EMA(Q1,3);"
                             "Q2:=REF(L,7); S1:=SMA(Q2,4,2); T7:=E1-E2; T8:=E3*S1; M:T7+T8; S2:=SMA(C,5,1);"
                             "S3:=MA(S2,3); E4:=EMA(O,4); T9:=E4*2; S4:=MA(T9,3); T10:=S2+S3; S:T10-S4;",
                             params);
    expectSameAsSteps(*together, *steps, *bars, {"R", "M", "S"});
}

// ABS of a tree of operators, and MAX and MIN of one against a number or a parameter, run inside
// that tree; every output is bit for bit that of the same calls written one statement each: trees
// whose first value comes late (past the first few bars, past every bar), with NaN gaps, bars whose
// first closes are missing (ABS keeps NaN before them), a recursion inside the tree (MAX then runs
// the tree on its own first), a joined call inside another's tree, and a tree beside a call that
// reads the same values; in full runs, after ticks and new bars and across a move of the bars' block.
TEST(FormulaEvalIncremental, CallsRunInsideTheirArgumentTreeEqualTheirStepByStepForm) {
    const char* params = "[{\"name\":\"N\",\"value\":-3}]";
    const char* joined =
        "A:ABS(C-O)*2; B:MAX(C-REF(C,3),0)+MIN(H-L*2,N); D:MAX(C-REF(C,100),0); G:MIN(C-REF(C,3000),0);"
        "E:ABS(SMA(C,5,1)-C)+MAX(EMA(C,5)-C,0); F:ABS(MAX(C-O,0)-1)*2; K:SMA(MAX(C-O,0),4,1)/SMA(ABS(C-O),4,1);";
    const char* steps =
        "T1:=C-O; T2:=ABS(T1); A:T2*2; Q1:=REF(C,3); T3:=C-Q1; T4:=MAX(T3,0); T5:=L*2; T6:=H-T5; T7:=MIN(T6,N);"
        "B:T4+T7; Q2:=REF(C,100); T8:=C-Q2; D:MAX(T8,0); Q3:=REF(C,3000); T9:=C-Q3; G:MIN(T9,0); S1:=SMA(C,5,1);"
        "T10:=S1-C; T11:=ABS(T10); E1:=EMA(C,5); T12:=E1-C; T13:=MAX(T12,0); E:T11+T13; T14:=MAX(T1,0);"
        "T15:=T14-1; T16:=ABS(T15); F:T16*2; S2:=SMA(T14,4,1); S3:=SMA(T2,4,1); K:S2/S3;";
    for (const int32_t missing : {0, 7}) {
        SCOPED_TRACE(std::to_string(missing) + " first closes missing");
        auto bars = makeBars(1019);
        for (int32_t i = 0; i < bars->count(); ++i)
            if (i % 97 == 5 || i < missing)
                bars->setBar(i, bars->times[i], bars->opens[i], kNaN, kNaN, kNaN, bars->volumes[i]);
        auto together = makeFormula(joined, params);
        auto apart = makeFormula(steps, params);
        expectSameAsSteps(*together, *apart, *bars, {"A", "B", "D", "G", "E", "F", "K"});
    }
}

// ABS, MAX and MIN of a tree of operators whose values an EMA or SMA read by an operator reads run
// inside the tree that reads the recursion, beside it; every output is bit for bit that of the
// same calls written one statement each: RSI's shape over a variable of one REF (the difference
// read twice), an EMA of ABS, MIN against a parameter, a recursion of such a call beside one of a
// bar field, a tree value read both before and after the recursions, three recursions in one tree,
// a remainder among the tree's operators and differences over two offsets; over bars with NaN gaps and with their first seven
// closes missing, in full runs, after ticks and new bars and across a move of the bars' block.
TEST(FormulaEvalIncremental, CallsFeedingRecursionsRunBesideThemEqualTheirStepByStepForm) {
    const char* params = "[{\"name\":\"N\",\"value\":-2}]";
    const char* beside =
        "LC:=REF(C,1); R:SMA(MAX(C-LC,0),14,1)/SMA(ABS(C-LC),14,1)*100; E:EMA(ABS(C-O),6)*2-EMA(C,3);"
        "M:SMA(MIN(L-LC,N),5,2)/(C-O); T:SMA(ABS(H-L),3,1)+SMA(MAX(C-O,0),4,1)+EMA(MIN(C-O,0),5);"
        "Q:SMA(ABS(C-LC),7,1)%3+C; L2:=REF(C,2); D:SMA(ABS(C-LC),5,1)/SMA(ABS(C-L2),5,1);";
    const char* steps =
        "LC:=REF(C,1); T1:=C-LC; T2:=MAX(T1,0); T3:=SMA(T2,14,1); T4:=ABS(T1); T5:=SMA(T4,14,1); T6:=T3/T5; R:T6*100;"
        "U1:=C-O; U2:=ABS(U1); U3:=EMA(U2,6); U4:=U3*2; U5:=EMA(C,3); E:U4-U5; V1:=L-LC; V2:=MIN(V1,N);"
        "V3:=SMA(V2,5,2); M:V3/U1; W1:=H-L; W2:=ABS(W1); W3:=SMA(W2,3,1); W4:=MAX(U1,0); W5:=SMA(W4,4,1);"
        "W6:=MIN(U1,0); W7:=EMA(W6,5); W8:=W3+W5; T:W8+W7; Q1:=SMA(T4,7,1); Q2:=Q1%3; Q:Q2+C; D1:=REF(C,2);"
        "D2:=C-D1; D3:=ABS(D2); D4:=SMA(D3,5,1); D5:=SMA(T4,5,1); D:D5/D4;";
    for (const int32_t missing : {0, 7}) {
        SCOPED_TRACE(std::to_string(missing) + " first closes missing");
        auto bars = makeBars(1019);
        for (int32_t i = 0; i < bars->count(); ++i)
            if (i % 97 == 5 || i < missing)
                bars->setBar(i, bars->times[i], bars->opens[i], kNaN, kNaN, kNaN, bars->volumes[i]);
        auto together = makeFormula(beside, params);
        auto apart = makeFormula(steps, params);
        expectSameAsSteps(*together, *apart, *bars, {"R", "E", "M", "T", "Q", "D"});
    }
}

// A variable assigned once as REF of a price field by a number, and read only by operators of later
// statements, gives the values of the same REF written where it is read: offsets of 0, 1, 5 and past
// every bar, on either side of an operator and twice in one tree, over bars whose first closes are
// missing; a variable that a call reads (besides operators) or that is assigned twice keeps its
// series and its values; in full runs, after ticks and new bars and across a move of the block.
TEST(FormulaEvalIncremental, VariablesOfOneReferenceReadByOperatorsEqualTheReferenceInPlace) {
    const char* shared = "Z:=REF(C,1); RZ:Z-C; Y:REF(Z,1); W:=REF(C,2); RW:MA(W,3)+W; T:=REF(O,1); T:=T*2; RT:T+1;";
    const std::string variables = std::string("LC:=REF(C,1); R:C-LC+LC*2; L0:=REF(H,0); R0:L0/LC; L5:=REF(L,5);") +
                                  "R5:(L5-C)*LC; LB:=REF(C,2000); RB:C+LB; P:=REF(C,3); RP:ABS(P-O)+MAX(C-P,0);" +
                                  shared;
    const std::string inPlace = std::string("R:C-REF(C,1)+REF(C,1)*2; R0:REF(H,0)/REF(C,1);") +
                                "R5:(REF(L,5)-C)*REF(C,1); RB:C+REF(C,2000); RP:ABS(REF(C,3)-O)+MAX(C-REF(C,3),0);" +
                                shared;
    for (const int32_t missing : {0, 7}) {
        SCOPED_TRACE(std::to_string(missing) + " first closes missing");
        auto bars = makeBars(1019);
        for (int32_t i = 0; i < bars->count(); ++i)
            if (i % 97 == 5 || i < missing)
                bars->setBar(i, bars->times[i], bars->opens[i], kNaN, kNaN, kNaN, bars->volumes[i]);
        auto read = makeFormula(variables.c_str());
        auto written = makeFormula(inPlace.c_str());
        read->bars = bars.get();
        ASSERT_TRUE(read->run());
        for (const char* kept : {"Z", "W", "T"})
            ASSERT_TRUE(symbolOf(*read, kept) && symbolOf(*read, kept)->valueSeries) << kept << " keeps its series";
        expectSameAsSteps(*read, *written, *bars, {"R", "R0", "R5", "RB", "RP", "Y", "RZ", "W", "RW", "T", "RT"});
    }
}

// Variables read by operators and calls, and numbers and parameters given to calls, are read where
// they are kept: the values stay those of the variable when it was read (a later assignment to the
// same name changes nothing before it), and a literal's own output keeps its own keys; in full runs, after a tick and a new bar, and after
// the bars' block moves.
TEST(FormulaEvalIncremental, VariablesAndLiteralsReadInPlaceKeepTheirValues) {
    auto bars = makeBars(1020);
    auto f = makeFormula("X:=C*2-O; Y:=X; A:X+Y; X:=O; D:X+Y; F:SMA(Y,N,1); G:EMA(Y,N)+HHV(H,3); E:MA(Y,4)-Y;"
                         "K:7; P:N;",
                         "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    auto check = [&](const std::string& context) {
        const int32_t n = bars->count();
        const std::vector<double> a = valuesOf(*f, "A"), d = valuesOf(*f, "D"), sma = valuesOf(*f, "F"),
                                  g = valuesOf(*f, "G"), e = valuesOf(*f, "E"),
                                  k = valuesOf(*f, "K"), p = valuesOf(*f, "P");
        for (const auto* v : {&a, &d, &sma, &g, &e, &k, &p}) ASSERT_EQ(v->size(), static_cast<std::size_t>(n)) << context;
        double smoothed = 0, ema = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double o = bars->opens[i], c = bars->closes[i], y = c * 2 - o;
            ASSERT_EQ(a[i], y + y) << context << " bar " << i;
            ASSERT_EQ(d[i], o + y) << context << " bar " << i;
            // The recursions' factors divided once: (N-M)/N and M/N, (N-1)/(N+1) and 2/(N+1).
            smoothed = i == 0 ? y : (5.0 - 1.0) / 5.0 * smoothed + 1.0 / 5.0 * y;
            ema = i == 0 ? y : (5.0 - 1) / (5.0 + 1) * ema + 2 / (5.0 + 1) * y;
            ASSERT_EQ(sma[i], smoothed) << context << " bar " << i;
            const double highest = std::max({bars->highs[i], bars->highs[std::max(0, i - 1)], bars->highs[std::max(0, i - 2)]});
            ASSERT_EQ(g[i], ema + highest) << context << " bar " << i;
            if (i >= 3) {
                double sum = 0;
                for (int32_t j = i - 3; j <= i; ++j) sum += bars->closes[j] * 2 - bars->opens[j];
                ASSERT_NEAR(e[i], sum / 4 - y, 1e-9) << context << " bar " << i;
            }
            ASSERT_EQ(k[i], 7.0) << context;
            ASSERT_EQ(p[i], 5.0) << context;
        }
        for (const char* name : {"K", "P", "D"}) {
            const ZRXYDataSeries& own = *symbolOf(*f, name)->valueSeries;
            EXPECT_NE(own.times, bars->times) << context << " " << name << " keeps keys of its own";
            EXPECT_EQ(std::memcmp(own.times, bars->times, sizeof(int32_t) * n), 0) << context << " " << name;
        }
    };
    ASSERT_TRUE(f->run());
    check("first run");
    ASSERT_TRUE(f->run());
    check("again");
    retouchLast(*bars, bars->closes[1019] + 2.5);
    ASSERT_TRUE(f->run());
    EXPECT_EQ(f->start, 1019);
    check("tick");
    const double* block = bars->closes;
    for (int step = 0; step < 6; ++step) {
        appendBar(*bars);
        ASSERT_TRUE(f->run());
        check("new bar " + std::to_string(step));
    }
    EXPECT_NE(bars->closes, block) << "the bars' block has moved";
    f->lastCount = -1;
    ASSERT_TRUE(f->run());
    check("full run");
}

// A call repeated with the same bar fields and literals gives the same values wherever it stands
// (inside an expression it reads the first one's result; a parameter of the same value is the same
// literal), and every output keeps its own name and series, in full and incremental runs.
TEST(FormulaEvalIncremental, RepeatedCallsGiveTheSameValuesAndOwnOutputs) {
    auto bars = makeBars(600);
    auto f = makeFormula("A:STD(C,N); B:MA(C,5)+STD(C,5); D:MA(C,5); E:LLV(L,3)-LLV(L,3); F:STD(C,5); G:EMA(C,N)-EMA(C,5);"
                         "J:SMA(C,N,1)-SMA(C,6,1);",
                         "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    auto check = [&](const std::string& context) {
        const std::vector<double> a = valuesOf(*f, "A"), b = valuesOf(*f, "B"), d = valuesOf(*f, "D"),
                                  e = valuesOf(*f, "E"), fs = valuesOf(*f, "F"), g = valuesOf(*f, "G"), j = valuesOf(*f, "J");
        const auto n = static_cast<std::size_t>(bars->count());
        for (const auto* v : {&a, &b, &d, &e, &fs, &g, &j}) ASSERT_EQ(v->size(), n) << context;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(std::memcmp(&a[i], &fs[i], sizeof(double)) == 0) << context << " bar " << i;
            if (i >= 5) {
                ASSERT_EQ(b[i], d[i] + a[i]) << context << " bar " << i;
            }
            ASSERT_EQ(e[i], 0.0) << context << " bar " << i;
            ASSERT_EQ(g[i], 0.0) << context << " bar " << i;
        }
        EXPECT_NE(j[n - 1], 0.0) << context << " SMA(C,6,1) is another call";
        for (const char* name : {"A", "B", "D", "E", "F", "G", "J"})
            EXPECT_STREQ(symbolOf(*f, name)->valueSeries->name, name) << context;
        EXPECT_NE(symbolOf(*f, "A")->valueSeries, symbolOf(*f, "F")->valueSeries) << context;
        expectEqualsFreshRun(*f, *bars, context);
    };
    ASSERT_TRUE(f->run());
    check("first run");
    retouchLast(*bars, bars->closes[599] - 3.5);
    ASSERT_TRUE(f->run());
    check("tick");
    appendBar(*bars);
    ASSERT_TRUE(f->run());
    check("new bar");
}

TEST(FormulaEvalIncremental, NoBarsMeansNoResults) {
    auto f = makeFormula("A:C+1; 2;");
    ASSERT_TRUE(f->run());
    EXPECT_FALSE(symbolOf(*f, "A")->output);
    ASSERT_TRUE(symbolOf(*f, "ID_1")->output);
    EXPECT_FALSE(symbolOf(*f, "ID_1")->output->mainSeries);
    EXPECT_EQ(f->lastCount, 0);
}

}  // namespace

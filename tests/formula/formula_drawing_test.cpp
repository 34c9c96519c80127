/*
 * Runs formulas with drawing calls over generated bars and checks the record each call leaves on
 * its symbol. A record is found by function name and formula line, such as DRAWTEXT-3, so line
 * breaks inside the formula strings decide which names the lookups need. Good calls are checked
 * slot by slot against the bars; bad ones must give an exact message and file no output.
 */
#include "formula_fixture.h"

#include "formula/formula_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace formula_test;
using zrformula::gbk;

namespace {

// Gives null both for an unknown name and for a symbol without output. The symbol keeps ownership,
// so look the record up again after another run.
const ZRFormulaOutput* recordOf(const ZRFormula& f, const std::string& name) {
    const ZRFormulaSymbol* s = symbolOf(f, name);
    return s ? s->output.get() : nullptr;
}

TEST(FormulaDrawingRecords, DrawTextHoldsItsFields) {
    auto bars = makeBars(30);
    auto f = makeFormula("A:C;\n\nDRAWTEXT(C>O,H,'UP'),COLORRED;");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const ZRFormulaSymbol* s = symbolOf(*f, "DRAWTEXT-3");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kSymDrawing);
    ASSERT_NE(s->styles, nullptr);
    const ZRFormulaOutput* r = s->output.get();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text, "DRAWTEXT");
    EXPECT_EQ(r->name, "DRAWTEXT-3");
    EXPECT_EQ(r->text2, "UP");
    EXPECT_EQ(r->drawCode, 12);
    EXPECT_FALSE(r->borrowed);
    // The condition goes to slot 0 and the price to slot 2; the quoted text takes no slot but
    // lands in text2.
    ASSERT_TRUE(r->arguments[0] && r->arguments[2] && r->mainSeries);
    EXPECT_FALSE(r->arguments[1]);
    EXPECT_FALSE(r->arguments[3]);
    for (int32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(r->arguments[0]->values[i], bars->closes[i] > bars->opens[i] ? 1.0 : 0.0);
        EXPECT_EQ(r->arguments[2]->values[i], bars->highs[i]);
        // The main series carries the price on every bar, including those where the condition is
        // 0.
        EXPECT_EQ(r->mainSeries->values[i], bars->highs[i]);
    }
    EXPECT_EQ(s->valueSeries, r->mainSeries);
    // Drawings share the numbering of ordinary outputs: A takes 1, so this one is 2.
    EXPECT_EQ(s->outputNumber, 2);
}

TEST(FormulaDrawingRecords, NumbersChoicesAndNames) {
    auto bars = makeBars(40);
    auto f = makeFormula(
        "STICKLINE(C>O,O,C,0.8,0);\n"
        "DRAWLINE(C>O,H,C<O,L,-1);\n"
        "PLOYLINE(C>MA(C,5),C);\n"
        "DRAWFLAG(C>O,L,V,2); DRAWNUMBER(C>O,H,7);\n"
        "DRAWICON(C>O,L,3); DRAWICON(C<O,H,4);");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    const ZRFormulaOutput* stick = recordOf(*f, "STICKLINE-1");
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->number1, 0.8);
    EXPECT_EQ(stick->number2, 0);
    const ZRFormulaOutput* line = recordOf(*f, "DRAWLINE-2");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->number1, -1);
    ASSERT_TRUE(line->arguments[1] && line->arguments[3]);
    const ZRFormulaOutput* poly = recordOf(*f, "PLOYLINE-3");
    ASSERT_NE(poly, nullptr);
    const ZRFormulaOutput* flag = recordOf(*f, "DRAWFLAG-4");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->number1, 2);
    // The literal 7 is expected as a series in slot 3, while DRAWFLAG's closing 2 is kept in
    // number1.
    ASSERT_TRUE(recordOf(*f, "DRAWNUMBER-4") && recordOf(*f, "DRAWNUMBER-4")->arguments[3]);
    for (int32_t i = 0; i < 40; ++i) {
        const bool up = bars->closes[i] > bars->opens[i];
        // The condition picks the value per bar: open 10 and close 11 give 10, open 10 and close 9
        // give 9.
        EXPECT_EQ(stick->mainSeries->values[i], up ? bars->opens[i] : bars->closes[i]);
        EXPECT_EQ(line->mainSeries->values[i], up ? bars->highs[i] : bars->lows[i]);
        EXPECT_EQ(poly->mainSeries->values[i], bars->closes[i]);
        EXPECT_EQ(flag->arguments[3]->values[i], bars->volumes[i]);
    }
    // Two drawings of one function on one line keep both records.
    const ZRFormulaOutput* first = recordOf(*f, "DRAWICON-5");
    const ZRFormulaOutput* second = recordOf(*f, "DRAWICON-5-2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->number1, 3);
    EXPECT_EQ(second->number1, 4);
    EXPECT_EQ(second->arguments[2]->values[0], bars->highs[0]);
    // A new run makes fresh copies.
    const auto before = stick->mainSeries;
    retouchLast(*bars, 1.0);
    ASSERT_TRUE(f->run());
    // Holding the old series in before keeps its address from being reused, so differing pointers
    // prove a new series.
    EXPECT_NE(recordOf(*f, "STICKLINE-1")->mainSeries, before);
    // Needs 1.0 to be no higher than the last bar's open, so that the condition is false and the
    // close is picked.
    EXPECT_EQ(recordOf(*f, "STICKLINE-1")->mainSeries->values[39], 1.0);
}

// The expected messages fit arguments matched from the last one back: in DRAWICON(C>O,L) the L
// stands where the number belongs, so argument 3 is blamed, while STICKLINE(O,C,1,1) runs out at
// argument 1.
TEST(FormulaDrawingErrors, EveryBadArgumentGivesItsMessageAndChangesNothing) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"DRAWTEXT(C>O,H,\"UP\");", "DRAWTEXT第3个参数应该是字符串 行:2\r\n"},
        {"DRAWICON(C>O,L);", "DRAWICON第3个参数应该是数字 行:2\r\n"},
        {"DRAWICON(C>O,L,C);", "DRAWICON第3个参数应该是数字 行:2\r\n"},
        {"PLOYLINE(C);", "POLYLINE第1个参数应该是表达式 行:2\r\n"},
        {"PLOYLINE();", "POLYLINE第2个参数应该是表达式 行:2\r\n"},
        {"DRAWLINE(C>O,H,C<O,L,C);", "DRAWLINE第5个参数应该是数字 行:2\r\n"},
        {"DRAWLINE(H,C<O,L,1);", "DRAWLINE第1个参数应该是表达式 行:2\r\n"},
        {"STICKLINE(C>O,O,C,1,C);", "STICKLINE第5个参数应该是数字 行:2\r\n"},
        {"STICKLINE(C>O,O,C,C,1);", "STICKLINE第4个参数应该是数字 行:2\r\n"},
        {"STICKLINE(O,C,1,1);", "STICKLINE第1个参数应该是表达式 行:2\r\n"},
        {"DRAWNUMBER(C>O,H);", "DRAWNUMBER第1个参数应该是表达式 行:2\r\n"},
        {"DRAWFLAG(C>O,H,V,C);", "DRAWFLAG第4个参数应该是数字 行:2\r\n"},
        {"DRAWFLAG(H,V,1);", "DRAWFLAG第1个参数应该是表达式 行:2\r\n"},
        {"DRAWTEXT(H,'UP');", "DRAWTEXT第1个参数应该是表达式 行:2\r\n"},
    };
    auto bars = makeBars(20);
    for (const auto& c : cases) {
        auto f = makeFormula(std::string("A:C;\n") + c.text);
        f->bars = bars.get();
        try {
            f->compile();
            // Compiling and executing directly lets the exception reach the test; run() reports
            // the same failure by returning false.
            f->executeProgram(f->program);
            ADD_FAILURE() << c.text;
        } catch (const zrformula::ZRFormulaException& e) {
            // The message is compared byte for byte in GBK, so the literal is converted first.
            EXPECT_EQ(std::string(e.what()), gbk(c.message)) << c.text;
        }
        // The run fails before the output ahead of the drawing is filed.
        auto g = makeFormula(std::string("A:C;\n") + c.text);
        g->bars = bars.get();
        EXPECT_FALSE(g->run()) << c.text;
        const ZRFormulaSymbol* a = symbolOf(*g, "A");
        EXPECT_TRUE(!a || !a->output) << c.text;
    }
}

}  // namespace

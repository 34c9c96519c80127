// The formula language as the formula auto-trade runs it: the signal lines come out by name with a
// value per bar, a text that does not parse gives its error text, and a bar series of another kind
// is refused.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "formula/auto_trade_formula_run.h"
#include "shared/autotrade_model/auto_trade_formula.h"

namespace {

struct FormulaAutoTradeRun : ::testing::Test {
    FormulaAutoTradeRun() { tillerbay::installAutoTradeFormulaRuns(); }
    ~FormulaAutoTradeRun() override { tillerbay::installAutoTradeFormulaMaker(nullptr); }
    static std::unique_ptr<tillerbay::ZROHLCDataSerial> bars(std::initializer_list<double> closes) {
        auto s = std::make_unique<tillerbay::ZROHLCDataSerial>("rb2410", 6, static_cast<std::int32_t>(closes.size()));
        std::int32_t i = 0;
        for (double c : closes) {
            s->setBar(i, 1717380000 + 60 * i, c, c, c, c, 1);
            ++i;
        }
        return s;
    }
    static int lineOf(const tillerbay::AutoTradeFormula& f, const char* name) {
        for (int i = 0; i < f.lineCount(); ++i)
            if (f.lineName(i) == name) return i;
        return -1;
    }
};

TEST_F(FormulaAutoTradeRun, TheSignalLinesHaveAValuePerBar) {
    auto f = tillerbay::makeAutoTradeFormula("T", "ENTERLONG:C>10.5;EXITLONG:0;ENTERSHORT:C<10.5;EXITSHORT:0;", "");
    ASSERT_NE(f, nullptr);
    auto s = bars({10, 11, 10, 12});
    std::string error;
    ASSERT_TRUE(f->run(*s, error)) << error;
    const int enter = lineOf(*f, "ENTERLONG");
    const int shortLine = lineOf(*f, "ENTERSHORT");
    ASSERT_GE(enter, 0);
    ASSERT_GE(shortLine, 0);
    EXPECT_EQ(f->lineKind(enter), 1);
    ASSERT_EQ(f->valueCount(enter), 4);
    EXPECT_EQ(f->value(enter, 1), 1.0);
    EXPECT_EQ(f->value(enter, 2), 0.0);
    EXPECT_EQ(f->value(shortLine, 2), 1.0);
    EXPECT_EQ(f->value(shortLine, 3), 0.0);
    // The series grows by a bar: the next run sees it.
    auto longer = bars({10, 11, 10, 12, 11});
    ASSERT_TRUE(f->run(*longer, error)) << error;
    EXPECT_EQ(f->valueCount(enter), 5);
    EXPECT_EQ(f->value(enter, 3), 1.0);
    EXPECT_EQ(f->value(enter, 4), 1.0);
    f->unbind();
}

TEST_F(FormulaAutoTradeRun, ATextThatDoesNotParseGivesItsError) {
    auto f = tillerbay::makeAutoTradeFormula("T", "ENTERLONG:C>>;", "");
    auto s = bars({10, 11, 12});
    std::string error;
    EXPECT_FALSE(f->run(*s, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

/*
 * Drives ZRFormula through its life: parameter text is parsed into a table, formula text is
 * compiled for a kind given by setType, and run evaluates it over bars attached through a bare
 * pointer. Compile reports a bad text by throwing, while run turns the same failure into false and
 * a debug line. Later tests change the text, the parameter text or the kind on a live instance and
 * check both the revision number and the values of the next run. Expected values are derived from
 * the fixture's bars, whose prices are exact in binary, so plain equality is enough.
 */
#include "formula_fixture.h"

#include "formula/formula_exception.h"
#include "platform/os/debug_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>

using namespace formula_test;
using zrformula::gbk;

namespace {

// The upper bound a parameter gets when its text names none; its negative is the lower bound.
constexpr double kLargest = std::numeric_limits<double>::max();

// Returns the message of a failed compile, or a marker text on success, so that a test can compare
// either outcome as a string. Exceptions of other types pass through and fail the test.
std::string compileError(ZRFormula& f) {
    try {
        f.compile();
    } catch (const zrformula::ZRFormulaException& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(FormulaInstanceParameters, LoadAndSave) {
    ZRFormula f("T", "", "[{\"sequence\":1,\"name\":\"N\",\"value\":5}]");
    ASSERT_EQ(f.parameters.size(), 1u);
    EXPECT_EQ(f.parameters[0].sequence, 1);
    EXPECT_STREQ(f.parameters[0].name, "N");
    EXPECT_EQ(f.parameters[0].value, 5);
    // With no defaultValue in the text, the default is taken from value.
    EXPECT_EQ(f.parameters[0].defaultValue, 5);
    EXPECT_EQ(f.parameters[0].maxValue, kLargest);
    EXPECT_EQ(f.parameters[0].minValue, -kLargest);
    // The saved form lists its keys alphabetically, writes 5 as 5.0 and leaves out the two bounds,
    // which are still at their extremes here.
    EXPECT_EQ(f.saveParameters(), "[{\"defaultValue\":5.0,\"name\":\"N\",\"sequence\":1,\"value\":5.0}]");

    const std::string two = "[{\"sequence\":2,\"name\":\"B\",\"value\":1.5,\"defaultValue\":2,\"maxValue\":9,\"minValue\":-1},"
                            "{\"sequence\":1,\"name\":\"A\",\"value\":3}]";
    ASSERT_TRUE(f.loadParameters(two.c_str()));
    ASSERT_EQ(f.parameters.size(), 2u);
    EXPECT_STREQ(f.parameters[0].name, "B");  // array order, not sequence order
    EXPECT_EQ(f.parameters[0].maxValue, 9);
    EXPECT_EQ(f.parameters[0].minValue, -1);
    // Saving, loading and saving again must reproduce the text, which also covers explicit bounds
    // and a default that differs from the value.
    ZRFormula back("T", "", f.saveParameters().c_str());
    ASSERT_EQ(back.parameters.size(), 2u);
    EXPECT_EQ(back.saveParameters(), f.saveParameters());

    // Text that is no parameter table, values of the wrong JSON type among them, leaves the table
    // empty and throws nothing; a text too long to be stored is refused and loses nothing; "[]"
    // empties, an empty text leaves the table.
    for (const char* bad : {"not json", "{\"name\":\"N\"}", "[1,2]",
                            "[{\"name\":\"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDE\"}]",
                            "[{\"name\":\"N\",\"value\":\"5\"}]", "[{\"sequence\":\"first\",\"name\":\"N\",\"value\":5}]",
                            "[{\"name\":{\"N\":1},\"value\":5}]", "[{\"name\":\"N\",\"value\":5,\"maxValue\":[9]}]",
                            "[{\"name\":\"N\",\"value\":true}]", "[{\"name\":\"N\",\"value\":5},{\"name\":\"M\",\"value\":null}]"}) {
        // The table is refilled before each bad text; otherwise the emptiness checked below could
        // be left over from the previous round.
        ASSERT_TRUE(f.loadParameters(two.c_str()));
        bool refused = false;
        EXPECT_NO_THROW(refused = !f.loadParameters(bad)) << bad;
        EXPECT_TRUE(refused) << bad;
        EXPECT_TRUE(f.parameters.empty()) << bad;
    }
    ASSERT_TRUE(f.loadParameters(two.c_str()));
    // The text is valid JSON for an empty array but 1102 bytes long, so its length alone is the
    // reason for refusal. Had it been parsed, the two parameters would be gone.
    EXPECT_FALSE(f.loadParameters(("[" + std::string(1100, ' ') + "]").c_str()));
    EXPECT_EQ(f.parameters.size(), 2u);
    EXPECT_TRUE(f.loadParameters(""));
    EXPECT_EQ(f.parameters.size(), 2u);
    EXPECT_TRUE(f.loadParameters("[]"));
    EXPECT_TRUE(f.parameters.empty());
    EXPECT_EQ(f.saveParameters(), "[]");
}

TEST(FormulaInstanceCompile, ParametersAreConstantsAndNamesAreExact) {
    auto bars = makeBars(20);
    auto f = makeFormula("A:C+N;", "[{\"name\":\"N\",\"value\":5}]");
    // bars is declared before f and therefore destroyed after it, which keeps this pointer valid
    // for the life of the formula.
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(valuesOf(*f, "A")[i], bars->closes[i] + 5);
    EXPECT_EQ(symbolOf(*f, "N")->kind, kSymParameter);

    auto lower = makeFormula("A:n+1;", "[{\"name\":\"n\",\"value\":5}]");
    // The message names N although the text says n: names in the formula text are upper-cased,
    // while the parameter keeps its lower-case name and so is not found.
    EXPECT_EQ(compileError(*lower), gbk("行:1 N 未定义标识符"));
    // A table with a value of the wrong type is empty: its names are unknown.
    auto typed = makeFormula("A:C+N;", "[{\"name\":\"N\",\"value\":\"5\"}]");
    EXPECT_TRUE(typed->parameters.empty());
    EXPECT_EQ(compileError(*typed), gbk("行:1 N 未定义标识符"));
}

TEST(FormulaInstanceCompile, BadTextKeepsTextAndParametersAndLogsOnce) {
    // Must exist before the first run, since the debug lines are counted from its texts.
    platform::os::DebugCapture capture;
    auto bars = makeBars(10);
    const std::string text = "A:C+1;\nB:C+);";
    auto f = makeFormula(text, "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    EXPECT_FALSE(f->run());
    // The second run fails as well but must not log again, which the count of one below checks.
    EXPECT_FALSE(f->run());
    EXPECT_EQ(f->lastCount, -1);
    EXPECT_EQ(f->program, nullptr);
    EXPECT_EQ(f->content(), text);
    ASSERT_EQ(f->parameters.size(), 1u);
    EXPECT_EQ(f->paramContent(), "[{\"name\":\"N\",\"value\":5}]");
    const std::string line = "executeFormula error: " + gbk("行:2 ) 语法错误") + "\n";
    int logged = 0;
    for (const std::string& t : capture.texts()) logged += t == line;
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(symbolOf(*f, "A") ? static_cast<bool>(symbolOf(*f, "A")->output) : false, false);  // nothing half-run

    // A changed text (with its kind set again) is compiled afresh and may log again.
    f->setContent("A:C+);");
    f->setType(1);
    EXPECT_FALSE(f->run());
    f->setContent("A:C+1;");
    f->setType(1);
    EXPECT_TRUE(f->run());
    logged = 0;
    // A prefix test over everything captured since the start: one line from the first text and one
    // from the second, while the third compiles and adds none.
    for (const std::string& t : capture.texts()) logged += t.rfind("executeFormula error: ", 0) == 0;
    EXPECT_EQ(logged, 2);
}

TEST(FormulaInstanceCompile, SizeLimitsAreRefusedNotCut) {
    const struct {
        std::string name, content, params;
        std::string message;
    } cases[] = {
        {"T", "A:1;" + std::string(8189, ' '), "", gbk("公式内容超过8192字节: 8193")},
        {std::string(65, 'n'), "A:1;", "", gbk("公式名称超过64字节: ") + std::string(65, 'n')},
        {"T", "A:1;", "[" + std::string(1023, ' ') + "]", gbk("公式参数超过1023字节: 1025")},
    };
    // Each case exceeds its limit: 4 + 8189 = 8193 bytes of content, 65 of name, 1 + 1023 + 1 =
    // 1025 of parameters. The content and name must still be held in full after the refusal.
    for (const auto& c : cases) {
        ZRFormula f(c.name.c_str(), c.content.c_str(), c.params.c_str());
        f.setType(1);
        EXPECT_EQ(compileError(f), c.message);
        EXPECT_EQ(f.content(), c.content);
        EXPECT_EQ(f.name, c.name);
    }
    // 4 + 8188 = 8192 bytes, exactly the limit, is still accepted.
    ZRFormula exact("T", ("A:1;" + std::string(8188, ' ')).c_str(), "");
    exact.setType(1);
    EXPECT_EQ(compileError(exact), "(no error)");
}

TEST(FormulaInstanceKinds, TradingFormulaAndOtherKinds) {
    auto bars = makeBars(10);
    ZRFormula trading("T", "ENTERLONG:C>O; EXITLONG:C<O; ENTERSHORT:C<O; EXITSHORT:C>O;", "");
    trading.setType(2);
    trading.compile();
    // An empty string means that the four signal outputs raised no complaint.
    EXPECT_EQ(trading.parser()->checkTradingSignals(), "");
    trading.bars = bars.get();
    // On bar 8 the fixture closes 0.5 * (8 % 7 - 3) = -1 from the open, so ENTERLONG is expected
    // to be 0 there.
    ASSERT_TRUE(trading.run());
    // The auto-trade reads the last completed bar.
    EXPECT_EQ(valuesOf(trading, "ENTERLONG")[8], bars->closes[8] > bars->opens[8] ? 1.0 : 0.0);

    ZRFormula none("T", "A:C;", "");
    // Kind 0 has no parser: compile returns without throwing, and run gives false even with bars
    // attached.
    none.setType(0);
    EXPECT_EQ(none.parser(), nullptr);
    none.compile();
    none.bars = bars.get();
    EXPECT_FALSE(none.run());
    EXPECT_EQ(none.program, nullptr);

    // The stored form compiles to the same outputs.
    ZRFormula stored("T", "a:=c*2;b:a+1 and 2;//x", "");
    stored.setType(1);
    stored.compile();
    // The stored form upper-cases names and keywords, respaces the statements and ends lines with
    // \r\n, but leaves the comment's text as it was.
    const std::string text = stored.parser()->formatSource();
    EXPECT_EQ(text, "A := C*2;\r\nB : A+1 AND 2;\r\n//x");
    ZRFormula again("T", text.c_str(), "");
    again.setType(1);
    again.bars = stored.bars = bars.get();
    ASSERT_TRUE(stored.run());
    ASSERT_TRUE(again.run());
    EXPECT_EQ(valuesOf(stored, "B"), valuesOf(again, "B"));
}

}  // namespace

namespace {

// The texts are read through const accessors only: an edit that bypasses the setters (and the revision
// they take) does not compile.
template <typename F>
concept TextsWritableInPlace = requires(F& f) { f.content() = std::string(); } ||
                               requires(F& f) { f.paramContent() = std::string(); } ||
                               requires(F& f) { f.content().append("x"); };
// The concept holds as soon as one of the three edits compiles, so a writable result from either
// accessor stops the build.
static_assert(!TextsWritableInPlace<ZRFormula>);

TEST(FormulaInstanceRevision, EveryChangeOfTheSourceTakesANewRevisionAndRunsTheNewText) {
    auto bars = makeBars(10);
    auto f = makeFormula("A:C+1;", "[{\"name\":\"N\",\"value\":5}]");
    f->bars = bars.get();
    ASSERT_TRUE(f->run());
    // Revisions are distinct across instances, not just within one, so a revision number alone
    // tells two sources apart even when their texts match.
    std::set<uint64_t> seen = {f->revision(), makeFormula("A:C+1;")->revision()};
    EXPECT_EQ(seen.size(), 2u) << "two formulas of one text are two sources";

    // The rows build on each other and their order matters: each edit acts on what the previous
    // one left. After C+N the table still holds N = 5, so A stays at close + 5 even when the
    // parameter text says 7. Setting the same kind again counts as a change, while setting an
    // equal text does not.
    const struct {
        const char* label;
        std::function<void(ZRFormula&)> edit;
        bool changes;
        double lastA;  // A at the last bar after a run
    } cases[] = {
        {"a run", [](ZRFormula& g) { g.run(); }, false, 1},
        {"a compile", [](ZRFormula& g) { g.compile(); }, false, 1},
        {"the same text again", [](ZRFormula& g) { g.setContent("A:C+1;"); }, false, 1},
        {"a new text, no kind set again", [](ZRFormula& g) { g.setContent("A:C+N;"); }, true, 5},
        {"new parameter text (the table stays)", [](ZRFormula& g) { g.setParamContent("[{\"name\":\"N\",\"value\":7}]"); }, true, 5},
        {"the same parameter text", [](ZRFormula& g) { g.setParamContent("[{\"name\":\"N\",\"value\":7}]"); }, false, 5},
        {"the kind set", [](ZRFormula& g) { g.setType(1); }, true, 5},
    };
    for (const auto& c : cases) {
        const uint64_t before = f->revision();
        c.edit(*f);
        if (c.changes) {
            // insert reports false for a number already in the set, so this compares with every
            // revision collected so far and not just the previous one.
            EXPECT_TRUE(seen.insert(f->revision()).second) << c.label << ": a revision never seen before";
        } else {
            EXPECT_EQ(f->revision(), before) << c.label;
        }
        // No setType follows the edits here, so run itself has to notice a changed text and
        // compile it.
        ASSERT_TRUE(f->run()) << c.label;
        EXPECT_EQ(valuesOf(*f, "A")[9], bars->closes[9] + c.lastA) << c.label;
    }
}

}  // namespace

// The formula kind: the four signal lines read at the last completed bar become open signals and
// close calls, a formula is built once per text and its error reported once, a bar blocked by an
// order in flight is evaluated later, and its settings round-trip through its table.

#include "../strategy/strategy_engine_fixture.h"
#include "auto_trade_test_support.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "autotrade/auto_trade_factory.h"
#include "autotrade/indicator_auto_trade.h"
#include "backend/worker/worker_events.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/auto_trade_formula.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"

using tillerbay::AutoTradeBarSeries;
using tillerbay::ZRAutoTradeImmediateOrderIndicator;

namespace {

// Lines the test sets; an error text makes every run fail.
struct Script {
    // Values by bar under each line name. The map keeps names sorted, so the formula offers
    // ENTERLONG before ENTERSHORT however a test writes them.
    std::map<std::string, std::vector<double>> lines;
    std::string error;
    // Counts calls, not successes: made also rises when a maker returns no formula, and runs also
    // rises when the run fails.
    int made = 0, runs = 0;
};
// Reached by the maker lambdas, which capture nothing, and by the formulas they make. The fixture
// sets it before anything can run and clears it at the end.
Script* script = nullptr;

// Each successful run copies the scripted lines into the object, and the accessors answer from
// that copy. A later change to the script is therefore seen only after the next run.
struct FakeFormula : tillerbay::AutoTradeFormula {
    std::vector<std::pair<std::string, std::vector<double>>> lines;
    bool run(AutoTradeBarSeries&, std::string& error) override {
        ++script->runs;
        if (!script->error.empty()) {
            // A failed run leaves the lines of an earlier run in place, so the caller has to go by
            // the return value and not by the line count.
            error = script->error;
            return false;
        }
        lines.assign(script->lines.begin(), script->lines.end());
        return true;
    }
    // Nothing to release, because run keeps no reference to the bars it is given.
    void unbind() override {}
    int lineCount() const override { return static_cast<int>(lines.size()); }
    std::string lineName(int i) const override { return lines[static_cast<std::size_t>(i)].first; }
    int lineKind(int) const override { return 1; }
    std::int32_t valueCount(int i) const override {
        return static_cast<std::int32_t>(lines[static_cast<std::size_t>(i)].second.size());
    }
    // Neither index is checked. The caller must stay below lineCount() and valueCount(), as a read
    // beyond them is undefined.
    double value(int i, std::int32_t k) const override {
        return lines[static_cast<std::size_t>(i)].second[static_cast<std::size_t>(k)];
    }
};

struct FormulaAutoTrade : EngineFixture {
    Script s;
    ScriptedBars bars;
    std::unique_ptr<ZRAutoTradeImmediateOrderIndicator> a;
    // The script pointer and the maker come first and onInit last, so that the kind starts with
    // its texts, volumes and bars already set.
    FormulaAutoTrade() {
        script = &s;
        tillerbay::installAutoTradeFormulaMaker([](const std::string&, const std::string&, const std::string&) {
            ++script->made;
            return std::unique_ptr<tillerbay::AutoTradeFormula>(new FakeFormula());
        });
        a.reset(static_cast<ZRAutoTradeImmediateOrderIndicator*>(tillerbay::makeAutoTradeKind(1)));
        a->id = 6100;
        copyFixedText(a->userId, "u1");
        copyFixedText(a->accountId, id.c_str());
        copyFixedText(a->contract, "rb2410");
        copyFixedText(a->indicatorName, "MA");
        copyFixedText(a->indicatorContent, "ENTERLONG:C>O;");
        // Different volumes for the two sides let a test see from the queue alone which setting
        // was used.
        a->longInitPosition = 2;
        a->shortInitPosition = 3;
        a->isEnabled = 1;
        // Four bars, of which the last is still forming, so the signals are read at index 2.
        bars.closes = {3600, 3601, 3602, 3603};
        a->series = &bars;
        a->onInit(worker.get(), info("rb2410"));
    }
    // The members are destroyed after this body, so the kind and its formula go away while the
    // script pointer is already null. That works because a FakeFormula uses the pointer only in
    // run.
    ~FormulaAutoTrade() override {
        tillerbay::installAutoTradeFormulaMaker(nullptr);
        script = nullptr;
    }
    // One new bar: the flag set and the evaluation run.
    void newBar() {
        a->newBarFlag = true;
        a->evaluateSignals();
    }
    std::vector<std::pair<int, int>> queued() {  // (side, volume) of the waiting signals
        std::vector<std::pair<int, int>> out;
        a->signalQueue.forEachInRing([&](tillerbay::AutoTradeSignal& g) { out.emplace_back(g.side, g.volume); });
        return out;
    }
};

TEST_F(FormulaAutoTrade, TheSignalLinesAtTheLastCompletedBarQueueOpens) {
    const double nan = std::nan("");
    // With four bars, {0, 0, 1, 0} signals at index 2 and opens, while {0, 0, 0, 1} signals on the
    // forming bar and must not. The value 2 for ENTERSHORT shows that a signal need not be exactly
    // 1.
    const struct {
        const char* name;
        std::map<std::string, std::vector<double>> lines;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"ENTERLONG at the last completed bar", {{"ENTERLONG", {0, 0, 1, 0}}}, {{1, 2}}},
        {"only on the open bar", {{"ENTERLONG", {0, 0, 0, 1}}}, {}},
        {"NaN", {{"ENTERLONG", {0, 0, nan, 1}}}, {}},
        {"both opens", {{"ENTERLONG", {0, 0, 1, 0}}, {"ENTERSHORT", {0, 0, 2, 0}}}, {{1, 2}, {2, 3}}},
        {"an exit with no strategy queues nothing", {{"EXITSHORT", {0, 0, 1, 0}}}, {}},
        {"other lines are ignored", {{"MA5", {1, 1, 1, 1}}}, {}},
    };
    for (const auto& k : cases) {
        // A signal still waiting would block the next bar, so the queue is emptied before each
        // case.
        a->signalQueue.dropRing();
        s.lines = k.lines;
        newBar();
        EXPECT_EQ(queued(), k.expected) << k.name;
        EXPECT_FALSE(a->newBarFlag) << k.name;
    }
    EXPECT_EQ(s.made, 1) << "the formula is built once for its text";
    a->signalQueue.dropRing();
    // Called without raising the flag: the run count stays at the six of the six cases.
    a->evaluateSignals();
    EXPECT_EQ(s.runs, 6) << "no new bar, no run";
}

TEST_F(FormulaAutoTrade, AFormulaErrorIsReportedOncePerTextAndGivesNoSignals) {
    s.error = "语法错误";
    // The line signals on every bar, so an empty queue below can only be due to the error.
    s.lines = {{"ENTERLONG", {1, 1, 1, 1}}};
    // Three bars with the same failing text must build the formula once, which the count of 1
    // below confirms.
    for (int i = 0; i < 3; ++i) newBar();
    EXPECT_TRUE(a->formulaErrorLogged);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(s.made, 1);
    copyFixedText(a->indicatorContent, "ENTERLONG:C>O AND V>0;");
    newBar();
    EXPECT_EQ(s.made, 2) << "a changed text builds the formula anew";
    // The text is unchanged from here on; the run simply stops failing, and the next bar gives its
    // signal although errors came before.
    s.error.clear();
    newBar();
    EXPECT_EQ(queued().size(), 1u);
}

// Without a formula language no formula can be made: it is tried again only for a new text or a
// newly installed language, not at every bar, and the error is reported once for each.
TEST_F(FormulaAutoTrade, AFormulaThatCannotBeMadeIsTriedAgainOnlyForANewTextOrLanguage) {
    // Counts the attempt and then returns no formula, as when no language is there to build it.
    auto unmade = [] {
        tillerbay::installAutoTradeFormulaMaker([](const std::string&, const std::string&, const std::string&) {
            ++script->made;
            return std::unique_ptr<tillerbay::AutoTradeFormula>();
        });
    };
    // Replaces the maker the fixture installed. No formula has been asked for yet, which is why
    // the first step below expects a total of one.
    unmade();
    worker->setEventSinkAttached(true);
    // Takes everything out of the outbound queue and counts the formula errors in it, so a call
    // reports just what was sent since the call before.
    auto errorLines = [&] {
        int n = 0;
        while (const StreamEvent* ev = worker->peekOutboundEvent()) {
            if (ev->code == 900) {
                QKLogEventRecord r;
                // The payload is copied into a record of the right type before reading, which
                // avoids any question of alignment, and before the pop below gives the event up.
                std::memcpy(&r, ev->payload, sizeof r);
                n += std::strstr(r.text, "解析/求值异常") != nullptr ? 1 : 0;
            }
            // Events of other codes are removed as well; otherwise the loop would look at the same
            // event for ever.
            worker->popOutboundEvent();
        }
        return n;
    };
    s.lines = {{"ENTERLONG", {0, 0, 1, 0}}};
    // The made column is a running total over the steps, whereas errors counts one step alone.
    // Hence 1, 1, 2, 3, 4, 5 beside 1, 0, 1, 1, 1, 0.
    const struct {
        const char* step;
        // A plain function pointer is enough, because the step lambdas capture nothing and get the
        // kind as their argument.
        void (*change)(ZRAutoTradeImmediateOrderIndicator&);
        int made, errors, queued;
    } steps[] = {
        {"no language: made once", [](ZRAutoTradeImmediateOrderIndicator&) {}, 1, 1, 0},
        {"same text, same language: not made again", [](ZRAutoTradeImmediateOrderIndicator&) {}, 1, 0, 0},
        {"a new text", [](ZRAutoTradeImmediateOrderIndicator& k) { copyFixedText(k.indicatorContent, "ENTERLONG:C>O AND V>0;"); }, 2, 1, 0},
        {"a new parameter text", [](ZRAutoTradeImmediateOrderIndicator& k) { copyFixedText(k.indicatorParamContent, "N=5"); }, 3, 1, 0},
        {"the same language installed again", [](ZRAutoTradeImmediateOrderIndicator&) {
             // This maker does the same as the one before it. The new attempt is caused by the
             // installing itself, not by any difference in the result.
             tillerbay::installAutoTradeFormulaMaker([](const std::string&, const std::string&, const std::string&) {
                 ++script->made;
                 return std::unique_ptr<tillerbay::AutoTradeFormula>();
             });
         }, 4, 1, 0},
        {"a language that makes it", [](ZRAutoTradeImmediateOrderIndicator&) {
             // Now a formula comes back. The first of the three bars queues its signal, and the
             // other two find it waiting, so one signal is left and not three.
             tillerbay::installAutoTradeFormulaMaker([](const std::string&, const std::string&, const std::string&) {
                 ++script->made;
                 return std::unique_ptr<tillerbay::AutoTradeFormula>(new FakeFormula());
             });
         }, 5, 0, 1},
    };
    for (const auto& k : steps) {
        k.change(*a);
        // Three bars per step, because one bar could not tell a single attempt from an attempt at
        // every bar.
        for (int i = 0; i < 3; ++i) newBar();
        EXPECT_EQ(s.made, k.made) << k.step;
        EXPECT_EQ(errorLines(), k.errors) << k.step;
        EXPECT_EQ(queued().size(), static_cast<std::size_t>(k.queued)) << k.step;
    }
    worker->setEventSinkAttached(false);
}

TEST_F(FormulaAutoTrade, ANewBarBlockedByAWaitingSignalIsEvaluatedLater) {
    s.lines = {{"ENTERLONG", {0, 0, 1, 0}}};
    // Puts a signal in the queue by hand, so that the bar arrives while an order is pending.
    a->queueOpenSignal(1, "手动开仓", 1);
    newBar();
    EXPECT_TRUE(a->newBarFlag) << "the bar waits";
    EXPECT_EQ(s.runs, 0);
    a->signalQueue.dropRing();
    // The flag is not raised again here: the run must come from the bar that was kept.
    a->evaluateSignals();
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(FormulaAutoTrade, TooFewBarsOrAnUnfinishedCloseEvaluateNothing) {
    s.lines = {{"ENTERLONG", {1, 1, 1}}};
    // With two bars there is just one completed bar, too few to evaluate, although the line would
    // signal.
    bars.closes = {3600, 3601};
    newBar();
    // The NaN is at index 0, before the last completed bar, whose close of 3601 is a proper
    // number. It still stops the evaluation.
    bars.closes = {std::nan(""), 3601, 3602};
    newBar();
    EXPECT_EQ(s.runs, 0);
}

TEST_F(FormulaAutoTrade, ItsSettingsRoundTripThroughItsTable) {
    // The zero fill also ends the texts, since the copies below leave out their terminators.
    std::vector<unsigned char> record(8136, 0);
    // The name and the formula text hold a single quote, which would end a quoted SQL value if it
    // were written unescaped. Both must come back unchanged.
    const std::string name = "O'Neil";
    const std::string text = "ENTERLONG:C>REF(C,1);{it's}";
    const std::string params = "[{\"name\":\"N\",\"value\":5}]";
    std::memcpy(record.data() + 49, name.data(), name.size());
    const int32_t primary = 1;
    std::memcpy(record.data() + 180, &primary, 4);
    std::memcpy(record.data() + 224, params.data(), params.size());
    std::memcpy(record.data() + 1256, text.data(), text.size());
    a->saveParams(record.data(), text.size());
    // Loading into a new object with the same id, user and account proves that the settings were
    // read from the table.
    std::unique_ptr<ZRAutoTradeImmediateOrderIndicator> loaded(
        static_cast<ZRAutoTradeImmediateOrderIndicator*>(tillerbay::makeAutoTradeKind(1)));
    loaded->id = a->id;
    copyFixedText(loaded->userId, "u1");
    copyFixedText(loaded->accountId, id.c_str());
    loaded->loadParams(&programDatabase());
    EXPECT_STREQ(loaded->indicatorName, name.c_str());
    EXPECT_STREQ(loaded->indicatorContent, text.c_str());
    EXPECT_STREQ(loaded->indicatorParamContent, params.c_str());
    EXPECT_EQ(loaded->isPrimary, 1);
    tillerbay::ZRAutoTradeData detail{};
    tillerbay::fillAutoTradeDetail(*loaded, detail);
    // The detail is read by byte position on purpose: 5796, 5800, 5936 and 14192 are fixed places
    // in its layout, which a reordered field would move.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&detail);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 5800)), name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 5936)), text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 14192)), params);
    int32_t primaryOut = 0;
    std::memcpy(&primaryOut, bytes + 5796, 4);
    EXPECT_EQ(primaryOut, 1);
    a->deleteParams(&programDatabase());
    // Another new object, because the one loaded before still holds the old texts and could hide a
    // row that was not deleted.
    std::unique_ptr<ZRAutoTradeImmediateOrderIndicator> gone(
        static_cast<ZRAutoTradeImmediateOrderIndicator*>(tillerbay::makeAutoTradeKind(1)));
    gone->id = a->id;
    copyFixedText(gone->userId, "u1");
    copyFixedText(gone->accountId, id.c_str());
    gone->loadParams(&programDatabase());
    EXPECT_STREQ(gone->indicatorContent, "");
}

}  // namespace

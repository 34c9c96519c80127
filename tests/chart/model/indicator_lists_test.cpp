// The chart's indicator lists: which results exist at which periods, coarse values put onto the
// chart's bars, compiled formulas reused until something they depend on changes, and the editing
// operations with what they persist and post.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chart/engine/series/zr_xy_data_series.h"
#include "chart_model_fixture.h"
#include "formula/formula_parser.h"

namespace chart_model_test {
namespace {

using chart::model::kChartModelChanged;
using chart::model::kMainIndicatorAdded;
using chart::model::kSecondaryIndicatorAdded;
using chart::model::LineStyle;

constexpr const char* kPeriodParam = "[{\"sequence\":1,\"name\":\"N\",\"value\":2,\"defaultValue\":2}]";

class IndicatorListsTest : public ChartModelTest {
 protected:
  void SetUp() override {
    ChartModelTest::SetUp();
    // An entry is the formula text, its parameter JSON and its kind: 1 goes to the main list, 0 to
    // the secondary one.
    formulaLibrary()["MAC"] = {"A:MA(C,N);", kPeriodParam, 1};
    formulaLibrary()["MB"] = {"B:C+1;", "", 1};
    formulaLibrary()["MC"] = {"X:C*2;", "", 1};
    formulaLibrary()["SUB"] = {"V:VOL;", "", 0};
    rb = future("rb2505");
    std::vector<double> closes;
    // Closes run from 3000 to 3044, one per minute from the first bar, so the value at bar 44 can
    // be worked out by hand in the tests below.
    for (int i = 0; i < 45; ++i) closes.push_back(3000 + i);
    writeBars(*rb, 6, *minuteBars(closes));
    model = modelShowing(*rb, 6);
  }

  void add(const char* name) { model->addIndicator(makeFormula(name)); }
  // calculateAll runs with seriesMutex held by the caller. Passing true asks for an incremental
  // run that may reuse earlier results, false for a full one.
  void calculate(bool recalculate = false) {
    std::lock_guard lock(model->seriesMutex);
    model->calculateAll(recalculate);
  }
  // Periods come back in the order of the results, which is not sorted by period; a caller that
  // compares with a sorted list has to sort first.
  std::vector<int32_t> periodsOf(const char* name) const {
    std::vector<int32_t> out;
    for (const auto& r : model->primaryResults)
      if (r->name == name) out.push_back(r->period);
    return out;
  }

  std::unique_ptr<ZRContract> rb;
  std::unique_ptr<ZRContractStatistics> model;
};

TEST_F(IndicatorListsTest, StoredPeriodsDecideTheResultsOfAMainIndicator) {
  // Period 0 stands for the chart's own period, which is 6 here, so {0, 6} names the same period
  // twice and yields one result. Period 2 is finer than the chart's and gives none.
  struct Case {
    const char* label;
    bool stored;
    std::set<int32_t> periods;
    std::vector<int32_t> results;
  } cases[] = {
      {"no entry", false, {}, {0}},
      {"own period twice", true, {0, 6}, {0}},
      {"own and fifteen minutes", true, {0, 10}, {0, 10}},
      {"empty set", true, {}, {}},
      {"finer period refused", true, {2, 10}, {10}},
      {"no entry again: the coarser result goes", false, {}, {0}},
  };
  add("MAC");
  // The cases share one model and run in order, so the last one also proves that the result left
  // at period 10 by the case before it is removed.
  for (const Case& c : cases) {
    // A missing entry and an empty set differ: without an entry the indicator is shown at period
    // 0, with an empty set it is not shown.
    model->indicatorPeriods.erase("MAC");
    if (c.stored) model->indicatorPeriods["MAC"] = c.periods;
    calculate();
    std::vector<int32_t> got = periodsOf("MAC");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.results) << c.label;
  }
  // The fifteen-minute result runs on the fifteen-minute bars and is put onto the chart's bars.
  model->indicatorPeriods["MAC"] = {0, 10};
  calculate();
  for (const auto& r : model->primaryResults) {
    ASSERT_EQ(r->outputs.size(), 1u);
    // Both results have one value per chart bar, although the formula at period 10 ran over far
    // fewer bars.
    EXPECT_EQ(r->outputs[0]->mainSeries->count(), model->displaySeries->count()) << r->period;
    EXPECT_EQ(r->formula->bars, r->period == 10 ? model->series15m.get() : model->displaySeries.get());
  }
}

TEST_F(IndicatorListsTest, SecondaryIndicatorRunsOnceAtItsSmallestPeriod) {
  add("SUB");
  // A main indicator would get two results from this set; a secondary one gets a single result, at
  // the smallest period, 0.
  model->indicatorPeriods["SUB"] = {0, 8};
  calculate();
  ASSERT_EQ(model->secondaryResults.size(), 1u);
  EXPECT_EQ(model->secondaryResults[0]->period, 0);
  EXPECT_EQ(model->secondaryResults[0]->formula->bars, model->displaySeries.get());
  ASSERT_EQ(model->secondaryFormulas.size(), 1u);
  EXPECT_EQ(model->weights.size(), 2u);
}

TEST(IndicatorListsResample, CoarseValuesLandOnTheLastChartBarBeforeTheNextCoarseBar) {
  // The model has no contract: the mapping needs only the source series and the bars passed to it.
  ZRContractStatistics model(nullptr);
  const int32_t t0 = cst(9, 0);
  auto bars = minuteBars(std::vector<double>(45, 1.0), 6, t0);
  const double nan = std::nan("");
  struct Case {
    const char* label;
    std::vector<double> values;
    bool interpolate;
    std::map<int32_t, double> expected;  // bar -> value; every other bar NaN
  } cases[] = {
      {"steps", {10, 20, 40}, false, {{14, 10}, {29, 20}, {44, 40}}},
      {"lines", {10, 20, 40}, true, {{14, 10}, {15, 10 + 10.0 / 15}, {28, 10 + 140.0 / 15}, {29, 20}, {30, 20 + 20.0 / 15}, {44, 40}}},
      {"a gap breaks the line", {10, nan, 40}, true, {{14, 10}, {44, 40}}},
  };
  for (const Case& c : cases) {
    const int32_t times[] = {t0, t0 + 900, t0 + 1800};
    tillerbay::ZRXYDataSeries source("A", 10, 3, times);
    for (int i = 0; i < 3; ++i) source.values[i] = c.values[static_cast<std::size_t>(i)];
    const tillerbay::ZRXYDataSeries* out = model.resampleToDisplayBars(&source, bars.get(), c.interpolate);
    ASSERT_EQ(out->count(), 45) << c.label;
    for (int32_t i = 0; i < 45; ++i) {
      EXPECT_EQ(out->times[i], bars->times[i]);
      // Bars listed in the case are compared with their value. For unbroken interpolation the
      // unlisted bars between 14 and 44 are left unchecked, because they hold values on the line
      // and not NaN.
      const auto want = c.expected.find(i);
      if (want != c.expected.end()) {
        EXPECT_NEAR(out->values[i], want->second, 1e-9) << c.label << " bar " << i;
      } else if (!c.interpolate || (i < 14 || i > 44) || std::isnan(c.values[1])) {
        EXPECT_TRUE(std::isnan(out->values[i])) << c.label << " bar " << i;
      }
    }
  }
  // Nothing to map onto: the source itself.
  tillerbay::ZRXYDataSeries source("A", 10, 1);
  // The same pointer comes back and no copy is made, so a caller can't assume that the result is a
  // separate series.
  EXPECT_EQ(model.resampleToDisplayBars(&source, nullptr, true), &source);
}

TEST_F(IndicatorListsTest, TogglingThePeriodZeroOfAnIndicatorWithoutEntryHidesItThenErasesTheEntry) {
  add("MAC");
  calculate();
  ASSERT_EQ(periodsOf("MAC"), std::vector<int32_t>{0});
  // Without an entry period 0 counts as shown, so the first toggle switches it off. That has to be
  // stored as an empty set, since erasing the entry would show the indicator again.
  model->toggleIndicatorPeriod("MAC", 0);
  ASSERT_EQ(model->indicatorPeriods.count("MAC"), 1u);
  EXPECT_TRUE(model->indicatorPeriods["MAC"].empty());
  EXPECT_TRUE(periodsOf("MAC").empty());
  EXPECT_EQ(pane.count(kChartModelChanged), 1);
  // Switching 0 back on would give {0}, which means the same as no entry, so the entry is erased
  // and not stored.
  model->toggleIndicatorPeriod("MAC", 0);
  EXPECT_EQ(model->indicatorPeriods.count("MAC"), 0u);
  EXPECT_EQ(periodsOf("MAC"), std::vector<int32_t>{0});
  // A finer period than the chart's, or no name, changes nothing.
  const int writes = pane.writes;
  // Refused toggles must return before they persist or post: the write count stays where it was
  // and the message count stays at the two real toggles.
  model->toggleIndicatorPeriod("MAC", 2);
  model->toggleIndicatorPeriod("", 10);
  model->toggleIndicatorPeriod(nullptr, 10);
  EXPECT_EQ(pane.writes, writes);
  EXPECT_EQ(pane.count(kChartModelChanged), 2);
}

TEST_F(IndicatorListsTest, PruningAfterAPeriodChangeDropsTheFinerPeriods) {
  add("MAC");
  add("MB");
  add("SUB");
  // After the switch from period 6 to 10 the values 6 and 8 are finer than the chart's and go. The
  // 0 stays, because it follows the chart whatever its period.
  model->indicatorPeriods["MAC"] = {0, 6, 8, 10};
  model->indicatorPeriods["MB"] = {6, 8};
  model->indicatorPeriods["SUB"] = {8};
  // The field is set directly, so nothing is pruned or recalculated until the explicit call below.
  model->periodType = 10;
  model->pruneIndicatorPeriods();
  EXPECT_EQ(model->indicatorPeriods["MAC"], (std::set<int32_t>{0, 10}));
  EXPECT_TRUE(model->indicatorPeriods["MB"].empty());  // kept: not drawn at this period
  // A secondary indicator whose periods are all dropped falls back to the chart's own period,
  // unlike a main one, which keeps an empty set.
  EXPECT_EQ(model->indicatorPeriods["SUB"], (std::set<int32_t>{0}));
  EXPECT_GT(pane.writes, 0);
}

TEST_F(IndicatorListsTest, MovingAnIndicatorStaysInsideTheMainList) {
  // In these cases 1 brings MC from the last place to the first, 0 sends MAC from the first to the
  // last, and 2 puts MB behind MC. A move past either end, an unknown code such as 9 and an
  // unknown name leave the order alone.
  struct Case {
    const char* name;
    int where;
    std::vector<std::string> order;
  } cases[] = {
      {"MB", 2, {"MAC", "MC", "MB"}}, {"MC", 2, {"MAC", "MB", "MC"}}, {"MAC", 3, {"MAC", "MB", "MC"}},
      {"MC", 1, {"MC", "MAC", "MB"}}, {"MAC", 0, {"MB", "MC", "MAC"}}, {"MB", 9, {"MAC", "MB", "MC"}},
      {"XX", 1, {"MAC", "MB", "MC"}}, {"MC", 0, {"MAC", "MB", "MC"}},
  };
  for (const Case& c : cases) {
    // Names and formula instances are two parallel lists. Both are emptied and refilled so that
    // each case starts from MAC, MB, MC and not from the order the last move left.
    model->primaryIndicatorNames.clear();
    model->primaryFormulaInstances.clear();
    for (const char* name : {"MAC", "MB", "MC"}) add(name);
    model->moveIndicator(c.name, c.where);
    EXPECT_EQ(model->primaryIndicatorNames, c.order) << c.name << " " << c.where;
    ASSERT_EQ(model->primaryFormulaInstances.size(), 3u);
    // The instance at a place must belong to the name at that place, so a move has to shift both
    // lists together.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(model->primaryFormulaInstances[i]->name, c.order[i]);
  }
}

TEST_F(IndicatorListsTest, FormulaIsReusedUntilAParameterChangesAndDefaultsEraseTheOverrides) {
  add("MAC");
  calculate();
  ASSERT_EQ(model->primaryResults.size(), 1u);
  // The pointer serves only to tell one compiled formula from another; it is not read through
  // later, when the object may be gone.
  const ZRFormula* compiled = model->primaryResults[0]->formula.get();
  const double twoBarAverage = model->primaryResults[0]->outputs[0]->mainSeries->values[44];
  EXPECT_DOUBLE_EQ(twoBarAverage, (3043 + 3044) / 2.0);
  // An incremental run with unchanged parameters must keep the compiled object and only bring its
  // values up to date.
  calculate(true);
  EXPECT_EQ(model->primaryResults[0]->formula.get(), compiled);

  std::vector<ZRFormulaParam> params;
  ASSERT_TRUE(model->getIndicatorParams("MAC", params));
  ASSERT_EQ(params.size(), 1u);
  params[0].value = 4;
  // The checks below follow without a calculate(), so setting parameters recalculates by itself.
  // With N at 4 the last value is the mean of closes 3041 to 3044, which is 3042.5.
  model->setIndicatorParams("MAC", params);
  EXPECT_EQ(model->indicatorParams["MAC"]["N"], 4);
  EXPECT_NE(model->primaryResults[0]->formula.get(), compiled);
  EXPECT_DOUBLE_EQ(model->primaryResults[0]->outputs[0]->mainSeries->values[44], (3041 + 3042 + 3043 + 3044) / 4.0);
  ASSERT_TRUE(model->getIndicatorParams("MAC", params));
  EXPECT_EQ(params[0].value, 4);

  // Only values that differ from their default are stored as overrides. Going back to the default
  // leaves nothing to store, so the indicator's whole entry goes.
  params[0].value = params[0].defaultValue;
  model->setIndicatorParams("MAC", params);
  EXPECT_EQ(model->indicatorParams.count("MAC"), 0u);
  // A failed lookup also empties the caller's vector, so parameters of an earlier indicator can't
  // be taken for this one's.
  EXPECT_FALSE(model->getIndicatorParams("nothing", params));
  EXPECT_TRUE(params.empty());
}

TEST_F(IndicatorListsTest, HiddenAndRemovedIndicatorsHaveNoResultsAndRemovalKeepsTheStyles) {
  add("MAC");
  add("SUB");
  EXPECT_EQ(pane.count(kMainIndicatorAdded), 1);
  EXPECT_EQ(pane.count(kSecondaryIndicatorAdded), 1);
  // The set is changed directly and not through the model, so the effect shows only after the next
  // calculation.
  model->hiddenIndicators.insert("MAC");
  calculate();
  EXPECT_TRUE(periodsOf("MAC").empty());
  model->hiddenIndicators.clear();
  calculate();
  EXPECT_EQ(periodsOf("MAC"), std::vector<int32_t>{0});

  // A style equal to the default LineStyle is no override: A is stored, B is dropped, and the
  // entry holds one line.
  model->setIndicatorStyleOverrides("MAC", {{"A", LineStyle{0x0000FF, 2, -1}}, {"B", LineStyle{}}});
  ASSERT_EQ(model->indicatorStyleOverrides["MAC"].size(), 1u);
  model->indicatorParams["MAC"]["N"] = 3;
  // Removal takes the name, the results and the parameter overrides, but leaves the line styles,
  // so an indicator added again under that name finds them.
  model->removeIndicator("MAC");
  EXPECT_TRUE(model->primaryIndicatorNames.empty());
  EXPECT_TRUE(model->primaryResults.empty());
  EXPECT_EQ(model->indicatorParams.count("MAC"), 0u);
  EXPECT_EQ(model->indicatorStyleOverrides["MAC"]["A"], (LineStyle{0x0000FF, 2, -1}));
  // Setting the last remaining override back to the default erases the entry itself and not just
  // its line.
  model->setIndicatorStyleOverrides("MAC", {{"A", LineStyle{}}});
  EXPECT_EQ(model->indicatorStyleOverrides.count("MAC"), 0u);
}

TEST_F(IndicatorListsTest, ResultsSortByListPlaceThenByTheStoredPeriodOrder) {
  add("MAC");
  add("MB");
  model->indicatorPeriods["MAC"] = {0, 10, 11};
  // The stored order may be out of date. Period 2 is not among the stored periods and is skipped;
  // 10 and 0 are missing from the order and are appended, giving 11, 10, 0.
  model->indicatorPeriodOrder["MAC"] = {11, 2};
  EXPECT_EQ(model->effectivePeriodOrder("MAC"), (std::vector<int32_t>{11, 10, 0}));
  calculate();
  std::vector<std::pair<std::string, int32_t>> order;
  for (const auto& r : model->primaryResults) order.emplace_back(r->name, r->period);
  // Within one indicator the results run opposite to the period order: the period listed first
  // comes last. Between indicators the order of the main list holds, so MB follows each MAC
  // result.
  const std::vector<std::pair<std::string, int32_t>> expected = {{"MAC", 0}, {"MAC", 10}, {"MAC", 11}, {"MB", 0}};
  EXPECT_EQ(order, expected);

  // The move swaps two places and doesn't shift those between. From 11, 10, 0 the entry 0 at place
  // 2 trades with place 0, which gives 0, 10, 11 and not 0, 11, 10.
  model->moveIndicatorPeriod("MAC", 0, -2);
  EXPECT_EQ(model->indicatorPeriodOrder["MAC"], (std::vector<int32_t>{0, 10, 11}));
  order.clear();
  for (const auto& r : model->primaryResults) order.emplace_back(r->name, r->period);
  const std::vector<std::pair<std::string, int32_t>> moved = {{"MAC", 11}, {"MAC", 10}, {"MAC", 0}, {"MB", 0}};
  EXPECT_EQ(order, moved);
  // The target lies before the first place, so the call leaves the order as it is.
  model->moveIndicatorPeriod("MAC", 0, -1);  // already first
  EXPECT_EQ(model->indicatorPeriodOrder["MAC"], (std::vector<int32_t>{0, 10, 11}));
}

TEST_F(IndicatorListsTest, IncrementalRunAfterNewBarsEqualsAFullOne) {
  add("MAC");
  add("MB");
  calculate();
  // Two ticks into the last bar, then two new bars, each followed by an incremental run.
  const double prices[] = {3050, 3060, 3070, 3080};
  // The last bar starts at 9:44, so the first two times fall into it and the other two open bars
  // 9:45 and 9:46, which takes the chart from 45 bars to 47.
  const int32_t times[] = {cst(9, 44) + 30, cst(9, 44) + 40, cst(9, 45) + 30, cst(9, 46) + 30};
  for (int k = 0; k < 4; ++k) {
    model->baseSeries->mergeBar(times[k], prices[k], prices[k], prices[k], prices[k], 1);
    calculate(true);
  }
  std::vector<std::vector<double>> incremental;
  for (const auto& r : model->primaryResults) {
    const auto& s = *r->outputs[0]->mainSeries;
    // The values are copied out, because the full run that follows may write into the same series.
    incremental.emplace_back(s.values, s.values + s.count());
  }
  calculate(false);
  ASSERT_EQ(incremental.size(), model->primaryResults.size());
  for (std::size_t k = 0; k < incremental.size(); ++k) {
    const auto& s = *model->primaryResults[k]->outputs[0]->mainSeries;
    ASSERT_EQ(static_cast<int32_t>(incremental[k].size()), s.count());
    EXPECT_EQ(s.count(), model->displaySeries->count());
    for (int32_t i = 0; i < s.count(); ++i) EXPECT_DOUBLE_EQ(incremental[k][static_cast<std::size_t>(i)], s.values[i]) << k << " " << i;
  }
}

// Compares two routes to the same state: ticks with an incremental run after each, and one
// calculation from nothing. A difference would mean that an incremental run kept something stale,
// such as an old line, style or drawing.
TEST_F(IndicatorListsTest, ResultsAfterNewBarsAndTicksEqualAFullRecalculation) {
  formulaLibrary()["STY"] = {"A:C,COLOR0000FF,LINETHICK2;\nDRAWTEXT(C>O,H,'UP'),COLORRED;", "", 1};
  formulaLibrary()["SUBA"] = {"S:H-L;", "", 0};
  formulaLibrary()["SUB2"] = {"D:C-O;\nM:MA(C,3),COLORSTICK;", "", 0};
  struct Case {
    const char* label;
    std::vector<const char*> indicators;
    std::map<std::string, std::set<int32_t>> periods;
    const char* edited;     // the indicator whose formula is edited halfway, or null
    const char* editedText;
  } cases[] = {
      {"plain lines", {"MAC", "MB", "MC", "SUBA"}, {}, nullptr, nullptr},
      {"style words and a drawing", {"STY", "MAC", "SUB2"}, {}, nullptr, nullptr},
      {"a coarser period beside the chart's", {"MAC", "MB", "SUBA"}, {{"MAC", {0, 10}}, {"SUBA", {0, 8}}}, nullptr, nullptr},
      {"outputs renamed and more of them", {"MAC", "MB", "SUBA"}, {}, "MB", "B2:C+2;\nB3:C-1,COLORRED;"},
      {"fewer outputs, the drawing gone", {"STY", "MB", "SUBA"}, {}, "STY", "A:C*2;"},
      {"a secondary formula's outputs change", {"MAC", "SUB2"}, {}, "SUB2", "W:(C-O)*2,COLORSTICK;"},
  };
  // Ticks into the last bar and new bars, an incremental run after each.
  const double prices[] = {3050, 3060, 3070, 3080, 3040, 3090, 3020, 3100};
  // By minute the ticks fall on 44, 44, 45, 46, 46, 47, 47, 48. The edit before the fifth tick
  // therefore comes in the middle of bar 46, with new bars still to follow.
  const int32_t times[] = {cst(9, 44) + 30, cst(9, 44) + 40, cst(9, 45) + 30, cst(9, 46) + 30,
                           cst(9, 46) + 45, cst(9, 47) + 30, cst(9, 47) + 50, cst(9, 48) + 10};
  // The formula library is shared beyond this test, so it is put back before each case and once
  // more at the end.
  const auto originals = formulaLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    formulaLibrary() = originals;
    model = modelShowing(*rb, 6);
    for (const char* name : c.indicators) add(name);
    for (const auto& [name, set] : c.periods) model->indicatorPeriods[name] = set;
    calculate();
    for (int k = 0; k < 8; ++k) {
      if (k == 4 && c.edited != nullptr) {
        formulaLibrary()[c.edited].text = c.editedText;
        // The reload expects the mutex to be held. The guard ends with this block, before
        // calculate() takes the mutex itself.
        std::lock_guard lock(model->seriesMutex);
        ASSERT_GT(model->reloadIndicatorFormula(c.edited), 0);
      }
      model->baseSeries->mergeBar(times[k], prices[k], prices[k], prices[k], prices[k], 1);
      calculate(true);
    }
    // The descriptions are plain strings, so they stay valid when the results they were taken from
    // are cleared.
    const std::vector<std::string> primary = describeResults(model->primaryResults);
    const std::vector<std::string> secondary = describeResults(model->secondaryResults);
    // Two empty lists would compare equal, so both must hold something before the comparison
    // proves anything.
    ASSERT_FALSE(primary.empty());
    ASSERT_FALSE(secondary.empty());
    // A full recalculation from nothing: new results, new formula instances, new lines.
    {
      std::lock_guard lock(model->seriesMutex);
      // Without results there is no compiled formula to reuse, so the next run must build each one
      // anew.
      model->primaryResults.clear();
      model->secondaryResults.clear();
    }
    calculate();
    EXPECT_EQ(describeResults(model->primaryResults), primary);
    EXPECT_EQ(describeResults(model->secondaryResults), secondary);
    for (const auto* list : {&model->primaryResults, &model->secondaryResults})
      for (const auto& r : *list) EXPECT_FALSE(r->outputs.empty()) << r->name;
    if (c.edited != nullptr) {
      // The edit shows: the lines are those of the new text.
      bool found = false;
      for (const auto* list : {&model->primaryResults, &model->secondaryResults})
        for (const auto& r : *list)
          if (r->name == c.edited) {
            found = true;
            EXPECT_EQ(r->formula->content(), c.editedText);
          }
      EXPECT_TRUE(found);
    }
  }
  formulaLibrary() = originals;
}

TEST_F(IndicatorListsTest, DrawnLinesCarryTheirStyleWordsAndDrawingRecords) {
  // One formula gives three lines of different sorts: a named curve with two style words, a text
  // drawing with one, and a curve without a name.
  formulaLibrary()["STY"] = {"A:C,COLOR0000FF,LINETHICK2;\nDRAWTEXT(C>O,H,'UP'),COLORRED;\nIF(C>O,C,DRAWNULL),COLORRED;",
                             "", 1};
  add("STY");
  calculate();
  ASSERT_EQ(model->primaryFormulas.size(), 1u);
  const auto& lines = model->primaryFormulas[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  // The unnamed line: no name of its own (the legend leaves it out, its style goes by its place), and
  // its values named as the formula files it, not after the function that made them.
  EXPECT_EQ(lines[2].kind, 1);
  EXPECT_EQ(lines[2].name, "");
  EXPECT_STREQ(lines[2].series->name, "ID_2");
  EXPECT_EQ(lines[0].kind, 1);
  EXPECT_EQ(lines[0].name, "A");
  ASSERT_EQ(lines[0].output.attributes.size(), 2u);
  // A style word is split from its value: the attribute of COLOR0000FF has the text COLOR, and
  // that of LINETHICK2 has LINETHICK.
  EXPECT_EQ(lines[0].output.attributes[0].text, "COLOR");
  EXPECT_EQ(lines[0].output.attributes[1].text, "LINETHICK");
  EXPECT_EQ(lines[1].kind, 3);
  EXPECT_EQ(lines[1].output.functionName, "DRAWTEXT");
  EXPECT_EQ(lines[1].output.text, "UP");
  // The price of a drawing is the evaluated H argument, with one value for each chart bar and not
  // only for bars where the condition holds.
  ASSERT_TRUE(lines[1].output.price);
  EXPECT_EQ(lines[1].output.price->count(), model->displaySeries->count());
  EXPECT_EQ(lines[1].output.attributes.size(), 1u);
  // The chart's copies: a recalculation does not leave the view reading the formula's own series.
  EXPECT_NE(lines[0].series.get(), model->primaryResults[0]->formula->parser()->find("A")->valueSeries.get());
}

// The copy a result runs is kept while its formula is unchanged and rebuilt after any change of it,
// whichever way the change was made.
TEST_F(IndicatorListsTest, TheCompiledCopyFollowsEveryEditOfItsFormula) {
  add("MB");
  calculate();
  // This is the formula in the model's list, which the cases edit; the results run a compiled copy
  // of it, whose address shows whether it was rebuilt.
  ZRFormula& listed = *model->primaryFormulaInstances[0];
  // The cases build on each other, so a value holds until a later edit changes it. With a last
  // close of 3044, C+1 gives 3045, C+2 gives 3046 and C*2 gives 6088.
  const struct {
    const char* label;
    std::function<void()> edit;
    bool rebuilt;
    double last;  // the line's value at the last bar after the run
  } cases[] = {
      {"nothing", [] {}, false, 3045},
      {"the same text set", [&] { listed.setContent("B:C+1;"); }, false, 3045},
      {"the same text reloaded", [&] { model->reloadIndicatorFormula("MB"); }, false, 3045},
      {"a text of the same length reloaded",
       [&] {
         formulaLibrary()["MB"].text = "B:C+2;";
         model->reloadIndicatorFormula("MB");
       },
       true, 3046},
      {"a new text set in place", [&] { listed.setContent("B:C*2;"); }, true, 6088},
      {"the kind set again", [&] { listed.setType(1); }, true, 6088},
      {"the kind written directly", [&] { listed.indicator_type = 0; }, true, 6088},
      {"nothing after all that", [] {}, false, 6088},
  };
  for (const auto& c : cases) {
    const ZRFormula* before = model->primaryResults[0]->formula.get();
    {
      std::lock_guard lock(model->seriesMutex);
      c.edit();
    }
    calculate(true);
    ASSERT_EQ(model->primaryResults.size(), 1u) << c.label;
    EXPECT_EQ(model->primaryResults[0]->formula.get() != before, c.rebuilt) << c.label;
    EXPECT_DOUBLE_EQ(model->primaryResults[0]->outputs[0]->mainSeries->values[44], c.last) << c.label;
  }
}

TEST_F(IndicatorListsTest, AnEditedFormulaIsReloadedByNameAndRecompiled) {
  add("MAC");
  add("SUB");
  calculate();
  formulaLibrary()["MAC"].text = "A:C*10;";
  std::lock_guard lock(model->seriesMutex);  // as the pane holds it on the formula-edited message
  EXPECT_EQ(model->reloadIndicatorFormula("MAC"), 1);
  // No calculate() comes before this check: the reload recalculates by itself, and the last close
  // of 3044 gives 30440.
  EXPECT_DOUBLE_EQ(model->primaryResults[0]->outputs[0]->mainSeries->values[44], 30440);
  // The return value counts the reloaded formulas, so a name that the model does not list gives 0.
  EXPECT_EQ(model->reloadIndicatorFormula("nothing"), 0);
  formulaLibrary().erase("SUB");
  EXPECT_EQ(model->reloadIndicatorFormula("SUB"), 0);  // the library no longer has it
}

}  // namespace
}  // namespace chart_model_test

/*
 * Builds what a chart-model test needs without a back end: formulas by name from a map in memory,
 * bars made from a list of closes, contracts entered in the tables, and results as text. The usual
 * path is future, writeBars, then modelShowing, which reads those bars back through the disk cache
 * rooted in the test's scratch directory. The formula map, the disk cache and the spread cache are
 * shared by the whole process, so SetUp and TearDown empty or redirect them around each test.
 */
#include "chart_model_fixture.h"

#include <cmath>

#include "chart/engine/series/zr_xy_data_series.h"
#include "formula/formula_node.h"

#include "app/md_http_client.h"
#include "chart/model/spread_series_cache.h"

namespace chart_model_test {

std::map<std::string, LibraryFormula>& formulaLibrary() {
  static std::map<std::string, LibraryFormula> library;
  return library;
}

// Each call builds a new formula from the stored text and parameters, so what one model does to it
// does not reach the library. An unknown name gives null.
std::unique_ptr<ZRFormula> makeFormula(const char* name) {
  const auto found = formulaLibrary().find(name);
  if (found == formulaLibrary().end()) return nullptr;
  auto formula = std::make_unique<ZRFormula>(name, found->second.text.c_str(), found->second.parameters.c_str());
  formula->setType(1);
  formula->is_primary = found->second.primary;
  return formula;
}

std::unique_ptr<ZRFormula> libraryFormula(const char*, const char* name) { return makeFormula(name); }

// Bar i opens and closes at closes[i], with high and low one above and below and volume 10 + i:
// {100, 102} gives volumes 10 and 11. A first of 0 stands for 09:01 on the fixture's day. A NaN
// close makes all four prices NaN.
std::unique_ptr<ZROHLCDataSerial> minuteBars(const std::vector<double>& closes, int32_t period, int32_t first,
                                             int32_t step) {
  const int32_t start = first != 0 ? first : cst(9, 1);
  auto series = std::make_unique<ZROHLCDataSerial>("bars", period, static_cast<int32_t>(closes.size()));
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const double c = closes[i];
    series->setBar(static_cast<int32_t>(i), start + static_cast<int32_t>(i) * step, c, c + 1, c - 1, c,
                   10 + static_cast<int32_t>(i));
  }
  series->updateRange();
  return series;
}

std::string describeLine(const ZRFormulaOutput& line) {
  std::string out = line.name + "|" + line.text + "|" + line.text2 + "|" + line.text3 + "|" +
                    std::to_string(line.drawCode) + "|" + std::to_string(line.number1) + "|" +
                    std::to_string(line.number2) + "|" + std::to_string(line.styleValues[0]) + "," +
                    std::to_string(line.styleValues[1]) + "|styles";
  for (const ZRFormulaNode* word = line.styles.get(); word != nullptr; word = word->style.get()) out += " " + word->text;
  // A null series adds nothing, not even its label, and the four arguments share one label, so the
  // text does not tell which argument was null.
  const auto series = [&](const char* label, const std::shared_ptr<tillerbay::ZRXYDataSeries>& s) {
    if (!s) return;
    out += std::string("|") + label + ":" + std::to_string(s->count());
    for (int32_t i = 0; i < s->count(); ++i) {
      out += " " + std::to_string(s->times[i]) + "=";
      out += std::isnan(s->values[i]) ? std::string("nan") : std::to_string(s->values[i]);
    }
  };
  series("main", line.mainSeries);
  for (int k = 0; k < 4; ++k) series("arg", line.arguments[k]);
  return out;
}

std::vector<std::string> describeResults(const chart::model::IndicatorResults& results) {
  std::vector<std::string> out;
  for (const auto& r : results) {
    out.push_back(r->name + "@" + std::to_string(r->period) + " lines " + std::to_string(r->outputs.size()));
    for (const auto& line : r->outputs) out.push_back(describeLine(*line));
  }
  return out;
}

void ChartModelTest::SetUp() {
  tillerbay::KlineDiskCache::instance().setRoot(dir.str());
  formulaLibrary().clear();
  chart::model::SpreadSeriesCache::instance().clear();
}

void ChartModelTest::TearDown() {
  formulaLibrary().clear();
  chart::model::SpreadSeriesCache::instance().clear();
  // The cache outlives the test, and tests install lambdas that capture their own locals by
  // reference; dropping both keeps the next test from calling them.
  chart::model::SpreadSeriesCache::instance().setTickFetcher(nullptr);
  chart::model::SpreadSeriesCache::instance().setClock(nullptr);
  tillerbay::testing::ContractTablesTest::TearDown();
}

std::unique_ptr<ZRContract> ChartModelTest::future(const char* code, double multiplier, double tick) {
  add(1, code, 2, multiplier, tick);
  auto contract = std::make_unique<ZRContract>(code, 2);
  contract->exchange_type = 1;
  contract->minTick = tick;
  contract->multiplier = multiplier;
  return contract;
}

void ChartModelTest::writeBars(const ZRContract& contract, int32_t period, const ZROHLCDataSerial& series) {
  const KlineContractRef ref{contract.contract, static_cast<int>(contract.contractType),
                             static_cast<int>(contract.exchange_type)};
  ASSERT_EQ(tillerbay::KlineDiskCache::instance().writeSeriesOf(ref, period, series), 0);
}

std::unique_ptr<ZRContractStatistics> ChartModelTest::modelShowing(const ZRContract& contract, int32_t period) {
  auto model = std::make_unique<ZRContractStatistics>(&pane);
  model->setFormulaLoader(&libraryFormula);
  model->periodType = period;
  model->setShownContract(&contract);
  // Reloading and calculating work on the series under this mutex. It is released on return, so a
  // test that reloads or recalculates later takes it again.
  std::lock_guard lock(model->seriesMutex);
  model->reloadSeries();
  model->calculateAll(false);
  return model;
}

}  // namespace chart_model_test

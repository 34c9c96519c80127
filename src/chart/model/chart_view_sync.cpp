// What the chart view reads of the model: the drawn formula lines, and the visible window that
// scrolling moves and the value ranges follow.

#include <algorithm>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/zr_contract_statistics.h"
#include "formula/formula_node.h"

namespace chart::model {

namespace {

// The style words of an output line ("COLOR" 255, "LINETHICK" 2, "STICK" ...) as the renderers read them.
std::vector<chart::engine::FormulaAttribute> styleAttributes(const ZRFormulaNode* word) {
  std::vector<chart::engine::FormulaAttribute> attributes;
  for (; word != nullptr; word = word->style.get()) {
    chart::engine::FormulaAttribute attribute;
    attribute.kind = chart::engine::FormulaAttribute::Style;
    attribute.text = word->text;
    if (word->children[0]) attribute.argument = word->children[0]->text;
    attributes.push_back(std::move(attribute));
  }
  return attributes;
}

chart::engine::ChartFormula drawnFormula(const IndicatorResult& result) {
  chart::engine::ChartFormula formula;
  formula.name = result.name;
  formula.periodCode = result.period;
  for (const auto& output : result.outputs) {
    if (!output->mainSeries) continue;
    chart::engine::ChartFormulaLine line;
    line.kind = output->drawCode != 0 ? 3 : 1;
    // A line goes by the name its statement gave it: an unnamed output (filed as ID_n) has none, so the
    // legend leaves it out and its style is kept by its place in the formula.
    line.name = line.kind == 1 ? output->text : output->name;
    line.series = output->mainSeries;
    line.output.attributes = styleAttributes(output->styles.get());
    if (line.kind == 3) {
      line.output.functionName = output->text;
      line.output.cond = output->arguments[0];
      line.output.cond2 = output->arguments[1];
      line.output.price = output->arguments[2];
      line.output.price2 = output->arguments[3];
      line.output.number1 = output->number1;
      line.output.number2 = output->number2;
      line.output.text = output->text2;
    }
    formula.lines.push_back(std::move(line));
  }
  return formula;
}

}  // namespace

void ZRContractStatistics::publishFormulas() {
  primaryFormulas.clear();
  secondaryFormulas.clear();
  for (const auto& r : primaryResults) primaryFormulas.push_back(drawnFormula(*r));
  for (const auto& r : secondaryResults) secondaryFormulas.push_back(drawnFormula(*r));
  indicatorNames = primaryIndicatorNames;
  indicatorNames.insert(indicatorNames.end(), secondaryIndicatorNames.begin(), secondaryIndicatorNames.end());
  hiddenFormulas = hiddenIndicators;
  formulasWithoutValues = legendValuesOff;
  formulaPeriods.clear();
  for (const std::string& name : primaryIndicatorNames) formulaPeriods[name] = effectivePeriodOrder(name);
  styleOverrides.clear();
  for (const auto& [indicator, lines] : indicatorStyleOverrides)
    for (const auto& [line, style] : lines)
      styleOverrides[indicator][line] = chart::engine::LineStyleOverride{style.colour, style.width, style.lineType};
  weights.assign(1, 100.0);
  for (std::size_t i = 0; i < secondaryFormulas.size(); ++i)
    weights.push_back(i < secondIndicatorWeights.size() ? secondIndicatorWeights[i] : 100.0);
}

void ZRContractStatistics::recomputeVisibleRange() {
  if (!displaySeries) return;
  const int32_t count = displaySeries->count();
  const int32_t first = std::clamp(count - 1 - dataSerialBegin, 0, std::max(count - 1, 0));
  const int32_t last = std::clamp(count - 1 - dataSerialEnd, first, std::max(count - 1, 0));
  if (count == 0) return;
  displaySeries->updateRange(first, last);
  if (underlyingSeries && underlyingSeries->count() > 0) {
    const int32_t m = underlyingSeries->count();
    underlyingSeries->updateRange(std::min(first, m - 1), std::min(last, m - 1));
  }
  if (showImpliedVol && impliedVolSeries) {
    // New bars get their volatility here; the series is refilled in place for the plot that shows it.
    if (baseSeries && impliedVolSeries->count() < baseSeries->count()) buildImpliedVolSeries();
    const int32_t n = impliedVolSeries->count();
    const int32_t lo = std::clamp(first, 0, std::max(n - 1, 0));
    const int32_t hi = std::min(n - 1, last);
    if (n > 0 && hi >= lo) impliedVolSeries->updateRange(lo, hi);
  }
  for (const IndicatorResults* list : {&primaryResults, &secondaryResults})
    for (const auto& r : *list)
      for (const auto& line : r->outputs) {
        if (!line->mainSeries || line->mainSeries->count() == 0) continue;
        const int32_t n = line->mainSeries->count();
        line->mainSeries->updateRange(std::min(first, n - 1), std::min(last, n - 1));
      }
}

void ZRContractStatistics::scrollBars(int32_t n) {
  std::lock_guard lock(seriesMutex);
  if (!baseSeries) return;
  const int32_t count = baseSeries->count();
  if (n < 0 && dataSerialEnd + n < 0) n = -dataSerialEnd;
  // The window stops at the oldest bar.
  if (n >= 0 && dataSerialBegin + n > count - 1) n = std::max(count - 1 - dataSerialBegin, 0);
  if (n == 0) return;
  dataSerialBegin += n;
  dataSerialEnd += n;
}

}  // namespace chart::model

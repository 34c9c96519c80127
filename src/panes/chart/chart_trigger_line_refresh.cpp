/*
 * Rebuilds the drawn trigger lines from the bound strategy's current ones, carrying each line's
 * view state over from the previous list.
 */
#include "panes/chart/chart_trigger_line_refresh.h"

#include <memory>
#include <utility>
#include <vector>

#include "chart/model/zr_contract_statistics.h"
#include "core/strategy_trigger_line.h"
#include "panes/chart/contract_chart_pane.h"

namespace panes::chart {

void refreshShownTriggerLines(CDockingContractChartWnd& pane) {
  ::chart::model::ZRContractStatistics* model = pane.chartModel();
  if (model == nullptr) return;
  std::vector<::chart::engine::ChartTriggerLine> shown;
  for (const std::shared_ptr<StrategyTriggerLine>& line : model->triggerLinesForStrategy(model->strategyId)) {
    if (!line) continue;
    ::chart::engine::ChartTriggerLine entry;
    // Without a shared pointer a line matches by nonzero id; id 0 never matches, so two unnumbered
    // lines cannot swap state.
    for (const ::chart::engine::ChartTriggerLine& before : model->triggerLines)
      if (before.line && (before.line.get() == line.get() || (line->id != 0 && before.line->id == line->id))) entry = before;
    entry.line = line;  // a copy of the registry's line, or the chart's own
    shown.push_back(std::move(entry));
  }
  // Replaced last, because the loop above still reads the old list.
  model->triggerLines = std::move(shown);
}

}  // namespace panes::chart

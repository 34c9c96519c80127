// The chart's side of the intraday chart: the depth column draws the shared tick queue of the shown
// contract's core, with the model's exponential and adaptive averages over its ticks.

#include "chart/engine/plot/dom_tick_queue.h"
#include "chart/model/zr_contract_statistics.h"

namespace chart::model {

void ZRContractStatistics::updateTickAverages() const {
  if (!domQueue) return;
  tickAverages_.update(*domQueue, emaN, kamaN, kamaPower, tickEma, tickKama);
  // What the column draws of the averages is a cache of them, brought up to date on drawing: the
  // model itself is never a const object.
  auto& shown = const_cast<ZRContractStatistics&>(*this);
  shown.chart::engine::PlotChartModel::emaPeriod = emaN;
  shown.chart::engine::PlotChartModel::kamaPeriod = kamaN;
  shown.latestEma = tickAverages_.lastEma();
  shown.latestKama = tickAverages_.lastKama();
}

}  // namespace chart::model

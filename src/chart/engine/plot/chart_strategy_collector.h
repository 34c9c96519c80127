#pragma once
// The strategies a price chart draws: those of the chart's account on the chart's contract that are
// neither stopped (3) nor closed (4), each with its id and number, in the strategy map's id order.

#include <cstdint>
#include <vector>

namespace chart::engine {

class PlotChartModel;

struct ChartStrategyRef {
  int64_t id = 0;
  int32_t number = 0;
};

std::vector<ChartStrategyRef> collectChartStrategies(const PlotChartModel& model);

}  // namespace chart::engine

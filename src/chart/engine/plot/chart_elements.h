#pragma once
// The thirty elements every XY plot creates, in creation order (two render-series passes among them).

#include <memory>
#include <vector>

#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

std::vector<std::unique_ptr<IChartElement>> createPlotElements(ZRXYPlot* plot);

}  // namespace chart::engine

#pragma once
// The price plot's elements that answer the mouse besides the drawings: the spread-tier lines (kind
// 5), the bound strategy's trigger lines (kind 2), the auto-trade panel (kind 4) and the bound
// strategy's overlay (kind 1). Each draws through its painter; the hit tests read what the painters
// recorded in the chart model at the last frame. UI thread.

#include <memory>

#include "chart/engine/plot/chart_element.h"

namespace chart::engine {

using ElementPainter = void (*)(ZRXYPlot&, ChartElementDrawContext&);

std::unique_ptr<IChartElement> makeSpreadTierLineElement(ZRXYPlot* plot, ElementPainter draw);
std::unique_ptr<IChartElement> makeTriggerLineElement(ZRXYPlot* plot, ElementPainter draw);
std::unique_ptr<IChartElement> makeContractAutotradeElement(ZRXYPlot* plot, ElementPainter draw);
std::unique_ptr<IChartElement> makeContractStrategyElement(ZRXYPlot* plot, ElementPainter draw);

// A point near the segment: non-zero length, the foot strictly inside it, within d pixels.
bool pointNearSegment(platform::gfx::PointF p, platform::gfx::PointF a, platform::gfx::PointF b, float d);

}  // namespace chart::engine

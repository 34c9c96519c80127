#pragma once
// The chart-engine plots of the closed-strategy panes: the cumulative profit curve as a series and a
// line plot, a candlestick plot over a window of bars, and drawing one into an area. UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "panes/settings/autotrade/strategy_history_figures.h"
#include "platform/gfx/d2d_types.h"

namespace chart::engine {
class ZRCombinedDomainXYPlot;
class ZRRender;
}  // namespace chart::engine
namespace tillerbay {
class D3DWindowContext;
class ZRBaseDataSerial;
class ZRXYDataSeries;
}  // namespace tillerbay

namespace panes::settings {

std::unique_ptr<tillerbay::ZRXYDataSeries> profitCurveSeries(const std::vector<CurvePoint>& points, int32_t period);
// A combined plot of one sub-plot (weight 100) drawing `series` through `renderer` over bars
// first .. last, its value axis ranged over them and labelled in white.
std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> singleSeriesPlot(const char* name,
                                                                       const tillerbay::ZRBaseDataSerial* series,
                                                                       double tickSize, int32_t first, int32_t last,
                                                                       std::unique_ptr<::chart::engine::ZRRender> renderer);
// "收益曲线": the whole curve as a red line of width 2, price step 0.01.
std::unique_ptr<::chart::engine::ZRCombinedDomainXYPlot> profitCurvePlot(const tillerbay::ZRXYDataSeries* series);
// Lays the plot out in `area` and draws both of the engine's passes.
void drawPlotIn(tillerbay::D3DWindowContext* ctx, ::chart::engine::ZRCombinedDomainXYPlot& plot,
                const platform::gfx::RectF& area);

}  // namespace panes::settings

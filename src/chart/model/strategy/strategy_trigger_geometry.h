#pragma once
// Where the chart drew a strategy's trigger line (the pixel points the trigger-line painter wrote in
// the chart's collected lines), and whether the overlay's hit test may take it. UI thread.

#include "chart/engine/plot/plot_chart_model.h"
#include "core/strategy_trigger_line.h"

namespace chart::engine {
class ZRDateAxis;
}

namespace chart::model {

// The chart's drawn record of the line (matched by id, or by the record itself for a line without
// one); null when the chart has not drawn it.
const chart::engine::ChartTriggerLine* drawnTriggerLine(const chart::engine::PlotChartModel& model,
                                                        const StrategyTriggerLine& line);
chart::engine::ChartTriggerLine* drawnTriggerLine(chart::engine::PlotChartModel& model, const StrategyTriggerLine& line);

// The end of the drawn segment: where the line leaves the plot, else its second point.
platform::gfx::PointF drawnSegmentEnd(const chart::engine::ChartTriggerLine& drawn);

// Not deleted, drawn at usable points, and active, suspended or finished no more than 15 s ago.
bool triggerLineHittable(const StrategyTriggerLine& line, const chart::engine::ChartTriggerLine& drawn);

// Moves a (time, price) point by whole bars of the axis: the point's bar is the bar at its time, else
// the nearer of its two neighbours; when the shifted bar is on the axis the point takes that bar's
// time and its price grows by the price delta. False (point unchanged) otherwise.
bool movePointByBars(const chart::engine::ZRDateAxis& axis, int32_t bars, double priceDelta, int32_t& time,
                     double& price);

}  // namespace chart::model

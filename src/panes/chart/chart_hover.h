#pragma once
// What lies under the chart pane's pointer and what the hover hands on: the bound strategy's overlay,
// a sub-plot divider, a drawing, the auto-trade panel, a trigger line, a spread-tier level or a right
// blank-space edge, found by the price plot's own elements from what they drew last; and, in crosshair
// mode, the hovered bar's prices given to the multi-leg pane that follows the chart. UI thread.

#include <cstdint>

#include "panes/chart/chart_pointer_state.h"
#include "platform/gfx/d2d_types.h"

namespace chart::engine {
class IChartElement;
class ZRXYPlot;
}  // namespace chart::engine

namespace panes::chart {

class CDockingContractChartWnd;

// The element of the plot with that id (null: none).
::chart::engine::IChartElement* plotElement(const ::chart::engine::ZRXYPlot& plot, const char* id);

struct ChartHover {
  int32_t kind = kHoverNothing;
  int32_t index = -1;
  int32_t triggerLine = -1;
  int32_t tier = -1;  // the spread-tier level under the pointer, for the highlight
};

// The objects under the point, tested in order, a later find overriding an earlier one: the strategy
// overlay, a divider, a drawing, the auto-trade panel (also over a drawing), the trigger line (on its
// own), a spread-tier level (only over nothing else), a right blank-space edge.
ChartHover findChartHover(CDockingContractChartWnd& pane, platform::gfx::PointF at);

// The index of the first drawing whose hit test takes the point, -1 for none; the drawing picks its
// handle there and the others are reset, as a hover over it does.
int32_t overlayShapeUnder(CDockingContractChartWnd& pane, platform::gfx::PointF at);

// In crosshair mode, with a multi-leg pane following the chart's contract: the time of the bar under
// the point, its close and the values of the first three leg series at that time (0 for a missing
// one) go to that pane under its mutex. True when they were given.
bool publishHoverPrice(CDockingContractChartWnd& pane, platform::gfx::PointF at);

}  // namespace panes::chart

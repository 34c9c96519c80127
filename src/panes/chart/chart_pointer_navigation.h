#pragma once
// How the chart pane follows the pointer: hover, drags of what the press found (the strategy overlay,
// the auto-trade panel, a drawing, a sub-plot divider, a right blank-space edge), the value-axis
// stretch, panning, the releases of the left, middle and right buttons, the double click, the pointer
// leaving, and the candles turning into a line (and back) when zooming crosses the configured bar count.
// UI thread only.

#include <cstdint>

#include "platform/ui/types.h"

namespace panes::chart {

class CDockingContractChartWnd;

// The pointer moved to the client point with the mouse-key flags (MK_*).
void onChartPointerMove(CDockingContractChartWnd& pane, platform::ui::POINT at, platform::ui::WPARAM keys);
void onChartPointerLeave(CDockingContractChartWnd& pane);
void onChartDoubleClick(CDockingContractChartWnd& pane, platform::ui::POINT at);
void onChartMiddlePress(CDockingContractChartWnd& pane, platform::ui::POINT at);
void onChartMiddleRelease(CDockingContractChartWnd& pane);
// After a brush stroke had its chance: the release of a drag or a press.
void onChartLeftRelease(CDockingContractChartWnd& pane);
void onChartRightRelease(CDockingContractChartWnd& pane);
// The right press over the contract name (the floating picker, its pick linked to the group) or over
// the bound strategy's overlay (its menu, unless the press turns into a drag); false for any other
// press, which the context menus take.
bool onChartRightPressOnNameOrStrategy(CDockingContractChartWnd& pane, platform::ui::POINT at);

// The wheel gesture's start with an auto-trade shown at a price: the price line's pixel y is kept;
// after each zoom the auto-trade's price is the one under that pixel, held (the painter draws the
// line there) until the gesture ends. Caller holds the model's series lock.
void keepAutoTradePriceAtWheelStart(CDockingContractChartWnd& pane);
void holdAutoTradePriceAfterZoom(CDockingContractChartWnd& pane);

// The right blank spaces in pixels, first the one at the plot's right edge.
struct RightSpaces {
  float first = 0, second = 0;
};
// The spaces after the edge (0 inner, 1 outer) was dragged by dx pixels; neither space goes below 50
// pixels times the UI scale (rounded), and dragging the inner edge keeps the outer one in place.
RightSpaces adjustRightSpaces(RightSpaces spaces, int32_t edge, float dx, float scale);

// Whether the bar count went across the threshold (from below to it or above, or from above to below).
bool barCountCrossed(int32_t before, int32_t after, int32_t threshold);
// Whether the price plot wants a line rather than candles: chart type 1 always, 0 for a period
// shorter than 30 minutes (below 11) showing more than the threshold (500 when negative).
bool mainRendererWantsLine(int32_t chartRenderType, int32_t periodType, int32_t barCount, int32_t threshold);
// After a zoom from `before` to `after` visible bars: the price plot's candles and line change places
// when the count crossed the "k_length_to_convert_to_line" setting and the form wanted differs (a renko
// chart is built again instead). Caller holds the model's series lock.
void followBarCountForm(CDockingContractChartWnd& pane, int32_t before, int32_t after);

}  // namespace panes::chart

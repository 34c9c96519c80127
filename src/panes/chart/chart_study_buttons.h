#pragma once
// The price plot's study buttons: a press turns the study on or off in the chart model (the chart
// state saved), computes it over the model's bars when it is now on, and adds or removes its renderer
// over the price plot. UI thread only.

#include <cstdint>

namespace panes::chart {

class CDockingContractChartWnd;

enum class ChartStudyButton : int32_t {
  Fenxin,        // the fractals
  LineBreak,     // the trend-line breaks
  TrendChannel,  // the sloped channels
};

void toggleChartStudy(CDockingContractChartWnd& pane, ChartStudyButton study);

}  // namespace panes::chart

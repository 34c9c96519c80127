#pragma once
// The chart pane's self-drawn tool-tip window: a child of the pane (control id 1234) that sees the
// pane's messages first and asks for the text under the pointer, gathered from the rectangles the
// last drawing left (the strategy label's buttons, the auto-trade panel, the price plot's controls, the
// toolbar). UI thread.

#include <string>

#include "platform/gfx/d2d_types.h"

namespace panes::chart {

class CDockingContractChartWnd;

// Creates the pane's tool-tip window and gives it the pane's texts.
void attachChartToolTips(CDockingContractChartWnd& pane);

// The tool-tip text at the client point (UTF-8; empty: none).
std::string chartToolTipAt(CDockingContractChartWnd& pane, platform::gfx::PointF at);

}  // namespace panes::chart

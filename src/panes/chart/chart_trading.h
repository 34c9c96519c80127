#pragma once
// Trading from the chart pane: a strategy made for the chart's contract and bound to the chart once
// the back end gave it an id, and the commands on the bound strategy's selected trigger line (delete,
// buy or sell, units). UI thread only.

#include <cstdint>

#include "platform/gfx/d2d_types.h"
#include "platform/ui/types.h"

namespace panes::chart {

class CDockingContractChartWnd;

// The "新建" menu's "策略". A contract without an account stamp is refused with a notice and the
// chart stays as it was. True when a strategy was made and bound.
bool createStrategyFromChart(CDockingContractChartWnd& pane);

// On the pointer's selected line of the bound strategy's trigger lines; false (nothing sent) when the
// strategy or the line is missing. Results are shown as command results.
// The trigger-line settings pane ("触发线设置") opened at the cursor for the selected line.
bool openTriggerLineSettings(CDockingContractChartWnd& pane);
bool deleteSelectedTriggerLine(CDockingContractChartWnd& pane);
bool setSelectedTriggerLineAction(CDockingContractChartWnd& pane, int32_t action);  // 1 buy, 2 sell
bool setSelectedTriggerLineVolume(CDockingContractChartWnd& pane, int32_t units);

// Whether a press at the point lies on the bound strategy's overlay (its hit part recorded for the
// press).
bool strategyOverlayUnder(CDockingContractChartWnd& pane, platform::gfx::PointF at);
// The left press on the bound strategy's overlay: the trade lock (457), follow order on (459, a
// group picked from the account groups, 115) or off (460, asked first), closing the strategy view,
// and the round and run buttons (WM_COMMAND 10799 and 10521 to the pane); a press elsewhere on it
// may start dragging the label.
void pressStrategyOverlay(CDockingContractChartWnd& pane, platform::gfx::PointF at);
// The left release: a press on the label's card that ended where it began cycles the label's mode
// 3 -> 7 -> 1 -> 3 (kept in the strategy's overlay state); true when it did.
bool releaseStrategyLabel(CDockingContractChartWnd& pane, platform::ui::POINT at);
int32_t nextStrategyLabelMode(int32_t mode);
void enableFollowOrder(CDockingContractChartWnd& pane, int64_t groupId);
void disableFollowOrder(CDockingContractChartWnd& pane, int32_t confirmation);

// The trigger-line menu's commands that reach the pane as WM_COMMAND; false for another id.
bool onTriggerLineCommand(CDockingContractChartWnd& pane, int32_t id);

}  // namespace panes::chart

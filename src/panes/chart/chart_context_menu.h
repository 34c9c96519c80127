#pragma once
// The chart pane's right-click menus: the background menu (refresh, delete all drawings, favourite,
// order entry, a spread-making tier), the menu of a trigger line of the bound strategy (a native popup
// whose commands reach the pane as WM_COMMAND) and the menu of a drawing, with the drawing's property
// pane. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/chart/chart_toolbar.h"
#include "platform/ui/types.h"

struct StrategyTriggerLine;
namespace tillerbay {
class ZRContract;
}

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr int32_t kChartRefreshData = 20350, kChartDeleteDrawings = 20240, kChartAddFavourite = 20351,
                         kChartOrderEntry = 10349, kChartAddSpreadTier = 990001;

// The display name of an overlay-shape kind (GBK); "绘图对象" for a kind without one.
const char* overlayShapeKindName(int32_t kind);

// The background menu for the pane's contract (null: none); spreadMaking: the chart holds a spread
// auto-trade record.
std::vector<ChartMenuEntry> chartContextMenu(const tillerbay::ZRContract* contract, bool spreadMaking);
// The menu of a trigger line: ids 10601 .. 10643 as the pane's command dispatcher knows them; a
// sub-menu is an entry of id 0 followed by its items up to an entry of id -2.
struct TriggerLineMenuItem {
  int32_t id = 0;
  std::string text;  // GBK
  bool ticked = false;
  std::vector<TriggerLineMenuItem> submenu;
};
std::vector<TriggerLineMenuItem> triggerLineMenu(const StrategyTriggerLine& line);
// The menu of a drawing: its kind as a disabled header, lock, hide, delete, settings.
std::vector<ChartMenuEntry> overlayShapeMenu(int32_t kind, bool locked, bool hidden);

// The right press at a client point: the drawing under it, the trigger line under the pointer or the
// background.
void onChartRightPress(CDockingContractChartWnd& pane, platform::ui::POINT point);
void showChartContextMenu(CDockingContractChartWnd& pane, platform::ui::POINT press);
void onChartContextMenuCommand(CDockingContractChartWnd& pane, int32_t id, platform::ui::POINT press);
// False when the bound strategy or the hovered line is missing.
bool showTriggerLineMenu(CDockingContractChartWnd& pane);
void showOverlayShapeMenu(CDockingContractChartWnd& pane);
void onOverlayShapeMenuCommand(CDockingContractChartWnd& pane, int32_t index, int32_t id);
void openOverlayShapeProperties(CDockingContractChartWnd& pane, int32_t index);

}  // namespace panes::chart

#pragma once
// The chart pane's left press: which of the chart's buttons and objects it is on, tested in a fixed
// order (the first match decides), and what each button of the top toolbar, the drawing column and the
// price plot does. The rectangles are those the view and its sub-plots wrote at their last drawing.
// UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "panes/chart/chart_menu_entry.h"
#include "platform/gfx/d2d_types.h"
#include "platform/ui/types.h"

namespace chart::engine {
class D2DXYChartView;
}
namespace chart::model {
class ZRContractStatistics;
}

namespace panes::chart {

class CDockingContractChartWnd;
struct ChartPointerState;

// What a press is on, in dispatch order.
enum class ChartPressTarget : int32_t {
  FavouriteTool,      // index: the favourite's position
  ToolColumn,         // index: 0..7 tool groups, 8 magnet, 9 lock, 10 hide, 11 delete all
  Eraser,
  ShapeInProgress,
  ArmedTool,
  ContractName,
  LinkGroup,
  LegendHide,         // name: the indicator; rect: the icon
  LegendSettings,
  LegendMore,
  LegendDelete,
  SubplotTitle,       // index: the sub-plot; name: its indicator
  AutoTradeLine,
  StrategyOverlay,
  UnderlyingLine,
  ImpliedVolatility,
  FenxinStudy,
  LineBreakStudy,
  TrendChannelStudy,
  RenkoOriginBars,
  RenkoSizeUp,
  RenkoSizeDown,
  RenkoStep,
  DomColumnToggle,
  LatestBar,
  Period,
  ChartType,
  Indicators,
  DrawingToolbar,
  Combination,
  New,
  Toolbar,            // the toolbar's own area, off its buttons
  DomHide,
  DomMinVolume,
  KamaLegend,
  EmaLegend,
  ValueAxis,
  DateAxis,
  Elsewhere,          // index: the sub-plot whose close button was pressed (≥ 1), else -1
};

struct ChartPress {
  ChartPressTarget target = ChartPressTarget::Elsewhere;
  int32_t index = -1;
  platform::gfx::RectF rect{};
  std::string name;  // system code page
};

// What the dispatch needs to know beside the rectangles.
struct ChartPressContext {
  bool eraserMode = false, shapeInProgress = false, drawingToolArmed = false;
  int32_t hoverKind = -1;
  bool strategyOverlayDraggable = false;  // the press is on the bound strategy's draggable overlay
};

// The target of a press at a client point. The model gives the names of the further sub-plots'
// indicators (none without it).
ChartPress hitTestChartPress(const ::chart::engine::D2DXYChartView& view, const ::chart::model::ZRContractStatistics* model,
                             const ChartPressContext& context, platform::gfx::PointF point);

// The KAMA and EMA legend menus: lengths, "关闭" (0), for KAMA a separator and the exponents (1000 + 10 ×
// exponent), the current ones ticked.
std::vector<ChartMenuEntry> kamaLegendMenu(int32_t kamaN, double kamaPower);
std::vector<ChartMenuEntry> emaLegendMenu(int32_t emaN);
// A pick of those menus applied to the model's lengths and exponent.
void applyAverageLegendPick(::chart::model::ZRContractStatistics& model, bool kama, int32_t id);
// The minimum-volume menu: 1, 2, 3, 5, 10, 20, 30, 50, 100, 1000, 10000, the current one ticked.
std::vector<ChartMenuEntry> minVolumeMenu(int32_t current);

// The left press of the pane (client point): runs the dispatch and invalidates the pane.
void onChartLeftPress(CDockingContractChartWnd& pane, platform::ui::POINT point);

// The toolbar's and the price plot's actions.
void showChartTypeMenu(CDockingContractChartWnd& pane);
void setChartRenderType(CDockingContractChartWnd& pane, int32_t type);
void showIndicatorPicker(CDockingContractChartWnd& pane);
// Fetches the formula by name (UTF-8) and adds it to the chart; "公式不存在" when it cannot be had.
void addIndicatorByName(CDockingContractChartWnd& pane, const char* nameUtf8);
void showPeriodPicker(CDockingContractChartWnd& pane, const platform::gfx::RectF& button);
void setChartPeriod(CDockingContractChartWnd& pane, int32_t period);
void showMinVolumeMenu(CDockingContractChartWnd& pane, const platform::gfx::RectF& button);
void setMinVolume(CDockingContractChartWnd& pane, int32_t pick);
void showNewMenu(CDockingContractChartWnd& pane, const platform::gfx::RectF& button);
void showLinkMenu(CDockingContractChartWnd& pane);
void openMultiLegPropertyPane(CDockingContractChartWnd& pane);
void toggleDrawingToolbar(CDockingContractChartWnd& pane);
void showDomColumn(CDockingContractChartWnd& pane);
void hideDomColumn(CDockingContractChartWnd& pane);
void changeRenkoSize(CDockingContractChartWnd& pane, int32_t direction);
void setRenkoStep(CDockingContractChartWnd& pane, int32_t step);
void backToLatestBar(CDockingContractChartWnd& pane);
void toggleUnderlyingLine(CDockingContractChartWnd& pane);
void toggleImpliedVolatility(CDockingContractChartWnd& pane);
void removeSubplotIndicator(CDockingContractChartWnd& pane, int32_t subplot);

}  // namespace panes::chart

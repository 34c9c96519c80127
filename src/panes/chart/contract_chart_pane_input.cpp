// The chart pane's input that its tools and trading take: a left or right press goes to the press
// dispatch, a move to the shape being drawn, Esc cancels the drawing, a release ends a brush stroke,
// and the trigger-line menu's commands are carried out. Kept apart from the pane's own unit so the
// tools, which work on the pane, and the pane do not include each other. UI thread.

#include "contract/zr_contract.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_spread_mm.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/chart_trading.h"
#include "panes/chart/chart_underlying_download.h"
#include "panes/chart/contract_chart_pane.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"

namespace panes::chart {

namespace pui = platform::ui;

bool CDockingContractChartWnd::handleChartInput(pui::UINT m, pui::WPARAM w, pui::LPARAM l, pui::LRESULT& result) {
  result = 0;
  const pui::POINT at{pui::GET_X_LPARAM(l), pui::GET_Y_LPARAM(l)};
  switch (m) {
    case pui::WM_LBUTTONDOWN:
      if (at.y < 0) {
        pointer.pressed = false;
        return false;
      }
      onChartLeftPress(*this, at);
      return false;
    case pui::WM_COMMAND:
      if (!runChartCommand(*this, static_cast<int32_t>(pui::LOWORD(w)))) return false;
      result = 1;
      return true;
    case kChartUnderlyingDownloaded:
      onUnderlyingBarsDownloaded(*this, std::unique_ptr<tillerbay::ZRContract>(reinterpret_cast<tillerbay::ZRContract*>(l)));
      return true;
    case pui::WM_LBUTTONDBLCLK:
      if (pointer.hoverKind == kHoverSpreadTier) openSpreadTierEditorAtCursor(*this);
      return false;
    case pui::WM_RBUTTONDOWN:
      if (at.y >= 0) onChartRightPress(*this, at);
      return true;
    case pui::WM_MOUSEMOVE:
      if (pointer.shapeInProgress)
        followShapeInProgress(*this, platform::gfx::PointF{static_cast<float>(at.x), static_cast<float>(at.y)});
      return false;
    case pui::WM_KEYDOWN:
      if (w == pui::VK_ESCAPE) cancelDrawing(*this);
      return false;
    case pui::WM_LBUTTONUP:
      finishBrushStroke(*this);
      submitDraggedSpreadTiers(*this);
      releaseStrategyLabel(*this, at);
      pointer.pressed = false;
      pointer.valueAxisDrag = pointer.dateAxisDrag = false;
      return false;
    default:
      return false;
  }
}

void CDockingContractChartWnd::refreshChartTools() { refreshFavouriteTools(*this); }

void CDockingContractChartWnd::showLinkedAutoTrade(const tillerbay::ZRAutoTradeData& record) {
  setAutoTradeRecord(*this, record);
  markLayerDirty(2);
}

}  // namespace panes::chart

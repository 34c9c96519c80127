// The chart pane's input that its tools, pointer navigation and trading take: a left or right press
// goes to the press dispatch, moves, releases, the double click and the leave to the navigation, Esc
// cancels the drawing, Q turns the reversed view, and the trigger-line menu's commands are carried
// out; the tool-tip window and the candle-to-line switch are set up from here too. Kept apart from the pane's own unit so the
// tools, which work on the pane, and the pane do not include each other. UI thread.

#include "contract/zr_contract.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"
#include "panes/chart/chart_autotrade_panel.h"
#include "panes/chart/chart_commands.h"
#include "panes/chart/chart_context_menu.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_keyboard.h"
#include "panes/chart/chart_message_volumes.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "panes/chart/chart_pushed_messages.h"
#include "panes/chart/chart_spread_mm.h"
#include "panes/chart/chart_tooltip_window.h"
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
      pointer.pressPoint = at;
      onChartLeftPress(*this, at);
      return false;
    case pui::WM_COMMAND:
      if (!runChartCommand(*this, static_cast<int32_t>(pui::LOWORD(w)))) return false;
      result = 1;
      return true;
    case kChartUnderlyingDownloaded:
      onUnderlyingBarsDownloaded(*this, std::unique_ptr<tillerbay::ZRContract>(reinterpret_cast<tillerbay::ZRContract*>(l)));
      return true;
    case kChartAutoTradePushed:
      onAutoTradeRecordPushed(*this, std::unique_ptr<tillerbay::ZRAutoTradeData>(reinterpret_cast<tillerbay::ZRAutoTradeData*>(l)));
      return true;
    case kChartAutoTradeStatusPushed:
      onAutoTradeStatusPushed(*this, static_cast<int64_t>(w));
      return true;
    case kChartAccountLoggedIn:
      onAccountLoggedInForAutoTrades(*this, *std::unique_ptr<std::string>(reinterpret_cast<std::string*>(l)));
      return true;
    case kChartCombinationChanged:
      onCombinationRecordChanged(*this, static_cast<int64_t>(l));
      return true;
    case kChartMessageVolumesAnswered:
      onMessageVolumesAnswered(*this, std::unique_ptr<ChartMessageVolumeAnswer>(reinterpret_cast<ChartMessageVolumeAnswer*>(l)));
      return true;
    case pui::WM_RBUTTONDOWN:
      if (at.y >= 0 && !onChartRightPressOnNameOrStrategy(*this, at)) onChartRightPress(*this, at);
      return true;
    case pui::WM_KEYDOWN:
      if (w == pui::VK_ESCAPE) cancelDrawing(*this);
      if (w == 'Q') return onChartReverseViewKey();
      return false;
    case pui::WM_MOUSEMOVE:
      onChartPointerMove(*this, at, w);
      return false;  // the base tracks the leave and the header
    case pui::WM_MOUSELEAVE:
      onChartPointerLeave(*this);
      return false;
    case pui::WM_LBUTTONDBLCLK:
      if (pointer.hoverKind == kHoverSpreadTier) openSpreadTierEditorAtCursor(*this);
      else onChartDoubleClick(*this, at);
      return true;
    case pui::WM_MBUTTONDOWN:
      onChartMiddlePress(*this, at);
      return true;
    case pui::WM_MBUTTONUP:
      onChartMiddleRelease(*this);
      return true;
    case pui::WM_RBUTTONUP:
      onChartRightRelease(*this);
      return true;
    case pui::WM_LBUTTONUP:
      if (at.y < 0) {
        pointer.pressed = false;
        return false;
      }
      if (pointer.shapeInProgress) {
        finishBrushStroke(*this);  // a shape of fixed points finishes on its presses
      } else {
        submitDraggedSpreadTiers(*this);
        releaseStrategyLabel(*this, at);
        onChartLeftRelease(*this);
      }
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

void CDockingContractChartWnd::attachToolTips() { attachChartToolTips(*this); }

void CDockingContractChartWnd::followBarCount(int32_t before, int32_t after) { followBarCountForm(*this, before, after); }

void CDockingContractChartWnd::keepAutoTradeLineAtWheelStart() { keepAutoTradePriceAtWheelStart(*this); }

void CDockingContractChartWnd::holdAutoTradeLineAfterZoom() { holdAutoTradePriceAfterZoom(*this); }

}  // namespace panes::chart

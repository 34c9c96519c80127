// The chart pane's input that its tools and trading take: a left or right press goes to the press
// dispatch, Esc cancels the drawing, Q turns the reversed view, a release ends a brush stroke or a
// drag, and the trigger-line menu's commands are carried out. Kept apart from the pane's own unit so the
// tools, which work on the pane, and the pane do not include each other. UI thread.

#include "panes/chart/chart_context_menu.h"
#include "panes/chart/chart_drawing_tools.h"
#include "panes/chart/chart_keyboard.h"
#include "panes/chart/chart_pointer_navigation.h"
#include "panes/chart/chart_toolbar.h"
#include "panes/chart/chart_trading.h"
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
      return onTriggerLineCommand(*this, static_cast<int32_t>(pui::LOWORD(w)));
    case pui::WM_RBUTTONDOWN:
      if (at.y >= 0 && !onChartRightPressOnNameOrStrategy(*this, at)) onChartRightPress(*this, at);
      return true;
    case pui::WM_KEYDOWN:
      if (w == pui::VK_ESCAPE) cancelDrawing(*this);
      if (w == 'Q') return onChartReverseViewKey();
      return false;
    case pui::WM_LBUTTONUP:
      if (at.y < 0) {
        pointer.pressed = false;
        return false;
      }
      if (pointer.shapeInProgress) {
        finishBrushStroke(*this);  // a shape of fixed points finishes on its presses
      } else {
        onChartLeftRelease(*this);
      }
      return false;
    default:
      return false;
  }
}

void CDockingContractChartWnd::refreshChartTools() { refreshFavouriteTools(*this); }

}  // namespace panes::chart

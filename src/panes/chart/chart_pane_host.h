#pragma once
// What the chart pane asks of the program around it: the contract selection pane, the panes it opens by
// type (the multi-leg property pane, the formula settings), the direct order pane and the binding of a combination pane to the
// chart. The program's wiring installs them; an operation not installed does nothing. UI thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
class QKDockingPane;
}
struct FutureStrategy;

namespace panes::chart {

class CDockingContractChartWnd;

// The bar under a chart's pointer: its time, its close and the first three legs' values there.
struct ChartHoverPrices {
  int32_t time = 0;
  double close = 0;
  double legs[3] = {0, 0, 0};
};

struct ChartPaneHost {
  std::function<void(platform::ui::HWND frame, int linkGroup, const char* accountId)> showContractSelectPane;
  std::function<ui::docking::QKDockingPane*(int paneType, const char16_t* title, const platform::ui::RECT& screen)>
      openOrActivatePane;
  // Hands the hovered bar to the multi-leg pane that follows the chart, when it shows that contract;
  // true when it was given.
  std::function<bool(const tillerbay::ZRContract& shown, const ChartHoverPrices& prices)> followHoverPrice;
  // The floating contract picker; the pick (owned by the callee) or no call at all.
  std::function<void(ui::docking::QKDockingPane* pane, std::function<void(std::unique_ptr<tillerbay::ZRContract>)> onPick)>
      openContractPicker;
  // The main frame's direct order pane, opened (or re-bound) for the chart's contract; null when it
  // could not be opened.
  std::function<ui::docking::QKDockingPane*(const tillerbay::ZRContract& contract)> openDirectOrderPane;
  // Binds a multi-leg property pane opened by the chart to the chart, its contract and its strategy
  // (may be empty); false when the pane is none.
  std::function<bool(ui::docking::QKDockingPane* pane, CDockingContractChartWnd& chart, const tillerbay::ZRContract* contract,
                     std::shared_ptr<FutureStrategy> strategy)>
      bindCombinationPane;
  // The main frame's reverse-view hot key: flips the reversed view once.
  std::function<void()> toggleReversedView;
};

void installChartPaneHost(ChartPaneHost host);
const ChartPaneHost& chartPaneHost();

// Opens (or activates) a pane by type through the host, w × h pixels at 96 DPI times the UI scale:
// 10 scaled pixels right of and below the cursor, or centred in the main window's client area. Null
// when the host cannot open it.
ui::docking::QKDockingPane* openPaneBesideCursor(int paneType, const char16_t* title, int w, int h);
ui::docking::QKDockingPane* openPaneCentred(int paneType, const char16_t* title, int w, int h);
// The same with the cursor as the top-left corner.
ui::docking::QKDockingPane* openPaneAtCursor(int paneType, const char16_t* title, int w, int h);

// A refusal the user caused, shown as a level-3 notice (GBK text) in the window that shows notices.
void showChartRefusal(const char* gbkText);

}  // namespace panes::chart

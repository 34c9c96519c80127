#pragma once
// What the chart pane asks of the program around it: the contract selection pane, the panes it opens by
// type (the multi-leg property pane, the formula settings) and the binding of a combination pane to the
// chart. The program's wiring installs them; an operation not installed does nothing. UI thread.

#include <cstdint>
#include <functional>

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

// A pane that shows a combination bound to a chart (the multi-leg property pane).
class ChartCombinationTarget {
 public:
  virtual ~ChartCombinationTarget() = default;
  virtual void bindCombination(CDockingContractChartWnd* chart, const tillerbay::ZRContract* contract,
                               const FutureStrategy* strategy) = 0;
};

// A pane that takes a contract from the chart (the direct order-entry pane).
class ChartContractTarget {
 public:
  virtual ~ChartContractTarget() = default;
  virtual void showContract(const tillerbay::ZRContract& contract) = 0;
};

struct ChartPaneHost {
  std::function<void(platform::ui::HWND frame, int linkGroup, const char* accountId)> showContractSelectPane;
  std::function<ui::docking::QKDockingPane*(int paneType, const char16_t* title, const platform::ui::RECT& screen)>
      openOrActivatePane;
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

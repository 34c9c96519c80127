#pragma once
// What the pattern pane and the quadrant pane use of a contract chart pane (pane type 12): the chart
// pane by its window, its bound contract, its pane id and workspace (the pane base's), the first
// sub-plot's data area and date axis, and the pattern anchor mark it draws. The chart pane implements
// ChartPaneLink beside the pane base; these functions find it among the live panes of every
// workspace. UI thread only.

#include <cstdint>
#include <string>

#include "platform/gfx/d2d_types.h"
#include "platform/ui/types.h"

namespace chart::engine {
class ZRDateAxis;
}
namespace ui::docking {
class CDockingWndZRBase;
}

namespace tillerbay {

class ChartPaneLink {
 public:
  virtual ~ChartPaneLink() = default;
  // The first sub-plot's data area (the pane's client coordinates) and its date axis; false without a
  // chart model or plot (the axis may still be null).
  virtual bool firstPlotArea(platform::gfx::RectF& dataArea, const chart::engine::ZRDateAxis*& dateAxis) const = 0;
  // Stores the pattern anchor mark (time 0 = none, the label at most 32 characters), marks the
  // realtime layer dirty and invalidates the chart's view window; nothing without a chart model.
  virtual void storePatternAnchorMark(std::int64_t time, const std::string& label) = 0;
};

// The first live pane of type 12 in any workspace whose window is `window`; null for a null window
// or while the application has no main window.
ui::docking::CDockingWndZRBase* findChartPaneByWindow(platform::ui::HWND window);
// The same for a window that is the chart pane's window or one of its descendants.
ui::docking::CDockingWndZRBase* findChartPaneHolding(platform::ui::HWND window);

struct ChartContract {
  std::string code;  // lower case; empty without a pane or contract
  double tick = 0;
};
ChartContract chartContractOf(const ui::docking::CDockingWndZRBase* chartPane);

// The chart pane's first sub-plot; false when the pane is no chart link or has no plot.
bool chartFirstPlot(const ui::docking::CDockingWndZRBase* chartPane, platform::gfx::RectF& dataArea,
                    const chart::engine::ZRDateAxis*& dateAxis);

// The bar time at a point of the chart pane's client area: the bar nearest to x when the point lies
// strictly inside the first sub-plot's data area and the plot has a date axis; 0 otherwise (also for a
// bar time of 0 or less).
std::int64_t chartBarTimeAt(const ui::docking::CDockingWndZRBase* chartPane, platform::ui::POINT client);

// The mark on the chart pane of that window: time 0 for a null or empty label, the label cut to 32
// characters. Nothing without such a pane.
void setChartAnchorMark(platform::ui::HWND chartWindow, const char* label, std::int64_t time);
void clearChartAnchorMark(platform::ui::HWND chartWindow);

}  // namespace tillerbay

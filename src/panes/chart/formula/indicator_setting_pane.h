#pragma once
// The indicator setting pane (pane type 73): a property grid embedded as a child, with the tabs,
// rows and result callback its caller gives it, and the footer buttons "确定", "应用" and "取消".
// The pane holds no indicator data of its own; it closes itself when the grid ends with anything
// but "应用". Never written into a workspace layout. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/popups/property_grid_item.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupPropertyGridWnd;
}

namespace panes::chart_formula {

constexpr int kIndicatorSettingPaneType = 73;
constexpr int kIndicatorSettingMinWidth = 240;
constexpr int kIndicatorSettingMinHeight = 160;
constexpr platform::ui::UINT kIndicatorSettingGridId = 1;

// The grid's result codes: the footer button pressed.
enum IndicatorSettingResult : int { kSettingCancel = 0, kSettingOk = 1, kSettingApply = 3 };

using IndicatorSettingCallback = std::function<void(int result, ui::controls::CPopupPropertyGridWnd* grid)>;

// The tab shown for a requested index: clamped to the tabs there are (0 without tabs).
int clampSettingTab(int requested, size_t tabCount);

class CDockingIndicatorSettingWnd : public ui::docking::CDockingWndZRBase {
 public:
  CDockingIndicatorSettingWnd();
  ~CDockingIndicatorSettingWnd() override;

  const char* className() const override { return "CDockingIndicatorSettingWnd"; }
  bool saveInLayout() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // Fills the pane: a non-empty title (GBK) becomes its caption; the grid gets the tab names, the
  // clamped tab, the rows (keeping its scroll position when asked) and a result handler that calls
  // `callback` and then closes the pane unless the result is "应用".
  void showSettings(const std::string& title, const std::vector<std::string>& tabNames,
                    const std::vector<ui::controls::PropertyGridItem>& rows, IndicatorSettingCallback callback,
                    int selectedTab, bool keepScroll);

  ui::controls::CPopupPropertyGridWnd* propertyGrid = nullptr;

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
  void onResult(int result, ui::controls::CPopupPropertyGridWnd* grid);

  IndicatorSettingCallback callback_;
};

// Registers pane type 73 (not dockable, restored by layouts like any other floating pane).
void registerIndicatorSettingPaneType();

}  // namespace panes::chart_formula

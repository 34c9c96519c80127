#pragma once
// The overlay property pane (pane type 54): a thin host of one property grid filling its client area,
// in which the user edits the style of one drawing. The chart pane builds the rows from the drawing,
// hands them in with showProperties and applies the edited rows from its change callback; this pane
// knows nothing of drawings. At most one exists; it is never written into a workspace layout. UI
// thread only.

#include <functional>
#include <vector>

#include "ui/controls/popups/property_grid_item.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {
class CPopupPropertyGridWnd;
}

namespace tillerbay {

inline constexpr int kOverlayPropertyPaneType = 54;
inline constexpr platform::ui::UINT kOverlayPropertyGridId = 1;

class CDockingOverlayShapePropertyWnd : public ui::docking::CDockingWndZRBase {
 public:
  using ChangeCallback = std::function<void(ui::controls::CPopupPropertyGridWnd* grid)>;
  using CloseCallback = std::function<void(int resultCode, ui::controls::CPopupPropertyGridWnd* grid)>;

  CDockingOverlayShapePropertyWnd();
  ~CDockingOverlayShapePropertyWnd() override;

  const char* className() const override { return "CDockingOverlayShapePropertyWnd"; }
  bool saveInLayout() override { return false; }
  void paintGdi(platform::gfx::DC& dc, const platform::ui::RECT& client) override;
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

  // A non-empty title (system code page) becomes the caption; the grid gets the rows from the top and
  // the change callback; with a close callback the grid shows its bottom buttons, and a button calls
  // it and then closes the pane. Both callbacks are taken over: the caller's are left empty. Without a
  // window or a grid only the title changes.
  void showProperties(const char* title, const std::vector<ui::controls::PropertyGridItem>& rows,
                      ChangeCallback& onChange, CloseCallback& onClose);

  ui::controls::CPopupPropertyGridWnd* grid = nullptr;

 private:
  platform::ui::LRESULT onCreate(platform::ui::WPARAM w, platform::ui::LPARAM l);
};

// Registers pane type 54 (neither dockable nor excluded from restores).
void registerOverlayPropertyPaneType();

}  // namespace tillerbay

#pragma once
// The combination-type picker ("选择组合策略"): the catalogue's listed types as name chips under their
// group headers, beside a preview of the hovered type (name, three tags, the payoff outline, the
// wrapped description and the legs). A click on a selectable chip closes it and reports the type id,
// only while the owning pane lives. Resizable by its borders; its size and scroll position are kept in
// the owning pane's state ("combinationType" / "normal": "panel_w", "panel_h", "scrollY" in 96-DPI
// pixels). Escape, the application's deactivation and a click outside (seen by a 60 ms poll once all
// buttons were released after opening) close it. UI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/popups/polled_popup.h"
#include "ui/controls/popups/comb_catalogue.h"
#include "ui/docking/popup_state_access.h"

namespace ui::docking {
class CDockingWndZRBase;
}

namespace ui::controls {

class CPopupCombSelectWnd : public PolledPopupBase {
 public:
  using PickCallback = std::function<void(int32_t typeId)>;

  // The picker, or null (no owner pane, no window: the callback is dropped).
  static CPopupCombSelectWnd* show(ui::docking::CDockingWndZRBase* owner, platform::ui::POINT anchor,
                                   int32_t currentType, bool stockOptionMode, PickCallback onPick);

  struct Entry {
    const CombGroup* group = nullptr;  // a header
    const CombType* type = nullptr;    // an item
  };

  PickCallback onPick;
  ui::docking::PopupStateAccess stateAccess;
  int32_t selectedType = 0;
  int32_t hoverIndex = -1;
  int32_t previewType = 0;
  std::vector<Entry> entries;
  int32_t cellWidth = 0, cellHeight = 0;
  std::vector<platform::ui::RECT> entryRects;
  int32_t contentHeight = 0;
  int32_t columns = 3;
  platform::ui::RECT previewRect{0, 0, 0, 0};
  int32_t scrollY = 0;
  platform::ui::RECT scrollTrack{0, 0, 0, 0}, scrollThumb{0, 0, 0, 0};
  bool draggingThumb = false;
  int32_t dragStartY = 0, dragStartScroll = 0;
  bool inSizeMove = false;
  std::map<int32_t, std::vector<std::string>> wrappedDescriptions;
  int32_t wrapWidth = 0;
  bool stockOptionMode = false;

  void layout();
  int32_t maxScroll() const;
  // The entry under a client point, or -1.
  int32_t entryAt(platform::ui::POINT client) const;
  // The border zone under a client point as a sizing edge (1 left .. 8 bottom-right), or 0.
  int borderEdge(platform::ui::POINT client) const;
  // Writes the state (size when `withSize`, scroll always) through the accessor.
  void saveState(bool withSize);

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 protected:
  bool pollPaused() const override;

 private:
  CPopupCombSelectWnd() = default;
  void paint();
  void paintPreview(platform::gfx::DC& dc, int dx, int dy);
  void scrollTo(int32_t y);
  void onLButtonDown(platform::ui::LPARAM l);
  void onMouseMove(platform::ui::LPARAM l);
};

// The width of the picker's default size: the preview, the scroll strip and three chip columns.
int combPickerDefaultWidth(int cellWidth);
// A description cut into lines no wider than `width` (GBK characters never split).
std::vector<std::string> wrapGbkText(const std::string& text, int width);

}  // namespace ui::controls

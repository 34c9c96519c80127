#pragma once
// The account drop-down: the logged-in accounts (optionally led by "全部账户", all accounts, with an
// empty id) under a screen point, the current one marked red, a kind label at the right ("模拟回测"
// for the local simulated account, else the exchange kind's name). A row click reports its id once,
// after the list is gone; a click outside or the application's deactivation closes it silently. At
// most 12 rows show; a 10-pixel scroll strip pages, the wheel moves one row. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/popups/picker_popup.h"

namespace ui::controls {

struct AccountPickItem {
  std::string accountId;
  std::string displayName;
  std::string kindLabel;
};

class CPopupAccountSelectWnd : public PickerPopupBase {
 public:
  using PickCallback = std::function<void(const char* accountId)>;
  // The list, or null when nothing is shown (no main window, no rows, no window); onPick is dropped then.
  static CPopupAccountSelectWnd* show(platform::ui::POINT screen, const char* currentId, PickCallback onPick,
                                      bool includeAll);
  // The rows show would list now.
  static std::vector<AccountPickItem> buildRows(bool includeAll);
  // Where a list of that size goes for a point inside the work area.
  static platform::ui::POINT placeList(platform::ui::POINT pt, int width, int height, const platform::ui::RECT& work);

  PickCallback onPick;
  std::vector<AccountPickItem> items;
  std::string currentId;
  int32_t scroll = 0;
  int32_t visibleRows = 0;
  int32_t rowHeight = 24;
  platform::ui::POINT mousePos{-1, -1};

  bool scrollBarShown() const { return visibleRows < static_cast<int32_t>(items.size()); }
  int32_t maxScroll() const;
  // The scroll thumb's rectangle for a client size (empty without a scroll bar).
  platform::ui::RECT thumbRect(const platform::ui::RECT& client) const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  void scrollTo(int32_t first);
  void onLButtonDown(platform::ui::LPARAM l);
};

}  // namespace ui::controls

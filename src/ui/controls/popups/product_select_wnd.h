#pragma once
// The product picker ("选择交易所"): an account row (with two or more accounts, scrolled by the wheel),
// the selected account's exchange tabs (wrapping to further rows when they do not fit) and a grid of
// product cells, name over code, scrolled by the wheel when it is taller than the popup. A click on a
// product saves {"accountId","exchange","product"} in the owning pane's state under "productSelect" /
// variant, closes the picker and reports (exchange kind, product code, product name, exchange code,
// account id), only while the owning pane still lives. Reopening with no current account, exchange or
// product preselects the saved ones. A click outside or the application's deactivation closes it
// silently. UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/popups/picker_popup.h"
#include "ui/controls/popups/product_select_items.h"
#include "ui/docking/popup_state_access.h"

namespace ui::docking {
class CDockingWndZRBase;
}

namespace ui::controls {

// Tabs laid out from x = left in rows of `height` starting at `top`, a tab that would pass `right`
// starting a new row (a tab wider than the row stands alone in it). The rows used come back in `rows`.
std::vector<platform::ui::RECT> layoutWrappedTabs(const std::vector<int>& widths, int left, int right, int top,
                                                  int height, int* rows);

class CPopupProductSelectWnd : public PickerPopupBase {
 public:
  using PickCallback = std::function<void(int32_t exchangeKind, const char* productCode, const char* productName,
                                          const char* exchangeCode, const char* accountId)>;
  // Opens the picker below a pane's button; the picker, or null (no owner pane, no window: the callback
  // is dropped).
  static CPopupProductSelectWnd* show(ui::docking::CDockingWndZRBase* owner, const std::string& variant,
                                      platform::ui::POINT anchor, std::vector<ProductSelectItem> items,
                                      int32_t exchangeKind, const char* currentAccount, const char* currentExchange,
                                      const char* currentProduct, PickCallback onPick);

  PickCallback onPick;
  ui::docking::PopupStateAccess stateAccess;
  std::vector<ProductSelectItem> items;
  std::vector<platform::ui::RECT> exchangeTabRects;
  std::vector<int32_t> accountExchanges;
  std::vector<platform::ui::RECT> productRects;  // one per product of the selected exchange; empty out of view
  int32_t selectedExchange = -1;
  platform::ui::POINT mousePoint{-1, -1};
  std::vector<std::string> accountIds, accountNames;
  std::vector<platform::ui::RECT> accountTabRects;
  int32_t selectedAccount = 0;
  int32_t accountScrollX = 0;
  int32_t accountRowWidth = 0;
  int32_t accountRowBottom = 0;
  int32_t gridTop = 0;
  int32_t gridScrollRow = 0;  // first grid row shown
  int32_t gridRows = 0;       // rows of the selected exchange's products
  int32_t exchangeKind = 0;
  std::string initialExchange, currentProduct, currentAccount;
  platform::ui::SIZE digitsExtent{0, 0};

  void selectAccount();
  // The grid rows that fit below the tabs.
  int32_t visibleGridRows() const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  CPopupProductSelectWnd() = default;
  void layout();
  void paint();
  void onLButtonDown(platform::ui::LPARAM l);
  void onWheel(platform::ui::WPARAM w, platform::ui::LPARAM l);
  bool isCurrentChoice(const ProductSelectItem& item, const std::string& code) const;

  int wheelRest_ = 0;  // fine wheel deltas not yet a whole notch
  int accountSeparatorY_ = -1;
  int exchangeSeparatorY_ = -1;
};

// 2 × (round(9·s) + the line height): a product cell's height.
int productCellHeight();

}  // namespace ui::controls

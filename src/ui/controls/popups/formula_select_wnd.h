#pragma once
// The formula picker ("选择公式"): the signed-in user's formulas of one type in two tabs, "系统公式"
// (system formulas) and "用户公式" (the user's own), those already on the chart grey with "√". The
// picker opens at once; the list is asked of the back end by a front-end job and filled when the answer
// is posted back (a picker closed meanwhile takes nothing; no user, a failure or a time-out leave it
// empty: "(无公式)"). A click on a formula reports its name after the picker is gone; a click outside,
// Esc or the application losing the activation close it silently. The tab last chosen is remembered per
// formula type for the life of the process. UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/popups/picker_popup.h"

struct QKIndicator;

namespace ui::controls {

struct FormulaPickItem {
  std::string name;  // GBK
  bool isSystem = false;
  bool alreadyUsed = false;
};

// The tab chosen last per formula type (entries 1 and 2): -1 none yet, 1 the system tab, 0 the user tab.
std::array<int32_t, 3>& rememberedFormulaTab();

class CPopupIndicatorSelectWnd : public PickerPopupBase {
 public:
  using PickCallback = std::function<void(const char* name)>;
  // Opens the picker with its top-left corner at a screen point (kept inside the work area) and starts
  // the query; the picker, or null when its window could not be made (onPick is dropped then).
  static CPopupIndicatorSelectWnd* show(platform::ui::POINT screen, int32_t type, std::vector<std::string> usedNames,
                                        PickCallback onPick);

  PickCallback onPick;
  std::vector<FormulaPickItem> items;
  int32_t systemCount = 0;
  int32_t userCount = 0;
  bool showSystem = true;
  int32_t indicatorType = 1;
  int32_t scroll = 0;
  platform::ui::RECT systemTabRect{0, 0, 0, 0};
  platform::ui::RECT userTabRect{0, 0, 0, 0};
  platform::ui::RECT listRect{0, 0, 0, 0};
  int32_t rowHeight = 22;
  int32_t visibleRows = 12;
  bool loading = false;  // the back end's answer has not come yet

  // Takes the back end's records (UTF-8 names), chooses the tab, sizes and places the picker again.
  void fillList(const std::vector<QKIndicator>& records);
  // Rows of the tab shown, in list order.
  int32_t rowCount() const { return showSystem ? systemCount : userCount; }
  const FormulaPickItem* row(int32_t i) const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  struct Answer;
  CPopupIndicatorSelectWnd() = default;
  void startQuery();
  void takeAnswer();
  void resize();
  void paint();
  void onLButtonDown(platform::ui::LPARAM l);
  void showTab(bool system);

  platform::ui::POINT anchor_{0, 0};
  std::vector<std::string> usedNames_;
  std::shared_ptr<Answer> answer_;
};

}  // namespace ui::controls

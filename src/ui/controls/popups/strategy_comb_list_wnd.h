#pragma once
// The strategy's stock-option combinations ("组合明细"): a read-only list of the combination records a
// strategy holds (type, combined contract, lots, direction, combination id) at a screen point. It keeps
// its own copy of the records. The wheel scrolls three rows a notch (fine deltas add up to a notch);
// Escape, a click outside (seen by a 60 ms poll of the buttons once they were all released after
// opening) and the application's deactivation close it. UI thread.

#include <cstdint>
#include <vector>

#include "ui/controls/popups/polled_popup.h"
#include "shared/strategy_model/strategy_comb_record.h"

namespace ui::controls {

class CPopupStrategyCombListWnd : public PolledPopupBase {
 public:
  // The popup, or null (no records, or no window could be made).
  static CPopupStrategyCombListWnd* show(platform::ui::POINT anchor, int32_t strategyNumber,
                                         const StrategyCombRecord* records, int count);

  int32_t strategyNumber = 0;
  std::vector<StrategyCombRecord> records;
  int32_t scrollY = 0;
  int32_t rowsHeight = 0;
  int32_t listTop = 0;

  // The largest scrollY for the current client height.
  int32_t maxScroll() const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  CPopupStrategyCombListWnd() = default;
  void paint();
  void onWheel(int delta);

  int wheelRest_ = 0;
};

}  // namespace ui::controls

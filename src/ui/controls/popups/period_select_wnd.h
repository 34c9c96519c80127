#pragma once
// The period picker ("选择周期"): a top-most popup listing 17 bar periods in four titled sections
// (seconds, minutes, hours, others), four cells to a line, the current period outlined. A pick reports
// the period code after the picker is gone; a click outside it, or the application losing the
// activation, closes it without a pick. UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/controls/popups/picker_popup.h"

namespace ui::controls {

// One entry of the period table: a section title has code -1.
struct PeriodSelectEntry {
  const char* text;  // UTF-8
  int32_t code;
};
const std::array<PeriodSelectEntry, 21>& periodSelectTable();

// The cells of the table for a cell size, section title height and UI scale (title entries get empty
// rectangles), and the window height the layout needs.
struct PeriodSelectLayout {
  std::vector<platform::ui::RECT> cellRects;
  int32_t width = 0;
  int32_t height = 0;
};
PeriodSelectLayout layoutPeriodCells(platform::ui::SIZE cell, int titleHeight, float scale);

class CPopupPeriodSelectWnd : public PickerPopupBase {
 public:
  // Opens the picker at a screen point, kept inside the work area of the nearest monitor; the picker,
  // or null when its window could not be made.
  static CPopupPeriodSelectWnd* show(platform::ui::POINT screen, int32_t currentPeriod,
                                     std::function<void(int)> onPick);

  std::function<void(int)> onPick;
  int32_t currentPeriod = -1;
  platform::ui::SIZE cellSize{0, 0};
  int32_t titleHeight = 0;
  std::vector<platform::ui::RECT> cellRects = std::vector<platform::ui::RECT>(21);

  // The code of the period cell holding a client point, or -1.
  int32_t periodAt(platform::ui::POINT client) const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  CPopupPeriodSelectWnd() = default;
  void paint();
  void onLButtonDown(platform::ui::LPARAM l);
};

}  // namespace ui::controls

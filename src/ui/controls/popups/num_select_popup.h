#pragma once
// The number picker ("选择数字"): a small top-most popup offering the whole numbers 1 to 100 as a
// 10 × 10 grid; numbers above the caller's maximum are grey and cannot be picked. A pick calls the
// callback and closes the picker; a click outside it, or the application losing the activation,
// closes it without a pick. It holds the mouse capture while active. The object deletes itself after
// its window is gone. UI thread.

#include <array>
#include <cstdint>
#include <functional>

#include "ui/controls/popups/picker_popup.h"

namespace ui::controls {

class CPopupNumSelectWnd : public PickerPopupBase {
public:
    // Opens the picker near a screen point (kept inside the work area of the nearest monitor); the
    // picker, or null when its window could not be made. The maximum is cut to 100; below 1 nothing
    // can be picked.
    static CPopupNumSelectWnd* show(platform::ui::POINT screen, std::function<void(int)> onPick, int maximum);

    std::function<void(int)> onPick;
    platform::ui::SIZE cellSize{0, 0};
    std::array<platform::ui::RECT, 100> cellRects{};
    int32_t firstNumber = 1;
    int32_t lastNumber = 0;

    // The number whose pickable cell holds the point (client coordinates), or 0.
    int numberAt(platform::ui::POINT client) const;

    platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

private:
    CPopupNumSelectWnd() = default;
    void layoutCells();
    void paint();
    void onLButtonDown(platform::ui::LPARAM l);
};

}  // namespace ui::controls

#pragma once
// A small self-drawn horizontal slider with one thumb: a value between a minimum and a maximum that
// the user drags, told to a notify window while it changes (0xC50) and when the drag ends (0xC51),
// both sent with wParam = the slider and lParam = 0. The host creates it as a visible child
// (WS_CHILD | WS_VISIBLE), sets the fields directly and reads `value` when told. A range that is empty
// or reversed, or a client without width, keeps the value and draws the thumb at the left; the value is
// drawn clamped to the range. UI thread only.

#include <cstdint>

#include "platform/ui/window.h"

namespace ui::controls {

inline constexpr platform::ui::UINT kSliderChangingMessage = 0xC50;
inline constexpr platform::ui::UINT kSliderChangedMessage = 0xC51;

class CRangeSlider : public platform::ui::Window {
 public:
  platform::ui::HWND notifyWindow = nullptr;  // may be null: the drag works and nothing is sent
  double value = 0;
  double minValue = 0;
  double maxValue = 100;
  int32_t tag = 0;  // the host's own number
  bool dragging = false;
  platform::ui::RECT thumbRect{};  // computed by painting

  // Creates the window class once; true when the child window was made.
  bool createChild(platform::ui::HWND parent, const platform::ui::RECT& r, platform::ui::UINT id = 0);

  // The thumb's offset from the client's left edge for a client width (pure geometry).
  int thumbOffset(int clientWidth) const;
  // The value at a client x (clamped to the client), or the current value when no range can be read.
  double valueAt(int x, int clientWidth) const;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  bool hasRange(int clientWidth) const { return minValue < maxValue && clientWidth > 0; }
};

}  // namespace ui::controls

#pragma once
// What the picker popups share: a topmost window that holds the mouse capture (taken again when it is
// activated), goes when the application is deactivated, lets the capture go when destroyed and deletes
// itself after its window is gone. A pick is reported after the window is gone (finishWith). UI thread.

#include <functional>

#include "platform/ui/window.h"

namespace platform::gfx {
class DC;
}

namespace ui::controls {

class PickerPopupBase : public platform::ui::Window {
 public:
  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;
  void postNcDestroy() override { delete this; }

 protected:
  // Destroys the window (and with it this object), then runs `report` once.
  void finishWith(std::function<void()> report);
  // The click point of a mouse message as a screen point, and whether it lies outside the window.
  bool outsideWindow(platform::ui::LPARAM l) const;
};

// A picker's position for a window of w × h at a screen point inside a work area: pushed left to keep
// `rightGap` from the right edge and up to keep `bottomGap` from the bottom, never before the work
// area's left and top.
platform::ui::POINT placePicker(platform::ui::POINT screen, int w, int h, const platform::ui::RECT& work,
                                int rightGap, int bottomGap);

// Fills a picker's client black and outlines it in the pickers' frame colour through the corners of the
// client shortened by 1 at the right and bottom; the buffer's origin is at (dx, dy).
void paintPickerBackground(platform::gfx::DC& dc, const platform::ui::RECT& client, int dx, int dy);

}  // namespace ui::controls

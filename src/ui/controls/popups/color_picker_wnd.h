#pragma once
// The colour picker: 70 ready colours (a grey row and six rows of ten hues), a saturation/value square
// for the current hue, a hue bar, a preview with its "#RRGGBB" text and "确定". A ready colour or
// "确定" reports the colour (COLORREF) once, after the picker is gone; a click outside or the
// application's deactivation closes it silently. Also the small chevron glyph of the property grid.
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/gfx/dc.h"
#include "ui/controls/popups/picker_popup.h"

namespace ui::controls {

const std::array<platform::ui::COLORREF, 70>& colourPalette();
platform::ui::COLORREF hsvToColour(double hue, double saturation, double value);
// Hue in degrees 0..360, saturation and value 0..1.
void colourToHsv(platform::ui::COLORREF colour, double& hue, double& saturation, double& value);
// direction 0 down, 1 up, any other right.
void drawChevron(platform::gfx::DC* hdc, const platform::ui::RECT& r, int direction, platform::ui::COLORREF colour);

class CPopupColorPickerWnd : public PickerPopupBase {
 public:
  using PickCallback = std::function<void(platform::ui::COLORREF)>;
  // The picker, or null when its window could not be made (onPick is dropped).
  static CPopupColorPickerWnd* show(platform::ui::POINT screen, platform::ui::COLORREF colour, PickCallback onPick);

  PickCallback onPick;
  platform::ui::COLORREF currentColour = 0xFFFFFF;
  std::array<platform::ui::RECT, 70> cellRects{};
  double hue = 0, saturation = 0, value = 0;
  platform::ui::RECT svRect{}, hueRect{}, previewRect{}, okRect{};
  bool draggingSv = false, draggingHue = false;

  // The rectangles painting uses (also before the first paint).
  void layoutRects();
  platform::ui::COLORREF chosenColour() const { return hsvToColour(hue, saturation, value); }

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  void updateSquare(platform::ui::POINT p);
  void updateHue(platform::ui::POINT p);
  void onLButtonDown(platform::ui::LPARAM l);
  void pick(platform::ui::COLORREF colour);
};

}  // namespace ui::controls

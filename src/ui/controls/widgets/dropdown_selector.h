#pragma once
// The windowless choice box: a rectangle in a host window showing the current choice (or a
// placeholder) with a down arrow at its right end, painted by the host through GDI (paint) or into a
// Direct2D window context (render), opening the popup menu below itself on a left click. The host owns
// it by value, sets its members on layout, keeps `hovered` current and forwards presses. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/gfx/text_format.h"
#include "platform/ui/types.h"

namespace tillerbay {
class D3DWindowContext;
}

namespace ui::controls {

class ZRDropdownSelector {
 public:
  using SelectCallback = std::function<void(int32_t index)>;

  int32_t flatStyle = 0;  // 0 boxed, any other value flat
  bool hovered = false;
  std::vector<std::string> items;
  int32_t selectedIndex = -1;
  std::string placeholder;
  bool enabled = true;
  platform::ui::RECT rect{0, 0, 0, 0};

  // round(10 × scale) + trunc(0.6 × TextHeight).
  static int arrowZoneWidth();
  // The choice shown, else the placeholder.
  const std::string& shownText() const;
  bool hasChoice() const { return selectedIndex >= 0 && selectedIndex < static_cast<int32_t>(items.size()); }
  platform::ui::COLORREF textColour() const { return enabled && hasChoice() ? 0x00DCDCDC : 0x00828282; }
  // Where the text goes: the rectangle less the inset at the left and the arrow zone at the right.
  platform::ui::RECT textRect() const;
  // The arrow's square.
  platform::ui::RECT arrowRect() const;

  void paint(platform::gfx::DC* hdc, const platform::gfx::HFONT* font = nullptr) const;
  void render(tillerbay::D3DWindowContext* ctx, const platform::gfx::TextFormat* format) const;
  // True when the click opened the list (or would, without choices); false when it is not ours.
  bool onLButtonDown(platform::ui::HWND host, platform::ui::POINT client, SelectCallback onSelect);
  void openList(platform::ui::HWND host, SelectCallback onSelect);
};

// Opens the popup menu of `choices` below `rect` (host client coordinates), the current one ticked;
// `onPick` gets the index of a different choice while the host still exists.
void showDropdownList(platform::ui::HWND host, const platform::ui::RECT& rect, const std::vector<std::string>& choices,
                      int32_t current, std::function<void(int32_t)> onPick);

}  // namespace ui::controls

#pragma once
// The self-drawn push button: a filled rounded rectangle with a centred one-line GBK caption, colours
// for normal, hover, pressed and disabled, and one callback after a completed click of the left (0) or
// right (1) mouse button: the same button went down and came up inside the button. Hosts own it by
// value and create its window in their own creation code. UI thread only.

#include <cstdint>
#include <functional>

#include "platform/ui/window.h"

namespace ui::controls {

struct RoundButtonColors {
  platform::ui::COLORREF normalBack, hoverBack, pressedBack, disabledBack;
  platform::ui::COLORREF normalText, hoverText, pressedText, disabledText;
  platform::ui::COLORREF border, outerBack;
};

class ZRRoundButton : public platform::ui::Window {
 public:
  ZRRoundButton() = default;
  ~ZRRoundButton() override;

  // A visible child (WS_CHILD | WS_VISIBLE) of the host at `r` with the host's control id.
  bool createChild(platform::ui::HWND parent, const platform::ui::RECT& r, platform::ui::UINT id);

  // At most 63 bytes are kept.
  void setText(const char* text);
  void setColors(const RoundButtonColors& colours);
  void setEnabled(bool on);
  void setClickHandler(std::function<void(int32_t)> handler) { clickHandler = std::move(handler); }
  // Radius of the corners for a client height: min(height / 4, 5).
  static int cornerRadius(int clientHeight) { return clientHeight / 4 < 5 ? clientHeight / 4 : 5; }

  char caption[64] = {};
  bool enabled = true;
  bool hover = false;
  bool pressed = false;
  int32_t pressedButton = -1;
  bool trackingLeave = false;
  std::function<void(int32_t)> clickHandler;
  platform::ui::COLORREF normalBack = 0x00D47800;
  platform::ui::COLORREF hoverBack = 0x00F0A028;
  platform::ui::COLORREF pressedBack = 0x00AA5A00;
  platform::ui::COLORREF disabledBack = 0x00463C3C;
  platform::ui::COLORREF normalText = 0x00FFFFFF;
  platform::ui::COLORREF hoverText = 0x00FFFFFF;
  platform::ui::COLORREF pressedText = 0x00FFFFFF;
  platform::ui::COLORREF disabledText = 0x008C8C8C;
  platform::ui::COLORREF border = 0x00505050;
  platform::ui::COLORREF outerBack = 0x00000000;

  platform::ui::LRESULT windowProc(platform::ui::UINT m, platform::ui::WPARAM w, platform::ui::LPARAM l) override;

 private:
  void paint();
  void press(int32_t button);
  void release(int32_t button, platform::ui::LPARAM l);
};

}  // namespace ui::controls

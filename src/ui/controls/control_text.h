#pragma once
// Small helpers the self-drawn controls share: lengths at 96 DPI scaled to the window being drawn,
// the fonts of the UI-scale font set by slot, and GBK text measured on the screen.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace ui::controls {

// (int)(n × currentUiScale + 0.5).
int scaled96(int n);
// The font of a slot of the current UI-scale font set (a null object when the set has none).
const platform::gfx::HFONT& uiFont(int32_t slot);
// The line height of the `Normal` font (metric TextHeight).
int uiLineHeight();
// Width of a GBK text in a font, from the extent cache, measured on the screen DC.
int gbkTextWidth(const char* text, const platform::gfx::HFONT& font);
// Bytes of the GBK character that starts at byte p of s (2 for a lead byte with a byte after it).
inline size_t gbkCharBytes(const std::string& s, size_t p) {
  return static_cast<unsigned char>(s[p]) >= 0x81 && p + 1 < s.size() ? 2 : 1;
}
// The first `maxBytes` bytes of a GBK text, never ending inside a two-byte character.
std::string cutGbk(const std::string& text, size_t maxBytes);
// A fixed-width text field that may fill its whole width without a terminator, as a string.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}
// The application's main window, or null (none installed yet).
platform::ui::HWND applicationMainWindow();

}  // namespace ui::controls

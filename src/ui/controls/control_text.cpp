/*
 * Gives controls scaled lengths, fonts, GBK text helpers and the main window, looking up the
 * scale, font set and window provider anew on each call.
 */
#include "ui/controls/control_text.h"

#include "app/ui_scale.h"
#include "chart/engine/draw/text_extent_cache.h"
#include "chart/engine/draw/ui_scale_fonts.h"
#include "ui/docking/docking_pane_base.h"

namespace ui::controls {

namespace ce = chart::engine;
namespace gfx = platform::gfx;

// At a scale of 1.25, 3 becomes 3.75 + 0.5 = 4.25, cut to 4.
int scaled96(int n) { return static_cast<int>(static_cast<float>(n) * currentUiScale() + 0.5f); }

const gfx::HFONT& uiFont(int32_t slot) {
  // Static, because the function returns a reference that must outlive the call.
  static const gfx::HFONT none;
  const ce::HFONT* f = ce::getUIScaleFontSet()->slot(slot);
  return f != nullptr ? *f : none;
}

int uiLineHeight() { return ce::getUIScaleFontSet()->metrics[ce::TextHeight]; }

int gbkTextWidth(const char* text, const gfx::HFONT& font) {
  if (text == nullptr || text[0] == '\0') return 0;
  return ce::getCachedTextExtent(&gfx::ScreenMeasuringDC(), text, font).cx;
}

std::string cutGbk(const std::string& text, size_t maxBytes) {
  size_t p = 0;
  while (p < text.size()) {
    const size_t n = gbkCharBytes(text, p);
    // Stops before a character that does not fit whole: one ASCII byte and a two-byte character
    // with maxBytes 2 give just the ASCII byte.
    if (p + n > maxBytes) break;
    p += n;
  }
  return text.substr(0, p);
}

platform::ui::HWND applicationMainWindow() {
  const auto& main = ui::docking::paneBaseServices().mainFrameWindow;
  return main ? main() : nullptr;
}

}  // namespace ui::controls

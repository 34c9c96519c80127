/*
 * Computes the frame's row height and fonts from the current UI scale, never below one pixel.
 */
#include "mainframe/frame_metrics.h"

#include <algorithm>

#include "app/ui_scale.h"
#include "ui/docking/theme_manager.h"

namespace {

constexpr float kBarHeight96 = 36.0f;

}  // namespace

float frameUiScale() { return currentUiScale(); }

int frameBarHeight() { return std::max(1, scaledLength(kBarHeight96, frameUiScale())); }

platform::gfx::HFONT frameFont(int slot) {
  const float s = frameUiScale();
  // Slot 1 is one unit larger before scaling: a font size of 12 at scale 1.5 gives 20, against 18
  // for the others.
  const int px = std::max(1, scaledLength(static_cast<float>(uiFontSize()) + (slot == 1 ? 1.0f : 0.0f), s));
  return ui::docking::getCachedFont(ui::docking::QKThemeManager::instance().current().faceName, px, false);
}

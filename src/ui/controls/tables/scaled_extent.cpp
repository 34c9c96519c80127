/*
 * Turns a size spec into pixels by summing its metric, scaled units and raw pixels.
 */
#include "ui/controls/tables/scaled_extent.h"

#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"

namespace ui::controls {

int32_t computeScaledExtent(const ScaledExtentSpec& spec) {
  int32_t total = 0;
  if (spec.metricId == chart::engine::FontPixelSize) {
    total = static_cast<int32_t>(static_cast<float>(uiFontSize()) * currentUiScale() + 0.5f) * spec.metricCount;
  } else if (spec.metricId >= 0 && spec.metricId < chart::engine::kUiStoredMetrics) {
    total = chart::engine::getUIScaleFontSet()->metrics[static_cast<size_t>(spec.metricId)] * spec.metricCount;
  }
  // Rounding happens per unit, so the sum can differ from scaling the whole: three units of 3 at
  // scale 1.25 give 4 + 4 + 4 = 12, not 11.
  for (int32_t i = 0; i < spec.unitCount; ++i)
    total += static_cast<int32_t>(currentUiScale() * static_cast<float>(spec.unitPixels) + 0.5f);
  return total + spec.extraPixels;
}

}  // namespace ui::controls

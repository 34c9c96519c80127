/*
 * Converts 96 DPI lengths to the current UI scale, rounded to the nearest pixel: 9 at a scale of
 * 1.25 is 11.25, so 11.
 */
#include "panes/trading/common/pane_metrics.h"

#include <cmath>

#include "app/ui_scale.h"
#include "chart/engine/draw/ui_scale_fonts.h"

namespace panes::trading {

int scaledPx(int n) { return static_cast<int>(std::lround(static_cast<float>(n) * currentUiScale())); }

int paneControlHeight() {
  return chart::engine::getUIScaleFontSet()->metrics[chart::engine::TextHeight] + scaledPx(9);
}

}  // namespace panes::trading

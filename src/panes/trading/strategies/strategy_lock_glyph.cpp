/*
 * Places the lock's square inside a name cell and paints it there through the chart overlay's icon
 * routine, with the pen chosen by the lock's state.
 */
#include "panes/trading/strategies/strategy_lock_glyph.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"

namespace panes::trading {

namespace pui = platform::ui;

pui::RECT lockGlyphRect(const pui::RECT& cell, float scale) {
  // Adding 0.5 before the cast rounds to whole pixels: scale 1.5 gives 14 for the side and 3 for
  // the margin. A tiny scale still leaves one pixel.
  const int side = std::max(1, static_cast<int>(9 * scale + 0.5f));
  const int right = cell.right - static_cast<int>(2 * scale + 0.5f);
  const int top = (cell.top + cell.bottom - side) / 2;
  return pui::RECT{right - side, top, right, top + side};
}

void drawLockGlyph(platform::gfx::DC& dc, const pui::RECT& cell, float scale, bool closed) {
  const pui::RECT g = lockGlyphRect(cell, scale);
  // The strategy overlay's padlock, drawn with a pen of the lock's colour.
  chart::model::drawLockIconGdi(&dc, pui::POINT{g.left, g.top}, g.right - g.left, closed,
                                chart::engine::getCachedPen(1, closed ? kLockClosed : kLockOpen));
}

}  // namespace panes::trading

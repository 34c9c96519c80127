#include "panes/trading/strategies/strategy_lock_glyph.h"

#include <algorithm>

#include "chart/engine/draw/gdi_object_cache.h"

namespace panes::trading {

namespace pui = platform::ui;

pui::RECT lockGlyphRect(const pui::RECT& cell, float scale) {
  const int side = std::max(1, static_cast<int>(9 * scale + 0.5f));
  const int right = cell.right - static_cast<int>(2 * scale + 0.5f);
  const int top = (cell.top + cell.bottom - side) / 2;
  return pui::RECT{right - side, top, right, top + side};
}

void drawLockGlyph(platform::gfx::DC& dc, const pui::RECT& cell, float scale, bool closed) {
  const pui::RECT g = lockGlyphRect(cell, scale);
  const int side = g.right - g.left;
  const pui::COLORREF colour = closed ? kLockClosed : kLockOpen;
  const auto brush = chart::engine::getCachedSolidBrush(colour);
  // The body: the lower half and a little more.
  const int bodyTop = g.top + side * 4 / 9;
  dc.FillRect(pui::RECT{g.left, bodyTop, g.right, g.bottom}, brush);
  // The shackle over the body, a quarter narrower on each side: an open lock lifts it, its right post
  // short of the body.
  const int inset = std::max(1, side / 4);
  const int lift = closed ? 0 : std::max(1, side / 9);
  const int left = g.left + inset, right = g.right - inset, top = g.top - lift;
  dc.FillRect(pui::RECT{left, top, right, top + 1}, brush);
  dc.FillRect(pui::RECT{left, top, left + 1, bodyTop}, brush);
  dc.FillRect(pui::RECT{right - 1, top, right, closed ? bodyTop : top + (bodyTop - top) / 2}, brush);
}

}  // namespace panes::trading

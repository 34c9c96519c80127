#pragma once
// One line of text (GBK) in a table cell as the trading panes' tables draw it: the table's font slot,
// the colour given, vertically centred and, by the column's alignment (1 left, 0 centre, else right),
// at the left edge plus the table's scaled cell inset, the middle, or the right edge less the inset.
// UI thread.

#include <cstdint>
#include <string>

#include "platform/gfx/dc.h"
#include "platform/ui/types.h"

namespace ui::controls {
class ZRTableScrollViewWnd;
}

namespace panes::trading {

void drawTableCellText(platform::gfx::DC* dc, const ui::controls::ZRTableScrollViewWnd& table,
                       const platform::ui::RECT& cell, int32_t align, const std::string& text,
                       platform::ui::COLORREF colour);

}  // namespace panes::trading

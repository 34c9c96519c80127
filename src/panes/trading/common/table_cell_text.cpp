/*
 * Draws one line of text in a table cell, selecting the table font for the call and putting the
 * former one back.
 */
#include "panes/trading/common/table_cell_text.h"

#include "app/ui_scale.h"
#include "platform/gfx/gdi_objects.h"
#include "ui/controls/tables/table_view.h"
#include "ui/docking/pane_header_bar.h"

namespace panes::trading {

namespace gfx = platform::gfx;

constexpr int kTableFontSlot = 2;

void drawTableCellText(gfx::DC* dc, const ui::controls::ZRTableScrollViewWnd& table, const platform::ui::RECT& cell,
                       int32_t align, const std::string& text, platform::ui::COLORREF colour) {
  if (dc == nullptr || text.empty()) return;
  // Adding 0.5 before the cast rounds to nearest: a padding of 5 at a scale of 1.5 gives 8.
  const int margin = static_cast<int>(static_cast<float>(table.cellPadding) * currentUiScale() + 0.5f);
  const gfx::HGDIOBJ oldFont = dc->SelectObject(ui::docking::uiSlotFont(kTableFontSlot));
  dc->SetBkMode(gfx::TRANSPARENT);
  dc->SetTextColor(colour);
  platform::ui::RECT box{cell.left + margin, cell.top, cell.right - margin, cell.bottom};
  if (align == 0) box = cell;
  // DT_NOPREFIX keeps an "&" in the text visible, instead of underlining the character after it.
  const unsigned format = (align == 1 ? gfx::DT_LEFT : align == 0 ? gfx::DT_CENTER : gfx::DT_RIGHT) | gfx::DT_VCENTER |
                          gfx::DT_SINGLELINE | gfx::DT_NOPREFIX;
  dc->DrawTextA(text.c_str(), -1, &box, format);
  // Only the font is restored; the text colour and the transparent mode stay set on the DC.
  dc->SelectObject(oldFont);
}

}  // namespace panes::trading

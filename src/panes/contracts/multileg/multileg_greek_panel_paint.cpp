// The Greek panel of the multi-leg property pane as painted: the basis line and the three selectors
// above the table's Greek columns, and the five Greek cells of a leg row or the combination row.

#include <string>

#include "core/code_page.h"
#include "panes/contracts/multileg/greek_panel_choices.h"
#include "panes/contracts/multileg/multileg_paint_kit.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "platform/gfx/gdi_text_layout.h"

namespace panes::contracts::multileg_pane {

namespace gfx = platform::gfx;

namespace {

// Draws the Greek panel and, while doing so, updates the state that goes with it:
// paintGreekSummary stores the basis line's and selectors' rectangles and refreshes each
// selector's items, choice and enabled state from greekDisplay. The selectors run left to right
// from the first Greek column, each starting where the one before ended. paintGreekRow only draws
// texts and colours already held in greekCellTexts_, so these must be formatted first.
constexpr COLORREF kGrey = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000;

// Both tables are indexed by the selector number that greekSelectorEnabled and greekSelectorItem
// also take, so their orders must stay in step.
const char* const kSelectorLabels[multileg::kGreekSelectors] = {"显示", "方式", "单位"};
const char* const kSelectorItems[multileg::kGreekSelectors][2] = {
    {"字母值", "现金化"}, {"敞口金额", "变动损益"}, {"万元", "元"}};

}  // namespace

void CDockingMultiLegPropertyWnd::paintGreekSummary(gfx::DC& dc, const RECT& row) {
  const PaintKit kit(dc);
  const int x0 = multileg::legColumnRect(widths, row, multileg::kFirstGreekColumn).left;
  const int height = row.bottom - row.top;
  // The basis line takes one row height directly above the row: a row from 100 to 120 puts it at
  // 80 to 100.
  greekSummaryRect = RECT{x0, row.top - height, row.right, row.top};
  kit.line(greekSummaryRect, PaintKit::gbk(multileg::valuationBasisLabel(greekCache_).c_str()), kGrey, gfx::DT_LEFT);
  int x = x0;
  for (int i = 0; i < multileg::kGreekSelectors; ++i) {
    const bool enabled = multileg::greekSelectorEnabled(greekDisplay, i);
    const RECT label{x, row.top, x + widths.greekSelectorLabelWidth, row.bottom};
    RECT labelText = label;
    labelText.left += kit.scaled(2);
    kit.line(labelText, PaintKit::gbk(kSelectorLabels[i]), enabled ? kWhite : kGrey, gfx::DT_LEFT);
    ui::controls::ZRDropdownSelector& selector = greekSelectors[i];
    const std::string& first = PaintKit::gbk(kSelectorItems[i][0]);
    const std::string& second = PaintKit::gbk(kSelectorItems[i][1]);
    // The items are replaced only when a text differs, so a repeated paint leaves the list alone.
    if (selector.items.size() != 2 || selector.items[0] != first || selector.items[1] != second) selector.items = {first, second};
    selector.flatStyle = 1;
    selector.enabled = enabled;
    selector.selectedIndex = multileg::greekSelectorItem(greekDisplay, i);
    selector.rect = RECT{label.right, row.top, label.right + widths.greekSelectorWidths[i], row.bottom};
    // Covers the label as well as the selector, so pointing at the label also counts as hovering.
    greekSelectorRects[i] = RECT{label.left, row.top, selector.rect.right, row.bottom};
    selector.hovered = hovered(greekSelectorRects[i]);
    selector.paint(&dc, &kit.font);
    x = selector.rect.right + kit.scaled(8);
  }
}

void CDockingMultiLegPropertyWnd::paintGreekRow(gfx::DC& dc, const RECT& row, int legRow) {
  const PaintKit kit(dc);
  // The texts paintBody formatted for this paint.
  for (int i = 0; i < multileg::kGreekCells; ++i) {
    const RECT cell = multileg::legColumnRect(widths, row, multileg::kFirstGreekColumn + i);
    // Entry 0 belongs to a legRow of -1, and leg 0 uses entry 1.
    const GreekCellText& shown = greekCellTexts_[legRow + 1][i];
    kit.valueCell(cell, shown.gbk, kBlack, kBlack, shown.colour);
  }
}

}  // namespace panes::contracts::multileg_pane

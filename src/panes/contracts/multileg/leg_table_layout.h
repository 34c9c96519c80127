#pragma once
// Geometry of the multi-leg property pane's leg table and Greek panel: the measured widths, the 19
// columns laid out in a row, the Greek block's width and how the Greek columns give way when the pane
// is too narrow. Small functions of the widths the paint measured; the paint and the mouse handling
// both read cells from `legColumnRect`, so a hit always falls on the cell that was drawn.
//
// Columns: 0 leg number, 1 contract, 2 last price, 3 cost, 4 direction, 5 unit count, 6 position,
// 7 and 8 P&L, 9 multiplier, 10 contract picker icon, 11 trade-lock mark, 12 chart icon, 13-17 Delta,
// Gamma, Theta, Vega, IV, 18 price basis; placed left to right as 0, 1, 18, 2, 3, ..., 17.

#include <functional>
#include <string>
#include <vector>

#include "panes/contracts/multileg/greek_panel_texts.h"
#include "platform/gfx/win_types.h"

namespace multileg {

inline constexpr int kLegTableColumns = 19;
inline constexpr int kFirstGreekColumn = 13;
inline constexpr int kPriceBasisColumn = 18;
inline constexpr int kGreekSelectors = 3;

struct LegTableWidths {
    float scale = 1.0f;         // the UI scale the widths were measured at
    int legCodeWidth = 0;       // widest leg code
    int priceColumnWidth = 0;
    int countColumnWidth = 0;
    int shortLabelWidth = 0;    // "行情" plus 10: the direction column
    int tableRowHeight = 0;     // row height of the table font
    bool multiplierColumn = false;
    bool priceBasisColumn = false;  // the column is switched on or some leg prices off another basis
    bool greeksExpanded = false;
    int greekColumnWidths[kGreekCells] = {};
    int greekColumnMinWidths[kGreekCells] = {};
    int greekSelectorWidths[kGreekSelectors] = {};
    int greekSelectorLabelWidth = 0;
};

// x + 0.5 cut to an integer: a scaled length in device pixels.
inline int scaledPixels(double x) { return static_cast<int>(x + 0.5); }

// 0 while the Greek block is hidden; else the wider of its columns and its selector row.
int greekBlockWidth(const LegTableWidths& widths);

// The cell of `column` in `row`; empty for a column outside 0-18.
platform::gfx::RECT legColumnRect(const LegTableWidths& widths, const platform::gfx::RECT& row, int column);

// What the mouse is over: a column of a leg row (legRow 0-3) or of the combination row (legRow -1);
// column -1 over neither. Bounds are open: a point on a border belongs to no cell.
struct TableHover {
    int column = -1;
    int legRow = -1;
};
inline constexpr int kTableLegRows = 4;
TableHover hoveredCell(const LegTableWidths& widths, const platform::gfx::RECT (&legRows)[kTableLegRows],
                       const platform::gfx::RECT& combinationRow, int x, int y);

// The multiplier column is needed when some leg's multiplier differs from the first leg's.
bool legMultipliersDiffer(const std::vector<double>& multipliers);

// Text widths in the pane's UI font.
using TextWidth = std::function<int(const std::string& text)>;

// Price, count and selector-label widths, each selector's width over both of its items, and the Greek
// columns' widths and minimum widths.
void measureGreekPanel(LegTableWidths& widths, int dropdownRowHeight, const TextWidth& textWidth);

// The Greek column widths for this paint: each at least its heading; when the table would be wider than
// `availableWidth`, the columns give back what their widest cell text (`cellTextWidths`, over the
// combination and leg rows) does not need, in proportion.
void layoutGreekColumns(LegTableWidths& widths, const GreekDisplay& display, const int (&cellTextWidths)[kGreekCells],
                        int availableWidth, const TextWidth& textWidth);

}  // namespace multileg

/*
 * Turns measured text widths into the cell rectangles of the leg table. Measuring comes first,
 * then the Greek columns are fitted to the pane, and only then do cell rectangles and hit tests
 * give the final positions, since all of them read the same LegTableWidths. Nothing is cached
 * here: each rectangle is worked out again from the widths, so changing a width moves the drawn
 * cell and its hit area together.
 */
#include "panes/contracts/multileg/leg_table_layout.h"

#include <algorithm>
#include <cmath>

namespace multileg {

namespace {

using platform::gfx::RECT;

// Column numbers are identities, not positions: 18 is placed between the contract and the last
// price, so code that sums widths up to a column has to add it separately.
constexpr int kPlacementOrder[kLegTableColumns] = {0, 1, 18, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

const char* const kSelectorItems[kGreekSelectors][2] = {
    {"字母值", "现金化"},
    {"敞口金额", "变动损益"},
    {"万元", "元"},
};

// Widths of every column before the spare width is shared out.
void fixedWidths(const LegTableWidths& w, int out[kLegTableColumns]) {
    const double s = w.scale;
    const int direction = w.shortLabelWidth;
    out[0] = scaledPixels(20 * s);
    out[1] = w.legCodeWidth + scaledPixels(5 * s);
    out[2] = out[3] = out[7] = out[8] = w.priceColumnWidth;
    out[4] = direction;
    out[5] = out[6] = std::max(w.countColumnWidth, direction);
    // A hidden column keeps its number and gets width 0, so it takes no room, and the open bounds
    // of the hit test can never match it.
    out[9] = w.multiplierColumn ? 2 * direction : 0;
    out[10] = scaledPixels(36 * s);
    out[11] = scaledPixels(22 * s);
    out[12] = w.tableRowHeight - 2;
    for (int g = 0; g < kGreekCells; ++g) {
        out[kFirstGreekColumn + g] = w.greeksExpanded ? w.greekColumnWidths[g] : 0;
    }
    out[kPriceBasisColumn] = w.priceBasisColumn ? direction * 3 / 2 : 0;
}

// The left edge of the Delta column in a row starting at 0 with no spare width.
int greekColumnsOffset(const LegTableWidths& w) {
    int widths[kLegTableColumns];
    fixedWidths(w, widths);
    int x = 0;
    // Columns 0 to 12 all stand left of Delta, and so does the price basis column despite its
    // higher number.
    for (int c = 0; c <= 12; ++c) x += widths[c];
    return x + widths[kPriceBasisColumn];
}

}  // namespace

int greekBlockWidth(const LegTableWidths& w) {
    if (!w.greeksExpanded) {
        return 0;
    }
    int columns = 0;
    for (int width : w.greekColumnWidths) columns += width;
    int selectors = 0;
    for (int width : w.greekSelectorWidths) selectors += width + w.greekSelectorLabelWidth + scaledPixels(8 * w.scale);
    // The selector row can be wider than the five columns; the block then keeps the larger width
    // and leaves blank space after IV.
    return std::max(columns, selectors);
}

RECT legColumnRect(const LegTableWidths& w, const RECT& row, int column) {
    if (column < 0 || column >= kLegTableColumns) {
        return RECT{};
    }
    int widths[kLegTableColumns];
    fixedWidths(w, widths);
    int used = widths[kPriceBasisColumn];
    for (int c = 0; c <= 12; ++c) used += widths[c];
    // Spare width is what the row has left after the fixed columns and the whole Greek block; a
    // row that is too narrow gives 0, and the cells then run past its right edge.
    int spare = std::max(0, (row.right - row.left) - used - greekBlockWidth(w));
    const int shares[] = {2, 3, 7, 8};
    const int divisors[] = {4, 3, 2, 1};
    // Dividing the remainder by 4, 3, 2 and 1 hands out every pixel: a spare of 103 becomes 25,
    // 26, 26 and 26 for columns 2, 3, 7 and 8.
    for (int i = 0; i < 4; ++i) {
        const int share = spare / divisors[i];
        widths[shares[i]] += share;
        spare -= share;
    }
    int x = row.left;
    for (int c : kPlacementOrder) {
        if (c == column) {
            return RECT{x, row.top, x + widths[c], row.bottom};
        }
        x += widths[c];
    }
    return RECT{};
}

namespace {

bool inside(const RECT& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

int columnAt(const LegTableWidths& w, const RECT& row, int x, int y) {
    for (int c = 0; c < kLegTableColumns; ++c) {
        if (inside(legColumnRect(w, row, c), x, y)) {
            return c;
        }
    }
    return -1;
}

}  // namespace

TableHover hoveredCell(const LegTableWidths& w, const RECT (&legRows)[kTableLegRows], const RECT& combinationRow,
                       int x, int y) {
    TableHover hover;
    for (int j = 0; j < kTableLegRows; ++j) {
        if (inside(legRows[j], x, y)) {
            hover.legRow = j;
            hover.column = columnAt(w, legRows[j], x, y);
        }
    }
    if (inside(combinationRow, x, y)) {
        hover.legRow = -1;
        hover.column = columnAt(w, combinationRow, x, y);
    }
    return hover;
}

bool legMultipliersDiffer(const std::vector<double>& multipliers) {
    if (multipliers.size() < 2) {
        return false;
    }
    const double first = multipliers.front();
    // The tolerance grows with the first multiplier: for 10 it is 1.1e-8. A NaN multiplier never
    // counts as different, because its comparison is false.
    const double tolerance = (std::fabs(first) + 1.0) * 1e-9;
    return std::any_of(multipliers.begin() + 1, multipliers.end(),
                       [&](double m) { return std::fabs(m - first) > tolerance; });
}

void measureGreekPanel(LegTableWidths& w, int dropdownRowHeight, const TextWidth& textWidth) {
    const double s = w.scale;
    w.priceColumnWidth = textWidth("-999.99") + scaledPixels(10 * s);
    w.countColumnWidth = std::max(textWidth("持仓"), textWidth("-99")) + scaledPixels(8 * s);
    w.greekSelectorLabelWidth = textWidth("显示") + scaledPixels(4 * s);
    for (int i = 0; i < kGreekSelectors; ++i) {
        int widest = 0;
        for (const char* item : kSelectorItems[i]) {
            const std::string text = *item != '\0' ? item : "W";
            widest = std::max(widest, dropdownRowHeight + textWidth(text) + scaledPixels(2 * s));
        }
        w.greekSelectorWidths[i] = widest;
    }
    // Digits may differ in width, so the widest run of nine equal digits sets the room for an
    // amount.
    int nineDigits = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        nineDigits = std::max(nineDigits, textWidth(std::string(9, digit)));
    }
    for (int g = 0; g < kGreekCells; ++g) {
        const int text = g == kGreekIv ? std::min(textWidth("~100.00%"), nineDigits) : nineDigits;
        w.greekColumnWidths[g] = w.greekColumnMinWidths[g] = text + scaledPixels(10 * s);
    }
}

void layoutGreekColumns(LegTableWidths& w, const GreekDisplay& display, const int (&cellTextWidths)[kGreekCells],
                        int availableWidth, const TextWidth& textWidth) {
    if (!w.greeksExpanded) {
        return;
    }
    const int pad = scaledPixels(10 * w.scale);
    int heading[kGreekCells];
    int base[kGreekCells];
    for (int g = 0; g < kGreekCells; ++g) {
        heading[g] = textWidth(greekHeading(display, g).name) + pad;
        base[g] = std::max(w.greekColumnMinWidths[g], heading[g]);
        w.greekColumnWidths[g] = base[g];
    }
    // The measurement uses the full base widths set just above, so cuts from an earlier paint do
    // not carry over.
    const int overflow = greekColumnsOffset(w) + greekBlockWidth(w) - availableWidth;
    if (overflow <= 0) {
        return;
    }
    int room[kGreekCells];
    int slack = 0;
    for (int g = 0; g < kGreekCells; ++g) {
        // A column never shrinks below its heading, nor below its cell text unless that text is
        // wider than the minimum width; `need` therefore never exceeds `base`, and `room` is never
        // negative.
        const int need = std::max(heading[g], std::min(w.greekColumnMinWidths[g], cellTextWidths[g] + pad));
        room[g] = base[g] - need;
        slack += room[g];
    }
    int cut = std::min(slack, overflow);
    for (int g = 0; g < kGreekCells && slack > 0; ++g) {
        // Dividing by the slack still left makes rounding even out by the last column with room.
        // With rooms 10, 20, 0, 10, 0 and a cut of 20, the columns lose 5, 10, 0, 5 and 0.
        const int c = cut * room[g] / slack;
        w.greekColumnWidths[g] -= c;
        cut -= c;
        slack -= room[g];
    }
}

}  // namespace multileg

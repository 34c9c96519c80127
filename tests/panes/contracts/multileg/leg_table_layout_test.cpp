/*
 * Checks the arithmetic that lays out the leg table: which rectangle a column gets in a row, how
 * wide the Greek block is, and which cell lies under a point. Widths are measured or set into a
 * LegTableWidths first, then legColumnRect and hoveredCell read them, so these cases fill the
 * struct by hand or through a fake font. That keeps the expected pixels independent of installed
 * fonts.
 */
#include "panes/contracts/multileg/leg_table_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using multileg::LegTableWidths;
using platform::gfx::RECT;

LegTableWidths tableWidths() {
    LegTableWidths w;
    w.legCodeWidth = 60;
    w.priceColumnWidth = 50;
    w.countColumnWidth = 30;
    w.shortLabelWidth = 40;
    w.tableRowHeight = 22;
    return w;
}

// Widths and minimum widths start equal and sum to 4 * 80 + 60 = 380, the block width the cases
// below count with.
LegTableWidths withGreeks() {
    LegTableWidths w = tableWidths();
    w.greeksExpanded = true;
    const int columns[] = {80, 80, 80, 80, 60};
    for (int g = 0; g < multileg::kGreekCells; ++g) w.greekColumnWidths[g] = w.greekColumnMinWidths[g] = columns[g];
    return w;
}

// Six pixels a byte, eight for the digit 8: a font whose digits differ in width.
int fakeWidth(const std::string& text) {
    int width = 0;
    for (char c : text) width += c == '8' ? 8 : 6;
    return width;
}

TEST(MultiLegPaneLegTable, ColumnsFillTheRowWithSpareWidthOnThePriceColumns) {
    const RECT row{100, 0, 1100, 30};
    struct Case {
        int column;
        int left, right;
    };
    // Fixed widths sum to 483; the spare 517 goes 129, 129, 129 and 130 to columns 2, 3, 7 and 8.
    const Case cases[] = {
        {0, 100, 120}, {1, 120, 185}, {18, 185, 185}, {2, 185, 364}, {3, 364, 543}, {4, 543, 583},
        {5, 583, 623}, {6, 623, 663}, {7, 663, 842}, {8, 842, 1022}, {9, 1022, 1022}, {10, 1022, 1058},
        {11, 1058, 1080}, {12, 1080, 1100}, {13, 1100, 1100}, {17, 1100, 1100},
    };
    const LegTableWidths w = tableWidths();
    for (const Case& c : cases) {
        const RECT cell = multileg::legColumnRect(w, row, c.column);
        EXPECT_EQ(cell, (RECT{c.left, 0, c.right, 30})) << "column " << c.column << ": " << cell.left << ".." << cell.right;
    }
    EXPECT_EQ(multileg::legColumnRect(w, row, 19), RECT{});
    EXPECT_EQ(multileg::legColumnRect(w, row, -1), RECT{});

    // The Greek block ends the row.
    EXPECT_EQ(multileg::legColumnRect(withGreeks(), row, 13).left, 1100 - 380);
    EXPECT_EQ(multileg::legColumnRect(withGreeks(), row, 17), (RECT{1040, 0, 1100, 30}));

    // Shown optional columns take their widths; with no spare width left the row runs 3 past its edge.
    LegTableWidths optional = withGreeks();
    // The row now needs 483 + 380 plus 60 for column 18 and 80 for the multiplier, 1003 of the
    // 1000 available. The price columns therefore stay at their bare 50, and the last column ends
    // at 1103 instead of 1100.
    optional.multiplierColumn = true;
    optional.priceBasisColumn = true;
    EXPECT_EQ(multileg::legColumnRect(optional, row, 18), (RECT{185, 0, 245, 30}));
    const RECT multiplier = multileg::legColumnRect(optional, row, 9);
    EXPECT_EQ(multiplier.right - multiplier.left, 80);
    EXPECT_EQ(multileg::legColumnRect(optional, row, 2), (RECT{245, 0, 295, 30}));
    EXPECT_EQ(multileg::legColumnRect(optional, row, 17), (RECT{1043, 0, 1103, 30}));

    LegTableWidths scaled = tableWidths();
    // Fixed parts scale and measured text does not: column 0 grows from 20 to 30, while column 1
    // is the measured 60 plus its 5 scaled to 7.5, which comes out as 68.
    scaled.scale = 1.5f;
    EXPECT_EQ(multileg::legColumnRect(scaled, row, 1), (RECT{130, 0, 198, 30}));
}

TEST(MultiLegPaneLegTable, GreekBlockIsTheWiderOfItsColumnsAndSelectors) {
    LegTableWidths w = withGreeks();
    EXPECT_EQ(multileg::greekBlockWidth(w), 380);
    w.greekSelectorLabelWidth = 30;
    for (int& width : w.greekSelectorWidths) width = 200;
    EXPECT_EQ(multileg::greekBlockWidth(w), 3 * (200 + 30 + 8));
    w.greeksExpanded = false;
    EXPECT_EQ(multileg::greekBlockWidth(w), 0);
}

TEST(MultiLegPaneLegTable, MultiplierColumnShowsWhenMultipliersDiffer) {
    struct Case {
        std::vector<double> multipliers;
        bool differ;
    };
    // Lists with fewer than two entries cannot differ. A gap of 1e-9 around 10 still counts as
    // equal and 1e-8 against 0 does not, so rounding noise does not open the column.
    const Case cases[] = {
        {{}, false}, {{10}, false}, {{10, 10, 10}, false}, {{10, 10 + 1e-9}, false}, {{10, 10, 5}, true},
        {{0, 1e-8}, true}, {{0, 5e-10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(multileg::legMultipliersDiffer(c.multipliers), c.differ) << c.multipliers.size();
    }
}

TEST(MultiLegPaneLegTable, MeasuresTheGreekPanelInTheUiFont) {
    LegTableWidths w;
    // The Greek columns are the widest sample text plus 10: nine eights give 9 * 8 + 10 = 82, and
    // the eight characters of the percentage give 8 * 6 + 10 = 58.
    multileg::measureGreekPanel(w, 20, fakeWidth);
    EXPECT_EQ(w.priceColumnWidth, 52);
    EXPECT_EQ(w.countColumnWidth, 44);
    EXPECT_EQ(w.greekSelectorLabelWidth, 40);
    EXPECT_EQ(w.greekSelectorWidths[0], 76);
    EXPECT_EQ(w.greekSelectorWidths[1], 94);
    EXPECT_EQ(w.greekSelectorWidths[2], 58);
    EXPECT_EQ(w.greekColumnWidths[0], 82);  // nine eights
    EXPECT_EQ(w.greekColumnMinWidths[3], 82);
    EXPECT_EQ(w.greekColumnWidths[4], 58);  // "~100.00%" is narrower
}

TEST(MultiLegPaneLegTable, GreekColumnsGiveBackWhatTheirCellsDoNotNeed) {
    const multileg::GreekDisplay unit{};
    const int cells[multileg::kGreekCells] = {20, 50, 70, 70, 30};
    struct Case {
        int available;
        int widths[multileg::kGreekCells];
    };
    // The row needs 483 + 380; a cut is shared by the room each column has above its need
    // (40, 60, 80, 80, 40 with the headings at 40, 40, 40, 34 and 22).
    const Case cases[] = {
        {2000, {80, 80, 80, 80, 60}},
        {863, {80, 80, 80, 80, 60}},
        {800, {49, 64, 80, 80, 44}},
        {500, {40, 60, 80, 80, 40}},
    };
    // At 800 the row is 63 short and the columns can give 40, 20, 0, 0 and 20. The cut is shared
    // as 31, 16, 0, 0 and 16, which leaves 49, 64, 80, 80 and 44. At 500 the shortage exceeds
    // those 80, so the columns stop at their needs and the row overflows.
    for (const Case& c : cases) {
        LegTableWidths w = withGreeks();
        multileg::layoutGreekColumns(w, unit, cells, c.available, fakeWidth);
        for (int g = 0; g < multileg::kGreekCells; ++g) {
            EXPECT_EQ(w.greekColumnWidths[g], c.widths[g]) << c.available << " column " << g;
        }
    }
    // A heading wider than the minimum widens its column: "Gamma敞口变动" in cash exposure.
    LegTableWidths w = withGreeks();
    // The heading has 17 UTF-8 bytes, so it needs 102 + 10 = 112, more than the minimum of 80.
    multileg::layoutGreekColumns(w, multileg::GreekDisplay{1, 0, 0}, cells, 2000, fakeWidth);
    EXPECT_EQ(w.greekColumnWidths[1], fakeWidth("Gamma敞口变动") + 10);
}

}  // namespace

namespace {

TEST(MultiLegPaneLegTable, HoverNamesTheCellUnderTheMouseWithOpenBounds) {
    const multileg::LegTableWidths w = tableWidths();
    const RECT legs[multileg::kTableLegRows] = {{100, 40, 1100, 70}, {100, 70, 1100, 100}, {}, {}};
    const RECT combination{100, 100, 1100, 130};
    struct Case {
        int x, y;
        int column, legRow;
    };
    // A point on a border belongs to neither neighbour: x 583 ends column 4 and starts column 5,
    // so the column is -1 while the row is still found. On y 70, between the two leg rows, both
    // answers are -1.
    const Case cases[] = {
        {110, 50, 0, 0},   {600, 80, 5, 1},  {600, 110, 5, -1},  // the combination row names no leg
        {583, 80, -1, 1},  // on the border of columns 4 and 5
        {600, 70, -1, -1}, {600, 200, -1, -1}, {1090, 60, 12, 0},
    };
    for (const Case& c : cases) {
        const multileg::TableHover hover = multileg::hoveredCell(w, legs, combination, c.x, c.y);
        EXPECT_EQ(hover.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(hover.legRow, c.legRow) << c.x << "," << c.y;
    }
}

}  // namespace

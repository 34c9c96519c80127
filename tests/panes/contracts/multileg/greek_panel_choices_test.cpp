/*
 * Checks which Greek selector picks take effect and how a cell's value is coloured. A GreekDisplay
 * holds the state: pickGreekSelector changes it and reports whether it did, and greekSelectorItem
 * reads it back. The cash selectors respond once the display selector has been set to cash.
 */
#include "panes/contracts/multileg/greek_panel_choices.h"

#include <gtest/gtest.h>

namespace {

using multileg::GreekCell;
using multileg::GreekDisplay;

TEST(MultiLegPaneGreekSelectors, CashSelectorsIgnorePicksWhileUnitGreeksAreShown) {
    GreekDisplay display;
    EXPECT_TRUE(multileg::greekSelectorEnabled(display, multileg::kDisplaySelector));
    EXPECT_FALSE(multileg::greekSelectorEnabled(display, multileg::kCashModeSelector));
    EXPECT_FALSE(multileg::pickGreekSelector(display, multileg::kCashModeSelector, 1));
    EXPECT_FALSE(multileg::pickGreekSelector(display, multileg::kCashUnitSelector, 1));
    EXPECT_EQ(display.greekCashMode, 0);

    struct Case {
        int selector, item;
        bool changes;
    };
    // The rows share one display and depend on their order: the first pick turns the cash display
    // on, its repeat changes nothing, and the later cash picks succeed because of it. Items 2 and
    // -1 are out of range, and selector 3 is unknown.
    const Case picks[] = {
        {multileg::kDisplaySelector, 1, true},  {multileg::kDisplaySelector, 1, false},
        {multileg::kCashModeSelector, 2, false}, {multileg::kCashModeSelector, -1, false},
        {multileg::kCashModeSelector, 1, true}, {multileg::kCashUnitSelector, 1, true},
        {3, 1, false},
    };
    for (const Case& p : picks) {
        EXPECT_EQ(multileg::pickGreekSelector(display, p.selector, p.item), p.changes) << p.selector << "/" << p.item;
    }
    EXPECT_EQ(display.greekDisplayMode, 1);
    EXPECT_EQ(multileg::greekSelectorItem(display, multileg::kCashModeSelector), 1);
    EXPECT_EQ(multileg::greekSelectorItem(display, multileg::kCashUnitSelector), 1);
}

TEST(MultiLegPaneGreekSelectors, CellColourShowsTheSignOfCashAmounts) {
    const GreekDisplay unit{};
    const GreekDisplay cash{1, 0, 0};
    struct Case {
        GreekDisplay display;
        GreekCell cell;
        int index;
        platform::gfx::COLORREF colour;
    };
    // COLORREF holds blue, green and red from high byte to low, so 0x3232FF is red for a positive
    // amount and 0x35AC35 green for a negative one. A value missing by status or by NaN is grey in
    // both displays.
    const Case cases[] = {
        {cash, {5, 0, false}, 0, 0x3232FF},  {cash, {-5, 0, false}, 3, 0x35AC35}, {cash, {0, 0, false}, 1, 0xFFFFFF},
        {cash, {0.2, 0, false}, 4, 0xFFFFFF}, {unit, {-5, 0, false}, 0, 0xFFFFFF}, {cash, {5, 4, false}, 0, 0x808080},
        {unit, {multileg::kNaN, 0, false}, 0, 0x808080},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(multileg::greekCellColour(c.display, c.cell, c.index), c.colour) << c.cell.value << " " << c.index;
    }
}

}  // namespace

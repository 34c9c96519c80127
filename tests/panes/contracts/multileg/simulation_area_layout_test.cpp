/*
 * Checks the exact pixel rectangles of the three simulation sliders for a wide, a narrow, a hidden
 * and a scaled pane.
 */
#include "panes/contracts/multileg/simulation_area_layout.h"

#include <gtest/gtest.h>

namespace {

using platform::gfx::RECT;

const multileg::SimulationLabelWidths kLabels{60, 70, 120, 40};

TEST(MultiLegPaneSimulationArea, SlidersShareTheNarrowerHalfAndKeepSixtyPixels) {
    struct Case {
        bool visible;
        int width;
        RECT date, price, volatility;
    };
    // Height 400 and a 16-pixel font put the rows at 358 and 379; the left half leaves 188, the right 268.
    const Case cases[] = {
        {true, 800, {212, 358, 390, 378}, {212, 379, 390, 399}, {612, 379, 790, 399}},
        {true, 300, {80, 358, 140, 378}, {80, 379, 140, 399}, {230, 379, 290, 399}},
        {false, 800, multileg::kParkedSlider, multileg::kParkedSlider, multileg::kParkedSlider},
    };
    for (const Case& c : cases) {
        // Right edges end 10 pixels before the middle and before the pane's edge. At width 300 the
        // left slider runs from 80 to 140, exactly the 60-pixel minimum.
        const multileg::SimulationSliderRects r =
            multileg::layoutSimulationSliders(c.visible, c.width, 400, 16, 1.0f, kLabels);
        EXPECT_EQ(r.date, c.date) << c.width << " " << r.date.left << "," << r.date.right;
        EXPECT_EQ(r.price, c.price) << c.width;
        EXPECT_EQ(r.volatility, c.volatility) << c.width << " " << r.volatility.left;
    }
    // At 1.5 the unit gap grows to 18 pixels.
    const multileg::SimulationSliderRects scaled = multileg::layoutSimulationSliders(true, 800, 400, 24, 1.5f, kLabels);
    // The left edge moves from 212 to 218 with the gap while the right edge stays at 390, leaving
    // 172 pixels.
    EXPECT_EQ(scaled.date, (RECT{218, 346, 390, 366}));
}

}  // namespace

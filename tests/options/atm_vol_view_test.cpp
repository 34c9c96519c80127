// The ATM volatility view: its layout by pane size, the day ticks, the tooltip's box, what the cursor
// shows over rings and bars, and its picture at scales 1 and 1.5 against kept references.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "gfx_test_support.h"
#include "options/overview/atm_vol_view.h"
#include "view_window_fixture.h"
#include "vol_chain_fixture.h"

namespace {

using namespace options;
namespace gfx = platform::gfx;

TEST(AtmVolViewLayout, GridFollowsTheWidthRightOfTheCharts) {
    // One underlying: one cell filling the area right of the left column.
    const VolViewLayout one = layoutVolView({0, 0, 1200, 600}, 1);
    ASSERT_EQ(one.cells.size(), 1u);
    EXPECT_FLOAT_EQ(one.atmChart.right, 280);  // 0.22 of the width is less than 280, 0.4 more
    EXPECT_FLOAT_EQ(one.cells[0].left, one.atmChart.right + 6);
    EXPECT_FLOAT_EQ(one.cells[0].right, 1194);
    EXPECT_FLOAT_EQ(one.cells[0].bottom - one.cells[0].top, 594);
    // Charts split the height with 6 pixels between them.
    EXPECT_FLOAT_EQ(one.skewChart.top - one.atmChart.bottom, 6);
    EXPECT_FLOAT_EQ(one.skewChart.bottom, 594);

    // Less than 380 pixels right of the column: one column, cells stacked at least 180 high.
    const VolViewLayout narrow = layoutVolView({0, 0, 706, 300}, 3);
    ASSERT_EQ(narrow.cells.size(), 3u);
    EXPECT_FLOAT_EQ(narrow.atmChart.right, 280);
    for (const SubViewRect& c : narrow.cells) {
        EXPECT_FLOAT_EQ(c.left, 286);
        EXPECT_FLOAT_EQ(c.bottom - c.top, 180);
    }
    EXPECT_FLOAT_EQ(narrow.cells[2].top, 2 * 186);

    // Wide: the left column at 0.22 of the width, columns of at least 380 pixels.
    const VolViewLayout wide = layoutVolView({0, 0, 1606, 600}, 5);
    EXPECT_FLOAT_EQ(wide.atmChart.right, 352);
    EXPECT_FLOAT_EQ(wide.cells[2].top, 0);
    EXPECT_FLOAT_EQ(wide.cells[3].top, wide.cells[0].bottom + 6);
    EXPECT_FLOAT_EQ(wide.cells[3].left, wide.cells[0].left);
    // Two underlyings on a grid of three columns: two columns.
    const VolViewLayout two = layoutVolView({0, 0, 1606, 600}, 2);
    EXPECT_FLOAT_EQ(two.cells[1].right, 1600);
}

TEST(AtmVolViewLayout, DayTicksAndTooltipBox) {
    const struct {
        double maxDays;
        int step;
    } ticks[] = {{0, 10}, {60, 10}, {61, 20}, {130, 50}, {301, 100}, {1000, 200}, {2400, 400}, {2500, 800}};
    for (const auto& c : ticks) EXPECT_EQ(dayTickStep(c.maxDays), c.step) << c.maxDays;

    EXPECT_EQ(estimateTooltipTextWidth("ATM 1"), 35);
    EXPECT_EQ(estimateTooltipTextWidth("今日: 1"), 13 * 2 + 7 * 3);
    EXPECT_EQ(estimateTooltipTextWidth("\xC2\xB1"), 10);

    const SubViewRect view{0, 0, 400, 300};
    VolTooltip tip{true, {100, 100}, "3500", "", ""};
    const SubViewRect plain = placeVolTooltip(tip, view);
    EXPECT_FLOAT_EQ(plain.left, 112);
    EXPECT_FLOAT_EQ(plain.right - plain.left, 60);  // at least 40 wide plus 20
    EXPECT_FLOAT_EQ(plain.bottom - plain.top, 34);
    tip.line1 = "a";
    tip.line2 = "b";
    tip.point = {390, 290};  // near the bottom-right corner: to the left of and above the cursor
    const SubViewRect flipped = placeVolTooltip(tip, view);
    EXPECT_FLOAT_EQ(flipped.right, 378);
    EXPECT_FLOAT_EQ(flipped.bottom, 278);
    EXPECT_FLOAT_EQ(flipped.bottom - flipped.top, 70);
    tip.point = {5, 290};  // flipped above, and kept inside the view on the left
    tip.title = std::string(60, 'x');
    EXPECT_FLOAT_EQ(placeVolTooltip(tip, view).left, 0);
}

class AtmVolView : public ViewWindowTest {
protected:
    // One paint of the view over a window of w x h pixels at the scale.
    const gfx::Image& paint(int w, int h, float scale, SubViewPoint cursor = {-1, -1}) {
        window(w, h, scale);
        beginFrame();
        view.chain = &fixture.chain;
        view.onMouseMove(0, cursor);
        const SubViewRect content{0, 0, static_cast<float>(w), static_cast<float>(h)};
        view.layout(ctx.get(), content);
        view.paint(ctx.get(), content, true);  // the 3-D pass draws nothing
        view.paint(ctx.get(), content, false);
        return endFrame();
    }

    vol_fixture::VolChain fixture;
    COptionSubView_Vol view;
};

TEST_F(AtmVolView, AtmVolViewPictureAtBothScales) {
    expectMatchesReference(paint(1200, 520, 1.0f), "atm_vol_view", 24, 120);
    // Three panels, each valid one with its "3D" button.
    EXPECT_EQ(view.buttonHits().size(), 2u);
    expectMatchesReference(paint(1200, 520, 1.5f), "atm_vol_view_scale_1_5", 24, 160);
}

TEST_F(AtmVolView, AtmVolViewThreeDButtonFillsWhileTheCursorIsOnIt) {
    paint(1200, 520, 1.0f);
    ASSERT_FALSE(view.buttonHits().empty());
    const SubViewRect b = view.buttonHits().front().rect;
    // A point of the button's face away from its label.
    const int x = static_cast<int>(b.left) + 3, y = static_cast<int>(b.top + b.bottom) / 2;
    EXPECT_EQ(paint(1200, 520, 1.0f).pixel(x, y) & 0xFFFFFF, 0x000000u) << "not filled without the cursor";
    // COLORREF 0x463832 is red 0x32, green 0x38, blue 0x46.
    EXPECT_EQ(paint(1200, 520, 1.0f, {b.left, b.top}).pixel(x, y) & 0xFFFFFF, 0x323846u) << "edges count as inside";
}

TEST_F(AtmVolView, AtmVolViewTooltipsFollowTheCursor) {
    const VolViewLayout l = layoutVolView({0, 0, 1200, 520}, 3);
    paint(1200, 520, 1.0f);
    EXPECT_FALSE(view.tooltip().visible);

    // The ATM ring of 2505, whose coverage is low: its chart point at 66 of 66 days.
    const SubViewRect plot{l.atmChart.left + 42, l.atmChart.top + 30, l.atmChart.right - 12, l.atmChart.bottom - 26};
    const double vmin = std::floor(vol_fixture::smile(3500, -1) / 0.5) * 0.5 - 0.5;
    const double vmax = std::ceil(vol_fixture::smile(3500, 1.5) / 0.5) * 0.5 + 0.5;
    const float y = static_cast<float>(plot.bottom - (vol_fixture::smile(3500, -1) - vmin) / (vmax - vmin) * (plot.bottom - plot.top));
    paint(1200, 520, 1.0f, {plot.right - 3, y + 4});
    ASSERT_TRUE(view.tooltip().visible);
    EXPECT_EQ(view.tooltip().title, "2505  66天");
    EXPECT_EQ(view.tooltip().line1, "今日: 19.00 (低可信 覆盖50%)");
    EXPECT_EQ(view.tooltip().line2, "");

    // Coverage 0.75 exactly is not low: the same ring with coverage 0.75.
    fixture.chain.statesByKey["2505"].live.coverage = 0.75;
    paint(1200, 520, 1.0f, {plot.right - 3, y + 4});
    EXPECT_EQ(view.tooltip().line1, "今日: 19.00");
    fixture.chain.statesByKey["2505"].live.coverage = 0.5;

    // Over the smile ring at 3500 of the first panel, which also stands over the open-interest bars:
    // the smile's tooltip wins.
    const SubViewRect& cell = l.cells[0];
    const SubViewRect p{cell.left + 42, cell.top + 28, cell.right - 46, cell.bottom - 24};
    const double low = 3300 - 400 * 0.03, high = 3700 + 400 * 0.03;
    const float x = static_cast<float>(p.left + (3500 - low) / (high - low) * (p.right - p.left));
    double smin = vol_fixture::smile(3300, 0), smax = smin;
    for (double K = 3300; K <= 3700; K += 20) {
        smin = std::min(smin, vol_fixture::smile(K, 0));
        smax = std::max(smax, vol_fixture::smile(K, 1.5));
    }
    smin = std::floor(2 * smin) / 2 - 0.5;
    smax = std::ceil(2 * smax) / 2 + 0.5;
    const float ring = static_cast<float>(p.bottom - (vol_fixture::smile(3500, 0) - smin) / (smax - smin) * (p.bottom - p.top));
    paint(1200, 520, 1.0f, {x + 2, ring - 2});
    ASSERT_TRUE(view.tooltip().visible);
    EXPECT_EQ(view.tooltip().title, "行权价 3500");
    EXPECT_EQ(view.tooltip().line1, "今日隐波 20.000");
    EXPECT_EQ(view.tooltip().line2, "昨日隐波 21.500");

    // Low over the 3700 strike: its bars, the missing put counted 0.
    const float x3700 = static_cast<float>(p.left + (3700 - low) / (high - low) * (p.right - p.left));
    paint(1200, 520, 1.0f, {x3700, p.bottom - 1});
    ASSERT_TRUE(view.tooltip().visible);
    EXPECT_EQ(view.tooltip().title, "3700");
    EXPECT_EQ(view.tooltip().line1, "认购: 今仓 4800  日增仓 300");
    EXPECT_EQ(view.tooltip().line2, "认沽: 今仓 0  日增仓 0");
}

TEST_F(AtmVolView, AtmVolViewDrawsNothingWithoutUnderlyings) {
    fixture.chain.underlyings.clear();
    const gfx::Image& image = paint(300, 200, 1.0f);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    EXPECT_TRUE(view.buttonHits().empty());
}

}  // namespace

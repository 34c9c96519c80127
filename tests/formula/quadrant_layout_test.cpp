/*
 * Exercises the quadrant pane's timing, geometry, texts and drop handling as plain function calls,
 * with no window or back end. Most tests place inputs on both sides of a limit, so a comparison
 * that is off by one fails a single row. The anchor joins several of them: a drop produces it, 0
 * stands for none, and a set one brings up the return button and changes the status line. No state
 * passes from one test to the next.
 */
#include "formula/quadrant/quadrant_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tillerbay;
using platform::ui::POINT;
using platform::ui::RECT;

namespace {

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A last-result time of 0 counts as no result yet, so the start is due even at 5. Otherwise 60'000
// ms must have passed: 60'999 - 1000 is one short, 61'000 - 1000 is enough. A running computation,
// or a lacking executor or window, blocks a start that is due.
TEST(QuadrantPaneRefresh, StartsOnceThenEverySixtySecondsAfterTheResult) {
    struct Case {
        bool computing;
        std::int64_t last, now;
        bool executor, window, starts;
    } cases[] = {
        {false, 0, 5, true, true, true},          {true, 0, 5, true, true, false},
        {false, 1000, 60'999, true, true, false}, {false, 1000, 61'000, true, true, true},
        {false, 0, 5, false, true, false},        {false, 0, 5, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rrgShouldStartComputation(c.computing, c.last, c.now, c.executor, c.window), c.starts)
            << c.computing << " " << c.last << " " << c.now;
}

TEST(QuadrantPaneLayout, HandleButtonAndPlotFollowTheRowHeight) {
    const RrgLayout latest = rrgLayout(RECT{0, 0, 400, 300}, 24, false);
    EXPECT_TRUE(sameRect(latest.handle, RECT{10, 8, 50, 30}));
    EXPECT_TRUE(sameRect(latest.returnButton, RECT{0, 0, 0, 0}));
    EXPECT_TRUE(sameRect(latest.plot, RECT{52, 40, 388, 274}));
    EXPECT_TRUE(latest.plotDrawn);
    const RrgLayout anchored = rrgLayout(RECT{0, 0, 400, 300}, 24, true);
    EXPECT_TRUE(sameRect(anchored.returnButton, RECT{326, 8, 390, 30}));
    // 80 pixels is enough; 79 is not, in either direction.
    EXPECT_TRUE(rrgLayout(RECT{0, 0, 144, 146}, 24, false).plotDrawn);
    // The margins take 52 + 12 pixels across and 40 + 26 down, so a width of 143 and a height of
    // 145 each leave 79.
    EXPECT_FALSE(rrgLayout(RECT{0, 0, 143, 300}, 24, false).plotDrawn);
    EXPECT_FALSE(rrgLayout(RECT{0, 0, 400, 145}, 24, false).plotDrawn);
}

TEST(QuadrantPaneTexts, StatusLineAndEmptyPlot) {
    EXPECT_EQ(rrgStatusLine(0, 3), "最新(60s刷新)  品种 3 个(自选)  PHI快线3/慢线100 日线");
    // 2024-01-02 15:00:00 China time.
    EXPECT_EQ(rrgStatusLine(1704178800, 12), "锚定 20240102150000  品种 12 个(自选)  PHI快线3/慢线100 日线");
    EXPECT_EQ(rrgEmptyPlotText("自选列表查询失败", true), "自选列表查询失败");
    EXPECT_EQ(rrgEmptyPlotText("", true), "计算中...");
    EXPECT_EQ(rrgEmptyPlotText("", false), "暂无数据");
}

TEST(QuadrantPaneHover, HeadsWithinTenPixelsDimTheOthers) {
    const std::vector<POINT> heads = {{kRrgNoHead, kRrgNoHead}, {100, 100}, {105, 95}};
    struct Case {
        int x, y, item;
    } cases[] = {{110, 110, 1}, {111, 100, 2}, {115, 85, 2}, {116, 100, -1}, {-30000, -30000, -1}};
    // Distance is taken per axis: (110, 110) is ten away from head 1 both ways and hits, while
    // (111, 100) is eleven across and falls to head 2.
    for (const Case& c : cases) EXPECT_EQ(rrgHoveredItem(heads, c.x, c.y), c.item) << c.x << "," << c.y;
    // Every item hovered in turn: it is drawn wide and opaque, every other one at 0.3.
    for (int hovered = 0; hovered < 3; ++hovered)
        for (int k = 0; k < 3; ++k) {
            const RrgStroke s = rrgItemStroke(k, hovered);
            EXPECT_FLOAT_EQ(s.width, k == hovered ? 3.0f : 1.6f);
            EXPECT_FLOAT_EQ(s.opacity, k == hovered ? 1.0f : 0.3f);
        }
    // -1 means nothing is hovered, and then no item is dimmed.
    EXPECT_FLOAT_EQ(rrgItemStroke(2, -1).opacity, 1.0f);
    EXPECT_EQ(rrgItemColour(0), platform::ui::RGB(230, 80, 70));
    EXPECT_EQ(rrgItemColour(13), platform::ui::RGB(70, 140, 240));
}

TEST(QuadrantPaneDrop, AnchorIsTheBarUnderAPointStrictlyInside) {
    const RECT data{100, 50, 500, 350};
    // Puts time 0 at x 150 and -10'000 at x 140, so those two drops lie inside the rectangle yet
    // give no anchor: a time must be positive.
    auto timeAt = [](double x) { return static_cast<std::int32_t>(x) * 1000 - 150'000; };
    struct Case {
        POINT drop;
        std::int32_t anchor;
    } cases[] = {{{300, 200}, 150'000}, {{100, 200}, 0}, {{499, 349}, 349'000}, {{500, 200}, 0},
                 {{300, 50}, 0},        {{150, 200}, 0}, {{140, 200}, 0}};
    for (const Case& c : cases) EXPECT_EQ(rrgAnchorFromDrop(data, c.drop, timeAt), c.anchor) << c.drop.x << "," << c.drop.y;
}

TEST(QuadrantPaneMapping, RangeEdgesMeetThePlotEdges) {
    const RrgPlotRange range{90, 110, 95, 105};
    const RECT plot{52, 40, 452, 240};
    EXPECT_EQ(rrgPixel(range, plot, 90, 95).x, 52);
    // Screen y grows downwards, so the lowest momentum lands on the plot's bottom edge.
    EXPECT_EQ(rrgPixel(range, plot, 90, 95).y, 240);
    EXPECT_EQ(rrgPixel(range, plot, 110, 105).x, 452);
    EXPECT_EQ(rrgPixel(range, plot, 110, 105).y, 40);
    EXPECT_EQ(rrgPixel(range, plot, 100, 100).x, 252);
    EXPECT_EQ(rrgPixel(range, plot, 100, 100).y, 140);
}

}  // namespace

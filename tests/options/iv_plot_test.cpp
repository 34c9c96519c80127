// The IV plot: its layout without series and with empty ones, zero-wide and single-category ranges,
// hover over dropped points and over two lines, and its pictures (three lines with legend and a
// tooltip flipped at the corner; a legend too wide for its band) against kept references; the title,
// legend and axes laid from their kept picture equal the same parts drawn straight, until the layout
// or the legend changes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "options/plot/iv_plot.h"
#include "platform/os/code_page.h"
#include "view_window_fixture.h"

namespace {

using namespace options;
namespace gfx = platform::gfx;
using tillerbay::ZRDoubleXYDataSeries;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<ZRDoubleXYDataSeries> series(const char* name, const std::vector<double>& ys) {
    auto s = std::make_unique<ZRDoubleXYDataSeries>(platform::os::utf8ToGbk(name).c_str(), 16, static_cast<int>(ys.size()));
    for (std::size_t i = 0; i < ys.size(); ++i)
        if (!std::isnan(ys[i])) s->setAt(static_cast<int>(i), static_cast<double>(i), ys[i]);
    return s;
}

std::unique_ptr<ZROptionIVLineRenderer> line(std::uint32_t colour, int width) {
    auto r = std::make_unique<ZROptionIVLineRenderer>();
    r->lineColour = r->markerColour = colour;
    r->lineWidth = width;
    return r;
}

std::vector<std::string> expiryLabels(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(platform::os::utf8ToGbk("2025" + std::to_string(4 + i) + "\n" + std::to_string(30 * i + 5) + "天"));
    return out;
}

class IvPlot : public ViewWindowTest {
protected:
    void layout() {
        std::unique_lock<std::shared_mutex> guard(plot.lock);
        plot.layout(ctx.get(), RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    const gfx::Image& draw() {
        beginFrame();
        plot.draw(ctx.get(), RectF{0, 0, static_cast<float>(width), static_cast<float>(height)});
        return endFrame();
    }
    // Three lines as the term structure shows them, the ATM line missing at the second expiry.
    void threeLines() {
        lines.push_back(series("25D-Call", {24, 22.5, 21.8, 21}));
        lines.push_back(series("ATM", {21, kNaN, 19.5, 19.2}));
        lines.push_back(series("25D-Put", {26, 24, 23.1, 22.5}));
        plot.addSeries(lines[0].get(), line(255, 1));
        plot.addSeries(lines[1].get(), line(0xFFFFFF, 1));
        plot.addSeries(lines[2].get(), line(0x00FF00, 2));
        plot.labels = expiryLabels(4);
        plot.title = "期限结构";
        plot.showTitle = false;
        plot.showLegend = true;
        plot.setTooltipProvider([this](tillerbay::D3DWindowContext*, int s, int p) {
            return "2025" + std::to_string(4 + p) + ": " + std::to_string(static_cast<int>(lines[static_cast<std::size_t>(s)]->valueAt(p) * 100));
        });
    }
    // Where the last draw put slot k of series s.
    ZROptionIVLineRenderer::Point pointOf(int s, int k) const {
        for (const auto& p : plot.renderers[static_cast<std::size_t>(s)]->points)
            if (p.index == k) return p;
        return {-1, -1, -1};
    }

    OptionIVPlot plot;
    std::vector<std::unique_ptr<ZRDoubleXYDataSeries>> lines;
};

TEST(IvPlotRanges, ZeroWideRangesAreWidened) {
    const struct {
        double low, high, wantLow, wantHigh;
    } cases[] = {{0, 0, -0.5, 0.5}, {20, 20, 19.8, 20.2}, {-2, -2, -2.02, -1.98}, {1, 3, 1, 3}};
    for (const auto& c : cases) {
        double low = c.low, high = c.high;
        widenZeroRange(low, high);
        EXPECT_DOUBLE_EQ(low, c.wantLow) << c.low;
        EXPECT_DOUBLE_EQ(high, c.wantHigh) << c.high;
    }
}

TEST_F(IvPlot, IvPlotLayoutWithoutSeriesOrValuesKeepsLabelsAndRanges) {
    window(400, 240);
    plot.labels = expiryLabels(2);
    layout();
    EXPECT_TRUE(plot.categoryAxis->categories.empty());  // labels are taken only with series
    EXPECT_DOUBLE_EQ(plot.leftAxis->lower, 0);
    EXPECT_DOUBLE_EQ(plot.leftAxis->upper, 1);
    EXPECT_GT(plot.dataArea.left, 0);
    EXPECT_LT(plot.dataArea.bottom, 240);
    EXPECT_GT(plot.titleBand.bottom, 0);  // the title band is there by default, the legend band not
    EXPECT_FLOAT_EQ(plot.legendBand.bottom, plot.titleBand.bottom);

    // A series of NaN only: the labels come, the range stays, no point is drawn.
    lines.push_back(series("ATM", {kNaN, kNaN}));
    plot.addSeries(lines[0].get(), line(0xFFFFFF, 1));
    layout();
    EXPECT_EQ(plot.categoryAxis->categories.size(), 2u);
    ASSERT_EQ(plot.categoryAxis->categoryLines[1].size(), 2u);
    EXPECT_DOUBLE_EQ(plot.leftAxis->upper, 1);
    draw();
    EXPECT_TRUE(plot.renderers[0]->points.empty());
}

TEST_F(IvPlot, IvPlotCentresOneCategoryAndWidensOneValue) {
    window(400, 240);
    lines.push_back(series("偏度", {2.5}));
    plot.addSeries(lines[0].get(), line(0xD47800, 2));
    plot.labels = expiryLabels(1);
    layout();
    draw();
    ASSERT_EQ(plot.renderers[0]->points.size(), 1u);
    const auto p = plot.renderers[0]->points[0];
    EXPECT_FLOAT_EQ(p.x, (plot.dataArea.left + plot.dataArea.right) / 2);
    EXPECT_NEAR(p.y, (plot.dataArea.top + plot.dataArea.bottom) / 2, 0.5);
    EXPECT_LT(plot.leftAxis->lower, 2.5);
    EXPECT_GT(plot.leftAxis->upper, 2.5);
}

TEST_F(IvPlot, IvPlotHoverNamesTheSlotAndTheLastLineWins) {
    window(600, 300);
    threeLines();
    layout();
    draw();
    // The ATM line dropped its second slot: its third point is slot 2.
    ASSERT_EQ(plot.renderers[1]->points.size(), 3u);
    const auto atm = pointOf(1, 2);
    plot.onMouseMove(static_cast<int>(atm.x), static_cast<int>(atm.y));
    EXPECT_EQ(plot.hoverSeries, 1);
    EXPECT_EQ(plot.hoverPoint, 2);
    // Outside the 6-pixel square: nothing.
    plot.onMouseMove(static_cast<int>(atm.x) + 7, static_cast<int>(atm.y));
    EXPECT_EQ(plot.hoverSeries, -1);
    EXPECT_EQ(plot.hoverPoint, -1);
    // Two lines through the same point: the one added last.
    lines.push_back(series("copy", {24, 22.5, 21.8, 21}));
    plot.addSeries(lines[3].get(), line(0x808080, 1));
    draw();
    const auto call = pointOf(0, 1);
    plot.onMouseMove(static_cast<int>(call.x), static_cast<int>(call.y));
    EXPECT_EQ(plot.hoverSeries, 3);
    EXPECT_EQ(plot.hoverPoint, 1);
}

TEST_F(IvPlot, IvPlotPictures) {
    for (float scale : {1.0f, 1.5f}) {
        window(600, 300, scale);
        if (lines.empty()) threeLines();
        layout();
        draw();
        // The last put point sits near the bottom-right corner of the data: its tooltip flips to the
        // left of and above the mouse.
        const auto put = pointOf(2, 3);
        plot.onMouseMove(static_cast<int>(put.x), static_cast<int>(put.y));
        ASSERT_EQ(plot.hoverSeries, 2);
        expectMatchesReference(draw(), scale == 1.0f ? "iv_plot_three_lines" : "iv_plot_three_lines_scale_1_5", 24, 80);
    }
    // A legend wider than its band is left out.
    window(120, 200);
    layout();
    plot.onMouseMove(-100, -100);
    expectMatchesReference(draw(), "iv_plot_narrow", 24, 40);
}

TEST_F(IvPlot, IvPlotKeptAxesAndLegendEqualTheStraightDrawingUntilTheyChange) {
    window(600, 300);
    threeLines();
    layout();
    const auto straight = [&] {
        plot.keepStaticParts = false;
        gfx::Image image = draw();
        plot.keepStaticParts = true;
        EXPECT_FALSE(plot.drewKeptStaticParts());
        return image;
    };
    const auto kept = [&] {
        gfx::Image image = draw();
        EXPECT_TRUE(plot.drewKeptStaticParts());
        return image;
    };
    const auto expectSame = [](const gfx::Image& a, const gfx::Image& b, const char* what) {
        const PixelDiff d = comparePixels(a, b, 2);
        EXPECT_EQ(d.differing, 0) << what << ": largest difference " << d.maxChannel;
    };
    const gfx::Image first = straight();
    expectSame(kept(), first, "the picture's first draw");
    expectSame(kept(), first, "a draw from the kept picture");

    // A new label and a higher value move the axes; a renamed line changes the legend.
    lines[0]->setAt(0, 0, 31);
    plot.labels.back() = platform::os::utf8ToGbk("202512\n99天");
    layout();
    const gfx::Image moved = straight();
    EXPECT_GT(comparePixels(moved, first, 2).differing, 0);
    expectSame(kept(), moved, "after a layout");
    std::snprintf(lines[1]->ownName, sizeof lines[1]->ownName, "%s", "ATM-1");
    const gfx::Image renamed = straight();
    EXPECT_GT(comparePixels(renamed, moved, 2).differing, 0);
    expectSame(kept(), renamed, "after a rename");
}

}  // namespace

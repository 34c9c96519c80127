/*
 * Checks the payoff chart by comparing an offscreen window with stored reference images, and by
 * reading its ranges, axis mapping and pixels directly. A pane window owns both model and chart,
 * and the fixture builds a new one around a 3500 straddle for each window test. A change of axis
 * mode passes through the model's recompute to the curves, then through rebuildAxes to the chart,
 * and reaches the screen with the next paint, so those steps keep that order. Two of the tests
 * need no pane and set up their chart or axis by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "payoff_fixture.h"
#include "platform/gfx/image.h"
#include "platform/ui/application.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"

namespace {

using namespace payoff_fixture;
using options::OptionPayoffChart;
using options::OptionPayoffModel;
using options::PayoffRange;
namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace gfx = platform::gfx;

// The pane a chart lives in: it owns the model and the chart, paints the chart over its client area,
// forwards the mouse and switches the modes on header clicks, as the multi-leg panes do.
class ChartPane : public ui::Window {
public:
    OptionPayoffModel model;
    // Declared after the model, so it is destroyed first: its payoffModel is set to the address of
    // that model.
    OptionPayoffChart chart;
    // Goes up at the end of each paint. expectScreen waits for it to pass its earlier value, so a
    // capture cannot show the state before the change.
    int paints = 0;

    ui::LRESULT windowProc(ui::UINT m, ui::WPARAM w, ui::LPARAM l) override {
        switch (m) {
        case ui::WM_PAINT: {
            ui::PaintScope ps(hwnd());
            ui::RECT client{};
            ui::GetClientRect(hwnd(), &client);
            // The chart above, the pane's dark header row with the mode buttons below it.
            static const gfx::HGDIOBJ dark = gfx::CreateSolidBrush(gfx::RGB(40, 44, 52));
            ps.dc().FillRect(gfx::RECT{0, client.bottom - 26, client.right, client.bottom}, dark);
            // The header takes the bottom 26 pixels and the chart gets the rest: in a client area
            // 300 high the strip starts at 274. Both header fields are set before paint, which is
            // passed only the upper area.
            chart.headerTop = client.bottom - 26;
            chart.headerHeight = 26;
            chart.paint(ps.dc(), 0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom - 26));
            ++paints;
            return 0;
        }
        case ui::WM_MOUSEMOVE:
            // Set by a move and not cleared by any message here, so a test that wants a picture
            // without the crosshair has to reset it itself.
            chart.hoverActive = true;
            chart.hoverPixel[0] = ui::GET_X_LPARAM(l);
            chart.hoverPixel[1] = ui::GET_Y_LPARAM(l);
            ui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        case ui::WM_LBUTTONDOWN: {
            const ui::POINT p{ui::GET_X_LPARAM(l), ui::GET_Y_LPARAM(l)};
            // Right and bottom edges are excluded, so a rectangle of zero width or height can't be
            // hit.
            auto inside = [&](const gfx::RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
            // Each click steps to the next mode and wraps around: x mode 4 goes back to 0 and y
            // mode 6 goes back to 0. A click outside both buttons returns early and leaves the
            // curves and axes as they are.
            if (inside(chart.xModeRect)) model.xAxis = (model.xAxis + 1) % 5;
            else if (inside(chart.yModeRect)) model.yAxis = (model.yAxis + 1) % 7;
            else return 0;
            // The curves are sampled for the new mode first, because the axes are then rebuilt
            // from them.
            model.recompute();
            chart.rebuildAxes();
            ui::InvalidateRect(hwnd(), nullptr, false);
            return 0;
        }
        default:
            return defWindowProc(m, w, l);
        }
    }
};

class PayoffChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::testing::StartOffscreen();
        // A function-local static, so the class is registered once per process although SetUp runs
        // before each test.
        static const bool registered = ui::RegisterClass(ui::WNDCLASS{"KsPayoffChartPane", 0, nullptr, nullptr});
        (void)registered;
        pane = std::make_unique<ChartPane>();
        // The origin 40, 40 and the size 480 x 300 appear again in expectScreen's capture
        // rectangle, and the origin in screen() and the mouse positions. They have to change
        // together, or captures and clicks miss the pane.
        ASSERT_TRUE(pane->create("KsPayoffChartPane", u"payoff", ui::WS_POPUP | ui::WS_VISIBLE, 0,
                                 ui::RECT{40, 40, 40 + 480, 40 + 300}, nullptr));
        prepare(pane->model, 3500);
        // A long straddle of the 3500 call and put, 100 each.
        pane->model.setCombination(combination(leg(futuresOption("rb2504C3500", 1, 3500), 1, 1, 100),
                                               leg(futuresOption("rb2504P3500", -1, 3500), 1, 1, 100)),
                                   nullptr);
        pane->model.recompute();
        // The chart borrows the model and the window handle from the pane, and both are set before
        // the first rebuildAxes.
        pane->chart.payoffModel = &pane->model;
        pane->chart.owner = pane->hwnd();
        pane->chart.rebuildAxes();
    }
    void TearDown() override {
        // The window goes while its object still exists, since messages sent during destruction
        // end up in windowProc. The short pump then handles what is left in the queue before the
        // next test.
        pane->destroyWindow();
        pane.reset();
        ui::testing::PumpFor(1);
    }

    // Paints and compares the pane with references/<name>.png.
    void expectScreen(const std::string& name) {
        // Read before the invalidation, so a paint that comes at once still counts as newer.
        const int before = pane->paints;
        ui::InvalidateRect(pane->hwnd(), nullptr, false);
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->paints > before; }));
        const std::string shot = ui::testing::OutputPath("payoff_" + name + ".png");
        ASSERT_TRUE(ui::SaveDesktopPng(shot.c_str(), ui::RECT{40, 40, 40 + 480, 40 + 300}));
        const auto drawn = gfx::Image::loadPng(shot);
        ASSERT_TRUE(drawn);
        const fs::path reference = fs::path(KS_SOURCE_DIR) / "tests/options/references" / (name + ".png");
        const char* update = std::getenv("KESTRUNE_UPDATE_REFERENCES");
        auto kept = gfx::Image::loadPng(reference.string());
        // In update mode the new drawing replaces the reference and the function returns before
        // any comparison, so a missing or different reference does not fail the run.
        if (update != nullptr && std::string(update) == "1") {
            fs::create_directories(reference.parent_path());
            ASSERT_TRUE(drawn->savePng(reference.string()));
            return;
        }
        ASSERT_TRUE(kept) << "no reference " << reference << "; drawn " << shot;
        // Equal sizes are required before the loop, which reads both images at the same
        // coordinates.
        ASSERT_EQ(kept->width(), drawn->width());
        ASSERT_EQ(kept->height(), drawn->height());
        int differing = 0;
        for (int y = 0; y < drawn->height(); ++y) {
            for (int x = 0; x < drawn->width(); ++x) {
                const std::uint32_t p = drawn->pixel(x, y), q = kept->pixel(x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    // Compares the four 8-bit channels one by one: 100 against 124 still passes,
                    // 100 against 125 does not. The break counts a pixel once even if several of
                    // its channels differ.
                    if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 24) {
                        ++differing;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(differing, 0) << name << ": drawn " << shot << ", reference " << reference;
    }

    // The centre of a client rectangle in desktop coordinates: left 100 and right 140 give x = 40
    // + 120 = 160.
    ui::POINT screen(const gfx::RECT& r) const { return ui::POINT{40 + (r.left + r.right) / 2, 40 + (r.top + r.bottom) / 2}; }

    std::unique_ptr<ChartPane> pane;
};

TEST(PayoffChart, RangesHaveHeadroomAndDegenerateOnesAreWidened) {
    struct Case {
        double flat;
        // The numbers fit a flat curve widened first, then given an eighth of the span below and a
        // quarter above. For 10 that is 9 to 11, span 2, so 8.75 and 11.5; for 0 it is -0.5 to
        // 0.5, span 1, so -0.625 and 0.75.
        double lower, upper;
    } cases[] = {{10, 8.75, 11.5}, {0, -0.625, 0.75}};
    for (const Case& c : cases) {
        OptionPayoffModel model;
        model.curveToday.reset(new options::XYCurve("XYDS", 16, 20));
        for (int i = 0; i < 20; ++i) model.curveToday->setAt(i, 3400 + 10 * i, c.flat);
        // The window is set by hand because recompute is not called. Samples 0 to 19 run from 3400
        // to 3590, and x gets no headroom.
        model.firstVisibleIndex = 0;
        model.lastVisibleIndex = 19;
        model.xAxis = options::kXImpliedVolatility;  // no expiry curve to include
        OptionPayoffChart chart;
        chart.payoffModel = &model;
        PayoffRange x{}, y{};
        chart.computeRanges(x, y);
        EXPECT_DOUBLE_EQ(x.lower, 3400);
        EXPECT_DOUBLE_EQ(x.upper, 3590);
        EXPECT_DOUBLE_EQ(y.lower, c.lower) << c.flat;
        EXPECT_DOUBLE_EQ(y.upper, c.upper) << c.flat;
    }
    // Without a curve: the defaults.
    OptionPayoffChart empty;
    PayoffRange x{}, y{};
    empty.computeRanges(x, y);
    EXPECT_DOUBLE_EQ(x.upper, 1);
    EXPECT_DOUBLE_EQ(y.upper, 1);
}

TEST(PayoffChart, ValueAxesMapTheirRangeExactly) {
    options::PayoffValueAxis axis;
    axis.setRangeWithMargins(-100, 300);
    const gfx::RECT area{10, 20, 410, 220};
    // The ends of the range fall exactly on the edges of the area. Horizontally 400 units cover
    // 400 pixels, so pixel 210 is -100 + 200 = 100. The left axis runs upwards with 2 units a
    // pixel, so pixel 120, which is 100 above the bottom, is also 100.
    EXPECT_DOUBLE_EQ(axis.valueToPixel(-100, area, options::PayoffValueAxis::kBottom), 10);
    EXPECT_DOUBLE_EQ(axis.valueToPixel(300, area, options::PayoffValueAxis::kBottom), 410);
    EXPECT_DOUBLE_EQ(axis.valueToPixel(-100, area, options::PayoffValueAxis::kLeft), 220);
    EXPECT_DOUBLE_EQ(axis.valueToPixel(300, area, options::PayoffValueAxis::kLeft), 20);
    EXPECT_DOUBLE_EQ(axis.pixelToValue(210, area, options::PayoffValueAxis::kBottom), 100);
    EXPECT_DOUBLE_EQ(axis.pixelToValue(120, area, options::PayoffValueAxis::kLeft), 100);
}

// One pane goes through all the modes, and each step starts from the state the previous one left,
// so the steps can't be reordered without new references.
TEST_F(PayoffChartTest, PayoffChartInItsAxisModes) {
    EXPECT_EQ(pane->chart.chartTitle, "组合策略曲线(单手)");
    expectScreen("straddle_pnl");
    // The mouse over the chart: crosshair and legend values under it, near the right edge too.
    ui::testing::MouseMove(ui::POINT{40 + 300, 40 + 150});
    // The move has to arrive before the capture, or the picture would show the old hover position.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->chart.hoverActive && pane->chart.hoverPixel[0] == 300; }));
    expectScreen("straddle_pnl_hover");
    ui::testing::MouseMove(ui::POINT{40 + 476, 40 + 150});
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->chart.hoverPixel[0] == 476; }));
    expectScreen("straddle_pnl_hover_right_edge");
    pane->chart.hoverActive = false;
    // Header clicks: the y mode to market value, then the x mode to volatility.
    ASSERT_GT(pane->chart.yModeRect.right, pane->chart.yModeRect.left);
    // The click goes to the centre of the button. The rectangle was checked for width first, as an
    // empty one would swallow the click and the wait below would time out.
    ui::testing::Click(1, screen(pane->chart.yModeRect));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->model.yAxis == options::kYValue; }));
    // Reset after each click, since a mouse move on the way to the button would switch the
    // crosshair on again.
    pane->chart.hoverActive = false;
    expectScreen("straddle_value");
    ui::testing::Click(1, screen(pane->chart.yModeRect));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->model.yAxis == options::kYDelta; }));
    pane->chart.hoverActive = false;
    expectScreen("straddle_delta");
    ui::testing::Click(1, screen(pane->chart.xModeRect));
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pane->model.xAxis == options::kXImpliedVolatility; }));
    pane->chart.hoverActive = false;
    expectScreen("straddle_delta_by_volatility");
    // Time mode: dates at the ends, no current-value marker.
    pane->model.xAxis = options::kXTime;
    pane->model.yAxis = options::kYPnl;
    // The modes are set directly instead of by a click, so the test makes the two calls the click
    // handler would have made.
    pane->model.recompute();
    pane->chart.rebuildAxes();
    pane->chart.hoverActive = false;
    expectScreen("straddle_pnl_by_time");
    // A strategy's floating profit line in profit mode on the price axis.
    pane->model.xAxis = options::kXUnderlyingPrice;
    pane->model.hasStrategyPnl = true;
    pane->model.strategyPnl = 600;
    pane->model.recompute();
    pane->chart.rebuildAxes();
    expectScreen("straddle_pnl_with_strategy_profit");
}

TEST_F(PayoffChartTest, PayoffChartSplitsCurveAndShadingAtMissingValues) {
    OptionPayoffModel& m = pane->model;
    // A gap of missing values in the middle of the visible today curve.
    const int gapFirst = (m.firstVisibleIndex + m.lastVisibleIndex) / 2 - 8;
    // Only the y values become NaN; x stays, so the positions of the gap can still be mapped to
    // pixels. No recompute follows, as it would sample the curve again and close the gap.
    for (int i = gapFirst; i < gapFirst + 16; ++i) m.curveToday->setAt(i, m.curveToday->xAt(i), NAN);
    pane->chart.rebuildAxes();
    gfx::Image image(480, 274, gfx::PixelFormat::Argb32Premultiplied);
    std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
    pane->chart.hoverActive = false;
    pane->chart.showHeader = false;
    // Drawn into an image of the size the chart has in the pane, 300 less the 26 of the header, so
    // this check needs no capture or reference.
    pane->chart.paint(*dc, 0, 0, 480, 274);
    const gfx::RECT plot = OptionPayoffChart::plotArea(0, 0, 480, 274, 1.0f);
    auto reddish = [&](int x) {
        int n = 0;
        // Counts the red pixels of one column, leaving out the top 30 rows and the last 2. A
        // colour of 200, 60, 60 counts; 200, 160, 60 does not.
        for (int y = plot.top + 30; y < plot.bottom - 2; ++y) {
            const std::uint32_t p = image.pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            n += r > 150 && g < 150 && b < 150 ? 1 : 0;
        }
        return n;
    };
    auto column = [&](int i) {
        return static_cast<int>(std::lround(pane->chart.xValueAxis->valueToPixel(m.curveToday->xAt(i), plot, 4)));
    };
    // Sample gapFirst + 8 is the middle of the 16 missing ones. The two columns checked next lie
    // 20 samples before the first missing one and 21 after the last, well clear of the edges.
    EXPECT_EQ(reddish(column(gapFirst + 8)), 0) << "neither line nor shading inside the gap";
    EXPECT_GT(reddish(column(gapFirst - 20)), 0) << "line and shading on both sides of it";
    EXPECT_GT(reddish(column(gapFirst + 36)), 0);
    // The header's width for the owner's layout: the four texts and 35 pixels.
    EXPECT_GT(pane->chart.headerWidth(*dc), 35);
}

}  // namespace

// One paint of the payoff chart (a long straddle on the price axis, profit mode, with the mouse over
// it) into a 480 x 300 image, against drawing the same curves, shading, lines and texts straight
// through the device context ("ratio", at most 1.3). Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "options/payoff/payoff_chart.h"
#include "options/payoff/payoff_model.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/image.h"
#include "platform/os/code_page.h"
#include "platform/ui/styles.h"
#include "platform/ui/testing.h"
#include "platform/ui/window.h"
#include "shared/records/contract_trade_info.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace gfx = platform::gfx;
namespace ui = platform::ui;

// Paints the chart and then replays a fixed list of device-context calls onto the same image in
// each iteration, and reports the ratio of the summed times. The model is recomputed first, the
// chart rebuilds its axes from it, and those axes convert the curve samples to pixels. That order
// matters, since the visible range and the axes are read straight afterwards. The conversion
// happens once before the loop, so the raw time covers drawing alone.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Builds one bought option at strike 3500 or the one given, with an entry price of 100. Two such
// legs with multiplier 10 cost (100 + 100) * 10 = 2000 and break even at expiry 200 either side of
// 3500, which is where 2000, 3300 and 3700 in the raw texts come from.
std::unique_ptr<tillerbay::ZRContractLeg> optionLeg(int cp, double strike, std::int32_t expiry) {
    auto info = std::make_shared<ContractTradeInfo>();
    // Leaves every field not set below at zero; the record must remain plain data for this.
    std::memset(static_cast<void*>(info.get()), 0, sizeof(ContractTradeInfo));
    std::snprintf(info->contract, sizeof info->contract, "rb2605%c3500", cp == 1 ? 'C' : 'P');
    info->kind = 3;
    info->callOrPut = cp;
    info->strike = strike;
    info->expireDate = expiry;
    info->multiplier = 10;
    info->minTick = 1;
    auto leg = std::make_unique<tillerbay::ZRContractLeg>();
    std::snprintf(leg->contract, sizeof leg->contract, "%s", info->contract);
    leg->contractInfo = info;
    leg->direction = 1;
    leg->num = 1;
    leg->price = 100;
    return leg;
}

void BM_PayoffChartPaintAgainstRawDrawing(benchmark::State& state) {
    ui::testing::StartOffscreen();
    // The class has to be registered before create names it.
    ui::RegisterClass(ui::WNDCLASS{"KsPayoffBench", 0, nullptr, nullptr});
    ui::Window owner;
    owner.create("KsPayoffBench", u"bench", ui::WS_POPUP, 0, ui::RECT{0, 0, 480, 300}, nullptr);
    const std::int64_t now = makeTimeAtZone(2026, 3, 2, 10, 0, 0, kChinaZoneOffset);
    options::OptionPayoffModel model;
    model.underlyingPrice = 3500;
    model.valuationTime = static_cast<std::int32_t>(now);
    model.createdTime = model.valuationTime;
    auto* straddle = new tillerbay::ZRContract("straddle", tillerbay::kContractFutureOption);
    straddle->clearLegs();
    const auto expiry = static_cast<std::int32_t>(now + 30 * 86400);
    straddle->addLeg(optionLeg(1, 3500, expiry));
    straddle->addLeg(optionLeg(-1, 3500, expiry));
    model.setCombination(straddle, nullptr);
    model.recompute();
    options::OptionPayoffChart chart;
    // A plain pointer: the model is declared before the chart and so outlives it.
    chart.payoffModel = &model;
    chart.owner = owner.hwnd();
    chart.showHeader = false;
    // The hover state is set by hand and never changes, so each paint does the same work for the
    // mouse position.
    chart.hoverActive = true;
    chart.hoverPixel[0] = 300;
    chart.hoverPixel[1] = 150;
    chart.rebuildAxes();

    gfx::Image image(480, 300, gfx::PixelFormat::Argb32Premultiplied);
    // Draws into the image's pixels, so the image is declared first and outlives it.
    std::unique_ptr<gfx::DC> dc = gfx::DC::ForImage(image);
    // The raw drawing: the same pixel geometry, computed once.
    const gfx::RECT plot = options::OptionPayoffChart::plotArea(0, 0, 480, 300, 1.0f);
    std::vector<gfx::GpPoint> today, atExpiry, fill;
    // Both ends are included. The x of today's curve also places the expiry curve's value at index
    // i, so the two curves must be sampled at the same prices.
    for (int i = model.firstVisibleIndex; i <= model.lastVisibleIndex; ++i) {
        const float x = static_cast<float>(chart.xValueAxis->valueToPixel(model.curveToday->xAt(i), plot, 4));
        today.push_back({x, static_cast<float>(chart.yValueAxis->valueToPixel(model.curveToday->valueAt(i), plot, 1))});
        atExpiry.push_back({x, static_cast<float>(chart.yValueAxis->valueToPixel(model.curveAtExpiry->valueAt(i), plot, 1))});
    }
    const float y0 = static_cast<float>(chart.yValueAxis->valueToPixel(0, plot, 1));
    // Two corners on the zero line, last x and then first x, close the curve into a polygon: n
    // samples give n + 2 points. back and front need at least one sample.
    fill = today;
    fill.push_back({today.back().x, y0});
    fill.push_back({today.front().x, y0});
    const gfx::HGDIOBJ white = gfx::CreateSolidBrush(gfx::RGB(255, 255, 255));
    const gfx::HGDIOBJ red = gfx::CreateSolidBrush(gfx::RGB(255, 0, 0));
    static const std::uint32_t kDash[] = {4, 4};
    const gfx::HGDIOBJ dash = gfx::ExtCreatePen(gfx::PS_GEOMETRIC | gfx::PS_USERSTYLE, 1, gfx::RGB(128, 128, 128), kDash, 2);
    gfx::LOGFONTW lf;
    // A negative height asks for the character height, not the cell height that includes internal
    // leading.
    lf.lfHeight = -12;
    const char16_t face[] = u"WenQuanYi Micro Hei";
    // The array's end lies past its terminating zero, so the copied name stays terminated: 20
    // units in all.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    const gfx::HGDIOBJ font = gfx::CreateFontIndirectW(lf);
    // The Chinese texts are turned into GBK because the text calls below take bytes and byte
    // counts.
    const std::vector<std::string> texts = {
        platform::os::utf8ToGbk("到期:  -1200"), platform::os::utf8ToGbk("当前:  122"), "3300", "3500", "3700",
        "-2000", "0", "0", platform::os::utf8ToGbk("组合策略曲线(单手)"), "3150", "3850", "3588",
        platform::os::utf8ToGbk("盈亏0  成本:2000")};
    static const float kExpiryDash[] = {2, 2};

    double chartSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        chart.paint(*dc, 0, 0, 480, 300);
        chartSeconds += seconds(t0);
        const Clock::time_point t1 = Clock::now();
        dc->FillRect(gfx::RECT{0, 0, 480, 300}, white);
        dc->SaveDC();
        // Clips at the zero line so that only the profit side is shaded; where the curve falls
        // below zero, the polygon does too. The gradient fades from alpha 200 at the top of the
        // plot to nothing at zero.
        dc->IntersectClipRect(plot.left, plot.top, plot.right, static_cast<int>(y0));
        dc->GpFillPolygonVerticalGradient(fill.data(), static_cast<int>(fill.size()), plot.top, 0xC8FF3232, y0, 0);
        // Lifts the clip again, otherwise the curves below would be cut off at the zero line.
        dc->RestoreDC(-1);
        dc->GpDrawPolyline(atExpiry.data(), static_cast<int>(atExpiry.size()), 0xFF0000FF, 2, kExpiryDash, 2);
        dc->GpDrawPolyline(today.data(), static_cast<int>(today.size()), 0xFFFF0000, 2);
        const gfx::HGDIOBJ oldPen = dc->SelectObject(dash);
        // Three dashed lines on neighbouring pixel rows, all drawn with the one selected pen.
        for (int k = 0; k < 3; ++k) {
            dc->MoveToEx(plot.left, static_cast<int>(y0) + k, nullptr);
            dc->LineTo(plot.right, static_cast<int>(y0) + k);
        }
        dc->SelectObject(oldPen);
        const gfx::HGDIOBJ oldFont = dc->SelectObject(font);
        dc->SetBkMode(gfx::TRANSPARENT);
        int y = 0;
        for (const std::string& t : texts) {
            gfx::SIZE size{};
            dc->GetTextExtentPoint32A(t.c_str(), static_cast<int>(t.size()), &size);
            // y is the index of the text and spreads the texts over the image: index 8 lands at x
            // = 5 + 1 * 40 = 45 and y = 136.
            dc->TextOutA(5 + (y % 7) * 40, (y * 17) % 280, t.c_str(), static_cast<int>(t.size()));
            ++y;
        }
        dc->FillRect(gfx::RECT{280, 280, 320, 298}, red);
        // Puts the earlier font back, so the next paint does not start with this one selected.
        dc->SelectObject(oldFont);
        rawSeconds += seconds(t1);
    }
    state.counters["ratio"] = chartSeconds / rawSeconds;
    // The chart keeps this window's handle, so the window goes only after the last paint.
    owner.destroyWindow();
}
BENCHMARK(BM_PayoffChartPaintAgainstRawDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

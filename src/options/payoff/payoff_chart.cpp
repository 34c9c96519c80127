/*
 * Paints the payoff chart of an option strategy from a model it reads through a pointer.
 * rebuildAxes turns the visible samples into one value range per axis; paint maps values to pixels
 * through these axes, and the mouse position back to a value. paint makes the axes only when they
 * are absent, so rebuildAxes has to run again after the model's data or visible range changes.
 * Later items cover earlier ones, which makes the drawing order matter. Pens, brushes and fonts
 * sit in one Tools object shared by painting and measuring.
 */
#include "options/payoff/payoff_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/ui_scale.h"
#include "contract/value_helpers.h"
#include "core/china_time.h"
#include "options/payoff/payoff_model.h"
#include "platform/os/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"

namespace options {

namespace gfx = platform::gfx;

namespace {

constexpr gfx::COLORREF kWhite = gfx::RGB(255, 255, 255);
constexpr gfx::COLORREF kRed = gfx::RGB(255, 0, 0);
constexpr gfx::COLORREF kBlue = gfx::RGB(0, 0, 255);
constexpr gfx::COLORREF kGrey = gfx::RGB(128, 128, 128);
constexpr gfx::COLORREF kBlack = gfx::RGB(0, 0, 0);
constexpr gfx::COLORREF kGreen = gfx::RGB(0, 255, 0);
constexpr gfx::COLORREF kProfitText = gfx::RGB(0xFF, 0x33, 0x32);
constexpr gfx::COLORREF kLossText = gfx::RGB(0x35, 0xAC, 0x35);
// ARGB with the opacity in the top byte; fillPnlArea fades both shades to 0, fully transparent, at
// the zero line.
constexpr std::uint32_t kProfitShade = 0xC8FF3232;
constexpr std::uint32_t kLossShade = 0xC835AC35;

// A COLORREF keeps red in its low byte while ARGB has blue there, so the channels are swapped and
// full opacity is added: kRed, 0x0000FF, becomes 0xFFFF0000.
std::uint32_t argbOf(gfx::COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(gfx::GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(gfx::GetGValue(c)) << 8) | static_cast<std::uint32_t>(gfx::GetBValue(c));
}

// Halves round away from zero: 10 at a scale of 1.25 is 12.5 and gives 13.
int roundScaled(float k, float scale) { return static_cast<int>(std::lround(k * scale)); }

std::string gbk(const std::string& utf8) { return platform::os::utf8ToGbk(utf8); }

// Measures with the font selected in dc. The length is in bytes, so the text must already be in
// the code page it is drawn in.
gfx::SIZE textSize(gfx::DC& dc, const std::string& gbkText) {
    gfx::SIZE size{};
    dc.GetTextExtentPoint32A(gbkText.c_str(), static_cast<int>(gbkText.size()), &size);
    return size;
}

// Text at (x, y): left, right or centre aligned on x, top at y.
void text(gfx::DC& dc, int x, int y, const std::string& utf8, gfx::COLORREF colour, gfx::UINT align) {
    const std::string t = gbk(utf8);
    dc.SetTextColor(colour);
    dc.SetTextAlign(align | gfx::TA_TOP);
    dc.TextOutA(x, y, t.c_str(), static_cast<int>(t.size()));
}

std::string format(const char* fmt, double value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

std::string priceText(double tick, double value) {
    char fmt[8];
    tillerbay::priceFormatForTick(tick, fmt);
    return format(fmt, value);
}

std::string xText(const OptionPayoffModel& model, double x) {
    switch (model.xAxis) {
    case kXUnderlyingPrice: return priceText(model.underlyingTick, x);
    case kXTime: {
        char date[11];
        // The text is copied into the returned string before date goes out of scope.
        return formatDateInto(static_cast<std::int32_t>(x), date);
    }
    default: return format("%.4f", x);
    }
}

}  // namespace

// The shared drawing objects of the chart.
struct OptionPayoffChart::Tools {
    gfx::HGDIOBJ whiteBrush = gfx::CreateSolidBrush(kWhite);
    gfx::HGDIOBJ redBrush = gfx::CreateSolidBrush(kRed);
    gfx::HGDIOBJ blueBrush = gfx::CreateSolidBrush(kBlue);
    gfx::HGDIOBJ blackBrush = gfx::CreateSolidBrush(kBlack);
    gfx::HGDIOBJ greyBrush = gfx::CreateSolidBrush(kGrey);
    gfx::HGDIOBJ greyPen = gfx::CreatePen(gfx::PS_SOLID, 1, kGrey);
    gfx::HGDIOBJ blackPen = gfx::CreatePen(gfx::PS_SOLID, 1, kBlack);
    gfx::HGDIOBJ greyDash = dashed(kGrey);
    gfx::HGDIOBJ redDash = dashed(kRed);
    gfx::HGDIOBJ greenDash = dashed(kGreen);
    // A negative height sets the character height and not the cell height; weight 400 is normal
    // and 700 bold.
    gfx::HGDIOBJ font = makeFont(-12, 400);
    gfx::HGDIOBJ titleFont = makeFont(-13, 700);

    static gfx::HGDIOBJ dashed(gfx::COLORREF c) {
        static const std::uint32_t kDash[] = {4, 4};
        return gfx::ExtCreatePen(gfx::PS_GEOMETRIC | gfx::PS_USERSTYLE, 1, c, kDash, 2);
    }
    static gfx::HGDIOBJ makeFont(int height, int weight) {
        gfx::LOGFONTW lf;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        const char16_t face[] = u"WenQuanYi Micro Hei";
        // std::end takes in the terminating zero, so the face name is closed by the copy itself.
        std::copy(std::begin(face), std::end(face), lf.lfFaceName);
        return gfx::CreateFontIndirectW(lf);
    }
    // Call it with the font already selected, since the metrics are those of dc's current font.
    int rowHeight(gfx::DC& dc) const {
        gfx::TEXTMETRICW tm;
        dc.GetTextMetricsW(&tm);
        return tm.tmHeight;
    }
};

// Maps the range linearly onto the area, also beyond its ends. With a range of 0 to 100, the value
// 25 falls at x = 60 in an area from 10 to 210, and at y = 250 in one with top 100 and bottom 300.
// A zero span gives NaN, which fails the comparisons paint makes before it draws the zero line or
// the market line.
double PayoffValueAxis::valueToPixel(double value, const gfx::RECT& area, int edge) const {
    const double span = upper - lower;
    if (!(span != 0)) {
        return NAN;
    }
    const double f = (value - lower) / span;
    if (edge == kBottom) {
        return area.left + f * (area.right - area.left);
    }
    return area.bottom - f * (area.bottom - area.top);
}

// The inverse of valueToPixel: pixel 60 in the area from 10 to 210 gives back 25. An area without
// extent gives NaN.
double PayoffValueAxis::pixelToValue(double pixel, const gfx::RECT& area, int edge) const {
    const double extent = edge == kBottom ? area.right - area.left : area.bottom - area.top;
    if (!(extent != 0)) {
        return NAN;
    }
    const double f = edge == kBottom ? (pixel - area.left) / extent : (area.bottom - pixel) / extent;
    return lower + f * (upper - lower);
}

// Cuts the line by its length into runs of 16 dash periods and strokes each on its own, so the
// pattern starts afresh at every cut. For dashes 2, 2 the period is 4 and a run 64, so a line of
// length 150 is drawn as 64, 64 and 22. Fewer than two points, or a pattern without length, go out
// in one call.
void drawDashedInPieces(gfx::DC& dc, const std::vector<gfx::GpPoint>& line, std::uint32_t argb, float width,
                        const float* dashes, int dashCount) {
    constexpr int kPeriodsPerPiece = 16;
    double period = 0;
    for (int i = 0; i < dashCount; ++i) period += dashes[i];
    if (line.size() < 2 || !(period > 0)) {
        dc.GpDrawPolyline(line.data(), static_cast<int>(line.size()), argb, width, dashes, dashCount);
        return;
    }
    const double piece = kPeriodsPerPiece * period;
    std::vector<gfx::GpPoint> part{line[0]};
    gfx::GpPoint from = line[0];
    double along = 0;  // the length of the current part
    for (std::size_t i = 1; i < line.size(); ++i) {
        const gfx::GpPoint to = line[i];
        double left = std::hypot(to.x - from.x, to.y - from.y);
        // One long segment may hold several cuts, hence a loop. With a run of 64, 50 already along
        // and 40 left, the cut lies at 14 / 40 = 0.35 of the rest, and 26 remain.
        while (left > 0 && along + left >= piece) {
            const double t = (piece - along) / left;
            const gfx::GpPoint cut{static_cast<float>(from.x + (to.x - from.x) * t),
                                   static_cast<float>(from.y + (to.y - from.y) * t)};
            part.push_back(cut);
            dc.GpDrawPolyline(part.data(), static_cast<int>(part.size()), argb, width, dashes, dashCount);
            // The next part starts at the cut point itself, so no gap opens between two strokes.
            part.assign(1, cut);
            left -= piece - along;
            from = cut;
            along = 0;
        }
        along += left;
        part.push_back(to);
        from = to;
    }
    if (part.size() >= 2) dc.GpDrawPolyline(part.data(), static_cast<int>(part.size()), argb, width, dashes, dashCount);
}

// Restores only the font; the transparent background mode and the white text colour stay set on
// dc.
void drawTextBox(gfx::DC& dc, const char* utf8, const gfx::RECT& r, const gfx::HGDIOBJ& font, const gfx::HGDIOBJ& brush) {
    dc.FillRect(r, brush);
    const gfx::HGDIOBJ old = dc.SelectObject(font);
    const std::string t = gbk(utf8);
    gfx::RECT box = r;
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(kWhite);
    dc.DrawTextA(t.c_str(), static_cast<int>(t.size()), &box, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    dc.SelectObject(old);
}

OptionPayoffChart::OptionPayoffChart() = default;

// Defined here, where Tools is complete, because destroying it through tools_ needs the full type.
OptionPayoffChart::~OptionPayoffChart() = default;

gfx::RECT OptionPayoffChart::plotArea(float left, float top, float right, float bottom, float uiScale) {
    // The strip for the x labels scales with the interface, the 5 pixels at the top do not: 0, 0,
    // 400, 300 at scale 1.5 gives 0, 5, 400, 270.
    const int strip = roundScaled(20, uiScale);
    return gfx::RECT{static_cast<int>(left), static_cast<int>(top) + 5, static_cast<int>(right),
                     static_cast<int>(bottom) - strip};
}

void OptionPayoffChart::computeRanges(PayoffRange& x, PayoffRange& y) const {
    x = {0, 1};
    y = {0, 1};
    const OptionPayoffModel* m = payoffModel;
    if (m == nullptr || m->curveToday == nullptr || m->curveToday->count() == 0) {
        return;
    }
    const int first = m->firstVisibleIndex;
    // At least two samples are asked for, since a single one has no width; the end is then held to
    // the curve's last index.
    const int last = std::max(m->lastVisibleIndex, first + 1);
    // updateRange refreshes the key and value bounds that the next lines read, so it has to come
    // before them.
    m->curveToday->updateRange(first, std::min(last, m->curveToday->count() - 1));
    x = {m->curveToday->firstKey, m->curveToday->lastKey};
    y = {m->curveToday->minValue, m->curveToday->maxValue};
    // The expiry curve counts only for the axes on which paint draws it; elsewhere it would
    // stretch the scale for a line that is not shown.
    if (m->xAxis == kXUnderlyingPrice && (m->yAxis == kYPnl || m->yAxis == kYValue) && m->curveAtExpiry != nullptr) {
        m->curveAtExpiry->updateRange(first, std::min(last, m->curveAtExpiry->count() - 1));
        const double lo = m->curveAtExpiry->minValue;
        const double hi = m->curveAtExpiry->maxValue;
        if (std::isfinite(lo) && std::isfinite(hi)) {
            y.lower = std::isnan(y.lower) ? lo : std::min(y.lower, lo);
            y.upper = std::isnan(y.upper) ? hi : std::max(y.upper, hi);
        }
    }
    // Opens an empty range, also one with NaN bounds, around its lower value: 100 to 100 with a
    // share of 0.1 gives 90 to 110, and 0 to 0 gives -0.5 to 0.5. Without it the axis span could
    // be zero and its pixels NaN.
    auto widen = [](PayoffRange& r, double share) {
        if (!(r.lower < r.upper)) {
            const double c = std::isnan(r.lower) ? 0 : r.lower;
            const double half = std::fabs(c) > 1e-12 ? share * std::fabs(c) : 0.5;
            r = {c - half, c + half};
        }
    };
    widen(x, 0.01);
    widen(y, 0.1);
    // The top gets twice the room of the bottom, as the legend and the marks table are drawn
    // there: 0 to 100 becomes -12.5 to 125.
    const double pad = (y.upper - y.lower) * 0.25;
    y = {y.lower - 0.5 * pad, y.upper + pad};
}

void OptionPayoffChart::rebuildAxes() {
    PayoffRange x{}, y{};
    computeRanges(x, y);
    xValueAxis = std::make_unique<PayoffValueAxis>();
    yValueAxis = std::make_unique<PayoffValueAxis>();
    xValueAxis->setRangeWithMargins(x.lower, x.upper);
    yValueAxis->setRangeWithMargins(y.lower, y.upper);
    chartTitle = payoffModel != nullptr && payoffModel->positionMode ? "组合策略曲线(持仓)" : "组合策略曲线(单手)";
}

OptionPayoffChart::Tools& OptionPayoffChart::tools() const {
    // Made at the first paint or measure: fonts need the window system.
    if (tools_ == nullptr) {
        tools_ = std::make_unique<Tools>();
    }
    return *tools_;
}

int OptionPayoffChart::headerWidth(gfx::DC& dc) const {
    const gfx::HGDIOBJ old = dc.SelectObject(tools().font);
    // The fixed gaps of the header as paint lays it out: 5 before the first label, 5 after each of
    // the two labels and 20 between the buttons, 5 + 5 + 5 + 20 = 35. Change both places together.
    int width = 35;
    if (payoffModel != nullptr) {
        for (const std::string& t : {std::string("X轴:"), std::string(payoffXAxisName(payoffModel->xAxis)),
                                     std::string("Y轴:"), std::string(payoffYAxisName(payoffModel->yAxis))}) {
            width += textSize(dc, gbk(t)).cx;
        }
    }
    dc.SelectObject(old);
    return width;
}

void OptionPayoffChart::paint(gfx::DC& dc, float left, float top, float right, float bottom) {
    Tools& k = tools();
    const gfx::RECT whole{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
    // Filled before the model is tested, so a chart without one shows plain white instead of old
    // pixels.
    dc.FillRect(whole, k.whiteBrush);
    OptionPayoffModel* m = payoffModel;
    if (m == nullptr || owner == nullptr) {
        return;
    }
    if (xValueAxis == nullptr || yValueAxis == nullptr) {
        rebuildAxes();
    }
    const float scale = currentUiScale();
    const gfx::RECT plot = plotArea(left, top, right, bottom, scale);
    if (plot.right <= plot.left || plot.bottom <= plot.top) {
        return;
    }
    const int stripTop = plot.bottom;
    const int stripHeight = static_cast<int>(bottom) - plot.bottom;
    // paint returns early only above this line, so the old font is put back in one place, at the
    // end. The row height measured below needs this font selected.
    const gfx::HGDIOBJ oldFont = dc.SelectObject(k.font);
    dc.SetBkMode(gfx::TRANSPARENT);
    const int rowH = k.rowHeight(dc);
    const XYCurve* today = m->curveToday.get();
    const XYCurve* expiry = m->curveAtExpiry.get();

    auto xPixel = [&](double v) { return xValueAxis->valueToPixel(v, plot, PayoffValueAxis::kBottom); };
    auto yPixel = [&](double v) { return yValueAxis->valueToPixel(v, plot, PayoffValueAxis::kLeft); };
    // Takes the nearest sample, without interpolation. The max keeps a negative index from
    // reaching valueAt, and an empty curve reads 0.
    auto hoverValue = [&](const XYCurve* curve) {
        if (curve == nullptr || curve->count() == 0) return 0.0;
        const double v = xValueAxis->pixelToValue(hoverPixel[0], plot, PayoffValueAxis::kBottom);
        return curve->valueAt(std::max(0, curve->nearestIndex(v)));
    };
    auto atMarket = [&](const XYCurve* curve) {
        if (curve == nullptr || curve->count() == 0) return 0.0;
        return curve->valueAt(std::max(0, curve->nearestIndex(m->underlyingPrice)));
    };
    auto hline = [&](const gfx::HGDIOBJ& pen, int y) {
        const gfx::HGDIOBJ old = dc.SelectObject(pen);
        dc.MoveToEx(plot.left, y, nullptr);
        dc.LineTo(plot.right, y);
        dc.SelectObject(old);
    };
    // The visible samples as connected lines; a missing value ends one line and starts the next,
    // and points outside the plot are left out.
    auto drawCurve = [&](const XYCurve* curve, gfx::COLORREF colour, float width, bool dashedLine) {
        if (curve == nullptr) return;
        const int first = std::max(0, m->firstVisibleIndex);
        const int last = std::min(curve->count() - 1, m->lastVisibleIndex);
        static const float kDash[] = {2, 2};
        linePoints.clear();
        if (static_cast<int>(linePoints.capacity()) < last - first + 1) linePoints.reserve(static_cast<std::size_t>(last - first + 1));
        auto flush = [&] {
            if (dashedLine)
                drawDashedInPieces(dc, linePoints, argbOf(colour), width, kDash, 2);
            else
                dc.GpDrawPolyline(linePoints.data(), static_cast<int>(linePoints.size()), argbOf(colour), width, nullptr, 0);
            linePoints.clear();
        };
        for (int i = first; i <= last; ++i) {
            const double y = curve->valueAt(i);
            if (!std::isfinite(y)) {
                flush();
                continue;
            }
            const double px = xPixel(curve->xAt(i));
            const double py = yPixel(y);
            // The line is not broken here: the kept points on both sides of a skipped one are
            // joined directly.
            if (px < plot.left || px > plot.right || py < plot.top || py > plot.bottom) continue;
            linePoints.push_back({static_cast<float>(px), static_cast<float>(py)});
        }
        flush();
    };
    auto fillPnlArea = [&](const XYCurve* curve) {
        if (curve == nullptr) return;
        double y0 = yPixel(0);
        if (std::isnan(y0)) return;
        // With zero off the scale, the shading runs to the nearer edge of the plot.
        y0 = std::clamp<double>(y0, plot.top, plot.bottom);
        const int first = std::max(0, m->firstVisibleIndex);
        const int last = std::min(curve->count() - 1, m->lastVisibleIndex);
        auto flush = [&] {
            if (fillPoints.size() >= 2) {
                float highest = fillPoints[0].y, lowest = fillPoints[0].y;
                bool above = false, below = false;
                for (const gfx::GpPoint& p : fillPoints) {
                    highest = std::min(highest, p.y);
                    lowest = std::max(lowest, p.y);
                    above = above || p.y < y0;
                    below = below || p.y > y0;
                }
                const gfx::GpPoint firstPoint = fillPoints.front();
                // Closes the run along the zero line: points (10, 40) and (30, 20) with y0 = 60
                // are followed by (30, 60) and (10, 60).
                fillPoints.push_back({fillPoints.back().x, static_cast<float>(y0)});
                fillPoints.push_back({firstPoint.x, static_cast<float>(y0)});
                const int n = static_cast<int>(fillPoints.size());
                // A run that crosses zero is filled twice, each time clipped to one side, so the
                // same polygon shows the profit shade above the line and the loss shade below it.
                if (above) {
                    // Restoring the saved state removes the clip again; otherwise the lower clip
                    // would be intersected with the upper one and leave no room for the loss
                    // shade.
                    dc.SaveDC();
                    dc.IntersectClipRect(plot.left, plot.top, plot.right, static_cast<int>(std::lround(y0)));
                    dc.GpFillPolygonVerticalGradient(fillPoints.data(), n, highest, kProfitShade, static_cast<float>(y0), 0);
                    dc.RestoreDC(-1);
                }
                if (below) {
                    dc.SaveDC();
                    dc.IntersectClipRect(plot.left, static_cast<int>(std::lround(y0)), plot.right, plot.bottom);
                    dc.GpFillPolygonVerticalGradient(fillPoints.data(), n, static_cast<float>(y0), 0, lowest, kLossShade);
                    dc.RestoreDC(-1);
                }
            }
            fillPoints.clear();
        };
        fillPoints.clear();
        for (int i = first; i <= last; ++i) {
            const double y = curve->valueAt(i);
            if (!std::isfinite(y)) {
                flush();
                continue;
            }
            // Points off the plot are moved to its edge and not skipped as in drawCurve, so the
            // shaded area keeps its full width.
            const double px = std::clamp<double>(xPixel(curve->xAt(i)), plot.left, plot.right);
            const double py = std::clamp<double>(yPixel(y), plot.top, plot.bottom);
            fillPoints.push_back({static_cast<float>(px), static_cast<float>(py)});
        }
        flush();
    };
    auto legendRow = [&](int row, const std::string& t, const gfx::HGDIOBJ& brush, gfx::COLORREF colour) {
        const int s = roundScaled(10, scale);
        // This undoes the margin of plotArea, so the rows start at the chart's top edge. With a
        // row height of 16 the second row is 13 lower, and a 10-pixel square sits 3 below its
        // row's top.
        const int y1 = plot.top - 5;
        const int textY = row == 1 ? y1 : y1 + rowH - 3;
        const int squareY = row == 1 ? y1 + (rowH - s) / 2 : y1 + rowH + (rowH - s) / 2 - 3;
        dc.FillRect(gfx::RECT{plot.left + 5, squareY, plot.left + 5 + s, squareY + s}, brush);
        text(dc, plot.left + 20, textY, t, colour, gfx::TA_LEFT);
    };
    auto zeroLine = [&] {
        const double y0 = yPixel(0);
        if (y0 > plot.top && y0 < plot.bottom) hline(k.greyDash, static_cast<int>(std::lround(y0)));
    };

    // The order from here sets what lies on top: the zero line, the shading, the expiry curve, and
    // today's curve over them.
    zeroLine();
    if (m->xAxis == kXUnderlyingPrice) {
        if (m->yAxis == kYPnl) {
            fillPnlArea(today);
            drawCurve(expiry, kBlue, 2, true);
            drawCurve(today, kRed, 2, false);
            legendRow(1, format("到期:  %.0f", hoverActive ? hoverValue(expiry) : atMarket(expiry)), k.blueBrush, kBlue);
            legendRow(2, format("当前:  %.0f", hoverActive ? hoverValue(today) : m->totalPnl), k.redBrush, kRed);
        } else if (m->yAxis == kYValue) {
            drawCurve(expiry, kBlue, 2, true);
            drawCurve(today, kRed, 2, false);
            // Without the mouse: the position's value at expiry at the current price, and its value now.
            legendRow(1, format("到期:  %.0f", hoverActive ? hoverValue(expiry) : atMarket(expiry)), k.blueBrush, kBlue);
            legendRow(2, format("当前:  %.0f", hoverActive ? hoverValue(today) : m->totalValue), k.redBrush, kRed);
        } else {
            drawCurve(today, kRed, 2, false);
            legendRow(1, format("当前:  %.4f", hoverActive ? hoverValue(today) : totalForYAxis(*m, m->yAxis)), k.redBrush, kRed);
        }
        // The marks table.
        double largest = 0;
        std::size_t widestX = 0;
        for (const PayoffMark& mark : m->marks) {
            largest = std::max(largest, std::fabs(mark.y));
        }
        const int wy = textSize(dc, format("%.0f", largest)).cx;
        for (const PayoffMark& mark : m->marks) {
            widestX = std::max<std::size_t>(widestX, textSize(dc, priceText(m->underlyingTick, mark.x)).cx);
        }
        const int wx = static_cast<int>(widestX);
        int y = plot.top - 5;
        for (const PayoffMark& mark : m->marks) {
            // Three right-aligned columns, 20 pixels apart: with the plot's right edge at 400, wy
            // 30 and wx 50, they end at 395, 345 and 275. A break-even prints a fixed 0, where
            // %.0f would turn -0.3 into -0.
            text(dc, plot.right - 5, y, mark.isBreakEven ? std::string("0") : format("%.0f", mark.y), kBlue, gfx::TA_RIGHT);
            text(dc, plot.right - 5 - wy - 20, y, priceText(m->underlyingTick, mark.x), kBlue, gfx::TA_RIGHT);
            const std::string word = mark.firstWord;
            const char* name = word == "MAX" ? "最大收益" : word == "MIN" ? "最大亏损" : word == "B/E" ? "盈亏平衡" : "";
            text(dc, plot.right - 5 - wy - wx - 40, y, name, kBlue, gfx::TA_RIGHT);
            y += rowH - 5;
        }
    } else {
        drawCurve(today, kRed, 2, false);
        legendRow(1, format("当前:  %.4f", hoverActive ? hoverValue(today) : totalForYAxis(*m, m->yAxis)), k.redBrush, kRed);
    }

    // The two ends of the visible x range.
    if (today != nullptr && today->count() > 0) {
        // The visible indices may lie outside the curve, so they are held to it; the count test
        // above keeps clamp's bounds in order.
        const int first = std::clamp(m->firstVisibleIndex, 0, today->count() - 1);
        const int last = std::clamp(m->lastVisibleIndex, 0, today->count() - 1);
        const int textY = stripTop + (stripHeight - rowH) / 2;
        for (int end = 0; end < 2; ++end) {
            const std::string t = xText(*m, today->xAt(end == 0 ? first : last));
            const int w = textSize(dc, gbk(t)).cx;
            const int x0 = end == 0 ? plot.left + 5 : plot.right - 5 - w;
            dc.FillRect(gfx::RECT{x0 - 1, textY, x0 + w + 1, textY + rowH}, k.whiteBrush);
            text(dc, x0, textY, t, kBlack, gfx::TA_LEFT);
        }
    }
    hline(k.greyPen, plot.bottom - 1);

    // The current value of the x variable.
    double market = NAN;
    // The time axis has no case here: market stays NaN and the block below is skipped.
    switch (m->xAxis) {
    case kXUnderlyingPrice: market = m->underlyingPrice; break;
    case kXImpliedVolatility: market = m->combinationIV; break;
    case kXDividendYield: market = m->dividendYield; break;
    case kXRiskFreeRate: market = m->riskFreeRate; break;
    default: break;
    }
    if (std::isfinite(market)) {
        const double px = xPixel(market);
        if (px > plot.left && px < plot.right) {
            const int x = static_cast<int>(std::lround(px));
            const gfx::HGDIOBJ old = dc.SelectObject(k.greyDash);
            dc.MoveToEx(x, plot.top, nullptr);
            dc.LineTo(x, plot.bottom);
            dc.SelectObject(old);
            const std::string t = m->xAxis == kXUnderlyingPrice ? priceText(m->underlyingTick, market) : format("%.4f", market);
            text(dc, x, stripTop + (stripHeight - rowH) / 2, t, kBlack, gfx::TA_CENTER);
        }
    }

    // The cost line and the strategy's floating profit.
    if (m->yAxis == kYPnl) {
        const double y0 = yPixel(0);
        if (y0 > plot.top && y0 <= plot.bottom) {
            const int y = static_cast<int>(std::lround(y0));
            hline(k.greyDash, y);
            // The cost is printed with its sign turned: a totalCost of -1200 reads 1200.
            text(dc, plot.left + 5, y, format("盈亏0  成本:%.f", -m->totalCost), kBlack, gfx::TA_LEFT);
        }
        if (m->hasStrategyPnl) {
            double figure = m->useMarketPnl ? m->totalPnlAtMarket : m->strategyPnl;
            // Outside position mode the figure is per lot: 600 over 3 lots becomes 200. Zero lots
            // leave it undivided.
            if (!m->positionMode && m->strategyLots != 0) figure /= m->strategyLots;
            const double py = yPixel(figure);
            if (figure != 0 && py >= plot.top && py <= plot.bottom) {
                const int y = static_cast<int>(std::lround(py));
                hline(figure > 0 ? k.redDash : k.greenDash, y);
                // A profit's text stands above its line and a loss's below, on the side away from
                // the zero line.
                text(dc, plot.right - 5, figure > 0 ? y - rowH : y, format("浮盈:%.2f", figure),
                     figure >= 0 ? kProfitText : kLossText, gfx::TA_RIGHT);
            }
        }
    }

    // The crosshair.
    if (hoverActive) {
        double v = xValueAxis->pixelToValue(hoverPixel[0], plot, PayoffValueAxis::kBottom);
        // Snaps the value to the nearest tick for the label alone: 10.33 at a tick of 0.2 becomes
        // 10.4, while the line stays at the mouse.
        if (m->xAxis == kXUnderlyingPrice && m->underlyingTick > 0) {
            v = std::floor(v / m->underlyingTick + 0.5) * m->underlyingTick;
        }
        const gfx::HGDIOBJ old = dc.SelectObject(k.blackPen);
        dc.MoveToEx(hoverPixel[0], plot.top, nullptr);
        dc.LineTo(hoverPixel[0], plot.bottom);
        dc.SelectObject(old);
        const std::string t = xText(*m, v);
        const int w = textSize(dc, gbk(t)).cx + 4;
        int x0 = hoverPixel[0] - w / 2;
        x0 = std::clamp(x0, plot.left + 5, static_cast<int>(right) - 5 - w);
        const int textY = stripTop + (stripHeight - rowH) / 2;
        dc.FillRect(gfx::RECT{x0, textY, x0 + w, textY + rowH}, k.redBrush);
        text(dc, x0 + 2, textY, t, kWhite, gfx::TA_LEFT);
    }

    // The header with the two mode buttons.
    if (showHeader) {
        const int rowTop = rowH < headerHeight ? headerTop + (headerHeight - rowH) / 2 + 1 : headerTop + 2;
        int x = headerLeft + static_cast<int>(left) + 5;
        gfx::POINT cursor{};
        // The cursor is read at paint time and brought into the owner's client coordinates, so a
        // button's highlight changes only with a repaint.
        platform::ui::GetCursorPos(&cursor);
        platform::ui::ScreenToClient(owner, &cursor);
        auto button = [&](const char* label, const char* name, gfx::RECT& out) {
            text(dc, x, rowTop, label, kWhite, gfx::TA_LEFT);
            x += textSize(dc, gbk(label)).cx + 5;
            const int w = textSize(dc, gbk(name)).cx;
            // Written through to xModeRect or yModeRect, so those rectangles are as old as the
            // last paint with the header shown.
            out = gfx::RECT{x, rowTop, x + w, rowTop + rowH};
            const bool inside = cursor.x >= out.left && cursor.x < out.right && cursor.y >= out.top && cursor.y < out.bottom;
            drawTextBox(dc, name, out, k.font, inside ? k.greyBrush : k.blackBrush);
            x = out.right;
        };
        button("X轴:", payoffXAxisName(m->xAxis), xModeRect);
        x += 20;
        button("Y轴:", payoffYAxisName(m->yAxis), yModeRect);
    }

    // The title.
    dc.SelectObject(k.titleFont);
    const std::string title = gbk(chartTitle);
    const int titleWidth = textSize(dc, title).cx;
    // An opaque white ground keeps the title readable where curves or shading pass beneath it.
    dc.SetBkMode(gfx::OPAQUE);
    dc.SetBkColor(kWhite);
    dc.SetTextColor(kBlue);
    dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
    const int titleX = static_cast<int>((left + right) / 2) - titleWidth / 2;
    gfx::RECT clip = whole;
    dc.ExtTextOutA(titleX, static_cast<int>(top) + 1, gfx::ETO_CLIPPED, &clip, title.c_str(),
                   static_cast<int>(title.size()));
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SelectObject(oldFont);
}

}  // namespace options

/*
 * Draws the volatility view of the option overview: two charts across expiries (at-the-money
 * volatility and skew) on the left, and a grid of smile panels on the right, one per underlying.
 * Each paint works out the layout afresh from the content rectangle, reads the fitted states and
 * quotes from the chain, and rebuilds the button rectangles and the tooltip as it goes. Mouse
 * moves just store the cursor position, so hover effects and tooltips are decided inside the next
 * paint. Clicks are tested against the buttons recorded by the last paint. The tooltip is chosen
 * while charts are drawn but painted after them, so no panel covers it.
 */
#include "options/overview/atm_vol_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/render/d3d_window_context.h"
#include "options/chain/option_chain.h"
#include "options/overview/overview_pane.h"

namespace options {

namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;
using tillerbay::D3DWindowContext;

namespace {

constexpr ce::COLORREF kOutline = 0x5A4C46, kGrid = 0x3E3430, kMuted = 0xAA9E96, kWhite = 0xFFFFFF;
constexpr ce::COLORREF kYesterday = 0x969696, kToday = 0xAF1CA2, kSmile = 0x00A5FF;
constexpr float kDashes[] = {4.0f, 3.0f};
// Stands for "no value" in the points and "nothing seen yet" in the running minima and maxima.
// Comparisons with NaN are false, so it has to be tested with std::isnan before any min or max.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const platform::gfx::TextFormat* textFormat(D3DWindowContext* ctx) { return ctx->bodyFormat.get(); }

// Callers in this file pass hAlign 1 for text that starts at x, 0 for text centred on it and -1
// for text that ends there.
void text(D3DWindowContext* ctx, const std::string& s, float x, float y, ce::COLORREF colour, int hAlign) {
    ce::d2dDrawTextAt(ctx, s.c_str(), PointF{x, y}, colour, textFormat(ctx), hAlign, 0, 0);
}

// The format must consume exactly one double. Output beyond 63 bytes is cut off by snprintf.
std::string format(const char* fmt, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, v);
    return buffer;
}

void outline(D3DWindowContext* ctx, const SubViewRect& r, float radius) {
    ce::d2dDrawRoundedRect(ctx, RectF{r.left, r.top, r.right, r.bottom}, radius, 1.0f, false, 1.0f, kOutline, 0);
}

void ring(D3DWindowContext* ctx, PointF c, ce::COLORREF colour) {
    constexpr float r = 3.5f;
    ce::d2dDrawEllipse(ctx, RectF{c.x - r, c.y - r, c.x + r, c.y + r}, 1.5f, false, 1.0f, colour, colour, nullptr);
}

void polyline(D3DWindowContext* ctx, const std::vector<PointF>& points, ce::COLORREF colour, float width, float opacity,
              bool dashed) {
    // One point makes no line, so a single expiry or strike shows up through its ring alone.
    if (points.size() < 2) return;
    ce::d2dDrawPolyline(ctx, points.data(), static_cast<int>(points.size()), colour, width, opacity,
                        dashed ? kDashes : nullptr, dashed ? 2 : 0, nullptr);
}

bool inside(const SubViewRect& r, SubViewPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Three grid lines at the bottom, middle and top of a value range with their values on the left.
void valueGrid(D3DWindowContext* ctx, const SubViewRect& plot, double vmin, double vmax) {
    // Divides by vmax - vmin, so callers widen a flat range first. Screen y grows downwards, which
    // is why the value offset is subtracted from the bottom.
    for (double v : {vmin, (vmin + vmax) / 2, vmax}) {
        const float y = static_cast<float>(plot.bottom - (v - vmin) / (vmax - vmin) * (plot.bottom - plot.top));
        ce::d2dDrawLine(ctx, PointF{plot.left, y}, PointF{plot.right, y}, kGrid, 1.0f, 1.0f, nullptr);
        text(ctx, format("%.1f", v), plot.left - 4, y, kMuted, -1);
    }
}

// One expiry in the left charts. today and yesterday are NaN when that fit is invalid or lacks the
// value; weight is the live fit's coverage, 0 without a valid live fit.
struct ChartPoint {
    double days, today, yesterday, weight;
    std::string key;
};

}  // namespace

VolViewLayout layoutVolView(const SubViewRect& content, int underlyings) {
    VolViewLayout out;
    const float L = content.left, T = content.top, R = content.right - 6, B = content.bottom;
    const float W = R - L, H = B - 6 - T;
    // The left column takes 22% of the width, at least 280, but never more than 40%: a width of
    // 2000 gives 440, 1000 gives 280, and 600 gives 240.
    const float x1 = L + std::min(W * 0.4f, std::max(W * 0.22f, 280.0f));
    out.atmChart = {L, T, x1, T + (H - 6) * 0.5f};
    out.skewChart = {L, T + (H - 6) * 0.5f + 6, x1, B - 6};
    if (underlyings <= 0) return out;
    const float gx = x1 + 6;
    // One column per 380 units of remaining width, at least one so the divisions below hold, and
    // no more than there are underlyings so no column stays empty. With a width of 2000, 1554
    // remain, giving 4 columns; six underlyings then need (6 + 3) / 4 = 2 rows, and each cell is
    // (1554 - 18) / 4 = 384 wide.
    const int columns = std::min(std::max(1, static_cast<int>((R - gx) / 380)), underlyings);
    const int rows = (underlyings + columns - 1) / columns;
    const float w = (R - gx - static_cast<float>(columns - 1) * 6) / static_cast<float>(columns);
    const float h = std::max(180.0f, (H - static_cast<float>(rows - 1) * 6) / static_cast<float>(rows));
    // Cells are filled row by row in index order; paint relies on cell i belonging to underlying
    // i.
    for (int i = 0; i < underlyings; ++i) {
        const float left = gx + static_cast<float>(i % columns) * (w + 6);
        const float top = T + static_cast<float>(i / columns) * (h + 6);
        out.cells.push_back({left, top, left + w, top + h});
    }
    return out;
}

// Sizes text without a font: the lead byte decides the character's length and width. ASCII counts
// 7, two-byte characters 10 and three-byte ones 13, so "行权价 80000" gives 3 * 13 + 6 * 7 = 81.
int estimateTooltipTextWidth(const std::string& utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xE0) {
            width += 13;
            i += 3;
        } else if (lead < 0xC0) {
            width += 7;
            i += 1;
        } else {
            width += 10;
            i += 2;
        }
    }
    return width;
}

// The box is the widest line (at least 40) plus 20, and 18 per non-empty line plus 16, so a title
// alone is 34 high and three lines are 70. This row height must match the steps in drawTooltip.
SubViewRect placeVolTooltip(const VolTooltip& tip, const SubViewRect& view) {
    int tw = 40;
    for (const std::string* s : {&tip.title, &tip.line1, &tip.line2}) tw = std::max(tw, estimateTooltipTextWidth(*s));
    const float bw = static_cast<float>(tw + 20);
    const float bh = 18.0f * static_cast<float>(1 + !tip.line1.empty() + !tip.line2.empty()) + 16;
    float x = tip.point.x + 12, y = tip.point.y + 12;
    // A box that would cross the right or bottom edge flips to the other side of the cursor. With
    // the cursor at 750, a width of 101 and an edge at 800, 762 + 101 is too far, so x becomes 750
    // - 12 - 101 = 637. The clamp to left and top comes last and wins when the view is too small
    // for either side.
    if (x + bw > view.right) x = tip.point.x - 12 - bw;
    if (y + bh > view.bottom) y = tip.point.y - 12 - bh;
    x = std::max(x, view.left);
    y = std::max(y, view.top);
    return {x, y, x + bw, y + bh};
}

// Picks the day axis step so that at most six steps fit: 10, 20, 50, 100, then doubling. For 250
// days, 10 and 20 give 25 and 12.5 steps, and 50 gives 5, so 50 is returned.
int dayTickStep(double maxDays) {
    int g = 10;
    while (maxDays / g > 6) g = g == 20 ? g * 5 / 2 : g * 2;
    return g;
}

void COptionSubView_Vol::layout(D3DWindowContext*, const SubViewRect& content) { viewRect = content; }

void COptionSubView_Vol::onMouseMove(std::uint32_t, SubViewPoint point) { cursorPoint = point; }

// The first button under the point ends the search, even without a host pane. The expiry passed on
// is the index into chain->underlyings.
void COptionSubView_Vol::onButtonDown(std::uint32_t, SubViewPoint point) {
    for (const VolViewButton& b : buttonHits_) {
        if (!inside(b.rect, point)) continue;
        if (hostPane != nullptr) hostPane->openSmileOnExpiry(b.expiry);
        return;
    }
}

void COptionSubView_Vol::paint(D3DWindowContext* ctx, const SubViewRect& content, bool direct3D) {
    // Both are reset before the early return, so a paint that draws nothing leaves no clickable
    // button or old tooltip behind.
    buttonHits_.clear();
    tooltip_ = VolTooltip{};
    if (direct3D || ctx == nullptr || chain == nullptr || chain->underlyings.empty()) return;
    // drawTooltip keeps its box inside viewRect, so this must be current before it runs.
    viewRect = content;
    const VolViewLayout l = layoutVolView(content, static_cast<int>(chain->underlyings.size()));
    drawExpiryChart(ctx, l.atmChart, 0);
    drawExpiryChart(ctx, l.skewChart, 1);
    for (std::size_t i = 0; i < l.cells.size(); ++i) drawExpiryPanel(ctx, l.cells[i], static_cast<int>(i));
    drawTooltip(ctx);
}

// Plots one value per expiry against days to expiry: kind 0 is the at-the-money volatility, any
// other kind the skew. Yesterday's dashed line is drawn first so that today's lies on top.
void COptionSubView_Vol::drawExpiryChart(D3DWindowContext* ctx, const SubViewRect& r, int kind) {
    outline(ctx, r, 6);
    text(ctx, kind == 0 ? "平值隐波" : "偏度", r.left + 10, r.top + 12, kWhite, 1);
    std::vector<ChartPoint> points;
    // Turns an invalid fit into NaN, so the code below needs just one test for a missing value.
    auto valueOf = [kind](const SmileFit& fit) {
        const double v = kind == 0 ? fit.atmVol : fit.skew;
        return fit.valid && !std::isnan(v) ? v : kNaN;
    };
    double vmin = kNaN, vmax = kNaN;
    for (const tillerbay::ZRContract* u : chain->underlyings) {
        if (u == nullptr) continue;
        const std::string key = chainKeyOf(*u);
        auto it = chain->statesByKey.find(key);
        if (it == chain->statesByKey.end()) continue;
        const DynamicSkewState& s = it->second;
        ChartPoint p{static_cast<double>(s.daysToExpiry), valueOf(s.live), valueOf(s.previousDay),
                     s.live.valid ? s.live.coverage : 0.0, key};
        // An expiry with just one of the two values is kept; it takes part in that day's line and
        // is left out of the other.
        if (std::isnan(p.today) && std::isnan(p.yesterday)) continue;
        for (double v : {p.today, p.yesterday}) {
            if (std::isnan(v)) continue;
            vmin = std::isnan(vmin) ? v : std::min(vmin, v);
            vmax = std::isnan(vmax) ? v : std::max(vmax, v);
        }
        points.push_back(std::move(p));
    }
    if (points.empty() || std::isnan(vmin)) return;
    const double step = kind == 0 ? 0.5 : 0.2;
    // Rounds outwards to whole steps and adds one step on each side. Volatilities from 17.3 to
    // 19.1 with step 0.5 become 17.0 - 0.5 = 16.5 and 19.5 + 0.5 = 20.0. The padding also gives a
    // single value a range, so the scale never divides by zero.
    vmin = std::floor(vmin / step) * step - step;
    vmax = std::ceil(vmax / step) * step + step;
    if (vmax - vmin < 2 * step) vmax = vmin + 2 * step;
    double dmax = 0;
    for (const ChartPoint& p : points) dmax = std::max(dmax, p.days);
    // When the expiries have no days left, a span of 1 keeps the x scale from dividing by zero.
    if (dmax <= 0) dmax = 1;
    const SubViewRect plot{r.left + 42, r.top + 30, r.right - 12, r.bottom - 26};
    auto at = [&](double days, double v) {
        return PointF{static_cast<float>(plot.left + days / dmax * (plot.right - plot.left)),
                      static_cast<float>(plot.bottom - (v - vmin) / (vmax - vmin) * (plot.bottom - plot.top))};
    };
    valueGrid(ctx, plot, vmin, vmax);
    const int g = dayTickStep(dmax);
    for (int d = 0; d <= dmax + 1e-9; d += g) text(ctx, std::to_string(d), at(d, vmin).x, plot.bottom + 12, kMuted, 0);

    std::vector<PointF> line;
    // Points are joined in the order of chain->underlyings; nothing here sorts them by days.
    for (const ChartPoint& p : points)
        if (!std::isnan(p.yesterday)) line.push_back(at(p.days, p.yesterday));
    polyline(ctx, line, kYesterday, 1.0f, 0.8f, true);
    for (const PointF& c : line) ring(ctx, c, kYesterday);
    line.clear();
    for (const ChartPoint& p : points)
        if (!std::isnan(p.today)) line.push_back(at(p.days, p.today));
    polyline(ctx, line, kToday, 2.0f, 1.0f, false);
    for (const ChartPoint& p : points)
        if (!std::isnan(p.today)) ring(ctx, at(p.days, p.today), p.weight < 0.75 ? kMuted : kToday);

    // The first chart that sets a tooltip keeps it. Below, a point is hit within 10 units of its
    // centre in both directions, and the first match wins.
    if (tooltip_.visible || !inside(plot, cursorPoint)) return;
    for (const ChartPoint& p : points) {
        if (std::isnan(p.today)) continue;
        const PointF c = at(p.days, p.today);
        if (std::fabs(c.x - cursorPoint.x) > 10 || std::fabs(c.y - cursorPoint.y) > 10) continue;
        char title[96];
        std::snprintf(title, sizeof title, "%s  %d%s", p.key.c_str(), static_cast<int>(p.days), "天");
        tooltip_ = VolTooltip{true, cursorPoint, title, "", ""};
        // The same 0.75 coverage limit that greys the ring also marks the value in the tooltip; a
        // coverage of 0.6 reads as 60%.
        if (p.weight < 0.75) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "今日: %.2f (低可信 覆盖%.0f%%)", p.today, p.weight * 100);
            tooltip_.line1 = buffer;
        } else {
            tooltip_.line1 = format("今日: %.2f", p.today);
        }
        if (!std::isnan(p.yesterday)) tooltip_.line2 = format("昨日: %.2f", p.yesterday);
        return;
    }
}

// Draws one expiry's header, open-interest bars and smiles, and returns early at the stage where
// data runs out. A null underlying leaves its cell blank, so the other cells keep their indexes.
void COptionSubView_Vol::drawExpiryPanel(D3DWindowContext* ctx, const SubViewRect& r, int index) {
    const tillerbay::ZRContract* u = chain->underlyings[static_cast<std::size_t>(index)];
    if (u == nullptr) return;
    const std::string key = chainKeyOf(*u);
    outline(ctx, r, 6);
    text(ctx, key, r.left + 10, r.top + 12, kWhite, 1);
    auto it = chain->statesByKey.find(key);
    if (it != chain->statesByKey.end()) text(ctx, std::to_string(it->second.daysToExpiry) + "天", r.left + 76, r.top + 12, kMuted, 1);
    if (it == chain->statesByKey.end() || !it->second.live.valid) {
        text(ctx, "数据不足(非活跃月份)", (r.left + r.right) / 2, (r.top + r.bottom) / 2, kMuted, 0);
        return;
    }
    const DynamicSkewState& s = it->second;
    if (!std::isnan(s.live.atmVol)) text(ctx, format("ATM %.2f", s.live.atmVol), r.right - 44, r.top + 12, kSmile, -1);

    const SubViewRect button{r.right - 38, r.top + 3, r.right - 8, r.top + 21};
    const bool hover = inside(button, cursorPoint);
    ce::d2dDrawRoundedRect(ctx, RectF{button.left, button.top, button.right, button.bottom}, 3, 1.0f, hover, 1.0f,
                           kOutline, 0x463832);
    text(ctx, "3D", (button.left + button.right) / 2, (button.top + button.bottom) / 2, hover ? kWhite : kMuted, 0);
    // Recorded before the checks on the grid, so the button still works when there are too few
    // strikes to plot.
    buttonHits_.push_back({button, index});

    const std::vector<CurvePoint>& grid = s.live.gridVols;
    if (grid.empty()) return;
    // Without a band, the strike range runs from the first to the last grid point, which takes the
    // grid to be in ascending strike order.
    const double low = s.hasBand ? s.bandLow : grid.front().K;
    const double high = s.hasBand ? s.bandHigh : grid.back().K;
    // Written as a negation so that NaN bounds are rejected too. A single grid point without a
    // band also stops here, which keeps xOf from dividing by zero.
    if (!(low < high)) return;
    auto inBand = [&](double K) { return K >= low && K <= high; };

    double vmin = kNaN, vmax = kNaN;
    // Both days share one scale, so their curves can be compared directly; values outside the band
    // don't stretch it.
    for (const SmileFit* fit : {&s.live, &s.previousDay}) {
        if (!fit->valid) continue;
        for (const CurvePoint& c : fit->curve) {
            if (!inBand(c.K) || std::isnan(c.vol)) continue;
            vmin = std::isnan(vmin) ? c.vol : std::min(vmin, c.vol);
            vmax = std::isnan(vmax) ? c.vol : std::max(vmax, c.vol);
        }
    }
    if (std::isnan(vmin)) return;
    // Rounds outwards to halves and adds another half: 21.2 to 24.6 becomes 20.5 to 25.5.
    vmin = std::floor(2 * vmin) / 2 - 0.5;
    vmax = std::ceil(2 * vmax) / 2 + 0.5;
    if (vmax - vmin < 1) vmax = vmin + 1;
    const SubViewRect plot{r.left + 42, r.top + 28, r.right - 46, r.bottom - 24};
    // Leaves 3% of the range free on each side so that the outermost rings and bars don't sit on
    // the plot's edge. For strikes 3000 to 4000 the axis runs from 2970 to 4030.
    const double margin = (high - low) * 0.03;
    auto xOf = [&](double K) {
        return static_cast<float>(plot.left + (K - (low - margin)) / (high - low + 2 * margin) * (plot.right - plot.left));
    };
    auto yOf = [&](double v) { return static_cast<float>(plot.bottom - (v - vmin) / (vmax - vmin) * (plot.bottom - plot.top)); };
    valueGrid(ctx, plot, vmin, vmax);

    // Open interest per strike: the call on the left of the strike, the put on the right.
    struct StrikeOi {
        double K = 0, callOi = 0, callPrev = 0, putOi = 0, putPrev = 0;
    };
    std::map<long long, StrikeOi> strikes;
    auto addOptions = [&](bool call) {
        const auto& byKey = call ? chain->callsByKey : chain->putsByKey;
        auto found = byKey.find(key);
        if (found == byKey.end()) return;
        for (const auto& o : found->second) {
            if (!o || !inBand(o->strikePrice)) continue;
            // Keyed by the strike in rounded thousandths, so a call and a put at the same strike
            // share a row despite small floating-point differences: 3.25 becomes 3250.
            StrikeOi& row = strikes[std::llround(o->strikePrice * 1000)];
            row.K = o->strikePrice;
            auto q = chain->quotesByCode.find(o->contract);
            // A strike without a quote keeps its row with zero open interest, and so still counts
            // towards the bar spacing.
            if (q == chain->quotesByCode.end()) continue;
            const double oi = q->second.openInterest;
            // Yesterday's figure is derived from the change: 1200 open with a change of 300 gives
            // 900.
            const double prev = oi - q->second.openInterestDelta;
            (call ? row.callOi : row.putOi) = oi;
            (call ? row.callPrev : row.putPrev) = prev;
        }
    };
    addOptions(true);
    addOptions(false);
    double oimax = 0;
    for (const auto& [k, row] : strikes) oimax = std::max({oimax, row.callOi, row.putOi});
    if (oimax > 0) {
        // The average room per strike, not the real gap between neighbours. It sets the bar width,
        // held between 2 and 6, and the tooltip's reach of u / 2 on either side.
        const float u = strikes.size() > 1 ? (plot.right - plot.left) / static_cast<float>(strikes.size()) : plot.right - plot.left;
        const float bw = std::max(2.0f, std::min(u * 0.22f, 6.0f));
        // The largest open interest fills 60% of the plot height; the scale label below is placed
        // at that same height.
        auto height = [&](double v) { return static_cast<float>((plot.bottom - plot.top) * v / oimax * 0.6); };
        auto bar = [&](float left, float right, double v, ce::COLORREF colour, float opacity) {
            ce::d2dDrawRect(ctx, RectF{left, plot.bottom - height(v), right, plot.bottom}, 0, true, opacity, 0, colour);
        };
        for (const auto& [k, row] : strikes) {
            const float x = xOf(row.K);
            bar(x - bw - 0.5f, x - 0.5f, row.callOi, 0xB4CDA8, 0.3f);
            // The day's increase is drawn over the pale total from the same baseline, so it reads
            // as a share of the total. A decrease is clamped to 0 and shows no bar, while the
            // tooltip gives the signed change.
            bar(x - bw - 0.5f, x - 0.5f, std::max(row.callOi - row.callPrev, 0.0), 0x5AA04C, 0.7f);
            bar(x + 0.5f, x + bw + 0.5f, row.putOi, 0xB0A6E9, 0.3f);
            bar(x + 0.5f, x + bw + 0.5f, std::max(row.putOi - row.putPrev, 0.0), 0x695AD2, 0.7f);
        }
        const std::string scale = oimax >= 10000 ? format("%.1f万", oimax / 10000) : format("%.0f", oimax);
        text(ctx, scale, plot.right + 4, plot.bottom - (plot.bottom - plot.top) * 0.6f, kMuted, 1);
        if (!tooltip_.visible && inside(plot, cursorPoint)) {
            for (const auto& [k, row] : strikes) {
                const float x = xOf(row.K);
                const float top = plot.bottom - height(std::max(row.callOi, row.putOi));
                if (std::fabs(x - cursorPoint.x) > u / 2 || cursorPoint.y < top) continue;
                char l1[96], l2[96];
                std::snprintf(l1, sizeof l1, "认购: 今仓 %.0f  日增仓 %.0f", row.callOi, row.callOi - row.callPrev);
                std::snprintf(l2, sizeof l2, "认沽: 今仓 %.0f  日增仓 %.0f", row.putOi, row.putOi - row.putPrev);
                tooltip_ = VolTooltip{true, cursorPoint, format("%.0f", row.K), l1, l2};
                break;
            }
        }
    }

    auto curveOf = [&](const SmileFit& fit) {
        std::vector<PointF> line;
        for (const CurvePoint& c : fit.curve)
            if (inBand(c.K) && !std::isnan(c.vol)) line.push_back(PointF{xOf(c.K), yOf(c.vol)});
        return line;
    };
    if (s.previousDay.valid) polyline(ctx, curveOf(s.previousDay), kYesterday, 1.0f, 0.8f, true);
    polyline(ctx, curveOf(s.live), kSmile, 2.0f, 1.0f, false);
    // Holds pointers into the live grid, which must not change while the panel is being drawn.
    std::vector<const CurvePoint*> kept;
    for (const CurvePoint& c : grid)
        if (inBand(c.K)) kept.push_back(&c);
    for (const CurvePoint* c : kept)
        if (!std::isnan(c->vol)) ring(ctx, PointF{xOf(c->K), yOf(c->vol)}, kSmile);
    if (!kept.empty()) {
        // Labels the first, middle and last strike; with fewer than three strikes some indexes
        // coincide and a label is drawn again in the same place.
        for (std::size_t i : {std::size_t{0}, kept.size() / 2, kept.size() - 1})
            text(ctx, format("%.0f", kept[i]->K), xOf(kept[i]->K), plot.bottom + 11, kMuted, 0);
    }

    if (!inside(plot, cursorPoint)) return;
    for (const CurvePoint* c : kept) {
        if (std::isnan(c->vol)) continue;
        if (std::fabs(xOf(c->K) - cursorPoint.x) > 8 || std::fabs(yOf(c->vol) - cursorPoint.y) > 8) continue;
        // Replaces an open-interest tooltip set above, so a smile point under the cursor takes
        // precedence over the bar behind it.
        tooltip_ = VolTooltip{true, cursorPoint, format("行权价 %.0f", c->K), format("今日隐波 %.3f", c->vol), ""};
        if (s.previousDay.valid) {
            for (const CurvePoint& p : s.previousDay.gridVols)
                if (p.K == c->K) tooltip_.line2 = format("昨日隐波 %.3f", p.vol);
        }
        return;
    }
}

void COptionSubView_Vol::drawTooltip(D3DWindowContext* ctx) {
    if (!tooltip_.visible) return;
    const SubViewRect box = placeVolTooltip(tooltip_, viewRect);
    ce::d2dDrawRoundedRect(ctx, RectF{box.left, box.top, box.right, box.bottom}, 4, 1.0f, true, 0.92f, kOutline, 0x28201C);
    // Rows sit at 17, 35 and 53 from the top, which leaves 17 below the last row of a 70 high box.
    // Empty lines take no room, as in placeVolTooltip.
    float y = box.top + 17;
    text(ctx, tooltip_.title, box.left + 10, y, kWhite, 1);
    for (const std::string* line : {&tooltip_.line1, &tooltip_.line2}) {
        if (line->empty()) continue;
        y += 18;
        text(ctx, *line, box.left + 10, y, kMuted, 1);
    }
}

}  // namespace options

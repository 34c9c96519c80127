/*
 * Turns the pane's state and sizes into what is drawn and how the mouse is answered, without
 * keeping any state of its own. The layout yields the plot rectangle, the pixel functions map
 * values into it, and the hover test works on the resulting head positions. Its index, or -1, then
 * selects the strokes. An anchor of 0 stands for the latest data, both in the status line and as
 * the outcome of a drop that gives no time.
 */
#include "formula/quadrant/quadrant_layout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/china_time.h"

namespace tillerbay {

const char* const kRrgAnchorTooEarlyText = "锚定时点早于全部品种的数据起点";

namespace {

using platform::ui::COLORREF;
using platform::ui::POINT;
using platform::ui::RECT;
using platform::ui::RGB;

constexpr COLORREF kPalette[kRrgMaxItems] = {
    RGB(230, 80, 70),  RGB(70, 140, 240),  RGB(70, 190, 100), RGB(235, 180, 45),
    RGB(180, 100, 235), RGB(60, 200, 200), RGB(240, 130, 40), RGB(230, 100, 180),
    RGB(150, 210, 70), RGB(110, 120, 240), RGB(200, 160, 110), RGB(120, 200, 160)};

}  // namespace

bool rrgShouldStartComputation(bool computing, std::int64_t lastStartMs, std::int64_t nowMs, bool executorExists,
                               bool hasWindow) {
    // The period counts from the start of the last run, so a job that took 70 s may be followed by
    // another at once.
    if (computing || !executorExists || !hasWindow) return false;
    return lastStartMs == 0 || nowMs - lastStartMs >= kRrgRefreshPeriodMs;
}

// With a client of 400 x 300 at the origin and a row height of 24, the handle spans y 8 to 30 and
// the plot runs from (52, 40) to (388, 274), which is 336 x 234 and is drawn.
RrgLayout rrgLayout(const RECT& client, int rowHeight, bool anchored) {
    RrgLayout out;
    const int top = client.top + 8, bottom = client.top + 8 + rowHeight - 2;
    out.handle = RECT{client.left + 10, top, client.left + 50, bottom};
    if (anchored) out.returnButton = RECT{client.right - 74, top, client.right - 10, bottom};
    out.plot = RECT{client.left + 52, client.top + rowHeight + 16, client.right - 12, client.bottom - 26};
    out.plotDrawn = out.plot.right - out.plot.left >= kRrgMinPlotSide && out.plot.bottom - out.plot.top >= kRrgMinPlotSide;
    return out;
}

std::string rrgStatusLine(std::int32_t anchor, std::size_t itemCount) {
    char line[256];
    const int count = static_cast<int>(itemCount);
    if (anchor == 0)
        std::snprintf(line, sizeof line, "最新(60s刷新)  品种 %d 个(自选)  PHI快线%d/慢线%d 日线", count, kRrgFastLength,
                      kRrgSlowLength);
    else
        std::snprintf(line, sizeof line, "锚定 %s  品种 %d 个(自选)  PHI快线%d/慢线%d 日线", formatCompactDateTime(anchor),
                      count, kRrgFastLength, kRrgSlowLength);
    return line;
}

std::string rrgEmptyPlotText(const std::string& message, bool computing) {
    if (!message.empty()) return message;
    return computing ? "计算中..." : "暂无数据";
}

// Needs a range of non-zero width. Values outside the range are not clamped and land outside the
// plot.
double rrgPixelX(const RrgPlotRange& range, const RECT& plot, double x) {
    return plot.left + (x - range.xlo) / (range.xhi - range.xlo) * (plot.right - plot.left);
}

// Measured up from the bottom, since pixel y grows downwards: with a range of 90 to 110 and a plot
// from 40 to 274, the value 105 gives 274 - 0.75 * 234 = 98.5.
double rrgPixelY(const RrgPlotRange& range, const RECT& plot, double y) {
    return plot.bottom - (y - range.ylo) / (range.yhi - range.ylo) * (plot.bottom - plot.top);
}

POINT rrgPixel(const RrgPlotRange& range, const RECT& plot, double x, double y) {
    return POINT{static_cast<int>(std::lround(rrgPixelX(range, plot, x))),
                 static_cast<int>(std::lround(rrgPixelY(range, plot, y)))};
}

COLORREF rrgItemColour(std::size_t k) { return kPalette[k % kRrgMaxItems]; }

// A negative hovered index means that no item is hovered, so all items keep full opacity; k itself
// must not be negative.
RrgStroke rrgItemStroke(int k, int hovered) {
    if (k == hovered) return RrgStroke{3.0f, 1.0f};
    return RrgStroke{1.6f, hovered < 0 ? 1.0f : 0.3f};
}

int rrgHoveredItem(const std::vector<POINT>& heads, int x, int y) {
    for (std::size_t i = 0; i < heads.size(); ++i) {
        const POINT& h = heads[i];
        // An item without a head keeps its place in the list, so the returned index still matches
        // the item.
        if (h.x == kRrgNoHead && h.y == kRrgNoHead) continue;
        // The lowest index wins where heads overlap, even if a later one is nearer.
        if (std::abs(h.x - x) <= kRrgHoverReach && std::abs(h.y - y) <= kRrgHoverReach) return static_cast<int>(i);
    }
    return -1;
}

std::int32_t rrgAnchorFromDrop(const RECT& dataRect, POINT drop, const std::function<std::int32_t(double x)>& timeAtPixel) {
    // Points on the border count as outside, and the time lookup is called only for points inside.
    const bool inside = drop.x > dataRect.left && drop.x < dataRect.right && drop.y > dataRect.top && drop.y < dataRect.bottom;
    if (!inside || !timeAtPixel) return 0;
    const std::int32_t t = timeAtPixel(static_cast<double>(drop.x));
    return t > 0 ? t : 0;
}

}  // namespace tillerbay

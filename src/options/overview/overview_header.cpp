/*
 * Draws the pane's top strip and bottom progress bar, and finds the tab under a point. Tab widths
 * come from measured text, so drawOverviewHeader() returns the rectangles it used and the caller
 * passes them to hitOverviewTab() later. A click is therefore matched against the tabs as last
 * drawn.
 */
#include "options/overview/overview_header.h"

#include <cstdio>

#include "chart/engine/draw/d2d_primitives.h"
#include "chart/engine/draw/text_measure_cache.h"
#include "chart/engine/render/d3d_window_context.h"
#include "ui/docking/link_groups.h"

namespace options {

namespace ce = chart::engine;
using platform::gfx::PointF;
using platform::gfx::RectF;

namespace {
constexpr ce::COLORREF kStrip = 0x502822, kHover = 0x808080, kActive = 0xFF9966, kWhite = 0xFFFFFF;

RectF rectF(const SubViewRect& r) { return RectF{r.left, r.top, r.right, r.bottom}; }
}  // namespace

// An empty rectangle holds no point, so tabs that have not been drawn yet cannot be hit.
bool strictlyInside(const SubViewRect& r, SubViewPoint p) {
    return p.x > r.left && p.x < r.right && p.y > r.top && p.y < r.bottom;
}

unsigned linkGroupDotColour(int group) { return group < 0 ? 0x808080u : ui::docking::linkGroupColour(group); }

std::vector<SubViewRect> drawOverviewHeader(tillerbay::D3DWindowContext* ctx, const OverviewHeader& h, float paintWidth) {
    std::vector<SubViewRect> tabs;
    const platform::gfx::TextFormat* format = ctx->bodyFormat.get();
    ce::d2dDrawRect(ctx, rectF(h.strip), 0, true, 1.0f, 0, kStrip);
    float x = 0;
    for (std::size_t i = 0; i < h.texts.size(); ++i) {
        const float width = static_cast<float>(ce::measureTextCached(ctx, format, h.texts[i].c_str()).cx);
        const SubViewRect r{x, 0, x + width + 20, h.strip.bottom};
        tabs.push_back(r);
        ce::d2dDrawRect(ctx, rectF(r), 0, true, 1.0f, 0, strictlyInside(r, h.hover) ? kHover : kStrip);
        ce::d2dDrawTextAt(ctx, h.texts[i].c_str(), PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                          static_cast<int>(i) == h.activeTab ? kActive : kWhite, format, 0, 0, 0);
        // Leaves a one-unit gap: a text 40 wide gives a tab from 0 to 60, and the next starts at
        // 61. Points from 60 to 61 hit neither tab.
        x = r.right + 1;
    }
    const SubViewRect& g = h.groupButton;
    if (!h.accountName.empty())
        ce::d2dDrawTextAt(ctx, h.accountName.c_str(), PointF{g.left - 10, (g.top + g.bottom) / 2}, 0xD3D3D3, format, -1, 0, 0);
    ce::d2dDrawRect(ctx, rectF(g), 0, true, 1.0f, 0, strictlyInside(g, h.hover) ? kHover : kStrip);
    // The dot scales with the header: at height 30 its radius is 6.3 and its outline 1.5.
    const float r = 0.21f * h.height;
    const PointF c{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
    ce::d2dDrawEllipse(ctx, RectF{c.x - r, c.y - r, c.x + r, c.y + r}, 0.05f * h.height, true, 1.0f, 0xEEE6E4,
                       linkGroupDotColour(h.linkGroup), nullptr);
    // Drawn last so that the tab and button fills do not cover it.
    ce::d2dDrawLine(ctx, PointF{0, h.strip.bottom - 0.5f}, PointF{paintWidth + 500, h.strip.bottom - 0.5f}, kHover, 1.0f,
                    1.0f, nullptr);
    return tabs;
}

void drawOverviewProgress(tillerbay::D3DWindowContext* ctx, const SubViewRect& paint, double progress, const std::string& text) {
    // An empty text means nothing is loading, and no bar is drawn.
    if (text.empty()) return;
    // progress is a fraction: 0.25 fills a quarter of the width and prints "25.00%".
    const float right = paint.left + (paint.right - paint.left) * static_cast<float>(progress);
    ce::d2dDrawRect(ctx, RectF{paint.left, paint.bottom - 20, right, paint.bottom}, 0, true, 1.0f, 0, kHover);
    char label[96];
    std::snprintf(label, sizeof label, "%s %.2f%%", text.c_str(), progress * 100);
    ce::d2dDrawTextAt(ctx, label, PointF{(paint.left + paint.right) / 2, paint.bottom - 10}, kWhite, ctx->bodyFormat.get(),
                      0, 0, 0);
}

int hitOverviewTab(const std::vector<SubViewRect>& tabs, SubViewPoint point) {
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (strictlyInside(tabs[i], point)) return static_cast<int>(i);
    return -1;
}

}  // namespace options
